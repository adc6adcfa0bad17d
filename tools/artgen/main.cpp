#include "ArtRegistry.h"

#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

// Usage: artgen --out DIR --help-html FILE
// Writes every registered picture and sound into DIR and a resource collection "art.qrc" that
// lists them under the prefix "/Resources".
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ArtContext context;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--out"))
            context.outDir = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--help-html"))
            context.helpHtmlPath = args.at(i + 1);
    }
    if (context.outDir.isEmpty()) {
        std::fprintf(stderr, "usage: artgen --out DIR --help-html FILE\n");
        return 2;
    }
    for (const ArtEntry &entry : artEntries())
        entry.function(context);

    QByteArray qrc = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/Resources\">\n";
    context.written.sort();
    for (const QString &name : std::as_const(context.written))
        qrc += "  <file>" + name.toHtmlEscaped().toUtf8() +
               "</file>\n"; // "newnotebadge1&2.png" holds an ampersand
    qrc += "</qresource>\n</RCC>\n";
    QSaveFile file(context.outDir + QStringLiteral("/art.qrc"));
    if (!file.open(QIODevice::WriteOnly) || file.write(qrc) != qrc.size() || !file.commit()) {
        std::fprintf(stderr, "artgen: could not write art.qrc\n");
        return 1;
    }
    return 0;
}
