#include "LookShot.h"
#include "ThemeEditTestSupport.h"

#include "notes/faces/cThemeExample.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/zOrovGlobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

using namespace QuilletTest;
using namespace ThemeEditTest;

namespace {
int grabs = 0; // pictures of the screen taken through the test's grab
}

class tst_ThemePreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void previewIsTheNoteFace_data();
    void previewIsTheNoteFace();
    void leopardTextBelowHeaderLine_data();
    void leopardTextBelowHeaderLine();
    void presetPressBuildsOnce();
    void previewRepaintsWhatItBuilt_data();
    void previewRepaintsWhatItBuilt();
    void previewFollowsEachChange_data();
    void previewFollowsEachChange();
    void fillKeepsPreviewHidden();
    void activationRebuildsOnce();
    void screenGrabbedOnlyWhenSurroundingsChange_data();
    void screenGrabbedOnlyWhenSurroundingsChange();

private:
    wThemeMod *open(const QString &type, const QString &extra = QString());
    std::unique_ptr<ThemeListHost> m_host;
    QPointer<wThemeMod> m_editor;
    AlertSink m_alerts;
};

void tst_ThemePreview::initTestCase()
{
    gApp::gAppLocalize();
    zOrovGlobals::zOrovSetClock([] { return QDateTime(QDate(2025, 3, 4), QTime(10, 0, 17)); });
    wThemeMod::setScreenGrab([](const QRect &rect) {
        ++grabs;
        QPixmap backdrop(rect.size());
        backdrop.fill(QColor(30, 60, 90));
        return backdrop;
    });
}

void tst_ThemePreview::cleanup()
{
    delete m_editor.data();
    m_host.reset();
}

wThemeMod *tst_ThemePreview::open(const QString &type, const QString &extra)
{
    // A font the list holds, so the stored record and the controls name the same family.
    const QString font = QFontDatabase::families().value(0);
    startWithThemes(
        {{QStringLiteral("Default"), themeAttributes(QStringLiteral("Aqua"))},
         {QStringLiteral("Blue"),
          themeAttributes(type,
                          QStringLiteral("bodyfont=\"%1\" stickytransparancy=\"0\" ").arg(font) + extra)}});
    m_host = std::make_unique<ThemeListHost>();
    m_host->window.show();
    m_host->doThemesLoad();
    m_host->themesListSort();
    m_editor = openTheme(*m_host, QStringLiteral("Blue"));
    return m_editor;
}

void tst_ThemePreview::previewIsTheNoteFace_data()
{
    QTest::addColumn<QString>("type");
    for (const gNoteBuild::StickyType &type : gNoteBuild::kStickyTypes) {
        if (qstrcmp(type.name, "Picture") != 0) // "Picture" draws a chosen file; this fixture chooses none
            QTest::newRow(type.name) << QString::fromLatin1(type.name);
    }
}

void tst_ThemePreview::previewIsTheNoteFace()
{
    QFETCH(QString, type);
    wThemeMod *editor = open(type);
    QSignalSpy built(editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    QVERIFY(editor->cvExample->isVisible());
    QCOMPARE(editor->cvExample->size(), QSize(352, 120));
    QImage shown(352, 120, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    editor->cvExample->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

    // The same theme as a note window loads it, drawn by the builders themselves.
    cTheme stored;
    stored.Load(QStringLiteral("Blue"));
    QImage face = gNoteBuild::gNoteBuild_NewFace(352, 120);
    QImage mask = gNoteBuild::gNoteBuild_NewMask(352, 120);
    QVERIFY(gNoteBuild::gNoteBuildFace(face, mask, stored, *editor->exampleNote, false));
    QImage reference(352, 120, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::transparent);
    {
        QPainter g(&reference);
        g.drawImage(0, 0, gNoteBuild::gNoteBuild_Compose(face, mask));
        gNoteBuild::gNoteBuild_DrawText(g, stored, *editor->exampleNote, true, 352);
    }
    QCOMPARE(shown, reference);
    // And not merely text on nothing.
    QImage textOnly(352, 120, QImage::Format_ARGB32_Premultiplied);
    textOnly.fill(Qt::transparent);
    {
        QPainter g(&textOnly);
        gNoteBuild::gNoteBuild_DrawText(g, stored, *editor->exampleNote, true, 352);
    }
    // "Empty" away from the pointer is its text alone; every other face shows.
    QCOMPARE(shown != textOnly, type != QLatin1String("Empty"));
}

void tst_ThemePreview::leopardTextBelowHeaderLine_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosenType"); // chosen in the editor after opening; empty for none
    QTest::newRow("leopard-as-shipped") << "stickytype=\"Leopard\" headerseparatorshow=\"False\""
                                        << "";
    QTest::newRow("leopard-separator-ticked") << "stickytype=\"Leopard\" headerseparatorshow=\"True\""
                                              << "";
    QTest::newRow("switched-to-leopard") << "headerseparatorshow=\"True\""
                                         << "Leopard";
}

void tst_ThemePreview::leopardTextBelowHeaderLine()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosenType);
    wThemeMod *editor = open(QStringLiteral("Aqua"), stored);
    QSignalSpy built(editor, &wThemeMod::exampleBuilt);
    if (!chosenType.isEmpty()) {
        QVERIFY(built.wait(20000));
        editor->pmStickyType->setCurrentIndex(editor->pmStickyType->findText(chosenType));
    }
    QVERIFY(built.wait(20000));
    QVERIFY(
        lookShot(editor, QStringLiteral("theme-preview-") + QString::fromLatin1(QTest::currentDataTag())));
    const QSize size = editor->cvExample->size();
    QImage shown(size, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    editor->cvExample->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    // The dark line under the header runs whole from side to side: no text crosses it.
    const QRgb dark = qRgb(64, 64, 64);
    bool whole = false;
    for (int y = 8; y < size.height() - 20 && !whole; ++y) {
        int onLine = 0;
        for (int x = 24; x < size.width() - 24; ++x)
            onLine += shown.pixel(x, y) == dark;
        whole = onLine == size.width() - 48;
    }
    QVERIFY(whole);
}

void tst_ThemePreview::presetPressBuildsOnce()
{
    wThemeMod *editor = open(QStringLiteral("Aqua"));
    QSignalSpy built(editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    built.clear();
    QTest::mouseClick(editor->cvPresetColor1, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QVERIFY(built.wait(20000));
    QCOMPARE(built.size(), 1);
    QCOMPARE(editor->exampleTheme->stickycolor, QColor(255, 76, 96));
    QCOMPARE(editor->exampleTheme->stickycolorbottom, QColor(255, 24, 59));
}

void tst_ThemePreview::previewRepaintsWhatItBuilt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("faceBuilt");
    QTest::newRow("same-theme-again") << "none" << false;
    QTest::newRow("colour-pressed") << "preset" << true;
}

// A repaint of an unchanged preview shows the face built before; a change shows at once.
void tst_ThemePreview::previewRepaintsWhatItBuilt()
{
    QFETCH(QString, change);
    QFETCH(bool, faceBuilt);
    wThemeMod *editor = open(QStringLiteral("Aqua"));
    QSignalSpy built(editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    // The window's activation asks for a build of its own (a new backdrop), later on a slow build:
    // the repaint is compared once nothing more is due.
    while (built.wait(500)) {
    }
    const auto shown = [editor] {
        QImage picture(editor->cvExample->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        editor->cvExample->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    };
    const QImage before = shown();
    const qint64 face = editor->cvExample->windowImage.cacheKey(); // made anew at every face build
    built.clear();
    if (change == QLatin1String("preset")) {
        QTest::mouseClick(editor->cvPresetColor1, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(built.wait(20000));
    } else {
        editor->buildExampleNow();
    }
    const QImage after = shown();
    QCOMPARE(shown(), after);
    QCOMPARE(editor->cvExample->windowImage.cacheKey() != face, faceBuilt);
    QCOMPARE(after != before, faceBuilt);
}

void tst_ThemePreview::previewFollowsEachChange_data()
{
    QTest::addColumn<QStringList>("steps"); // one after another, a build after each
    QTest::newRow("transparency") << QStringList{QStringLiteral("transparency=35")};
    QTest::newRow("transparency-and-back")
        << QStringList{QStringLiteral("transparency=35"), QStringLiteral("transparency=0")};
    QTest::newRow("shadow-then-font-size")
        << QStringList{QStringLiteral("shadow"), QStringLiteral("fontsize=18"), QStringLiteral("shadow")};
    QTest::newRow("type-then-transparency")
        << QStringList{QStringLiteral("type=Paper"), QStringLiteral("transparency=50")};
}

// The preview reads again only the controls that changed since its last build: after each change
// it shows the stored theme changed the same way, as a note window loads and draws it.
void tst_ThemePreview::previewFollowsEachChange()
{
    QFETCH(QStringList, steps);
    wThemeMod *editor = open(QStringLiteral("Aqua"));
    QSignalSpy built(editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    cTheme stored;
    stored.Load(QStringLiteral("Blue"));
    for (const QString &step : steps) {
        const QString value = step.section(QLatin1Char('='), 1);
        if (step.startsWith(QLatin1String("transparency="))) {
            editor->slStickyTransparency->setValue(value.toInt());
            stored.stickytransparancy = value.toInt();
        } else if (step == QLatin1String("shadow")) {
            editor->cbStickyShadow->click();
            stored.stickyshadow = !stored.stickyshadow;
        } else if (step.startsWith(QLatin1String("fontsize="))) {
            editor->efBodyFontSize->setText(value);
            stored.bodyfontsize = value.toInt();
        } else if (step.startsWith(QLatin1String("type="))) {
            editor->pmStickyType->setCurrentIndex(editor->pmStickyType->findText(value));
            stored.stickytype = value;
        }
        editor->buildExampleNow();
        QImage shown(352, 120, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        editor->cvExample->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        cTheme expected = stored;
        expected.applyLoadRules();
        QImage reference(352, 120, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter g(&reference);
            g.drawImage(0, 0, gNoteBuild::gNoteBuild_Window(expected, *editor->exampleNote, 352, 120));
            gNoteBuild::gNoteBuild_DrawText(g, expected, *editor->exampleNote, true, 352);
        }
        QVERIFY2(shown == reference, qPrintable(step));
    }
}

void tst_ThemePreview::fillKeepsPreviewHidden()
{
    wThemeMod *editor = open(QStringLiteral("Aqua"));
    QSignalSpy built(editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    QVERIFY(editor->cvExample->isVisible());
    // A change made while the controls are filled from the store hides the preview and draws nothing.
    QList<bool> visibleDuringFill;
    connect(editor->efName, &QLineEdit::textChanged, editor,
            [&] { visibleDuringFill << editor->cvExample->isVisible(); });
    editor->efName->setText(QStringLiteral("typed"));
    visibleDuringFill.clear();
    editor->Init(false);
    QVERIFY(!visibleDuringFill.isEmpty());
    QCOMPARE(visibleDuringFill.constLast(), false);
    QVERIFY(built.wait(20000));
    QVERIFY(editor->cvExample->isVisible());
}

void tst_ThemePreview::activationRebuildsOnce()
{
    wThemeMod *editor = open(QStringLiteral("Aqua"));
    QSignalSpy built(editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // A rebuild the first activation asked for may still be due on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!editor->tmExample->isActive(), 20000);
    // The activation's rebuild is the one the preview timer brings; other handlers (a field losing
    // the focus as the window is left, delivered late on a loaded machine) may rebuild too.
    QSignalSpy timerRebuilds(editor->tmExample, &QTimer::timeout);
    built.clear();
    QElapsedTimer since;
    since.start();
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QVERIFY(timerRebuilds.wait(20000));
    QVERIFY(since.elapsed() >= 10); // the timer's period, not at once
    QTRY_VERIFY_WITH_TIMEOUT(!built.isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!editor->tmExample->isActive(), 20000);
    QCOMPARE(timerRebuilds.size(), 1);
}

void tst_ThemePreview::screenGrabbedOnlyWhenSurroundingsChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("expectedGrabs");
    QTest::newRow("slider step") << "slider" << 0;
    QTest::newRow("preset press") << "preset" << 0;
    QTest::newRow("typed name") << "name" << 0;
    QTest::newRow("page chosen") << "page" << 1;
    QTest::newRow("window activated") << "activation" << 1;
}

// A slider drag rebuilds the preview on every step: the screen behind it is taken again only when the
// window comes forward or another page shows, not for a change of a control.
void tst_ThemePreview::screenGrabbedOnlyWhenSurroundingsChange()
{
    QFETCH(QString, change);
    QFETCH(int, expectedGrabs);
    wThemeMod *editor = open(QStringLiteral("Aqua"));
    QSignalSpy built(editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    QWidget other;
    if (change == QLatin1String("activation")) {
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    const auto *buildTimer = editor->findChild<QTimer *>(QStringLiteral("tmExampleBuild"));
    QVERIFY(buildTimer);
    // Nothing asked for before the change is still to come.
    QTRY_VERIFY_WITH_TIMEOUT(!editor->tmExample->isActive() && !buildTimer->isActive(), 20000);
    grabs = 0;
    built.clear();
    if (change == QLatin1String("slider")) {
        editor->slStickyTransparency->setValue(editor->slStickyTransparency->value() + 7);
    } else if (change == QLatin1String("preset")) {
        QTest::mouseClick(editor->cvPresetColor1, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    } else if (change == QLatin1String("name")) {
        QTest::keyClicks(editor->efName, QStringLiteral("x"));
    } else if (change == QLatin1String("page")) {
        editor->tpPrefs->setCurrentIndex(1);
    } else {
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
    }
    QVERIFY(built.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->tmExample->isActive() && !buildTimer->isActive(), 20000);
    QCOMPARE(grabs, expectedGrabs);
    QVERIFY(editor->cvExample->isVisible());
}

QUILLET_TEST_MAIN(tst_ThemePreview)
#include "tst_themepreview.moc"
