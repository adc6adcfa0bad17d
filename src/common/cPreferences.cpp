/*
 * Moves the program's settings between the fields of a cPreferences record, an XML file and the
 * keyring, driven by one table of rows. Load picks a source file or the built-in defaults, fills
 * the fields row by row, takes secrets from the keyring and then repairs values. Save walks the
 * same table the other way and replaces the file in one step. The two share m_secrets, which
 * remembers what the keyring held for each secret, and m_unreadableFile, which makes the next save
 * keep a copy first, so Load has to come before Save.
 */
#include "common/cPreferences.h"

#include "common/BundleResources.h"
#include "common/FileIO.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>

#include <pugixml.hpp>

namespace {

using F = cPreferences::Form;
using P = cPreferences;

// Each secret is filed under this service name and its element name. Changing either one would
// leave secrets stored so far out of reach.
const QString kService = QStringLiteral("Quillet3");

// Only joins the path; the folder is not created or looked for here.
QString documentsItem(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + name;
}

// ---- repairs run after every load ----

template <bool cPreferences::*field> void alwaysFalse(cPreferences &p)
{
    // The field is a template argument because Check calls a repair with the record alone. The
    // rows that use this are not read from the file either, so the field is false after each Load.
    p.*field = false;
}

// Three ports are accepted and the rest fall back to the last of them: 8080 becomes 12300, and so
// does 0, while 1230 stays.
void repairServerPort(cPreferences &p)
{
    if (p.QLSServerPort != 123 && p.QLSServerPort != 1230 && p.QLSServerPort != 12300)
        p.QLSServerPort = 12300;
}

void repairLocalPath(cPreferences &p)
{
    if (p.LocalPath.isEmpty())
        p.LocalPath = documentsItem(QStringLiteral("Quillets"));
}

void repairArchiveFolder(cPreferences &p)
{
    if (p.ArchiveFolder.isEmpty())
        p.ArchiveFolder = documentsItem(QStringLiteral("Quillets Archive"));
}

void repairBackupFolder(cPreferences &p)
{
    if (p.BackupFolder.isEmpty())
        p.BackupFolder = documentsItem(QStringLiteral("Quillets Backup"));
}

void repairSmtpServer(cPreferences &p)
{
    if (p.SMTPServer.isEmpty())
        p.SMTPServer = QStringLiteral("0.0.0.0");
}

// Only 0 is replaced, by the standard SMTP port; other numbers stay as the file gave them.
void repairSmtpPort(cPreferences &p)
{
    if (p.SMTPServerPort == 0)
        p.SMTPServerPort = 25;
}

// Numbers that timers, loops and sizes are made from are kept to what their use can take, so no
// arithmetic on them overflows whatever the file says.
template <qint32 cPreferences::*field, qint32 lowest, qint32 highest> void clampTo(cPreferences &p)
{
    // lowest must not be above highest, or std::clamp is undefined. With the bounds 0 and 512 of
    // ArchiveFontSize, 9999 becomes 512 and -5 becomes 0.
    p.*field = std::clamp(p.*field, lowest, highest);
}

void repairAlarmTime(cPreferences &p)
{
    // Seconds of a timer's period: anything below one second is no period, and a day is the most.
    if (p.NoteCheckAlarmTime < 1)
        p.NoteCheckAlarmTime = 20;
    // Runs after the lower test, so 0 and -3 have become 20 by now and only the upper end is left
    // to cut.
    p.NoteCheckAlarmTime = std::min(p.NoteCheckAlarmTime, cPreferences::kMaxNoteCheckAlarmTime);
}

void repairCheckMinutes(cPreferences &p)
{
    // Too small a value goes to the lowest period instead of a default: 0 and 1 both become 2.
    p.CheckServerAutoMinute = std::clamp(p.CheckServerAutoMinute, 2, cPreferences::kMaxCheckServerAutoMinute);
}

// An empty filter, which is what a file without this element gives, contains neither mark and so
// becomes kNoteShowAll.
void repairNoteShow(cPreferences &p)
{
    if (!p.NoteShow.contains(QLatin1String("@@")) && !p.NoteShow.contains(QLatin1String("##")))
        p.NoteShow = cPreferences::kNoteShowAll;
}

// The word is looked up in the current language once. The next Save writes it as ordinary text, so
// a later change of language does not translate it again.
void repairDefaultCategory(cPreferences &p)
{
    if (p.DefaultCategory.isEmpty())
        p.DefaultCategory = gApp::gAppLocalizeGet(QStringLiteral("Default"));
}

void repairDefaultTheme(cPreferences &p)
{
    if (p.DefaultTheme.isEmpty())
        p.DefaultTheme = gApp::gAppLocalizeGet(QStringLiteral("Default"));
}

// The one test that decides whether a row goes through takeSecret and storeSecret or through the
// plain text conversions. A new secret form has to be added here, or its value would be written to
// the file as it is.
bool isSecret(F form)
{
    return form == F::Secret || form == F::CleanSecret;
}

// ---- the keyring ----

enum class KeyringAnswer
{
    Ok,
    // The keyring answered and has no such entry. takeSecret treats that as a known, empty secret,
    // unlike Unavailable, after which nothing is known about what is stored.
    NotFound,
    Unavailable
};

struct KeyringResult
{
    // Starts as Unavailable, so an empty result, as keyringRead returns for the statuses it does
    // not handle, means that the keyring gave no usable answer.
    KeyringAnswer answer = KeyringAnswer::Unavailable;
    QString value;
};

// A secret that only the in-memory fallback holds counts as not stored: it would be lost at quit.
KeyringResult keyringRead(const QString &element)
{
    const SecretStore::Result r = SecretStore::readSecretBlocking(kService, element);
    if (r.inMemory && SecretStore::inMemoryOnly())
        return {r.status == SecretStore::Status::Ok ? KeyringAnswer::Ok : KeyringAnswer::Unavailable,
                r.secret};
    if (r.status == SecretStore::Status::Ok)
        return {KeyringAnswer::Ok, r.secret};
    if (r.status == SecretStore::Status::NotFound)
        return {KeyringAnswer::NotFound, {}};
    return {};
}

// Stores a value for good, or removes the entry when the value is empty, so that clearing a
// password leaves no empty entry behind. Ok means the keyring itself took the change; a value that
// went only to the in-memory fallback is reported as Unavailable.
KeyringAnswer keyringWrite(const QString &element, const QString &value)
{
    const SecretStore::Result r = value.isEmpty()
                                      ? SecretStore::deleteSecretBlocking(kService, element)
                                      : SecretStore::writeSecretBlocking(kService, element, value);
    if (r.inMemory)
        return KeyringAnswer::Unavailable;
    // Deleting an entry that is not there has already reached its goal, so NotFound counts as
    // success for an empty value only.
    if (r.status == SecretStore::Status::Ok || (value.isEmpty() && r.status == SecretStore::Status::NotFound))
        return KeyringAnswer::Ok;
    return KeyringAnswer::Unavailable;
}

// The user hears once per run that secrets cannot be kept: the load or save that found it out
// only notes it, and whoever called it tells the user after the call (TakeNoKeyringNotice).
struct NoKeyringNotice
{
    // Stays set until the program ends, which is what limits the notice to one per run.
    bool told = false;
    // Set together with told and cleared by TakeNoKeyringNotice when the caller collects the
    // notice.
    bool pending = false;
};

// One notice for the whole process, shared by every cPreferences record. It is read and changed
// without a lock.
NoKeyringNotice &noKeyringNotice()
{
    static NoKeyringNotice notice;
    return notice;
}

void tellNoKeyring()
{
    // Takes the secret store's own notice away even when this one was told before; otherwise the
    // user could hear of the same trouble from two places.
    SecretStore::takeFallbackNotice(); // this is the one notice for the preferences' secrets
    NoKeyringNotice &notice = noKeyringNotice();
    if (notice.told)
        return;
    notice.told = true;
    notice.pending = true;
}

QString prefsFile()
{
    return gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletPrefs");
}

// Load reads this file only while the preferences file is missing, and Save removes it once a new
// preferences file is in place.
QString leftoverFile()
{
    return gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletPrefsSave");
}

// One place for both sources: a leftover file that could not be read is copied here too.
QString unreadableCopy()
{
    return gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletPrefs.unreadable");
}

} // namespace

// The order of the rows is the order of the elements in the saved file. Names must be lower case,
// because readDocument lowers the names it finds before the lookup. Spellings such as "magetic"
// and "sychronizestartup" are part of the file format: a corrected name would no longer find the
// value saved under the old one. The last two flags say whether Load reads the row and whether
// RenameCategory looks at it.
const std::vector<cPreferences::Row> &cPreferences::Table()
{
    static const std::vector<Row> rows = {
        {"activatedeliveryreport", F::Boolean, &P::ActivateDeliveryReport, nullptr, true},
        {"activatedeliveryreportsms", F::Boolean, &P::ActivateDeliveryReportSMS, nullptr, true},
        {"alarmdefaultanimation", F::Integer, &P::AlarmDefaultAnimation, nullptr, true},
        {"alarmdefaultcategory", F::Text, &P::AlarmDefaultCategory, nullptr, true, true},
        {"alarmdefaultsound", F::Text, &P::AlarmDefaultSound, nullptr, true},
        {"alarmdefaulttheme", F::Text, &P::AlarmDefaultTheme, nullptr, true},
        {"alarmsendapptofront", F::Boolean, &P::AlarmSendAppToFront, nullptr, true},
        {"allowreceiveconfirmation", F::Boolean, &P::AllowReceiveConfirmation, nullptr, true},
        {"archivefolder", F::Path, &P::ArchiveFolder, repairArchiveFolder, true},
        {"archivefont", F::Text, &P::ArchiveFont, nullptr, true},
        {"archivefontsize", F::Integer, &P::ArchiveFontSize, clampTo<&P::ArchiveFontSize, 0, 512>, true},
        {"archivesentnote", F::Boolean, &P::ArchiveSentNote, nullptr, true},
        {"archivesentsms", F::Boolean, &P::ArchiveSentSMS, nullptr, true},
        {"archivesentmail", F::Boolean, &P::ArchiveSentMail, nullptr, true},
        {"archivetype", F::Text, &P::ArchiveType, nullptr, true},
        {"backgroundonly", F::Boolean, &P::BackgroundOnly, alwaysFalse<&cPreferences::BackgroundOnly>, false},
        {"backgroundpath", F::Path, &P::BackGroundPath, nullptr, true},
        {"backupnotefilebeforeuse", F::Boolean, &P::BackupNoteFileBeforeUse, nullptr, true},
        {"backupnotefilecounter", F::Integer, &P::BackupNoteFileCounter,
         clampTo<&P::BackupNoteFileCounter, 0, P::kMaxBackupNoteFileCounter>, true},
        {"backupfolder", F::Path, &P::BackupFolder, repairBackupFolder, true},
        {"rendezvousactive", F::Boolean, &P::BonjourActive, nullptr, true},
        {"rendezvousname", F::CleanText, &P::BonjourName, nullptr, true},
        {"checkserverauto", F::Boolean, &P::CheckServerAuto, nullptr, true},
        {"checkserverautominute", F::Integer, &P::CheckServerAutoMinute, repairCheckMinutes, true},
        {"checkservermanual", F::Boolean, &P::CheckServerManual, nullptr, true},
        {"checkupdates", F::Boolean, &P::CheckUpdates, nullptr, true},
        {"copy2self", F::Boolean, &P::Copy2Self, nullptr, true},
        {"copy2selfgroup", F::Text, &P::Copy2SelfGroup, nullptr, true},
        {"copy2selftheme", F::Text, &P::Copy2SelfTheme, nullptr, true},
        {"defaultcategory", F::Text, &P::DefaultCategory, repairDefaultCategory, true, true},
        {"defaultcategorynew", F::Text, &P::DefaultCategoryNew, nullptr, true, true},
        {"defaulttheme", F::Text, &P::DefaultTheme, repairDefaultTheme, true},
        {"defaultthemenew", F::Text, &P::DefaultThemeNew, nullptr, true},
        {"deleteafterload", F::Boolean, &P::DeleteAfterLoad, nullptr, true},
        {"dockless", F::Boolean, &P::Dockless, nullptr, true},
        {"editblackonwhite", F::Boolean, &P::EditBlackOnWhite, nullptr, true},
        {"emailaddress", F::Text, &P::Emailaddress, nullptr, true},
        {"encrypt", F::Boolean, &P::Encrypt, nullptr, true},
        {"encryptkey", F::Secret, &P::EncryptKey, nullptr, true},
        {"finderselectionchecker", F::Boolean, &P::FinderSelectionChecker, nullptr, true},
        {"finderselectioncheckermseconds", F::Integer, &P::FinderSelectionCheckerMSeconds, nullptr, true},
        {"gsmnumber", F::Text, &P::GSMNumber, nullptr, true},
        {"hotkeyactive", F::Boolean, &P::HotKeyActive, nullptr, true},
        {"hotkeystroke", F::Integer, &P::HotKeyStroke, nullptr, true},
        {"hotkeywithshift", F::Boolean, &P::HotKeyWithShift, nullptr, true},
        {"hotkeywithcontrol", F::Boolean, &P::HotKeyWithControl, nullptr, true},
        {"hotkeywithoption", F::Boolean, &P::HotKeyWithOption, nullptr, true},
        {"hotkeywithcommand", F::Boolean, &P::HotKeyWithCommand, nullptr, true},
        {"iphonedisablemarkerfelt", F::Boolean, &P::iPhoneDisableMarkerFelt, nullptr, true},
        {"iphonesshuser", F::Text, &P::iPhoneSSHuser, nullptr, true},
        {"iphonewifiip", F::Text, &P::iPhoneWifiIP, nullptr, true},
        {"qlsserverport", F::Integer, &P::QLSServerPort, repairServerPort, true},
        {"lastdeliverymethod", F::Integer, &P::LastDeliveryMethod, nullptr, true},
        {"lastprefwin", F::Integer, &P::LastPrefWin, nullptr, true},
        {"lastsendnoteoptionstab", F::Integer, &P::LastSendNoteOptionsTab, nullptr, true},
        {"localnetwork", F::Boolean, &P::LocalNetwork, nullptr, true},
        {"localpath", F::Path, &P::LocalPath, repairLocalPath, true},
        {"magetic", F::Boolean, &P::Magnetic, alwaysFalse<&cPreferences::Magnetic>, false},
        {"magneticpower", F::Integer, &P::MagneticPower, clampTo<&P::MagneticPower, 0, 1000>, true},
        {"menubariconcolor", F::Boolean, &P::MenubarIconColor, nullptr, true},
        {"menubariconshow", F::Boolean, &P::MenubarIconShow, nullptr, true},
        {"name", F::CleanText, &P::Name, nullptr, true},
        {"networkid", F::Text, &P::NetworkID, nullptr, true},
        {"newnotescollapsed", F::Boolean, &P::NewNotesCollapsed, nullptr, true},
        {"notecheckalarmtime", F::Integer, &P::NoteCheckAlarmTime, repairAlarmTime, true},
        {"noteshow", F::Text, &P::NoteShow, repairNoteShow, true},
        {"notifynewrendezvous", F::Boolean, &P::NotifyNewBonjour, nullptr, true},
        {"notifynewrendezvoussound", F::Text, &P::NotifyNewBonjourSound, nullptr, true},
        {"notifynewserver", F::Boolean, &P::NotifyNewServer, nullptr, true},
        {"notifynewserversound", F::Text, &P::NotifyNewServerSound, nullptr, true},
        {"opensyncwinipod", F::Boolean, &P::OpenSyncWiniPod, nullptr, true},
        {"palettetabcoord", F::Text, &P::PaletteTabCoord, nullptr, true},
        {"palettetabcolor", F::Colour, &P::PaletteTabColor, nullptr, true},
        {"palettetabshow", F::Boolean, &P::PaletteTabShow, nullptr, true},
        {"password", F::CleanSecret, &P::Password, nullptr, true},
        {"pppconnection", F::Boolean, &P::PPPConnection, nullptr, true},
        {"printfont", F::Text, &P::PrintFont, nullptr, true},
        {"printfontsize", F::Integer, &P::PrintFontSize, clampTo<&P::PrintFontSize, 3, 255>, true},
        {"printersetupstring", F::Text, &P::PrinterSetupString, nullptr, true},
        {"saveonserver", F::Boolean, &P::SaveOnServer, nullptr, true},
        {"saveonserverdays", F::Integer, &P::SaveOnServerDays, nullptr, true},
        {"sendnotefontsize", F::Integer, &P::SendNoteFontSize, clampTo<&P::SendNoteFontSize, 0, 512>, true},
        {"sendstayopen", F::Boolean, &P::SendStayOpen, nullptr, true},
        {"senduserlistsort", F::Text, &P::SendUserListSort, nullptr, true},
        {"showconnectionstrip", F::Boolean, &P::ShowConnectionStrip, nullptr, true},
        {"showsplash", F::Boolean, &P::ShowSplash, nullptr, true},
        {"smssendserver", F::Boolean, &P::SMSSendServer, nullptr, true},
        {"smssendhttp", F::Boolean, &P::SMSSendHttp, nullptr, true},
        {"smssendmail", F::Boolean, &P::SMSSendMail, nullptr, true},
        {"smssendself", F::Boolean, &P::SMSSendSelf, nullptr, true},
        {"smsclickatellusername", F::CleanText, &P::SMSClickatellUsername, nullptr, true},
        {"smsclickatellpassword", F::CleanSecret, &P::SMSClickatellPassword, nullptr, true},
        {"smsclickatellapiid", F::Text, &P::SMSClickatellApiID, nullptr, true},
        {"smsclickatellclientid", F::Text, &P::SMSClickatellClientID, nullptr, true},
        {"smscredits", F::Double, &P::SMSCredits, nullptr, true},
        {"smtpusername", F::CleanText, &P::SMTPUsername, nullptr, true},
        {"smtppassword", F::CleanSecret, &P::SMTPPassword, nullptr, true},
        {"smtpserver", F::CleanText, &P::SMTPServer, repairSmtpServer, true},
        {"smtpserverport", F::Integer, &P::SMTPServerPort, repairSmtpPort, true},
        {"smtpusessl", F::Boolean, &P::SMTPUseSSL, alwaysFalse<&cPreferences::SMTPUseSSL>, false},
        {"startduringlogin", F::Boolean, &P::StartDuringLogin, nullptr, true},
        {"subservername", F::Text, &P::SubServerName, nullptr, true},
        {"subserverusername", F::Text, &P::SubServerUserName, nullptr, true},
        {"subserverpassword", F::Secret, &P::SubServerPassword, nullptr, true},
        {"subserveremailaddress", F::Text, &P::SubServerEmailAddress, nullptr, true},
        {"subservercontactinfo", F::Text, &P::SubServerContactInfo, nullptr, true},
        {"sychronizedeletedstartup", F::Boolean, &P::SynchronizeDeletedStartup, nullptr, true},
        {"sychronizestartup", F::Boolean, &P::SynchronizeStartup, nullptr, true},
        {"username", F::CleanText, &P::UserName, nullptr, true},
        {"visualnotemarking", F::Boolean, &P::VisualNoteMarking, nullptr, true},
        {"windowautofront", F::Boolean, &P::WindowAutoFront, nullptr, true},
        {"windowcommanddrag", F::Boolean, &P::WindowCommandDrag, nullptr, true},
        {"windowdeletepoof", F::Boolean, &P::WindowDeletePoof, nullptr, true},
        {"windowdrop", F::Boolean, &P::WindowDrop, nullptr, true},
        {"windowdropnew", F::Boolean, &P::WindowDropNew, nullptr, true},
    };
    return rows;
}

// Creates the data folder with any missing parents but reads no settings; the fields keep their
// initial values until Load.
cPreferences::cPreferences()
{
    QDir().mkpath(gPreferences::gPrefDataFolder());
}

// The type of the member the row points to picks the conversion at compile time. The row's form
// matters only for strings, where it tells paths and cleaned texts from plain ones. Save does not
// send secrets through here; storeSecret gives their text.
QString cPreferences::ValueText(const Row &row) const
{
    return std::visit(
        [this, &row](auto member) -> QString {
            const auto &value = this->*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                return gXml::gXmlFromBoolean(value);
            else if constexpr (std::is_same_v<T, qint32>)
                return gXml::gXmlFromInteger(value);
            else if constexpr (std::is_same_v<T, double>)
                return gXml::gXmlFromDouble(value);
            else if constexpr (std::is_same_v<T, QColor>)
                return gXml::gXmlFromColor(value);
            else if (row.form == F::Path)
                return gXml::gXmlFromFolderItem(value);
            else if (row.form == F::CleanText || row.form == F::CleanSecret)
                return gXml::gXmlCleanup(value);
            else
                return value;
        },
        row.field);
}

// The reverse of ValueText, except that cleaned forms are stored just as they were read: the
// clean-up happens only on the way out.
void cPreferences::SetValueText(const Row &row, const QString &text)
{
    std::visit(
        [this, &row, &text](auto member) {
            auto &value = this->*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                value = gXml::gXmlToBoolean(text);
            else if constexpr (std::is_same_v<T, qint32>)
                value = gXml::gXmlToInteger(text);
            else if constexpr (std::is_same_v<T, double>)
                value = gXml::gXmlToDouble(text);
            else if constexpr (std::is_same_v<T, QColor>)
                value = gXml::gXmlToColor(text);
            else if (row.form == F::Path)
                value = gXml::gXmlToFolderItem(text);
            else
                value = text;
        },
        row.field);
}

// Hands the notice over once: the second call returns false, also when a later save fails to reach
// the keyring again. The caller should ask after each Load or Save, since both can raise it.
bool cPreferences::TakeNoKeyringNotice()
{
    NoKeyringNotice &notice = noKeyringNotice();
    const bool pending = notice.pending;
    notice.pending = false;
    return pending;
}

// Works in a fixed order: choose the source, read it, repair the fields, then save again if a
// secret left the file. Trouble with the XML becomes a result and does not reach the caller as an
// XmlFailure, and the record can be used after a failed load too.
StoreResult cPreferences::Load()
{
    gPreferences::gPrefCheckFolder();
    m_firstStart = false;
    // Forgets a failure of an earlier Load, so that the next Save makes a copy only for what this
    // one could not read.
    m_unreadableFile.clear();
    StoreResult result;
    bool secretMoved = false;
    const QString file = prefsFile();
    FileIO::removeStaleSaveFiles(file, QStringLiteral("cPreferences/Load"));
    // Follows which file is being read, for the handler below. It is empty while the built-in
    // defaults are parsed, because then there is no file on disk to blame or to keep.
    QString source = file;
    try {
        pugi::xml_document doc;
        if (!QFile::exists(file) && QFile::exists(leftoverFile())) {
            // A save that failed half-way left only the moved-aside copy: it holds the last settings.
            source = leftoverFile();
            gXml::gXmlLoadFile(doc, source);
        } else if (!QFile::exists(file)) {
            // True only when neither the preferences file nor the leftover one exists; settings
            // recovered from the leftover file are no first start.
            m_firstStart = true;
            source.clear();
            gXml::gXmlLoadText(doc, BundleResources::defaultprefs());
            try {
                // Has a handler of its own: in the outer one, a failed write would count as an
                // unreadable file and readDocument would be skipped, although the defaults were
                // parsed.
                gXml::gXmlSaveFile(doc, file);
            } catch (const gXml::XmlFailure &failure) {
                // The defaults still serve this run; the next save tries again.
                result = StoreResult::failed(StoreResult::Status::NotWritten, failure,
                                             QStringLiteral("cPreferences/Load"), file)
                             .withDone("Quillet uses its default preferences for now; the next save of the "
                                       "preferences tries again.");
            }
        } else {
            gXml::gXmlLoadFile(doc, file);
        }
        // Reached only after a whole document was parsed. When parsing throws, the fields that are
        // not secrets keep the values they had before the call, and Check repairs those.
        readDocument(doc.document_element(), secretMoved);
    } catch (const gXml::XmlFailure &failure) {
        const QString readFile = source.isEmpty() ? file : source;
        result = StoreResult::failed(StoreResult::Status::Unreadable, failure,
                                     QStringLiteral("cPreferences/Load"), readFile);
        // A file that is gone by now leaves nothing to copy, so the next Save is not made to wait
        // for a copy of it.
        if (!source.isEmpty() && QFile::exists(source)) {
            m_unreadableFile = source;
            result = result.withDone("Quillet uses its default preferences for now. The file stays as it is "
                                     "until the preferences are saved; a copy of it is then kept as ^0.",
                                     unreadableCopy());
        } else {
            result = result.withDone("Quillet uses its default preferences for now.");
        }
        // The secrets never lived in the file: the keyring still has them for this run.
        for (const Row &row : Table()) {
            // The empty text sends takeSecret to the keyring. It returns false on that path, so
            // these calls do not ask for the save below, which would replace the unreadable file
            // already during the load.
            if (row.read && isSecret(row.form))
                takeSecret(row, QString());
        }
    }
    // Repairs run after every load, also a failed one: a record never starts with port 0 or a
    // zero-second alarm timer.
    Check();
    // A clear secret now in the keyring leaves the file at once.
    if (secretMoved) {
        // The save runs in any case; the test only picks the report. A failure noted earlier in
        // this Load is kept, and else the caller gets the outcome of the save. Coming after Check,
        // it also writes the repaired values.
        if (const StoreResult saved = Save(); result.ok())
            result = saved;
    }
    return result;
}

// Collects the texts by name first and then goes through the table, so the order of elements in
// the file does not matter and names without a row are ignored.
void cPreferences::readDocument(const pugi::xml_node &root, bool &secretMoved)
{
    // Parse: the first element of each name (letter case ignored) that has content wins.
    QHash<QString, QString> values;
    for (const pugi::xml_node child : root.children()) {
        // The value comes from the first child node alone; text that the parser split into several
        // nodes is taken up to the first split.
        if (child.type() != pugi::node_element || !child.first_child())
            continue;
        const QString name = gXml::fromPugi(child.name()).toLower();
        if (!values.contains(name))
            values.insert(name, gXml::fromPugi(child.first_child().value()));
    }
    for (const Row &row : Table()) {
        if (!row.read)
            continue;
        // An element that is missing gives an empty text, and the field is set from that instead
        // of keeping its old value. This is why Check must follow: a file without "smtpserverport"
        // would otherwise leave whatever number the empty text converts to.
        const QString text = values.value(QString::fromLatin1(row.element));
        // takeSecret stands on the left of the "or" on purpose: with secretMoved first, the
        // remaining secrets would be skipped after the first one that moved.
        if (isSecret(row.form))
            secretMoved = takeSecret(row, text) || secretMoved;
        else
            SetValueText(row, text);
    }
}

// Fills one secret field and its state. Text found in the file wins over the keyring and is moved
// there; without it the keyring is asked. Returns true only when the text was moved, which tells
// Load to save so that it disappears from the file.
bool cPreferences::takeSecret(const Row &row, const QString &fileText)
{
    const QString element = QString::fromLatin1(row.element);
    SecretState &state = m_secrets[element];
    // Starts afresh, so a second Load does not compare against what the keyring held at the first.
    state = SecretState();
    bool moved = false;
    if (!fileText.isEmpty()) {
        // Written by an older version in clear: move it into the keyring.
        const QString value = row.form == F::CleanSecret ? gXml::gXmlCleanup(fileText) : fileText;
        if (keyringWrite(element, value) == KeyringAnswer::Ok) {
            state.known = true;
            state.stored = value;
            moved = true;
        } else {
            // Kept exactly as the file had it, because storeSecret compares the field with it to
            // decide whether the text may stay in the file.
            state.clear = fileText;
            tellNoKeyring();
        }
        SetValueText(row, fileText);
    } else {
        const KeyringResult read = keyringRead(element);
        // NotFound counts as known with an empty value, so an untouched empty field is not sent to
        // the keyring at Save. When the keyring is unavailable, known stays false and storeSecret
        // falls back on loaded.
        if (read.answer != KeyringAnswer::Unavailable) {
            state.known = true;
            state.stored = read.value;
        }
        SetValueText(row, read.value);
    }
    // Remembered as the field now holds it, before any clean-up, since storeSecret compares it
    // with the raw field.
    state.loaded = this->*std::get<QString cPreferences::*>(row.field);
    return moved;
}

// Brings the keyring up to date with one field and returns the text for the file, which is empty
// except for a secret that came in clear and could not be moved yet.
QString cPreferences::storeSecret(const Row &row)
{
    const QString element = QString::fromLatin1(row.element);
    SecretState &state = m_secrets[element];
    const QString raw = this->*std::get<QString cPreferences::*>(row.field);
    const QString value = row.form == F::CleanSecret ? gXml::gXmlCleanup(raw) : raw;
    // With a known keyring value the cleaned texts are compared. Otherwise a field still as loaded
    // counts as unchanged: if the keyring was locked at Load and the field came up empty, saving
    // must not delete the entry it could not see. A text still waiting in clear is tried again at
    // each save.
    const bool unchanged =
        state.known ? value == state.stored : (raw == state.loaded && state.clear.isEmpty());
    if (!unchanged) {
        if (keyringWrite(element, value) == KeyringAnswer::Ok) {
            state.known = true;
            state.stored = value;
            state.clear.clear();
        } else {
            // The state is left as it was, so the value still differs from it and the next Save
            // tries the keyring again.
            tellNoKeyring();
        }
    }
    // Until the keyring holds it, a value that came in clear stays where it was, so it is not lost.
    if (!state.clear.isEmpty() && raw == state.clear)
        return state.clear;
    // A secret entered or changed in this run does not go to the file in clear, even when the
    // keyring refused it; it then lasts only as long as the record.
    return {};
}

// Builds the whole document in memory before it touches the preferences file. Secrets are the
// exception: storeSecret sends them to the keyring while the document is built, so they may
// already be stored when the file then fails to be written.
StoreResult cPreferences::Save()
{
    gPreferences::gPrefCheckFolder();
    const QString file = prefsFile();
    try {
        pugi::xml_document doc;
        pugi::xml_node root = gXml::gXmlAppendElement(doc, QStringLiteral("preferences"));
        // Writes all rows, also those Load does not read, into a new document. Elements of the old
        // file that have no row are therefore not carried over.
        for (const Row &row : Table()) {
            const QString text = isSecret(row.form) ? storeSecret(row) : ValueText(row);
            gXml::gXmlAppendTextElement(root, QString::fromLatin1(row.element), text);
        }
        // Turned into bytes before the copy and the write, so a failure here leaves the files on
        // disk as they were.
        const QByteArray bytes = gXml::gXmlToBytes(doc);
        if (!m_unreadableFile.isEmpty()) {
            // Keep what could not be read: the user may want it back. Without a whole copy the
            // original stays as it is and this save is refused.
            const StoreResult kept = gStoreKeepUnreadable(m_unreadableFile, unreadableCopy(),
                                                          QStringLiteral("cPreferences/Save"), file);
            if (!kept.ok())
                return kept;
        }
        const QString error = FileIO::writeFileAtomically(file, bytes);
        if (!error.isEmpty())
            return StoreResult::notWritten(error, QStringLiteral("cPreferences/Save"), file)
                .withDone("The preferences file was left as it was before; your changes are kept until "
                          "Quillet quits, and the next save tries again.");
        // Cleared only after the write worked; after a failed one the next Save must still see to
        // the copy before it writes.
        m_unreadableFile.clear();
        // Comes last, because until the new file is in place the leftover one may hold the only
        // settings there are.
        QFile::remove(leftoverFile());
    } catch (const gXml::XmlFailure &failure) {
        return StoreResult::failed(StoreResult::Status::NotWritten, failure,
                                   QStringLiteral("cPreferences/Save"), file)
            .withDone("The preferences file was left as it was before.");
    }
    return StoreResult::of(StoreResult::Status::Ok, file, QStringLiteral("cPreferences/Save"));
}

// Changes the fields only; true tells the caller that there is something to save. An empty name on
// either side is refused, and since the two are compared exactly, a change of letter case alone
// still counts as a rename.
bool cPreferences::RenameCategory(const QString &oldName, const QString &newName)
{
    if (oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return false;
    bool changed = false;
    for (const Row &row : Table()) {
        // Gives null for a field that is not a string, so a category flag on such a row would be
        // passed over.
        QString cPreferences::*const *member = std::get_if<QString cPreferences::*>(&row.field);
        if (!row.category || !member)
            continue;
        QString &value = this->**member;
        // A field holding just "@" is not taken for a category name and stays, even if the old
        // name is "@" as well.
        if (value != QLatin1String("@") && gText::gTextSame(value, oldName)) {
            value = newName;
            changed = true;
        }
    }
    // A show filter lists its categories as "@@name@@" entries.
    const QString shown = QStringLiteral("@@") + oldName + QStringLiteral("@@");
    // The marks on both sides keep longer names apart: renaming "Work" to "Office" turns
    // "@@Work@@" into "@@Office@@" but leaves "@@Workshop@@" alone.
    if (NoteShow.contains(shown, Qt::CaseInsensitive)) {
        NoteShow.replace(shown, QStringLiteral("@@") + newName + QStringLiteral("@@"), Qt::CaseInsensitive);
        changed = true;
    }
    return changed;
}

// Each repair reads and sets only the field of its own row, so their order does not matter, and
// running them again changes nothing further. A new repair should keep to that.
void cPreferences::Check()
{
    for (const Row &row : Table()) {
        if (row.repair)
            row.repair(*this);
    }
}
