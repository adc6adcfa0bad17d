#pragma once

#include "common/gXml.h"

#include <QString>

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

    bool ok() const { return status == Status::Ok || status == Status::Skipped; }
    // The failure as the XML alert names it, for the detail of a message in words:
    // "XmlException Error 16 cNotes/Load: <the parser's message>".
    QString technicalLine() const;

    static StoreResult of(Status status, const QString &file, const QString &tag);
    static StoreResult failed(Status status, const gXml::XmlFailure &failure, const QString &tag,
                              const QString &file);
    static StoreResult notWritten(const QString &error, const QString &tag, const QString &file);
};

// The alert a failed result stands for, with the store's tag: the XML alert for a file that could
// not be read or written ("XmlException Error 16 cNotes/Load"). Shows nothing for a result that is ok.
void gStoreAlert(const StoreResult &result);
