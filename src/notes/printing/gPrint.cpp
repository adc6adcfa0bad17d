// Printing a note, and the page setup.
#include "notes/printing/gPrint.h"

#include "common/cPreferences.h"
#include "common/gGraph.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "notes/printing/cPrint.h"
#include "notes/stores/cNote.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

#include <QFontDatabase>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextLayout>

namespace gPrint {
namespace {

// Prints a note over as many pages as it needs, and keeps the page setup between runs. One shared
// State holds the current job, whether its setup was confirmed, and the dialogs to show.
// gPrintPageSetup builds a fresh job from the stored preference; gPrintNote calls it when no
// confirmed setup exists, then draws the header, the wrapped text and a footer per page on that
// job. The header and footer reach the job through gPrintTask and draw nothing unless a run is
// open.
struct State
{
    std::unique_ptr<cPrint> gPrintTask;
    bool gPrintSetupOK = false;
    Dialogs dialogs;
};

State &state()
{
    static State s;
    return s;
}

bool systemPageSetup(QPrinter &printer)
{
    QPageSetupDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
}

bool systemPrint(QPrinter &printer)
{
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
}

QString systemFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Sizes below one pixel are raised to 1: the header's PrintFontSize - 2 comes to 0 for a size of
// 2.
void setFont(QPainter &painter, const QString &family, int pixels)
{
    painter.setFont(gGraph::gGraphFont(family, std::max(1, pixels)));
}

} // namespace

// Empty entries are filled in at each call, so gPrintSetDialogs may replace one dialog and leave
// the other to the system.
Dialogs &gPrintDialogs()
{
    Dialogs &d = state().dialogs;
    if (!d.pageSetup)
        d.pageSetup = systemPageSetup;
    if (!d.print)
        d.print = systemPrint;
    return d;
}

void gPrintSetDialogs(Dialogs dialogs)
{
    state().dialogs = std::move(dialogs);
}

void gPrintConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.pageSetup = [] {
        gPrintPageSetup();
    };
}

// Clears only the flag. The old job stays until the next gPrintNote finds the flag off and runs
// the page setup, which replaces it.
void gPrintInit()
{
    state().gPrintSetupOK = false;
}

bool gPrintSetupOK()
{
    return state().gPrintSetupOK;
}

// State keeps ownership. The pointer is null before the first page setup and dangles after the
// next one, so it should not be held across gPrintPageSetup.
cPrint *gPrintTask()
{
    return state().gPrintTask.get();
}

void gPrintPageSetup()
{
    const gApp::gAppStepScope step(QStringLiteral("gPrintPageSetup"));
    State &s = state();
    // Off until the dialog is confirmed, so a cancelled setup also ends the use of an earlier
    // confirmed one.
    s.gPrintSetupOK = false;
    s.gPrintTask = std::make_unique<cPrint>();
    cPrint &job = *s.gPrintTask;
    job.SetupOK = false;
    job.Setting.clear();
    job.Setup = std::make_unique<QPrinter>(QPrinter::HighResolution);
    cPreferences &prefs = gPreferences::gPref();
    if (!prefs.PrinterSetupString.isEmpty())
        cPrint::applySetupText(
            *job.Setup, QString::fromUtf8(QByteArray::fromBase64(prefs.PrinterSetupString.toLatin1())));
    job.PageSetup();
    // Base64 packs the multi-line text into a single-line preference. After a cancel Setting is
    // empty, and the stored setup remains as it was.
    if (!job.Setting.isEmpty())
        prefs.PrinterSetupString = QString::fromLatin1(job.Setting.toUtf8().toBase64());
    s.gPrintSetupOK = job.SetupOK;
}

void gPrintNoteHeader(const cNote &note)
{
    cPrint *job = gPrintTask();
    if (!job || !job->Location)
        return;
    QPainter &g = *job->Location;
    job->Height = 0;
    setFont(g, systemFamily(), 15 * job->ResFactorVer);
    g.drawText(job->SideLeft, job->NewLine(), QStringLiteral("Quillet"));
    setFont(g, systemFamily(), 5 * job->ResFactorVer);
    // A line in a 5-point font serves as a gap, here above the rule and again below it.
    job->NewLine();
    g.setPen(QPen(Qt::black, 1));
    g.drawLine(job->SideLeft, job->Height, job->Width, job->Height);
    setFont(g, systemFamily(), 5 * job->ResFactorVer);
    job->NewLine();
    const cPreferences &prefs = gPreferences::gPref();
    setFont(g, prefs.PrintFont, (prefs.PrintFontSize - 2) * job->ResFactorVer);
    const auto line = [&](const char *label, const QString &value) {
        g.drawText(job->SideLeft, job->NewLine(),
                   gApp::gAppLocalizeGet(QString::fromLatin1(label)) + QStringLiteral(": ") + value);
    };
    line("From", note.From);
    if (!note.Category.isEmpty())
        line("Category", note.Category);
    if (note.DateCreated != gXml::kZeroDate)
        line("Date created", gWindow::gDate2Local(note.DateCreated, 13));
    if (note.DateModified != gXml::kZeroDate)
        line("Date modified", gWindow::gDate2Local(note.DateModified, 13));
}

void gPrintNoteFooter(const cNote &)
{
    cPrint *job = gPrintTask();
    if (!job || !job->Location)
        return;
    QPainter &g = *job->Location;
    const int h = job->Setup->height();
    // The text font is put back after the page number, because gPrintNote lays out its next
    // paragraph with the painter's current font.
    const QFont textFont = g.font();
    ++job->Page;
    g.setPen(QPen(Qt::black, 1));
    g.drawLine(job->SideLeft, h - 25 * job->ResFactorVer, job->SideRight, h - 25 * job->ResFactorVer);
    setFont(g, systemFamily(), 9 * job->ResFactorVer);
    g.drawText(job->SideLeft, h - 13 * job->ResFactorVer, QString::number(job->Page));
    g.setFont(textFont);
    job->Height = 999999;
}

void gPrintNote(const std::shared_ptr<cNote> &note)
{
    if (!note)
        return;
    const gApp::gAppStepScope step(QStringLiteral("gPrintNote"));
    State &s = state();
    if (!s.gPrintSetupOK) {
        gPrintPageSetup();
        if (!s.gPrintSetupOK)
            return;
    }
    // The flag is on only after gPrintPageSetup has made a job, so gPrintTask is not null here.
    cPrint &job = *s.gPrintTask;
    job.NewPage();
    if (!job.Location)
        return; // the print dialog was cancelled
    QPainter &g = *job.Location;
    const int w = job.Setup->width();
    const int h = job.Setup->height();
    job.SideLeft = 10 * job.ResFactorHor;
    job.SideRight = w - job.SideLeft;
    job.Width = w - 2 * job.SideLeft;
    job.Page = 0;
    gPrintNoteHeader(*note);

    const cPreferences &prefs = gPreferences::gPref();
    setFont(g, prefs.PrintFont, prefs.PrintFontSize * job.ResFactorHor);
    // The first line of text sits on this baseline; later lines add their own height. The position
    // is kept apart from job.Height, which the footer overwrites.
    int baseline = job.NewLine();

    // The text wrapped to the column; what does not fit above the footer goes on to further pages,
    // each with its own numbered footer.
    const int bottom = h - 25 * job.ResFactorVer - 5 * job.ResFactorVer;
    const QStringList paragraphs = note->Message.split(QLatin1Char('\n'));
    bool first = true;
    for (const QString &paragraph : paragraphs) {
        // Long runs without white space wrap at the column instead of running off the page.
        QTextLayout layout(gText::gTextBreakableRuns(paragraph), g.font(), job.Setup.get());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(job.Width);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (!first)
                baseline += qRound(line.height());
            first = false;
            // The descent counts too, so letters reaching below the baseline stay clear of the
            // footer. With bottom at 6360, a baseline of 6350 and a descent of 20 start a new
            // page, where the line's top lies 10 points down.
            if (baseline + qRound(line.descent()) > bottom) {
                gPrintNoteFooter(*note);
                job.Setup->newPage();
                baseline = 10 * job.ResFactorVer + qRound(line.ascent());
            }
            // draw() takes the layout's origin and adds the line's own y, so y is taken off to put
            // the line's baseline exactly at baseline.
            line.draw(&g, QPointF(job.SideLeft, baseline - line.ascent() - line.y()));
        }
    }
    job.Height = baseline;
    job.NewLine();
    gPrintNoteFooter(*note);
    job.Print();
}

} // namespace gPrint
