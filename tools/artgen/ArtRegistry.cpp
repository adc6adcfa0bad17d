/*
 * Collects painters while static objects are being constructed, and gives them what they need to
 * produce their output: a blank canvas, gradients, a WAV encoder and two writers. A registrar
 * appends its name and function to one shared list, which a caller reads back to run each function
 * with a context. The writers build paths below the context's output folder, create missing
 * folders and record each name once it is written. A write that fails ends the process with status
 * 1.
 */
#include "ArtRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// A function-local static is built on first use, so the list exists even when a registrar in
// another source file is constructed before this file's own globals.
static QList<ArtEntry> &entries()
{
    static QList<ArtEntry> list;
    return list;
}

const QList<ArtEntry> &artEntries()
{
    return entries();
}

ArtRegistrar::ArtRegistrar(const char *name, ArtFunction function)
{
    entries().append({name, function});
}

static void fail(const QString &what)
{
    std::fprintf(stderr, "artgen: %s\n", qPrintable(what));
    std::exit(1);
}

void ArtContext::savePng(const QString &name, const QImage &image)
{
    const QString path = outDir + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG"))
        fail(QStringLiteral("could not write ") + path);
    written << name;
}

void ArtContext::saveBytes(const QString &name, const QByteArray &bytes)
{
    const QString path = outDir + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("could not write ") + path);
    written << name;
}

QImage newArgbImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this fill the unpainted pixels would be
    // random.
    image.fill(Qt::transparent);
    return image;
}

QPainter *beginAntialiased(QImage &image, QPainter &painter)
{
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    return &painter;
}

QLinearGradient verticalGradient(const QRectF &r, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

QByteArray wavFromSamples(const QList<float> &samples, int sampleRate)
{
    QByteArray pcm;
    pcm.reserve(samples.size() * 2);
    for (float s : samples) {
        // Clamping comes before scaling so that a loud sample saturates instead of wrapping: 1.5
        // becomes 32767 and -1.5 becomes -32767.
        const qint16 v = qint16(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        char b[2];
        qToLittleEndian(v, b);
        pcm.append(b, 2);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for the form name, 24 for the format chunk
    // and 8 for the data head make 36, so 100 samples give 236.
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(quint32(sampleRate));
    u32(quint32(sampleRate * 2));
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}
