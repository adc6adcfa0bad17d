#pragma once

#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QStringList>

// Each art file registers its painters with a static ArtRegistrar; main() runs them all.
struct ArtContext
{
    QString outDir;
    QString helpHtmlPath;
    QStringList written; // file names relative to outDir

    void savePng(const QString &name, const QImage &image);
    void saveBytes(const QString &name, const QByteArray &bytes);
};

using ArtFunction = void (*)(ArtContext &);

struct ArtRegistrar
{
    ArtRegistrar(const char *name, ArtFunction function);
};

struct ArtEntry
{
    const char *name;
    ArtFunction function;
};

const QList<ArtEntry> &artEntries();

// Helpers shared by the painters.
QImage newArgbImage(int width, int height);
// Begins painting on the image with antialiased shapes and text; returns the painter.
QPainter *beginAntialiased(QImage &image, QPainter &painter);
// A gradient from top to bottom of the rectangle.
QLinearGradient verticalGradient(const QRectF &r, const QColor &top, const QColor &bottom);
QByteArray wavFromSamples(const QList<float> &samples, int sampleRate);
// The program icon at size x size, transparent around it (drawn by the shell's painters).
QImage programIconImage(int size);
