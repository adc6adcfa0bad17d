#pragma once

#include "common/StoreResult.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <variant>
#include <vector>

namespace pugi {
class xml_node;
}

// The preferences record: every setting of the program, one typed field per element of the
// preferences file "QuilletPrefs". The one record in use is gPreferences::gPref(); readers take the
// current value when they need it and writers save the whole record when a change must last.
//
// Table() declares each preference once (element name, form, field, repair rule, whether it names a
// category). Load, Save, the preferences window and a category's rename all walk it.
//
// The five secrets (Password, SubServerPassword, SMTPPassword, SMSClickatellPassword, EncryptKey)
// live in the system keyring, one item per element name; their file elements are always written
// empty. A clear value found in an old file is moved into the keyring at load and the file is
// rewritten blank at once. Without a keyring service a secret is kept for this run only and the user
// is told once.
class cPreferences
{
public:
    // How a field's value is written to and read from its element (see gXml).
    enum class Form
    {
        Boolean,    // "True" / "False"
        Integer,    // decimal digits
        Double,     // shortest plain decimal
        Colour,     // "r,g,b"
        Path,       // absolute path, empty for none
        Text,       // the text unchanged
        CleanText,  // written after gXmlCleanup
        Secret,     // element empty, value in the keyring
        CleanSecret // as Secret, the value passed through gXmlCleanup first
    };
    using Field = std::variant<bool cPreferences::*, qint32 cPreferences::*, double cPreferences::*,
                               QColor cPreferences::*, QString cPreferences::*>;
    // A repair applied to the loaded record (Check); nullptr when the field is taken as read.
    using Repair = void (*)(cPreferences &);

    struct Row
    {
        const char *element; // element name in the file, exactly as written
        Form form;
        Field field;
        Repair repair; // run by every load, after reading
        bool read;     // false: written but never read (the field is False after every load)
        // The value is the name of a category (a text field): a renamed category renames it.
        bool category = false;
    };
    // The 115 elements in the order they are written. Every field starts from False, 0, 0.0, black,
    // the empty text or no file; a missing or empty element leaves that start value.
    static const std::vector<Row> &Table();

    // The largest values the load keeps: a day between alarm checks, a year between server
    // checks, and a backup number that can still be counted up.
    static constexpr qint32 kMaxNoteCheckAlarmTime = 86400;
    static constexpr qint32 kMaxCheckServerAutoMinute = 525600;
    static constexpr qint32 kMaxBackupNoteFileCounter = 999999999;

    // The fixed values of NoteShow, as the file stores them; any other value is a category list.
    static constexpr QLatin1String kNoteShowAll{"##1##"};   // every note
    static constexpr QLatin1String kNoteShowNone{"##2##"};  // none
    static constexpr QLatin1String kNoteShowNew{"##3##"};   // only new (unread) notes
    static constexpr QLatin1String kNoteShowAlarm{"##4##"}; // only notes whose alarm is on and due

    // Makes the data folder when it is missing; sets no field.
    cPreferences();

    // Reads the preferences file into the record, then repairs it. A missing file is first made from
    // the built-in "defaultprefs.txt"; a leftover "QuilletPrefsSave" is read when "QuilletPrefs" is
    // missing. An unreadable file is kept aside as "QuilletPrefs.unreadable" before the next save
    // replaces it, and the repaired start values are used. Shows nothing: a failure is said in the
    // result (tag "cPreferences/Load") for the caller to show.
    StoreResult Load();
    // Writes the whole record atomically (the old file stays whole when the write fails; the result
    // says so with the tag "cPreferences/Save"). A successful save removes a leftover "QuilletPrefsSave".
    StoreResult Save();

    // True once after a Load or Save found that secrets cannot be kept in a keyring: the caller
    // tells the user (once per run) after the call has returned.
    static bool TakeNoKeyringNotice();

    // True when the last Load found neither "QuilletPrefs" nor a leftover "QuilletPrefsSave".
    bool FirstStart() const { return m_firstStart; }

    // Reads and writes one field by its table row, as text in the row's form (the preferences
    // window and tests). Secrets give and take their value, not the empty element.
    QString ValueText(const Row &row) const;
    void SetValueText(const Row &row, const QString &text);

    // A category got a new name: every preference that names it (the rows marked category, letter
    // case ignored; "@", which keeps a sender's category, names none) and its entry in the NoteShow
    // list take the new one. Returns whether a value changed; the caller saves.
    bool RenameCategory(const QString &oldName, const QString &newName);

    // ---- Online account and server connection ----
    QString NetworkID; // network identifier of the online account. "0" or empty means no account; the online
                       // server client queues commands only while it is greater than "0" in text order.
    QString UserName;  // the user's name on the online server; also the sender's name of notes made here and
                       // of sent e-mail, SMS and archive copies.
    QString Password;  // password of the online account, sent with the login. Secret: kept in the system
                       // keyring, never in the file.
    QString
        Name; // the account holder's full name (sign-up and contact forms, the insert menu's own entries).
    QString Emailaddress; // the user's e-mail address (sign-up form; sender address of e-mail notes and of
                          // e-mail to the SMS gateway).
    qint32 QLSServerPort = 0;     // TCP port of the online note server, chosen in the server settings window.
    bool LocalNetwork = false;    // when True the server information loader takes "127.0.0.1" as the server's
                                  // address instead of the loaded one.
    bool PPPConnection = false;   // when True the no-connection error of the server client uses its dial-up
                                  // wording ("PPP Connect"), else its internet wording ("Internet Connect").
    bool CheckServerAuto = false; // the servers are asked for new notes automatically.
    bool CheckServerManual = false;   // the servers are asked for new notes only on request.
    qint32 CheckServerAutoMinute = 0; // minutes between automatic checks (background scheduler).
    bool SaveOnServer = false;        // shown and set in the server settings window; nothing else uses it.
    qint32 SaveOnServerDays = 0;  // days the server keeps notes; sent with the login of both server clients.
    bool DeleteAfterLoad = false; // after a batch of received notes the server clients ask the server to
                                  // delete the loaded notes ("deleteallloadednotes").
    bool SynchronizeStartup = false; // at start-up, with an account, the server clients queue "synchronize".
    bool SynchronizeDeletedStartup = false; // together with SynchronizeStartup, also "synchronizedeleted".
    bool AllowReceiveConfirmation = false;  // sent with the login as "Y" or "N".
    bool NotifyNewServer = false; // when notes arrive from the online server or the sub-server, the user is
                                  // notified and the sound below plays.
    QString NotifyNewServerSound; // name of the system sound for such notes; the localised text "Not in use"
                                  // means no sound.
    bool Encrypt = false;         // notes addressed to the user's own name are encrypted with EncryptKey.
    QString EncryptKey; // the user's note-encryption key; also decrypts notes that come from the user's own
                        // name. Secret: kept in the system keyring, never in the file.
    bool CheckUpdates = false; // the background scheduler compares the program's version with the loaded
                               // current version and shows the new-version notice.

    // ---- Sub-server account ----
    QString SubServerName;     // name of the chosen sub-server among those found on the local network.
    QString SubServerUserName; // user name on the sub-server; empty means no sub-server account, and nothing
                               // is queued for it.
    QString SubServerPassword; // password of the sub-server account. Secret: kept in the system keyring,
                               // never in the file.
    QString SubServerEmailAddress; // e-mail address given for the sub-server account.
    QString SubServerContactInfo;  // contact information given for the sub-server account.

    // ---- Local network ----
    bool BonjourActive = false; // notes are received over the local network (listener on; the published
                                // instance name ends in "Y").
    QString BonjourName;        // the user's name on the local network.
    bool NotifyNewBonjour =
        false; // when a note arrives over the local network, the user is notified and the sound below plays.
    QString NotifyNewBonjourSound; // name of the system sound for such notes; the localised text "Not in use"
                                   // means no sound.

    // ---- E-mail ----
    QString SMTPServer;        // host of the user's SMTP server.
    qint32 SMTPServerPort = 0; // port of the SMTP server; sending needs a value from 1 to 64999.
    QString SMTPUsername;      // SMTP login name.
    QString SMTPPassword;      // SMTP password. Secret: kept in the system keyring, never in the file.
    bool SMTPUseSSL = false;   // e-mail notes go out over SMTP with SSL; set in the preferences window, until
                               // the program quits. Always False after a load.

    // ---- SMS ----
    QString GSMNumber;          // the user's own mobile number, sent with "putsms".
    bool SMSSendServer = false; // SMS go out through the online server's credits.
    bool SMSSendSelf = false;   // SMS go out through the user's own gateway account.
    bool SMSSendHttp = false;   // own gateway account: use the gateway's HTTP/XML interface.
    bool SMSSendMail =
        false; // own gateway account: use the gateway's e-mail interface, over the SMTP settings above.
    QString SMSClickatellApiID;    // API identifier of the own gateway account.
    QString SMSClickatellUsername; // user name of the own gateway account.
    QString SMSClickatellPassword; // password of the own gateway account. Secret: kept in the system keyring,
                                   // never in the file.
    QString SMSClickatellClientID; // client identifier of the own gateway account.
    double SMSCredits =
        0.0; // SMS credits of the online account as last reported by the server ("smscredits").
    bool ActivateDeliveryReportSMS = false; // the send window asks for a delivery report of SMS.

    // ---- Send window ----
    qint32 LastDeliveryMethod =
        0;                     // channel last chosen in the send window, by its DeliveryMethod number 0 to 6.
    bool SendStayOpen = false; // the send window stays open after a send.
    qint32 SendNoteFontSize =
        0; // text size of the send window's note field; its smaller and bigger buttons change it.
    QString SendUserListSort; // sort setting that the send window hands to the sorting of its recipient list;
                              // nothing in the program changes it.
    bool Copy2Self = false;   // the send window sends a copy to the user.
    QString Copy2SelfGroup;   // stored only.
    QString Copy2SelfTheme;   // stored only.
    bool ActivateDeliveryReport = false; // a delivery report is asked for (send window, SMS settings window).
    bool ArchiveSentNote = false;        // a copy of each sent note goes into the archive.
    bool ArchiveSentSMS = false;         // a copy of each sent SMS goes into the archive.
    bool ArchiveSentMail = false;        // a copy of each sent e-mail goes into the archive.
    qint32 LastSendNoteOptionsTab = 0;   // stored only.

    // ---- Received notes ----
    QString DefaultCategory; // category given to notes from new senders ("@" keeps the sender's category);
                             // the send window's current category; the category a note gets on loading when
                             // its own is unknown.
    QString DefaultTheme;    // the same for themes ("@" keeps the sender's theme).
    QString DefaultCategoryNew;     // stored only; the data upgrade from version 3.0.46 empties it.
    QString DefaultThemeNew;        // stored only; emptied by the same upgrade.
    bool NewNotesCollapsed = false; // notes received over the local network, from the online server or from
                                    // the sub-server arrive collapsed.

    // ---- Alarm defaults ----
    QString AlarmDefaultTheme;        // theme the note switches to when its alarm rings.
    QString AlarmDefaultCategory;     // category the note switches to.
    QString AlarmDefaultSound;        // sound of the alarm.
    qint32 AlarmDefaultAnimation = 0; // alarm animation, copied into the note's alarm animation field.
    bool AlarmSendAppToFront = false; // the ringing alarm brings the program to the front.
    qint32 NoteCheckAlarmTime = 0; // seconds between the alarm checks of a note window whose alarm is active.

    // ---- Note windows ----
    QString NoteShow;             // which notes are shown: one of the kNoteShow... values above, or a list of
                                  // "@@" category "@@" entries.
    bool WindowAutoFront = false; // a note window comes to the front when the mouse enters it.
    bool WindowCommandDrag = false; // a note window moves only while the Command key is held.
    bool WindowDeletePoof = false;  // deleting a note shows the poof effect.
    bool WindowDrop = false;    // note windows slide into place: a new window at the top of the screen drops
                                // down, and moves are animated.
    bool WindowDropNew = false; // with WindowDrop, only new windows drop; later moves are direct.
    bool VisualNoteMarking = false; // a note brought forward by next or previous is highlighted.
    bool Magnetic = false; // dragged note windows snap to edges near them; the preferences window writes
                           // False. Always False after a load.
    qint32 MagneticPower =
        0; // snapping distance in pixels (the preferences window offers 3, 4, 5, 10 and 20).
    bool EditBlackOnWhite = false; // the note options dialog shows the note text black on white.

    // ---- Notes file and backup ----
    QString LocalPath; // the notes file in use. Absolute path; empty = none.
    bool BackupNoteFileBeforeUse =
        false; // the notes file (and the archive database) are copied into the backup folder at each start.
    qint32 BackupNoteFileCounter = 0; // running number of the backups, raised before each.
    QString BackupFolder;             // the backup folder. Absolute path; empty = none.

    // ---- Archive ----
    QString ArchiveFolder; // folder for archived notes kept as single files; nothing else in the program
                           // reads it. Absolute path; empty = none.
    QString ArchiveType; // folder shown by the archive window: "Local", "Received" or "Sent"; the window sets
                         // "Local" when it finds the text empty.
    QString ArchiveFont; // text font of the archive window.
    qint32 ArchiveFontSize = 0; // text size of the archive window.

    // ---- Application ----
    bool StartDuringLogin = false;    // the program is added as a login item.
    bool MenubarIconShow = false;     // the menu-bar status item is shown.
    bool MenubarIconColor = false;    // the status item's icon is the colour one (True) or the grey one.
    bool OpenSyncWiniPod = false;     // the music player sync window opens when an iPod is connected.
    qint32 LastPrefWin = 0;           // page last shown in the preferences window, shown again when it opens.
    bool ShowSplash = false;          // stored only.
    bool ShowConnectionStrip = false; // stored only.
    bool BackgroundOnly = false; // stored; the preferences window writes False. Always False after a load.
    bool Dockless = false;       // stored; the preferences window writes False.
    QString BackGroundPath;      // stored only. Absolute path; empty = none.
    bool FinderSelectionChecker = false; // switch of the Finder-selection checker; the application core sets
                                         // it False each time it starts the checker.
    qint32 FinderSelectionCheckerMSeconds =
        0;                       // the checker's interval in milliseconds; set to 5000 at the same moments.
    bool PaletteTabShow = false; // shown in the preferences window, which writes False; nothing else uses it.
    QColor PaletteTabColor =
        QColor(0, 0, 0);     // colour swatch of the preferences window; nothing else uses it.
    QString PaletteTabCoord; // stored only.

    // ---- Hot key ----
    bool HotKeyActive = false;    // the global hot key is installed.
    qint32 HotKeyStroke = 0;      // character code of the hot key's key, as typed in the preferences window.
    bool HotKeyWithShift = false; // the hot key needs the Shift key.
    bool HotKeyWithControl = false; // the hot key needs the Control key.
    bool HotKeyWithOption = false;  // the hot key needs the Option key.
    bool HotKeyWithCommand = false; // the hot key needs the Command key.

    // ---- Printing ----
    QString PrintFont;          // font of printed notes.
    qint32 PrintFontSize = 0;   // size of that font.
    QString PrinterSetupString; // the page setup, kept as the framework's printer-setup text.

    // ---- Phone sync ----
    QString iPhoneWifiIP;  // the phone's network address for the sftp connection.
    QString iPhoneSSHuser; // user name on the phone.
    bool iPhoneDisableMarkerFelt =
        false; // the phone sync window's font option (the phone's Marker Felt font switched off).

private:
    void Check();
    void readDocument(const pugi::xml_node &root, bool &secretMoved);
    bool takeSecret(const Row &row, const QString &fileText);
    QString storeSecret(const Row &row);

    // What the keyring is known to hold for one secret element.
    struct SecretState
    {
        bool known = false; // stored is what the keyring holds
        QString stored;
        QString loaded; // the value this record was loaded with
        QString clear;  // a clear value from the file not yet moved into the keyring
    };
    QHash<QString, SecretState> m_secrets;
    QString m_unreadableFile; // a file that could not be parsed, copied aside before the next save
    bool m_firstStart = false;
};
