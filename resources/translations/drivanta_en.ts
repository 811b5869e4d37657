<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Drivanta</name>
    <message numerus="yes">
        <source>%n Trouble Codes Found</source>
        <translation>
            <numerusform>%n Trouble Code Found</numerusform>
            <numerusform>%n Trouble Codes Found</numerusform>
        </translation>
    </message>
    <message>
        <source>iPhone Error</source>
        <translation>System Error</translation>
    </message>
    <message>
        <source>iPhone cannot send mail or no account is configured, please configure an email account try again later.</source>
        <translation>This computer cannot send mail or no mail account is configured; please configure a mail account and try again later.</translation>
    </message>
    <message>
        <source>iPhone cannot send mail, please try again later.</source>
        <translation>This computer cannot send mail, please try again later.</translation>
    </message>
    <message>
        <source>iPhone could not open mail composer</source>
        <translation>This computer could not open the mail composer</translation>
    </message>
    <message>
        <source>The iPhone cannot be connected to two networks simultaneously.  Please ensure you are not currently connected to the Wireless Scanner and you have a wireless network connection before proceeding.</source>
        <translation>This computer cannot reach the server while it is connected to the Wireless Scanner.  Please ensure you are not currently connected to the Wireless Scanner and you have a network connection before proceeding.</translation>
    </message>
    <message>
        <source>Some of your data was not synchronized.  If you are connected to the Wireless Scanner, the iPhone will be unable to upload.  Please disconnect from the Wireless Scanner before attempting to synchronize.</source>
        <translation>Some of your data was not synchronized.  If you are connected to the Wireless Scanner, this computer will be unable to upload.  Please disconnect from the Wireless Scanner before attempting to synchronize.</translation>
    </message>
    <message>
        <source>[Drivanta-iPhone-Support] Support Query</source>
        <translation>[Drivanta-Linux-Support] Support Query</translation>
    </message>
    <message>
        <source>I know you love cars, so check out this great iPhone application from Quenmarsh:</source>
        <translation>I know you love cars, so check out this great application from Quenmarsh:</translation>
    </message>
</context>
</TS>
