#include "send/cVCardBook.h"

#include "app/gApp.h"
#include "platform/FolderFiles.h"
#include "send/cAddressee.h"

#include <QHash>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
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
QString unescape(const QString &value)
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

// Splits at unescaped separators.
QStringList splitUnescaped(const QString &value, QChar separator)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            current.append(c);
            current.append(value.at(++i));
        } else if (c == separator) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current);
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

// The label of a value from its TYPE parameters.
QString labelOf(const QStringList &types)
{
    const auto has = [&types](const char *t) { return types.contains(QLatin1String(t), Qt::CaseInsensitive); };
    if (has("cell"))
        return QStringLiteral("Mobile");
    if (has("pager"))
        return QStringLiteral("Pager");
    if (has("fax")) {
        if (has("home"))
            return QStringLiteral("Home Fax");
        if (has("work"))
            return QStringLiteral("Work Fax");
        return QString();
    }
    if (has("home"))
        return QStringLiteral("Home");
    if (has("work"))
        return QStringLiteral("Work");
    if (has("main"))
        return QStringLiteral("Main");
    if (has("other"))
        return QStringLiteral("Other");
    return QString();
}

} // namespace

QString cVCardBook::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
}

QList<cVCardBook::Person> cVCardBook::parse(const QString &input)
{
    // Lines end with CRLF, LF or CR; a line that begins with a blank or tab continues the one before.
    QString text = input;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList raw = text.split(QLatin1Char('\n'));
    QStringList lines;
    bool softBreak = false; // a quoted-printable line ending in "=" goes on in the next line
    for (const QString &line : raw) {
        if (!lines.isEmpty() && (softBreak || line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')))) {
            if (softBreak) {
                lines.last().chop(1);
                lines.last().append(line);
            } else {
                lines.last().append(line.mid(1));
            }
        } else {
            lines.append(line);
        }
        const QString &last = lines.last();
        softBreak = last.endsWith(QLatin1Char('=')) &&
                    last.left(last.indexOf(QLatin1Char(':'))).contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive);
    }

    QList<Person> persons;
    Person person;
    bool inCard = false;
    for (const QString &line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString head = line.left(colon);
        QString value = line.mid(colon + 1);
        QStringList params = head.split(QLatin1Char(';'));
        QString name = params.takeFirst().trimmed();
        // A group prefix ("item1.TEL") names the same property.
        if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
            name = name.mid(dot + 1);
        name = name.toUpper();
        if (name == QLatin1String("BEGIN") && value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            person = Person();
            inCard = true;
            continue;
        }
        if (!inCard)
            continue;
        if (name == QLatin1String("END")) {
            persons.append(person);
            inCard = false;
            continue;
        }
        QStringList types;
        bool quoted = false;
        for (const QString &param : std::as_const(params)) {
            const qsizetype eq = param.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? QString() : param.left(eq).trimmed();
            QString pvalue = eq < 0 ? param.trimmed() : param.mid(eq + 1).trimmed();
            if (eq >= 0 && key.compare(QLatin1String("ENCODING"), Qt::CaseInsensitive) == 0) {
                quoted = quoted || pvalue.compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0;
                continue;
            }
            if (eq < 0 && pvalue.compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0) {
                quoted = true;
                continue;
            }
            if (eq >= 0 && key.compare(QLatin1String("TYPE"), Qt::CaseInsensitive) != 0)
                continue;
            pvalue.remove(QLatin1Char('"'));
            for (const QString &t : pvalue.split(QLatin1Char(','), Qt::SkipEmptyParts))
                types.append(t.trimmed());
        }
        if (quoted)
            value = QString::fromUtf8(decodeQuotedPrintable(value.toLatin1()));
        if (name == QLatin1String("N")) {
            const QStringList parts = splitUnescaped(value, QLatin1Char(';'));
            person.LastName = unescape(parts.value(0));
            person.FirstName = unescape(parts.value(1));
            person.MiddleName = unescape(parts.value(2));
        } else if (name == QLatin1String("ORG")) {
            person.CompanyName = unescape(splitUnescaped(value, QLatin1Char(';')).value(0));
        } else if (name == QLatin1String("TEL")) {
            QString number = value;
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            person.PhoneNumbers.append({unescape(number), labelOf(types)});
        } else if (name == QLatin1String("EMAIL")) {
            person.EmailAddresses.append({unescape(value), labelOf(types)});
        }
    }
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
    const size_t workers = toRead.size() < 256 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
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
            gApp::gAppLogX(QStringLiteral("Address book: skipped %1").arg(names.at(i)));
            kept.insert(slot.path, {slot.read.stamp, {}});
            break;
        case FolderFiles::Contents::NotAFile: break;
        case FolderFiles::Contents::Failed:
            gApp::gAppLogX(QStringLiteral("Address book: cannot read %1").arg(names.at(i)));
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
