/*
 * Synthesises a two-strike bell as WAV data and renders an HTML help text to PDF, passing each
 * result to the context's saveBytes. The two drawing functions share no state, and nothing here
 * calls them directly: the constants at the end hand each one, with a label, to a registrar during
 * static initialisation.
 */
#include "ArtRegistry.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The built-in alarm: a soft two-note bell, about one second long.
void drawAlarmSound(ArtContext &context)
{
    constexpr int rate = 22050;
    constexpr double pi = 3.14159265358979323846;
    const int total = int(rate * 1.1);
    QList<float> samples(total, 0.0f);
    struct Strike
    {
        double start;
        double frequency;
    };
    const Strike strikes[] = {{0.0, 1318.51}, {0.18, 1046.50}};
    for (const Strike &strike : strikes) {
        const int first = int(strike.start * rate);
        for (int i = first; i < total; ++i) {
            const double t = double(i - first) / rate;
            // The second factor ramps from 0 to 1 over the first 2.5 ms, about 55 samples, so a
            // strike doesn't start with a click.
            const double envelope = std::exp(-4.5 * t) * std::min(1.0, t * 400.0);
            // A bell's partials: the fundamental, a fifth above the octave and a quiet octave.
            const double v = std::sin(2 * pi * strike.frequency * t) +
                             0.35 * std::sin(2 * pi * strike.frequency * 3.0 * t) +
                             0.2 * std::sin(2 * pi * strike.frequency * 2.0 * t);
            // Adding lets the second strike, from about sample 3969, ring over the first one's
            // tail. Each strike stays within 0.3 * 1.55 = 0.465, so the sum stays below 1.
            samples[i] += float(0.3 * envelope * v);
        }
    }
    context.saveBytes(QStringLiteral("xalarm.wav"), wavFromSamples(samples, rate));
}

void drawHelpDocument(ArtContext &context)
{
    QFile html(context.helpHtmlPath);
    if (!html.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "artgen: cannot read the help text %s\n", qPrintable(context.helpHtmlPath));
        // Ends the whole process, not just this drawing.
        std::exit(1);
    }
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.readAll()));
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Quillet Help"));
        writer.setCreator(QStringLiteral("Quillet"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        // Lays the text out for the writer's page, so size and margins must be set before this.
        document.print(&writer);
    }
    // The block above has destroyed the writer, then its buffer, before the bytes are read.
    context.saveBytes(QStringLiteral("help.pdf"), pdf);
}

const ArtRegistrar alarm("alarm sound", drawAlarmSound);
const ArtRegistrar help("help document", drawHelpDocument);

} // namespace
