/*
 * Rewrites stack frames as readable signatures, one line per frame that is kept. An exception's
 * frames are sorted by whether they contain a percent sign: those that do are split into name,
 * result codes and parameter codes, and both code strings go through the same small parser. Marks
 * inside the name then decide how the parameters are labelled. Frames that are start-up noise or
 * do not split into enough pieces yield an empty line, which is left out.
 */
#include "common/StackCleaner.h"

#include "common/Exceptions.h"

#include <vector>

namespace StackCleaner {

namespace {

bool isStartupFrame(const QString &frame)
{
    static const QStringList packed = {QStringLiteral("% main"), QStringLiteral("_Main"),
                                       QStringLiteral("_NewAppInstance")};
    if (packed.contains(frame))
        return true;
    // The native runtime's start-up and run loop, which say nothing about where a fault arose.
    static const QStringList native = {
        QStringLiteral("main"),
        QStringLiteral("__libc_start_main"),
        QStringLiteral("__libc_start_call_main"),
        QStringLiteral("_start"),
        QStringLiteral("QCoreApplication::exec()"),
        QStringLiteral("QEventLoop::exec(QFlags<QEventLoop::ProcessEventsFlag>)")};
    return native.contains(frame);
}

// A character that is no digit counts as 0, where QChar::digitValue would give -1.
int digitValue(QChar c)
{
    return c.isDigit() ? c.digitValue() : 0;
}

} // namespace

// Reads the codes one character at a time; the state says what the next character means. Array and
// byref marks come before the type they belong to, so they are noted by the index that type will
// get and applied at the end. For example, "&a1i4" notes both marks for index 0, then adds
// "int32", and ends as "byref int32()". Unknown codes are skipped.
QStringList ParseParams(const QString &codes)
{
    enum class State
    {
        Start,
        ClassName,
        Size,
        Float,
        Dimensions
    };
    struct Note
    {
        qsizetype position;
        int dimensions;
    };

    QStringList names;
    std::vector<Note> arrays;
    std::vector<qsizetype> byRefs;
    State state = State::Start;
    QString word;
    QString className;

    for (const QChar c : codes) {
        switch (state) {
        case State::Start:
            switch (c.toLower().unicode()) {
            case 'b': names << QStringLiteral("boolean"); break;
            case 's': names << QStringLiteral("string"); break;
            case 'c': names << QStringLiteral("color"); break;
            case 'i':
                word = QStringLiteral("int");
                state = State::Size;
                break;
            case 'u':
                word = QStringLiteral("uint");
                state = State::Size;
                break;
            case 'f': state = State::Float; break;
            case 'o':
                className.clear();
                state = State::ClassName;
                break;
            case 'a': state = State::Dimensions; break;
            case '&': byRefs.push_back(names.size()); break;
            default: break;
            }
            break;
        case State::ClassName:
            if (c == QLatin1Char('>')) {
                names << className;
                state = State::Start;
            } else if (c != QLatin1Char('<')) {
                className += c;
            }
            break;
        case State::Size:
            // The digit is a size in bytes and the name wants bits: "i4" becomes "int32".
            names << word + QString::number(digitValue(c) * 8);
            state = State::Start;
            break;
        case State::Float:
            if (c == QLatin1Char('4'))
                names << QStringLiteral("single");
            else if (c == QLatin1Char('8'))
                names << QStringLiteral("double");
            state = State::Start;
            break;
        case State::Dimensions:
            arrays.push_back({names.size(), digitValue(c)});
            state = State::Start;
            break;
        }
    }

    for (const Note &note : arrays) {
        // A mark with no type after it points past the end of the list and is dropped. The commas
        // are one fewer than the dimensions, so "a2s" gives "string(,)".
        if (note.position < names.size())
            names[note.position] +=
                QLatin1Char('(') + QString(qMax(0, note.dimensions - 1), QLatin1Char(',')) + QLatin1Char(')');
    }
    for (const qsizetype position : byRefs) {
        if (position < names.size())
            names[position].prepend(QStringLiteral("byref "));
    }
    return names;
}

// Example: "Note.Save%b%si4" becomes "Function Note.Save( string, int32 ) as boolean". With empty
// result codes, as in "Note.Save%%s", it becomes "Sub Note.Save( string )".
QString CleanMangledFunction(const QString &frame)
{
    if (isStartupFrame(frame))
        return {};
    const QStringList pieces = frame.split(QLatin1Char('%'));
    if (pieces.size() < 3)
        return {};

    QString name = pieces.at(0);
    QString resultType;
    if (!pieces.at(1).isEmpty()) {
        const QStringList results = ParseParams(pieces.at(1));
        if (!results.isEmpty())
            resultType = results.last();
    }
    QStringList params = ParseParams(pieces.at(2));

    // Without a dollar sign, a first parameter of the same type as the class before the dot is
    // left out, as the name already tells it. With one, the first parameter is kept and labelled
    // instead.
    if (!name.contains(QLatin1Char('$'))) {
        const QString owner = name.section(QLatin1Char('.'), 0, 0);
        if (!params.isEmpty() && params.first().compare(owner, Qt::CaseInsensitive) == 0)
            params.removeFirst();
    } else {
        if (!params.isEmpty())
            params.first().prepend(QStringLiteral("extends "));
        name.remove(QLatin1Char('$'));
    }
    // The marks are handled in a fixed order and each label goes in front of the earlier ones, so
    // a name with both "=" and "*" gives a last parameter starting "paramarray assigns ".
    if (name.contains(QLatin1Char('='))) {
        if (!params.isEmpty())
            params.last().prepend(QStringLiteral("assigns "));
        name.remove(QLatin1Char('='));
    }
    if (name.contains(QLatin1Char('*'))) {
        if (!params.isEmpty())
            params.last().prepend(QStringLiteral("paramarray "));
        name.remove(QLatin1Char('*'));
    }

    QString kind;
    if (name.contains(QLatin1Char('#'))) {
        kind = QStringLiteral("Event");
        name.remove(QLatin1Char('#'));
    } else {
        kind = resultType.isEmpty() ? QStringLiteral("Sub") : QStringLiteral("Function");
    }

    QString line = kind + QLatin1Char(' ') + name;
    line += params.isEmpty()
                ? QStringLiteral("()")
                : QStringLiteral("( ") + params.join(QStringLiteral(", ")) + QStringLiteral(" )");
    if (!resultType.isEmpty())
        line += QStringLiteral(" as ") + resultType;
    return line;
}

QStringList CleanFrames(const QStringList &frames)
{
    QStringList lines;
    for (const QString &frame : frames) {
        if (frame.contains(QLatin1Char('%'))) {
            const QString line = CleanMangledFunction(frame);
            // Packed start-up frames are dropped here too, as they come back empty.
            if (!line.isEmpty())
                lines << line;
        } else if (!frame.isEmpty() && !isStartupFrame(frame)) {
            lines << frame;
        }
    }
    return lines;
}

QStringList CleanStack(const std::exception &e)
{
    return CleanFrames(exceptionStack(e));
}

} // namespace StackCleaner
