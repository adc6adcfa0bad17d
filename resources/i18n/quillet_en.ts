<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>code</name>
    <message>
        <source>@@0101</source>
        <translation>Welcome to Quillet. Tell us your name and how you would like to use your notes; you can change every setting later in the preferences.</translation>
    </message>
    <message>
        <source>@@0102</source>
        <translation>Your notes stay on this computer until you send them to someone.</translation>
    </message>
    <message>
        <source>@@0103</source>
        <translation>With an online account you can send notes to anyone, anywhere.</translation>
    </message>
    <message>
        <source>@@0110</source>
        <translation>Sign up for a free online account. We will mail your network identifier to the address you give; enter it on the next page to finish.</translation>
    </message>
    <message>
        <source>@@0111</source>
        <translation>Your name and e-mail address. The address is where your network identifier is sent.</translation>
    </message>
    <message>
        <source>@@0112</source>
        <translation>The user name others see, and the password that protects your account.</translation>
    </message>
    <message>
        <source>@@0113</source>
        <translation>By signing up you accept the licence agreement. Your password is kept in your desktop&apos;s keyring, never in a file.</translation>
    </message>
    <message>
        <source>@@0120</source>
        <translation>Enter the network identifier from the e-mail we sent you.</translation>
    </message>
    <message>
        <source>@@0121</source>
        <translation>No e-mail yet? Look in your spam folder, or sign up again with the right address.</translation>
    </message>
    <message>
        <source>@@0201</source>
        <translation>Notes sent through a server can be encrypted with AES-256. Enter a key of your own in the server settings and give the same key to the people who should read your notes; add it to their contact as well. A note encrypted with a key the receiver does not have cannot be read. Keys are kept in your desktop&apos;s keyring.</translation>
    </message>
    <message>
        <source>@@0301</source>
        <translation>Enter the code of your SMS voucher and the network identifier it is for. The voucher&apos;s credits are added to that account.</translation>
    </message>
    <message>
        <source>@@0302</source>
        <translation>You have ^0 SMS credits left.</translation>
    </message>
    <message>
        <source>@@0303</source>
        <translation>Your own mobile number is shown to the people who receive your SMS.</translation>
    </message>
    <message>
        <source>@@0304</source>
        <translation>Write the mobile number with its country code and without spaces, for example 447700900123.</translation>
    </message>
    <message>
        <source>@@0305</source>
        <translation>SMS are sent through the online server&apos;s credits or through your own gateway account.</translation>
    </message>
    <message>
        <source>@@0401</source>
        <translation>Notes sent as e-mail go out through this SMTP server. Ask your e-mail provider for its name, port and whether it uses SSL.</translation>
    </message>
    <message>
        <source>@@0501</source>
        <translation>Notes are copied to the phone over its network connection. Keep a backup of the phone&apos;s notes before the first sync.</translation>
    </message>
</context>
</TS>
