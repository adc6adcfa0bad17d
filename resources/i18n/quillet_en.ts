<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>code</name>
    <message>
        <source>@@0101</source>
        <translation>This is how Quillet starts and tells you about new notes. You can change all of it later in Preferences.</translation>
    </message>
    <message>
        <source>@@0102</source>
        <translation>Others on your local network see you under this name and can send you notes; receiving is on. You can turn it off in Preferences.</translation>
    </message>
    <message>
        <source>@@0103</source>
        <translation>A free online account sends notes to people outside your network. Sign up now, or later from the Options menu.</translation>
    </message>
    <message>
        <source>@@0110</source>
        <translation>A free online account lets you send notes to people anywhere and receive theirs, also when they are not on your network. Fill in the form; your network identifier is mailed to you.</translation>
    </message>
    <message>
        <source>@@0111</source>
        <translation>Your name and e-mail address. The address is where your network identifier is sent.</translation>
    </message>
    <message>
        <source>@@0112</source>
        <translation>Choose a user name and a password of 3 or more letters and digits; other characters are left out.</translation>
    </message>
    <message>
        <source>@@0113</source>
        <translation>By signing up you accept the licence agreement. Your password is kept in your desktop&apos;s keyring, never in a file.</translation>
    </message>
    <message>
        <source>@@0120</source>
        <translation>Type the network identifier from the e-mail we sent you.</translation>
    </message>
    <message>
        <source>@@0121</source>
        <translation>No e-mail yet? You can also enter the identifier later on the account page of the server settings (Server...).</translation>
    </message>
    <message>
        <source>@@0201</source>
        <translation>Notes you send to yourself through the server can be encrypted with AES. The key is safe with 16 characters or more. Both sides need the same key to read a note. A lost key cannot be recovered, and notes encrypted with it are lost with it. The key is kept in your desktop&apos;s keyring.</translation>
    </message>
    <message>
        <source>@@0301</source>
        <translation>An SMS voucher is a code bought from the shop that adds SMS credits to an online account.\n\nEnter the e-mail address with which the voucher was ordered, and the voucher&apos;s code exactly as you received it (copy and paste it to be sure). Then enter the network ID of the account that is to receive the credits: your own or someone else&apos;s.\n\nA voucher can be used only once: after its activation it is invalid.</translation>
    </message>
    <message>
        <source>@@0302</source>
        <translation>You have ^0 SMS credits left.</translation>
    </message>
    <message>
        <source>@@0303</source>
        <translation>Your own mobile number is sent with every SMS, so the people who receive your messages see who wrote them and can answer you.</translation>
    </message>
    <message>
        <source>@@0304</source>
        <translation>Write the mobile number with its country code and without spaces, for example 447700900123.</translation>
    </message>
    <message>
        <source>@@0305</source>
        <translation>Every setting in this window applies at once; the settings are saved when the window closes.</translation>
    </message>
    <message>
        <source>@@0401</source>
        <translation>Notes sent as e-mail leave through this SMTP server. A user name and password go only over an encrypted connection.</translation>
    </message>
    <message>
        <source>@@0501</source>
        <translation>Notes are copied to the phone over its network connection. Keep a backup of the phone&apos;s notes before the first sync.</translation>
    </message>
</context>
<context>
    <name>localizable</name>
    <!-- Options window -->
    <message>
        <source>After pressing the restore-button, all available themes will be replaced with the default colorthemes.</source>
        <translation>All themes will be replaced by the chosen built-in set. Themes you made or changed are lost; the old themes file goes to the Trash.</translation>
    </message>
    <message>
        <source>QuilletServer error</source>
        <translation>Server error</translation>
    </message>
    <message>
        <source>There is no online account yet.</source>
        <translation>There is no online account yet.</translation>
    </message>
    <message>
        <source>Enter the network identifier that was mailed to you after your signup first.</source>
        <translation>Enter the network identifier that was mailed to you after your signup first.</translation>
    </message>
    <!-- Local network -->
    <message>
        <source>Bonjour registering failed</source>
        <translation>Local network sharing could not start</translation>
    </message>
    <message>
        <source>The minimum requirements using this protocol are OS X 10.2 and a connection to a local network.</source>
        <translation>Needs the Avahi daemon (avahi-daemon) and a network connection.</translation>
    </message>
    <message>
        <source>Bonjour Listening Error</source>
        <translation>Local network error</translation>
    </message>
    <!-- Note archive -->
    <message>
        <source>Note archive</source>
        <translation>Note archive</translation>
    </message>
    <message>
        <source>Local notes</source>
        <translation>Local notes</translation>
    </message>
    <message>
        <source>Received notes</source>
        <translation>Received notes</translation>
    </message>
    <message>
        <source>Sent notes</source>
        <translation>Sent notes</translation>
    </message>
    <message>
        <source>Recipient</source>
        <translation>Recipient</translation>
    </message>
    <message>
        <source>Addressee</source>
        <translation>Addressee</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>TRASHED</source>
        <translation>TRASHED</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>To desktop</source>
        <translation>To desktop</translation>
    </message>
    <message>
        <source>To iPod</source>
        <translation>To iPod</translation>
    </message>
    <message>
        <source>To</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Original note not available.</source>
        <translation>Original note not available.</translation>
    </message>
    <message>
        <source>The note archive cannot be opened.</source>
        <translation>The note archive cannot be opened.</translation>
    </message>
    <message>
        <source>The note was not archived and stays on the desktop.</source>
        <translation>The note was not archived and stays on the desktop.</translation>
    </message>
    <message>
        <source>File: ^0\nReason: ^1</source>
        <translation>File: ^0\nReason: ^1</translation>
    </message>
    <message>
        <source>The note archive is not open.</source>
        <translation>The note archive is not open.</translation>
    </message>
    <message>
        <source>The folder cannot be made.</source>
        <translation>The folder cannot be made.</translation>
    </message>
    <message>
        <source>The chosen entries could not be deleted from the archive.</source>
        <translation>The chosen entries could not be deleted from the archive.</translation>
    </message>
    <message>
        <source>The archive entry could not be marked as put back.</source>
        <translation>The archive entry could not be marked as put back.</translation>
    </message>
    <!-- Notes -->
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>Not in use</source>
        <translation>Not in use</translation>
    </message>
    <message>
        <source>Your notes could not be saved.</source>
        <translation>Your notes could not be saved.</translation>
    </message>
    <message>
        <source>The notes file ^0 was left as it was. ^1</source>
        <translation>The notes file “^0” still holds your last saved notes; your changes are kept while Quillet runs and saved again with the next change. Reason: ^1</translation>
    </message>
    <message>
        <source>Your notes file could not be read.</source>
        <translation>Your notes file could not be read.</translation>
    </message>
    <message>
        <source>The notes file ^0 could not be copied to your desktop, so it was left in place. Quillet will now quit.</source>
        <translation>Quillet could not put a copy of “^0” on your desktop, so the file was left where it is, untouched. Quillet will now quit; move or repair the file and start Quillet again.</translation>
    </message>
    <message>
        <source>The notes file ^0 is damaged. A copy of it was put at ^1. Quillet cannot start a new notes file in its place (^2), so it will now quit. Make that folder writable, or move the damaged file away, and start Quillet again.</source>
        <translation>The notes file “^0” is damaged. A copy of it was put at “^1”. Quillet cannot start a new notes file in its place (^2), so it will now quit. Make that folder writable, or move the damaged file away, and start Quillet again.</translation>
    </message>
    <message>
        <source>The notes file ^0 is damaged. It was moved, unchanged, to ^1, where you can repair it or open it with File &gt; Open file.... Quillet has started a new notes file without notes in its place.</source>
        <translation>The notes file “^0” is damaged. It was moved, unchanged, to “^1”, where you can repair it or open it with File &gt; Open file.... Quillet has started a new notes file without notes in its place.</translation>
    </message>
    <message>
        <source>A new notes file could not be started at ^0 either, so Quillet will now quit.</source>
        <translation>A new notes file could not be started at “^0” either, so Quillet will now quit.</translation>
    </message>
    <message>
        <source>The notes file ^0 could not be written: ^1 Your notes were kept in ^2. Open it with File &gt; Open file... to get them back.</source>
        <translation>The notes file “^0” could not be written (^1). Your notes were kept in “^2”. Open it with File &gt; Open file... to get them back.</translation>
    </message>
    <message>
        <source>The notes file ^0 could not be written: ^1 No copy of your notes could be kept either; changes since the last save are lost.</source>
        <translation>The notes file “^0” could not be written (^1). No copy of your notes could be kept either; changes since the last save are lost.</translation>
    </message>
    <message>
        <source>No place was chosen for it.</source>
        <translation>no place was chosen for it</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(none)</translation>
    </message>
    <!-- Contacts, groups and abbreviations -->
    <message>
        <source>Contacts</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message>
        <source>Emailaddress</source>
        <translation>Emailaddress</translation>
    </message>
    <message>
        <source>Cellphone</source>
        <translation>Cellphone</translation>
    </message>
    <message>
        <source>Visible in menu</source>
        <translation>Visible in menu</translation>
    </message>
    <message>
        <source>Classified</source>
        <translation>Classified</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>Available</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Blacklist</source>
        <translation>Blacklist</translation>
    </message>
    <message>
        <source>Encryption Key</source>
        <translation>Encryption Key</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Accept from sender</source>
        <translation>Accept from sender</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbreviation</source>
        <translation>Abbreviation</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>The file &quot;^0&quot; could not be read.</source>
        <translation>The file &quot;^0&quot; could not be read.</translation>
    </message>
    <message>
        <source>A copy of it was kept as &quot;^0&quot; before it was replaced.</source>
        <translation>A copy of it was kept as &quot;^0&quot; before it was replaced.</translation>
    </message>
    <message>
        <source>It was left as it is, since no copy of it could be kept: ^0</source>
        <translation>It was left as it is, since no copy of it could be kept: ^0</translation>
    </message>
    <message>
        <source>No keyring is available.</source>
        <translation>No keyring is available.</translation>
    </message>
    <message>
        <source>The encryption keys of your contacts are kept only until Quillet quits. Start the desktop&apos;s keyring service to keep them.</source>
        <translation>The encryption keys of your contacts are kept only until Quillet quits. Start the desktop&apos;s keyring service to keep them.</translation>
    </message>
    <!-- Note window -->
    <message>
        <source>Files</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Select URL...</source>
        <translation>Select URL...</translation>
    </message>
    <message>
        <source>Delete note</source>
        <translation>Delete note</translation>
    </message>
    <message>
        <source>You are going to delete this note. Only when you choose to archive, it&apos;s recoverable.</source>
        <translation>You are going to delete this note. Only when you choose to archive, it&apos;s recoverable.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Delete...</source>
        <translation>Delete...</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Trash</translation>
    </message>
    <message>
        <source>Edit...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>Reply...</source>
        <translation>Reply...</translation>
    </message>
    <message>
        <source>Reply and delete...</source>
        <translation>Reply and delete...</translation>
    </message>
    <message>
        <source>Forward...</source>
        <translation>Forward...</translation>
    </message>
    <message>
        <source>To iPod...</source>
        <translation>To iPod...</translation>
    </message>
    <message>
        <source>Alarm...</source>
        <translation>Alarm...</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>Make local</source>
        <translation>Make local</translation>
    </message>
    <message>
        <source>Remove files</source>
        <translation>Remove files</translation>
    </message>
    <message>
        <source>The note could not be archived, so it was not deleted.</source>
        <translation>The note could not be archived, so it was not deleted.</translation>
    </message>
    <!-- Note options -->
    <message>
        <source>From</source>
        <translation>From</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>Send program to front</source>
        <translation>Send program to front</translation>
    </message>
    <message>
        <source>Change to category</source>
        <translation>Change to category</translation>
    </message>
    <message>
        <source>Change to theme</source>
        <translation>Change to theme</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
    <message>
        <source>Alarming at</source>
        <translation>Alarming at</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Ignore colors while editing</source>
        <translation>Ignore colors while editing</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Shake</source>
        <translation>Shake</translation>
    </message>
    <message>
        <source>Spinning</source>
        <translation>Spinning</translation>
    </message>
    <message>
        <source>Pointing</source>
        <translation>Pointing</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Italic</translation>
    </message>
    <message>
        <source>WARNING: This note is not decrypted with the right encryption key!</source>
        <translation>WARNING: This note is not decrypted with the right encryption key!</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>iPod</source>
        <translation>iPod</translation>
    </message>
    <message>
        <source>The note could not be saved on the iPod.</source>
        <translation>The note could not be saved on the iPod.</translation>
    </message>
    <message>
        <source>Synchronize with QuilletServer</source>
        <translation>Synchronize with QuilletServer</translation>
    </message>
    <message>
        <source>Doing this will update all server-based notes currently on the desktop. All Local or Bonjour notes will be untouched.</source>
        <translation>Doing this will update all server-based notes currently on the desktop. All Local or Bonjour notes will be untouched.</translation>
    </message>
    <message>
        <source>Synchronize</source>
        <translation>Synchronize</translation>
    </message>
    <message>
        <source>Create new Quillet file</source>
        <translation>Create new Quillet file</translation>
    </message>
    <message>
        <source>Enter a filename</source>
        <translation>Enter a filename</translation>
    </message>
    <message>
        <source>Open Quillet file</source>
        <translation>Open Quillet file</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>The desktop offers no system tray, so the menu-bar icon cannot be shown. Start a tray or panel that shows status icons, or turn the icon off in the preferences.</source>
        <translation>The desktop offers no system tray, so the menu-bar icon cannot be shown. Start a tray or panel that shows status icons, or turn the icon off in the preferences.</translation>
    </message>
    <message>
        <source>This is not a Quillet notes file.</source>
        <translation>This is not a Quillet notes file.</translation>
    </message>
    <message>
        <source>Choose a file that Quillet saved its notes in.</source>
        <translation>Choose a file that Quillet saved its notes in.</translation>
    </message>
    <!-- Layers, note printing and the note's category and theme submenus -->
    <message>
        <source>Free</source>
        <translation>Free</translation>
    </message>
    <message>
        <source>Date created</source>
        <translation>Date created</translation>
    </message>
    <message>
        <source>Date modified</source>
        <translation>Date modified</translation>
    </message>
    <message>
        <source>Set category...</source>
        <translation>Set category...</translation>
    </message>
    <message>
        <source>Set theme...</source>
        <translation>Set theme...</translation>
    </message>
    <message>
        <source>Bonjour</source>
        <translation>Local network</translation>
    </message>
    <message>
        <source>SubServer</source>
        <translation>Sub-server</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Self</source>
        <translation>Self</translation>
    </message>
    <message>
        <source>SMS</source>
        <translation>SMS</translation>
    </message>
    <message>
        <source>Mail</source>
        <translation>Mail</translation>
    </message>
    <message>
        <source>Put note directly on desktop...</source>
        <translation>Put the note directly on your desktop...</translation>
    </message>
    <message>
        <source>Using Bonjour on local area network...</source>
        <translation>Send over the local network...</translation>
    </message>
    <message>
        <source>Using QuilletServer...</source>
        <translation>Send through the Quillet server...</translation>
    </message>
    <message>
        <source>Sending to myself using QuilletServer...</source>
        <translation>Send to yourself through the Quillet server...</translation>
    </message>
    <message>
        <source>Sending a SMS...</source>
        <translation>Send as SMS...</translation>
    </message>
    <message>
        <source>Sending note by email...</source>
        <translation>Send the note by e-mail...</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Message ID</source>
        <translation>Message ID</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Deliver at</source>
        <translation>Deliver at</translation>
    </message>
    <message>
        <source>Return delivery report</source>
        <translation>Return delivery report</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy to me</translation>
    </message>
    <message>
        <source>Return message id in mailbox</source>
        <translation>Return message ID by mail</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>Slow</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>Abbreviations</source>
        <translation>Abbreviations</translation>
    </message>
    <message>
        <source>Date Time</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>My</source>
        <translation>My data</translation>
    </message>
    <message>
        <source>Current date, short</source>
        <translation>Current date, short</translation>
    </message>
    <message>
        <source>Current date, long</source>
        <translation>Current date, long</translation>
    </message>
    <message>
        <source>Current date, abbreviated</source>
        <translation>Current date, abbreviated</translation>
    </message>
    <message>
        <source>Current time</source>
        <translation>Current time</translation>
    </message>
    <message>
        <source>Current date and time</source>
        <translation>Current date and time</translation>
    </message>
    <message>
        <source>Mac Serialnumber</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Mac Name</source>
        <translation>Computer name</translation>
    </message>
    <message>
        <source>Mac OS</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Mac Logon</source>
        <translation>Login name</translation>
    </message>
    <message>
        <source>Deselect</source>
        <translation>Deselect</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>No users selected</source>
        <translation>No users selected</translation>
    </message>
    <message>
        <source>^0 user selected</source>
        <translation>^0 user selected</translation>
    </message>
    <message>
        <source>^0 users selected</source>
        <translation>^0 users selected</translation>
    </message>
    <message>
        <source>No recipient found</source>
        <translation>No recipient found</translation>
    </message>
    <message>
        <source>To send a note to yourself or someone else a recipient is necessary.</source>
        <translation>Choose at least one recipient in the list.</translation>
    </message>
    <message>
        <source>No text found</source>
        <translation>No text found</translation>
    </message>
    <message>
        <source>It's not usefull to send a empty note.</source>
        <translation>An empty note cannot be sent.</translation>
    </message>
    <message>
        <source>Bonjour inactive</source>
        <translation>Local network is off</translation>
    </message>
    <message>
        <source>Bonjour isn't activated. Select the option in the LAN preferencepane of this program.</source>
        <translation>Sending over the local network is switched off. Switch it on in the LAN page of the preferences.</translation>
    </message>
    <message>
        <source>Invalid e-mail address</source>
        <translation>Invalid e-mail address</translation>
    </message>
    <message>
        <source>^0 is not a valid e-mail address.</source>
        <translation>^0 is not a valid e-mail address.</translation>
    </message>
    <message>
        <source>Invalid mobile number</source>
        <translation>Invalid mobile number</translation>
    </message>
    <message>
        <source>^0 has no country code; type it as +44 7700 900123.</source>
        <translation>^0 has no country code; type it as +44 7700 900123.</translation>
    </message>
    <message>
        <source>Internet communication driver is not installed.</source>
        <translation>Internet communication driver is not installed.</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>n/a</translation>
    </message>
    <message>
        <source>Connection dropped.</source>
        <translation>Connection dropped.</translation>
    </message>
    <message>
        <source>The domain of the address was not found or a wrong ip number in use.</source>
        <translation>The domain of the address was not found or a wrong ip number in use.</translation>
    </message>
    <message>
        <source>IP address currently in use.</source>
        <translation>IP address currently in use.</translation>
    </message>
    <message>
        <source>Connection is not alive.</source>
        <translation>Connection is not alive.</translation>
    </message>
    <message>
        <source>Trying to connect on an invalid port.</source>
        <translation>Trying to connect on an invalid port.</translation>
    </message>
    <message>
        <source>Running out of memory.</source>
        <translation>Running out of memory.</translation>
    </message>
    <message>
        <source>This user is already in use. Please consider another one!</source>
        <translation>This user is already in use. Please consider another one!</translation>
    </message>
    <message>
        <source>There was a database error while creating your userrecord. Please try again.</source>
        <translation>There was a database error while creating your userrecord. Please try again.</translation>
    </message>
    <message>
        <source>Your login is okay, but the program is outdated. Please download the newest version.</source>
        <translation>Your login is okay, but the program is outdated. Please download the newest version.</translation>
    </message>
    <message>
        <source>NetworkID not found in combination with username. In the preferencewindow you can enter the valid data.</source>
        <translation>NetworkID not found in combination with username. In the preferencewindow you can enter the valid data.</translation>
    </message>
    <message>
        <source>The user was not found.</source>
        <translation>The user was not found.</translation>
    </message>
    <message>
        <source>You gave a wrong password. Login isn&apos;t allowed.</source>
        <translation>You gave a wrong password. Login isn&apos;t allowed.</translation>
    </message>
    <message>
        <source>Login was incorrect. Check if the preferences are okay!</source>
        <translation>Login was incorrect. Check if the preferences are okay!</translation>
    </message>
    <message>
        <source>Database error while creating an email.</source>
        <translation>Database error while creating an email.</translation>
    </message>
    <message>
        <source>The user was not found. You cannot send this note.</source>
        <translation>The user was not found. You cannot send this note.</translation>
    </message>
    <message>
        <source>There was a database error while creating your note.</source>
        <translation>There was a database error while creating your note.</translation>
    </message>
    <message>
        <source>The note begins with a @ and that&apos;s reserved to administrators.</source>
        <translation>The note begins with a @ and that&apos;s reserved to administrators.</translation>
    </message>
    <message>
        <source>There was a database error while deleting your note.</source>
        <translation>There was a database error while deleting your note.</translation>
    </message>
    <message>
        <source>There was a database error while deleting all your notes.</source>
        <translation>There was a database error while deleting all your notes.</translation>
    </message>
    <message>
        <source>There was a database error while deleting all your previous loaded notes.</source>
        <translation>There was a database error while deleting all your previous loaded notes.</translation>
    </message>
    <message>
        <source>There was a database error while creating your SMS.</source>
        <translation>There was a database error while creating your SMS.</translation>
    </message>
    <message>
        <source>You don&apos;t have credits enough to send this SMS.</source>
        <translation>You don&apos;t have credits enough to send this SMS.</translation>
    </message>
    <message>
        <source>This voucher does not exist.</source>
        <translation>This voucher does not exist.</translation>
    </message>
    <message>
        <source>This voucher is already activated.</source>
        <translation>This voucher is already activated.</translation>
    </message>
    <message>
        <source>This voucher belongs not to the emailaddress who ordered it.</source>
        <translation>This voucher belongs not to the emailaddress who ordered it.</translation>
    </message>
    <message>
        <source>The networkid to whom which the SMS credits must be added, does not exist.</source>
        <translation>The networkid to whom which the SMS credits must be added, does not exist.</translation>
    </message>
    <message>
        <source>Connection could not be made.</source>
        <translation>Connection could not be made.</translation>
    </message>
    <message>
        <source>Something went wrong during internet communication.</source>
        <translation>Something went wrong during internet communication.</translation>
    </message>
    <message>
        <source>There was a timeout during communication.</source>
        <translation>There was a timeout during communication.</translation>
    </message>
    <message>
        <source>Connection not accepted. Server to busy!</source>
        <translation>Connection not accepted. Server to busy!</translation>
    </message>
    <message>
        <source>A Bad address was specified.</source>
        <translation>A Bad address was specified.</translation>
    </message>
    <message>
        <source>A Bad option was specified.</source>
        <translation>A Bad option was specified.</translation>
    </message>
    <message>
        <source>Missing access permission.</source>
        <translation>Missing access permission.</translation>
    </message>
    <message>
        <source>Bad provider reference.</source>
        <translation>Bad provider reference.</translation>
    </message>
    <message>
        <source>No address was specified.</source>
        <translation>No address was specified.</translation>
    </message>
    <message>
        <source>Call issued in wrong state.</source>
        <translation>Call issued in wrong state.</translation>
    </message>
    <message>
        <source>Sequence specified does not exist.</source>
        <translation>Sequence specified does not exist.</translation>
    </message>
    <message>
        <source>A system error occurred.</source>
        <translation>A system error occurred.</translation>
    </message>
    <message>
        <source>An event occurred - call Look().</source>
        <translation>An event occurred - call Look().</translation>
    </message>
    <message>
        <source>An illegal amount of data was specified.</source>
        <translation>An illegal amount of data was specified.</translation>
    </message>
    <message>
        <source>Passed buffer not big enough.</source>
        <translation>Passed buffer not big enough.</translation>
    </message>
    <message>
        <source>Provider is flow-controlled.</source>
        <translation>Provider is flow-controlled.</translation>
    </message>
    <message>
        <source>No data available for reading.</source>
        <translation>No data available for reading.</translation>
    </message>
    <message>
        <source>No disconnect indication available.</source>
        <translation>No disconnect indication available.</translation>
    </message>
    <message>
        <source>No Unit Data Error indication available.</source>
        <translation>No Unit Data Error indication available.</translation>
    </message>
    <message>
        <source>A Bad flag value was supplied.</source>
        <translation>A Bad flag value was supplied.</translation>
    </message>
    <message>
        <source>No orderly release indication available.</source>
        <translation>No orderly release indication available.</translation>
    </message>
    <message>
        <source>Command is not supported.</source>
        <translation>Command is not supported.</translation>
    </message>
    <message>
        <source>State is changing - try again later.</source>
        <translation>State is changing - try again later.</translation>
    </message>
    <message>
        <source>Bad structure type requested for OTAlloc.</source>
        <translation>Bad structure type requested for OTAlloc.</translation>
    </message>
    <message>
        <source>A bad endpoint name was supplied.</source>
        <translation>A bad endpoint name was supplied.</translation>
    </message>
    <message>
        <source>A Bind to an in-use addr with qlen &gt; 0.</source>
        <translation>A Bind to an in-use addr with qlen &gt; 0.</translation>
    </message>
    <message>
        <source>Address requested is already in use.</source>
        <translation>Address requested is already in use.</translation>
    </message>
    <message>
        <source>Accept failed because of pending listen.</source>
        <translation>Accept failed because of pending listen.</translation>
    </message>
    <message>
        <source>Tried to accept on incompatible endpoint.</source>
        <translation>Tried to accept on incompatible endpoint.</translation>
    </message>
    <message>
        <source>kOTResQLenErr.</source>
        <translation>kOTResQLenErr.</translation>
    </message>
    <message>
        <source>kOTResAddressErr.</source>
        <translation>kOTResAddressErr.</translation>
    </message>
    <message>
        <source>kOTQFullErr.</source>
        <translation>kOTQFullErr.</translation>
    </message>
    <message>
        <source>An unspecified provider error occurred.</source>
        <translation>An unspecified provider error occurred.</translation>
    </message>
    <message>
        <source>A synchronous call at interrupt time.</source>
        <translation>A synchronous call at interrupt time.</translation>
    </message>
    <message>
        <source>The command was cancelled.</source>
        <translation>The command was cancelled.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Permission denied.</translation>
    </message>
    <message>
        <source>Open Transport not Found.</source>
        <translation>Open Transport not Found.</translation>
    </message>
    <message>
        <source>No such resource.</source>
        <translation>No such resource.</translation>
    </message>
    <message>
        <source>Interrupted system service.</source>
        <translation>Interrupted system service.</translation>
    </message>
    <message>
        <source>I/O error.</source>
        <translation>I/O error.</translation>
    </message>
    <message>
        <source>No such device or address.</source>
        <translation>No such device or address.</translation>
    </message>
    <message>
        <source>Bad file number.</source>
        <translation>Bad file number.</translation>
    </message>
    <message>
        <source>Try operation again later.</source>
        <translation>Try operation again later.</translation>
    </message>
    <message>
        <source>Open Transport Out of Memory.</source>
        <translation>Open Transport Out of Memory.</translation>
    </message>
    <message>
        <source>Bad address.</source>
        <translation>Bad address.</translation>
    </message>
    <message>
        <source>Device or resource busy.</source>
        <translation>Device or resource busy.</translation>
    </message>
    <message>
        <source>Open Transport duplicate found.</source>
        <translation>Open Transport duplicate found.</translation>
    </message>
    <message>
        <source>No such device.</source>
        <translation>No such device.</translation>
    </message>
    <message>
        <source>Invalid argument.</source>
        <translation>Invalid argument.</translation>
    </message>
    <message>
        <source>Not a character device.</source>
        <translation>Not a character device.</translation>
    </message>
    <message>
        <source>Broken pipe.</source>
        <translation>Broken pipe.</translation>
    </message>
    <message>
        <source>Message size too large for STREAM.</source>
        <translation>Message size too large for STREAM.</translation>
    </message>
    <message>
        <source>Call would block, so was aborted.</source>
        <translation>Call would block, so was aborted.</translation>
    </message>
    <message>
        <source>kEALREADYErr.</source>
        <translation>kEALREADYErr.</translation>
    </message>
    <message>
        <source>Socket operation on non-socket.</source>
        <translation>Socket operation on non-socket.</translation>
    </message>
    <message>
        <source>Destination address required.</source>
        <translation>Destination address required.</translation>
    </message>
    <message>
        <source>Message too long.</source>
        <translation>Message too long.</translation>
    </message>
    <message>
        <source>Protocol wrong type for socket.</source>
        <translation>Protocol wrong type for socket.</translation>
    </message>
    <message>
        <source>Protocol not available.</source>
        <translation>Protocol not available.</translation>
    </message>
    <message>
        <source>Protocol not supported.</source>
        <translation>Protocol not supported.</translation>
    </message>
    <message>
        <source>Socket type not supported.</source>
        <translation>Socket type not supported.</translation>
    </message>
    <message>
        <source>Operation not supported on socket.</source>
        <translation>Operation not supported on socket.</translation>
    </message>
    <message>
        <source>Address already in use.</source>
        <translation>Address already in use.</translation>
    </message>
    <message>
        <source>Cannot assign requested address.</source>
        <translation>Cannot assign requested address.</translation>
    </message>
    <message>
        <source>Network is down.</source>
        <translation>Network is down.</translation>
    </message>
    <message>
        <source>Network is unreachable.</source>
        <translation>Network is unreachable.</translation>
    </message>
    <message>
        <source>Network dropped connection on reset.</source>
        <translation>Network dropped connection on reset.</translation>
    </message>
    <message>
        <source>Software caused connection abort.</source>
        <translation>Software caused connection abort.</translation>
    </message>
    <message>
        <source>Connection reset by peer.</source>
        <translation>Connection reset by peer.</translation>
    </message>
    <message>
        <source>No buffer space available.</source>
        <translation>No buffer space available.</translation>
    </message>
    <message>
        <source>Socket is already connected.</source>
        <translation>Socket is already connected.</translation>
    </message>
    <message>
        <source>Socket is not connected.</source>
        <translation>Socket is not connected.</translation>
    </message>
    <message>
        <source>Cannot send after socket shutdown.</source>
        <translation>Cannot send after socket shutdown.</translation>
    </message>
    <message>
        <source>Too many references: cannot splice.</source>
        <translation>Too many references: cannot splice.</translation>
    </message>
    <message>
        <source>Connection timed out.</source>
        <translation>Connection timed out.</translation>
    </message>
    <message>
        <source>Connection refused.</source>
        <translation>Connection refused.</translation>
    </message>
    <message>
        <source>Host is down.</source>
        <translation>Host is down.</translation>
    </message>
    <message>
        <source>No route to host.</source>
        <translation>No route to host.</translation>
    </message>
    <message>
        <source>kEPROTOErr.</source>
        <translation>kEPROTOErr.</translation>
    </message>
    <message>
        <source>kETIMEErr.</source>
        <translation>kETIMEErr.</translation>
    </message>
    <message>
        <source>kENOSRErr.</source>
        <translation>kENOSRErr.</translation>
    </message>
    <message>
        <source>kEBADMSGErr.</source>
        <translation>kEBADMSGErr.</translation>
    </message>
    <message>
        <source>kECANCELErr.</source>
        <translation>kECANCELErr.</translation>
    </message>
    <message>
        <source>kENOSTRErr.</source>
        <translation>kENOSTRErr.</translation>
    </message>
    <message>
        <source>kENODATAErr.</source>
        <translation>kENODATAErr.</translation>
    </message>
    <message>
        <source>kEINPROGRESSErr.</source>
        <translation>kEINPROGRESSErr.</translation>
    </message>
    <message>
        <source>kESRCHErr.</source>
        <translation>kESRCHErr.</translation>
    </message>
    <message>
        <source>kENOMSGErr.</source>
        <translation>kENOMSGErr.</translation>
    </message>
    <message>
        <source>kOTClientNotInittedErr.</source>
        <translation>kOTClientNotInittedErr.</translation>
    </message>
    <message>
        <source>kOTPortHasDiedErr.</source>
        <translation>kOTPortHasDiedErr.</translation>
    </message>
    <message>
        <source>kOTPortWasEjectedErr.</source>
        <translation>kOTPortWasEjectedErr.</translation>
    </message>
    <message>
        <source>kOTBadConfigurationErr.</source>
        <translation>kOTBadConfigurationErr.</translation>
    </message>
    <message>
        <source>kOTConfigurationChangedErr.</source>
        <translation>kOTConfigurationChangedErr.</translation>
    </message>
    <message>
        <source>kOTUserRequestedErr.</source>
        <translation>kOTUserRequestedErr.</translation>
    </message>
    <message>
        <source>kOTPortLostConnection.</source>
        <translation>kOTPortLostConnection.</translation>
    </message>
    <message>
        <source>There was an unkown error.</source>
        <translation>There was an unkown error.</translation>
    </message>
    <message>
        <source>Server connection error</source>
        <translation>Server connection error</translation>
    </message>
    <message>
        <source>Signup error</source>
        <translation>Signup error</translation>
    </message>
    <message>
        <source>PPP Connect</source>
        <translation>PPP Connect</translation>
    </message>
    <message>
        <source>Internet Connect</source>
        <translation>Internet Connect</translation>
    </message>
    <message>
        <source>There is no valid PPP connection to check QuilletServer. You have make a connection manually.</source>
        <translation>There is no valid PPP connection to check QuilletServer. You have make a connection manually.</translation>
    </message>
    <message>
        <source>There is no valid internetconnection to check QuilletServer.</source>
        <translation>There is no valid internetconnection to check QuilletServer.</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>EN</translation>
    </message>
    <message>
        <source>The server did not accept the request.</source>
        <translation>The server did not accept the request.</translation>
    </message>
    <message>
        <source>Welcome to Quillet</source>
        <translation>Welcome to Quillet</translation>
    </message>
    <message>
        <source>Show a menubaricon</source>
        <translation>Show a menubaricon</translation>
    </message>
    <message>
        <source>Start program at login</source>
        <translation>Start program at login</translation>
    </message>
    <message>
        <source>Check for updates during startup</source>
        <translation>Check for updates during startup</translation>
    </message>
    <message>
        <source>Notify when new note arrives</source>
        <translation>Notify when new note arrives</translation>
    </message>
    <message>
        <source>Open synchronize window when iPod is connected</source>
        <translation>Open synchronize window when iPod is connected</translation>
    </message>
    <message>
        <source>Backup note file before use</source>
        <translation>Backup note file before use</translation>
    </message>
    <message>
        <source>Configure and Signup for free</source>
        <translation>Configure and Signup for free</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Agreement</source>
        <translation>Agreement</translation>
    </message>
    <message>
        <source>Quillet</source>
        <translation>Quillet</translation>
    </message>
    <message>
        <source>© 2004-2026 Tolvenark. All rights reserved.</source>
        <translation>© 2004-2026 Tolvenark. All rights reserved.</translation>
    </message>
    <message>
        <source>New version available</source>
        <translation>New version available</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>At this moment version ^0 of Quillet is available on our website.</source>
        <translation>At this moment version ^0 of Quillet is available on our website.</translation>
    </message>
    <message>
        <source>You can use the button to start downloading.</source>
        <translation>You can use the button to start downloading.</translation>
    </message>
    <message>
        <source>The download address is not known.</source>
        <translation>The download address is not known.</translation>
    </message>
    <message>
        <source>Please download the new version from our website: ^0</source>
        <translation>Please download the new version from our website: ^0</translation>
    </message>
    <message>
        <source>Some settings of your older Quillet were not taken over.</source>
        <translation>Some settings of your older Quillet were not taken over.</translation>
    </message>
    <message>
        <source>These files are still in ^0 and were left as they were:</source>
        <translation>These files are still in ^0 and were left as they were:</translation>
    </message>
    <message>
        <source>Your notes could not be converted.</source>
        <translation>Your notes could not be converted.</translation>
    </message>
    <message>
        <source>A note in ^0 could not be read. Nothing was changed. Quillet will now quit.</source>
        <translation>A note in ^0 could not be read. Nothing was changed. Quillet will now quit.</translation>
    </message>
    <message>
        <source>The notes file ^0 could not be written: ^1 Nothing was changed, and Quillet will now quit. Free some disk space or make the file writable, then start Quillet again.</source>
        <translation>The notes file ^0 could not be written: ^1 Nothing was changed, and Quillet will now quit. Free some disk space or make the file writable, then start Quillet again.</translation>
    </message>
    <message>
        <source>The data of your older Quillet was not taken over.</source>
        <translation>The data of your older Quillet was not taken over.</translation>
    </message>
    <message>
        <source>The version file ^0 could not be written: ^1 Quillet goes on with the current data.</source>
        <translation>The version file ^0 could not be written: ^1 Quillet goes on with the current data.</translation>
    </message>
    <message>
        <source>The upgrade of your data could not be finished.</source>
        <translation>The upgrade of your data could not be finished.</translation>
    </message>
    <message>
        <source>The version file ^0 could not be written: ^1 Quillet will now quit. Make the folder writable, then start Quillet again.</source>
        <translation>The version file ^0 could not be written: ^1 Quillet will now quit. Make the folder writable, then start Quillet again.</translation>
    </message>
    <!-- Preferences window -->
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>LAN</source>
        <translation>LAN</translation>
    </message>
    <message>
        <source>Finder</source>
        <translation>Finder</translation>
    </message>
    <message>
        <source>SMTP</source>
        <translation>SMTP</translation>
    </message>
    <message>
        <source>Hotkey</source>
        <translation>Hotkey</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Show a color menubaricon</source>
        <translation>Show a color menubaricon</translation>
    </message>
    <message>
        <source>Bonjour, Local Area Network</source>
        <translation>Bonjour, Local Area Network</translation>
    </message>
    <message>
        <source>Name on the network</source>
        <translation>Name on the network</translation>
    </message>
    <message>
        <source>Select the local Quillet file which will be used. Selecting another one will close all current quillets and open the ones inside the new selected file. For security reasons the server auto-connect option will be set to &apos;manual&apos;.</source>
        <translation>Select the local Quillet file which will be used. Selecting another one will close all current quillets and open the ones inside the new selected file. For security reasons the server auto-connect option will be set to &apos;manual&apos;.</translation>
    </message>
    <message>
        <source>Save local Quillet note file</source>
        <translation>Save local Quillet note file</translation>
    </message>
    <message>
        <source>Behaviour</source>
        <translation>Behaviour</translation>
    </message>
    <message>
        <source>Keep &apos;New note&apos; window open</source>
        <translation>Keep &apos;New note&apos; window open</translation>
    </message>
    <message>
        <source>Smooth movements of notes</source>
        <translation>Smooth movements of notes</translation>
    </message>
    <message>
        <source>Only during receiving new notes</source>
        <translation>Only during receiving new notes</translation>
    </message>
    <message>
        <source>Animations while deleting</source>
        <translation>Animations while deleting</translation>
    </message>
    <message>
        <source>Bring automatically to front when mouse moves over</source>
        <translation>Bring automatically to front when mouse moves over</translation>
    </message>
    <message>
        <source>Drag and resize only when commandkey is pressed</source>
        <translation>Drag and resize only when commandkey is pressed</translation>
    </message>
    <message>
        <source>Collapse new received notes</source>
        <translation>Collapse new received notes</translation>
    </message>
    <message>
        <source>Show visual markings when selecting a note</source>
        <translation>Show visual markings when selecting a note</translation>
    </message>
    <message>
        <source>Automatically archive a sent note</source>
        <translation>Automatically archive a sent note</translation>
    </message>
    <message>
        <source>iPod synchronize</source>
        <translation>iPod synchronize</translation>
    </message>
    <message>
        <source>If this option is active, the synchronize window will be closed automatically when the iPod is disconnected.</source>
        <translation>If this option is active, the synchronize window will be closed automatically when the iPod is disconnected.</translation>
    </message>
    <message>
        <source>Finder selection</source>
        <translation>Finder selection</translation>
    </message>
    <message>
        <source>A note with a dropped file on it, will be sent to the front when that specific file or folder is selected in the Finder.</source>
        <translation>A note with a dropped file on it, will be sent to the front when that specific file or folder is selected in the Finder.</translation>
    </message>
    <message>
        <source>Seconds to wait before checking the selection</source>
        <translation>Seconds to wait before checking the selection</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>seconds</translation>
    </message>
    <message>
        <source>SMTP serverinformation</source>
        <translation>SMTP serverinformation</translation>
    </message>
    <message>
        <source>Servername/port</source>
        <translation>Servername/port</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>SSL</source>
        <translation>SSL</translation>
    </message>
    <message>
        <source>Bring Quillet to the front of everything, using a predefined keystroke.</source>
        <translation>Bring Quillet to the front of everything, using a predefined keystroke.</translation>
    </message>
    <message>
        <source>Print settings</source>
        <translation>Print settings</translation>
    </message>
    <message>
        <source>Check alarming notes each</source>
        <translation>Check alarming notes each</translation>
    </message>
    <message>
        <source>Magnetic around sides</source>
        <translation>Magnetic around sides</translation>
    </message>
    <message>
        <source>active pixels</source>
        <translation>active pixels</translation>
    </message>
    <message>
        <source>Show palette</source>
        <translation>Show palette</translation>
    </message>
    <message>
        <source>Background only</source>
        <translation>Background only</translation>
    </message>
    <message>
        <source>Hide menubar and dockicon</source>
        <translation>Hide menubar and dockicon</translation>
    </message>
    <!-- Send dispatch -->
    <message>
        <source>Starting</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>Authenticating</source>
        <translation>Authenticating</translation>
    </message>
    <message>
        <source>Sending</source>
        <translation>Sending</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>There is no valid network available to connect with Quillet user on ipaddress ^0</source>
        <translation>There is no network connection to the Quillet user at ^0.</translation>
    </message>
    <message>
        <source>There is no valid network available to connect with QuilletServer.</source>
        <translation>There is no network connection to the Quillet server.</translation>
    </message>
    <message>
        <source>There is no valid network available to connect with QuilletSubServer.</source>
        <translation>There is no network connection to the sub-server.</translation>
    </message>
    <message>
        <source>The domain or ipaddress you entered in the preferences could not be found.</source>
        <translation>The mail server named in the preferences could not be found.</translation>
    </message>
    <message>
        <source>There is no account for QuilletServer set up.</source>
        <translation>No account on the Quillet server is set up. Set one up in the server settings.</translation>
    </message>
    <message>
        <source>There is no account for QuilletSubServer set up.</source>
        <translation>No sub-server account is set up. Set one up in the sub-server settings.</translation>
    </message>
    <message>
        <source>Connecting failed</source>
        <translation>Connecting failed</translation>
    </message>
    <message>
        <source>The local network service is not registered, so nothing could be sent.</source>
        <translation>The local network service is not registered, so nothing could be sent.</translation>
    </message>
    <message>
        <source>QuilletSubServer error</source>
        <translation>Sub-server error</translation>
    </message>
    <message>
        <source>The server has not answered yet; the note may still arrive.</source>
        <translation>The server has not answered yet; the note may still arrive.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Errormessage</source>
        <translation>Error message:</translation>
    </message>
    <message>
        <source>Copy of message to</source>
        <translation>Copy of message to</translation>
    </message>
    <message>
        <source>^0 of ^1 recipients reached</source>
        <translation>^0 of ^1 recipients reached</translation>
    </message>
    <message>
        <source>No notes file is open.</source>
        <translation>No notes file is open.</translation>
    </message>
    <message>
        <source>The note could not be stored.</source>
        <translation>The note could not be stored.</translation>
    </message>
    <message>
        <source>The copy could not be stored.</source>
        <translation>The copy to yourself could not be stored.</translation>
    </message>
    <message>
        <source>No way to send SMS</source>
        <translation>No way to send SMS</translation>
    </message>
    <message>
        <source>Choose in the SMS settings how SMS are sent.</source>
        <translation>Choose in the SMS settings how SMS are sent.</translation>
    </message>
    <message>
        <source>The mail server offers no encrypted connection, so the login and passwords were not sent to it.</source>
        <translation>The mail server offers no encrypted connection, so the login and passwords were not sent to it.</translation>
    </message>
    <message>
        <source>The SMS gateway did not answer in time.</source>
        <translation>The SMS gateway did not answer in time.</translation>
    </message>
    <message>
        <source>The answer of the SMS gateway was too long.</source>
        <translation>The answer of the SMS gateway was too long.</translation>
    </message>
    <message>
        <source>Short Messaging Service</source>
        <translation>Short Messaging Service</translation>
    </message>
    <message>
        <source>Credits</source>
        <translation>Credits</translation>
    </message>
    <message>
        <source>Clickatell account</source>
        <translation>Clickatell account</translation>
    </message>
    <message>
        <source>Send SMS using QuilletServer</source>
        <translation>Send SMS using QuilletServer</translation>
    </message>
    <message>
        <source>Send SMS using private account</source>
        <translation>Send SMS using private account</translation>
    </message>
    <message>
        <source>My cellphone number</source>
        <translation>My cellphone number</translation>
    </message>
    <message>
        <source>QuilletServer</source>
        <translation>QuilletServer</translation>
    </message>
    <message>
        <source>Clickatell</source>
        <translation>Clickatell</translation>
    </message>
    <message>
        <source>Sending a SMS using QuilletServer has almost the same costs as a private Clickatell account. Choosing QuilletServer will inform you better of sent and delivered messages.</source>
        <translation>Sending a SMS using QuilletServer has almost the same costs as a private Clickatell account. Choosing QuilletServer will inform you better of sent and delivered messages.</translation>
    </message>
    <message>
        <source>The XML Api communicates like webbrowsers. The SMTP Api sends the message to your mailserver, therefore you have to provide valid data in the SMTP preferencepanel.</source>
        <translation>The XML Api communicates like webbrowsers. The SMTP Api sends the message to your mailserver, therefore you have to provide valid data in the SMTP preferencepanel.</translation>
    </message>
    <message>
        <source>Activate SMS Voucher</source>
        <translation>Activate SMS Voucher</translation>
    </message>
    <message>
        <source>Buy credits</source>
        <translation>Buy credits</translation>
    </message>
    <message>
        <source>Api ID</source>
        <translation>Api ID</translation>
    </message>
    <message>
        <source>Client ID</source>
        <translation>Client ID</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>Buy</source>
        <translation>Buy</translation>
    </message>
    <message>
        <source>Type of account</source>
        <translation>Type of account</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>Activate</translation>
    </message>
    <message>
        <source>Voucher</source>
        <translation>Voucher</translation>
    </message>
    <message>
        <source>Network ID</source>
        <translation>Network ID</translation>
    </message>
    <message>
        <source>Activating</source>
        <translation>Activating</translation>
    </message>
    <message>
        <source>SMS Voucher has been activated</source>
        <translation>SMS Voucher has been activated</translation>
    </message>
    <message>
        <source>The SMS credits belonging to this voucher are added to the given network-id. This voucher is invalid from now on.</source>
        <translation>The SMS credits belonging to this voucher are added to the given network-id. This voucher is invalid from now on.</translation>
    </message>
    <message>
        <source>You need an online account to activate a voucher. Sign up or enter your network ID in the server settings.</source>
        <translation>You need an online account to activate a voucher. Sign up or enter your network ID in the server settings.</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>Current password</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>You have to enter the new password twice the same way. Try again!</source>
        <translation>You have to enter the new password twice the same way. Try again!</translation>
    </message>
    <!-- Theme editor -->
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Rezisable</source>
        <translation>Resizable</translation>
    </message>
    <message>
        <source>Default width</source>
        <translation>Default width</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>Border</source>
        <translation>Border</translation>
    </message>
    <message>
        <source>Transparency</source>
        <translation>Transparency</translation>
    </message>
    <message>
        <source>Shadow</source>
        <translation>Shadow</translation>
    </message>
    <message>
        <source>Torn edges</source>
        <translation>Torn edges</translation>
    </message>
    <message>
        <source>Light effect</source>
        <translation>Light effect</translation>
    </message>
    <message>
        <source>Icon</source>
        <translation>Icon</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>Separator</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Puzzle effect</source>
        <translation>Puzzle effect</translation>
    </message>
    <message>
        <source>Scale width</source>
        <translation>Scale width</translation>
    </message>
    <message>
        <source>Scale height</source>
        <translation>Scale height</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Dots</source>
        <translation>Dots</translation>
    </message>
    <message>
        <source>The disk is full. Make room on it by removing files you no longer need.</source>
        <translation>The disk is full. Make room on it by removing files you no longer need.</translation>
    </message>
    <message>
        <source>You have used all the disk space you are allowed. Make room by removing files you no longer need.</source>
        <translation>You have used all the disk space you are allowed. Make room by removing files you no longer need.</translation>
    </message>
    <message>
        <source>The disk the file is on can only be read, not written to.</source>
        <translation>The disk the file is on can only be read, not written to.</translation>
    </message>
    <message>
        <source>You are not allowed to change the file or its folder.</source>
        <translation>You are not allowed to change the file or its folder.</translation>
    </message>
    <message>
        <source>Only the first ^0 users are listed; the sub-server has ^1 more.</source>
        <translation>Only the first ^0 users are listed; the sub-server has ^1 more.</translation>
    </message>
    <message>
        <source>Nobody can be listed here: the local network speaks IPv4, and this computer has no IPv4 address on it.</source>
        <translation>Nobody can be listed here: the local network speaks IPv4, and this computer has no IPv4 address on it.</translation>
    </message>
    <message>
        <source>Quit and lose the note you have not sent?</source>
        <translation>Quit and lose the note you have not sent?</translation>
    </message>
    <message>
        <source>Quit and lose the ^0 notes you have not sent?</source>
        <translation>Quit and lose the ^0 notes you have not sent?</translation>
    </message>
    <message>
        <source>Its send window still holds the text you typed.</source>
        <translation>Its send window still holds the text you typed.</translation>
    </message>
    <message>
        <source>Their send windows still hold the texts you typed.</source>
        <translation>Their send windows still hold the texts you typed.</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>Go Back</translation>
    </message>
    <message>
        <source>Quit Anyway</source>
        <translation>Quit Anyway</translation>
    </message>
</context>
<context>
    <name>thema</name>
    <message>
        <source>Select</source>
        <translation>Select...</translation>
    </message>
</context>
<context>
    <name>menu</name>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>New note...</source>
        <translation>New note...</translation>
    </message>
    <message>
        <source>New desktop note...</source>
        <translation>New desktop note...</translation>
    </message>
    <message>
        <source>Check server</source>
        <translation>Check server</translation>
    </message>
    <message>
        <source>Synchronize with server...</source>
        <translation>Synchronize with server...</translation>
    </message>
    <message>
        <source>Synchronize with iPod...</source>
        <translation>Synchronize with iPod...</translation>
    </message>
    <message>
        <source>Synchronize with iPhone...</source>
        <translation>Synchronize with iPhone...</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Close window</translation>
    </message>
    <message>
        <source>New file...</source>
        <translation>New file...</translation>
    </message>
    <message>
        <source>Open file...</source>
        <translation>Open file...</translation>
    </message>
    <message>
        <source>Page Setup...</source>
        <translation>Page Setup...</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Website...</source>
        <translation>Website...</translation>
    </message>
    <message>
        <source>Mail...</source>
        <translation>Mail...</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferences...</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>Search...</translation>
    </message>
    <message>
        <source>Search next</source>
        <translation>Search next</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Mark all as read</source>
        <translation>Mark all as read</translation>
    </message>
    <message>
        <source>Collapse All</source>
        <translation>Collapse All</translation>
    </message>
    <message>
        <source>Expand All</source>
        <translation>Expand All</translation>
    </message>
    <message>
        <source>Reset All</source>
        <translation>Reset All</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Options...</translation>
    </message>
    <message>
        <source>Note archive...</source>
        <translation>Note archive...</translation>
    </message>
    <message>
        <source>Server...</source>
        <translation>Server...</translation>
    </message>
    <message>
        <source>SMS Gateway...</source>
        <translation>SMS Gateway...</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Bring all to front</source>
        <translation>Bring all to front</translation>
    </message>
    <message>
        <source>New local note...</source>
        <translation>New local note...</translation>
    </message>
    <message>
        <source>Send SMS...</source>
        <translation>Send SMS...</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Signup...</source>
        <translation>Signup...</translation>
    </message>
</context>
</TS>
