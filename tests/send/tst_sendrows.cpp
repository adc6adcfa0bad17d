/*
 * Checks how the send window's recipient rows are made, without a window or a network: the text
 * form of an addressee, phone number formatting and country lookup, vCard reading, and the row
 * builders for each channel. Most tests turn the result into plain strings with describe or
 * lastNames and compare whole lists, so order and omissions are checked along with content. Two
 * pieces of state outlive a test: the country table, which tests reset after use, and the vCard
 * cache, which folder tests clear before their first read. The cache's parse count speaks of the
 * latest read, so it is compared right after one.
 */
#include "QuilletTest.h"

#include "common/BundleResources.h"
#include "send/cAddressee.h"
#include "send/cVCardBook.h"
#include "send/gSendRows.h"
#include "send/zOrovGSMNumber.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

using namespace QuilletTest;
using gContacts::Contact;

namespace {

// The character that separates the fields of an addressee's text form. Tests also put it inside
// names to see that it cannot add a field there.
const QChar S(2);

// Only user and name are required; the defaults give a contact with no group, key, number or mail
// address who is not blacklisted.
Contact contact(const QString &user, const QString &name, const QString &group = {}, const QString &key = {},
                bool black = false, const QString &gsm = {}, const QString &mail = {})
{
    Contact c;
    c.User = user;
    c.Name = name;
    c.Group = group;
    c.Key = key;
    c.Black = black;
    c.GSM = gsm;
    c.Emailaddress = mail;
    return c;
}

// A row as "type|name|user|description|row2|lock|myself|ip|port".
QString describe(const cAddressee &a)
{
    // Empty fields keep their bars, so a row always has nine parts: with only name and user set it
    // reads "|Ann|ann|||N|N||0".
    return QStringList{a.TypeOfConnection(),
                       a.Name(),
                       a.User(),
                       a.DescriptionOfGroup(),
                       a.DescriptionOfGroupRow2(),
                       a.HasEncryption() ? "Y" : "N",
                       a.Myself() ? "Y" : "N",
                       a.IPNumber(),
                       QString::number(a.IPPort())}
        .join('|');
}

QStringList describeAll(const QList<cAddressee> &rows)
{
    QStringList out;
    for (const cAddressee &a : rows)
        out << describe(a);
    return out;
}

// WriteOnly empties an existing file first, so a second call replaces the card in place. The file
// closes on return, which puts the data on disk before the folder is read again.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The size depends only on the name's length: "Bee" and "Bea" give files of equal size, which the
// same-size case in vcardFolderChanges needs.
QByteArray card(const QByteArray &lastName)
{
    return "BEGIN:VCARD\nVERSION:3.0\nN:" + lastName + ";;;;\nTEL:1\nEND:VCARD\n";
}

// Moves a file's time of change by some seconds: a change that keeps the size is then told apart
// whatever the file system's clock resolution.
void shiftTime(const QString &path, int seconds)
{
    // ReadWrite keeps the content, where WriteOnly alone would empty the file; setFileTime needs
    // the file open.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(seconds),
                          QFileDevice::FileModificationTime));
}

// Goes through the cache like any other reader, so each call also sets what lastParsedCount
// returns next.
QStringList lastNames(const QString &folder)
{
    QStringList out;
    for (const cVCardBook::Person &p : cVCardBook::persons(folder))
        out << p.LastName;
    return out;
}

} // namespace

class tst_SendRows : public QObject
{
    Q_OBJECT

private slots:
    void addresseeFields_data();
    void addresseeFields();
    void addresseeCleansSeparators();

    void gsmFormat_data();
    void gsmFormat();
    void gsmCountry_data();
    void gsmCountry();
    void shippedCountryTable();

    void vcardParse_data();
    void vcardParse();
    void vcardFolder();
    void vcardFolderChanges_data();
    void vcardFolderChanges();
    void vcardFolderManyCards();

    void bonjourRows();
    void serverRows();
    void subServerRows();
    void lock_data();
    void lock();
    void smsAndMailRows();
    void addressBookNames_data();
    void addressBookNames();
};

// The text form runs name, user, type, description, second row, lock, myself, address, port. The
// expected text has the type first because describe puts it there.
void tst_SendRows::addresseeFields_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nine-fields") << QString("Ann" + QString(S) + "ann" + S + "B" + S + "d" + S + "e" + S +
                                            "Y" + S + "N" + S + "10.0.0.1" + S + "12300")
                                 << "B|Ann|ann|d|e|Y|N|10.0.0.1|12300";
    // Fields missing at the end read as empty, as "N" for the flags and as 0 for the port.
    QTest::newRow("fewer-fields") << QString("Ann" + QString(S) + "ann") << "|Ann|ann|||N|N||0";
    QTest::newRow("empty") << QString() << "|||||N|N||0";
    // Five separators skip to the sixth field, the lock; the next one is myself. Either case of a
    // single "y" sets a flag.
    QTest::newRow("flag-lower-y") << QString(QString(S).repeated(5) + "y" + S + "y") << "|||||Y|Y||0";
    // A flag needs exactly that one letter: "Yes" and "1" both read as no.
    QTest::newRow("flag-yes-is-no") << QString(QString(S).repeated(5) + "Yes" + S + "1") << "|||||N|N||0";
    // Eight separators lead to the port, where the digits at the start count and the rest is
    // dropped: "80x" gives 80.
    QTest::newRow("port-leading-number") << QString(QString(S).repeated(8) + "80x") << "|||||N|N||80";
}

void tst_SendRows::addresseeFields()
{
    QFETCH(QString, info);
    QFETCH(QString, expected);
    QCOMPARE(describe(cAddressee::fromInfo(info)), expected);
}

void tst_SendRows::addresseeCleansSeparators()
{
    // A hostile name cannot shift the address fields of the text form.
    const cAddressee a("Ev" + QString(S) + "10.9.9.9" + S + "9999", "eve\r\n", "B", "x\x03y", "", false,
                       false, "10.0.0.5", 12300);
    QCOMPARE(a.Info().count(S), 8);
    const cAddressee back = cAddressee::fromInfo(a.Info());
    QCOMPARE(back.IPNumber(), QString("10.0.0.5"));
    QCOMPARE(back.IPPort(), 12300);
    QCOMPARE(back.Name(), QString("Ev10.9.9.99999"));
    QCOMPARE(back.User(), QString("eve"));
    QCOMPARE(back.DescriptionOfGroup(), QString("xy"));
}

// Formatting keeps digits only and drops a leading "+" or "00". The "(0)" in the first row loses
// its brackets but not its zero, so "+44 (0)7700" becomes "4407700".
void tst_SendRows::gsmFormat_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<bool>("international");
    QTest::newRow("plus-brackets-dashes") << "+44 (0)7700 900-123"
                                          << "4407700900123" << true;
    QTest::newRow("double-zero-prefix") << "0044 77"
                                        << "4477" << true;
    // A single leading zero marks a national number: it is kept, and the number counts as having
    // no country code.
    QTest::newRow("national-kept") << "0612345678"
                                   << "0612345678" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("no-digits") << "call me"
                               << "" << false;
}

void tst_SendRows::gsmFormat()
{
    QFETCH(QString, number);
    QFETCH(QString, formatted);
    QFETCH(bool, international);
    QCOMPARE(zOrovGlobals::zOrovGSMNumberFormat(number), formatted);
    // The country code check takes the formatted number, where "+" and "00" are already gone, so a
    // leading zero is what tells a national number apart.
    QCOMPARE(zOrovGlobals::zOrovGSMNumberHasCountryCode(formatted), international);
}

// A country matches when its code starts the number, and all matches are named in table order.
// "12425551234" starts with both 1 and 1242, hence two names; with no match the answer is "?".
void tst_SendRows::gsmCountry_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("numbers"); // asked in turn
    QTest::addColumn<QStringList>("countries");
    const QString lf = "North America\t1\nBahamas\t1242\nNetherlands\t31\nUnited Kingdom\t44\nGuernsey\t44\n";
    QTest::newRow("one-match") << lf << QStringList{"31612345678"} << QStringList{"Netherlands"};
    QTest::newRow("short-and-long-code")
        << lf << QStringList{"12425551234"} << QStringList{"North America, Bahamas"};
    QTest::newRow("same-code-twice") << lf << QStringList{"447700900123"}
                                     << QStringList{"United Kingdom, Guernsey"};
    QTest::newRow("no-match") << lf << QStringList{"999"} << QStringList{"?"};
    // The same table must work with each kind of line end; a leftover carriage return would become
    // part of the code or the name.
    QTest::newRow("cr-lines") << QString(lf).replace('\n', '\r') << QStringList{"31"}
                              << QStringList{"Netherlands"};
    QTest::newRow("crlf-lines") << QString(lf).replace("\n", "\r\n") << QStringList{"31"}
                                << QStringList{"Netherlands"};
    // Answers are kept by a number's start: starts that differ only in leading zeros, length or a
    // blank are told apart.
    QTest::newRow("answers-kept-apart")
        << lf << QStringList{"0031", "31", "031", "3", "1242", "1 24", "12"}
        << QStringList{
               "?", "Netherlands", "?", "?", "North America, Bahamas", "North America", "North America"};
}

void tst_SendRows::gsmCountry()
{
    QFETCH(QString, table);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, countries);
    // The numbers of a row are asked against one table without a reset between them, so an answer
    // kept for "31" is there when "031" and "3" are asked. "1 24" must also stay apart from
    // "1242": the blank breaks the longer code and only 1 matches.
    zOrovGlobals::zOrovGSMSetCountryTable(table);
    QStringList answers;
    for (const QString &number : numbers)
        answers << zOrovGlobals::zOrovGSMNumberCountry(number);
    QCOMPARE(answers, countries);
    // The table is shared by the whole program. Left in place, it would make shippedCountryTable
    // fail, as it has no entry for Germany.
    zOrovGlobals::zOrovGSMSetCountryTable(QString());
}

void tst_SendRows::shippedCountryTable()
{
    const QString text = BundleResources::clickatellcountrycodes();
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // A lower bound rather than an exact count, so countries can be added without touching the
    // test.
    QVERIFY(lines.size() > 200);
    // Each line is a name, one tab and a code of one to four digits. The code may not start with
    // zero, because no formatted international number does.
    const QRegularExpression line("^[^\t]+\t[1-9][0-9]{0,3}$");
    for (const QString &l : lines)
        QVERIFY2(line.match(l).hasMatch(), qPrintable(l));
    QCOMPARE(zOrovGlobals::zOrovGSMNumberCountry("4915112345678"), QString("Germany"));
}

// Each row is one card in a different dialect. Labels come from the type words the reader knows; a
// type it does not know, such as x-custom, leaves the label empty but keeps the number.
void tst_SendRows::vcardParse_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("name");   // last;first;middle;company
    QTest::addColumn<QString>("phones"); // value=label, joined by ","
    QTest::addColumn<QString>("mails");
    // The "=" at the line end is a soft break of quoted-printable, so "J=" and "=C3=BCrgen" join
    // before decoding. C3 BC is the UTF-8 form of "ü". The type words stand bare here, and CELL
    // with VOICE gives just "Mobile".
    QTest::newRow("v2.1-quoted-printable")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;J=\r\n"
               "=C3=BCrgen;;;\r\nTEL;CELL;VOICE:+49 151 1234\r\nTEL;HOME;FAX:030 1\r\n"
               "EMAIL;INTERNET;WORK:j@example.org\r\nEND:VCARD\r\n")
        << "Müller;Jürgen;;"
        << "+49 151 1234=Mobile,030 1=Home Fax"
        << "j@example.org=Work";
    // A line that starts with a blank continues the one before, and that one blank is dropped. The
    // blank after "+1" belongs to the value, so the number reads "+1 555 0100". The escaped comma
    // stays in the company name, and the department after the semicolon is left out.
    QTest::newRow("v3.0-types-folding-escapes")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:Smith;Anna;Marie;;\nORG:Acme\\, "
                      "Inc.;Sales\nTEL;TYPE=cell,voice:+1 \n"
                      " 555 0100\nTEL;TYPE=x-custom:+1 555 0199\nTEL;TYPE=pager:7\nEND:VCARD\n")
        << "Smith;Anna;Marie;Acme, Inc."
        << "+1 555 0100=Mobile,+1 555 0199=,7=Pager"
        << "";
    // The quotes hold a list of types, so the comma inside them separates "work" and "fax". The
    // "tel:" scheme is removed from the number.
    QTest::newRow("v4.0-quoted-types")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nN:Doe;John;;;\r\nTEL;TYPE=\"work,fax\";VALUE=uri:tel:+"
                      "44-20-1\r\n"
                      "TEL;TYPE=main:+44 1\r\nEMAIL;TYPE=other:x@y.z\r\nEND:VCARD\r\n")
        << "Doe;John;;"
        << "+44-20-1=Work Fax,+44 1=Main"
        << "x@y.z=Other";
    // Property names match in any case, and a group prefix such as "item1." is skipped; otherwise
    // these lines would be taken for unknown properties.
    QTest::newRow("lower-case-group-prefix-quoted-type")
        << QByteArray("begin:vcard\nversion:3.0\nn:Lee;Kim;;;\nitem1.tel;type=HOME:+1 2\n"
                      "item2.Email;TYPE=INTERNET,\"WORK\":k@x.y\nend:vcard\n")
        << "Lee;Kim;;"
        << "+1 2=Home"
        << "k@x.y=Work";
    // A bare carriage return ends a line and a tab folds one. The escaped semicolon belongs to the
    // first name, "Fold;ed", which is why the joined text seems to have one part too many.
    QTest::newRow("cr-line-ends-tab-fold")
        << QByteArray("BEGIN:VCARD\rVERSION:3.0\rN:Tab;Fold\\;ed;;;\rEMAIL:a@\r\tb.c\rEND:VCARD\r")
        << "Tab;Fold;ed;;"
        << ""
        << "a@b.c=";
    // Control characters are dropped, while an escaped line break becomes a blank. The "2" is
    // written as \x32 because a plain digit after \x04 would be read as part of that escape.
    QTest::newRow("control-characters-cleaned")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:Ev\x02il;Ma\\nllory;;;\nTEL:1\x04\x32\nEND:VCARD\n")
        << "Evil;Ma llory;;"
        << "12="
        << "";
}

void tst_SendRows::vcardParse()
{
    QFETCH(QByteArray, card);
    QFETCH(QString, name);
    QFETCH(QString, phones);
    QFETCH(QString, mails);
    const QList<cVCardBook::Person> persons = cVCardBook::parse(QString::fromUtf8(card));
    // Exactly one person is required first, since persons.first() on an empty list is not allowed.
    QCOMPARE(persons.size(), 1);
    const cVCardBook::Person &p = persons.first();
    QCOMPARE(QStringList({p.LastName, p.FirstName, p.MiddleName, p.CompanyName}).join(';'), name);
    // Writes a value without a label as "7=", so a missing label differs from a missing value.
    const auto join = [](const QList<cVCardBook::Value> &values) {
        QStringList out;
        for (const cVCardBook::Value &v : values)
            out << v.value + "=" + v.label;
        return out.join(',');
    };
    QCOMPARE(join(p.PhoneNumbers), phones);
    QCOMPARE(join(p.EmailAddresses), mails);
}

// Persons come in file-name order, and within a file in card order. Only regular files with the
// vcf suffix count, so the text file and the folder named sub.vcf add nobody.
void tst_SendRows::vcardFolder()
{
    QTemporaryDir dir;
    const QByteArray card = "BEGIN:VCARD\nVERSION:3.0\nN:%1;;;;\nTEL:1\nEND:VCARD\n";
    writeFile(dir.filePath("b.vcf"), QByteArray(card).replace("%1", "Bee"));
    writeFile(dir.filePath("a.vcf"),
              QByteArray(card).replace("%1", "Ay") + QByteArray(card).replace("%1", "Ay2"));
    writeFile(dir.filePath("c.txt"), QByteArray(card).replace("%1", "NotACard"));
    // A valid card followed by kMaxFileSize blanks is larger than the limit, so the file is passed
    // over even though its card could be read.
    writeFile(dir.filePath("big.vcf"),
              QByteArray(card).replace("%1", "Big") + QByteArray(int(cVCardBook::kMaxFileSize), ' '));
    QVERIFY(QDir(dir.path()).mkdir("sub.vcf"));
    cVCardBook::clearCache();
    const auto names = [&] {
        QStringList out;
        for (const cVCardBook::Person &p : cVCardBook::persons(dir.path()))
            out << p.LastName;
        return out;
    };
    QCOMPARE(names(), QStringList({"Ay", "Ay2", "Bee"}));
    // The count is of files, not persons: a.vcf holds two people but adds one. The oversized file
    // is not counted either.
    QCOMPARE(cVCardBook::lastParsedCount(), 2);
    QCOMPARE(names(), QStringList({"Ay", "Ay2", "Bee"}));
    QCOMPARE(cVCardBook::lastParsedCount(), 0);
    // "Bees" is one letter longer than "Bee", so the size alone shows the change and the file time
    // need not be moved.
    writeFile(dir.filePath("b.vcf"), QByteArray(card).replace("%1", "Bees"));
    QCOMPARE(names(), QStringList({"Ay", "Ay2", "Bees"}));
    QCOMPARE(cVCardBook::lastParsedCount(), 1);
}

// A change to the folder after a first read: the answer follows it, and only new or changed files
// are parsed again.
void tst_SendRows::vcardFolderChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("parsed");
    QTest::newRow("nothing") << "" << QStringList{"Ay", "Bee"} << 0;
    QTest::newRow("appended-in-place") << "append b" << QStringList{"Ay", "Bee", "Cee"} << 1;
    QTest::newRow("same-size-rewritten") << "rewrite b" << QStringList{"Ay", "Bea"} << 1;
    QTest::newRow("replaced-by-rename") << "rename over b" << QStringList{"Ay", "New"} << 1;
    QTest::newRow("removed") << "remove a" << QStringList{"Bee"} << 0;
    QTest::newRow("added") << "add c" << QStringList{"Ay", "Bee", "Cy"} << 1;
    // Capitals sort before small letters, so D.VCF comes ahead of a.vcf, and the suffix matches in
    // any case.
    QTest::newRow("added-upper-case-suffix") << "add D.VCF" << QStringList{"Dee", "Ay", "Bee"} << 1;
    // Only the time changes, yet the file is parsed again: the cache goes by what it knows of the
    // file, not by its content.
    QTest::newRow("touched") << "touch a" << QStringList{"Ay", "Bee"} << 1;
    QTest::newRow("hidden-added") << "add .h" << QStringList{"Ay", "Bee"} << 0;
    // Links are not followed, so a card outside the folder does not enter the list; hidden files
    // and folders named like cards are ignored too.
    QTest::newRow("link-added") << "link l" << QStringList{"Ay", "Bee"} << 0;
    QTest::newRow("folder-added") << "mkdir s" << QStringList{"Ay", "Bee"} << 0;
    QTest::newRow("folder-removed-and-made-again") << "remake" << QStringList{"Zed"} << 1;
}

void tst_SendRows::vcardFolderChanges()
{
    QFETCH(QString, change);
    QFETCH(QStringList, names);
    QFETCH(int, parsed);
    QTemporaryDir root;
    // The folder is one level below the temporary root, which leaves room for the link's target
    // beside it and lets the folder be removed and made again.
    const QString folder = root.filePath("contacts");
    QVERIFY(QDir().mkpath(folder));
    const auto at = [&folder](const QString &name) -> QString {
        return folder + '/' + name;
    };
    writeFile(at("a.vcf"), card("Ay"));
    writeFile(at("b.vcf"), card("Bee"));
    cVCardBook::clearCache();
    // This first read fills the cache; the count after the change tells which files were parsed on
    // top of it.
    QCOMPARE(lastNames(folder), QStringList({"Ay", "Bee"}));
    QCOMPARE(cVCardBook::lastParsedCount(), 2);

    if (change == "append b") {
        QFile f(at("b.vcf"));
        QVERIFY(f.open(QIODevice::Append));
        f.write(card("Cee"));
    } else if (change == "rewrite b") {
        writeFile(at("b.vcf"), card("Bea"));
        // "Bea" gives the same size as "Bee", so only the moved time shows the rewrite.
        shiftTime(at("b.vcf"), 10);
    } else if (change == "rename over b") {
        // The temporary name starts with a dot and does not end in vcf, so it would not be taken
        // for a card. The rename then puts a different file under the known name.
        writeFile(at(".b.tmp"), card("New"));
        // The way a careful editor saves: a new file put in the old one's place.
        QCOMPARE(std::rename(QFile::encodeName(at(".b.tmp")).constData(),
                             QFile::encodeName(at("b.vcf")).constData()),
                 0);
    } else if (change == "remove a") {
        QVERIFY(QFile::remove(at("a.vcf")));
    } else if (change == "add c") {
        writeFile(at("c.vcf"), card("Cy"));
    } else if (change == "add D.VCF") {
        writeFile(at("D.VCF"), card("Dee"));
    } else if (change == "touch a") {
        shiftTime(at("a.vcf"), 10);
    } else if (change == "add .h") {
        writeFile(at(".h.vcf"), card("Hidden"));
    } else if (change == "link l") {
        writeFile(root.filePath("outside.vcf"), card("Outside"));
        QVERIFY(QFile::link(root.filePath("outside.vcf"), at("l.vcf")));
    } else if (change == "mkdir s") {
        QVERIFY(QDir(folder).mkdir("s.vcf"));
    } else if (change == "remake") {
        QVERIFY(QDir(folder).removeRecursively());
        // Reading while the folder is gone must give an empty list. It also makes the cache meet
        // the missing folder, so the cards from before must not return once it exists again.
        QCOMPARE(lastNames(folder), QStringList());
        QVERIFY(QDir().mkpath(folder));
        writeFile(at("z.vcf"), card("Zed"));
    }
    // The names come first because this call does the read that the next line counts.
    QCOMPARE(lastNames(folder), names);
    QCOMPARE(cVCardBook::lastParsedCount(), parsed);
    // And nothing again while nothing changes.
    QCOMPARE(lastNames(folder), names);
    QCOMPARE(cVCardBook::lastParsedCount(), 0);
}

// Enough cards to be read side by side: the persons still come in file-name order, and a change to
// one card reads that card alone.
void tst_SendRows::vcardFolderManyCards()
{
    QTemporaryDir dir;
    QStringList expected;
    for (int i = 0; i < 600; ++i) {
        // Zeros pad the number to four digits, so that file-name order equals number order;
        // without them P10 would sort before P2.
        const QByteArray name = "P" + QByteArray::number(i).rightJustified(4, '0');
        writeFile(dir.filePath(QString::fromLatin1(name) + ".vcf"), card(name) + card(name + "b"));
        expected << QString::fromLatin1(name) << QString::fromLatin1(name + "b");
    }
    cVCardBook::clearCache();
    // Each file holds two persons, so a mix-up between files or within one shows in the list: 1200
    // names from 600 parsed files.
    QCOMPARE(lastNames(dir.path()), expected);
    QCOMPARE(cVCardBook::lastParsedCount(), 600);
    writeFile(dir.filePath("P0300.vcf"), card("Changed"));
    // Card 300 fills places 600 and 601, and its new version has one person. The second place is
    // removed and the first renamed.
    expected.removeAt(601);
    expected[600] = "Changed";
    QCOMPARE(lastNames(dir.path()), expected);
    QCOMPARE(cVCardBook::lastParsedCount(), 1);
}

void tst_SendRows::bonjourRows()
{
    // An entry holds the name at place 0, address at 3, port at 4, computer at 7 and the notes
    // flag at 8. Both bobs get a row, as they are separate computers, and a small "y" counts as
    // yes.
    const QStringList peers = {"bob|_quillet._tcp.|local.|10.0.0.2|12300|||bobmac|Y",
                               "nora|_quillet._tcp.|local.|10.0.0.3|12300|||noramac|N",
                               "bob|_quillet._tcp.|local.|10.0.0.4|12301|||bobpc|y"};
    // Contacts match peers in any case, so "BOB" brings in Friends. His key does not lock the row,
    // since this channel carries none. Zed is not on the network, so Golf is not offered.
    const std::vector<Contact> contacts = {contact("BOB", "Bob", "Friends", QString(16, 'k')),
                                           contact("nora", "Nora", "Work, Club"),
                                           contact("zed", "Zed", "Golf")};
    const QStringList rows = describeAll(
        gSendRows::bonjourRows(peers, contacts, {"Club", " Club", "Friends", "Golf", "Work"}, "Group"));
    // Nora's flag is "N", so she has no row, but her groups are still offered. "Work, Club" is
    // split at the comma and keeps the blank, so it matches the group " Club" and not "Club".
    QCOMPARE(rows,
             QStringList({"B|bob|bob|bobmac.local., 10.0.0.2||N|N|10.0.0.2|12300",
                          "B|bob|bob|bobpc.local., 10.0.0.4||N|N|10.0.0.4|12301",
                          "BG| Club| Club|Bonjour Group||N|N||0", "BG|Friends|Friends|Bonjour Group||N|N||0",
                          "BG|Work|Work|Bonjour Group||N|N||0"}));
}

void tst_SendRows::serverRows()
{
    // Eve is blacklisted and Nobody has no user name, so neither gets a row, yet their groups
    // Spies and Empty are offered. A group without any contact, "Unused", is not.
    std::vector<Contact> contacts = {contact("zed", "Zed", "Golf"), contact("me", "", "", "", false),
                                     contact("eve", "Eve", "Spies", "", true), contact("", "Nobody", "Empty"),
                                     contact("al", "al", "Golf,Work")};
    const std::vector<Contact> before = contacts;
    gSendRows::Own own;
    // The contact is stored as "me", so the own row is found regardless of case; it keeps the
    // contact's spelling.
    own.UserName = "ME";
    const QStringList rows = describeAll(gSendRows::serverRows(
        own, gSendRows::sortedByName(contacts), {"Empty", "Golf", "Spies", "Work", "Unused"}, "Group"));
    // Names sort without regard to case, so "al" comes before "Zed". The own contact has no name:
    // it sorts first and shows its user name instead.
    QCOMPARE(rows,
             QStringList(
                 {"S|me|me|||N|Y||0", "S|al|al|||N|N||0", "S|Zed|zed|||N|N||0",
                  "SG|Empty|Empty|QuilletServer Group||N|N||0", "SG|Golf|Golf|QuilletServer Group||N|N||0",
                  "SG|Spies|Spies|QuilletServer Group||N|N||0", "SG|Work|Work|QuilletServer Group||N|N||0"}));
    // The rows are built from a sorted copy: the store's order stays.
    QCOMPARE(contacts.front().User, before.front().User);
    QCOMPARE(contacts.back().User, before.back().User);
}

void tst_SendRows::subServerRows()
{
    gSendRows::Own own;
    own.SubServerUserName = "Ann";
    const QStringList lines = {"Ann,ann", "bob", ",carl",
                               "Ma" + QString(S) + "l,mal" + QString(S) + "10.6.6.6"};
    QCOMPARE(describeAll(gSendRows::subServerRows(own, lines, {})),
             QStringList({"L|Ann|ann|||N|Y||0", "L|bob||||N|N||0", "L|carl|carl|||N|N||0",
                          "L|Mal|mal10.6.6.6|||N|N||0"}));
}

void tst_SendRows::lock_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("locked");
    for (const char *type : {"S", "L", "B"}) {
        // Server and sub-server rows are locked as soon as the contact has a key of any length,
        // one letter included. Bonjour rows never are.
        const bool carries = QString(type) != "B";
        QTest::addRow("%s-no-key", type) << type << "" << false;
        QTest::addRow("%s-short-key", type) << type << "k" << carries;
        QTest::addRow("%s-16-key", type) << type << QString(16, 'k') << carries;
    }
}

void tst_SendRows::lock()
{
    QFETCH(QString, type);
    QFETCH(QString, key);
    QFETCH(bool, locked);
    // One contact serves all three channels; sub-server and Bonjour rows find it by the user name
    // "pal" to look up its key.
    const std::vector<Contact> contacts = {contact("pal", "Pal", "", key)};
    gSendRows::Own own;
    QList<cAddressee> rows;
    if (type == "S")
        rows = gSendRows::serverRows(own, contacts, {}, "Group");
    else if (type == "L")
        rows = gSendRows::subServerRows(own, {"Pal,pal"}, contacts);
    else
        rows = gSendRows::bonjourRows({"pal|t|local.|10.0.0.9|12300|||mac|Y"}, contacts, {}, "Group");
    // The row count is checked first, as first() needs a row to be there.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().HasEncryption(), locked);

    // The own rows: the own key counts while encryption is on.
    own.UserName = "me";
    own.SubServerUserName = "me";
    own.EncryptKey = "secret";
    // A key alone does not lock the own row; Encrypt must be on as well, as the next step shows
    // with the same key.
    QCOMPARE(gSendRows::selfRows(own, {}).first().HasEncryption(), false);
    own.Encrypt = true;
    QCOMPARE(gSendRows::selfRows(own, {}).first().HasEncryption(), true);
    QCOMPARE(gSendRows::selfRows(own, {}).first().Myself(), true);
    // No contacts are passed, so the lock can only come from the own key.
    QCOMPARE(gSendRows::subServerRows(own, {"Me,me"}, {}).first().HasEncryption(), true);
}

void tst_SendRows::smsAndMailRows()
{
    // The country is looked up while the rows are built, so the table must be in place before
    // smsRows is called.
    zOrovGlobals::zOrovGSMSetCountryTable("Netherlands\t31\nUnited Kingdom\t44\n");
    // Bo has no name and is shown by user name. Eve is blacklisted and Al has neither number nor
    // address, so both are missing from both lists.
    const std::vector<Contact> contacts = {contact("bo", "", "", "", false, "+31 6 1234", "bo@example.org"),
                                           contact("eve", "Eve", "", "", true, "+44 1", "eve@example.org"),
                                           contact("al", "Al", "", "", false, "", "")};
    cVCardBook::Person p;
    p.FirstName = "Jo";
    p.LastName = "Ray";
    // The same number twice gives two rows: nothing is merged, and the label is what tells them
    // apart.
    p.PhoneNumbers = {{"+44 7700 1", "Mobile"}, {"+44 7700 1", ""}};
    p.EmailAddresses = {{"jo@ray.example", "Home"}, {"jo@work.example", ""}};
    // The user field holds the formatted number, "+31 6 1234" as "3161234", and the second row
    // holds its country. A label goes before the number, as in "Mobile: 4477001"; without one the
    // number stands alone.
    QCOMPARE(describeAll(gSendRows::smsRows(contacts, {p})),
             QStringList({"IC|bo|3161234|3161234|Netherlands|N|N||0",
                          "AC|Jo Ray|4477001|Mobile: 4477001|United Kingdom|N|N||0",
                          "AC|Jo Ray|4477001|4477001|United Kingdom|N|N||0"}));
    // Mail rows follow the same pattern with the address kept as written and no country, so their
    // second row is empty.
    QCOMPARE(describeAll(gSendRows::mailRows(contacts, {p})),
             QStringList({"IE|bo|bo@example.org|bo@example.org||N|N||0",
                          "AE|Jo Ray|jo@ray.example|Home: jo@ray.example||N|N||0",
                          "AE|Jo Ray|jo@work.example|jo@work.example||N|N||0"}));
    zOrovGlobals::zOrovGSMSetCountryTable(QString());
}

// The two names differ only when the last name is missing: the SMS name is then the company, while
// the mail name is built from the person's parts alone.
void tst_SendRows::addressBookNames_data()
{
    QTest::addColumn<QString>("parts"); // first;middle;last;company
    QTest::addColumn<QString>("sms");
    QTest::addColumn<QString>("mail");
    QTest::newRow("all-parts") << "Ann;Marie;Lee;Acme"
                               << "Ann Marie Lee"
                               << "Ann Marie Lee";
    QTest::newRow("no-middle") << "Ann;;Lee;"
                               << "Ann Lee"
                               << "Ann Lee";
    // The blank between first and last name is put in even when the first name is empty, so the
    // result starts with one.
    QTest::newRow("last-only") << ";;Lee;"
                               << " Lee"
                               << " Lee";
    QTest::newRow("company-card") << ";;;Acme"
                                  << "Acme"
                                  << " ";
    // With neither last name nor company the SMS name is empty, although a first name is there;
    // the mail name keeps "Ann" and the joining blank.
    QTest::newRow("first-only") << "Ann;;;"
                                << ""
                                << "Ann ";
    QTest::newRow("middle-no-first") << ";Marie;Lee;"
                                     << " Marie Lee"
                                     << " Marie Lee";
}

void tst_SendRows::addressBookNames()
{
    QFETCH(QString, parts);
    QFETCH(QString, sms);
    QFETCH(QString, mail);
    // The split keeps empty parts, so three semicolons always give four items and f[3] exists. The
    // order here is first, middle, last, company, unlike the last-name-first order in vcardParse.
    const QStringList f = parts.split(';');
    cVCardBook::Person p;
    p.FirstName = f[0];
    p.MiddleName = f[1];
    p.LastName = f[2];
    p.CompanyName = f[3];
    QCOMPARE(gSendRows::smsName(p), sms);
    QCOMPARE(gSendRows::mailName(p), mail);
}

QUILLET_TEST_MAIN(tst_SendRows)
#include "tst_sendrows.moc"
