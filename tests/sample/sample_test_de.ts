<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>QvnSample1</name>
    <message>
        <source>TCP/IP key phrase</source>
        <translation>TCP/IP-Schlüsselsatz</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Ravelmark Sample1</source>
        <translation>Ravelmark-Beispiel 1</translation>
    </message>
    <message>
        <source>Phrase to Echo</source>
        <translation>Satz zum Zurücksenden</translation>
    </message>
</context>
</TS>
