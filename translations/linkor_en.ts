<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>DivisionChoice</name>
    <message>
        <source>A Division was not selected!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a division from the list and click OK.  A division must be selected in order to continue with your signon.  To abort process click on Cancel but signon will NOT be completed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QMessageBox</name>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QtSignonUserInterface</name>
    <message>
        <source>Sign-on Message</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignonWindowLogic</name>
    <message>
        <source>You must change your VERIFY CODE at this time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No verify code was typed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TSSHUsername</name>
    <message>
        <source>Enter SSH username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the username for the SSH connection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Or Enter it on the  command line as  SSHUser=username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SSH Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The username of the SSH connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects as this user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TSelDivForm</name>
    <message>
        <source>Select Division</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Must Select Division To Continue Signon!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Divisions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The divisions you may sign on to; choose one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signs on to the chosen division</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ends the sign-on without a division</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the help on divisions</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TSignonConfiguration</name>
    <message>
        <source>Do you want to use the Default Font face and size?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to reset all settings to their defaults?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to use the standard Windows Window Background Color?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TVCEdit</name>
    <message>
        <source>The new code is the same as the current one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The confirmation code does not match.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The confirmation code does not match.  Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your VERIFY CODE has been changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You chose to cancel the change.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your VERIFY code was not changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a new verify code and then confirm it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your current verify code first.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TZQRFontDialog</name>
    <message>
        <source>Window Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Black</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maroon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Olive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Navy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Silver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lime</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fuchsia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aqua</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>White</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Color:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The colour of the text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Takes the chosen font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keeps the font as it was</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The font faces of this machine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The styles of the chosen face</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sizes of the chosen face</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfPlinkPassword</name>
    <message>
        <source>Enter Plink Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your Plink Password - or enter it on the </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Command Line as  SSHpw=password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plink Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password of the SSH connection, shown as stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects with the password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmErrMsg</name>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error Encountered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What happened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About RPCLinkor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RPCLinkor Version is </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmSignon</name>
    <message>
        <source>Mervo Sign-on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UCI:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access Code:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Code:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Verify Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s introduction text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-on picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A padlock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server of the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The volume of the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UCI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The UCI of the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port of the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your access code, shown as stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your verify code, shown as stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signs on with the codes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the window without signing on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asks for a new verify code after signing on</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmSignonConfig</name>
    <message>
        <source>Sign-on Properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Defaults</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remember</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Intro Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saves the choices and applies them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the dialog without saving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Defaults</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Puts back the designed look</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the help on these properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Where the sign-on window opens</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How large the sign-on window opens</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The intro text&apos;s background colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chooses the intro text&apos;s font and colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The help file &quot;%1&quot; could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmSignonDialog</name>
    <message>
        <source>Configuration Selection Question</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to use the standard Windows Window Background Color?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Answers yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Answers no</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmSignonMsg</name>
    <message>
        <source>System Use Notification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s notice to everyone who signs on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server and port of the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Goes on with the sign-on</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmVCEdit</name>
    <message>
        <source>Change Mervo Verify Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Old verify code:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;New verify code:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Con&amp;firm new verify code:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Old Verify Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your present verify code, shown as stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Verify Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The verify code you want, shown as stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm New Verify Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new verify code once more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changes the verify code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keeps the present verify code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the help on verify codes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WindowMenu</name>
    <message>
        <source>&amp;Properties...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About RPCLinkor</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
