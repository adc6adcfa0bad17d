#pragma once

#include "common/gAlert.h"
#include "common/gXml.h"

#include <QList>
#include <QString>

#include <functional>

// What a load or a save of a data file came to. Stores return it and show nothing; the start-up
// step or the command that called them tells the user after the call has returned
// (gStoreAlert), so a load or a save is one uninterrupted step.
struct StoreResult
{
    enum class Status
    {
        Ok,
        Skipped,    // nothing was written on purpose (a store whose load did not complete)
        NoFile,     // the store has no file yet: the caller may ask the user for a place
        Unreadable, // the file could not be read; the store keeps it as it is
        NotWritten  // the file could not be written; the old file stayed whole
    };

    Status status = Status::Ok;
    QString file;
    QString tag;   // the operation's alert tag, such as "cNotes/Load"
    QString error; // what went wrong, in the system's or the parser's words
    gXml::XmlFailure::Kind kind = gXml::XmlFailure::Kind::Document;
    int errorNumber = 0;
    // What the store did about the failure, in the user's words ("A copy was kept as ...").
    QString done;
    // A save that worked over a file that could not be read: the copy kept aside. The user is
    // told where it is, once.
    QString keptCopy;
    // The store has told of this failure before; the caller shows nothing again.
    bool toldBefore = false;
    // Other things the user must hear of, also after a call that worked (a keyring that kept
    // nothing): shown after the failure, in order.
    struct Notice
    {
        QString message;
        QString explanation;
    };
    QList<Notice> notices;

    bool ok() const { return status == Status::Ok || status == Status::Skipped; }
    explicit operator bool() const { return ok(); }
    // True when gStoreAlert would show something.
    bool toTell() const;
    // The failure as the XML alert names it, for the detail of a message in words:
    // "XmlException Error 16 cNotes/Load: <the parser's message>"; a failure of no XML file (error
    // number 0) is "<tag>: <message>".
    QString technicalLine() const;
    // This result with a sentence of the string table ("^0" replaced by arg) added to what was done.
    StoreResult withDone(const char *text, const QString &arg = {}) const;

    static StoreResult of(Status status, const QString &file, const QString &tag);
    static StoreResult failed(Status status, const gXml::XmlFailure &failure, const QString &tag,
                              const QString &file);
    static StoreResult notWritten(const QString &error, const QString &tag, const QString &file);
};

// Before a save over a file the last load could not read (source): a whole copy of it goes to
// copyPath first, and only then may the save write. Ok when the copy is whole or there is no file
// any more; else NotWritten for file (source when empty), saying the unreadable file was left as it
// is and, in done's words, what became of the changes ("^0" is the copy's place; by default the
// changes are kept until Quillet quits). The caller writes nothing on a result that is not ok.
StoreResult gStoreKeepUnreadable(const QString &source, const QString &copyPath, const QString &tag,
                                 const QString &file = {}, const char *done = nullptr);
// Where the copy of a data file that could not be read is kept: "<path>.unreadable".
QString gStoreUnreadableCopyPath(const QString &path);
// The same for a store that remembers in `unreadable` that its last load could not read path: the
// copy goes to gStoreUnreadableCopyPath(path), and the flag clears once it is whole. Ok at once when the flag
// is clear.
StoreResult gStoreKeepUnreadable(bool &unreadable, const QString &path, const QString &tag,
                                 const char *done = nullptr);
// The same, and the result names the copy when one was made now (keptCopy), for the caller to tell
// the user once.
StoreResult gStoreKeepUnreadableTold(bool &unreadable, const QString &path, const QString &tag);

// A save of an XML data file: build fills the document, which then goes over path at once (the
// old file stays whole until then). Ok, or NotWritten for path when building or writing failed,
// with done (a string-table sentence) saying what became of the changes.
StoreResult gStoreWriteXml(const QString &path, const QString &tag,
                           const std::function<void(pugi::xml_document &)> &build, const char *done);

// What gStoreLoadXml needs to know of one store's XML data file: where it is and what the store
// does differently. The sentences are string-table texts for StoreResult::done.
struct StoreXmlFile
{
    QString path;
    QString tag;
    // The text a missing file is started from (the store's built-in default, localised); none: a
    // missing file stays missing, and the load is Ok with nothing read.
    std::function<QString()> defaultText;
    // What was done when the default text could not be parsed or written (NotWritten).
    const char *notStarted = nullptr;
    // Set: a default text that does not parse is Unreadable with this sentence instead.
    const char *defaultUnparsed = nullptr;
    // The file is read only where it is there by then: a default that could not be written leaves
    // the load NotWritten with nothing read, and a file gone since the first look leaves it Ok;
    // the store goes on with what it holds. Else both end the load as failures.
    bool readOnlyIfThere = false;
    // The started document is read as parsed from the default text, not read back from the file.
    bool readStarted = false;
    // What was done when the file could not be read; "^0" is where its copy goes at the next save.
    const char *unreadableDone = nullptr;
};

// The load of a store's XML data file: makes sure the data folder exists, removes what interrupted
// saves left beside the file, starts a missing file from the default text, then reads it. A file
// that could not be read is Unreadable and sets unreadable (so the next save keeps a copy of it
// first); a document that was read clears it and goes to read. Ok, or a failure as described in
// file; the store's own state is touched only by read.
StoreResult gStoreLoadXml(const StoreXmlFile &file, bool &unreadable,
                          const std::function<void(const pugi::xml_document &)> &read);

// A save of a store's XML data file: makes sure the data folder exists, keeps a whole copy of a
// file the last load could not read first (gStoreKeepUnreadableTold when tellCopy, so the result
// names it, else gStoreKeepUnreadable), then writes through gStoreWriteXml.
StoreResult gStoreSaveXml(const QString &path, const QString &tag, bool &unreadable, bool tellCopy,
                          const std::function<void(pugi::xml_document &)> &build, const char *done);

// The alert in words for a failed result: which file could not be read or written, why where the
// system named a reason a user can mend (a full disk, a quota, a read-only disk, no permission),
// and what was done about it, with the technical line ("XmlException Error 16 cNotes/Load: ...")
// as the last paragraph; that line goes to the log too. A save that kept an unreadable file aside tells where
// the copy is. Shows nothing for a result that is ok, one without a file yet, or one told before. Its notices
// follow.
void gStoreAlert(const StoreResult &result, gAlert::Icon icon = gAlert::Icon::Warning);

// The explanation gStoreAlert shows: what was done, then the technical line.
QString gStoreAlertDetail(const StoreResult &result);
