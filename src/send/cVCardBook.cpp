#include "send/cVCardBook.h"
#include "common/LogCategories.h"

#include "platform/FolderFiles.h"
#include "send/cAddressee.h"
#include "shell/gApp.h"

#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct CacheEntry
{
    FolderFiles::Stamp stamp;
    QList<cVCardBook::Person> persons;
};

// Parsed files by path. A file is parsed again only when its size, time of change or file number
// differ from those it was parsed at.
QHash<QString, CacheEntry> &cache()
{
    static QHash<QString, CacheEntry> c;
    return c;
}

// The answer of the last call, and the watch that says whether its folder changed since: an
// unchanged folder is answered without looking at a single file.
struct FolderAnswer
{
    QString folder;
    bool valid = false;
    QList<cVCardBook::Person> persons;
    std::unique_ptr<FolderWatch> watch;
};

FolderAnswer &lastAnswer()
{
    static FolderAnswer a;
    return a;
}

int &parsedCount()
{
    static int n = 0;
    return n;
}

// Undoes the escapes of a vCard value: \n, \, \; \\ .
QString unescape(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                out.append(QLatin1Char(' '));
            else
                out.append(n);
        } else {
            out.append(c);
        }
    }
    return cAddressee::clean(out);
}

// Splits at unescaped separators; the parts keep their escapes.
QList<QStringView> splitUnescaped(QStringView value, QChar separator)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            ++i;
        } else if (c == separator) {
            parts.append(value.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(value.sliced(start));
    return parts;
}

QByteArray decodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '=' && i + 2 < in.size()) {
            bool ok = false;
            const int byte = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// The TYPE words a label is made of.
enum TypeWord : unsigned
{
    Cell = 1,
    Pager = 2,
    Fax = 4,
    Home = 8,
    Work = 16,
    Main = 32,
    Other = 64
};

unsigned typeWord(QStringView word)
{
    static const std::pair<QLatin1String, TypeWord> words[] = {
        {QLatin1String("cell"), Cell},  {QLatin1String("pager"), Pager}, {QLatin1String("fax"), Fax},
        {QLatin1String("home"), Home},  {QLatin1String("work"), Work},   {QLatin1String("main"), Main},
        {QLatin1String("other"), Other}};
    for (const auto &[text, bit] : words) {
        if (word.compare(text, Qt::CaseInsensitive) == 0)
            return bit;
    }
    return 0;
}

// The label of a value from its TYPE words.
QString labelOf(unsigned types)
{
    if (types & Cell)
        return QStringLiteral("Mobile");
    if (types & Pager)
        return QStringLiteral("Pager");
    if (types & Fax) {
        if (types & Home)
            return QStringLiteral("Home Fax");
        if (types & Work)
            return QStringLiteral("Work Fax");
        return QString();
    }
    if (types & Home)
        return QStringLiteral("Home");
    if (types & Work)
        return QStringLiteral("Work");
    if (types & Main)
        return QStringLiteral("Main");
    if (types & Other)
        return QStringLiteral("Other");
    return QString();
}

bool named(QStringView name, const char *word)
{
    return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Reads one whole (unfolded) line into the card being read.
void readLine(QStringView line, QList<cVCardBook::Person> &persons, cVCardBook::Person &person, bool &inCard)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    const QStringView head = line.first(colon);
    const QStringView rawValue = line.sliced(colon + 1);
    const qsizetype semicolon = head.indexOf(QLatin1Char(';'));
    QStringView name = (semicolon < 0 ? head : head.first(semicolon)).trimmed();
    // A group prefix ("item1.TEL") names the same property.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name = name.sliced(dot + 1);
    if (named(name, "BEGIN") && named(rawValue.trimmed(), "VCARD")) {
        person = cVCardBook::Person();
        inCard = true;
        return;
    }
    if (!inCard)
        return;
    if (named(name, "END")) {
        persons.append(person);
        inCard = false;
        return;
    }
    const bool isN = named(name, "N");
    const bool isOrg = named(name, "ORG");
    const bool isTel = named(name, "TEL");
    const bool isEmail = named(name, "EMAIL");
    if (!isN && !isOrg && !isTel && !isEmail)
        return;
    unsigned types = 0;
    bool quoted = false;
    if (semicolon >= 0) {
        for (const QStringView param : head.sliced(semicolon + 1).split(QLatin1Char(';'))) {
            const qsizetype eq = param.indexOf(QLatin1Char('='));
            const QStringView key = eq < 0 ? QStringView() : param.first(eq).trimmed();
            const QStringView pvalue = (eq < 0 ? param : param.sliced(eq + 1)).trimmed();
            if (eq >= 0 && named(key, "ENCODING")) {
                quoted = quoted || named(pvalue, "QUOTED-PRINTABLE");
                continue;
            }
            if (eq < 0 && named(pvalue, "QUOTED-PRINTABLE")) {
                quoted = true;
                continue;
            }
            if (eq >= 0 && !named(key, "TYPE"))
                continue;
            // Quotes anywhere in the list are dropped before it is split.
            QString unquoted;
            QStringView list = pvalue;
            if (pvalue.contains(QLatin1Char('"'))) {
                unquoted = pvalue.toString().remove(QLatin1Char('"'));
                list = unquoted;
            }
            for (const QStringView t : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
                types |= typeWord(t.trimmed());
        }
    }
    QString decoded;
    QStringView value = rawValue;
    if (quoted) {
        decoded = QString::fromUtf8(decodeQuotedPrintable(rawValue.toLatin1()));
        value = decoded;
    }
    if (isN) {
        const QList<QStringView> parts = splitUnescaped(value, QLatin1Char(';'));
        person.LastName = unescape(parts.value(0));
        person.FirstName = unescape(parts.value(1));
        person.MiddleName = unescape(parts.value(2));
    } else if (isOrg) {
        person.CompanyName = unescape(splitUnescaped(value, QLatin1Char(';')).value(0));
    } else if (isTel) {
        if (value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            value = value.sliced(4);
        person.PhoneNumbers.append({unescape(value), labelOf(types)});
    } else {
        person.EmailAddresses.append({unescape(value), labelOf(types)});
    }
}

// A quoted-printable line that ends in "=" goes on in the next line.
bool softBreakAfter(QStringView line)
{
    if (!line.endsWith(QLatin1Char('=')))
        return false;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    return (colon < 0 ? line : line.first(colon))
        .contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive);
}

} // namespace

QString cVCardBook::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/contacts");
}

QList<cVCardBook::Person> cVCardBook::parse(const QString &input)
{
    // Lines end with CRLF, LF or CR; a line that begins with a blank or tab continues the one before.
    // Lines are looked at in place; only a folded one is put together in a string of its own.
    QList<Person> persons;
    Person person;
    bool inCard = false;
    const QStringView text(input);
    QStringView current; // the line being put together, when it is one physical line
    QString joined;      // the line being put together, once folded
    bool folded = false;
    bool started = false;
    bool softBreak = false;
    qsizetype pos = 0;
    while (pos <= text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QStringView line = text.sliced(pos, end - pos);
        const bool crlf = end + 1 < text.size() && text.at(end) == QLatin1Char('\r') &&
                          text.at(end + 1) == QLatin1Char('\n');
        pos = end + (crlf ? 2 : 1);
        const bool blankStart = line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
        if (started && (softBreak || blankStart)) {
            if (!folded) {
                joined = current.toString();
                folded = true;
            }
            if (softBreak) {
                joined.chop(1);
                joined.append(line);
            } else {
                joined.append(line.sliced(1));
            }
        } else {
            if (started)
                readLine(folded ? QStringView(joined) : current, persons, person, inCard);
            current = line;
            folded = false;
            started = true;
        }
        softBreak = softBreakAfter(folded ? QStringView(joined) : current);
    }
    if (started)
        readLine(folded ? QStringView(joined) : current, persons, person, inCard);
    return persons;
}

QList<cVCardBook::Person> cVCardBook::persons(const QString &folderPath)
{
    parsedCount() = 0;
    FolderAnswer &last = lastAnswer();
    if (!last.watch || last.watch->folder() != folderPath) {
        last.valid = false;
        last.watch = std::make_unique<FolderWatch>(folderPath);
    }
    // The watch is asked before the folder is looked at: a change made during the look shows at the
    // next call.
    if (!last.watch->changed() && last.valid && last.folder == folderPath)
        return last.persons;

    const FolderFiles folder(folderPath);
    QStringList names = folder.names(u".vcf");
    // Name order, by plain comparison (a locale-aware sort costs more than the rest of the walk).
    std::sort(names.begin(), names.end());
    const QString prefix = folderPath + QLatin1Char('/');
    struct Slot
    {
        QString path;
        const CacheEntry *kept = nullptr; // unchanged since it was parsed
        FolderFiles::Contents read;
        QList<Person> parsed;
    };
    std::vector<Slot> files(size_t(names.size()));
    std::vector<size_t> toRead;
    for (qsizetype i = 0; i < names.size(); ++i) {
        Slot &slot = files[size_t(i)];
        slot.path = prefix + names.at(i);
        if (const auto it = cache().constFind(slot.path); it != cache().constEnd()) {
            const std::optional<FolderFiles::Stamp> stamp = folder.stamp(names.at(i));
            if (stamp && *stamp == it->stamp) {
                slot.kept = &*it;
                continue;
            }
        }
        toRead.push_back(size_t(i));
    }
    const auto readOne = [&](size_t i) {
        Slot &slot = files[i];
        slot.read = folder.read(names.at(qsizetype(i)), kMaxFileSize - 1);
        if (slot.read.status == FolderFiles::Contents::Ok)
            slot.parsed = parse(QString::fromUtf8(slot.read.data));
        slot.read.data.clear();
    };
    // Many new or changed cards are read and parsed by a few threads side by side; the caller waits.
    const size_t workers =
        toRead.size() < 256 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
    if (workers == 1) {
        for (const size_t i : toRead)
            readOne(i);
    } else {
        std::atomic<size_t> next{0};
        const auto work = [&] {
            for (size_t n; (n = next.fetch_add(1)) < toRead.size();)
                readOne(toRead[n]);
        };
        std::vector<std::thread> threads;
        for (size_t w = 1; w < workers; ++w)
            threads.emplace_back(work);
        work();
        for (std::thread &t : threads)
            t.join();
    }

    QList<Person> all;
    QHash<QString, CacheEntry> kept;
    kept.reserve(names.size());
    bool everyFileRead = true;
    for (qsizetype i = 0; i < names.size(); ++i) {
        Slot &slot = files[size_t(i)];
        if (slot.kept) {
            all.append(slot.kept->persons);
            kept.insert(slot.path, *slot.kept);
            continue;
        }
        switch (slot.read.status) {
        case FolderFiles::Contents::Ok:
            ++parsedCount();
            all.append(slot.parsed);
            kept.insert(slot.path, {slot.read.stamp, std::move(slot.parsed)});
            break;
        case FolderFiles::Contents::TooLarge:
            // Kept with no persons, so it is not opened again until it changes.
            gApp::gAppLogInfo(lcSend(), QStringLiteral("Address book: skipped %1").arg(names.at(i)));
            kept.insert(slot.path, {slot.read.stamp, {}});
            break;
        case FolderFiles::Contents::NotAFile: break;
        case FolderFiles::Contents::Failed:
            gApp::gAppLogInfo(lcSend(), QStringLiteral("Address book: cannot read %1").arg(names.at(i)));
            everyFileRead = false;
            break;
        }
    }
    cache() = std::move(kept);
    // A file that could not be read is tried again at the next call.
    last.folder = folderPath;
    last.valid = everyFileRead;
    last.persons = all;
    return all;
}

int cVCardBook::lastParsedCount()
{
    return parsedCount();
}

void cVCardBook::clearCache()
{
    cache().clear();
    lastAnswer() = FolderAnswer();
}
