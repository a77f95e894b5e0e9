<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>linkor</name>
    <message>
        <source>Name a command: call or shell (see linkor --help).</source>
        <translation>Nennen Sie einen Befehl: call oder shell (siehe linkor --help).</translation>
    </message>
    <message>
        <source>this text</source>
        <translation>dieser Text</translation>
    </message>
    <message>
        <source>Access Code: </source>
        <translation>Zugangscode: </translation>
    </message>
    <message>
        <source>%1 takes a whole number from %2 to %3, not &quot;%4&quot;.</source>
        <translation>%1 nimmt eine ganze Zahl von %2 bis %3, nicht &quot;%4&quot;.</translation>
    </message>
</context>
</TS>
