/*
 * Loads and saves the program's XML files and carries each outcome in a result that can be shown
 * to the user later. The caller owns a flag per file that says its content could not be read:
 * loading sets or clears it, and saving looks at it to put a copy aside before overwriting. XML
 * failures are caught here and turned into results, while the sentences on what was done about
 * them are added step by step. The alert function finally turns a result into messages.
 */
#include "common/StoreResult.h"

#include "common/FileIO.h"
#include "common/LogCategories.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "platform/WriteFaults.h"

#include <QFileInfo>

namespace {

// Why a file could not be written, in the user's words, where the system named a reason a user
// can do something about; empty for any other.
QString writeFaultInWords(const StoreResult &result)
{
    if (result.status != StoreResult::Status::NotWritten)
        return {};
    switch (WriteFaults::faultNamedIn(result.error)) {
    case WriteFaults::Fault::DiskFull:
        return gApp::gAppLocalizeGet(
            "The disk is full. Make room on it by removing files you no longer need.");
    case WriteFaults::Fault::QuotaFull:
        return gApp::gAppLocalizeGet("You have used all the disk space you are allowed. Make room by "
                                     "removing files you no longer need.");
    case WriteFaults::Fault::ReadOnly:
        return gApp::gAppLocalizeGet("The disk the file is on can only be read, not written to.");
    case WriteFaults::Fault::NotAllowed:
        return gApp::gAppLocalizeGet("You are not allowed to change the file or its folder.");
    case WriteFaults::Fault::Other: break;
    }
    return {};
}

} // namespace

// Takes the file before the tag, while failed() and notWritten() take the tag before the file.
// Both are strings, so the compiler does not notice a swap.
StoreResult StoreResult::of(Status status, const QString &file, const QString &tag)
{
    StoreResult result;
    result.status = status;
    result.file = file;
    result.tag = tag;
    return result;
}

StoreResult StoreResult::failed(Status status, const gXml::XmlFailure &failure, const QString &tag,
                                const QString &file)
{
    StoreResult result;
    result.status = status;
    result.file = file;
    result.tag = tag;
    result.error = failure.Message();
    result.kind = failure.kind();
    result.errorNumber = failure.ErrorNumber();
    return result;
}

StoreResult StoreResult::notWritten(const QString &error, const QString &tag, const QString &file)
{
    StoreResult result;
    result.status = Status::NotWritten;
    result.file = file;
    result.tag = tag;
    result.error = error;
    // Any number but 0 makes technicalLine() include the failure's class name and number.
    result.errorNumber = 1;
    return result;
}

// Works on a copy, so the result it is called on stays as it was. Calls can be chained: "A."
// followed by "B." reads "A. B.".
StoreResult StoreResult::withDone(const char *text, const QString &arg) const
{
    StoreResult result = *this;
    const QString sentence = gApp::fillIn(gApp::gAppLocalizeGet(text), {arg});
    result.done = done.isEmpty() ? sentence : done + QLatin1Char(' ') + sentence;
    return result;
}

// The failure object is built again only to get its class name; number 0 stands for no such
// failure, and the line is then just tag and error.
QString StoreResult::technicalLine() const
{
    if (errorNumber == 0)
        return tag + QStringLiteral(": ") + error;
    return gXml::XmlFailure(kind, errorNumber, error).className() + QStringLiteral(" Error ") +
           QString::number(errorNumber) + QLatin1Char(' ') + tag + QStringLiteral(": ") + error;
}

// Must match the conditions in gStoreAlert(): a result for which this is false shows no message
// there.
bool StoreResult::toTell() const
{
    return (!ok() && status != Status::NoFile && !toldBefore) || (ok() && !keptCopy.isEmpty()) ||
           !notices.isEmpty();
}

QString gStoreAlertDetail(const StoreResult &result)
{
    QString done = result.done;
    if (done.isEmpty()) {
        done = result.status == StoreResult::Status::NotWritten
                   ? gApp::gAppLocalizeGet("The file was left as it was before.")
                   : gApp::gAppLocalizeGet("The file was left as it is.");
    }
    // The cause goes before what was done, and the technical line comes last, after a blank line.
    const QString cause = writeFaultInWords(result);
    if (!cause.isEmpty())
        done = cause + QLatin1Char(' ') + done;
    return done + QStringLiteral("\n\n") + result.technicalLine();
}

// Copies source to copyPath and reports on file, or on source when file is empty. The copy call
// answers with an error text, so an empty one means success.
StoreResult gStoreKeepUnreadable(const QString &source, const QString &copyPath, const QString &tag,
                                 const QString &file, const char *done)
{
    const QString target = file.isEmpty() ? source : file;
    const QString error = FileIO::keepUnreadableCopy(source, copyPath);
    if (error.isEmpty())
        return StoreResult::of(StoreResult::Status::Ok, target, tag);
    return StoreResult::notWritten(error, tag, target)
        .withDone(
            done ? done
                 : "The file that could not be read was left as it is, since no copy of it could be kept "
                   "as ^0. Your changes are kept until Quillet quits.",
            copyPath);
}

// The load message, the copy itself and the report of it all get the name here, so they agree:
// "a.xml" gives "a.xml.unreadable".
QString gStoreUnreadableCopyPath(const QString &path)
{
    return path + QStringLiteral(".unreadable");
}

StoreResult gStoreKeepUnreadable(bool &unreadable, const QString &path, const QString &tag, const char *done)
{
    if (!unreadable)
        return StoreResult::of(StoreResult::Status::Ok, path, tag);
    StoreResult kept = gStoreKeepUnreadable(path, gStoreUnreadableCopyPath(path), tag, {}, done);
    // Cleared only once the copy is there. After a failure the flag stays set, so the next save
    // tries again instead of overwriting the file.
    if (kept.ok())
        unreadable = false;
    return kept;
}

StoreResult gStoreKeepUnreadableTold(bool &unreadable, const QString &path, const QString &tag)
{
    // Must be worked out before the call below, which clears the flag. The file must also exist,
    // or the user would be told of a copy of nothing.
    const bool toKeep = unreadable && QFileInfo::exists(path);
    StoreResult kept = gStoreKeepUnreadable(unreadable, path, tag);
    if (kept.ok() && toKeep)
        kept.keptCopy = gStoreUnreadableCopyPath(path);
    return kept;
}

StoreResult gStoreWriteXml(const QString &path, const QString &tag,
                           const std::function<void(pugi::xml_document &)> &build, const char *done)
{
    // An XmlFailure thrown by build is reported as not written, just like one from saving; other
    // exceptions pass through to the caller.
    try {
        pugi::xml_document doc;
        build(doc);
        gXml::gXmlSaveFile(doc, path);
    } catch (const gXml::XmlFailure &failure) {
        return StoreResult::failed(StoreResult::Status::NotWritten, failure, tag, path).withDone(done);
    }
    return StoreResult::of(StoreResult::Status::Ok, path, tag);
}

// Calls read at most once, with either the file's content or the default text. A missing file
// without a default is Ok, but read is not called and the flag keeps its value, so the caller's
// data must already be usable.
StoreResult gStoreLoadXml(const StoreXmlFile &file, bool &unreadable,
                          const std::function<void(const pugi::xml_document &)> &read)
{
    gPreferences::gPrefCheckFolder();
    FileIO::removeStaleSaveFiles(file.path, file.tag);
    StoreResult result = StoreResult::of(StoreResult::Status::Ok, file.path, file.tag);
    if (!QFileInfo::exists(file.path)) {
        if (!file.defaultText)
            return result;
        pugi::xml_document started;
        try {
            gXml::gXmlLoadText(started, file.defaultText());
        } catch (const gXml::XmlFailure &failure) {
            // A default text that does not parse leaves the unreadable flag alone, as there is no
            // file on disk to keep a copy of.
            if (file.defaultUnparsed)
                return StoreResult::failed(StoreResult::Status::Unreadable, failure, file.tag, file.path)
                    .withDone(file.defaultUnparsed);
            return StoreResult::failed(StoreResult::Status::NotWritten, failure, file.tag, file.path)
                .withDone(file.notStarted);
        }
        try {
            gXml::gXmlSaveFile(started, file.path);
        } catch (const gXml::XmlFailure &failure) {
            result = StoreResult::failed(StoreResult::Status::NotWritten, failure, file.tag, file.path)
                         .withDone(file.notStarted);
            // With readOnlyIfThere set, a failed first save does not end the load: the default may
            // still be read from memory below, and the result still carries the failure.
            if (!file.readOnlyIfThere)
                return result;
        }
        // Uses the document already in memory; otherwise the file just written is loaded back from
        // disk.
        if (file.readStarted) {
            unreadable = false;
            read(started);
            return result;
        }
    }
    // After a failed first save there may still be no file. Loading it anyway would set the flag
    // and replace the save failure with a read failure.
    if (file.readOnlyIfThere && !QFileInfo::exists(file.path))
        return result;
    pugi::xml_document doc;
    try {
        gXml::gXmlLoadFile(doc, file.path);
    } catch (const gXml::XmlFailure &failure) {
        // Makes the next gStoreSaveXml() keep a copy first; the sentence below already names where
        // that copy goes.
        unreadable = true;
        return StoreResult::failed(StoreResult::Status::Unreadable, failure, file.tag, file.path)
            .withDone(file.unreadableDone, gStoreUnreadableCopyPath(file.path));
    }
    unreadable = false;
    read(doc);
    return result;
}

StoreResult gStoreSaveXml(const QString &path, const QString &tag, bool &unreadable, bool tellCopy,
                          const std::function<void(pugi::xml_document &)> &build, const char *done)
{
    gPreferences::gPrefCheckFolder();
    const StoreResult kept = tellCopy ? gStoreKeepUnreadableTold(unreadable, path, tag)
                                      : gStoreKeepUnreadable(unreadable, path, tag);
    // Stops before writing, since the unreadable file would otherwise be replaced with no copy of
    // it left.
    if (!kept.ok())
        return kept;
    StoreResult written = gStoreWriteXml(path, tag, build, done);
    // Passed on only after a successful write, because the alert says that the file was replaced.
    if (written.ok())
        written.keptCopy = kept.keptCopy;
    return written;
}

void gStoreAlert(const StoreResult &result, gAlert::Icon icon)
{
    const auto show = [icon](const QString &message, const QString &explanation) {
        gAlert::Request request;
        request.icon = icon;
        request.message = message;
        request.explanation = explanation;
        gAlert::show(request);
    };
    // A failure and a kept copy exclude each other, so at most one of the first two messages
    // appears; notices follow in either case. toldBefore silences only the failure message, and
    // its log line with it.
    if (!result.ok() && result.status != StoreResult::Status::NoFile && !result.toldBefore) {
        const char *headline = result.status == StoreResult::Status::NotWritten
                                   ? "The file ^0 could not be saved."
                                   : "The file ^0 could not be read.";
        gApp::gAppLogInfo(lcApp(), result.file + QStringLiteral(": ") + result.technicalLine());
        show(gApp::fillIn(gApp::gAppLocalizeGet(headline), {result.file}), gStoreAlertDetail(result));
    }
    if (result.ok() && !result.keptCopy.isEmpty())
        show(gApp::fillIn(gApp::gAppLocalizeGet("The file ^0 could not be read."), {result.file}),
             gApp::fillIn(gApp::gAppLocalizeGet("A copy of it was kept as ^0 before it was replaced."),
                          {result.keptCopy}));
    for (const StoreResult::Notice &notice : result.notices)
        show(notice.message, notice.explanation);
}
