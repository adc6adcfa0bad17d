/*
 * Turns a recipient into one line of text and back. Info() writes nine fields in a fixed order and
 * fromInfo() reads them by position, so a change to one needs the same change in the other. The
 * constructor passes its texts through clean(), which keeps the separator out of them and the
 * positions true.
 */
#include "send/cAddressee.h"

#include <QStringList>

#include <algorithm>

cAddressee::cAddressee(const QString &name, const QString &user, const QString &typeOfConnection,
                       const QString &descriptionOfGroup, const QString &descriptionOfGroupRow2,
                       bool hasEncryption, bool myself, const QString &ipNumber, int ipPort)
    : m_name(clean(name)), m_user(clean(user)), m_type(clean(typeOfConnection)),
      m_description(clean(descriptionOfGroup)), m_description2(clean(descriptionOfGroupRow2)),
      m_hasEncryption(hasEncryption), m_myself(myself), m_ipNumber(clean(ipNumber)), m_ipPort(ipPort)
{}

QString cAddressee::clean(const QString &text)
{
    // Most texts hold nothing to remove: they are shared, not copied.
    const auto control = [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t');
    };
    if (std::none_of(text.cbegin(), text.cend(), control))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (control(c))
            continue;
        out.append(c);
    }
    return out;
}

cAddressee cAddressee::fromInfo(const QString &info)
{
    const QStringList f = info.split(QChar(2));
    const auto field = [&f](int n) {
        // Fields count from 1; a text of three fields gives an empty field(4) instead of an index
        // past the end.
        return n <= f.size() ? f.at(n - 1) : QString();
    };
    const auto flag = [&field](int n) {
        return field(n).compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
    };
    // The port is the field's leading decimal number.
    const QString portText = field(9);
    int digits = 0;
    // Nine digits fit an int, so toInt() cannot overflow: "5264x" gives 5264, "1234567890" gives
    // 123456789 and "x5" gives 0. The test against 128 leaves out digits of other scripts, which
    // isDigit() accepts.
    while (digits < portText.size() && digits < 9 && portText.at(digits).isDigit() &&
           portText.at(digits).unicode() < 128)
        ++digits;
    const int port = digits > 0 ? portText.left(digits).toInt() : 0;
    return cAddressee(field(1), field(2), field(3), field(4), field(5), flag(6), flag(7), field(8), port);
}

QString cAddressee::Info() const
{
    const QChar sep(2);
    const QString yes = QStringLiteral("Y");
    const QString no = QStringLiteral("N");
    return m_name + sep + m_user + sep + m_type + sep + m_description + sep + m_description2 + sep +
           (m_hasEncryption ? yes : no) + sep + (m_myself ? yes : no) + sep + m_ipNumber + sep +
           (m_ipPort != 0 ? QString::number(m_ipPort) : QString());
}
