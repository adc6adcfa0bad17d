#include "QuilletTest.h"

#include "FaceSheet.h"
#include "common/BundleResources.h"
#include "common/gGraph.h"
#include "common/gWindow.h"
#include "notes/faces/cThemeExample.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/faces/gNoteBuild_p.h"
#include "notes/faces/gNoteBuild_rows.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

#include <pugixml.hpp>

using namespace QuilletTest;
using namespace gNoteBuild;

namespace {

const QString kZero = QStringLiteral("0000-00-00 00:00:00");

cTheme plainTheme(const QString &type)
{
    cTheme theme;
    theme.stickytype = type;
    theme.stickycolor = QColor(200, 60, 40);
    theme.stickycolortop = QColor(0, 128, 255);
    theme.stickycolorbottom = QColor(0, 96, 192);
    theme.bodyfont = QStringLiteral("DejaVu Sans");
    theme.bodyfontsize = 12;
    theme.bodyfontcolor = QColor(0, 0, 0);
    return theme;
}

cNote quietNote()
{
    cNote note;
    note.DateCreated = kZero;
    note.DateModified = kZero;
    note.Origin = QStringLiteral("H");
    return note;
}

// Every header row on: the Part's worked example.
void everyRow(cTheme &theme, cNote &note)
{
    theme.headershow = theme.headericonshow = theme.headerrecipientshow = true;
    theme.headerdatecreatedshow = theme.headerdatemodifiedshow = theme.headeralarmshow = true;
    theme.headerseparatorshow = true;
    theme.headerseparatortype = QStringLiteral("Line");
    note.From = QStringLiteral("Bob");
    note.DateCreated = QStringLiteral("2026-01-02 03:04:05");
    note.DateModified = QStringLiteral("2026-01-03 03:04:05");
    note.AlarmActive = true;
}

struct Built
{
    QImage face;
    QImage mask;
};

Built build(const cTheme &theme, const cNote &note, int w, int h, bool hovered = false)
{
    Built b{gNoteBuild_NewFace(w, h), gNoteBuild_NewMask(w, h)};
    gNoteBuildFace(b.face, b.mask, theme, note, hovered);
    return b;
}

int grey(const QImage &mask, int x, int y)
{
    return qRed(mask.pixel(x, y));
}

} // namespace

class tst_NoteFaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void headerHeight_data();
    void headerHeight();
    void headerRows_data();
    void headerRows();
    void senderStaysOnOneLine();
    void headerDatesWhole_data();
    void headerDatesWhole();
    void keptHeaderDatesMadeAgainOnlyWhenDue_data();
    void keptHeaderDatesMadeAgainOnlyWhenDue();
    void keptHeaderRowsDrawnAsFresh_data();
    void keptHeaderRowsDrawnAsFresh();
    void lockDrawnOverTheDot();
    void separator_data();
    void separator();

    void bodyWrapsAtTheEdge_data();
    void bodyWrapsAtTheEdge();
    void bodyLayoutGrowsLinearly_data();
    void bodyLayoutGrowsLinearly();
    void longBodyIsCutWhereTheHeightEnds();
    void bodyLaidOutForEachHeight_data();
    void bodyLaidOutForEachHeight();
    void measuredBodyFollowsEveryInput_data();
    void measuredBodyFollowsEveryInput();
    void bodiesMeasuredOnWorkersAsHere_data();
    void bodiesMeasuredOnWorkersAsHere();
    void textDrawnOnWorkersAsHere_data();
    void textDrawnOnWorkersAsHere();
    void heldBodyDrawnOnlyWhereItServes_data();
    void heldBodyDrawnOnlyWhereItServes();
    void paragraphsReadInTheirOwnDirection_data();
    void paragraphsReadInTheirOwnDirection();

    void faces_data();
    void faces();
    void facesBuiltAtThePixelRatio_data();
    void facesBuiltAtThePixelRatio();
    void windowImageInOnePassAsComposed_data();
    void windowImageInOnePassAsComposed();
    void freshPicturesStayWhite_data();
    void freshPicturesStayWhite();
    void sharedFaceIsTheNotesOwn_data();
    void sharedFaceIsTheNotesOwn();
    void unknownTypeDrawnAsDefault_data();
    void unknownTypeDrawnAsDefault();
    void notepaperRulesUnderTheText_data();
    void notepaperRulesUnderTheText();
    void notepaperRulesAreLevel_data();
    void notepaperRulesAreLevel();
    void pictureFace_data();
    void pictureFace();
    void missingPicturesKeepTheNoteVisible_data();
    void missingPicturesKeepTheNoteVisible();

    void splitBall();
    void lightEffects();
    void compose_data();
    void compose();
    void shapesDrawnAsThePainterDraws_data();
    void shapesDrawnAsThePainterDraws();
    void buttonShadedAsThePainterLaysIt_data();
    void buttonShadedAsThePainterLaysIt();
    void linesDrawnAsThePainterDraws_data();
    void linesDrawnAsThePainterDraws();
    void lightsDrawnAsThePainterDraws_data();
    void lightsDrawnAsThePainterDraws();
    void composeMixedRows();
    void buildsKeepTheirOwnPixels_data();
    void buildsKeepTheirOwnPixels();

    void resourcePictureSizes();
    void builtInSets_data();
    void builtInSets();

    void preview();
    void previewAtThePixelRatio_data();
    void previewAtThePixelRatio();
    void faceSheetMatchesItsSignature();

private:
    QTemporaryDir m_pictures;
};

void tst_NoteFaces::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    gApp::gAppLocalize();
    gWindow::gWinInit();
}

void tst_NoteFaces::cleanup()
{
    gNoteBuild_SetPictureSource({});
}

void tst_NoteFaces::headerHeight_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("height");
    QTest::newRow("header-off") << QStringLiteral("off") << 8;
    QTest::newRow("nothing-to-show") << QStringLiteral("empty") << 8;
    QTest::newRow("icon-only") << QStringLiteral("icon") << 34;
    QTest::newRow("icon-and-separator") << "icon-sep" << 38;
    QTest::newRow("every-row") << QStringLiteral("all") << 76;
    QTest::newRow("alarm-flag-without-alarm") << "alarm-off" << 28 + 6;
}

void tst_NoteFaces::headerHeight()
{
    QFETCH(QString, setup);
    QFETCH(int, height);
    cTheme theme = plainTheme(QStringLiteral("Aqua"));
    cNote note = quietNote();
    if (setup == QLatin1String("off")) {
        everyRow(theme, note);
        theme.headershow = false;
    } else if (setup == QLatin1String("empty")) {
        theme.headershow = theme.headerrecipientshow = theme.headerdatecreatedshow = true;
    } else if (setup == QLatin1String("icon")) {
        theme.headershow = theme.headericonshow = true;
    } else if (setup == QLatin1String("icon-sep")) {
        theme.headershow = theme.headericonshow = theme.headerseparatorshow = true;
    } else if (setup == QLatin1String("all")) {
        everyRow(theme, note);
    } else {
        theme.headershow = theme.headericonshow = theme.headeralarmshow = true;
    }
    QCOMPARE(gNoteBuild_HeaderHeight(&theme, &note), height);
    QCOMPARE(gNoteBuild_HeaderHeight(nullptr, &note), 8);
}

void tst_NoteFaces::headerRows_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("rows"); // sender, created, modified, alarm top, body, x0
    QTest::newRow("no-header") << QStringLiteral("none") << 11 << QList<int>{-1, -1, -1, -1, 19, 10};
    QTest::newRow("icon-only") << QStringLiteral("icon") << 9 << QList<int>{-1, -1, -1, -1, 45, 30};
    QTest::newRow("every-row") << QStringLiteral("all") << 11 << QList<int>{22, 34, 44, 49, 81, 30};
    QTest::newRow("unknown-origin-keeps-margin")
        << QStringLiteral("origin") << 9 << QList<int>{-1, -1, -1, -1, 45, 30};
}

void tst_NoteFaces::headerRows()
{
    QFETCH(QString, setup);
    QFETCH(int, size);
    QFETCH(QList<int>, rows);
    cTheme theme = plainTheme(QStringLiteral("Aqua"));
    theme.bodyfontsize = size;
    cNote note = quietNote();
    if (setup == QLatin1String("all"))
        everyRow(theme, note);
    if (setup == QLatin1String("icon") || setup == QLatin1String("origin"))
        theme.headershow = theme.headericonshow = true;
    if (setup == QLatin1String("origin"))
        note.Origin = QStringLiteral("X");
    const HeaderLayout layout = gNoteBuild_Layout(theme, note, 200);
    QCOMPARE(QList<int>({layout.senderBaseline, layout.createdBaseline, layout.modifiedBaseline,
                         layout.alarmTop, layout.bodyBaseline, layout.x0}),
             rows);
    QCOMPARE(layout.originIcon.isEmpty(), setup != QLatin1String("all") && setup != QLatin1String("icon"));
}

void tst_NoteFaces::senderStaysOnOneLine()
{
    cTheme theme = plainTheme(QStringLiteral("Aqua"));
    cNote note = quietNote();
    everyRow(theme, note);
    note.From = QString(300, QLatin1Char('W'));
    const HeaderLayout layout = gNoteBuild_Layout(theme, note, 160);
    QVERIFY(layout.senderChars > 1);
    QVERIFY(layout.senderChars < 30);
    // Drawing the whole name and only what fits give the same picture: nothing wraps onto the dates.
    auto render = [&](const QString &from) {
        cNote n = note;
        n.From = from;
        QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        gNoteBuild_DrawText(p, theme, n, true);
        return image;
    };
    QCOMPARE(render(note.From), render(note.From.left(layout.senderChars)));
}

void tst_NoteFaces::headerDatesWhole_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("icon");
    for (const char *locale : {"en_US", "de_DE"}) {
        QTest::addRow("%s-180-with-icon", locale) << locale << 180 << true;
        QTest::addRow("%s-180-without-icon", locale) << locale << 180 << false;
        QTest::addRow("%s-400", locale) << locale << 400 << true;
        QTest::addRow("%s-100", locale) << locale << 100 << true;
        QTest::addRow("%s-60", locale) << locale << 60 << true;
    }
}

// The date rows show the longest whole form of each date that fits in the header's font, drawn
// within the note's right margin.
void tst_NoteFaces::headerDatesWhole()
{
    QFETCH(QString, locale);
    QFETCH(int, width);
    QFETCH(bool, icon);
    PinnedZone berlin("Europe/Berlin");
    QLocale::setDefault(QLocale(locale));
    cTheme theme = plainTheme(QStringLiteral("Aqua"));
    theme.headershow = theme.headerdatecreatedshow = theme.headerdatemodifiedshow = true;
    theme.headericonshow = icon;
    cNote note = quietNote();
    note.DateCreated = QStringLiteral("2026-12-01 10:00:00");
    note.DateModified = QStringLiteral("2026-07-01 10:00:00");
    const HeaderLayout layout = gNoteBuild_Layout(theme, note, width);
    const QFontMetricsF small(detail::pixelFont(detail::screenFont(), 9, false, false));
    const auto fitting = [&](const QString &stored) {
        const QStringList forms{gWindow::gDate2Local(stored, 13), gWindow::gDate2Local(stored, 14),
                                gWindow::gDate2Local(stored, 11) + ' ' + gWindow::gDate2Local(stored, 21),
                                gWindow::gDate2Local(stored, 11)};
        for (const QString &form : forms) {
            if (small.horizontalAdvance(form) <= width - layout.x0 - 10)
                return form;
        }
        return QString();
    };
    QCOMPARE(layout.created, fitting(note.DateCreated));
    QCOMPARE(layout.modified, fitting(note.DateModified));
    if (width >= 100)
        QVERIFY(!layout.created.isEmpty() && !layout.modified.isEmpty());

    // Drawn on a picture wider than the note: no ink past the right margin of the date rows.
    QImage image(width + 60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        gNoteBuild_DrawText(p, theme, note, false, width, 1);
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int y = layout.createdBaseline - 10; y <= layout.modifiedBaseline + 3; ++y) {
        for (int x = width - 8; x < image.width(); ++x)
            QVERIFY2(qAlpha(image.pixel(x, y)) == 0,
                     qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
    }
}

void tst_NoteFaces::keptHeaderDatesMadeAgainOnlyWhenDue_data()
{
    QTest::addColumn<QString>("change"); // between two paints of the note
    QTest::addColumn<bool>("madeAgain");
    QTest::newRow("nothing") << QString() << false;
    // Lagos keeps Berlin's offset in December under another name: a date read again would say so.
    QTest::newRow("zone-of-the-same-offset") << "Africa/Lagos" << false;
    QTest::newRow("zone-of-another-offset") << "America/New_York" << true;
    QTest::newRow("narrower") << QStringLiteral("width") << true;
    QTest::newRow("created-date") << QStringLiteral("date") << true;
}

// A note keeps its header's date texts between paints: each paint of a note read its dates again
// and looked the zone up for every form of every date. They are made again when a date, the room
// for them or the zone's offset changed, and then say what a fresh reading says.
void tst_NoteFaces::keptHeaderDatesMadeAgainOnlyWhenDue()
{
    QFETCH(QString, change);
    QFETCH(bool, madeAgain);
    PinnedZone berlin("Europe/Berlin");
    cTheme theme = plainTheme(QStringLiteral("Aqua"));
    theme.headershow = theme.headerdatecreatedshow = theme.headerdatemodifiedshow = true;
    cNote note = quietNote();
    note.Message = QStringLiteral("text");
    note.DateCreated = QStringLiteral("2026-12-01 10:00:00");
    note.DateModified = QStringLiteral("2026-12-02 11:30:00");
    int width = 400;
    KeptText kept;
    auto paint = [&] {
        QImage image(width, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        gNoteBuild_DrawText(p, theme, note, false, width, 40, &kept);
        return image;
    };
    const QImage first = paint();
    const HeaderDates before = kept.dates;
    QVERIFY(before.created.made && before.modified.made);
    QCOMPARE(before.created.text, gNoteBuild_Layout(theme, note, width).created);

    std::optional<PinnedZone> elsewhere;
    if (change == QLatin1String("width"))
        width = 150;
    else if (change == QLatin1String("date"))
        note.DateCreated = QStringLiteral("2026-11-30 09:00:00");
    else if (!change.isEmpty())
        elsewhere.emplace(change.toLatin1());
    const QImage second = paint();
    const HeaderLayout fresh = gNoteBuild_Layout(theme, note, width);
    if (!madeAgain) {
        QCOMPARE(kept.dates.created.text, before.created.text);
        QCOMPARE(kept.dates.modified.text, before.modified.text);
        QCOMPARE(second, first);
        if (elsewhere) // the row tells apart: read again, the dates would differ
            QVERIFY(fresh.created != before.created.text);
        return;
    }
    QCOMPARE(kept.dates.created.text, fresh.created);
    QCOMPARE(kept.dates.modified.text, fresh.modified);
    QVERIFY(kept.dates.created.text != before.created.text);
    QVERIFY(second != first);
}

void tst_NoteFaces::keptHeaderRowsDrawnAsFresh_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("change"); // between two paints of the note
    QTest::addColumn<bool>("senderLaidOutAgain");
    QTest::newRow("nothing") << QStringLiteral("Anna Berg") << QString() << false;
    QTest::newRow("dates-in-another-offset") << QStringLiteral("Anna Berg") << "America/New_York" << false;
    QTest::newRow("renamed") << QStringLiteral("Anna Berg") << QStringLiteral("rename") << true;
    QTest::newRow("narrower-cuts-the-sender")
        << QString(60, QLatin1Char('W')) << QStringLiteral("width") << true;
    QTest::newRow("right-to-left") << QStringLiteral("שלום עולם (host)") << QString() << false;
    QTest::newRow("mixed-directions-narrower")
        << QStringLiteral("abc שלום 123 مرحبا xyz ").repeated(3) << QStringLiteral("width") << true;
    QTest::newRow("trailing-spaces") << QStringLiteral("Anna   ") << QString() << false;
    QTest::newRow("tab-drawn-as-it-stands") << QStringLiteral("Anna\tBerg") << QString() << false;
}

// A note keeps its header's rows laid out between paints: each paint shaped the sender and the
// dates again and measured the sender's cut. Drawn from what is kept, a row is pixel for pixel what
// a fresh paint draws, in either direction; it is laid out again when its text or its room
// changed, and only then.
void tst_NoteFaces::keptHeaderRowsDrawnAsFresh()
{
    QFETCH(QString, sender);
    QFETCH(QString, change);
    QFETCH(bool, senderLaidOutAgain);
    PinnedZone berlin("Europe/Berlin");
    cTheme theme = plainTheme(QStringLiteral("Color"));
    cNote note = quietNote();
    everyRow(theme, note);
    note.From = sender;
    note.DateCreated = QStringLiteral("2026-12-01 10:00:00");
    note.DateModified = QStringLiteral("2026-12-02 11:30:00");
    note.Message = QStringLiteral("text");
    int width = 400;
    KeptText kept;
    auto paint = [&](KeptText *from) {
        QImage image(width, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(250, 230, 120));
        QPainter p(&image);
        gNoteBuild_DrawText(p, theme, note, false, width, 40, from);
        return image;
    };
    QCOMPARE(paint(&kept), paint(nullptr));
    QVERIFY(kept.rows);
    const std::shared_ptr<const QTextLayout> senderLayout = kept.rows->sender.layout();
    QCOMPARE(!senderLayout, sender.contains(QLatin1Char('\t')));
    const QString created = kept.rows->created.text();
    QVERIFY(!created.isEmpty());

    std::optional<PinnedZone> elsewhere;
    if (change == QLatin1String("width"))
        width = 150;
    else if (change == QLatin1String("rename"))
        note.From = QStringLiteral("Bea Lund");
    else if (!change.isEmpty())
        elsewhere.emplace(change.toLatin1());
    QCOMPARE(paint(&kept), paint(nullptr));
    QCOMPARE(kept.rows->sender.layout() != senderLayout, senderLaidOutAgain);
    QCOMPARE(kept.rows->created.text() != created, !change.isEmpty() && change != QLatin1String("rename"));
}

void tst_NoteFaces::lockDrawnOverTheDot()
{
    cTheme theme = plainTheme(QStringLiteral("Aqua"));
    cNote note = quietNote();
    note.IsNew = true;
    note.Locked = true;
    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        gNoteBuild_DrawText(p, theme, note, true);
    }
    QImage expected(16, 16, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter p(&expected);
        p.drawImage(0, 0, BundleResources::picture(QStringLiteral("dotblue.png")));
        p.drawImage(0, 0, BundleResources::picture(QStringLiteral("lock.png")));
    }
    QCOMPARE(image.copy(100, 4, 16, 16), expected);
}

void tst_NoteFaces::separator_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("inset");
    QTest::addColumn<QList<int>>("whiteColumns");
    QTest::newRow("line") << "Line" << 40 << false << QList<int>{0, 1, 50, 98, 99};
    QTest::newRow("line-inset") << "LINE" << 40 << true << QList<int>{2, 3, 50, 96};
    QTest::newRow("dots") << "Dots" << 40 << false << QList<int>{2, 4, 96, 98};
    QTest::newRow("other-type") << "Wavy" << 40 << false << QList<int>{};
    QTest::newRow("too-low") << "Line" << 8 << false << QList<int>{};
}

void tst_NoteFaces::separator()
{
    QFETCH(QString, type);
    QFETCH(int, height);
    QFETCH(bool, inset);
    QFETCH(QList<int>, whiteColumns);
    QImage mask(100, 50, QImage::Format_RGB32);
    mask.fill(Qt::black);
    gNoteBuild_HeaderSeparator(mask, height, type, inset);
    QList<int> white;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (grey(mask, x, y) == 255) {
                QCOMPARE(y, height - 10);
                white << x;
            }
        }
    }
    for (int x : whiteColumns)
        QVERIFY2(white.contains(x), qPrintable(QString::number(x)));
    if (type == QLatin1String("LINE")) {
        QCOMPARE(white.first(), 2);
        QCOMPARE(white.last(), 96);
    }
    if (type == QLatin1String("Dots")) {
        for (int x : white)
            QCOMPARE(x % 2, 0);
        QVERIFY(!white.contains(0));
    }
    QCOMPARE(white.isEmpty(), whiteColumns.isEmpty());
}

// ---- body text ----

namespace {

QString repeated(const QString &unit, qsizetype length)
{
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += unit;
    text.truncate(length);
    return text;
}

// Lines of a plain layout of the text at the width: how the body wrapped before long runs got
// their breaks.
int plainLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (layout.createLine().isValid())
        layout.lineAt(layout.lineCount() - 1).setLineWidth(width);
    layout.endLayout();
    return layout.lineCount();
}

// One layout of the note's body, in nanoseconds. Each run begins the text with a number of its
// own, so no run finds the layout of another kept.
qint64 layoutTime(const QString &text, int maxHeight)
{
    static int runs = 0;
    const cTheme theme = plainTheme(QStringLiteral("Color"));
    cNote note = quietNote();
    const QString first = QString::number(++runs);
    note.Message = first + text.mid(first.size());
    const qint64 start = QuilletTest::threadCpuNs();
    const BodyExtent extent = gNoteBuild_Body(theme, note, 180, maxHeight);
    return extent.lines == 0 ? -1 : QuilletTest::threadCpuNs() - start;
}

} // namespace

void tst_NoteFaces::bodyWrapsAtTheEdge_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unbroken") << repeated(QStringLiteral("abcdefghij"), 3000);
    QTest::newRow("words") << repeated(QStringLiteral("lorem ipsum dolor "), 3000);
    QTest::newRow("long-run-among-words") << QStringLiteral("a few words first ") +
                                                 repeated(QStringLiteral("0123456789"), 900) +
                                                 QStringLiteral(" and some after");
    QTest::newRow("accents-in-a-long-run") << repeated(QStringLiteral("e\u0301a\u0308o"), 1500);
    QTest::newRow("run-of-64-kept-whole")
        << QStringLiteral("ab ") + repeated(QStringLiteral("x"), 64) + QStringLiteral(" cd");
}

void tst_NoteFaces::bodyWrapsAtTheEdge()
{
    // Long runs wrap between any two characters as before, only without the cost.
    QFETCH(QString, text);
    const cTheme theme = plainTheme(QStringLiteral("Color"));
    cNote note = quietNote();
    note.Message = text;
    const BodyExtent extent = gNoteBuild_Body(theme, note, 180);
    QVERIFY(!extent.cut);
    QFont font(theme.bodyfont);
    font.setPixelSize(theme.bodyfontsize);
    QCOMPARE(extent.lines, plainLines(text, font, 160));
}

void tst_NoteFaces::bodyLayoutGrowsLinearly_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("shortLength");
    QTest::addColumn<int>("maxHeight");
    // A screen-high note lays out what it shows; the tallest note lays out its whole text.
    QTest::newRow("unbroken-screen-high") << QStringLiteral("abcdefghij") << 100000 << 1000;
    QTest::newRow("words-screen-high") << "lorem ipsum " << 100000 << 1000;
    QTest::newRow("unbroken-tallest") << QStringLiteral("abcdefghij") << 5000 << kMaxBodyHeight;
    QTest::newRow("words-tallest") << "lorem ipsum " << 5000 << kMaxBodyHeight;
}

void tst_NoteFaces::bodyLayoutGrowsLinearly()
{
    QFETCH(QString, unit);
    QFETCH(int, shortLength);
    QFETCH(int, maxHeight);
    const QString shortText = repeated(unit, shortLength);
    const QString longText = repeated(unit, qsizetype(shortLength) * 10);
    layoutTime(shortText, maxHeight); // fonts and shaping warmed up
    // The fastest of five runs of each, taken in turn, so a busy moment of the machine touches both.
    qint64 shortTime = std::numeric_limits<qint64>::max();
    qint64 longTime = shortTime;
    for (int run = 0; run < 5; ++run) {
        shortTime = std::min(shortTime, layoutTime(shortText, maxHeight));
        longTime = std::min(longTime, layoutTime(longText, maxHeight));
    }
    QVERIFY(shortTime > 0 && longTime > 0);
    // Ten times the text: at most ten times the time, three times over for a busy machine. A
    // layout whose cost grows with the square of the length takes a hundred times as long.
    QVERIFY2(longTime < 30 * shortTime,
             qPrintable(QStringLiteral("%1 ms against %2 ms").arg(longTime / 1e6).arg(shortTime / 1e6)));
}

void tst_NoteFaces::longBodyIsCutWhereTheHeightEnds()
{
    const cTheme theme = plainTheme(QStringLiteral("Color"));
    cNote note = quietNote();
    note.Message = repeated(QStringLiteral("abcdefghij"), 1000000);
    const BodyExtent cut = gNoteBuild_Body(theme, note, 180, 300);
    QVERIFY(cut.cut);
    QVERIFY(cut.height <= 300);
    QVERIFY(cut.lines > 1);
    // The lines shown are the whole text's own: a shorter text of the same beginning breaks alike.
    note.Message = note.Message.left(3000);
    const BodyExtent beginning = gNoteBuild_Body(theme, note, 180, 300);
    QCOMPARE(beginning.lines, cut.lines);
    QCOMPARE(beginning.height, cut.height);
    // Too little room for even one line still shows the first.
    QCOMPARE(gNoteBuild_Body(theme, note, 180, 1).lines, 1);

    // The cut line ends in an ellipsis: the face differs from one drawn with room for all.
    note.Message = repeated(QStringLiteral("abcdefghij "), 200);
    QImage roomy(180, 2000, QImage::Format_ARGB32_Premultiplied);
    QImage cutShort = roomy;
    roomy.fill(Qt::white);
    cutShort.fill(Qt::white);
    {
        QPainter p(&roomy);
        gNoteBuild_DrawText(p, theme, note, false, 180, kMaxBodyHeight);
    }
    const BodyExtent shown = gNoteBuild_Body(theme, note, 180, 100);
    {
        QPainter p(&cutShort);
        gNoteBuild_DrawText(p, theme, note, false, 180, 100);
    }
    const int bodyTop = gNoteBuild_Layout(theme, note, 180).bodyBaseline - 12;
    const QRect lastShown(0, bodyTop, 180, shown.height + 12);
    QVERIFY(roomy.copy(lastShown) != cutShort.copy(lastShown));
    // Nothing is drawn below the last line shown.
    for (int y = bodyTop + shown.height + 14; y < cutShort.height(); ++y) {
        for (int x = 0; x < cutShort.width(); ++x)
            QCOMPARE(cutShort.pixel(x, y), qRgb(255, 255, 255));
    }
}

void tst_NoteFaces::bodyLaidOutForEachHeight_data()
{
    QTest::addColumn<int>("first");  // the height asked for first
    QTest::addColumn<int>("second"); // then this one, for the same text, font and width
    QTest::addColumn<bool>("cut");   // the second is cut
    QTest::newRow("taller-after-cut") << 50 << 3000 << false;
    QTest::newRow("shorter-after-whole") << 3000 << 50 << true;
    QTest::newRow("taller-after-whole") << 3000 << 4000 << false;
    QTest::newRow("shorter-after-cut") << 120 << 50 << true;
}

// The same text laid out for another height shows as many lines as that height holds, however it
// was laid out before.
void tst_NoteFaces::bodyLaidOutForEachHeight()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, cut);
    const cTheme theme = plainTheme(QStringLiteral("Color"));
    cNote note = quietNote();
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("%1 %2").arg(i).arg(qHash(QByteArray(QTest::currentDataTag())) % 1000);
    note.Message = lines.join(QLatin1Char('\n'));
    gNoteBuild_Body(theme, note, 180, first);
    const BodyExtent body = gNoteBuild_Body(theme, note, 180, second);
    QCOMPARE(body.cut, cut);
    if (cut) {
        QVERIFY(body.height <= second);
        QVERIFY(body.lines < 20);
    } else {
        QCOMPARE(body.lines, 20);
    }
}

void tst_NoteFaces::measuredBodyFollowsEveryInput_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("longer-message") << "longer-message";
    QTest::newRow("larger-font") << "larger-font";
    QTest::newRow("narrower") << QStringLiteral("narrower");
    QTest::newRow("lower-height") << "lower-height";
}

// A body's extent is kept once measured (the sizes worked out before the windows open are worked
// out again by the windows); every input the layout depends on gives a measure of its own.
void tst_NoteFaces::measuredBodyFollowsEveryInput()
{
    QFETCH(QString, change);
    cTheme theme = plainTheme(QStringLiteral("Color"));
    cNote note = quietNote();
    note.Message = QStringLiteral("alpha beta gamma\ndelta epsilon %1").arg(change.size());
    int width = 180;
    int height = 400;
    const BodyExtent before = gNoteBuild_Body(theme, note, width, height);
    QCOMPARE(before.lines, 2);
    QVERIFY(!before.cut);
    if (change == QLatin1String("longer-message"))
        note.Message += QStringLiteral("\niota\nkappa");
    else if (change == QLatin1String("larger-font"))
        theme.bodyfontsize = 24;
    else if (change == QLatin1String("narrower"))
        width = 70;
    else if (change == QLatin1String("lower-height"))
        height = 5;
    const BodyExtent after = gNoteBuild_Body(theme, note, width, height);
    if (change == QLatin1String("lower-height")) {
        QVERIFY(after.cut);
        QCOMPARE(after.lines, 1);
    } else if (change == QLatin1String("larger-font")) {
        QVERIFY(after.height > before.height);
    } else {
        QVERIFY(after.lines > before.lines);
        QVERIFY(after.height > before.height);
    }
    // Asked again, the same measure.
    const BodyExtent again = gNoteBuild_Body(theme, note, width, height);
    QCOMPARE(again.height, after.height);
    QCOMPARE(again.lines, after.lines);
    QCOMPARE(again.cut, after.cut);
}

void tst_NoteFaces::bodiesMeasuredOnWorkersAsHere_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta ").repeated(40);
    QString aroundAPart = QStringLiteral("x").repeated(4095) + QStringLiteral("\U0001F600 end");
    QTest::newRow("short") << QStringLiteral("one line") << QStringLiteral("DejaVu Sans") << 12 << false
                           << false;
    QTest::newRow("paragraphs-crlf") << QStringLiteral("first\r\nsecond\rthird\n\nfifth")
                                     << QStringLiteral("DejaVu Sans") << 12 << false << false;
    QTest::newRow("long-cut-by-height") << words << QStringLiteral("DejaVu Sans") << 12 << false << false;
    QTest::newRow("serif-bold-italic")
        << words.left(300) << QStringLiteral("DejaVu Serif") << 15 << true << true;
    QTest::newRow("large") << words.left(200) << QStringLiteral("DejaVu Sans") << 28 << false << false;
    QTest::newRow("one-long-word") << QStringLiteral("w").repeated(700) << QStringLiteral("DejaVu Sans") << 12
                                   << false << false;
    QTest::newRow("cjk") << QString::fromUtf8("\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b").repeated(30)
                         << QStringLiteral("DejaVu Sans") << 13 << false << false;
    QTest::newRow("surrogate-at-a-part-end")
        << aroundAPart << QStringLiteral("DejaVu Sans Mono") << 11 << false << false;
}

// Bodies measured on worker threads, with fonts worked out on this one, come out as this thread
// measures them for the window, each in its place: widths and heights vary from body to body, and
// there are enough for many chunks.
void tst_NoteFaces::bodiesMeasuredOnWorkersAsHere()
{
    QFETCH(QString, message);
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    cTheme theme = plainTheme(QStringLiteral("Color"));
    theme.bodyfont = family;
    theme.bodyfontsize = size;
    theme.bodyfontbold = bold;
    theme.bodyfontitalic = italic;
    struct Input
    {
        cNote note;
        int width;
        int height;
    };
    QList<Input> inputs;
    QList<BodyMeasure> measures;
    for (int i = 0; i < 150; ++i) {
        cNote note = quietNote();
        note.Message = message;
        const int width = 60 + (i * 37) % 400;
        const int height = 20 + (i * 53) % 500;
        measures << gNoteBuild_BodyMeasure(theme, note, width, height);
        inputs.append({note, width, height});
    }
    gNoteBuild_ForgetMeasured();
    const QList<BodyExtent> prepared = gNoteBuild_MeasureBodies(measures);
    gNoteBuild_ForgetMeasured();
    QCOMPARE(prepared.size(), inputs.size());
    bool someCut = false;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const BodyExtent here =
            gNoteBuild_Body(theme, inputs.at(i).note, inputs.at(i).width, inputs.at(i).height);
        QVERIFY2(here.height == prepared.at(i).height && here.lines == prepared.at(i).lines &&
                     here.cut == prepared.at(i).cut,
                 qPrintable(QStringLiteral("body %1: here %2 px, %3 lines; on a worker %4 px, %5 lines")
                                .arg(i)
                                .arg(here.height)
                                .arg(here.lines)
                                .arg(prepared.at(i).height)
                                .arg(prepared.at(i).lines)));
        someCut = someCut || here.cut;
    }
    if (message.size() > 1000)
        QVERIFY(someCut);
}

void tst_NoteFaces::textDrawnOnWorkersAsHere_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("translucent");
    QTest::newRow("every-header-row-ringing") << "every-row" << false;
    QTest::newRow("every-header-row-set") << "every-row-set" << true;
    QTest::newRow("new-from-the-server") << "new-server" << false;
    QTest::newRow("locked-and-new") << QStringLiteral("locked") << true;
    QTest::newRow("cut-long-body") << QStringLiteral("long") << false;
    QTest::newRow("cjk-serif-bold") << QStringLiteral("cjk") << true;
}

// The text of a note drawn on a worker thread is pixel for pixel what this thread draws, in
// pictures with and without alpha, icons and fonts included; a picture changed after the job
// began is drawn here again.
void tst_NoteFaces::textDrawnOnWorkersAsHere()
{
    QFETCH(QString, setup);
    QFETCH(bool, translucent);
    cTheme theme = plainTheme(QStringLiteral("Color"));
    cNote note = quietNote();
    note.Message = QStringLiteral("first line\nsecond line of the note");
    bool alarming = true;
    if (setup.startsWith(QLatin1String("every-row"))) {
        everyRow(theme, note);
        alarming = setup == QLatin1String("every-row");
    } else if (setup == QLatin1String("new-server")) {
        theme.headershow = theme.headericonshow = theme.headerrecipientshow = true;
        note.From = QStringLiteral("A sender with a name far too long for the row");
        note.Origin = QStringLiteral("S");
        note.IsNew = true;
    } else if (setup == QLatin1String("locked")) {
        note.Locked = true;
        note.IsNew = true;
    } else if (setup == QLatin1String("long")) {
        note.Message = QStringLiteral("many words on many lines ").repeated(200);
    } else if (setup == QLatin1String("cjk")) {
        theme.bodyfont = QStringLiteral("DejaVu Serif");
        theme.bodyfontbold = true;
        theme.bodyfontsize = 17;
        note.Message = QString::fromUtf8("\u4e00\u4e8c\u4e09 \u56db\u4e94\u516d").repeated(20);
    }
    const QImage::Format format = translucent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // Enough jobs for the workers to start, each its own width.
    struct One
    {
        QImage picture;
        int width;
        PreparedText job;
    };
    std::vector<One> all;
    for (int i = 0; i < 24; ++i) {
        QImage picture(140 + 4 * i, 160, format);
        picture.fill(translucent ? QColor(40, 120, 200, 128) : QColor(250, 230, 120));
        all.push_back({picture, picture.width(), {}});
    }
    for (One &one : all) {
        one.job = PreparedText::start([&one, &theme, &note, alarming] {
            return TextInputs{one.picture, &theme, &note, alarming, one.width, 100};
        });
    }
    for (One &one : all) {
        QTRY_VERIFY_WITH_TIMEOUT(one.job.isDrawn(), 20000);
        const QImage drawn = one.job.take(one.picture, note, alarming, one.width, 100);
        QVERIFY(!drawn.isNull());
        QImage here = one.picture;
        {
            QPainter g(&here);
            gNoteBuild_DrawText(g, theme, note, alarming, one.width, 100);
        }
        QCOMPARE(drawn, here);
        QVERIFY(one.job.isEmpty());
    }
    // Begun for a picture that changed since: not handed out.
    QImage picture(150, 160, format);
    picture.fill(Qt::white);
    std::vector<PreparedText> jobs(20);
    for (PreparedText &job : jobs)
        job = PreparedText::start([&] { return TextInputs{picture, &theme, &note, alarming, 150, 100}; });
    QTRY_VERIFY_WITH_TIMEOUT(jobs.front().isDrawn(), 20000);
    picture.fill(Qt::black);
    QVERIFY(jobs.front().take(picture, note, alarming, 150, 100).isNull());
    QVERIFY(jobs.back().take(picture, note, !alarming, 150, 100).isNull());
    // Paused (the windows of an opening being made), nothing is gathered or drawn; resumed, the
    // jobs go in order.
    PreparedText::pause(true);
    bool gathered = false;
    for (PreparedText &job : jobs) {
        job = PreparedText::start([&] {
            gathered = true;
            return TextInputs{picture, &theme, &note, alarming, 150, 100};
        });
    }
    QVERIFY(!jobs.front().isDrawn());
    QVERIFY(!gathered);
    QVERIFY(jobs.front().take(picture, note, alarming, 150, 100).isNull());
    PreparedText::pause(false);
    QVERIFY(gathered);
    QTRY_VERIFY_WITH_TIMEOUT(jobs.back().isDrawn(), 20000);
    QVERIFY(!jobs.back().take(picture, note, alarming, 150, 100).isNull());
}

void tst_NoteFaces::heldBodyDrawnOnlyWhereItServes_data()
{
    QTest::addColumn<QString>("change"); // what changed between the height's layout and the drawing
    QTest::newRow("nothing") << "";
    QTest::newRow("message") << QStringLiteral("message");
    QTest::newRow("width") << QStringLiteral("width");
    QTest::newRow("font-size") << "font-size";
    QTest::newRow("bold") << QStringLiteral("bold");
    QTest::newRow("italic") << QStringLiteral("italic");
    QTest::newRow("lower-height") << "lower-height";
}

// A note keeps the body laid out for its height until its text is drawn; drawn from that layout the
// text is what a fresh layout draws, and a layout that no longer serves (the text, width, font or
// height changed meanwhile) is not drawn from.
void tst_NoteFaces::heldBodyDrawnOnlyWhereItServes()
{
    QFETCH(QString, change);
    cTheme theme = plainTheme(QStringLiteral("Color"));
    cNote note = quietNote();
    // A text of its own per row: a text measured before is known without a layout.
    note.Message = QStringLiteral("one two three four five six seven\neight nine ten ") +
                   QString::fromLatin1(QTest::currentDataTag());
    int width = 180;
    int height = 200;
    gNoteBuild_Body(theme, note, width, height);
    const BodyHold held = gNoteBuild_KeptBody(theme, note, width, height);
    QVERIFY(held);
    if (change == QLatin1String("message"))
        note.Message = QStringLiteral("something else entirely");
    else if (change == QLatin1String("width"))
        width = 90;
    else if (change == QLatin1String("font-size"))
        theme.bodyfontsize = 20;
    else if (change == QLatin1String("bold"))
        theme.bodyfontbold = true;
    else if (change == QLatin1String("italic"))
        theme.bodyfontitalic = true;
    else if (change == QLatin1String("lower-height"))
        height = 20;
    // Other notes' bodies in between: nothing of this note's is left in the layouts kept for reuse.
    for (int i = 0; i < 40; ++i) {
        cNote other = quietNote();
        other.Message = QStringLiteral("note %1 ").arg(i) + QString::fromLatin1(QTest::currentDataTag());
        gNoteBuild_Body(theme, other, width, height);
    }
    auto draw = [&](const BodyHold &hold) {
        QImage image(width, height + 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter g(&image);
        KeptText kept{hold, {}, {}};
        gNoteBuild_DrawText(g, theme, note, false, width, height, &kept);
        return image;
    };
    QCOMPARE(draw(held), draw({}));
}

void tst_NoteFaces::paragraphsReadInTheirOwnDirection_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("hebrew-latin-arabic") << QStringLiteral("שלום עולם abc 123 مرحبا");
    QTest::newRow("latin-then-arabic") << QStringLiteral("abc def 12\nمرحبا بالعالم 34 xyz");
    QTest::newRow("hebrew-then-latin") << QStringLiteral("שלום עולם\nThe quick fox, שלום");
    QTest::newRow("digits-alone") << QStringLiteral("123 456 (789)");
    QTest::newRow("hebrew-wrapping") << QStringLiteral("שלום עולם abc ").repeated(6);
    QTest::newRow("hebrew-cut-short") << QStringLiteral("שלום עולם abc ").repeated(40);
}

// Each paragraph of a note's body reads in its own direction, as the note's editor (a text
// document) shows it: a paragraph that begins in a right-to-left script is laid out from the right
// edge, right to left, however the paragraphs around it read; one of digits and signs reads left
// to right. Line for line, the face's ink stands where the editor's does.
void tst_NoteFaces::paragraphsReadInTheirOwnDirection()
{
    QFETCH(QString, message);
    cTheme theme = plainTheme(QStringLiteral("Aqua"));
    theme.bodyfont = QStringLiteral("DejaVu Sans");
    cNote note = quietNote();
    note.Message = message;
    const int width = 300;
    const int bodyHeight = 120;
    const int baseline = gNoteBuild_Layout(theme, note, width).bodyBaseline;
    QImage face(width, bodyHeight + baseline + 20, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        gNoteBuild_DrawText(p, theme, note, false, width, bodyHeight);
    }
    const BodyExtent extent = gNoteBuild_Body(theme, note, width, bodyHeight);
    // The editor's document, the body's wrap width wide.
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(detail::pixelFont(theme.bodyfont, theme.bodyfontsize, false, false));
    document.setPlainText(message);
    document.setTextWidth(width - 20);
    QImage edited(width - 20, int(document.size().height()) + 4, QImage::Format_ARGB32_Premultiplied);
    edited.fill(Qt::transparent);
    {
        QPainter p(&edited);
        document.drawContents(&p);
    }
    // The columns inked in each line, the lines found by the document's own layout.
    struct LineInk
    {
        int top, bottom;
        QList<int> columns;
    };
    QList<LineInk> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const qreal blockTop = document.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.append({int(blockTop + line.y()), int(blockTop + line.y() + line.height()), {}});
        }
    }
    QVERIFY(lines.size() >= extent.lines);
    const auto columnsOf = [](const QImage &image, int x0, int top, int bottom) {
        QList<int> columns;
        for (int x = 0; x + x0 < image.width(); ++x) {
            for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
                if (qAlpha(image.pixel(x + x0, y)) > 96) {
                    columns.append(x);
                    break;
                }
            }
        }
        return columns;
    };
    // The face's first line starts an ascent above the body's baseline, its lines as tall as the
    // document's.
    const int lineTop = baseline - int(std::round(QFontMetricsF(document.defaultFont()).ascent()));
    for (int i = 0; i < extent.lines; ++i) {
        if (extent.cut && i == extent.lines - 1)
            break; // the cut line ends in its own way
        const LineInk &line = lines.at(i);
        const QList<int> there = columnsOf(edited, 0, line.top, line.bottom);
        const QList<int> here = columnsOf(face, 10, lineTop + line.top, lineTop + line.bottom);
        QVERIFY2(!there.isEmpty(), qPrintable(QStringLiteral("line %1 empty in the editor").arg(i)));
        QCOMPARE(here, there);
    }
}

void tst_NoteFaces::windowImageInOnePassAsComposed_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("changes");
    // Each row builds its looks one after another: what is kept for one (its mask among them) must
    // not serve the next where they differ.
    const struct
    {
        const char *type, *changes;
    } cases[] = {
        {"Aqua", "|light=0|light=1;border|light=2;border|light=3|light=4;border|torn|torn;dots|dots|"
                 "border;see-through-border|collapsed|collapsed;light=1|light=1;torn|light=4;torn"},
        {"Bevel", "|transparency=90|dots|collapsed"},
        {"Border", "transparency=-40|transparency=45|transparency=45;border|light=0;border|light=3|"
                   "light=3;transparency=-100|light=2;transparency=30|light=4;transparency=-40;border|"
                   "collapsed"},
        {"Button", "|dots|collapsed"},
        {"Candy", "transparency=30|transparency=60|see-through-colour|collapsed"},
        {"Color", "|light=2|light=4|light=0|light=3|collapsed"},
        {"Emboss", "|dots"},
        {"Empty", "|hovered|dots;hovered|dots"},
        {"Glass", "|dots|collapsed"},
        {"Imprint", "|dots"},
        {"Leopard", "|collapsed|noheader"},
        {"List", "|size=30|noheader|collapsed|see-through-bands|dots"},
        {"Note", "|torn|size=20|dots"},
        {"Paper", "|dots|collapsed"},
        {"Picture", "light=1|light=0;scale|scale|puzzle"},
        {"Socks", "light=4||collapsed"},
        {"Stripes", "dots|"},
        {"Marble", ""},
    };
    for (const auto &c : cases)
        QTest::newRow(c.type) << QString::fromLatin1(c.type)
                              << QString::fromLatin1(c.changes).split(QLatin1Char('|'));
}

// The window image a note shows is made in one pass, without a face and a mask: pixel for pixel
// what composing the face and mask its builder draws makes, for every sticky type and effect, at
// sizes small and large and at pixel ratios whole and not.
void tst_NoteFaces::windowImageInOnePassAsComposed()
{
    QFETCH(QString, type);
    QFETCH(QStringList, changes);
    QString picturePath;
    if (type == QLatin1String("Picture")) {
        QImage picture(90, 70, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 255));
        picturePath = QDir::temp().filePath(QStringLiteral("onepass-picture.png"));
        QVERIFY(picture.save(picturePath));
    }
    struct Look
    {
        QString change;
        cTheme theme;
        cNote note;
        bool hovered;
    };
    std::vector<Look> looks;
    for (const QString &change : std::as_const(changes)) {
        cTheme theme = plainTheme(type);
        cNote note = quietNote();
        everyRow(theme, note);
        theme.stickypicturepath = picturePath;
        const QStringList items = change.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const auto has = [&](const char *item) {
            return items.contains(QLatin1String(item));
        };
        theme.headerseparatortype = has("dots") ? QStringLiteral("Dots") : QStringLiteral("Line");
        theme.stickytornedges = has("torn");
        theme.stickyborder = has("border");
        theme.headershow = !has("noheader");
        theme.stickypuzzleeffect = has("puzzle");
        theme.stickyscalewidth = theme.stickyscaleheight = has("scale");
        note.Collapsed = has("collapsed");
        for (const QString &item : items) {
            if (item.startsWith(QLatin1String("light="))) {
                theme.stickylighteffect = true;
                theme.stickylighteffecttype = item.mid(6).toInt();
            } else if (item.startsWith(QLatin1String("transparency="))) {
                theme.stickytransparancy = item.mid(13).toInt();
            } else if (item.startsWith(QLatin1String("size="))) {
                theme.bodyfontsize = item.mid(5).toInt();
            }
        }
        if (has("see-through-border"))
            theme.stickybordercolor = QColor(0, 0, 0, 90);
        if (has("see-through-colour"))
            theme.stickycolor.setAlpha(120);
        if (has("see-through-bands"))
            theme.stickycolorbottom.setAlpha(100);
        looks.push_back({change, theme, note, has("hovered")});
    }
    // The looks one after another at each size and ratio: what is kept for one must not serve the
    // next.
    for (const QSize size : {QSize(160, 120), QSize(61, 25), QSize(352, 300)}) {
        for (const double ratio : {1.0, 1.25, 2.0}) {
            for (const Look &look : looks) {
                const cTheme &theme = look.theme;
                const cNote &note = look.note;
                const bool hovered = look.hovered;
                const QString &change = look.change;
                const int height = note.Collapsed ? 24 : size.height();
                const QSize pixels = gNoteBuild_ScaledSize(size.width(), height, ratio);
                QImage face = gNoteBuild_NewFace(pixels.width(), pixels.height(), ratio);
                QImage mask = gNoteBuild_NewMask(pixels.width(), pixels.height(), ratio);
                gNoteBuildFace(face, mask, theme, note, hovered);
                const QImage composed = gNoteBuild_Compose(face, mask);
                const QImage window =
                    gNoteBuild_Window(theme, note, pixels.width(), pixels.height(), ratio, hovered);
                const QByteArray where = QStringLiteral("\"%1\" %2x%3 at %4")
                                             .arg(change)
                                             .arg(size.width())
                                             .arg(height)
                                             .arg(ratio)
                                             .toUtf8();
                QVERIFY2(window.format() == composed.format(), where.constData());
                QCOMPARE(window.devicePixelRatio(), ratio);
                QVERIFY2(window == composed, where.constData());
                QVERIFY2(gNoteBuild_WindowShared(theme, note, pixels.width(), pixels.height(), ratio,
                                                 hovered) == composed,
                         where.constData());
            }
        }
    }
}

void tst_NoteFaces::facesBuiltAtThePixelRatio_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("change");
    QTest::addColumn<double>("ratio");
    const struct
    {
        const char *type, *change;
    } cases[] = {{"Aqua", "dots"},      {"Aqua", "torn;border"},
                 {"Aqua", "light=1"},   {"Bevel", ""},
                 {"Border", "border"},  {"Button", ""},
                 {"Candy", ""},         {"Color", "light=3"},
                 {"Emboss", ""},        {"Empty", "hovered"},
                 {"Glass", ""},         {"Imprint", ""},
                 {"Leopard", ""},       {"List", ""},
                 {"Note", "torn"},      {"Paper", ""},
                 {"Socks", "light=4"},  {"Stripes", ""},
                 {"Border", "light=0"}, {"Color", "light=2"}};
    for (const double ratio : {1.5, 2.0, 1.25}) {
        for (const auto &c : cases)
            QTest::addRow("%s%s%s-at-%g", c.type, *c.change ? "-" : "", c.change, ratio)
                << QString::fromLatin1(c.type) << QString::fromLatin1(c.change) << ratio;
    }
}

// At a device pixel ratio (1.5 for a screen at 150 %) a face is built in that many pixels to each
// of the note's, its every length scaled, and tells the ratio: brought back to the note's size it
// is the face built at 1, corners, borders, edges and header rule in their places (a face built at
// 1 and stretched by the window system was soft, one built at the larger size as if the note were
// larger had small corners, thin borders and its rule too high). The rule under the header covers
// whole rows of the larger picture, every pixel of them clear.
void tst_NoteFaces::facesBuiltAtThePixelRatio()
{
    QFETCH(QString, type);
    QFETCH(QString, change);
    QFETCH(double, ratio);
    cTheme theme = plainTheme(type);
    theme.headershow = theme.headerrecipientshow = theme.headerseparatorshow = true;
    theme.headerseparatortype =
        change.contains(QLatin1String("dots")) ? QStringLiteral("Dots") : QStringLiteral("Line");
    theme.stickytornedges = change.contains(QLatin1String("torn"));
    theme.stickyborder = change.contains(QLatin1String("border"));
    if (const qsizetype at = change.indexOf(QLatin1String("light=")); at >= 0) {
        theme.stickylighteffect = true;
        theme.stickylighteffecttype = change.mid(at + 6, 1).toInt();
    }
    const bool hovered = change.contains(QLatin1String("hovered"));
    cNote note = quietNote();
    note.From = QStringLiteral("Anna");
    // A size the ratios take to whole pixels.
    const int w = 200, h = 128;
    const Built one = build(theme, note, w, h, hovered);
    const QSize pixels = gNoteBuild_ScaledSize(w, h, ratio);
    QImage face = gNoteBuild_NewFace(pixels.width(), pixels.height(), ratio);
    QImage mask = gNoteBuild_NewMask(pixels.width(), pixels.height(), ratio);
    gNoteBuildFace(face, mask, theme, note, hovered);
    QCOMPARE(face.size(), pixels);
    QCOMPARE(mask.size(), pixels);
    QCOMPARE(face.devicePixelRatio(), ratio);
    QCOMPARE(mask.devicePixelRatio(), ratio);
    const QImage window = gNoteBuild_Compose(face, mask);
    QCOMPARE(window.devicePixelRatio(), ratio);

    // Each pixel of the note, read at its middle in the larger pictures, is what the face at 1
    // shows there or a pixel beside it (an edge's shading falls a little otherwise); the grain a
    // mask is tiled with ("Note", "Socks") is a texture, alike as 10 x 10 blocks of it are. (Built
    // as if the note were larger, the corners, borders, edges and rule of most faces are dozens to
    // thousands of pixels off.)
    const auto distance = [](QRgb a, QRgb b) {
        return std::max(
            {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    const auto far = [&](const QImage &atOne, const QImage &larger) {
        int count = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u < 0 || v < 0 || u >= w || v >= h)
                            continue;
                        const QPoint middle(std::min(larger.width() - 1, int((u + 0.5) * ratio)),
                                            std::min(larger.height() - 1, int((v + 0.5) * ratio)));
                        near = distance(atOne.pixel(x, y), larger.pixel(middle)) <= 48;
                    }
                }
                count += near ? 0 : 1;
            }
        }
        return count;
    };
    const auto farBlocks = [&](const QImage &atOne, const QImage &larger) {
        const QImage back = larger.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int count = 0;
        for (int by = 0; by + 10 <= h; by += 10) {
            for (int bx = 0; bx + 10 <= w; bx += 10) {
                int a = 0, b = 0;
                for (int y = by; y < by + 10; ++y)
                    for (int x = bx; x < bx + 10; ++x) {
                        a += qGray(atOne.pixel(x, y));
                        b += qGray(back.pixel(x, y));
                    }
                count += std::abs(a - b) > 100 * 24 ? 1 : 0;
            }
        }
        return count;
    };
    const bool grain = type == QLatin1String("Note") || type == QLatin1String("Socks");
    const int faceOff = far(one.face, face);
    const int maskOff = grain ? farBlocks(one.mask, mask) : far(one.mask, mask);
    QVERIFY2(faceOff <= w * h / 1000,
             qPrintable(QStringLiteral("face: %1 pixels far from the face at 1").arg(faceOff)));
    // (The shading of a small round notch, List's, falls otherwise at another size.)
    QVERIFY2(maskOff <= (grain ? 0 : w * h / 400),
             qPrintable(QStringLiteral("mask: %1 far from the mask at 1").arg(maskOff)));

    // The rule: whole rows, clear from its start to its end, or a clear run for every dot; the
    // rows beside it as the face at 1 has them beside its rule (the Leopard draws none).
    if (type == QLatin1String("Leopard"))
        return;
    const bool dots = theme.headerseparatortype == QLatin1String("Dots");
    const int rule = gNoteBuild_HeaderHeight(&theme, &note) - 10;
    const int top = qRound(rule * ratio), bottom = std::max(top + 1, qRound((rule + 1) * ratio));
    const int from = qRound(6 * ratio), to = pixels.width() - qRound(6 * ratio);
    const auto clearRuns = [](const QImage &picture, int y, int x0, int x1, int *clear) {
        int runs = 0;
        *clear = 0;
        for (int x = x0; x < x1; ++x) {
            const bool isClear = qGray(picture.pixel(x, y)) == 255;
            *clear += isClear ? 1 : 0;
            runs += isClear && (x == x0 || qGray(picture.pixel(x - 1, y)) != 255) ? 1 : 0;
        }
        return runs;
    };
    for (int y = top; y < bottom; ++y) {
        int clear = 0;
        const int runs = clearRuns(mask, y, from, to, &clear);
        if (dots) {
            const int dotsAtOne = clearRuns(one.mask, rule, 6, w - 6, &clear);
            QVERIFY2(std::abs(runs - dotsAtOne) <= 1,
                     qPrintable(QStringLiteral("row %1: %2 dots of %3").arg(y).arg(runs).arg(dotsAtOne)));
        } else {
            QVERIFY2(clear == to - from,
                     qPrintable(QStringLiteral("row %1: %2 clear of %3").arg(y).arg(clear).arg(to - from)));
        }
    }
    for (const int y : {top - 1, bottom}) {
        int clear = 0, clearAtOne = 0;
        clearRuns(mask, y, from, to, &clear);
        clearRuns(one.mask, y < top ? rule - 1 : rule + 1, 6, w - 6, &clearAtOne);
        if (clearAtOne == 0)
            QVERIFY2(clear == 0,
                     qPrintable(QStringLiteral("row %1 beside the rule: %2 clear").arg(y).arg(clear)));
    }
}

void tst_NoteFaces::faces_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("collapsed");
    QTest::addColumn<QString>("picture"); // "mask" or "face"
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");

    const QSize s(160, 100);
    auto g = [](int v) {
        return QColor(v, v, v);
    };
    QTest::newRow("border-0") << "Border"
                              << "transparency=0" << s << false << "mask" << QPoint(80, 50) << g(127);
    QTest::newRow("border--40") << "Border"
                                << "transparency=-40" << s << false << "mask" << QPoint(80, 50) << g(77);
    QTest::newRow("border-90") << "Border"
                               << "transparency=90" << s << false << "mask" << QPoint(80, 50) << g(241);
    QTest::newRow("border-1000") << "Border"
                                 << "transparency=1000" << s << false << "mask" << QPoint(80, 50) << g(255);
    QTest::newRow("border-rim") << "Border"
                                << "border;transparency=90" << s << false << "mask" << QPoint(80, 1) << g(0);
    QTest::newRow("candy-0") << "Candy"
                             << "transparency=0" << s << false << "mask" << QPoint(80, 50) << g(0);
    QTest::newRow("candy-30") << "Candy"
                              << "transparency=30" << s << false << "mask" << QPoint(80, 50) << g(85);
    QTest::newRow("candy-45") << "Candy"
                              << "transparency=45" << s << false << "mask" << QPoint(80, 50) << g(127);
    QTest::newRow("candy-90") << "Candy"
                              << "transparency=90" << s << false << "mask" << QPoint(80, 50) << g(255);
    QTest::newRow("candy--40") << "Candy"
                               << "transparency=-40" << s << false << "mask" << QPoint(80, 50) << g(0);
    QTest::newRow("bevel") << "Bevel"
                           << "transparency=0" << s << false << "mask" << QPoint(80, 50) << g(51);
    QTest::newRow("paper-corner") << "Paper"
                                  << "" << s << false << "mask" << QPoint(0, 0) << g(0);
    QTest::newRow("paper-last") << "Paper"
                                << "" << s << false << "mask" << QPoint(159, 99) << g(0);
    QTest::newRow("paper-inside") << "Paper"
                                  << "" << s << false << "mask" << QPoint(1, 1) << g(127);
    QTest::newRow("list-collapsed-11")
        << "List"
        << "" << QSize(160, 25) << true << "face" << QPoint(5, 11) << QColor(200, 60, 40);
    QTest::newRow("list-collapsed-12")
        << "List"
        << "" << QSize(160, 25) << true << "face" << QPoint(5, 12) << QColor(0, 96, 192);
    QTest::newRow("list-collapsed-23")
        << "List"
        << "" << QSize(160, 25) << true << "face" << QPoint(5, 23) << QColor(0, 96, 192);
    QTest::newRow("list-collapsed-24")
        << "List"
        << "" << QSize(160, 25) << true << "face" << QPoint(5, 24) << QColor(200, 60, 40);
    QTest::newRow("list-before-14") << "List"
                                    << "" << s << false << "face" << QPoint(20, 13) << QColor(200, 60, 40);
    QTest::newRow("list-stripe-14") << "List"
                                    << "" << s << false << "face" << QPoint(20, 14) << QColor(0, 96, 192);
    QTest::newRow("list-notch") << "List"
                                << "" << s << false << "mask" << QPoint(0, 20) << g(255);
    QTest::newRow("list-no-notch-small-font") << "List"
                                              << "size=5" << s << false << "mask" << QPoint(0, 17) << g(0);
    QTest::newRow("stripes-0") << "Stripes"
                               << "" << s << false << "face" << QPoint(50, 0) << g(240);
    QTest::newRow("stripes-1") << "Stripes"
                               << "" << s << false << "face" << QPoint(50, 1) << g(240);
    QTest::newRow("stripes-2") << "Stripes"
                               << "" << s << false << "face" << QPoint(50, 2) << g(236);
    QTest::newRow("stripes-3") << "Stripes"
                               << "" << s << false << "face" << QPoint(50, 3) << g(236);
    // Without a header the first baseline is at 20; its rule runs 3 pixels below it.
    QTest::newRow("note-rule-under-first-line")
        << "Note"
        << "" << QSize(160, 41) << false << "face" << QPoint(0, 23) << QColor(0x37, 0x75, 0xd7);
    QTest::newRow("note-no-rule-through-first-line")
        << "Note"
        << "" << QSize(160, 41) << false << "face" << QPoint(0, 20) << g(255);
    QTest::newRow("note-no-rule-low") << "Note"
                                      << "" << QSize(160, 20) << false << "face" << QPoint(100, 18) << g(255);
    QTest::newRow("note-margin") << "Note"
                                 << "" << QSize(160, 41) << false << "face" << QPoint(5, 0)
                                 << QColor(255, 0, 0);
    QTest::newRow("empty-clear") << "Empty"
                                 << "" << s << false << "mask" << QPoint(80, 50) << g(255);
    QTest::newRow("empty-hovered") << "Empty"
                                   << "hover" << s << false << "mask" << QPoint(80, 50) << g(187);
    QTest::newRow("empty-hovered-corner") << "Empty"
                                          << "hover" << s << false << "mask" << QPoint(0, 0) << g(255);
    QTest::newRow("aqua-centre") << "Aqua"
                                 << "" << s << false << "mask" << QPoint(80, 50) << g(0);
    QTest::newRow("aqua-edge") << "Aqua"
                               << "" << s << false << "mask" << QPoint(80, 0) << g(0);
    QTest::newRow("aqua-corner") << "Aqua"
                                 << "" << s << false << "mask" << QPoint(0, 0) << g(255);
    QTest::newRow("aqua-top-colour") << "Aqua"
                                     << "" << s << false << "face" << QPoint(80, 0) << QColor(0, 128, 255);
    QTest::newRow("leopard-dark-line") << "Leopard"
                                       << "header" << s << false << "face" << QPoint(80, 34) << g(64);
    QTest::newRow("color-low-saturation")
        << "Color"
        << "pale" << s << false << "face" << QPoint(1, 50) << QColor::fromHsvF(0.5, 0.0, 0.8);
}

void tst_NoteFaces::faces()
{
    QFETCH(QString, type);
    QFETCH(QString, change);
    QFETCH(QSize, size);
    QFETCH(bool, collapsed);
    QFETCH(QString, picture);
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);
    cTheme theme = plainTheme(type);
    cNote note = quietNote();
    note.Collapsed = collapsed;
    bool hovered = false;
    for (const QString &item : change.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (item.startsWith(QLatin1String("transparency=")))
            theme.stickytransparancy = item.mid(13).toInt();
        else if (item == QLatin1String("border"))
            theme.stickyborder = true;
        else if (item.startsWith(QLatin1String("size=")))
            theme.bodyfontsize = item.mid(5).toInt();
        else if (item == QLatin1String("hover"))
            hovered = true;
        else if (item == QLatin1String("header"))
            theme.headershow = theme.headericonshow = true; // header height 34
        else if (item == QLatin1String("pale"))
            theme.stickycolor = QColor::fromHsvF(0.5, 0.1, 0.8);
    }
    const Built b = build(theme, note, size.width(), size.height(), hovered);
    const QColor actual =
        QColor(picture == QLatin1String("mask") ? b.mask.pixel(point) : b.face.pixel(point));
    if (type == QLatin1String("Color")) {
        // The rim is a paler shade, never black.
        QVERIFY2(actual.value() > 150, qPrintable(actual.name()));
        QVERIFY(std::abs(actual.red() - expected.red()) <= 3);
        return;
    }
    QCOMPARE(actual.name(), expected.name());
}

void tst_NoteFaces::freshPicturesStayWhite_data()
{
    QTest::addColumn<QString>("type");
    for (const StickyType &type : kStickyTypes)
        QTest::newRow(type.name) << QString::fromLatin1(type.name);
}

// Fresh pictures of one size share one white picture until drawn on: no builder may draw into it.
void tst_NoteFaces::freshPicturesStayWhite()
{
    QFETCH(QString, type);
    cTheme theme = plainTheme(type);
    cNote note = quietNote();
    everyRow(theme, note);
    note.Message = QStringLiteral("text");
    const Built built = build(theme, note, 160, 100);
    QVERIFY(!built.face.isNull());
    QImage white(160, 100, QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(gNoteBuild_NewFace(160, 100), white);
    QCOMPARE(gNoteBuild_NewMask(160, 100), white);
    const Built again = build(theme, note, 160, 100);
    QCOMPARE(again.face, built.face);
    QCOMPARE(again.mask, built.mask);
}

void tst_NoteFaces::sharedFaceIsTheNotesOwn_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("second"); // how the second note differs from the first
    QTest::newRow("aqua-same") << "Aqua"
                               << "";
    QTest::newRow("aqua-theme-colour") << "Aqua"
                                       << "colour";
    QTest::newRow("aqua-theme-edited-in-place") << "Aqua"
                                                << "border";
    QTest::newRow("aqua-header-row") << "Aqua"
                                     << "sender";
    QTest::newRow("color-collapsed") << "Color"
                                     << "collapsed";
    QTest::newRow("border-size") << "Border"
                                 << "size";
    QTest::newRow("empty-hovered") << "Empty"
                                   << "hover";
    QTest::newRow("glass-same") << "Glass"
                                << "";
}

// Notes that look alike share one face build; what a note gets is always the face built for it
// alone, also when the theme, its header, its size, its state or the pointer differ.
void tst_NoteFaces::sharedFaceIsTheNotesOwn()
{
    QFETCH(QString, type);
    QFETCH(QString, second);
    cTheme theme = plainTheme(type);
    // A header whose height the separator shows, and a light effect a collapsed note leaves out.
    theme.headershow = theme.headerrecipientshow = theme.headerseparatorshow = true;
    theme.headerseparatortype = QStringLiteral("Line");
    theme.stickylighteffect = true;
    cNote note = quietNote();
    QSize size(170, 110);
    bool hovered = false;
    const auto shared = [](const cTheme &t, const cNote &n, QSize s, bool hover) {
        Built b{gNoteBuild_NewFace(s.width(), s.height()), gNoteBuild_NewMask(s.width(), s.height())};
        gNoteBuildFaceShared(b.face, b.mask, t, n, hover);
        return b;
    };
    const Built first = shared(theme, note, size, hovered);
    const Built own = build(theme, note, size.width(), size.height(), hovered);
    QCOMPARE(first.face, own.face);
    QCOMPARE(first.mask, own.mask);

    if (second == QLatin1String("colour"))
        theme.stickycolortop = QColor(250, 200, 0);
    else if (second == QLatin1String("border"))
        theme.stickyborder = true;
    else if (second == QLatin1String("sender"))
        note.From = QStringLiteral("Bob");
    else if (second == QLatin1String("collapsed"))
        note.Collapsed = true;
    else if (second == QLatin1String("size"))
        size = QSize(170, 140);
    else if (second == QLatin1String("hover"))
        hovered = true;
    const Built again = shared(theme, note, size, hovered);
    const Built alone = build(theme, note, size.width(), size.height(), hovered);
    QCOMPARE(again.face, alone.face);
    QCOMPARE(again.mask, alone.mask);
    if (!second.isEmpty())
        QVERIFY(again.face != first.face || again.mask != first.mask);
}

void tst_NoteFaces::unknownTypeDrawnAsDefault_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("unknown-name") << "Marble";
    QTest::newRow("empty-name") << "";
}

void tst_NoteFaces::unknownTypeDrawnAsDefault()
{
    // Not an invisible window that no click reaches: the default theme's face, the same pixels.
    QFETCH(QString, type);
    const Built unknown = build(plainTheme(type), quietNote(), 160, 100);
    const Built aqua = build(plainTheme("Aqua"), quietNote(), 160, 100);
    QCOMPARE(unknown.mask, aqua.mask);
    QCOMPARE(unknown.face, aqua.face);
    QCOMPARE(grey(unknown.mask, 80, 50), 0);
}

void tst_NoteFaces::notepaperRulesUnderTheText_data()
{
    QTest::addColumn<bool>("header");
    QTest::addColumn<int>("fontSize");
    QTest::newRow("no-header") << false << 12;
    QTest::newRow("full-header") << true << 12;
    QTest::newRow("large-font") << true << 24;
    QTest::newRow("small-font") << false << 9;
}

void tst_NoteFaces::notepaperRulesUnderTheText()
{
    QFETCH(bool, header);
    QFETCH(int, fontSize);
    cTheme theme = plainTheme("Note");
    theme.bodyfontsize = fontSize;
    cNote note = quietNote();
    if (header)
        everyRow(theme, note);
    note.Message = "Ruled\nlines\nhere";
    const int W = 180, H = 200;
    const Built b = build(theme, note, W, H);
    const QRgb blue = qRgb(0x37, 0x75, 0xd7);
    auto blueIn = [&](int top, int bottom) { // rows top..bottom, away from the margin line
        for (int y = std::max(0, top); y <= std::min(H - 1, bottom); ++y)
            for (int x = 12; x < W; ++x)
                if (b.face.pixel(x, y) == blue)
                    return true;
        return false;
    };
    // The header stays clear.
    const int headerHeight = gNoteBuild_HeaderHeight(&theme, &note);
    QVERIFY(!blueIn(0, headerHeight - 10));
    // No rule runs through the letters of a line; each line has its rule just under it.
    QFont font(theme.bodyfont);
    font.setPixelSize(fontSize);
    const int xHeight = QFontMetrics(font).xHeight();
    const qreal pitch = gNoteBuild_BodyHeight(theme, note, W) / 3.0;
    const int first = gNoteBuild_Layout(theme, note, W).bodyBaseline;
    for (int line = 0; line < 3; ++line) {
        const int baseline = qRound(first + line * pitch);
        QVERIFY2(!blueIn(baseline - xHeight, baseline - 1), qPrintable(QString::number(line)));
        QVERIFY2(blueIn(baseline, baseline + 4), qPrintable(QString::number(line)));
    }
}

void tst_NoteFaces::notepaperRulesAreLevel_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 160;
    QTest::newRow("wide") << 380;
    QTest::newRow("screen-wide") << 1200;
}

// The text lies level, and so do its rules: each rule is one whole row, with no jog along it.
void tst_NoteFaces::notepaperRulesAreLevel()
{
    QFETCH(int, width);
    cTheme theme = plainTheme("Note");
    cNote note = quietNote();
    everyRow(theme, note);
    note.Message = "Ruled\nlines\nhere";
    const int H = 200;
    const Built b = build(theme, note, width, H);
    const QRgb blue = qRgb(0x37, 0x75, 0xd7);
    int rules = 0;
    for (int y = 0; y < H; ++y) {
        int blueInRow = 0;
        for (int x = 12; x < width; ++x)
            blueInRow += b.face.pixel(x, y) == blue ? 1 : 0;
        QVERIFY2(
            blueInRow == 0 || blueInRow == width - 12,
            qPrintable(QStringLiteral("row %1: %2 of %3 pixels blue").arg(y).arg(blueInRow).arg(width - 12)));
        rules += blueInRow > 0 ? 1 : 0;
    }
    QVERIFY(rules >= 3);
}

void tst_NoteFaces::pictureFace_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("expected"); // "picture" (same as the picture there) or a colour name
    QTest::newRow("crop-big-picture") << QSize(400, 300) << "" << QPoint(150, 90) << "picture";
    QTest::newRow("small-picture-black-rest") << QSize(100, 50) << "" << QPoint(150, 90) << "#000000";
    QTest::newRow("small-picture-top-left") << QSize(100, 50) << "" << QPoint(20, 20) << "picture";
    QTest::newRow("puzzle-is-black") << QSize(400, 300) << "puzzle" << QPoint(80, 50) << "#000000";
    QTest::newRow("no-file-is-black") << QSize(0, 0) << "" << QPoint(80, 50) << "#000000";
    QTest::newRow("device-is-no-picture") << QSize(0, 0) << "device" << QPoint(80, 50) << "#000000";
}

void tst_NoteFaces::pictureFace()
{
    QFETCH(QSize, pictureSize);
    QFETCH(QString, flags);
    QFETCH(QPoint, point);
    QFETCH(QString, expected);
    cTheme theme = plainTheme(QStringLiteral("Picture"));
    QImage source;
    if (!pictureSize.isEmpty()) {
        source = QImage(pictureSize, QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRgb(x % 256, y % 256, 128));
        theme.stickypicturepath = m_pictures.filePath(QStringLiteral("p.png"));
        QVERIFY(source.save(theme.stickypicturepath));
    } else {
        theme.stickypicturepath = m_pictures.filePath(QStringLiteral("missing.png"));
    }
    if (flags == QLatin1String("device"))
        theme.stickypicturepath = QStringLiteral("/dev/zero");
    theme.stickypuzzleeffect = flags == QLatin1String("puzzle");
    const Built b = build(theme, quietNote(), 160, 100);
    const QRgb actual = b.face.pixel(point);
    if (expected == QLatin1String("picture"))
        QCOMPARE(actual, source.pixel(point));
    else
        QCOMPARE(QColor(actual).name(), expected);
    QCOMPARE(grey(b.mask, 80, 50), 0);
    QCOMPARE(grey(b.mask, 0, 0), 255);
}

void tst_NoteFaces::missingPicturesKeepTheNoteVisible_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("glass") << "Glass";
    QTest::newRow("imprint") << "Imprint";
    QTest::newRow("socks") << "Socks";
    QTest::newRow("note") << "Note";
}

void tst_NoteFaces::missingPicturesKeepTheNoteVisible()
{
    QFETCH(QString, type);
    gNoteBuild_SetPictureSource([](const QString &, int) { return QImage(); });
    const Built b = build(plainTheme(type), quietNote(), 160, 100);
    QCOMPARE(grey(b.mask, 80, 50), 0);
    QCOMPARE(grey(b.mask, 0, 0), 255);
    gNoteBuild_SetPictureSource({});
    // With the pictures, the shape comes from them.
    const Built real = build(plainTheme(type), quietNote(), 160, 100);
    int lightest = 0;
    for (int x = 20; x < 140; ++x)
        lightest = std::max(lightest, grey(real.mask, x, 50));
    QVERIFY(lightest > 0);
}

void tst_NoteFaces::splitBall()
{
    // A 5 x 5 ball: corners 2 x 2, edge strips, centre, nine colours.
    const QRgb tl = qRgb(255, 0, 0), tr = qRgb(0, 255, 0), bl = qRgb(0, 0, 255), br = qRgb(255, 255, 0);
    const QRgb top = qRgb(0, 255, 255), bottom = qRgb(255, 0, 255), left = qRgb(255, 128, 0),
               right = qRgb(128, 0, 255), centre = qRgb(128, 128, 128);
    QImage ball(5, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            QRgb c = centre;
            if (y < 2)
                c = x < 2 ? tl : x > 2 ? tr : top;
            else if (y > 2)
                c = x < 2 ? bl : x > 2 ? br : bottom;
            else
                c = x < 2 ? left : x > 2 ? right : centre;
            ball.setPixel(x, y, c);
        }
    }
    const QImage big = gNoteBuild_SplitBall(ball, 9, 7);
    auto region = [&](int x0, int y0, int x1, int y1, QRgb c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                QCOMPARE(big.pixel(x, y), c);
    };
    region(0, 0, 1, 1, tl);
    region(7, 0, 8, 1, tr);
    region(0, 5, 1, 6, bl);
    region(7, 5, 8, 6, br);
    region(2, 0, 6, 1, top);
    region(2, 5, 6, 6, bottom);
    region(0, 2, 1, 4, left);
    region(7, 2, 8, 4, right);
    region(2, 2, 6, 4, centre);

    const QImage small = gNoteBuild_SplitBall(ball, 3, 3);
    QCOMPARE(small.pixel(0, 0), tl);
    QCOMPARE(small.pixel(2, 0), tr);
    QCOMPARE(small.pixel(0, 2), bl);
    QCOMPARE(small.pixel(1, 1), br); // the corner drawn last wins

    // An even width drops the half: 20 gives m = 9, so column 9 is the top edge.
    QImage even(20, 20, QImage::Format_RGB32);
    even.fill(Qt::white);
    for (int y = 0; y < 9; ++y)
        even.setPixel(9, y, qRgb(10, 20, 30));
    const QImage sliced = gNoteBuild_SplitBall(even, 40, 40);
    QCOMPARE(sliced.pixel(20, 3), qRgb(10, 20, 30));
    QCOMPARE(gNoteBuild_SplitBall(QImage(), 7, 5).pixel(3, 3), qRgb(255, 255, 255));
}

void tst_NoteFaces::compose_data()
{
    QTest::addColumn<QRgb>("face");
    QTest::addColumn<QRgb>("mask");
    QTest::addColumn<QRgb>("expected"); // premultiplied; the mask's darkness is the opacity
    QTest::newRow("black-mask-opaque") << qRgb(200, 100, 50) << qRgb(0, 0, 0) << qRgba(200, 100, 50, 255);
    QTest::newRow("white-mask-clear") << qRgb(200, 100, 50) << qRgb(255, 255, 255) << qRgba(0, 0, 0, 0);
    QTest::newRow("grey-mask-half") << qRgb(200, 100, 50) << qRgb(128, 128, 128) << qRgba(99, 49, 24, 127);
    QTest::newRow("coloured-mask-by-grey")
        << qRgb(255, 255, 255) << qRgb(255, 0, 0) << qRgba(168, 168, 168, 168);
    QTest::newRow("white-face-nearly-clear")
        << qRgb(255, 255, 255) << qRgb(254, 254, 254) << qRgba(1, 1, 1, 1);
}

void tst_NoteFaces::compose()
{
    QFETCH(QRgb, face);
    QFETCH(QRgb, mask);
    QFETCH(QRgb, expected);
    QImage f(5, 3, QImage::Format_RGB32);
    f.fill(face);
    QImage m(4, 3, QImage::Format_RGB32); // one column short: clear there
    m.fill(mask);
    const QImage out = gNoteBuild::gNoteBuild_Compose(f, m);
    QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(out.pixel(2, 1), expected);
    QCOMPARE(out.pixel(4, 1), qRgba(0, 0, 0, 0));

    // Made in the face's own memory, the window image is the same; a face someone else still
    // holds stays as it was.
    const QImage held = f;
    QCOMPARE(gNoteBuild::gNoteBuild_Compose(QImage(f), m), out);
    QCOMPARE(held.pixel(2, 1), face);
    QImage own = f.copy();
    QCOMPARE(gNoteBuild::gNoteBuild_Compose(std::move(own), m), out);
    QCOMPARE(f.pixel(2, 1), face);
}

void tst_NoteFaces::shapesDrawnAsThePainterDraws_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("arc");
    QTest::addColumn<int>("pen");
    QTest::addColumn<QColor>("colour");
    const QColor black(0, 0, 0), shade(201, 140, 90), sheen(255, 255, 255, 136);
    QTest::newRow("round-whole") << QStringLiteral("round") << QSize(352, 120) << QRectF(0, 0, 352, 120) << 24
                                 << 0 << black;
    QTest::newRow("round-beyond-edges")
        << QStringLiteral("round") << QSize(160, 120) << QRectF(-1, -1, 162, 122) << 24 << 0 << shade;
    QTest::newRow("round-inset-tall")
        << QStringLiteral("round") << QSize(37, 300) << QRectF(3, 3, 31, 300) << 18 << 0 << shade;
    QTest::newRow("round-fractional")
        << QStringLiteral("round") << QSize(90, 50) << QRectF(2.5, 1.25, 80, 40.5) << 17 << 0 << shade;
    QTest::newRow("round-tiny") << QStringLiteral("round") << QSize(9, 7) << QRectF(0, 0, 9, 7) << 24 << 0
                                << black;
    QTest::newRow("ring-4") << QStringLiteral("ring") << QSize(160, 120) << QRectF(-1, -1, 162, 122) << 24
                            << 4 << shade;
    QTest::newRow("ring-1-open-top") << QStringLiteral("ring") << QSize(200, 90) << QRectF(0, -10, 200, 101)
                                     << 24 << 1 << black;
    QTest::newRow("tiled") << QStringLiteral("tiled") << QSize(201, 77) << QRectF(0, 0, 201, 77) << 24 << 0
                           << black;
    // An opaque tile in premultiplied form, as the bundled grain and pattern come.
    QTest::newRow("tiled-premultiplied") << QStringLiteral("tiled-premultiplied") << QSize(201, 77)
                                         << QRectF(0, 0, 201, 77) << 24 << 0 << black;
    // Into the fresh white picture, which is made white only where the shape leaves it.
    QTest::newRow("white-ring-4") << QStringLiteral("white-ring") << QSize(160, 120)
                                  << QRectF(-1, -1, 162, 122) << 24 << 4 << shade;
    QTest::newRow("white-tiled") << QStringLiteral("white-tiled") << QSize(201, 77) << QRectF(0, 0, 201, 77)
                                 << 24 << 0 << black;
    // Nested ones filled one over another, as a Color face is (each inset more, one colour each).
    QTest::newRow("nested") << QStringLiteral("nested") << QSize(160, 120) << QRectF(-1, -1, 162, 122) << 24
                            << 0 << shade;
    QTest::newRow("white-nested") << QStringLiteral("white-nested") << QSize(352, 120)
                                  << QRectF(-1, -1, 354, 122) << 24 << 0 << shade;
    QTest::newRow("oval-sheen") << QStringLiteral("oval") << QSize(160, 100) << QRectF(-166, -6, 332, 212)
                                << 0 << 0 << sheen;
    QTest::newRow("oval-clear") << QStringLiteral("oval") << QSize(160, 100) << QRectF(-165, -5, 330, 210)
                                << 0 << 0 << QColor(Qt::transparent);
    QTest::newRow("clear-outside") << QStringLiteral("outside") << QSize(352, 120) << QRectF(0, 0, 352, 117)
                                   << 24 << 0 << black;
    QTest::newRow("clear-outside-both-ends")
        << QStringLiteral("outside2") << QSize(160, 120) << QRectF(0, 0, 160, 30) << 24 << 0 << black;
}

void tst_NoteFaces::shapesDrawnAsThePainterDraws()
{
    // The faces fill their shapes without a painter, from coverage kept per shape and size: every
    // pixel must come out as QPainter's antialiased fill leaves it, over any picture, and a shape
    // kept for one size must not be used for another.
    QFETCH(QString, shape);
    QFETCH(QSize, size);
    QFETCH(QRectF, rect);
    QFETCH(int, arc);
    QFETCH(int, pen);
    QFETCH(QColor, colour);
    const bool argb = shape == QLatin1String("oval") || shape.startsWith(QLatin1String("outside"));
    const bool white = shape.startsWith(QLatin1String("white-"));
    if (white)
        shape = shape.mid(6);
    auto start = [&](QSize s) {
        if (white)
            return gNoteBuild_NewFace(s.width(), s.height());
        // Every pixel different, partly see-through where the picture has alpha.
        QImage image(s, argb ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const int a = argb ? 55 + (x * 7 + y * 3) % 201 : 255;
                image.setPixel(x, y, qPremultiply(qRgba((x * 5) % 256, (y * 11) % 256, (x + y) % 256, a)));
            }
        return image;
    };
    QImage tile(13, 9, QImage::Format_RGB32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            tile.setPixel(x, y, qRgb(x * 19, y * 27, 200 - x * y));
    if (shape == QLatin1String("tiled-premultiplied")) {
        tile = tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        shape = QStringLiteral("tiled");
    }
    std::vector<gNoteBuild::detail::RoundFill> nested;
    for (int i = 0; i < 4; ++i)
        nested.push_back(
            {rect.adjusted(i + 1, i + 1, -i - 1, 0), arc - 2.0 * i, colour.darker(100 + 20 * i)});
    nested.front() = {rect, double(arc), colour.lighter(130)};
    auto expected = [&](QSize s) {
        QImage image = start(s);
        if (shape == QLatin1String("outside")) {
            gGraph::ClearInvertedRoundRect(image, int(rect.x()), int(rect.y()), int(rect.width()),
                                           int(rect.height()), arc, arc);
            return image;
        }
        if (shape == QLatin1String("outside2")) {
            gGraph::ClearInvertedRoundRectDouble(image, int(rect.x()), int(rect.y()), int(rect.width()),
                                                 int(rect.height()), arc, arc);
            return image;
        }
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        if (shape == QLatin1String("oval")) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(rect);
        } else if (shape == QLatin1String("ring")) {
            QPainterPath ring = gNoteBuild::detail::roundRect(rect, arc, arc);
            const double inner = std::max(0.0, arc - 2.0 * pen);
            ring.addPath(gNoteBuild::detail::roundRect(rect.adjusted(pen, pen, -pen, -pen), inner, inner));
            ring.setFillRule(Qt::OddEvenFill);
            p.fillPath(ring, colour);
        } else if (shape == QLatin1String("tiled")) {
            p.fillPath(gNoteBuild::detail::roundRect(rect, arc, arc), QBrush(tile));
        } else if (shape == QLatin1String("nested")) {
            for (const auto &fill : nested)
                p.fillPath(gNoteBuild::detail::roundRect(fill.rect, fill.arc, fill.arc), fill.colour);
        } else {
            p.fillPath(gNoteBuild::detail::roundRect(rect, arc, arc), colour);
        }
        return image;
    };
    auto drawn = [&](QSize s) {
        QImage image = start(s);
        if (shape == QLatin1String("outside"))
            gNoteBuild::detail::clearOutsideRoundRect(image, rect.toRect(), arc);
        else if (shape == QLatin1String("outside2"))
            gNoteBuild::detail::clearOutsideRoundRectDouble(image, rect.toRect(), arc);
        else if (shape == QLatin1String("oval"))
            gNoteBuild::detail::fillEllipseSource(image, rect, colour);
        else if (shape == QLatin1String("ring"))
            gNoteBuild::detail::strokeRoundRectInside(image, rect, arc, pen, colour);
        else if (shape == QLatin1String("tiled"))
            gNoteBuild::detail::fillTiledRoundRect(image, rect, arc, tile);
        else if (shape == QLatin1String("nested"))
            gNoteBuild::detail::fillRoundRects(image, nested);
        else
            gNoteBuild::detail::fillRoundRect(image, rect, arc, colour);
        return image;
    };
    const QSize wider = size + QSize(7, 0);
    const QSize shorter = size - QSize(0, 3);
    for (const QSize s : {size, wider, size, shorter}) {
        const QImage want = expected(s);
        QCOMPARE(drawn(s), want);
    }
}

void tst_NoteFaces::buttonShadedAsThePainterLaysIt_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << QSize(160, 120);
    QTest::newRow("tall") << QSize(37, 300);
    QTest::newRow("lower-than-the-corners") << QSize(90, 9);
    QTest::newRow("one-row-between-the-corners") << QSize(70, 0); // height: the button's own less 2
}

// A Button face is the theme colour seen through the button's shading, one pixel wider on each
// side than the face, laid over white as a painter lays a premultiplied picture: only the rows
// the shading does not repeat are worked out, the rest copied.
void tst_NoteFaces::buttonShadedAsThePainterLaysIt()
{
    QFETCH(QSize, size);
    const QImage button = gNoteBuild::detail::picture(QStringLiteral("xbutton.pct"), 1);
    QVERIFY(!button.isNull());
    if (size.height() == 0)
        size.setHeight(button.width() - 2);
    const cTheme theme = plainTheme(QStringLiteral("Button"));
    const Built b = build(theme, quietNote(), size.width(), size.height());
    const QImage shading = gNoteBuild_SplitBall(button, size.width() + 2, size.height() + 2);
    QImage seen(shading.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor c = theme.stickycolor;
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            const int a = 255 - qGray(shading.pixel(x, y));
            seen.setPixel(x, y, qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a));
        }
    }
    QImage want(size, QImage::Format_RGB32);
    want.fill(Qt::white);
    {
        QPainter p(&want);
        p.drawImage(QPoint(-1, -1), seen);
    }
    QCOMPARE(b.face, want);
}

void tst_NoteFaces::linesDrawnAsThePainterDraws_data()
{
    QTest::addColumn<QLine>("line");
    QTest::addColumn<QColor>("colour");
    const QColor rule(0x37, 0x75, 0xd7);
    QTest::newRow("level-to-the-edge") << QLine(0, 7, 40, 7) << rule;
    QTest::newRow("level-inside") << QLine(3, 0, 30, 0) << rule;
    QTest::newRow("level-backwards") << QLine(30, 19, 3, 19) << rule;
    QTest::newRow("level-beyond-both-ends") << QLine(-5, 4, 60, 4) << rule;
    QTest::newRow("level-one-pixel") << QLine(6, 9, 6, 9) << rule;
    QTest::newRow("level-below-the-picture") << QLine(0, 20, 40, 20) << rule;
    QTest::newRow("level-see-through") << QLine(0, 7, 40, 7) << QColor(200, 40, 40, 128);
    QTest::newRow("steep") << QLine(5, 0, 6, 20) << QColor(0xff, 0, 0);
}

// Level lines are set straight into a plain picture's pixels: they must come out as the painter
// draws the same line (a painter with a clip takes the painter's way).
void tst_NoteFaces::linesDrawnAsThePainterDraws()
{
    QFETCH(QLine, line);
    QFETCH(QColor, colour);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage want(40, 20, format), drawn(40, 20, format);
        want.fill(qRgb(250, 250, 240));
        drawn.fill(qRgb(250, 250, 240));
        {
            QPainter p(&want);
            p.setClipRect(want.rect());
            gNoteBuild::detail::line(p, line.x1(), line.y1(), line.x2(), line.y2(), colour);
        }
        {
            QPainter p(&drawn);
            gNoteBuild::detail::line(p, line.x1(), line.y1(), line.x2(), line.y2(), colour);
        }
        QCOMPARE(drawn, want);
    }
}

void tst_NoteFaces::lightsDrawnAsThePainterDraws_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QRect>("area"); // on a face of 352 x 120
    QTest::addColumn<int>("corner");
    const QRect whole(0, 0, 352, 120), inset(2, 2, 348, 116);
    QTest::newRow("mac") << 0 << whole << 24;
    QTest::newRow("mac-inset") << 0 << inset << 22;
    QTest::newRow("top") << 1 << whole << 24;
    QTest::newRow("top-big") << 2 << whole << 24;
    QTest::newRow("curve") << 3 << whole << 24;
    QTest::newRow("curve-inset") << 3 << inset << 22;
    QTest::newRow("top-bottom") << 4 << whole << 24;
}

// A light is kept per size and blended only where its rows are not clear: over any face it must
// come out as the painter draws the light picture, and a light kept for one size must not be used
// for another.
void tst_NoteFaces::lightsDrawnAsThePainterDraws()
{
    QFETCH(int, type);
    QFETCH(QRect, area);
    QFETCH(int, corner);
    auto start = [](QSize s) {
        QImage image(s, QImage::Format_RGB32);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                image.setPixel(x, y, qRgb((x * 5) % 256, (y * 11) % 256, (x + y) % 256));
        return image;
    };
    // The face grown by grow, its light's area with it: drawn, and as the painter draws it.
    const QSize whole(352, 120);
    // A colour whose channels meet the light's alphas where the blend's rounding tips (1 x 128,
    // 77 x 154 of 255 - alpha): a blend rounded otherwise differs only there.
    QColor colour(200, 40, 40);
    auto both = [&](QSize grow) {
        const QSize s = whole + grow;
        const QRect at(area.topLeft(), area.size() + grow);
        const QImage light = gNoteBuild_CreateReflection(type, at.width(), at.height(), corner);
        QImage want = start(s);
        {
            QPainter p(&want);
            p.drawImage(at.topLeft(), light);
        }
        QImage drawn = start(s);
        gNoteBuild::detail::drawLight(drawn, type, at, corner);
        // Filled with a colour and lit in one pass, on a fresh face: as the light over the fill.
        QImage filledWant(s, QImage::Format_RGB32);
        filledWant.fill(colour);
        {
            QPainter p(&filledWant);
            p.drawImage(at.topLeft(), light);
        }
        QImage filled = gNoteBuild_NewFace(s.width(), s.height());
        gNoteBuild::detail::fillLit(filled, colour, type, at, corner);
        return std::tuple{drawn, want, filled, filledWant};
    };
    for (const QSize grow : {QSize(0, 0), QSize(9, 0), QSize(0, 0), QSize(0, -5)}) {
        const auto [drawn, want, filled, filledWant] = both(grow);
        QCOMPARE(drawn, want);
        QCOMPARE(filled, filledWant);
    }
    colour = QColor(1, 77, 128);
    {
        const auto [drawn, want, filled, filledWant] = both(QSize(0, 0));
        QCOMPARE(filled, filledWant);
    }
    colour = QColor(200, 40, 40);
    // A light kept from the pictures of one source is not drawn once another gives them.
    gNoteBuild_SetPictureSource([](const QString &, int) {
        QImage piece(40, 36, QImage::Format_ARGB32_Premultiplied);
        piece.fill(qRgba(90, 90, 90, 90));
        return piece;
    });
    {
        const auto [drawn, want, filled, filledWant] = both(QSize(0, 0));
        QCOMPARE(drawn, want);
        QCOMPARE(filled, filledWant);
    }
    // Pictures that are not white make a light that is not either: it is kept whole, not as
    // alphas alone.
    gNoteBuild_SetPictureSource([](const QString &, int) {
        QImage piece(40, 36, QImage::Format_ARGB32_Premultiplied);
        piece.fill(qRgba(90, 60, 30, 90));
        return piece;
    });
    {
        const auto [drawn, want, filled, filledWant] = both(QSize(0, 0));
        QCOMPARE(drawn, want);
        QCOMPARE(filled, filledWant);
    }
}

// The window image is made several pixels at once, clear, opaque and grey steps the short way:
// across rows where runs of every length of clear, opaque, grey and coloured mask pixels meet, over
// a white or coloured face, each pixel is the face's colour times the mask's darkness.
void tst_NoteFaces::composeMixedRows()
{
    const int w = 243, h = 5;
    QImage face(w, h, QImage::Format_RGB32);
    QImage mask(w, h, QImage::Format_RGB32);
    const QRgb kinds[] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(77, 77, 77), qRgb(255, 0, 0),
                          qRgb(1, 2, 3)};
    for (int y = 0; y < h; ++y) {
        int x = 0;
        for (int run = 1 + y; x < w; run = run % 19 + 1 + y) {
            const QRgb kind = kinds[(x + run) % 5];
            for (int i = 0; i < run && x < w; ++i, ++x) {
                // Stretches of white and of one colour too: over white the opacity is the colour,
                // and pixels like the ones before them come out alike.
                const int stretch = y % 2 == 1 ? (x / 40) % 3 : 2;
                face.setPixel(x, y,
                              stretch == 0   ? qRgb(255, 255, 255)
                              : stretch == 1 ? qRgb(10, 200, 30)
                                             : qRgb((x * 7) % 256, (x * 13 + y) % 256, (255 - x) & 0xff));
                mask.setPixel(x, y, (x * y) % 11 == 3 ? qRgb(x % 256, 90, 200) : kind);
            }
        }
    }
    // And a long even stretch: a see-through sheet of one colour.
    for (int x = 93; x < 181; ++x) {
        face.setPixel(x, 3, qRgb(10, 200, 30));
        mask.setPixel(x, 3, qRgb(77, 77, 77));
    }
    // One grey under a face that changes pixel by pixel: a see-through sheet under a light.
    for (int x = 5; x < 90; ++x) {
        face.setPixel(x, 2, qRgb((x * 29) % 256, (x * 3) % 256, 255 - x));
        mask.setPixel(x, 2, qRgb(77, 77, 77));
    }
    // One grey under a face whose first eight of each sixteen stay and whose last eight change:
    // sixteen are alike only when all sixteen are.
    for (int x = 0; x < w; ++x) {
        face.setPixel(x, 4, x % 16 < 8 ? qRgb(10, 200, 30) : qRgb((x / 16 * 37) % 256, 90, 200));
        mask.setPixel(x, 4, qRgb(77, 77, 77));
    }
    const QImage out = gNoteBuild_Compose(face, mask);
    QCOMPARE(gNoteBuild_Compose(face.copy(), mask), out);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = face.pixel(x, y), g = mask.pixel(x, y);
            const int a = 255 - qGray(g);
            const QRgb want = qRgba(qRed(c) * a / 255, qGreen(c) * a / 255, qBlue(c) * a / 255, a);
            if (out.pixel(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(out.pixel(x, y), 8, 16)
                                     .arg(want, 8, 16)));
        }
    }
}

void tst_NoteFaces::buildsKeepTheirOwnPixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << QSize(160, 120);
    QTest::newRow("wide") << QSize(352, 120);
}

// Builds reuse the memory of pictures let go before: a picture still held is never drawn over by
// a later build, and a build in memory of another face's comes out as it would in fresh memory.
void tst_NoteFaces::buildsKeepTheirOwnPixels()
{
    QFETCH(QSize, size);
    QList<cTheme> themes;
    for (const char *type :
         {"Aqua", "Note", "Color", "Glass", "Border", "Button", "Socks", "Empty", "Bevel", "Candy"}) {
        cTheme theme = plainTheme(QString::fromLatin1(type));
        theme.stickylighteffect = true;
        theme.headershow = theme.headerseparatorshow = true;
        theme.headerseparatortype = QStringLiteral("Line");
        themes << theme;
    }
    const cNote note = quietNote();
    QList<QImage> first, firstCopies;
    for (const cTheme &theme : std::as_const(themes)) {
        const Built b = build(theme, note, size.width(), size.height());
        first << gNoteBuild_Compose(b.face, b.mask);
        firstCopies << first.last().copy();
    }
    // Built again in the reverse order, each from memory the others let go.
    for (qsizetype i = themes.size() - 1; i >= 0; --i) {
        Built b = build(themes.at(i), note, size.width(), size.height());
        QCOMPARE(gNoteBuild_Compose(std::move(b.face), b.mask), firstCopies.at(i));
    }
    for (qsizetype i = 0; i < first.size(); ++i)
        QCOMPARE(first.at(i), firstCopies.at(i));
}

void tst_NoteFaces::lightEffects()
{
    // Mac on a tall face: the sheen stays in the top W rows.
    const QImage mac = gNoteBuild_CreateReflection(0, 60, 200, 24);
    QVERIFY(qAlpha(mac.pixel(2, 12)) > qAlpha(mac.pixel(40, 30)));
    QVERIFY(qAlpha(mac.pixel(20, 5)) > 50);
    for (int y = 60; y < 200; ++y)
        QCOMPARE(qAlpha(mac.pixel(30, y)), 0);
    QCOMPARE(qAlpha(mac.pixel(0, 0)), 0); // outside the corner arc

    // Top on a face narrower than both outer pieces: the left half from the left piece, the right
    // half from the right piece.
    const QImage leftPiece = BundleResources::picture(QStringLiteral("reflectionleft.png"));
    const QImage rightPiece = BundleResources::picture(QStringLiteral("reflectionright.png"));
    const QImage top = gNoteBuild_CreateReflection(1, 50, 100, 0);
    QCOMPARE(top.height(), 36);
    QCOMPARE(qAlpha(top.pixel(10, 8)), qAlpha(leftPiece.pixel(10, 8)));
    QCOMPARE(qAlpha(top.pixel(40, 8)), qAlpha(rightPiece.pixel(30, 8)));

    // Top big reaches H / 3 rows down.
    const QImage big = gNoteBuild_CreateReflection(2, 200, 100, 24);
    QVERIFY(qAlpha(big.pixel(100, 32)) > 0);
    QCOMPARE(qAlpha(big.pixel(100, 33)), 0);
    const QImage low = gNoteBuild_CreateReflection(2, 200, 24, 24);
    QVERIFY(qAlpha(low.pixel(100, 7)) > 0);
    QCOMPARE(qAlpha(low.pixel(100, 8)), 0);

    // Curve and top-and-bottom stay inside the corners.
    const QImage curve = gNoteBuild_CreateReflection(3, 160, 100, 24);
    QCOMPARE(qAlpha(curve.pixel(159, 0)), 0);
    QVERIFY(qAlpha(curve.pixel(150, 10)) > 0);
    const QImage both = gNoteBuild_CreateReflection(4, 160, 100, 24);
    QVERIFY(qAlpha(both.pixel(80, 2)) > 0);
    QVERIFY(qAlpha(both.pixel(80, 97)) > 0);
    QCOMPARE(qAlpha(both.pixel(80, 50)), 0);

    // An unknown type changes nothing.
    const QImage none = gNoteBuild_CreateReflection(7, 30, 20, 24);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            QCOMPARE(qAlpha(none.pixel(x, y)), 0);
}

void tst_NoteFaces::resourcePictureSizes()
{
    const struct
    {
        const char *name;
        QSize size;
    } pictures[] = {
        {"reflectionleft.png", {40, 36}},
        {"reflectionmid.png", {8, 36}},
        {"reflectionright.png", {40, 36}},
        {"xtorntop.png", {2560, 8}},
        {"xtornbottom.png", {2560, 8}},
        {"xtornleft.png", {8, 4096}},
        {"xtornright.png", {8, 4096}},
        {"paper.png", {128, 128}},
        {"xglass.png", {41, 41}},
        {"ximprint.pct", {41, 41}},
        {"xcandy.png", {33, 33}},
        {"xbevel.png", {33, 33}},
        {"xbutton.pct", {41, 41}},
        {"socks.png", {32, 32}},
        {"xembosstopleft.pct", {12, 12}},
        {"xembosstopright.pct", {12, 12}},
        {"xembossbottomleft.pct", {12, 12}},
        {"xembossbottomright.pct", {12, 12}},
        {"xembosstop.pct", {1, 12}},
        {"xembossbottom.pct", {1, 12}},
        {"xembossleft.pct", {12, 1}},
        {"xembossright.pct", {12, 1}},
        {"tbicondesktop.png", {16, 16}},
        {"tbiconserver.png", {16, 16}},
        {"tbiconbonjour.png", {16, 16}},
        {"tbiconsubserver.png", {16, 16}},
        {"alarmblack.png", {12, 10}},
        {"alarmwhite.png", {12, 10}},
        {"alarmblackset.png", {12, 10}},
        {"alarmwhiteset.png", {12, 10}},
        {"dotblue.png", {16, 16}},
        {"lock.png", {16, 16}},
    };
    for (const auto &picture : pictures) {
        const QImage image = BundleResources::picture(QString::fromLatin1(picture.name));
        QVERIFY2(!image.isNull(), picture.name);
        QCOMPARE(image.size(), picture.size);
    }
    // The paper grain and the imprint are grey pictures in their stated ranges.
    const QImage paper = BundleResources::picture(QStringLiteral("paper.png"));
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x)
            QVERIFY(qRed(paper.pixel(x, y)) <= 40);
    const QImage imprint = BundleResources::picture(QStringLiteral("ximprint.pct"));
    QCOMPARE(qRed(imprint.pixel(0, 0)), 255);
    QVERIFY(std::abs(qRed(imprint.pixel(20, 20)) - 110) <= 2);
}

void tst_NoteFaces::builtInSets_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("minimum");
    QTest::newRow("aqua") << "defaultthemesaqua.txt" << 21;
    QTest::newRow("bevel") << "defaultthemesbevel.txt" << 6;
    QTest::newRow("border") << "defaultthemesborder.txt" << 6;
    QTest::newRow("candy") << "defaultthemescandy.txt" << 6;
    QTest::newRow("color") << "defaultthemescolor.txt" << 6;
}

void tst_NoteFaces::builtInSets()
{
    QFETCH(QString, resource);
    QFETCH(int, minimum);
    const QByteArray text = BundleResources::bytes(resource);
    pugi::xml_document doc;
    QVERIFY(doc.load_buffer(text.constData(), size_t(text.size())));
    QStringList names;
    QSet<QString> typesSeen;
    const QImage backdrop = FaceSheet::backdrop(FaceSheet::kCellWidth, FaceSheet::kCellHeight);
    for (pugi::xml_node node : doc.document_element().child("themes").children("theme")) {
        const QString name = QString::fromUtf8(node.attribute("name").value());
        names << name;
        QVERIFY2(!name.contains(QLatin1Char('.')), qPrintable(name));
        for (const QString &attribute : cTheme::attributeNames())
            QVERIFY2(node.attribute(attribute.toUtf8().constData()),
                     qPrintable(name + QLatin1Char(' ') + attribute));
        cTheme theme;
        for (const QString &attribute : cTheme::attributeNames())
            theme.setField(attribute,
                           QString::fromUtf8(node.attribute(attribute.toUtf8().constData()).value()));
        const StickyType *type = gNoteBuildStickyType(theme.stickytype);
        QVERIFY2(type && theme.stickytype == QLatin1String(type->name), qPrintable(name));
        typesSeen.insert(theme.stickytype);
        const int low = theme.stickytype == QLatin1String("Border") ? -40 : 0;
        QVERIFY2(theme.stickytransparancy >= low && theme.stickytransparancy <= 90, qPrintable(name));
        QCOMPARE(theme.bodyfont, QStringLiteral("DejaVu Sans"));
        QVERIFY(theme.stickylighteffecttype >= 0 && theme.stickylighteffecttype <= 4);

        // The body text reads against its face as it stands on the desktop.
        cNote note = FaceSheet::sampleNote();
        const Built b = build(theme, note, FaceSheet::kCellWidth, FaceSheet::kCellHeight);
        QImage seen = backdrop;
        {
            QPainter p(&seen);
            p.drawImage(0, 0, gNoteBuild_Compose(b.face, b.mask));
        }
        const HeaderLayout layout = gNoteBuild_Layout(theme, note, FaceSheet::kCellWidth);
        qint64 r = 0, g = 0, bl = 0, n = 0;
        for (int y = layout.bodyBaseline - theme.bodyfontsize; y < FaceSheet::kCellHeight - 10; ++y) {
            for (int x = 12; x < FaceSheet::kCellWidth - 12; ++x) {
                const QRgb c = seen.pixel(x, y);
                r += qRed(c), g += qGreen(c), bl += qBlue(c), ++n;
            }
        }
        const QColor mean(int(r / n), int(g / n), int(bl / n));
        const double ratio = contrast(mean, theme.bodyfontcolor);
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                              .arg(name, theme.bodyfontcolor.name(), mean.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
    QVERIFY(names.size() >= minimum);
    QCOMPARE(names.count(QStringLiteral("Default")), 1);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    if (resource.contains(QLatin1String("aqua"))) {
        QCOMPARE(typesSeen.size(), 16);
        QVERIFY(!typesSeen.contains(QStringLiteral("Picture")));
    }
}

void tst_NoteFaces::preview()
{
    cThemeExample example;
    example.resize(352, 120);
    auto render = [&] {
        QImage image(352, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        example.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage empty(352, 120, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QCOMPARE(render(), empty);
    QCOMPARE(example.picture(1), empty);
    QCOMPARE(example.focusPolicy(), Qt::NoFocus);
    QVERIFY(example.testAttribute(Qt::WA_TransparentForMouseEvents));

    cTheme theme = plainTheme(QStringLiteral("AQUA"));
    theme.stickydefwidth = 300;
    cNote note = quietNote();
    note.Message = QStringLiteral("Preview");
    example.DoLoad(theme, note);
    const QImage upper = render();
    QCOMPARE(qAlpha(upper.pixel(351, 60)), 255); // fills the whole canvas whatever the width
    QCOMPARE(qAlpha(upper.pixel(0, 0)), 0);
    QCOMPARE(example.windowImage.size(), QSize(352, 120));
    // The picture the editor keeps is what the canvas paints.
    QCOMPARE(example.picture(1), upper);
    theme.stickytype = QStringLiteral("Aqua");
    example.DoLoad(theme, note);
    QCOMPARE(render(), upper);

    // An unknown type: the default theme's face under the text, as the note window shows it.
    theme.stickytype = QStringLiteral("Marble");
    example.DoLoad(theme, note);
    QCOMPARE(render(), upper);
}

void tst_NoteFaces::previewAtThePixelRatio_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("at-1") << 1.0;
    QTest::newRow("at-1.25") << 1.25;
    QTest::newRow("at-1.5") << 1.5;
    QTest::newRow("at-2") << 2.0;
}

// The preview drawn for a screen at a pixel ratio builds its face in that screen's pixels: the
// face as many pixels as what it is drawn on, sharp, its corner as clear as at 1.
void tst_NoteFaces::previewAtThePixelRatio()
{
    QFETCH(double, ratio);
    cThemeExample example;
    example.resize(352, 120);
    cTheme theme = plainTheme(QStringLiteral("Aqua"));
    theme.headershow = theme.headerrecipientshow = theme.headerseparatorshow = true;
    theme.headerseparatortype = QStringLiteral("Line");
    cNote note = quietNote();
    note.From = QStringLiteral("Anna");
    note.Message = QStringLiteral("Preview");
    example.DoLoad(theme, note);
    const QSize pixels = gNoteBuild_ScaledSize(352, 120, ratio);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    example.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(example.windowImage.size(), pixels);
    QCOMPARE(example.windowImage.devicePixelRatio(), ratio);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(pixels.width() - 1, pixels.height() / 2)), 255);
    // The picture the editor keeps for the canvas's paints: what the canvas paints, at the ratio.
    const QImage picture = example.picture(ratio);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(picture, image);
    // The rule under the header: whole rows of the screen's pixels, clear from edge to edge.
    const int rule = gNoteBuild_HeaderHeight(&theme, &note) - 10;
    for (int y = qRound(rule * ratio); y < std::max(qRound(rule * ratio) + 1, qRound((rule + 1) * ratio));
         ++y)
        for (int x = qRound(4 * ratio); x < pixels.width() - qRound(4 * ratio); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
}

void tst_NoteFaces::faceSheetMatchesItsSignature()
{
    const QString out =
        qEnvironmentVariable("QUILLET_TEST_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/facesheet-out");
    QDir().mkpath(out);
    const QList<FaceSheet::Cell> cells = FaceSheet::renderCells(out);
    QCOMPARE(cells.size(), 27);
    QFile file(QStringLiteral(QUILLET_FACESHEET_SIGNATURE));
    QVERIFY2(file.open(QIODevice::ReadOnly), "the committed signature is missing; run facesheet --update");
    const FaceSheet::Comparison comparison = FaceSheet::compare(QString::fromUtf8(file.readAll()), cells);
    if (!comparison.problems.isEmpty()) {
        FaceSheet::composeSheet(cells).save(out + QStringLiteral("/facesheet.png"));
        comparison.difference.save(out + QStringLiteral("/facesheet-difference.png"));
        QFAIL(qPrintable(comparison.problems.join(QStringLiteral("; ")) + QStringLiteral(" (pictures in ") +
                         out + QLatin1Char(')')));
    }
}

QUILLET_TEST_MAIN(tst_NoteFaces)
#include "tst_notefaces.moc"
