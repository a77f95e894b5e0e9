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
    <name>QvnSample1</name>
    <message>
        <source>TCP/IP key phrase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>M2M key phrase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP security phrase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 is not set, so &quot;%2&quot; connects nowhere. Provision it as the machine setting &quot;%3&quot; under HKEY_LOCAL_MACHINE\%4, or start the sample with %5=PHRASE.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 is longer than %2 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 holds a control character.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 may not hold &quot;^&quot;: the token is joined to it with &quot;^&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 must be a key phrase, &quot;^&quot; and a second part.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: QvnSample1 [OPTION...]

Opens the window &quot;Ravelmark Sample1&quot;: sign on to an authenticating server, take
a visitor token from it, sign on to a remote server with a key phrase and that
token, and echo a phrase through the remote server.

Options:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  %1=PHRASE
      the %2 of &quot;%3&quot; (machine setting &quot;%4&quot;)
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  --shared-context
      take part in the desktop&apos;s shared user context: a user signed on
      there signs on here without codes
  -h, --help
      print this and exit
Qt&apos;s own options (-platform, -display, ...) apply too.

The phrases are machine settings under HKEY_LOCAL_MACHINE\%1, kept in the
machine tree %2/HKEY_LOCAL_MACHINE.ini (%3 moves it; %4 moves the user&apos;s and
the machine&apos;s trees together). An option takes the place of its setting, but
anyone on the machine can read a command line: prefer the settings.

Example, against the demo servers of scripts/demo.sh:
  QvnSample1 --tcpip-key-phrase=&apos;Owls over Rome&apos;
then type 127.0.0.1 and 9300 as the authenticating server and port, and
press &quot;TCP/IP Connect&quot;.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The desktop&apos;s shared context is not available, so the sample signs on without it.

</source>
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
    <name>TForm1</name>
    <message>
        <source>TCP/IP Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>M2M Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed  on to Remote Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection to Remote Server failed!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First connect by clicking on one of the Connect buttons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, port %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid port: give a whole number from 1 to 65535.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ravelmark Sample1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authenticating Server IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address of the sign-on server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authenticating Server Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port of the sign-on server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote Server IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address of the server to call</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remote Server Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port of the server to call</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Phrase to Echo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The text the server sends back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Echo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sends the phrase to the server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Echoed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The text the server sent back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects over TCP/IP with a sign-on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects with the key phrase, without a sign-on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closes the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects to the remote server with the security phrase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program to Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A program to start on this connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starts the program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Must edit KMVQVN TEST1 and KMVQVN TEST2 entries in file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8994.5 to set your own authentication server address and port numbers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Authenticatiing Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Must have Qvn Sample Server running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edited KMVQVN TEST3 in file 8994.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To set Sample Server IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firewall off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initial Sign-on Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for a visitor token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No text in Phrase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the echo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List index out of bounds (0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No program to start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not started: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Started: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server was: </source>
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
<context>
    <name>linkor</name>
    <message>
        <source>The desktop&apos;s shared context is not available, so linkor signs on without it: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the sign-on to %1 was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-on was not completed at %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (the server said: %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-on was not completed. %1 answered: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>linkor: warning: the server&apos;s details of the signed-on user (&quot;%1&quot;) could not be read, so the user is known by number only: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>linkor: signed on from the shared context as %1.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not create the application context &quot;%1&quot;: check the name given with --context (letters and blanks as the server has them) and that this user may use it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hint: a procedure that belongs to an application context is called after --context NAME creates that context.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>waiting for %1 ... (Ctrl-C to stop)
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An input line is longer than 16 MiB; it is skipped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (see linkor --help).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Codes are never taken from the command line, where others can read them: set %1 to ACCESS;VERIFY, or type them at the terminal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown option %1 (see linkor --help).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown options %1 (see linkor --help).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name a command: call or shell (see linkor --help).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;: use call or shell (see linkor --help).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 prints text and makes no call; give it without a procedure (linkor %1), or leave it out to make the call.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name the command first: linkor call [OPTIONS] PROCEDURE or linkor shell [OPTIONS] (see linkor --help).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>call needs the name of a remote procedure.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>shell reads its calls from standard input; it takes no procedure on the command line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage:
  linkor call  [OPTIONS] PROCEDURE [PARAM ...]
  linkor shell [OPTIONS]
  linkor --help | -? | --version

call   connects, signs on, creates the context when one is named, calls
       PROCEDURE once, prints the result lines on standard output (one per
       line) and disconnects.
shell  signs on once, then makes one call per line of standard input: the
       procedure and its PARAMs, split into words as a shell splits them
       (&quot;quotes&quot; and &apos;quotes&apos; group, \ escapes). Result lines follow each
       call. Empty lines and lines starting with # are skipped. Keep-alive
       pulses go out while it waits for input; end of input disconnects.
       On a terminal it edits lines (arrows, Ctrl-R), keeps a history in
       $XDG_STATE_HOME/linkor/history (never a line holding codes), knows
       help, quit and exit, and completes those and the procedures used
       before with Tab. Ctrl-C while a call waits cancels that call and
       returns to the prompt; Ctrl-C at the prompt ends it with exit code 130.

Options (--name VALUE or --name=VALUE):
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot connect to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
No server was named, so linkor tried the default host &quot;%1&quot;. Name one with --server HOST (or LINKOR_SERVER), or the machine setting &quot;Server&quot; under HKEY_LOCAL_MACHINE\Software\Mervo\Linkor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
The server ended the connection at the handshake; it may speak TLS on this port: try again with --tls.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
When a CA of your own signed the server&apos;s certificate, name its PEM file with --tls-ca FILE.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Check that the server speaks TLS on this port; a CA of your own is named with --tls-ca FILE.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--server takes a host without a port: write --server %1 --port %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 takes a whole number from %2 to %3, not &quot;%4&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>server name or address (default: LINKOR_SERVER, else the machine setting &quot;Server&quot; under HKEY_LOCAL_MACHINE\Software\Mervo\Linkor)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--server needs a host name or address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>listener port (default: LINKOR_PORT, else the machine setting &quot;ListenerPort&quot;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>version text sent with the call (default 0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--rpc-version cannot be empty; the default is 0.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>create the application context NAME before calling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>choose division number N when the server asks for one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>time limit of each call in seconds, 1 to 86400 (the sign-on keeps at least 30)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>offer a verify-code change after signing on at the terminal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>encrypt the connection with TLS, verifying the server&apos;s certificate and name (also on with the machine setting &quot;UseTLS&quot; set to 1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>with --tls, trust the CA certificates in FILE besides the system&apos;s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--tls-ca needs the name of a PEM file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>take part in the desktop&apos;s shared user context: sign on as the user signed on there by another program, or make the user signed on here that program&apos;s user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write every exchange with the server to standard error (codes, phrases and tokens show as &lt;redacted N bytes&gt;); the same as the logging rule linkor.wire.debug=true</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reach the server through an SSH tunnel made by CLIENT: plink or ssh2; the plink password comes from LINKOR_SSH_PASSWORD or is asked for at the terminal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>local port of the tunnel (default: the listener port)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>user name on the SSH server (asked for at the terminal when not given)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>start the SSH client without a window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>print each call as one line of JSON on standard output: {&quot;procedure&quot;: P, &quot;ok&quot;: true, &quot;lines&quot;: [...]} or {&quot;procedure&quot;: P, &quot;ok&quot;: false, &quot;error&quot;: TEXT, &quot;code&quot;: N or null}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>print the version and end</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--ssh takes plink or ssh2, not &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>@- takes a parameter from standard input, which linkor shell reads its calls from; use @FILE, or linkor call.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is larger than 16 MiB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A %1 entry holds a text or a number, not %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: expected a JSON array of [subscript, value] pairs%2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (%1 at offset %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: every entry is a pair [subscript, value].</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: a subscript cannot be empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>empty: takes nothing after the colon.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send longer text as a list, in pieces of up to %1 characters: list:[[&quot;1&quot;,&quot;first part&quot;],[&quot;2&quot;,&quot;next part&quot;]].</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is %2 characters long; one value on the wire holds at most %3. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parameter %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A subscript of parameter %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The value of subscript &quot;%1&quot; of parameter %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hint: procedure names with blanks must be quoted, as in: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only one parameter can be @-: standard input is read whole by the first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read standard input for @-: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard input for @- is larger than 16 MiB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot make the directory %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a write failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>linkor: the history is not kept in %1: %2.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type a remote procedure and its parameters, split into words as a shell splits them;
a procedure name with blanks is quoted:
  &quot;ZQR EXAMPLE ECHO STRING&quot; Hello
The parameter forms are those of linkor call (see linkor --help).
  help        this text
  quit, exit  end the shell (Ctrl-D too; Ctrl-C at the prompt ends it at once)
Ctrl-C while a call waits cancels that call.
The arrows walk the line and the history, Ctrl-R searches the history;
Tab completes the built-ins and the procedures used before.
History: %1
(never a line that holds codes, nor one that starts with a blank)
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not kept (no XDG_STATE_HOME or HOME)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is %2 characters long; a code pair holds at most %3. Set it to ACCESS;VERIFY.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds no &quot;;&quot; between the access and the verify code; set it to ACCESS;VERIFY.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>with the access and verify codes from the environment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>with a federated token for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>at the sign-on prompt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>linkor: signed on %1.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no terminal to sign on at and no codes given. Set %1 to ACCESS;VERIFY (for example LINKOR_ACCESS_VERIFY=&quot;$(cat codes-file)&quot;), or run linkor from a terminal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The hand-off s=SERVER p=PORT h=TOKEN d=DIVISION needs a server, a port from 1 to 65535 and a token of at most 4096 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The hand-off token was not accepted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No terminal to sign on at: set LINKOR_ACCESS_VERIFY to ACCESS;VERIFY, or run linkor from a terminal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server: %1   Volume: %2   UCI: %3   Port: %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access Code: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Code: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The verify code can only be changed at a terminal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change your verify code. Type ? for help; an empty new code cancels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Old verify code: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New verify code: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm new verify code: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Division %1 is not among the divisions offered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a division with --division N; offered: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Must Select Division To Continue Signon!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> [Enter for %1, ? for help, q to cancel]: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> [? for help, q to cancel]: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Division</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: the desktop&apos;s context manager did not let linkor join the shared context, most likely because it does not trust linkor&apos;s passcode. Trust it once with linkor-context --trust-passcode NAME (the passcode on standard input), or leave out --shared-context. linkor goes on without the shared context.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the username for the SSH connection: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plink password: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
PARAM, one per parameter, numbered from 0:
  TEXT                 a literal (a text without one of the prefixes below)
  literal:TEXT         a literal
  reference:TEXT       a reference
  stream:TEXT          a stream
  empty:               an empty parameter
  list:JSON            a list: JSON is an array of [subscript, value] pairs
  global:JSON          a global, written the same way
  In place of TEXT or JSON, @FILE reads it from FILE (UTF-8), and @- from
  standard input (call only, once); write @@ for a text that starts with @.
  A procedure name or PARAM that starts with - goes after --, which ends
  the options wherever it stands.
  One value crosses the wire with a length of three digits, so a TEXT (and
  each subscript and value of a list) holds at most 999 characters; linkor
  refuses a longer one before it connects. Longer text goes as a list, in
  pieces of up to 999 characters: list:[[&quot;1&quot;,&quot;first part&quot;],[&quot;2&quot;,&quot;next&quot;]].

Codes:
  The access and verify code come from the environment variable
  LINKOR_ACCESS_VERIFY (&quot;ACCESS;VERIFY&quot;), never from the command line.
  Without it, linkor signs on at the terminal: it shows the server&apos;s intro
  text, the server, volume, UCI and port, and asks for the codes without
  echoing them. With no terminal and no codes it stops at once, unless
  --shared-context may find the user signed on in another program.

SSH tunnel:
  With --ssh the connection goes through a local forward made by plink
  (PuTTY) or SSH2 to the server&apos;s listener. The SSH server&apos;s port and the
  host keys plink accepts are the machine settings &quot;SSHServerPort&quot; and
  &quot;SSHHostKey&quot; (&quot;SHA256:...&quot;; &quot;;&quot; between several); an unknown host key
  fails the connect.

Started by another program:
  linkor takes the four last arguments s=SERVER p=PORT h=TOKEN d=DIVISION,
  as a program hands them to a program it starts, and signs on with the
  token instead of codes.

Environment:
  LINKOR_SERVER        the server when --server is not given
  LINKOR_PORT          the port when --port is not given
  LINKOR_ACCESS_VERIFY the codes, &quot;ACCESS;VERIFY&quot;
  LINKOR_SSH_PASSWORD  the plink password

Exit codes:
  0  success
  2  usage error
  3  the connection could not be made
  4  sign-on not completed
  5  a call failed (shell: at least one call failed)
  130  ended by Ctrl-C (while waiting for the server, or at the shell prompt;
       in the shell, Ctrl-C during a call only cancels that call)

Examples:
  # against the demo server that scripts/demo.sh starts:
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
