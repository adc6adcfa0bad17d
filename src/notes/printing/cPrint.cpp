// One print job: its page setup and the page being drawn.
#include "notes/printing/cPrint.h"

#include "common/gGraph.h"
#include "notes/printing/gPrint.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

// Carries a print job from page setup to finished output, and turns a printer's settings into text
// and back. PageSetup comes first, as it sets the dots per point; NewPage then opens the painter,
// NewLine moves down the page and Print ends the job. A painter in Location is the sign that a run
// is open, and NewLine and Print check for it.
cPrint::cPrint() = default;

// A job dropped in mid-run ends its painter here, while Setup, the printer it paints on, still
// exists.
cPrint::~cPrint()
{
    if (Location && Location->isActive())
        Location->end();
}

// Writes one key=value pair per line for applySetupText to read back. The page size goes in both
// by id and in points, since the id of a custom size does not tell its dimensions.
QString cPrint::setupText(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QSizeF size = layout.pageSize().size(QPageSize::Point);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    QStringList lines;
    lines << QStringLiteral("printer=") + printer.printerName();
    lines << QStringLiteral("pagesize=") + QString::number(int(layout.pageSize().id()));
    lines << QStringLiteral("pagepoints=") + QString::number(size.width()) + QLatin1Char(',') +
                 QString::number(size.height());
    lines << QStringLiteral("orientation=") + QString::number(int(layout.orientation()));
    lines << QStringLiteral("margins=") + QString::number(margins.left()) + QLatin1Char(',') +
                 QString::number(margins.top()) + QLatin1Char(',') + QString::number(margins.right()) +
                 QLatin1Char(',') + QString::number(margins.bottom());
    lines << QStringLiteral("resolution=") + QString::number(printer.resolution());
    return lines.join(QLatin1Char('\n'));
}

void cPrint::applySetupText(QPrinter &printer, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString name;
    // These start values lie outside what is accepted below, so a setting missing from the text
    // leaves the printer's own value alone.
    int sizeId = -1;
    QSizeF points;
    int orientation = -1;
    QMarginsF margins(-1, -1, -1, -1);
    int resolution = 0;
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first equals sign, so a printer named A=B comes back whole.
        const QString value = line.section(QLatin1Char('='), 1);
        const QStringList numbers = value.split(QLatin1Char(','));
        if (key == QLatin1String("printer"))
            name = value;
        else if (key == QLatin1String("pagesize"))
            sizeId = value.toInt();
        else if (key == QLatin1String("pagepoints") && numbers.size() == 2)
            points = QSizeF(numbers.at(0).toDouble(), numbers.at(1).toDouble());
        else if (key == QLatin1String("orientation"))
            orientation = value.toInt();
        else if (key == QLatin1String("margins") && numbers.size() == 4)
            margins = QMarginsF(numbers.at(0).toDouble(), numbers.at(1).toDouble(), numbers.at(2).toDouble(),
                                numbers.at(3).toDouble());
        else if (key == QLatin1String("resolution"))
            resolution = value.toInt();
    }
    // The printer is chosen first, so that the settings after it apply to that printer. Margins
    // wait for size and orientation, because they are checked against the page as it then stands.
    if (!name.isEmpty())
        printer.setPrinterName(name);
    if (sizeId >= 0 && sizeId <= int(QPageSize::LastPageSize) && sizeId != int(QPageSize::Custom))
        printer.setPageSize(QPageSize(QPageSize::PageSizeId(sizeId)));
    else if (points.width() > 0 && points.height() > 0)
        printer.setPageSize(QPageSize(points, QPageSize::Point));
    if (orientation == int(QPageLayout::Portrait) || orientation == int(QPageLayout::Landscape))
        printer.setPageOrientation(QPageLayout::Orientation(orientation));
    if (margins.left() >= 0)
        printer.setPageMargins(margins, QPageLayout::Point);
    if (resolution > 0)
        printer.setResolution(resolution);
}

// A cancelled dialog does not touch Setting, so the caller must clear it beforehand for an empty
// Setting to mean cancelled.
void cPrint::PageSetup()
{
    const auto &dialog = gPrint::gPrintDialogs().pageSetup;
    if (Setup && dialog && dialog(*Setup))
        Setting = setupText(*Setup);
    if (Setting.isEmpty()) {
        SetupOK = false;
        ResFactorHor = 1;
        ResFactorVer = 1;
    } else {
        // Whole dots per point, rounded down and at least 1: 600 dpi gives 600 / 72 = 8.
        SetupOK = true;
        // One resolution serves both directions here.
        ResFactorHor = std::max(1, Setup->resolution() / 72);
        ResFactorVer = ResFactorHor;
    }
}

void cPrint::NewPage()
{
    Location.reset();
    const auto &dialog = gPrint::gPrintDialogs().print;
    if (!Setup || !dialog || !dialog(*Setup)) {
        SetupOK = false;
        return;
    }
    // The painter moves into Location only once begin has succeeded, so a failed start leaves
    // Location empty.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(Setup.get())) {
        SetupOK = false;
        return;
    }
    Location = std::move(painter);
}

int cPrint::NewLine()
{
    if (!Location)
        return 0;
    const QFont font = Location->font();
    // The font must be set in pixels, since pixelSize() is -1 for one set in points. Height grows
    // before it is returned, so the caller draws at the new value.
    Height += gGraph::gGraphFontHeight(font.family(), font.pixelSize(), font.bold(), font.italic(),
                                       font.underline());
    return Height;
}

void cPrint::Print()
{
    if (Location) {
        Location->end();
        Location.reset();
    }
}
