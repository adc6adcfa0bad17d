// The packed theme that travels with a note from another computer, taken into the themes. The
// first byte chooses whether the rest is the packed text as it stands or its plain fields, packed
// here (Base64 in lines), so the fuzzer reaches behind the Base64 as well.
#include "FuzzSupport.h"

#include "notes/stores/gTheme.h"

namespace {

void freshThemes()
{
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
}

QString packedLines(const QByteArray &plain)
{
    const QByteArray base64 = plain.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < base64.size(); i += 76)
        lines += (i > 0 ? "\n" : "") + base64.mid(i, 76);
    return QString::fromLatin1(lines);
}

} // namespace

void fuzzSetup()
{
    freshThemes();
}

void fuzzOne(const QByteArray &input)
{
    static int runs = 0;
    if (++runs % 1000 == 0)
        freshThemes();
    if (input.isEmpty())
        return;
    const QByteArray rest = input.mid(1);
    const QString packed = (input.at(0) & 1) ? QString::fromUtf8(rest) : packedLines(rest);
    // Once as a new theme and once over an existing one.
    gTheme::ThemeUnpack(QStringLiteral("Arrived"), packed);
    gTheme::ThemeUnpack(QStringLiteral("Default"), packed);
    gTheme::ThemePack(QStringLiteral("Arrived"));
}
