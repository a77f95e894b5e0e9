<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>TfrmSignon</name>
    <message>
        <source>Mervo Sign-on</source>
        <translation>Mervo-Anmeldung</translation>
    </message>
    <message>
        <source>Access Code:</source>
        <translation>Zugangscode:</translation>
    </message>
    <message>
        <source>Access Code</source>
        <translation>Zugangscode</translation>
    </message>
</context>
</TS>
