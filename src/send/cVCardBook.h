#pragma once

#include <QList>
#include <QString>

// The user's address book: the vCard files (versions 2.1, 3.0 and 4.0) of one folder, read only.
// Cards may come from anyone, so only regular files under 4 MiB are read, as text, and every value
// is cleaned of control characters. Parsed files are kept by path, size, time of change and file
// number, so an unchanged file is not read again; where the system sends change notices for the
// folder, an unchanged folder is not even looked at.
class cVCardBook
{
public:
    struct Value
    {
        QString value;
        QString label; // "Mobile", "Pager", "Home Fax", "Work Fax", "Home", "Work", "Main", "Other" or ""
    };
    struct Person
    {
        QString FirstName;
        QString MiddleName;
        QString LastName;
        QString CompanyName;
        QList<Value> PhoneNumbers;
        QList<Value> EmailAddresses;
    };

    // The folder: $XDG_DATA_HOME/contacts.
    static QString folder();
    // Every person of the folder's *.vcf files (not recursive), files in name order, persons in file
    // order. A file that cannot be read is skipped and noted in the trace log.
    static QList<Person> persons(const QString &folder = cVCardBook::folder());
    // The persons of one vCard text.
    static QList<Person> parse(const QString &text);
    // How many files the last call of persons() parsed afresh (tests).
    static int lastParsedCount();
    static void clearCache();

    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
};
