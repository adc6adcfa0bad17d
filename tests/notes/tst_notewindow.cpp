#include "OffscreenScreens.h"
#include "QuilletTest.h"
#include "RungNotes.h"
#include "TestX11.h"
#include "TestXcbPixel.h"
#include "platform/Screens.h"

#include "app/App.h"
#include "archive/stores/gArchive.h"
#include "common/FileIO.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "controls/cAnimationCanvas.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/ScreenFit.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/wNote.h"
#include "notes/window/wNoteConfirm.h"
#include "platform/NoteWindowSystem.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>

using namespace QuilletTest;

namespace {

// The rows of a test run with a compositor (per-pixel opacity) and without (cut to shape).
void compositedRows()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("per-pixel-opacity") << true;
    QTest::newRow("cut-to-shape") << false;
}

// Whether the note windows find a compositor (per-pixel transparency) from now on.
void useCompositor(bool composited)
{
    wNoteHooks().compositorRunning = [composited] {
        return composited;
    };
}

// The opening's tests run once more on the test environment's X server (QUILLET_NOTEWINDOW_ON_X11),
// where without a window manager the windows are shown from the top one down.
const bool onX11 = qEnvironmentVariableIsSet("QUILLET_NOTEWINDOW_ON_X11") && useTestX11();

// The windows of `among` in the X server's stack order, bottom to top.
QList<quint32> stackedOnX11(const QList<quint32> &among)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    QList<quint32> stack;
    if (!tree)
        return stack;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (among.contains(children[i]))
            stack << children[i];
    }
    std::free(tree);
    return stack;
}

// A face every sticky type gets in these tests: the theme colour inside, a 10-pixel square cut
// away at the top-left corner.
void fixtureFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &, bool entered)
{
    face.fill(theme.stickycolor);
    mask.fill(Qt::black);
    QPainter p(&mask);
    p.fillRect(0, 0, 10, 10, Qt::white);
    if (theme.stickytype.compare(QStringLiteral("Empty"), Qt::CaseInsensitive) == 0 && !entered)
        mask.fill(Qt::white);
}

// The note options dialog as far as the note window fills it.
QDialog *fakeOptions(wNote *)
{
    auto *dialog = new QDialog;
    auto *text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("efNote"));
    auto *active = new QCheckBox(dialog);
    active->setObjectName(QStringLiteral("cbAlarmActive"));
    for (const char *name : {"pmCategory", "pmTheme", "pmSound"}) {
        auto *menu = new QComboBox(dialog);
        menu->setObjectName(QString::fromLatin1(name));
        menu->addItems({QStringLiteral("Not in use"), QStringLiteral("-"), QStringLiteral("Work"),
                        QStringLiteral("Home")});
    }
    auto *animation = new QComboBox(dialog);
    animation->setObjectName(QStringLiteral("pmAnimation"));
    animation->addItems({QStringLiteral("Not in use"), QStringLiteral("-"), QStringLiteral("Shake"),
                         QStringLiteral("Spinning"), QStringLiteral("Pointing")});
    auto *from = new QLabel(dialog);
    from->setObjectName(QStringLiteral("stFrom"));
    return dialog;
}

QMimeData *filesDrop(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    writeBytes(path, bytes);
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

QStringList tagsOf(QMenu *menu)
{
    QStringList tags;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            tags << QStringLiteral("-");
        else if (action->menu())
            tags << QStringLiteral("[") + action->menu()->title() + QStringLiteral("]");
        else
            tags << action->data().toString();
    }
    return tags;
}

} // namespace

// Counts the paints of every note window of the application while it lives; with `opened` set,
// also those that came while it was false.
struct NotePaints : QObject
{
    NotePaints() { qApp->installEventFilter(this); }
    ~NotePaints() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->inherits("wNote")) {
            ++paints[watched];
            beforeOpened += opened && !*opened ? 1 : 0;
        }
        return false;
    }
    QHash<const QObject *, int> paints;
    const bool *opened = nullptr;
    int beforeOpened = 0;
};

class tst_NoteWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void shownNoteShowsOnlyWhatItUses_data();
    void shownNoteShowsOnlyWhatItUses();
    void size_data();
    void size();
    void openingSizeIsTheWindowsSize_data();
    void openingSizeIsTheWindowsSize();
    void place_data();
    void place();
    void saveKeepsNoteOnItsScreen();
    void restartKeepsPlaces_data();
    void restartKeepsPlaces();
    void startUpOpensWhereTheNoteStays_data();
    void startUpOpensWhereTheNoteStays();
    void outOfRangeNumbers_data();
    void outOfRangeNumbers();
    void alarmCheckTimeFromFile();
    void longTextEndsInsideTheScreen();
    void fullNoteStaysOnTheScreen_data();
    void fullNoteStaysOnTheScreen();
    void screenChanges_data();
    void screenChanges();
    void frameStoredOnlyOnceStarted();
    void resetTop_data();
    void resetTop();
    void menuTitle_data();
    void menuTitle();
    void theme_data();
    void theme();
    void takenInNoteKeepsItsThemeAndCategory();
    void manualFontStaysInWindow();
    void image();
    void maskedSeeThroughFaceReadable_data();
    void maskedSeeThroughFaceReadable();
    void lookAlikeNotesKeepTheirOwn_data();
    void lookAlikeNotesKeepTheirOwn();
    void lookAlikeNotesShareOnePicture_data();
    void lookAlikeNotesShareOnePicture();
    void pictureAtThePixelRatio_data();
    void pictureAtThePixelRatio();
    void windowImageInOnePass_data();
    void windowImageInOnePass();
    void textAtFirstPaintLooksTheSame_data();
    void textAtFirstPaintLooksTheSame();
    void textDrawnAheadLooksTheSame_data();
    void textDrawnAheadLooksTheSame();
    void opacity_data();
    void opacity();
    void grip_data();
    void grip();
    void mouseCorner();
    void collapsedClick_data();
    void collapsedClick();
    void unreadDot_data();
    void unreadDot();
    void modifierPressNotTaken();
    void doubleClick();
    void hoverRebuildsEmptyOnly();
    void keys_data();
    void keys();
    void nudgesAddUp();
    void menuTags_data();
    void menuTags();
    void menuShowsTheKeys_data();
    void menuShowsTheKeys();
    void menuFromTheKeyboard_data();
    void menuFromTheKeyboard();
    void sendCommandsNeedTheSendWindow_data();
    void sendCommandsNeedTheSendWindow();
    void categoryReport_data();
    void categoryReport();
    void drops_data();
    void drops();
    void removeFileBlock_data();
    void removeFileBlock();
    void fileBlockClicks();
    void foreignReferenceOpensNothing();
    void blockTops();
    void links_data();
    void links();
    void linkOpening_data();
    void linkOpening();
    void alarmDue();
    void alarmAcrossClockChanges_data();
    void alarmAcrossClockChanges();
    void onePictureKept_data();
    void onePictureKept();
    void activationRepaintsNoNote();
    void notesOpenedInPartsPaintedOnce_data();
    void notesOpenedInPartsPaintedOnce();
    void firstPaintsAfterTheLastWindow_data();
    void firstPaintsAfterTheLastWindow();
    void openingKeepsTheStack_data();
    void openingKeepsTheStack();
    void openingKeepsTheStackWhenTheLastShownGoes_data();
    void openingKeepsTheStackWhenTheLastShownGoes();
    void openingHiddenNoteShowsItsColourUntilPainted();
    void openingCompositedNotesShowTheirPictureBeforeTheirPaint();
    void firstPaintShowsTheFirstLook();
    void faceBuiltOnceAndDueOnlyWithADate_data();
    void faceBuiltOnceAndDueOnlyWithADate();
    void alarmRepeatsAndBlocks();
    void alarmSwitch_data();
    void alarmSwitch();
    void alarmsRingingTogetherSaveOnce();
    void rungNotesGoToTheirLayer_data();
    void rungNotesGoToTheirLayer();
    void alarmAnimation_data();
    void alarmAnimation();
    void shake();
    void shakeKeepsTheNotesPlace_data();
    void shakeKeepsTheNotesPlace();
    void resetAlarm();
    void staleAlarmDate_data();
    void staleAlarmDate();
    void sheet_data();
    void sheet();
    void archiveFailureKeepsNote_data();
    void archiveFailureKeepsNote();
    void copy();
    void menuCommandsReachTheNoteInFront_data();
    void menuCommandsReachTheNoteInFront();
    void paste_data();
    void paste();
    void flip();
    void platformChoice_data();
    void platformChoice();

private:
    // Starts the note manager on a notes file holding one note with these attributes; returns
    // its window.
    wNote *open(const QString &attributes, const QString &message = QStringLiteral("first line\nsecond"));
    QString documents() const { return home().documentsFolder(); }
    QString notesPath() const { return documents() + QStringLiteral("/Quillets"); }
    bool storeHas(const QString &id) const;
    // Starts the note manager on a notes file of count empty notes in a grid of columns, each
    // width wide, dx and dy apart.
    void startWithGrid(int count, int width, int columns, int dx, int dy);

    QDateTime m_now = QDateTime(QDate(2025, 3, 4), QTime(10, 0, 0));
    int m_beeps = 0;
    QList<QUrl> m_opened;
    QStringList m_sounds;
    int m_unreadChanges = 0;
    int m_builds = 0;
    AlertSink m_alerts; // no test may wait on a dialog
};

void tst_NoteWindow::initTestCase()
{
    gApp::gAppLocalize();
    gTheme::ThemeInit();
}

void tst_NoteWindow::init()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    QDir(documents()).removeRecursively();
    QDir().mkpath(documents());
    gArchive::gArchiveClose();
    gArchive::gArchiveOpen();
    gPreferences::gPref() = cPreferences();
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");
    gPreferences::gPref().NoteCheckAlarmTime = 20;
    gPreferences::gPref().NetworkID = QStringLiteral("42");
    gPreferences::gPref().SubServerUserName = QStringLiteral("me");
    App::instance()->ProgramStarted = true;
    // A stopped online client keeps what is put and starts no connection run.
    gServer::iServerInit();
    gServer::iServerQuit();
    gServer::iServerStackClear();
    gQLSSServer::gQLSServerInit();
    gQLSSServer::gQLSServerQuit();
    gQLSSServer::gQLSServerStackClear();
    m_beeps = 0;
    m_opened.clear();
    m_sounds.clear();
    m_unreadChanges = 0;
    m_builds = 0;

    wNoteServices &hooks = wNoteHooks();
    hooks.buildFace = [this](QImage &face, QImage &mask, const cTheme &theme, const cNote &note,
                             bool entered) {
        ++m_builds;
        fixtureFace(face, mask, theme, note, entered);
    };
    gLayers::gLayersInit();
    CategoriesGlobals::CategoriesInit();
    // The notes stand where the tests open them: their layer places nothing.
    gLayers::LayerTable layers;
    layers.append({QStringLiteral("Default"), QStringLiteral("0"), QStringLiteral("3")});
    gLayers::gLayersReplaceAll(layers);
    hooks.newNoteOptions = fakeOptions;
    hooks.beep = [this] {
        ++m_beeps;
    };
    hooks.openUrl = [this](const QUrl &url) {
        m_opened << url;
        return true;
    };
    gSND::gSNDSetPlayer([this](const gSND::Sound &sound) {
        m_sounds << (sound.kind == gSND::Sound::Kind::BuiltIn ? QStringLiteral("Built-in") : sound.path);
    });
    hooks.now = [this] {
        return m_now;
    };
    useCompositor(true);
    gContacts::ContactsInit();
    zOrovGlobals::zOrovSetUnreadChangedHook([this] { ++m_unreadChanges; });
    zOrovGlobals::zOrovSetWindowFactory([] { return new wNote; });
}

void tst_NoteWindow::cleanup()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    gArchive::gArchiveClose();
    gSND::gSNDSetPlayer({});
    App::instance()->ProgramStarted = false;
}

wNote *tst_NoteWindow::open(const QString &attributes, const QString &message)
{
    const QString note = QStringLiteral("<note id=\"1000000000001\" message=\"%1\" theme=\"Default\" "
                                        "category=\"Default\" from=\"Anna\" %2/>")
                             .arg(QString::fromLatin1(message.toUtf8().toBase64()), attributes);
    writeFile(notesPath(), ("<root><notes>" + note + "</notes></root>").toUtf8());
    gPreferences::gPref().LocalPath = notesPath();
    zOrovGlobals::zOrovInit();
    const auto windows = zOrovGlobals::zOrovWindows();
    if (windows.isEmpty())
        return nullptr;
    return qobject_cast<wNote *>(windows.constFirst().data());
}

void tst_NoteWindow::startWithGrid(int count, int width, int columns, int dx, int dy)
{
    QByteArray notes = "<root><notes>";
    for (int i = 0; i < count; ++i)
        notes += QStringLiteral(
                     "<note id=\"%1\" message=\"\" theme=\"Default\" category=\"Default\" from=\"Anna\" "
                     "coordinates=\"%2,%3,%4,0\"/>")
                     .arg(1000000000100LL + i)
                     .arg(40 + i % columns * dx)
                     .arg(60 + i / columns * dy)
                     .arg(width)
                     .toUtf8();
    writeFile(notesPath(), notes + "</notes></root>");
    gPreferences::gPref().LocalPath = notesPath();
    zOrovGlobals::zOrovInit();
}

bool tst_NoteWindow::storeHas(const QString &id) const
{
    cNotes *notes = zOrovGlobals::iNotes();
    if (!notes)
        return false;
    for (const auto &record : notes->NoteArray) {
        if (record->ID == id)
            return true;
    }
    return false;
}

// ---- construction and size ----

void tst_NoteWindow::construction()
{
    wNote window;
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window.windowFlags().testFlag(Qt::Tool));
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!window.isVisible());
    QVERIFY(!window.tmAlarm->isActive());
    QVERIFY(!window.tmAlarmShake->isActive());
    QVERIFY(!window.tmFlip->isActive());
    QCOMPARE(window.tmFlip->interval(), 5);
    QCOMPARE(window.displayside, 0);
    // File blocks are made for the files a note shows (drops, blockTops).
    QVERIFY(window.findChildren<wNoteFileBlock *>(QStringLiteral("cvFileBlock")).isEmpty());
    QVERIFY(!window.AnimationCanvas || !window.AnimationCanvas->Running);
    QVERIFY(window.cvNote->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void tst_NoteWindow::shownNoteShowsOnlyWhatItUses_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("ring");
    QTest::addColumn<QStringList>("shown"); // object names of the note's visible child widgets
    QTest::newRow("plain") << QString() << false << QStringList();
    QTest::newRow("two-files") << QStringLiteral("files=\"%1,%2\"")
                                      .arg(wNote::makeReference(QStringLiteral("/a")),
                                           wNote::makeReference(QStringLiteral("/b")))
                               << false
                               << QStringList{QStringLiteral("cvFileBlock"), QStringLiteral("cvFileBlock")};
    QTest::newRow("ringing") << QStringLiteral("alarmactive=\"True\" alarmdate=\"2025-03-04 09:00:00\" "
                                               "alarmanimation=\"3\"")
                             << true << QStringList{QStringLiteral("AnimationCanvas")};
}

// Showing a note shows only the children it draws with: each shown child is shown, polished and
// painted with every note.
void tst_NoteWindow::shownNoteShowsOnlyWhatItUses()
{
    QFETCH(QString, attributes);
    QFETCH(bool, ring);
    QFETCH(QStringList, shown);
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" ") + attributes);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 20000);
    if (ring)
        window->tmAlarm_Action();
    QStringList visible;
    const auto children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *child : children) {
        if (child->isVisible())
            visible << child->objectName();
    }
    visible.sort();
    QCOMPARE(visible, shown);
}

void tst_NoteWindow::size_data()
{
    QTest::addColumn<QString>("coordinates");
    QTest::addColumn<bool>("collapsed");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("width"); // -1: the theme's default width
    QTest::addColumn<int>("extra"); // height beyond header, text and 16; -1: a collapsed strip
    QTest::newRow("width-0-takes-default") << "100,200,0,0" << false << 0 << "" << -1 << 0;
    QTest::newRow("width-30-becomes-60") << "100,200,30,0" << false << 0 << "" << 60 << 0;
    QTest::newRow("width-3000-expanded") << "100,200,3000,0" << false << 0 << "" << 2560 << 0;
    QTest::newRow("width-3000-collapsed-kept") << "100,200,3000,0" << true << 0 << "" << 3000 << -1;
    QTest::newRow("three-files-add-120") << "100,200,180,0" << false << 3 << "" << 180 << 120;
    QTest::newRow("leopard-adds-18") << "100,200,180,0" << false << 0 << "Leopard" << 180 << 18;
}

void tst_NoteWindow::size()
{
    QFETCH(QString, coordinates);
    QFETCH(bool, collapsed);
    QFETCH(int, files);
    QFETCH(QString, type);
    QFETCH(int, width);
    QFETCH(int, extra);
    QStringList references;
    for (int i = 0; i < files; ++i)
        references << wNote::makeReference(QStringLiteral("/file%1").arg(i));
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->Message = QStringLiteral("one\ntwo");
    window.Note->Coordinates = coordinates;
    window.Note->Collapsed = collapsed;
    window.Note->Files = references.join(QLatin1Char(','));
    window.Note->Theme = QStringLiteral("Default");
    window.DoLoadTheme();
    if (!type.isEmpty())
        window.Theme.stickytype = type;
    window.DoCalcHeight();
    const QStringList fields = window.Note->Coordinates.split(QLatin1Char(','));
    const int stored = fields.value(2).toInt();
    QCOMPARE(stored, width < 0 ? window.Theme.stickydefwidth : width);
    const int text = gNoteBuild::gNoteBuild_HeaderHeight(&window.Theme, window.Note.get()) +
                     gNoteBuild::gNoteBuild_BodyHeight(window.Theme, *window.Note, stored) + 16;
    QCOMPARE(fields.value(3).toInt(), extra < 0 ? 24 : text + extra);
    window.DoDrawFrontSide(0, 0);
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    QCOMPARE(window.width(), std::min(stored, screenWidth));
    QCOMPARE(window.height(), fields.value(3).toInt());

    // A collapsed strip ignores drag changes; others never go under 60 by 24.
    window.DoDrawFrontSide(collapsed ? 50 : -5000, collapsed ? 50 : -5000);
    QCOMPARE(window.height(), 24);
    QCOMPARE(window.width(), collapsed ? std::min(3000, screenWidth) : 60);
}

// Placement puts records where their windows go before these open, by the size worked out from
// the record alone; a window of another size would be moved once shown.
void tst_NoteWindow::openingSizeIsTheWindowsSize_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("coordinates");
    QTest::newRow("stored-taller-than-the-text") << ""
                                                 << "100,200,200,120";
    QTest::newRow("stored-lower-than-a-long-text") << ""
                                                   << "100,200,200,30";
    QTest::newRow("no-width-stored") << ""
                                     << "100,200,0,0";
    QTest::newRow("own-large-font") << "manual=\"True\" manualfontsize=\"40\""
                                    << "100,200,200,60";
    QTest::newRow("collapsed") << "collapsed=\"True\""
                               << "100,200,200,120";
    QTest::newRow("three-files") << "files=\"" + wNote::makeReference(QStringLiteral("/a")) + "," +
                                        wNote::makeReference(QStringLiteral("/b")) + "," +
                                        wNote::makeReference(QStringLiteral("/c")) + "\""
                                 << "100,200,200,60";
}

void tst_NoteWindow::openingSizeIsTheWindowsSize()
{
    QFETCH(QString, attributes);
    QFETCH(QString, coordinates);
    wNote *window = open(QStringLiteral("coordinates=\"%1\" %2").arg(coordinates, attributes),
                         QStringLiteral("one\ntwo\nthree\nfour\nfive"));
    QVERIFY(window);
    // The record as it was before its window opened.
    cNote &record = *window->Note;
    const QString opened = record.Coordinates;
    record.Coordinates = coordinates;
    const QSize size = wNote::openingSizes({&record}).value(0);
    record.Coordinates = opened;
    QCOMPARE(size, window->size());
    QCOMPARE(opened.section(QLatin1Char(','), 2),
             QStringLiteral("%1,%2").arg(size.width()).arg(size.height()));
}

// ---- place ----

void tst_NoteWindow::place_data()
{
    QTest::addColumn<QString>("coordinates");
    QTest::addColumn<bool>("parked"); // waits above the screen
    QTest::addColumn<QPoint>("placed");
    QTest::addColumn<QPoint>("saved");
    QTest::newRow("left-0") << "0,350,180,64" << true << QPoint() << QPoint();
    QTest::newRow("top-0") << "120,0,180,64" << true << QPoint() << QPoint();
    // A placed note never stores left 0, which would read as "not placed yet" at the next start.
    QTest::newRow("left-00-is-not-0") << "00,350,180,64" << false << QPoint(1, 350) << QPoint(1, 350);
    QTest::newRow("non-numeric") << "x,y,180,64" << false << QPoint(1, 22) << QPoint(1, 22);
    // Placed inside the available area below the menu-bar strip, and saved there.
    QTest::newRow("off-left-and-high") << "-20,5,180,64" << false << QPoint(1, 22) << QPoint(1, 22);
}

void tst_NoteWindow::place()
{
    QFETCH(QString, coordinates);
    QFETCH(bool, parked);
    QFETCH(QPoint, placed);
    QFETCH(QPoint, saved);
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->Message = QStringLiteral("one\ntwo");
    window.Note->Coordinates = coordinates;
    window.DoFirstShow();
    if (parked) {
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window.pos(), QPoint(avail.width() - window.width() - 50, -window.height()));
        return;
    }
    QCOMPARE(window.pos(), placed);
    window.DoSavePos();
    QCOMPARE(window.pos(), saved);
    QVERIFY(window.Note->Coordinates.startsWith(QStringLiteral("%1,%2,").arg(saved.x()).arg(saved.y())));
}

void tst_NoteWindow::restartKeepsPlaces_data()
{
    QTest::addColumn<QPoint>(
        "saved");                     // where the note was left, past the available area's corner for (-1,-1)
    QTest::addColumn<QPoint>("back"); // where it opens at the next start, the area's corner for (-1,-1)
    QTest::addColumn<bool>("keepsOwn"); // the record keeps where it was left (else where it opens)
    QTest::newRow("left-edge") << QPoint(0, 296) << QPoint(1, 296) << false;
    QTest::newRow("one-in") << QPoint(1, 296) << QPoint(1, 296) << false;
    QTest::newRow("under-the-strip") << QPoint(300, 22) << QPoint(300, 22) << false;
    // Shown inside the screen, while the record keeps the place its user gave it: the move that
    // brought it onto the screen is not the user's.
    QTest::newRow("past-the-bottom-right") << QPoint(-1, -1) << QPoint(-1, -1) << true;
    // Written by an older version: "not placed yet", and nothing in a free layer places it. It
    // comes down to where the drop-down of new notes brings them, instead of waiting above the screen.
    QTest::newRow("older-file-left-0") << QPoint(0, 296) << QPoint(-2, 60) << false;
}

void tst_NoteWindow::restartKeepsPlaces()
{
    // A free layer: the note opens where it was left, and always on the screen.
    QFETCH(QPoint, saved);
    QFETCH(QPoint, back);
    QFETCH(bool, keepsOwn);
    const bool older = back.x() == -2;
    wNote *window = open(QStringLiteral("coordinates=\"%1,%2,180,0\"")
                             .arg(older ? saved.x() : 300)
                             .arg(older ? saved.y() : 200));
    QVERIFY(window);
    const QRect area = Screens::available(0);
    if (!older) {
        window->show();
        const QPoint corner(area.right() + 1 - window->width(), area.bottom() + 1 - window->height());
        if (saved == QPoint(-1, -1))
            saved = corner + QPoint(140, 100);
        if (back == QPoint(-1, -1))
            back = corner;
        window->move(saved);
        window->DoSavePos();
        zOrovGlobals::zOrovSaveAll();
        zOrovGlobals::zOrovCloseAll();
        zOrovGlobals::zOrovInit();
    } else {
        back.setX(area.right() + 1 - window->width() - 50);
    }
    const auto windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), qsizetype(1));
    const QRect opened = windows.constFirst()->geometry();
    QCOMPARE(opened.topLeft(), back);
    QVERIFY(area.contains(opened));
    zOrovGlobals::zOrovSaveAll();
    const QPoint kept = keepsOwn ? saved : back;
    QVERIFY2(windows.constFirst()->Note->Coordinates.startsWith(
                 QStringLiteral("%1,%2,").arg(kept.x()).arg(kept.y())),
             qPrintable(windows.constFirst()->Note->Coordinates));
}

void tst_NoteWindow::saveKeepsNoteOnItsScreen()
{
    // On every screen, wherever it lies: a note inside stays; one reaching above the screen's top
    // strip comes down onto that same screen, never onto another.
    for (int n = 0; n < Screens::count(); ++n) {
        const QRect screen = Screens::geometry(n);
        wNote window;
        window.Note = std::make_shared<cNote>();
        window.Note->Coordinates =
            QStringLiteral("%1,%2,180,64").arg(screen.left() + 30).arg(screen.top() + 40);
        window.DoFirstShow();
        window.move(screen.left() + 30, screen.top() + 40);
        window.DoSavePos();
        QCOMPARE(window.pos(), QPoint(screen.left() + 30, screen.top() + 40));
        window.move(screen.left() + 30, screen.top() + 5);
        window.DoSavePos();
        QCOMPARE(window.pos(), QPoint(screen.left() + 30, screen.top() + 22));
        QVERIFY(window.Note->Coordinates.startsWith(
            QStringLiteral("%1,%2,").arg(screen.left() + 30).arg(screen.top() + 22)));
    }
}

void tst_NoteWindow::startUpOpensWhereTheNoteStays_data()
{
    QTest::addColumn<int>("layerTop");
    QTest::addColumn<QPoint>("stays");
    QTest::newRow("layer-below-the-strip") << 40 << QPoint(20, 40);
    // The layer places its first note inside the menu-bar strip; the note keeps itself below it.
    QTest::newRow("layer-in-the-strip") << 10 << QPoint(20, 22);
}

void tst_NoteWindow::startUpOpensWhereTheNoteStays()
{
    // The places start-up writes into the records before the windows open are the places the
    // notes keep: the window opens there, is not moved again, and the record says so.
    QFETCH(int, layerTop);
    QFETCH(QPoint, stays);
    gLayers::LayerTable layers;
    layers.append({QStringLiteral("Default"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                   QStringLiteral("20"), QString::number(layerTop), QStringLiteral("700"),
                   QStringLiteral("500"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("V")});
    gLayers::gLayersReplaceAll(layers);
    int moved = 0;
    zOrovGlobals::zOrovSetPlacementHook([&moved](NoteWindowBase *) { ++moved; });
    const auto unhook = qScopeGuard([] { zOrovGlobals::zOrovSetPlacementHook({}); });
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\""));
    QVERIFY(window);
    QCOMPARE(window->pos(), stays);
    QCOMPARE(moved, 0);
    QVERIFY2(window->Note->Coordinates.startsWith(QStringLiteral("%1,%2,").arg(stays.x()).arg(stays.y())),
             qPrintable(window->Note->Coordinates));
    // A later pass finds every note in its place.
    zOrovGlobals::zOrovPosition(false);
    QCOMPARE(window->pos(), stays);
    QCOMPARE(moved, 0);
}

void tst_NoteWindow::outOfRangeNumbers_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::newRow("coordinates-overflow") << "coordinates=\"2147483647,2147483647,2147483647,2147483647\"";
    QTest::newRow("coordinates-underflow")
        << "coordinates=\"-2147483648,-2147483648,-2147483648,-2147483648\"";
    QTest::newRow("manual-font-size-overflow")
        << "coordinates=\"300,200,180,0\" manual=\"True\" manualfontsize=\"2147483647\"";
    QTest::newRow("manual-font-size-zero")
        << "coordinates=\"300,200,180,0\" manual=\"True\" manualfontsize=\"0\"";
}

void tst_NoteWindow::outOfRangeNumbers()
{
    // Drawn, resized, highlighted and stored without any arithmetic leaving its range (the
    // sanitizer build stops on the first overflow).
    QFETCH(QString, attributes);
    wNote *window = open(attributes);
    QVERIFY(window);
    window->DoResize(5, 5);
    zOrovGlobals::zOrovDimOverlayOn(window);
    zOrovGlobals::zOrovDimOverlayOff(false);
    window->DoSavePos();
    for (const QString &field : window->Note->Coordinates.split(QLatin1Char(',')))
        QVERIFY2(qAbs(field.toInt()) <= cNote::kMaxCoordinate, qPrintable(window->Note->Coordinates));
    QVERIFY(window->Theme.bodyfontsize >= cTheme::kMinFontSize);
    QVERIFY(window->Theme.bodyfontsize <= cTheme::kMaxFontSize);
}

void tst_NoteWindow::alarmCheckTimeFromFile()
{
    // A preferences file asking for an alarm check every 2^31 - 1 seconds: the repeat is a day.
    writeFile(gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletPrefs"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notecheckalarmtime>2147483647"
              "</notecheckalarmtime><noteshow>##1##</noteshow></root>");
    gPreferences::gPrefInit();
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" alarmactive=\"True\" "
                                        "alarmdate=\"2025-03-04 10:00:00\""));
    QVERIFY(window);
    window->tmAlarm_Action();
    QVERIFY(window->Alarming);
    QCOMPARE(window->tmAlarm->interval(), cPreferences::kMaxNoteCheckAlarmTime * 1000);
}

void tst_NoteWindow::longTextEndsInsideTheScreen()
{
    // 100,000 characters: the window stays within the screen with its file block, and the text
    // that does not fit is shown to go on.
    const QString reference = wNote::makeReference(QStringLiteral("/attached"));
    wNote *window = open(QStringLiteral("coordinates=\"300,20,180,0\" files=\"%1\"").arg(reference),
                         QString(100000, QLatin1Char('z')));
    QVERIFY(window);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(window->height() <= avail.height());
    const int besideBody = window->CalcHeaderHeight + 40 + 16;
    QCOMPARE(window->height(), window->CalcMainHeight + besideBody);
    // The room below the strip a placed note's top stays under.
    const int room = avail.bottom() + 1 -
                     std::max(avail.top(), QGuiApplication::primaryScreen()->geometry().top() +
                                               zOrovGlobals::kMenuStripHeight);
    const gNoteBuild::BodyExtent body =
        gNoteBuild::gNoteBuild_Body(window->Theme, *window->Note, window->width(), room - besideBody);
    QVERIFY(body.cut);
    QCOMPARE(body.height, window->CalcMainHeight);
    const auto blocks = window->findChildren<wNoteFileBlock *>(QStringLiteral("cvFileBlock"));
    QVERIFY(blocks.first()->geometry().bottom() < window->height());
}

void tst_NoteWindow::fullNoteStaysOnTheScreen_data()
{
    QTest::addColumn<QString>("how"); // opened from the notes file, typed in Edit..., received
    QTest::addColumn<QString>("text");
    const QString word(4096, QLatin1Char('z'));
    const QString lines = QStringLiteral("a\n").repeated(2048);
    const QString words = QStringLiteral("lorem ipsum ").repeated(341) + QStringLiteral("dolo");
    QTest::newRow("opened-one-word") << "opened" << word;
    QTest::newRow("opened-short-lines") << "opened" << lines;
    QTest::newRow("typed-short-lines") << "typed" << lines;
    QTest::newRow("typed-words") << "typed" << words;
    QTest::newRow("received-short-lines") << "received" << lines;
    QTest::newRow("received-one-word") << "received" << word;
}

// A note of the longest text the edit window takes is never taller than the screen's free area,
// lies inside it, and its body shows that the text goes on.
void tst_NoteWindow::fullNoteStaysOnTheScreen()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QCOMPARE(text.size(), 4096);
    wNote *window = open(QStringLiteral("coordinates=\"300,300,180,0\""),
                         how == QLatin1String("opened") ? text : QString());
    QVERIFY(window);
    if (how == QLatin1String("typed")) {
        // What the edit window's Save does to its note's window.
        window->Note->Message = text;
        window->DoRestorePos();
        window->DoRedraw();
    } else if (how == QLatin1String("received")) {
        zOrovGlobals::Received note;
        note.transport = gContacts::Transport::LocalNetwork;
        note.origin = QStringLiteral("R");
        note.sender = QStringLiteral("Bert");
        note.text = text;
        const zOrovGlobals::ReceiveResult result = zOrovGlobals::zOrovReceive(note);
        QCOMPARE(result.status, zOrovGlobals::ReceiveResult::Status::Stored);
        window = nullptr;
        for (const auto &open : zOrovGlobals::zOrovWindows()) {
            auto *shown = qobject_cast<wNote *>(open.data());
            if (shown && shown->Note->ID == result.id)
                window = shown;
        }
        QVERIFY(window);
    }
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(window->height() <= avail.height(), qPrintable(QString::number(window->height())));
    QVERIFY2(avail.contains(window->geometry()),
             qPrintable(window->Note->Coordinates + QStringLiteral(" in %1,%2,%3,%4")
                                                        .arg(avail.x())
                                                        .arg(avail.y())
                                                        .arg(avail.width())
                                                        .arg(avail.height())));
    QVERIFY(gNoteBuild::gNoteBuild_Body(window->Theme, *window->Note, window->width(), window->CalcMainHeight)
                .cut);
}

void tst_NoteWindow::screenChanges_data()
{
    QTest::addColumn<QList<QSize>>("screens"); // the notes were placed on the first
    QTest::addColumn<bool>("atStart");         // each later one is met at a start, else while running
    const QSize large(1600, 1000);
    const QSize small(1024, 700);
    // What a 1600 x 1000 screen holds at a scale factor of 2, in the program's pixels.
    const QSize scaled(800, 500);
    QTest::newRow("smaller-at-start") << QList<QSize>{large, small, large} << true;
    QTest::newRow("smaller-while-running") << QList<QSize>{large, small, large} << false;
    QTest::newRow("scale-2-at-start") << QList<QSize>{large, scaled, large} << true;
    QTest::newRow("scale-2-while-running") << QList<QSize>{large, scaled, large} << false;
    QTest::newRow("smaller-twice-while-running") << QList<QSize>{large, small, scaled, large} << false;
    QTest::newRow("larger-while-running") << QList<QSize>{large, {1920, 1200}, large} << false;
}

namespace {

// Empty when every note window lies wholly inside the room its screen leaves notes (the
// available area below the top strip), so its header shows, and no two stand at one place;
// otherwise what is wrong.
QString screenFault()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QRect room = screen->availableGeometry();
    room.setTop(std::max(room.top(), screen->geometry().top() + zOrovGlobals::kMenuStripHeight));
    QMap<std::pair<int, int>, QString> spots;
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
        if (!window || !window->isVisible())
            continue;
        const QRect frame = window->geometry();
        const QString id = window->Note->ID;
        if (!room.contains(frame))
            return QStringLiteral("%1 at %2,%3 %4x%5 leaves %6x%7")
                .arg(id)
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(frame.height())
                .arg(room.width())
                .arg(room.bottom() + 1);
        const std::pair<int, int> spot{frame.x(), frame.y()};
        if (spots.contains(spot))
            return QStringLiteral("%1 and %2 at %3,%4")
                .arg(spots.value(spot), id)
                .arg(frame.x())
                .arg(frame.y());
        spots.insert(spot, id);
    }
    return {};
}

// Empty once the program has fitted every note window to the screens there are now: each sized
// for the room of the screen it is placed on, and on it as screenFault() asks. A check of the places
// alone passes too early where the notes of a smaller screen already lie inside a larger one.
QString fitFault()
{
    const int room = ScreenFit::current().room(0).height();
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
        if (window && window->isVisible() && !window->sizedForRoom(room))
            return QStringLiteral("%1 is sized for another room than %2").arg(window->Note->ID).arg(room);
    }
    return screenFault();
}

// Each note's coordinates in the notes file, by identifier.
QMap<QString, QString> placesInFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression note(QStringLiteral("<note\\b[^>]*>"));
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]*)\""));
    static const QRegularExpression coordinates(QStringLiteral("\\bcoordinates=\"([^\"]*)\""));
    QMap<QString, QString> places;
    for (auto it = note.globalMatch(text); it.hasNext();) {
        const QString element = it.next().captured(0);
        places.insert(id.match(element).captured(1), coordinates.match(element).captured(1));
    }
    return places;
}

} // namespace

// Notes placed on a large screen met by a smaller, larger or scaled one, at a start or while the
// program runs, and back: every note shows wholly on the screen, none on another's place, and the
// notes file keeps the places the notes had.
void tst_NoteWindow::screenChanges()
{
    QFETCH(QList<QSize>, screens);
    QFETCH(bool, atStart);
    OffscreenScreens platform;
    if (!platform.available())
        QSKIP("the screens can be changed on the offscreen platform only");
    // In the platform's pixels: at a scale factor (QT_SCALE_FACTOR) the program's are larger.
    const auto screenIs = [](const QSize &size) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen->geometry().size() * screen->devicePixelRatio() == size;
    };
    QVERIFY(platform.set({QRect(QPoint(0, 0), screens.first())}));
    QTRY_VERIFY(screenIs(screens.first()));

    // A full layer as the built-in one stands on 1600 x 1000, one at the right, and a free one.
    gLayers::LayerTable layers;
    layers.append({"Default", "0", "1", "0", "20", "40", "1560", "920", "1", "1", "V"});
    layers.append({"Right", "0", "1", "0", "1150", "40", "430", "900", "1", "1", "H"});
    layers.append({"Free", "0", "3", "0", "0", "22", "1600", "978", "0", "0", "V"});
    gLayers::gLayersReplaceAll(layers);
    CategoriesGlobals::CategoriesReplaceAll({"Default", "Right", "Loose"}, {"Default", "Right", "Free"}, {});
    QByteArray notes = "<root><notes>";
    int n = 0;
    const auto add = [&](const QString &category, const QString &coordinates, const QString &text) {
        notes +=
            QStringLiteral("<note id=\"%1\" message=\"%2\" theme=\"Default\" category=\"%3\" from=\"Anna\" "
                           "coordinates=\"%4\" datecreated=\"2020-01-01 00:00:%5\"/>")
                .arg(1000000000100LL + n)
                .arg(QString::fromLatin1(text.toUtf8().toBase64()), category, coordinates)
                .arg(n % 60, 2, 10, QLatin1Char('0'))
                .toUtf8();
        ++n;
    };
    // The longest text the edit window takes, as tall as the large screen lets a note be.
    add("Default", "0,0,180,0", QString(4096, QLatin1Char('w')));
    for (int i = 0; i < 21; ++i)
        add("Default", "0,0,180,0", QStringLiteral("Default note %1\nsecond line").arg(i));
    for (int i = 0; i < 6; ++i)
        add("Right", "0,0,180,0", QStringLiteral("Right note %1").arg(i));
    // Left near the bottom right corner by their user, and one in the middle.
    add("Loose", "1401,879,180,0", QStringLiteral("Free note"));
    add("Loose", "1420,890,180,0", QStringLiteral("Free note too"));
    add("Loose", "600,300,180,0", QStringLiteral("Free note in the middle"));
    writeFile(notesPath(), notes + "</notes></root>");
    gPreferences::gPref().LocalPath = notesPath();
    zOrovGlobals::zOrovInit();
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), qsizetype(n));
    QVERIFY2(screenFault().isEmpty(), qPrintable(screenFault()));
    zOrovGlobals::zOrovSaveAll();
    const QMap<QString, QString> placed = placesInFile(notesPath());
    QCOMPARE(placed.size(), n);
    QMap<QString, QPoint> shownFirst;
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows())
        shownFirst.insert(window->Note->ID, window->pos());

    for (qsizetype step = 1; step < screens.size(); ++step) {
        const QSize size = screens.at(step);
        if (atStart) {
            zOrovGlobals::zOrovSaveAll();
            zOrovGlobals::zOrovCloseAll();
        }
        QVERIFY(platform.set({QRect(QPoint(0, 0), size)}));
        QTRY_VERIFY(screenIs(size));
        if (atStart) {
            zOrovGlobals::zOrovInit();
            QVERIFY2(
                screenFault().isEmpty(),
                qPrintable(QStringLiteral("%1x%2: ").arg(size.width()).arg(size.height()) + screenFault()));
        } else {
            QTRY_VERIFY2(
                fitFault().isEmpty(),
                qPrintable(QStringLiteral("%1x%2: ").arg(size.width()).arg(size.height()) + fitFault()));
        }
    }
    zOrovGlobals::zOrovSaveAll();
    const QMap<QString, QString> back = placesInFile(notesPath());
    for (auto it = placed.cbegin(); it != placed.cend(); ++it)
        QCOMPARE(back.value(it.key()), it.value());
    // And every note stands where it stood before.
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows())
        QCOMPARE(window->pos(), shownFirst.value(window->Note->ID));
}

void tst_NoteWindow::frameStoredOnlyOnceStarted()
{
    App::instance()->ProgramStarted = false;
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,64\""));
    QVERIFY(window);
    const QString before = window->Note->Coordinates;
    window->move(400, 300);
    QCOMPARE(window->Note->Coordinates, before);

    // A hidden window's pending move never reaches the record.
    App::instance()->ProgramStarted = true;
    window->hide();
    window->move(500, 5);
    QCOMPARE(window->Note->Coordinates, before);

    window->show();
    window->move(410, 310);
    QVERIFY(window->Note->Coordinates.startsWith(QStringLiteral("410,310,")));
}

void tst_NoteWindow::resetTop_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("after");
    QTest::newRow("top-8") << 8 << 30;
    QTest::newRow("top-10") << 10 << 30;
    QTest::newRow("top-11") << 11 << 22; // kept by the reset, then kept below the menu bar
    QTest::newRow("top-40") << 40 << 40;
}

void tst_NoteWindow::resetTop()
{
    QFETCH(int, top);
    QFETCH(int, after);
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->Coordinates = QStringLiteral("100,40,300,0");
    window.Note->Manual = true;
    window.Note->ManualFontSize = 30;
    window.DoFirstShow();
    window.move(100, top);
    window.DoReset();
    QCOMPARE(window.y(), after);
    QVERIFY(!window.Note->Manual);
    QCOMPARE(window.width(), std::max(window.Theme.stickydefwidth, 60));
}

void tst_NoteWindow::menuTitle_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::newRow("short-text-gets-dots") << "hi"
                                          << "Note, Anna, hi...";
    QTest::newRow("line-feed-joined") << "one\ntwo"
                                      << "Note, Anna, one - two...";
    QTest::newRow("blank-line-one-separator") << "Welcome!\n\nEach note"
                                              << "Note, Anna, Welcome! - Each note...";
    QTest::newRow("crlf-one-separator") << "one\r\ntwo"
                                        << "Note, Anna, one - two...";
    QTest::newRow("leading-line-break-dropped") << "\none"
                                                << "Note, Anna, one...";
    QTest::newRow("forty-of-a-hundred")
        << QString(100, QLatin1Char('x')) << "Note, Anna, " + QString(40, QLatin1Char('x')) + "...";
}

void tst_NoteWindow::menuTitle()
{
    QFETCH(QString, message);
    QFETCH(QString, title);
    QCOMPARE(wNote::menuTitle(QStringLiteral("Anna"), message), title);
}

// ---- theme ----

void tst_NoteWindow::theme_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("contactTheme");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty-takes-senders") << ""
                                         << "Ocean"
                                         << "Ocean";
    QTest::newRow("empty-without-sender-theme") << ""
                                                << ""
                                                << "Default";
    QTest::newRow("unknown-becomes-default") << "No such theme"
                                             << ""
                                             << "Default";
    QTest::newRow("case-only-difference-kept") << "DEFAULT"
                                               << ""
                                               << "DEFAULT";
}

void tst_NoteWindow::theme()
{
    QFETCH(QString, theme);
    QFETCH(QString, contactTheme);
    QFETCH(QString, result);
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Theme = contactTheme;
    gContacts::ContactsAdd(bob);
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->From = QStringLiteral("Bob");
    window.Note->Theme = theme;
    window.Note->Category.clear();
    window.DoLoadTheme();
    QCOMPARE(window.Note->Theme, result);
    QCOMPARE(window.Note->Category, QStringLiteral("Default"));
}

// A note taken in from a version another program put in place, of a theme this computer lacks: it
// shows in the default theme and keeps the name it came with, also once its window stored its place.
void tst_NoteWindow::takenInNoteKeepsItsThemeAndCategory()
{
    QVERIFY(open(QString()));
    const QByteArray ours = readBytes(notesPath());
    const QByteArray taken =
        QStringLiteral("<note id=\"1000000000002\" message=\"%1\" theme=\"Nowhere\" "
                       "category=\"Elsewhere\" from=\"Anna\" coordinates=\"300,200,180,0\"/>")
            .arg(QString::fromLatin1(QByteArray("from there").toBase64()))
            .toUtf8();
    QByteArray theirs = ours;
    theirs.replace(QByteArray("</notes>"), QByteArray(taken + "</notes>"));
    QVERIFY(FileIO::writeFileAtomically(notesPath(), theirs).isEmpty());
    zOrovGlobals::zOrovSave();
    wNote *window = nullptr;
    QTRY_VERIFY((window = [] {
                    for (const QPointer<NoteWindowBase> &open : zOrovGlobals::zOrovWindows()) {
                        if (open && open->Note && open->Note->ID == QLatin1String("1000000000002"))
                            return qobject_cast<wNote *>(open.data());
                    }
                    return static_cast<wNote *>(nullptr);
                }()) != nullptr);
    cTheme builtIn;
    builtIn.Load(QStringLiteral("Default"));
    QCOMPARE(window->Theme.stickytype, builtIn.stickytype);
    QCOMPARE(window->Theme.stickycolor, builtIn.stickycolor);
    QCOMPARE(window->Note->Theme, QStringLiteral("Nowhere"));
    window->move(window->pos() + QPoint(20, 10));
    window->DoSavePos();
    zOrovGlobals::zOrovSaveAll();
    pugi::xml_document saved;
    const QByteArray bytes = readBytes(notesPath());
    QVERIFY(saved.load_buffer(bytes.constData(), size_t(bytes.size())));
    const pugi::xml_node note =
        saved.document_element().child("notes").find_child_by_attribute("note", "id", "1000000000002");
    QVERIFY(note);
    QCOMPARE(QString::fromUtf8(note.attribute("theme").value()), QStringLiteral("Nowhere"));
    QCOMPARE(QString::fromUtf8(note.attribute("category").value()), QStringLiteral("Elsewhere"));
}

void tst_NoteWindow::manualFontStaysInWindow()
{
    wNote mine;
    mine.Note = std::make_shared<cNote>();
    mine.Note->Theme = QStringLiteral("Default");
    mine.Note->Manual = true;
    mine.Note->ManualFont = QStringLiteral("Courier");
    mine.Note->ManualFontSize = 31;
    mine.DoLoadTheme();
    wNote other;
    other.Note = std::make_shared<cNote>();
    other.Note->Theme = QStringLiteral("Default");
    other.DoLoadTheme();
    QCOMPARE(mine.Theme.bodyfontsize, 31);
    QCOMPARE(mine.Theme.bodyfont, QStringLiteral("Courier"));
    QVERIFY(other.Theme.bodyfontsize != 31);
    QCOMPARE(gTheme::ThemeGetField(QStringLiteral("Default"), QStringLiteral("bodyfontsize")).toInt(),
             other.Theme.bodyfontsize);
}

// ---- image ----

void tst_NoteWindow::image()
{
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->Coordinates = QStringLiteral("100,100,180,0");
    window.Note->Message = QStringLiteral("text");
    window.DoFirstShow();
    QImage image = window.overlayImage();
    QCOMPARE(qAlpha(image.pixel(60, 30)), 255);
    QCOMPARE(qAlpha(image.pixel(3, 3)), 0);

    // The collapsed strip's disclosure mark lets half of the desktop through.
    window.DoNoteCollapse();
    image = window.overlayImage();
    QCOMPARE(image.height(), 24);
    QCOMPARE(qAlpha(image.pixel(12, 12)), 255 - 144);

    // Without a compositor the same points are in or out of the window's shape.
    window.setComposited(false);
    QVERIFY(window.maskRegion().contains(QPoint(12, 12)));
    QVERIFY(window.maskRegion().contains(QPoint(60, 20)));
    QVERIFY(!window.maskRegion().contains(QPoint(3, 3)));
    window.setComposited(true);
    QVERIFY(window.maskRegion().isEmpty());

    // An empty note out of the pointer's reach stays whole and hoverable, every line of its text
    // inside its shape.
    wNote empty;
    empty.Note = std::make_shared<cNote>();
    empty.Note->Coordinates = QStringLiteral("100,100,180,0");
    empty.Note->Message = QStringLiteral("one\ntwo\nthree");
    empty.DoFirstShow();
    empty.Theme.stickytype = QStringLiteral("Empty");
    empty.setComposited(false);
    QCOMPARE(empty.maskRegion().boundingRect(), empty.rect());

    // A paint before any image is built draws nothing.
    wNote bare;
    QImage canvas(50, 50, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    bare.render(&canvas);
    QCOMPARE(qAlpha(canvas.pixel(25, 25)), 0);
}

void tst_NoteWindow::maskedSeeThroughFaceReadable_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("maskGrey"); // of the whole face: 0 opaque, 255 clear
    QTest::addColumn<QColor>("text");
    const QColor white(255, 255, 255), brown(60, 40, 10);
    QTest::newRow("faint-wash-light-text") << "Emboss" << 218 << white;
    QTest::newRow("faint-wash-dark-text") << "Emboss" << 218 << brown;
    QTest::newRow("half-wash-light-text") << "Paper" << 127 << white;
    QTest::newRow("empty-light-text") << "Empty" << 255 << white;
    QTest::newRow("empty-dark-text") << "Empty" << 255 << brown;
    QTest::newRow("opaque-face-as-drawn") << "Aqua" << 0 << white;
}

void tst_NoteWindow::maskedSeeThroughFaceReadable()
{
    // Without a compositor a see-through face is cut and painted opaque; its text must still read.
    QFETCH(QString, type);
    QFETCH(int, maskGrey);
    QFETCH(QColor, text);
    const QColor sand(230, 200, 140);
    wNoteHooks().buildFace = [maskGrey](QImage &face, QImage &mask, const cTheme &theme, const cNote &,
                                        bool) {
        face.fill(theme.stickycolor);
        mask.fill(QColor(maskGrey, maskGrey, maskGrey));
    };
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->Coordinates = QStringLiteral("100,100,180,0");
    window.Note->Message = QStringLiteral("text");
    window.DoFirstShow();
    window.Theme.stickytype = type;
    window.Theme.stickycolor = sand;
    window.Theme.bodyfontcolor = text;
    window.setComposited(false);
    QVERIFY(!window.maskRegion().isEmpty());
    // Inside the window's shape, right of the short text, in the picture the window paints.
    const QPoint free = window.maskRegion().boundingRect().bottomRight() - QPoint(3, 3);
    QVERIFY(window.overlayImage().isNull());
    const QColor body = window.winpic.pixelColor(free);
    QCOMPARE(body.alpha(), 255);
    if (maskGrey == 0) {
        QCOMPARE(body, sand); // an opaque face shows as drawn, whatever its text
        return;
    }
    QVERIFY2(contrast(body, text) >= 3.0, qPrintable(body.name() + " under " + text.name()));
}

void tst_NoteWindow::lookAlikeNotesKeepTheirOwn_data()
{
    compositedRows();
}

// Notes that look alike are handed the very same face and mask (one shared build); each must still
// show its own text, and without a compositor the backdrop its own text colour asks for.
void tst_NoteWindow::lookAlikeNotesKeepTheirOwn()
{
    QFETCH(bool, composited);
    useCompositor(composited);
    QImage sharedFace, sharedMask;
    wNoteHooks().buildFace = [&](QImage &face, QImage &mask, const cTheme &, const cNote &, bool) {
        if (sharedFace.size() != face.size()) {
            // An opaque header over a half see-through body.
            sharedFace = QImage(face.size(), QImage::Format_RGB32);
            sharedFace.fill(QColor(230, 200, 140));
            sharedMask = QImage(face.size(), QImage::Format_RGB32);
            sharedMask.fill(QColor(127, 127, 127));
            QPainter(&sharedMask).fillRect(0, 0, face.width(), 20, Qt::black);
        }
        face = sharedFace;
        mask = sharedMask;
    };
    struct Shown
    {
        QImage picture;
        QRegion shape;
    };
    auto show = [](const QString &message, const QColor &text) {
        wNote window;
        window.Note = std::make_shared<cNote>();
        window.Note->Coordinates = QStringLiteral("100,100,180,0");
        window.Note->Message = message;
        window.DoFirstShow();
        window.Theme.bodyfontcolor = text;
        window.DoDrawFrontSide(0, 0);
        // What the window paints (its text is drawn at its first paint).
        return Shown{window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     window.maskRegion()};
    };
    const QColor dark(20, 20, 20), light(250, 250, 250);
    const Shown alpha = show(QStringLiteral("alpha"), dark);
    const Shown bravo = show(QStringLiteral("bravo"), dark);
    const Shown lightAlpha = show(QStringLiteral("alpha"), light);
    const Shown again = show(QStringLiteral("alpha"), dark);
    QVERIFY(!alpha.picture.isNull());
    QVERIFY(alpha.picture != bravo.picture);
    // Nothing of another note's text is left in the picture.
    QCOMPARE(again.picture, alpha.picture);
    QCOMPARE(again.shape, alpha.shape);
    QCOMPARE(bravo.shape, alpha.shape);
    QCOMPARE(composited, alpha.shape.isEmpty());
    if (!composited) {
        // Right of the short text, low in the body: the see-through face over the backdrop, light
        // under dark text and dark under light text.
        const QPoint free(alpha.picture.width() - 5, alpha.picture.height() - 5);
        QVERIFY(alpha.shape.contains(free));
        QVERIFY(qGray(alpha.picture.pixel(free)) > qGray(lightAlpha.picture.pixel(free)) + 50);
    }
}

void tst_NoteWindow::lookAlikeNotesShareOnePicture_data()
{
    compositedRows();
}

// Notes that look alike show one picture between them, the same pixels in memory: each note's own
// text is drawn over it as the note paints, never into a copy of it made for that note (a copy of
// the whole face for every note received).
void tst_NoteWindow::lookAlikeNotesShareOnePicture()
{
    QFETCH(bool, composited);
    useCompositor(composited);
    wNoteHooks().buildFace = wNoteServices::programFace;
    std::vector<std::unique_ptr<wNote>> notes;
    for (const char *text : {"alpha", "bravo"}) {
        notes.push_back(std::make_unique<wNote>());
        wNote &window = *notes.back();
        window.Note = std::make_shared<cNote>();
        window.Note->Coordinates = QStringLiteral("100,100,180,0");
        window.Note->Message = QString::fromLatin1(text);
        window.DoFirstShow();
        window.MouseIsEntered = true; // its picture stays after a paint
        window.show();
        window.DoDrawFrontSide(0, 0); // shown: the text is due at once
    }
    wNote &alpha = *notes.front();
    wNote &bravo = *notes.back();
    QVERIFY(!alpha.shownPicture().isNull());
    QCOMPARE(alpha.shownPicture().constBits(), bravo.shownPicture().constBits());
    const QImage alphaShown = alpha.grab().toImage();
    const QImage bravoShown = bravo.grab().toImage();
    QVERIFY(alphaShown != bravoShown); // each its own text
    QCOMPARE(alpha.shownPicture().constBits(), bravo.shownPicture().constBits());
    // What a paint shows is the picture with the note's text over it.
    QCOMPARE(alphaShown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             alpha.withText(alpha.shownPicture()).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void tst_NoteWindow::windowImageInOnePass_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("light");
    QTest::newRow("aqua-lit") << "Aqua" << 1;
    QTest::newRow("candy") << "Candy" << -1;
    QTest::newRow("border-lit") << "Border" << 0;
    QTest::newRow("empty-hovered") << "Empty" << -1;
}

// Shown per pixel, a note's window image is made in one pass by the program's face builder, no
// face and mask made: it is what composing them would make.
void tst_NoteWindow::windowImageInOnePass()
{
    QFETCH(QString, type);
    QFETCH(int, light);
    useCompositor(true);
    wNoteHooks().buildFace = wNoteServices::programFace;
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->Coordinates = QStringLiteral("100,100,200,0");
    window.Note->From = QStringLiteral("Anna");
    window.Note->Message = QStringLiteral("text");
    window.DoFirstShow();
    window.Theme.stickytype = type;
    window.Theme.stickycolor = QColor(200, 120, 60);
    window.Theme.stickytransparancy = 30;
    window.Theme.stickylighteffect = light >= 0;
    window.Theme.stickylighteffecttype = std::max(0, light);
    window.Theme.headershow = window.Theme.headerrecipientshow = window.Theme.headerseparatorshow = true;
    window.Theme.headerseparatortype = QStringLiteral("Line");
    window.MouseIsEntered = true; // its picture stays after a paint
    window.show();
    window.DoDrawFrontSide(0, 0);
    QVERIFY(window.winpic.isNull());
    QVERIFY(window.winpicmask.isNull());
    const double ratio = window.devicePixelRatioF();
    const QSize pixels = gNoteBuild::gNoteBuild_ScaledSize(window.width(), window.height(), ratio);
    QImage face = gNoteBuild::gNoteBuild_NewFace(pixels.width(), pixels.height(), ratio);
    QImage mask = gNoteBuild::gNoteBuild_NewMask(pixels.width(), pixels.height(), ratio);
    gNoteBuild::gNoteBuildFace(face, mask, window.Theme, *window.Note, true);
    QCOMPARE(window.shownPicture(), gNoteBuild::gNoteBuild_Compose(face, mask));
}

void tst_NoteWindow::pictureAtThePixelRatio_data()
{
    compositedRows();
}

// A note's picture is built in the screen's own pixels, at its device pixel ratio (run again at a
// scale factor of 1.5, where it is not a whole number): painted at the note's size it is neither
// stretched nor soft. The rule under the header is whole rows of those pixels, clear across, and
// without a compositor the window's shape, in the note's own pixels, leaves the rule out.
void tst_NoteWindow::pictureAtThePixelRatio()
{
    QFETCH(bool, composited);
    useCompositor(composited);
    wNoteHooks().buildFace = wNoteServices::programFace;
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->Coordinates = QStringLiteral("100,100,200,0");
    window.Note->From = QStringLiteral("Anna");
    window.Note->Message = QStringLiteral("text");
    window.DoFirstShow();
    window.Theme.stickytype = QStringLiteral("Aqua");
    window.Theme.headershow = window.Theme.headerrecipientshow = window.Theme.headerseparatorshow = true;
    window.Theme.headerseparatortype = QStringLiteral("Line");
    window.show();
    window.DoDrawFrontSide(0, 0);
    const double ratio = window.devicePixelRatioF();
    const QImage picture = window.shownPicture();
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(picture.size(), gNoteBuild::gNoteBuild_ScaledSize(window.width(), window.height(), ratio));

    const int rule = gNoteBuild::gNoteBuild_HeaderHeight(&window.Theme, window.Note.get()) - 10;
    const int top = qRound(rule * ratio), bottom = std::max(top + 1, qRound((rule + 1) * ratio));
    const int middle = picture.width() / 2;
    if (composited) {
        for (int y = top; y < bottom; ++y)
            QCOMPARE(qAlpha(picture.pixel(middle, y)), 0);
        QCOMPARE(qAlpha(picture.pixel(middle, top - 1)), 255);
        QCOMPARE(qAlpha(picture.pixel(middle, bottom)), 255);
    } else {
        const QRegion shape = window.maskRegion();
        QCOMPARE(shape.boundingRect(), window.rect());
        QVERIFY(!shape.contains(QPoint(window.width() / 2, rule)));
        QVERIFY(shape.contains(QPoint(window.width() / 2, rule - 1)));
        QVERIFY(shape.contains(QPoint(window.width() / 2, rule + 1)));
    }
    // What a paint shows is as many pixels as the picture.
    const QImage shown = window.grab().toImage();
    QCOMPARE(shown.size(), picture.size());
}

void tst_NoteWindow::textAtFirstPaintLooksTheSame_data()
{
    QTest::addColumn<bool>("composited");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("host"); // the sender's computer, shown beside the name
    QTest::newRow("per-pixel-opacity") << true << 3 << QString();
    QTest::newRow("cut-to-shape") << false << 3 << QString();
    QTest::newRow("cut-at-the-screen") << true << 400 << QString();
    QTest::newRow("sender-with-computer") << true << 3 << QStringLiteral("othermac");
}

// A note opened before it is shown draws its text at its first paint, from the body laid out for
// its height, however many notes were laid out in between; it looks as when drawn at once.
void tst_NoteWindow::textAtFirstPaintLooksTheSame()
{
    QFETCH(bool, composited);
    QFETCH(int, lines);
    QFETCH(QString, host);
    useCompositor(composited);
    auto makeNote = [host](wNote &window, const QString &message) {
        window.Note = std::make_shared<cNote>();
        window.Note->Coordinates = QStringLiteral("100,100,180,0");
        window.Note->From = QStringLiteral("Anna");
        window.Note->FromHost = host;
        window.Note->Message = message;
        window.DoFirstShow();
    };
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("line %1 of the note").arg(i);
    wNote window;
    makeNote(window, text.join(QLatin1Char('\n')));
    std::vector<std::unique_ptr<wNote>> others;
    for (int i = 0; i < 40; ++i) {
        others.push_back(std::make_unique<wNote>());
        makeNote(*others.back(), QStringLiteral("another note %1\nwith two lines").arg(i));
    }
    const QImage first = window.grab().toImage();
    QCOMPARE(window.m_textKey, window.textKey());
    window.show();
    window.DoDrawFrontSide(0, 0); // shown: the text is drawn at once
    QVERIFY(!window.m_textPending);
    QCOMPARE(window.grab().toImage(), first);
}

void tst_NoteWindow::textDrawnAheadLooksTheSame_data()
{
    compositedRows();
}

// Notes opened before they show have their text drawn on worker threads meanwhile; each first
// paint shows that picture, pixel for pixel what the note draws itself, and a locked note loses
// its new mark as when it draws itself.
void tst_NoteWindow::textDrawnAheadLooksTheSame()
{
    QFETCH(bool, composited);
    useCompositor(composited);
    auto makeNote = [](wNote &window, int i) {
        window.Note = std::make_shared<cNote>();
        window.Note->Coordinates = QStringLiteral("100,100,%1,0").arg(150 + i);
        window.Note->From = QStringLiteral("Anna");
        window.Note->DateCreated = QStringLiteral("2026-03-04 05:06:07");
        window.Note->Message = QStringLiteral("note %1\nwith a second line").arg(i);
        window.Note->Locked = i % 3 == 0;
        window.Note->IsNew = i % 2 == 0;
        window.DoFirstShow();
    };
    std::vector<std::unique_ptr<wNote>> ahead;
    for (int i = 0; i < 24; ++i) {
        ahead.push_back(std::make_unique<wNote>());
        makeNote(*ahead.back(), i);
    }
    for (int i = 0; i < 24; ++i) {
        wNote &note = *ahead.at(size_t(i));
        QTRY_VERIFY_WITH_TIMEOUT(note.m_preparedText.isDrawn(), 20000);
        const QImage first = note.grab().toImage();
        QVERIFY(note.m_textDrawnAhead);
        wNote here;
        makeNote(here, i);
        here.m_preparedText = {};
        here.show();
        here.DoDrawFrontSide(0, 0);
        QVERIFY(!here.m_textDrawnAhead);
        QCOMPARE(note.Note->IsNew, here.Note->IsNew);
        QCOMPARE(here.grab().toImage(), first);
    }
}

void tst_NoteWindow::opacity_data()
{
    QTest::addColumn<int>("transparency");
    QTest::addColumn<double>("opacity");
    QTest::newRow("below-0") << -40 << 1.0;
    QTest::newRow("0") << 0 << 1.0;
    QTest::newRow("20") << 20 << 0.8;
    QTest::newRow("90") << 90 << 0.1;
    QTest::newRow("above-90") << 120 << 0.1;
}

void tst_NoteWindow::opacity()
{
    QFETCH(int, transparency);
    QFETCH(double, opacity);
    QCOMPARE(wNote::opacityFor(transparency), opacity);
    wNote window;
    window.Theme.stickytransparancy = transparency;
    window.Theme.stickytype = QStringLiteral("Aqua");
    QCOMPARE(window.themeOpacity(), opacity);
    window.Theme.stickytype = QStringLiteral("glass");
    QCOMPARE(window.themeOpacity(), 1.0);
}

void tst_NoteWindow::grip_data()
{
    QTest::addColumn<bool>("collapsed");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<bool>("inCorner");
    QTest::addColumn<bool>("commandDrag");
    QTest::addColumn<bool>("shown");
    QTest::newRow("all-hold") << false << false << true << true << false << true;
    QTest::newRow("collapsed") << true << false << true << true << false << false;
    QTest::newRow("locked") << false << true << true << true << false << false;
    QTest::newRow("not-resizable") << false << false << false << true << false << false;
    QTest::newRow("not-in-corner") << false << false << true << false << false << false;
    QTest::newRow("command-drag-without-ctrl") << false << false << true << true << true << false;
}

void tst_NoteWindow::grip()
{
    QFETCH(bool, collapsed);
    QFETCH(bool, locked);
    QFETCH(bool, resizable);
    QFETCH(bool, inCorner);
    QFETCH(bool, commandDrag);
    QFETCH(bool, shown);
    gPreferences::gPref().WindowCommandDrag = commandDrag;
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->Collapsed = collapsed;
    window.Note->Locked = locked;
    window.Theme.stickyresizable = resizable;
    window.drawresizer = inCorner;
    QCOMPARE(window.gripShown(), shown);
}

// ---- mouse ----

void tst_NoteWindow::mouseCorner()
{
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\""));
    QVERIFY(window);
    const int w = window->width();
    const int h = window->height();
    window->Event_MouseMove(w - 12, h - 12);
    QVERIFY(window->drawresizer);
    window->Event_MouseMove(w - 13, h - 12);
    QVERIFY(!window->drawresizer);
    window->Event_MouseMove(w - 12, h - 13);
    QVERIFY(!window->drawresizer);
}

void tst_NoteWindow::collapsedClick_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("expands");
    QTest::newRow("x-20") << 20 << true;
    QTest::newRow("x-21") << 21 << false;
}

void tst_NoteWindow::collapsedClick()
{
    QFETCH(int, x);
    QFETCH(bool, expands);
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" collapsed=\"True\""));
    QVERIFY(window);
    QVERIFY(window->Event_MouseDown(x, 12, Qt::NoModifier));
    QCOMPARE(!window->Note->Collapsed, expands);
    QCOMPARE(window->height() > 24, expands);
}

void tst_NoteWindow::unreadDot_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("visible");
    QTest::newRow("all-notes") << "##1##" << true;
    QTest::newRow("unread-only-hides") << "##3##" << false;
}

void tst_NoteWindow::unreadDot()
{
    QFETCH(QString, filter);
    QFETCH(bool, visible);
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" isnew=\"True\""));
    QVERIFY(window);
    gPreferences::gPref().NoteShow = filter;
    const int changes = m_unreadChanges;
    window->Event_MouseDown(window->width() - 20, 8, Qt::NoModifier); // beside the dot
    QVERIFY(window->Note->IsNew);
    window->Event_MouseDown(window->width() - 8, 8, Qt::NoModifier);
    QVERIFY(!window->Note->IsNew);
    QCOMPARE(m_unreadChanges, changes + 1);
    QCOMPARE(window->Note->Note.attribute("isnew").value(), "False");
    QCOMPARE(window->isVisible(), visible);
}

void tst_NoteWindow::modifierPressNotTaken()
{
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\""));
    QVERIFY(window);
    for (Qt::KeyboardModifier modifier :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        QVERIFY(!window->Event_MouseDown(60, 40, modifier));
    QVERIFY(window->Event_MouseDown(60, 40, Qt::NoModifier));
}

void tst_NoteWindow::doubleClick()
{
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\""));
    QVERIFY(window);
    window->move(300, 200);
    window->Event_MouseUp(50, 40, Qt::NoModifier);
    QCOMPARE(window->Note->Coordinates,
             QStringLiteral("300,200,%1,%2").arg(window->width()).arg(window->height()));
    QVERIFY(!window->NoteOptionsOpened);
    window->Event_MouseUp(56, 40, Qt::NoModifier); // 6 pixels away: a new first click
    QVERIFY(!window->NoteOptionsOpened);
    window->Event_MouseUp(51, 45, Qt::NoModifier); // 5 pixels from the last
    QVERIFY(window->NoteOptionsOpened);
    window->NoteOptions->reject();
    QVERIFY(!window->NoteOptionsOpened);
    window->Event_MouseUp(52, 44, Qt::NoModifier); // a third release opens it again
    QVERIFY(window->NoteOptionsOpened);
}

void tst_NoteWindow::hoverRebuildsEmptyOnly()
{
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\""));
    QVERIFY(window);
    int builds = m_builds;
    window->Event_MouseEnter();
    window->Event_MouseExit();
    QCOMPARE(m_builds, builds);
    window->Theme.stickytype = QStringLiteral("Empty");
    gTheme::Themes()
        ->GetTheme(QStringLiteral("Default"))
        .setAttribute(QStringLiteral("stickytype"), QStringLiteral("Empty"));
    builds = m_builds;
    window->Event_MouseEnter();
    QVERIFY(window->MouseIsEntered);
    QCOMPARE(m_builds, builds + 1);
    window->Event_MouseExit();
    QCOMPARE(m_builds, builds + 2);
    gTheme::ThemeInit();
}

// ---- keys ----

void tst_NoteWindow::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("effect"); // what the note looks like afterwards
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const int shift = Qt::ShiftModifier;
    const int meta = Qt::MetaModifier;
    QTest::newRow("shift-tab") << int(Qt::Key_Backtab) << shift << "H" << false << true << "kept";
    QTest::newRow("meta-left-is-left") << int(Qt::Key_Left) << meta << "H" << false << true << "kept";
    QTest::newRow("shift-arrow-not-taken") << int(Qt::Key_Left) << shift << "H" << false << false << "kept";
    QTest::newRow("ctrl-shift-d-not-taken")
        << int(Qt::Key_D) << (ctrl | shift) << "S" << false << false << "kept";
    QTest::newRow("locked-ctrl-backspace") << int(Qt::Key_Backspace) << ctrl << "H" << true << true << "kept";
    QTest::newRow("locked-ctrl-d") << int(Qt::Key_D) << ctrl << "S" << true << true << "kept";
    QTest::newRow("locked-ctrl-y") << int(Qt::Key_Y) << ctrl << "H" << true << true << "kept";
    QTest::newRow("ctrl-d-server") << int(Qt::Key_D) << ctrl << "S" << false << true << "made-local";
    QTest::newRow("ctrl-d-subserver") << int(Qt::Key_D) << ctrl << "L" << false << true << "made-local";
    QTest::newRow("ctrl-d-here") << int(Qt::Key_D) << ctrl << "H" << false << true << "kept";
    QTest::newRow("ctrl-d-network") << int(Qt::Key_D) << ctrl << "R" << false << true << "kept";
    QTest::newRow("ctrl-period") << int(Qt::Key_Period) << ctrl << "H" << false << true << "unread";
    QTest::newRow("ctrl-j") << int(Qt::Key_J) << ctrl << "H" << false << true << "locked";
    // Deletes a word elsewhere, so it is pressed by habit: it asks as the menu's Delete... does.
    QTest::newRow("ctrl-backspace-asks") << int(Qt::Key_Backspace) << ctrl << "H" << false << true << "asked";
    QTest::newRow("ctrl-alt-r-here-not-taken")
        << int(Qt::Key_R) << (ctrl | alt) << "H" << false << false << "kept";
    QTest::newRow("alt-up-at-22") << int(Qt::Key_Up) << alt << "H" << false << true << "top-22";
    QTest::newRow("alt-shift-down-locked-moves")
        << int(Qt::Key_Down) << (alt | shift) << "H" << true << true << "top-32";
}

void tst_NoteWindow::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, origin);
    QFETCH(bool, locked);
    QFETCH(bool, taken);
    QFETCH(QString, effect);
    wNote *window =
        open(QStringLiteral("coordinates=\"300,22,180,0\" origin=\"%1\" onserver=\"True\" locked=\"%2\"")
                 .arg(origin, locked ? QStringLiteral("True") : QStringLiteral("False")));
    QVERIFY(window);
    QPointer<wNote> guard(window);
    const int changes = m_unreadChanges;
    QCOMPARE(window->Event_KeyDown(key, Qt::KeyboardModifiers(modifiers)), taken);
    if (effect == QLatin1String("gone")) {
        QTRY_VERIFY(!storeHas(QStringLiteral("1000000000001")));
        QTRY_VERIFY(!guard);
        return;
    }
    QVERIFY(guard);
    QVERIFY(storeHas(QStringLiteral("1000000000001")));
    auto *sheet = window->findChild<wNoteConfirm *>();
    QCOMPARE(sheet != nullptr, effect == QLatin1String("asked"));
    if (sheet) {
        QCOMPARE(sheet->stQuestion->text(),
                 gApp::gAppLocalizeGet(QStringLiteral("Delete note"), QStringLiteral("localizable")));
        QVERIFY(sheet->pbDELETE && sheet->pbARCHIVE && sheet->pbCancel);
        sheet->pbCancel->click();
        QVERIFY(storeHas(QStringLiteral("1000000000001")));
    }
    const QStringList queued = gServer::iServerStackCommand() + gQLSSServer::gQLSServerStackCommand();
    if (effect == QLatin1String("made-local")) {
        QCOMPARE(queued, QStringList{QStringLiteral("deletenote")});
        const QStringList values =
            gServer::iServerStackCommandValue() + gQLSSServer::gQLSServerStackCommandValue();
        QCOMPARE(values, QStringList{QStringLiteral("1000000000001")});
        QCOMPARE(window->Note->Origin, QStringLiteral("H"));
        return;
    }
    QVERIFY(queued.isEmpty());
    QCOMPARE(window->Note->Origin, origin);
    if (effect == QLatin1String("unread")) {
        QVERIFY(window->Note->IsNew);
        QCOMPARE(m_unreadChanges, changes + 1);
        QVERIFY(window->Event_KeyDown(key, Qt::KeyboardModifiers(modifiers)));
        QVERIFY(!window->Note->IsNew);
    } else if (effect == QLatin1String("locked")) {
        QVERIFY(window->Note->Locked);
        QCOMPARE(window->lockingx, window->x());
    } else if (effect.startsWith(QLatin1String("top-"))) {
        // The slide takes its time; the record follows when it has ended.
        QTRY_COMPARE(window->y(), effect.mid(4).toInt());
        QTRY_COMPARE(window->Note->Coordinates.section(QLatin1Char(','), 1, 1), effect.mid(4));
    }
}

void tst_NoteWindow::nudgesAddUp()
{
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\""));
    QVERIFY(window);
    window->move(300, 200);
    // The steps asked for while a slide runs start from where it will end.
    for (int i = 0; i < 3; ++i)
        QVERIFY(window->Event_KeyDown(Qt::Key_Right, Qt::AltModifier));
    QTRY_COMPARE(window->pos(), QPoint(303, 200));
    QTRY_VERIFY(window->Note->Coordinates.startsWith(QStringLiteral("303,200,")));
}

// ---- contextual menu ----

void tst_NoteWindow::menuTags_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("iPods");
    QTest::addColumn<QStringList>("tags");
    const QString file = wNote::makeReference(QStringLiteral("/tmp/x.txt"));
    const QStringList common = {"-",     "Edit", "Reply", "Reply and delete", "Forward", "-", "Alarm",
                                "Print", "Lock", "Reset", "Collapse"};
    // The category and theme submenus come right after the files and links submenus.
    const QStringList submenus = {"[Set category...]", "[Set theme...]"};
    const QStringList unlocked = submenus + QStringList{"-", "Delete", "Archive", "Trash"} + common;
    QTest::newRow("plain") << ""
                           << "text" << 0 << unlocked;
    QTest::newRow("locked") << "locked=\"True\""
                            << "text" << 0
                            << submenus + QStringList{"-",     "Edit",  "Reply",  "Forward", "-",
                                                      "Alarm", "Print", "Unlock", "Reset",   "Collapse"};
    QTest::newRow("files") << QStringLiteral("files=\"%1\"").arg(file) << "text" << 0
                           << QStringList{"[Files]"} + unlocked + QStringList{"Remove files"};
    QTest::newRow("links") << ""
                           << "see https://example.org/x" << 0 << QStringList{"[Select URL...]"} + unlocked;
    QTest::newRow("scheme-less-link-still-menu")
        << ""
        << "see gopher://host" << 0 << QStringList{"[Select URL...]"} + unlocked;
    QTest::newRow("on-server") << "onserver=\"True\" origin=\"S\""
                               << "text" << 0 << unlocked + QStringList{"Make local"};
    QTest::newRow("collapsed") << "collapsed=\"True\""
                               << "text" << 0
                               << submenus + QStringList{"-",       "Delete", "Archive", "Trash",
                                                         "-",       "Edit",   "Reply",   "Reply and delete",
                                                         "Forward", "-",      "Alarm",   "Print",
                                                         "Lock",    "Reset",  "Expand"};
    QStringList withIPod = unlocked;
    withIPod.insert(withIPod.indexOf(QStringLiteral("Forward")) + 1, QStringLiteral("To iPod"));
    QTest::newRow("ipod-connected") << ""
                                    << "text" << 1 << withIPod;
}

void tst_NoteWindow::menuTags()
{
    QFETCH(QString, attributes);
    QFETCH(QString, message);
    QFETCH(int, iPods);
    QFETCH(QStringList, tags);
    ConnectionPoints::points().iPodVolumes = [iPods] {
        return iPods;
    };
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" ") + attributes, message);
    QVERIFY(window);
    QMenu menu;
    QVERIFY(window->Event_ConstructContextualMenu(&menu));
    QCOMPARE(tagsOf(&menu), tags);
    ConnectionPoints::points().iPodVolumes = {};

    // An "Empty" note offers neither Collapse nor Expand.
    window->Theme.stickytype = QStringLiteral("Empty");
    QMenu again;
    window->Event_ConstructContextualMenu(&again);
    QVERIFY(!tagsOf(&again).contains(QStringLiteral("Collapse")));
    QVERIFY(!tagsOf(&again).contains(QStringLiteral("Expand")));
}

void tst_NoteWindow::menuShowsTheKeys_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QStringList>("keys"); // "tag key" of every item that shows one, in menu order
    const QStringList unlocked = {"Delete Ctrl+Backspace", "Archive Ctrl+Y", "Edit Ctrl+E", "Reply Ctrl+R"};
    const QStringList tail = {"Forward Ctrl+F", "Print Ctrl+P", "Lock Ctrl+J", "Reset Ctrl+/"};
    // The note window's own keys (keys()): Ctrl+Alt+R replies and deletes only a note from someone.
    QTest::newRow("local") << "origin=\"H\"" << unlocked + tail + QStringList{"Collapse Ctrl+Up"};
    QTest::newRow("received") << "origin=\"R\""
                              << unlocked + QStringList{"Reply and delete Ctrl+Alt+R"} + tail +
                                     QStringList{"Collapse Ctrl+Up"};
    QTest::newRow("locked") << "origin=\"H\" locked=\"True\""
                            << QStringList{"Edit Ctrl+E",   "Reply Ctrl+R", "Forward Ctrl+F",  "Print Ctrl+P",
                                           "Unlock Ctrl+J", "Reset Ctrl+/", "Collapse Ctrl+Up"};
    QTest::newRow("collapsed") << "origin=\"H\" collapsed=\"True\""
                               << unlocked + tail + QStringList{"Expand Ctrl+Down"};
    QTest::newRow("on-server") << "origin=\"S\" onserver=\"True\""
                               << unlocked + QStringList{"Reply and delete Ctrl+Alt+R"} + tail +
                                      QStringList{"Collapse Ctrl+Up", "Make local Ctrl+D"};
    // Ctrl+D leaves a locked note on its server.
    QTest::newRow("on-server-locked")
        << "origin=\"S\" onserver=\"True\" locked=\"True\""
        << QStringList{"Edit Ctrl+E",   "Reply Ctrl+R", "Forward Ctrl+F",  "Print Ctrl+P",
                       "Unlock Ctrl+J", "Reset Ctrl+/", "Collapse Ctrl+Up"};
}

// The contextual menu shows beside each item the key the note window answers with the same
// command; those keys stay the note window's while the menu is closed.
void tst_NoteWindow::menuShowsTheKeys()
{
    QFETCH(QString, attributes);
    QFETCH(QStringList, keys);
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" ") + attributes);
    QVERIFY(window);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QMenu menu(window);
    QVERIFY(window->Event_ConstructContextualMenu(&menu));
    QStringList shown;
    for (const QAction *item : menu.actions()) {
        if (item->shortcut().isEmpty())
            continue;
        shown << item->data().toString() + QLatin1Char(' ') + item->shortcut().toString();
        QVERIFY(item->isShortcutVisibleInContextMenu());
    }
    QCOMPARE(shown, keys);
    // The lock key, with the menu made, reaches the note once (twice would toggle it back).
    const bool locked = window->Note->Locked;
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    QCOMPARE(window->Note->Locked, !locked);
}

void tst_NoteWindow::menuFromTheKeyboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("atTheNote"); // else at the pointer
    QTest::newRow("menu-key") << "menu-key" << true;
    QTest::newRow("shift-f10") << "shift-f10" << true;
    QTest::newRow("right-click") << "right-click" << false;
}

// The Menu key (which Qt turns into a contextual-menu event of the keyboard) and Shift+F10 open the
// note's menu on the note, wherever the pointer stands; a right click opens it at the pointer.
void tst_NoteWindow::menuFromTheKeyboard()
{
    QFETCH(QString, how);
    QFETCH(bool, atTheNote);
    wNote *window = open(QStringLiteral("coordinates=\"300,22,180,0\""));
    QVERIFY(window);
    QPointer<wNote> guard(window);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QPoint pointer(420, 300); // away from the note, with room for the menu
    QRect seen;
    QTimer look;
    look.setInterval(10);
    connect(&look, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        look.stop();
        seen = menu->geometry();
        menu->hide();
    });
    look.start();
    if (how == QLatin1String("shift-f10")) {
        QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        QContextMenuEvent event(how == QLatin1String("right-click") ? QContextMenuEvent::Mouse
                                                                    : QContextMenuEvent::Keyboard,
                                window->mapFromGlobal(pointer), pointer);
        QApplication::sendEvent(window, &event);
    }
    QTRY_VERIFY(!look.isActive());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(guard);
    QCOMPARE(seen.topLeft(), atTheNote ? window->mapToGlobal(window->rect().center()) : pointer);
}

void tst_NoteWindow::sendCommandsNeedTheSendWindow_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("sendWindow");
    QTest::addColumn<QStringList>("enabled"); // of Reply, Reply and delete, Forward
    const QString local = QStringLiteral("origin=\"H\"");
    const QString received = QStringLiteral("origin=\"R\"");
    const QString kept = QStringLiteral("origin=\"S\" onserver=\"True\"");
    const QString dropped = QStringLiteral("origin=\"S\" onserver=\"False\"");
    // Without the send window only what opens the note's own options stays offered.
    QTest::newRow("local-no-send-window") << local << false << QStringList{"Reply", "Reply and delete"};
    QTest::newRow("received-no-send-window") << received << false << QStringList{};
    QTest::newRow("server-kept-no-send-window") << kept << false << QStringList{};
    QTest::newRow("server-dropped-no-send-window") << dropped << false << QStringList{"Reply"};
    QTest::newRow("received-send-window")
        << received << true << QStringList{"Reply", "Reply and delete", "Forward"};
    QTest::newRow("local-send-window")
        << local << true << QStringList{"Reply", "Reply and delete", "Forward"};
}

void tst_NoteWindow::sendCommandsNeedTheSendWindow()
{
    QFETCH(QString, attributes);
    QFETCH(bool, sendWindow);
    QFETCH(QStringList, enabled);
    QStringList opened;
    if (sendWindow)
        gApp::gAppSetSendWindowOpener([&](const QString &, const QString &, const QString &, const QString &,
                                          int) { opened << "send"; });
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" ") + attributes);
    QVERIFY(window);
    QMenu menu;
    window->Event_ConstructContextualMenu(&menu);
    QStringList on;
    for (QAction *action : menu.actions()) {
        const QString tag = action->data().toString();
        if ((tag == "Reply" || tag == "Reply and delete" || tag == "Forward") && action->isEnabled())
            on << tag;
    }
    QCOMPARE(on, enabled);
    if (sendWindow) {
        QAction forward;
        forward.setData(QStringLiteral("Forward"));
        window->Event_ContextualMenuAction(&forward);
        QCOMPARE(opened, QStringList{"send"});
    }
    gApp::gAppSetSendWindowOpener({});
}

void tst_NoteWindow::categoryReport_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QStringList>("subServer");
    const QString value = QStringLiteral("1000000000001") + QChar(4) + QStringLiteral("Default") + QChar(4) +
                          QStringLiteral("Workshop");
    QTest::newRow("server-note") << "S" << true << QStringList{value} << QStringList{};
    QTest::newRow("subserver-note") << "L" << true << QStringList{} << QStringList{value};
    QTest::newRow("server-note-not-on-server") << "S" << false << QStringList{} << QStringList{};
    QTest::newRow("note-made-here") << "H" << true << QStringList{} << QStringList{};
}

void tst_NoteWindow::categoryReport()
{
    QFETCH(QString, origin);
    QFETCH(bool, onServer);
    QFETCH(QStringList, server);
    QFETCH(QStringList, subServer);
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" origin=\"%1\" onserver=\"%2\"")
                             .arg(origin, onServer ? QStringLiteral("True") : QStringLiteral("False")));
    QVERIFY(window);
    QAction item(QStringLiteral("Work") + QChar(4) + QStringLiteral("shop"));
    item.setData(QStringLiteral("CMCategories"));
    QVERIFY(window->Event_ContextualMenuAction(&item));
    QCOMPARE(gServer::iServerStackCommandValue(), server);
    QCOMPARE(gQLSSServer::gQLSServerStackCommandValue(), subServer);
}

// ---- files ----

void tst_NoteWindow::drops_data()
{
    QTest::addColumn<QStringList>("names"); // files made in the home, dropped together
    QTest::addColumn<int>("before");        // files already attached
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("beeps");
    QTest::newRow("first") << QStringList{"a.txt"} << 0 << 1 << 0;
    QTest::newRow("second") << QStringList{"b.txt"} << 1 << 2 << 0;
    QTest::newRow("three-at-once-takes-first") << QStringList{"a.txt", "b.txt", "c.txt"} << 0 << 1 << 0;
    QTest::newRow("dot-app-bundle") << QStringList{"Tool.APP"} << 0 << 0 << 0;
    QTest::newRow("desktop-entry") << QStringList{"run.desktop"} << 0 << 0 << 0;
    QTest::newRow("executable-script") << QStringList{"run.sh"} << 0 << 0 << 0;
    QTest::newRow("eighth-accepted") << QStringList{"h.txt"} << 7 << 8 << 0;
    QTest::newRow("ninth-beeps") << QStringList{"i.txt"} << 8 << 8 << 1;
    QTest::newRow("text-only") << QStringList{} << 0 << 0 << 0;
}

void tst_NoteWindow::drops()
{
    QFETCH(QStringList, names);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, beeps);
    const QString folder = home().path() + QStringLiteral("/drops");
    writeFile(folder + "/a.txt", "a");
    writeFile(folder + "/b.txt", "b");
    writeFile(folder + "/c.txt", "c");
    writeFile(folder + "/h.txt", "h");
    writeFile(folder + "/i.txt", "i");
    writeFile(folder + "/Tool.APP", "not really");
    writeFile(folder + "/run.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
    writeFile(folder + "/run.sh", "#!/bin/sh\ntrue\n", true);
    QStringList attached;
    for (int i = 0; i < before; ++i)
        attached << wNote::makeReference(folder + QStringLiteral("/old%1").arg(i));
    wNote *window = open(
        QStringLiteral("coordinates=\"300,200,180,0\" files=\"%1\"").arg(attached.join(QLatin1Char(','))));
    QVERIFY(window);
    const int height = window->height();
    QStringList paths;
    for (const QString &name : names)
        paths << folder + QLatin1Char('/') + name;
    std::unique_ptr<QMimeData> data(filesDrop(paths));
    if (names.isEmpty())
        data->setText(QStringLiteral("just text"));
    window->Event_DropObject(data.get());
    const QStringList files =
        window->Note->Files.isEmpty() ? QStringList() : window->Note->Files.split(QLatin1Char(','));
    QCOMPARE(int(files.size()), after);
    QCOMPARE(m_beeps, beeps);
    QCOMPARE(window->height(), height + 40 * (after - before));
    // Every attached file shows in a block of its own, also the one just dropped on a note that
    // had none.
    for (int i = 0; i < int(window->cvFileBlock.size()); ++i) {
        const wNoteFileBlock *block = window->cvFileBlock[i];
        QCOMPARE(block && block->isVisibleTo(window) && block->height() == 40, i < after);
    }
    if (after > before) {
        QCOMPARE(wNote::resolveReference(files.constLast()), paths.constFirst());
        QVERIFY(readBytes(notesPath()).contains(files.constLast().toLatin1())); // written at once
    }
}

void tst_NoteWindow::removeFileBlock_data()
{
    QTest::addColumn<QString>("files");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("result");
    QTest::newRow("middle") << "a,b,c" << 1 << "a,c";
    QTest::newRow("only") << "a" << 0 << "";
    QTest::newRow("with-empty-fields") << "a,,c" << 2 << "a,";
    QTest::newRow("leading-empty") << ",b,c" << 1 << "c";
}

void tst_NoteWindow::removeFileBlock()
{
    QFETCH(QString, files);
    QFETCH(int, index);
    QFETCH(QString, result);
    wNote window;
    window.Note = std::make_shared<cNote>();
    window.Note->Files = files;
    window.DoRemoveFileBlock(index);
    QCOMPARE(window.Note->Files, result);
}

void tst_NoteWindow::fileBlockClicks()
{
    const QString path = home().path() + QStringLiteral("/blocks/doc.txt");
    writeFile(path, "doc");
    wNote *window =
        open(QStringLiteral("coordinates=\"300,200,180,0\" files=\"%1,%1\"").arg(wNote::makeReference(path)));
    QVERIFY(window);
    const int height = window->height();
    // A press beside the mark waits for its release, which opens the file.
    QVERIFY(window->cvFileBlock_MouseDown(window->cvFileBlock[0], 13, 5));
    window->cvFileBlock_MouseUp(window->cvFileBlock[0], 13, 5);
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // The mark detaches it.
    QVERIFY(!window->cvFileBlock_MouseDown(window->cvFileBlock[1], 12, 12));
    QCOMPARE(window->Note->Files, wNote::makeReference(path));
    QCOMPARE(window->height(), height - 40);

    // A file that became a program since it was attached is refused when opened.
    writeFile(path, "#!/bin/sh\n", true);
    window->DoOpenFileBlock(0);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_beeps, 1);
}

void tst_NoteWindow::foreignReferenceOpensNothing()
{
    // Save information of another system: alias bytes, no path.
    const QString alias = QString::fromLatin1(QByteArray("\0\0\x01\x12"
                                                         "alis\0"
                                                         "Macintosh HD",
                                                         20)
                                                  .toBase64());
    QCOMPARE(wNote::resolveReference(alias), QString());
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" files=\"%1\"").arg(alias));
    QVERIFY(window);
    window->DoOpenFileBlock(0);
    QVERIFY(m_opened.isEmpty());
    QImage block(window->cvFileBlock[0]->size(), QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::transparent);
    QPainter g(&block);
    window->cvFileBlock_Paint(window->cvFileBlock[0], g); // draws "?" and the not-found picture
    g.end();
    QVERIFY(qAlpha(block.pixel(20, 15)) > 0);
    std::unique_ptr<QMenu> menu(window->DoBuildMenuFB());
    QVERIFY(menu->actions().isEmpty());
}

void tst_NoteWindow::blockTops()
{
    const QString refs =
        QStringList{wNote::makeReference(QStringLiteral("/a")), wNote::makeReference(QStringLiteral("/b")),
                    wNote::makeReference(QStringLiteral("/c"))}
            .join(QLatin1Char(','));
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" files=\"%1\"").arg(refs));
    QVERIFY(window);
    const int text = window->CalcHeaderHeight + window->CalcMainHeight;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(window->cvFileBlock[i]->geometry(), QRect(10, text + 10 + 40 * i, window->width() - 20, 40));
    for (int i = 3; i < 8; ++i)
        QVERIFY(!window->cvFileBlock[i] || window->cvFileBlock[i]->geometry().size() == QSize(0, 0));
}

// ---- links ----

void tst_NoteWindow::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("angle-brackets") << "see <http://a.org/x>" << QStringList{"http://a.org/x"};
    QTest::newRow("capitals-kept") << "HTTP://A.ORG" << QStringList{"HTTP://A.ORG"};
    QTest::newRow("trailing-comma-kept") << "http://a.org, then" << QStringList{"http://a.org,"};
    QTest::newRow("parenthesis-before") << "(http://a.org)" << QStringList{};
    QTest::newRow("at-the-very-end") << "go http://a.org" << QStringList{"http://a.org"};
    QTest::newRow("tab-and-line-feed") << "http://a.org\tftp://b.org\nmailto:x@y.z"
                                       << QStringList{"http://a.org", "ftp://b.org", "mailto:x@y.z"};
    QTest::newRow("other-scheme") << "gopher://a.org" << QStringList{};
    QTest::newRow("https-once") << "https://a.org" << QStringList{"https://a.org"};
    QTest::newRow("repeats-kept") << "smb://s smb://s" << QStringList{"smb://s", "smb://s"};
}

void tst_NoteWindow::links()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QCOMPARE(wNote::linksIn(text), links);
}

void tst_NoteWindow::linkOpening_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("opens");
    QTest::newRow("web") << "https://example.org/a?b=c" << true;
    QTest::newRow("mail") << "mailto:someone@example.org" << true;
    QTest::newRow("file-scheme") << "file:///etc/passwd" << false;
    QTest::newRow("space-broken") << "http://exa mple.org" << false;
    QTest::newRow("bad-percent") << "http://example.org/%zz" << false;
}

void tst_NoteWindow::linkOpening()
{
    QFETCH(QString, word);
    QFETCH(bool, opens);
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\""));
    QVERIFY(window);
    QAction item(word);
    item.setData(QStringLiteral("CMURL"));
    window->Event_ContextualMenuAction(&item);
    QCOMPARE(m_opened.size(), opens ? 1 : 0);
}

// ---- alarm ----

void tst_NoteWindow::alarmDue()
{
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" alarmactive=\"True\" "
                                        "alarmdate=\"2025-03-04 10:00:00\""));
    QVERIFY(window);
    m_now = QDateTime(QDate(2025, 3, 4), QTime(9, 59, 59));
    window->DoSetAlarm(false);
    QVERIFY(!window->Alarming);
    QVERIFY(window->tmAlarm->isActive());
    QCOMPARE(window->tmAlarm->interval(), 1000);
    window->tmAlarm_Action();
    QVERIFY(!window->Alarming);
    m_now = QDateTime(QDate(2025, 3, 4), QTime(10, 0, 0));
    window->tmAlarm_Action();
    QVERIFY(window->Alarming);
    QCOMPARE(window->m_textKey, window->textKey());

    // Silenced without a rebuild: the ringing header in the window image is drawn again.
    window->DoShowNoteOptions(0);
    QVERIFY(!window->Alarming);
    window->update();
    QTRY_COMPARE(window->m_textKey, window->textKey());
}

// A stored alarm in the hour the clock skips rings when the clock has moved on by the gap; one in
// the hour the clock shows twice rings at the first and is still due in the second.
void tst_NoteWindow::alarmAcrossClockChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qint64>("rings"); // seconds since 1970 UTC
    QTest::newRow("berlin-gap") << QByteArray("Europe/Berlin") << "2025-03-30 02:30:00"
                                << QDateTime(QDate(2025, 3, 30), QTime(1, 30), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("berlin-overlap-first")
        << QByteArray("Europe/Berlin") << "2025-10-26 02:30:00"
        << QDateTime(QDate(2025, 10, 26), QTime(0, 30), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("new-york-gap") << QByteArray("America/New_York") << "2025-03-09 02:30:00"
                                  << QDateTime(QDate(2025, 3, 9), QTime(7, 30), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("utc") << QByteArray("UTC") << "2025-03-30 02:30:00"
                         << QDateTime(QDate(2025, 3, 30), QTime(2, 30), Qt::UTC).toSecsSinceEpoch();
}

void tst_NoteWindow::alarmAcrossClockChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, stored);
    QFETCH(qint64, rings);
    const PinnedZone pinned(zone);
    const auto restoreClock = qScopeGuard([this, before = m_now] { m_now = before; });
    wNote *window = open(
        QStringLiteral("coordinates=\"300,200,180,0\" alarmactive=\"True\" alarmdate=\"%1\"").arg(stored));
    QVERIFY(window);
    const auto dueAt = [this, window](qint64 second) {
        m_now = QDateTime::fromSecsSinceEpoch(second);
        window->DoSetAlarm(false);
        return window->Alarming;
    };
    QVERIFY(!dueAt(rings - 1));
    QVERIFY(dueAt(rings));
    // Forty minutes on, the overlap's second pass shows a wall time before the alarm's: still due.
    QVERIFY(dueAt(rings + 40 * 60));
}

void tst_NoteWindow::alarmRepeatsAndBlocks()
{
    gPreferences::gPref().NoteCheckAlarmTime = 7;
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" alarmactive=\"True\" "
                                        "alarmdate=\"2025-03-04 09:00:00\" alarmsound=\"Built-in\""));
    QVERIFY(window);
    window->tmAlarm_Action();
    QCOMPARE(window->tmAlarm->interval(), 7000);
    QCOMPARE(m_sounds, QStringList{QStringLiteral("Built-in")});
    window->NoteOptionsOpened = true;
    window->DoAlarm();
    QCOMPARE(m_sounds.size(), 1);
}

void tst_NoteWindow::alarmSwitch_data()
{
    QTest::addColumn<QString>("alarmCategory");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("switched");
    QTest::newRow("other-case-no-switch") << "work"
                                          << "Work" << false;
    QTest::newRow("not-in-use") << "Not in use"
                                << "Work" << false;
    QTest::newRow("empty") << ""
                           << "Work" << false;
    QTest::newRow("new-category") << "Home"
                                  << "Work" << true;
}

void tst_NoteWindow::alarmSwitch()
{
    QFETCH(QString, alarmCategory);
    QFETCH(QString, category);
    QFETCH(bool, switched);
    wNote *window =
        open(QStringLiteral("coordinates=\"300,200,180,0\" alarmactive=\"True\" alarmcategory=\"%1\" "
                            "alarmdate=\"2025-03-04 09:00:00\"")
                 .arg(alarmCategory));
    QVERIFY(window);
    window->Note->Category = category;
    window->tmAlarm_Action();
    QCOMPARE(window->Note->Category, switched ? alarmCategory : category);
    QCOMPARE(window->Alarming, !switched);
}

void tst_NoteWindow::alarmsRingingTogetherSaveOnce()
{
    // Alarms that move their notes to another category, all due at the same check: the file is
    // written once after them, not once per note.
    QByteArray notes = "<root><notes>";
    for (int i = 1; i <= 3; ++i)
        notes +=
            QStringLiteral("<note id=\"100000000000%1\" message=\"\" theme=\"Default\" category=\"Default\" "
                           "from=\"Anna\" coordinates=\"%2,200,180,0\" alarmactive=\"True\" "
                           "alarmcategory=\"Home\" alarmdate=\"2025-03-04 09:00:00\"/>")
                .arg(i)
                .arg(100 * i)
                .toUtf8();
    writeFile(notesPath(), notes + "</notes></root>");
    gPreferences::gPref().LocalPath = notesPath();
    zOrovGlobals::zOrovInit();
    const auto windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), 3);
    const QByteArray before = readBytes(notesPath());
    for (const QPointer<NoteWindowBase> &window : windows)
        qobject_cast<wNote *>(window.data())->tmAlarm_Action();
    for (const QPointer<NoteWindowBase> &window : windows)
        QCOMPARE(window->Note->Category, QStringLiteral("Home"));
    QCOMPARE(readBytes(notesPath()), before);
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(notesPath()).count("category=\"Home\""), 3, 20000);
}

// Alarms that switch their notes to a category on a layer of its own: every rung note stands in
// that layer's area, on a spot of its own, and is stored there, however many ring together and
// whatever the shake does meanwhile.
void tst_NoteWindow::rungNotesGoToTheirLayer_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("due");       // of them, the first ones: due when the clock moves on
    QTest::addColumn<int>("animation"); // 2 shakes, 0 blinks the dot
    QTest::addColumn<bool>("slides");   // the windows slide into their places
    QTest::addColumn<int>("jump");      // seconds the clock moves on at once
    QTest::newRow("one-shakes") << 12 << 1 << 2 << false << 1;
    QTest::newRow("many-in-one-second-shake") << 30 << 25 << 2 << false << 1;
    QTest::newRow("many-in-one-second-shake-sliding") << 30 << 25 << 2 << true << 1;
    QTest::newRow("many-in-one-second-dot") << 30 << 25 << 0 << false << 1;
    QTest::newRow("missed-in-clock-jump-shake") << 30 << 10 << 2 << false << 3 * 3600;
}

void tst_NoteWindow::rungNotesGoToTheirLayer()
{
    QFETCH(int, notes);
    QFETCH(int, due);
    QFETCH(int, animation);
    QFETCH(bool, slides);
    QFETCH(int, jump);
    gPreferences::gPref().WindowDrop = slides;
    // Both layers fill their areas from the same top, side by side.
    const QRect defaultArea(10, 40, 380, 540);
    const QRect rangArea(410, 40, 380, 540);
    gLayers::LayerTable layers;
    for (const auto &[name, area] :
         {std::pair{QStringLiteral("Default"), defaultArea}, std::pair{QStringLiteral("Rang"), rangArea}})
        layers.append({name, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                       QString::number(area.left()), QString::number(area.top()),
                       QString::number(area.width()), QString::number(area.height()), QStringLiteral("5"),
                       QStringLiteral("5"), QStringLiteral("H")});
    gLayers::gLayersReplaceAll(layers);
    CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default"), QStringLiteral("Rang")},
                                            {QStringLiteral("Default"), QStringLiteral("Rang")},
                                            {true, true});
    const QDateTime start(QDate(2025, 3, 4), QTime(9, 1, 29));
    const auto restoreClock = qScopeGuard([this, before = m_now] { m_now = before; });
    m_now = start;
    QByteArray file = "<root><notes>";
    for (int i = 0; i < notes; ++i) {
        // The due ones at the next second, or spread over the hours a clock jump skips.
        const QDateTime at = i >= due ? start.addDays(1) : start.addSecs(jump == 1 ? 1 : 60 * (i + 1));
        file += QStringLiteral("<note id=\"%1\" message=\"\" theme=\"Default\" category=\"Default\" "
                               "from=\"Anna\" coordinates=\"0,0,60,0\" alarmactive=\"True\" "
                               "alarmcategory=\"Rang\" alarmsound=\"Built-in\" alarmanimation=\"%2\" "
                               "alarmdate=\"%3\"/>")
                    .arg(1000000000100LL + i)
                    .arg(animation)
                    .arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    .toUtf8();
    }
    writeFile(notesPath(), file + "</notes></root>");
    gPreferences::gPref().LocalPath = notesPath();
    zOrovGlobals::zOrovInit();
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), notes);
    for (const QPointer<NoteWindowBase> &window : windows) {
        window->show();
        QVERIFY(defaultArea.contains(window->geometry()));
    }
    // The checks of the windows find them due within a second of each other, as their timers run.
    m_now = start.addSecs(jump);
    QTRY_COMPARE_WITH_TIMEOUT(notesOfCategory(windows, QStringLiteral("Rang")), qsizetype(due), 5000);
    const auto areaOf = [&](const QString &category) {
        return category == QLatin1String("Rang") ? rangArea : defaultArea;
    };
    QTRY_VERIFY_WITH_TIMEOUT(notesSettledInTheirAreas(windows, areaOf), 10000);
    zOrovGlobals::zOrovSave();
    const QByteArray saved = readBytes(notesPath());
    QSet<QPoint> spots;
    for (const QPointer<NoteWindowBase> &window : windows) {
        const QString id = window->Note->ID;
        const bool rang = window->Note->Category == QLatin1String("Rang");
        QVERIFY2((rang ? rangArea : defaultArea).contains(window->geometry()), qPrintable(id));
        QVERIFY2(!spots.contains(window->pos()), qPrintable(id));
        spots.insert(window->pos());
        const QString place = QStringLiteral("%1,%2,").arg(window->x()).arg(window->y());
        QVERIFY2(window->Note->Coordinates.startsWith(place), qPrintable(id));
        const qsizetype at = saved.indexOf(QByteArray("id=\"" + id.toUtf8() + '"'));
        QVERIFY(at >= 0);
        const qsizetype end = saved.indexOf("/>", at);
        QVERIFY2(saved.mid(at, end - at).contains(QByteArray("coordinates=\"" + place.toUtf8())),
                 qPrintable(id));
    }
}

void tst_NoteWindow::alarmAnimation_data()
{
    QTest::addColumn<int>("animation");
    QTest::addColumn<QSize>("canvas"); // empty: no canvas, a shake
    QTest::newRow("0-blinks-dot") << 0 << QSize(16, 16);
    QTest::newRow("2-shakes") << 2 << QSize();
    QTest::newRow("3-spins") << 3 << QSize(48, 48);
    QTest::newRow("4-points") << 4 << QSize(16, 16);
}

void tst_NoteWindow::alarmAnimation()
{
    QFETCH(int, animation);
    QFETCH(QSize, canvas);
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" alarmactive=\"True\" isnew=\"True\" "
                                        "alarmdate=\"2025-03-04 09:00:00\" alarmanimation=\"%1\"")
                             .arg(animation));
    QVERIFY(window);
    window->tmAlarm_Action();
    QVERIFY(!window->Note->IsNew);
    QCOMPARE(window->AnimationCanvas && window->AnimationCanvas->Running, canvas.isValid());
    QCOMPARE(window->tmAlarmShake->isActive(), !canvas.isValid());
    if (!canvas.isValid())
        return;
    QCOMPARE(window->AnimationCanvas->size(), canvas);
    // A later ring leaves the running animation alone.
    window->AnimationCanvas->move(1, 1);
    window->tmAlarm_Action();
    QCOMPARE(window->AnimationCanvas->pos(), QPoint(1, 1));
}

void tst_NoteWindow::shake()
{
    wNote *window = open(QStringLiteral("coordinates=\"100,200,180,0\" alarmactive=\"True\" "
                                        "alarmdate=\"2025-03-04 09:00:00\" alarmanimation=\"2\""));
    QVERIFY(window);
    window->move(100, 200);
    window->DoAlarm();
    QCOMPARE(window->tmAlarmShake->interval(), 30);
    QList<int> lefts;
    for (int i = 0; i < 9; ++i) {
        window->tmAlarmShake_Action();
        lefts << window->x();
    }
    QCOMPARE(lefts, (QList<int>{85, 115, 85, 115, 85, 115, 85, 115, 100}));
    QVERIFY(!window->tmAlarmShake->isActive());
}

// The shake shows the note beside its place, never at a place of its own: what is stored meanwhile
// is the note's place, a move of another's gives the shake its new place to end at, and a shake
// cut short puts the note back.
void tst_NoteWindow::shakeKeepsTheNotesPlace_data()
{
    QTest::addColumn<QString>("during"); // what happens after the first steps
    QTest::addColumn<QPoint>("ends");
    QTest::newRow("stored-meanwhile") << "save" << QPoint(100, 200);
    QTest::newRow("placed-again-meanwhile") << "placed" << QPoint(300, 250);
    QTest::newRow("options-opened-meanwhile") << "options" << QPoint(100, 200);
    QTest::newRow("reset-meanwhile") << "reset" << QPoint(100, 200);
    QTest::newRow("rung-again-meanwhile") << "ring" << QPoint(100, 200);
}

void tst_NoteWindow::shakeKeepsTheNotesPlace()
{
    QFETCH(QString, during);
    QFETCH(QPoint, ends);
    wNote *window = open(QStringLiteral("coordinates=\"100,200,180,0\" alarmactive=\"True\" "
                                        "alarmdate=\"2025-03-04 09:00:00\" alarmanimation=\"2\""));
    QVERIFY(window);
    window->show();
    window->move(100, 200);
    window->DoAlarm();
    window->tmAlarmShake_Action();
    window->tmAlarmShake_Action();
    QCOMPARE(window->pos(), QPoint(115, 200));
    if (during == QLatin1String("save")) {
        window->DoSavePos();
    } else if (during == QLatin1String("placed")) {
        window->forgetKeptPlace();
        window->move(300, 250);
    } else if (during == QLatin1String("options")) {
        window->DoShowNoteOptions(0);
    } else if (during == QLatin1String("reset")) {
        window->DoResetAlarm();
    } else {
        window->DoAlarm();
    }
    QVERIFY(window->Note->Coordinates.startsWith(QStringLiteral("%1,%2,").arg(ends.x()).arg(ends.y())));
    for (int i = 0; i < 12 && window->tmAlarmShake->isActive(); ++i) {
        window->tmAlarmShake_Action();
        QCOMPARE(window->ownPlace(), ends);
    }
    QVERIFY(!window->tmAlarmShake->isActive());
    QCOMPARE(window->pos(), ends);
    QVERIFY(!window->keptPlace());
    window->DoSavePos();
    QVERIFY(window->Note->Coordinates.startsWith(QStringLiteral("%1,%2,").arg(ends.x()).arg(ends.y())));
}

void tst_NoteWindow::resetAlarm()
{
    gPreferences::gPref().NoteShow = QStringLiteral("##4##");
    // The note's layer fills its area, so a note that changes size makes the notes move.
    gLayers::LayerTable fill;
    fill.append({QStringLiteral("Default"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                 QStringLiteral("0"), QStringLiteral("22"), QStringLiteral("800"), QStringLiteral("578"),
                 QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("H")});
    gLayers::gLayersReplaceAll(fill);
    wNote *window = open(QStringLiteral("coordinates=\"100,200,180,0\" alarmactive=\"True\" "
                                        "alarmdate=\"2025-03-04 09:00:00\" alarmanimation=\"3\""));
    QVERIFY(window);
    window->show();
    window->tmAlarm_Action();
    QVERIFY(window->AnimationCanvas->Running);
    QVERIFY(window->Event_KeyDown(Qt::Key_BracketRight, Qt::ControlModifier));
    QVERIFY(!window->Note->AlarmActive);
    QVERIFY(!window->Alarming);
    QVERIFY(!window->tmAlarm->isActive());
    QVERIFY(!window->AnimationCanvas->Running);
    QVERIFY(!window->isVisible());
    QVERIFY(readBytes(notesPath()).contains("alarmactive=\"False\"")); // re-placed, so saved
}

void tst_NoteWindow::onePictureKept_data()
{
    QTest::addColumn<bool>("composited");
    QTest::addColumn<bool>("hovered"); // the pointer is over the note: it is drawn again soon
    QTest::newRow("per-pixel-opacity") << true << false;
    QTest::newRow("cut-to-shape") << false << false;
    QTest::newRow("per-pixel-opacity-hovered") << true << true;
    QTest::newRow("cut-to-shape-hovered") << false << true;
}

void tst_NoteWindow::onePictureKept()
{
    QFETCH(bool, composited);
    QFETCH(bool, hovered);
    useCompositor(composited);
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\""));
    QVERIFY(window);
    QCOMPARE(window->composited(), composited);
    auto keptCount = [window] {
        const QList<QImage> kept = {window->winpic, window->winpicmask, window->overlayImage()};
        return std::count_if(kept.begin(), kept.end(), [](const QImage &i) { return !i.isNull(); });
    };
    QCOMPARE(keptCount(), 1);
    const QImage picture = (composited ? window->overlaypic : window->winpic)
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRegion shape = window->maskRegion();
    window->MouseIsEntered = hovered;
    // What is kept is what the window shows, text included.
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown.size(), picture.size());
    QCOMPARE(shown.pixel(60, 30), picture.pixel(60, 30));
    QCOMPARE(window->m_textKey, window->textKey());
    // Once painted the picture goes, unless the note is drawn again soon; a later paint shows the
    // same face, in the same shape.
    QCOMPARE(keptCount(), hovered ? 1 : 0);
    const QImage again = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(again, shown);
    QCOMPARE(window->maskRegion(), shape);
}

// The active window changes (a note shown, a click on another note): no note is painted again,
// though the desktop's palette differs between active and inactive windows.
void tst_NoteWindow::activationRepaintsNoNote()
{
    const QPalette before = QApplication::palette();
    QPalette desktop = before;
    desktop.setColor(QPalette::Inactive, QPalette::Window, QColor(200, 10, 10));
    QApplication::setPalette(desktop);
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\""));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // What the next paint covers: a repaint the activation asked for would take in the whole note.
    struct PaintWatch : QObject
    {
        QList<QRegion> painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted << static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } watch;
    window->installEventFilter(&watch);
    for (QEvent::Type type : {QEvent::WindowActivate, QEvent::WindowDeactivate}) {
        QEvent change(type);
        QCoreApplication::sendEvent(window, &change);
    }
    const QRect corner(0, 0, 1, 1);
    window->update(corner);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.painted.isEmpty(), 20000);
    QCOMPARE(watch.painted.constFirst(), QRegion(corner));
}

void tst_NoteWindow::notesOpenedInPartsPaintedOnce_data()
{
    compositedRows();
}

// The start-up opens the note windows in parts with the event loop running between them: each
// note is painted once and its face built once (a painted note lets its picture go, so a second
// paint would build it again), also as each note shown takes the focus and gives it on to the next,
// as this platform and window managers do.
void tst_NoteWindow::notesOpenedInPartsPaintedOnce()
{
    QFETCH(bool, composited);
    useCompositor(composited);
    constexpr int kNotes = 12;
    startWithGrid(kNotes, 180, 4, 200, 150);
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), kNotes);

    NotePaints count;
    m_builds = 0;
    bool opened = false;
    zOrovGlobals::zOrovLoad(true, [&opened] { opened = true; });
    QTRY_VERIFY_WITH_TIMEOUT(opened, 20000);
    const auto windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), kNotes);
    QTRY_COMPARE_WITH_TIMEOUT(count.paints.size(), kNotes, 20000);
    // Whatever Qt still holds queued for the windows comes now (a repaint asked for at the show
    // first asks for an update, which then paints).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    for (const QPointer<NoteWindowBase> &window : windows)
        QCOMPARE(count.paints.value(window.data()), 1);
    QCOMPARE(m_builds, kNotes);
}

void tst_NoteWindow::firstPaintsAfterTheLastWindow_data()
{
    QTest::addColumn<bool>("composited");
    QTest::addColumn<bool>("held");
    QTest::newRow("cut-to-shape") << false << true;
    QTest::newRow("per-pixel-opacity") << true << false;
}

// Windows cut to their shape reach the screen, all of them, before the first is painted; then
// each is painted once. Between two parts of the opening the user hides one note, deletes another
// and makes a new one: the hidden note is not painted until shown again, the new one is painted
// like the rest, nothing is painted twice. Under a compositor nothing waits.
void tst_NoteWindow::firstPaintsAfterTheLastWindow()
{
    QFETCH(bool, composited);
    QFETCH(bool, held);
    useCompositor(composited);
    // Three parts' worth of windows at the most: the window system's exposes of the first parts
    // come before the last part.
    constexpr int kNotes = 230;
    startWithGrid(kNotes, 120, 13, 60, 30);
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), kNotes);

    bool opened = false;
    NotePaints count;
    count.opened = &opened;
    zOrovGlobals::zOrovLoad(true, [&opened] { opened = true; });
    // The first part is open, the next waits for the event loop.
    QVERIFY(!opened);
    const auto firstPart = zOrovGlobals::zOrovWindows();
    QVERIFY(firstPart.size() >= 3);
    zOrovGlobals::zOrovCreateDesktopNote(0, QStringLiteral("made meanwhile"), QString(), QString());
    QPointer<NoteWindowBase> made = zOrovGlobals::zOrovWindows().constLast();
    QVERIFY(made && made->Note->Message == QStringLiteral("made meanwhile"));
    QPointer<NoteWindowBase> hidden = firstPart.at(0);
    QPointer<NoteWindowBase> deleted = firstPart.at(1);
    zOrovGlobals::zOrovDeleteOne(deleted->Note->ID, false);
    hidden->hide();

    QTRY_VERIFY_WITH_TIMEOUT(opened, 20000);
    const auto windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), kNotes); // one deleted, one made
    QTRY_COMPARE_WITH_TIMEOUT(count.paints.size(), kNotes - 1, 20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    // Painted meanwhile: at most the note the user made.
    const int meanwhile = count.beforeOpened - count.paints.value(made.data());
    if (held)
        QCOMPARE(meanwhile, 0);
    else
        QVERIFY(meanwhile > 0);
    QVERIFY(!deleted);
    QCOMPARE(count.paints.value(hidden.data()), 0);
    for (const QPointer<NoteWindowBase> &window : windows) {
        if (window != hidden)
            QCOMPARE(count.paints.value(window.data()), 1);
    }
    hidden->show();
    QTRY_COMPARE_WITH_TIMEOUT(count.paints.value(hidden.data()), 1, 20000);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(count.paints.value(hidden.data()), 1);
}

void tst_NoteWindow::openingKeepsTheStack_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("cut-to-shape") << false;
    QTest::newRow("per-pixel-opacity") << true;
}

// Without a window manager the opening maps its windows from the top one down, each under the one
// before (mapped on top, a shaped window made the X server work out again what shows of every
// note beneath it). The stack is the one of windows shown bottom to top: the notes' order, the
// first note at the bottom. A note deleted or hidden before its turn is not shown.
void tst_NoteWindow::openingKeepsTheStack()
{
    if (!onX11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the test environment's X server");
    QVERIFY2(NoteWindowSystem::stackingIsOwn(), "a window manager runs on the test X server");
    QFETCH(bool, composited);
    useCompositor(composited);
    // Two parts of overlapping notes.
    constexpr int kNotes = 150;
    startWithGrid(kNotes, 120, 10, 30, 20);

    struct Maps : QAbstractNativeEventFilter
    {
        QList<quint32> order;
        bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
        {
            const auto *event = static_cast<const xcb_generic_event_t *>(message);
            if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                order << reinterpret_cast<const xcb_map_notify_event_t *>(event)->window;
            return false;
        }
    } maps;
    qApp->installNativeEventFilter(&maps);
    const auto uninstall = qScopeGuard([&maps] { qApp->removeNativeEventFilter(&maps); });
    bool opened = false;
    zOrovGlobals::zOrovLoad(true, [&opened] { opened = true; });
    // Between two parts the user deletes a note and hides another.
    QVERIFY(!opened);
    const auto firstPart = zOrovGlobals::zOrovWindows();
    QVERIFY(firstPart.size() >= 3);
    QPointer<NoteWindowBase> hidden = firstPart.at(0);
    QPointer<NoteWindowBase> deleted = firstPart.at(1);
    zOrovGlobals::zOrovDeleteOne(deleted->Note->ID, false);
    hidden->hide();
    QTRY_VERIFY_WITH_TIMEOUT(opened, 30000);
    QVERIFY(!deleted);
    QVERIFY(hidden && !hidden->isVisible());
    auto windows = zOrovGlobals::zOrovWindows();
    windows.removeAll(hidden);
    QCOMPARE(windows.size(), kNotes - 2);
    QList<quint32> notes; // bottom to top, as opened
    for (const QPointer<NoteWindowBase> &window : std::as_const(windows))
        notes << quint32(window->winId());
    const auto mappedNotes = [&] {
        QList<quint32> mapped;
        for (quint32 id : std::as_const(maps.order)) {
            if (notes.contains(id))
                mapped << id;
        }
        return mapped;
    };
    QTRY_COMPARE_WITH_TIMEOUT(mappedNotes().size(), kNotes - 2, 30000);
    QCOMPARE(mappedNotes().constFirst(), notes.constLast());
    QCOMPARE(mappedNotes().constLast(), notes.constFirst());

    QCOMPARE(stackedOnX11(notes), notes);
}

void tst_NoteWindow::openingKeepsTheStackWhenTheLastShownGoes_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("count");
    QTest::newRow("deleted") << true << 250;
    QTest::newRow("hidden") << false << 250;
    // The part that makes the last windows shows one only (as a loaded machine's part cut short by
    // time does): the one the user takes away was all the opening had shown in turn.
    QTest::newRow("deleted-the-only-one-shown") << true << 199;
    QTest::newRow("hidden-the-only-one-shown") << false << 199;
}

// The window an opening showed last is the one the next goes under. Deleted or hidden by the user
// between two parts, the next window still goes under the lowest one shown, not on top of them all.
void tst_NoteWindow::openingKeepsTheStackWhenTheLastShownGoes()
{
    if (!onX11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the test environment's X server");
    QVERIFY2(NoteWindowSystem::stackingIsOwn(), "a window manager runs on the test X server");
    QFETCH(bool, deleted);
    QFETCH(int, count);
    useCompositor(false);
    // More notes than one part shows.
    const int kNotes = count;
    startWithGrid(kNotes, 120, 10, 30, 20);

    // At the end of the first part that shows windows, the user takes away the one shown last.
    struct Shows : QObject
    {
        QPointer<NoteWindowBase> last;
        QPointer<NoteWindowBase> gone;
        bool deleted = false;
        bool taken = false;
        qint32 goneNumber = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *window = qobject_cast<NoteWindowBase *>(watched);
            if (event->type() != QEvent::Show || !window || !window->isWindow() || taken)
                return false;
            if (!last) {
                QTimer::singleShot(0, this, [this] {
                    taken = true;
                    gone = last;
                    goneNumber = gone->Note->DisplaySortID;
                    if (deleted)
                        zOrovGlobals::zOrovDeleteOne(gone->Note->ID, false);
                    else
                        gone->hide();
                });
            }
            last = window;
            return false;
        }
    } shows;
    shows.deleted = deleted;
    qApp->installEventFilter(&shows);
    const auto uninstall = qScopeGuard([&shows] { qApp->removeEventFilter(&shows); });
    bool opened = false;
    zOrovGlobals::zOrovLoad(true, [&opened] { opened = true; });
    QTRY_VERIFY_WITH_TIMEOUT(opened, 30000);
    QVERIFY(shows.taken);
    if (deleted)
        QTRY_VERIFY_WITH_TIMEOUT(!shows.gone, 30000);

    QList<quint32> notes; // bottom to top, as opened
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
        if (window && window->isVisible())
            notes << quint32(window->winId());
    }
    QCOMPARE(notes.size(), kNotes - 1);
    // A deletion brings the note before it forward, as ever.
    if (deleted) {
        for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
            if (window && window->Note->DisplaySortID == shows.goneNumber - 1)
                notes.move(notes.indexOf(quint32(window->winId())), notes.size() - 1);
        }
    }
    // The deletion's bring-forward may still be on its way to the X server: wait for the stack.
    QTRY_COMPARE_WITH_TIMEOUT(stackedOnX11(notes), notes, 30000);
}

// A note the show filter hides before its turn at start-up is shown later (Show > All): until its
// first paint it shows its colour, as the notes shown by the opening do, not what lies beneath it.
void tst_NoteWindow::openingHiddenNoteShowsItsColourUntilPainted()
{
    if (!onX11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the test environment's X server");
    QVERIFY2(NoteWindowSystem::stackingIsOwn(), "a window manager runs on the test X server");
    useCompositor(false);
    // Only ringing alarms are shown: none of these notes.
    gPreferences::gPref().NoteShow = QStringLiteral("##4##");
    startWithGrid(3, 120, 3, 150, 0);
    bool opened = false;
    zOrovGlobals::zOrovLoad(true, [&opened] { opened = true; });
    QTRY_VERIFY_WITH_TIMEOUT(opened, 30000);
    const QPointer<NoteWindowBase> window = zOrovGlobals::zOrovWindows().value(1);
    QVERIFY(window && !window->isVisible());

    struct HoldExposes : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Expose; }
    } hold;
    window->winId();
    window->windowHandle()->installEventFilter(&hold);
    window->show();
    // Exposed means mapped, and the X server has filled the window before it told so.
    QTRY_VERIFY_WITH_TIMEOUT(window->windowHandle()->isExposed(), 20000);
    QCOMPARE(pixelOnX11(*window, 60, 40), window->fillColour().rgb() & 0xffffffu);
    window->windowHandle()->removeEventFilter(&hold);
}

void tst_NoteWindow::openingCompositedNotesShowTheirPictureBeforeTheirPaint()
{
    if (!onX11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the test environment's X server");
    // Drawn with per-pixel alpha, as under a compositor: a window mapped before its paint showed
    // black there until the program came to paint it, for seconds when hundreds opened.
    useCompositor(true);
    struct HoldExposes : QObject
    {
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            return event->type() == QEvent::Expose && qobject_cast<QWindow *>(watched);
        }
    } hold;
    qApp->installEventFilter(&hold);
    const auto released = qScopeGuard([&hold] { qApp->removeEventFilter(&hold); });
    startWithGrid(3, 120, 3, 150, 0);
    bool opened = false;
    zOrovGlobals::zOrovLoad(true, [&opened] { opened = true; });
    QTRY_VERIFY_WITH_TIMEOUT(opened, 30000);
    const auto windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), qsizetype(3));
    for (const QPointer<NoteWindowBase> &shown : windows) {
        auto *window = qobject_cast<wNote *>(shown.data());
        QVERIFY(window && window->isVisible());
        // Exposed means mapped, and the X server has drawn the window's background before it told so.
        QTRY_VERIFY_WITH_TIMEOUT(window->windowHandle()->isExposed(), 20000);
        const QImage &picture = window->shownPicture();
        QVERIFY(!picture.isNull());
        const QPoint at(window->width() - 6, window->height() - 6);
        const quint32 drawn =
            reinterpret_cast<const QRgb *>(picture.constScanLine(at.y()))[at.x()] & 0xffffffu;
        QCOMPARE(pixelOnX11(*window, at.x(), at.y()), drawn);
    }
}

// Notes drawn with per-pixel alpha and opened at start-up: on an X11 display, whose server shows
// each window's look until its first paint, that paint shows the very picture the look drew (the
// text drawn once, not again for the paint), as a paint of its own would draw it; where the window
// system shows no look, none is drawn ahead, and the first paint draws the text.
void tst_NoteWindow::firstPaintShowsTheFirstLook()
{
    useCompositor(true);
    const bool looksShown = QGuiApplication::platformName() == QLatin1String("xcb");
    struct FirstPaints : QObject
    {
        QHash<const QObject *, QImage> drawnBefore; // at each note's first paint
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *window = qobject_cast<wNote *>(watched);
            if (event->type() == QEvent::Paint && window && !drawnBefore.contains(window))
                drawnBefore.insert(window, window->m_textPicture);
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    const auto uninstall = qScopeGuard([&paints] { qApp->removeEventFilter(&paints); });
    constexpr int kNotes = 6;
    startWithGrid(kNotes, 180, 3, 200, 150);
    bool opened = false;
    zOrovGlobals::zOrovLoad(true, [&opened] { opened = true; });
    QTRY_VERIFY_WITH_TIMEOUT(opened, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(paints.drawnBefore.size(), qsizetype(kNotes), 20000);
    for (const QPointer<NoteWindowBase> &shown : zOrovGlobals::zOrovWindows()) {
        auto *window = qobject_cast<wNote *>(shown.data());
        QVERIFY(window && window->isVisible());
        const QImage look = paints.drawnBefore.value(window);
        QCOMPARE(!look.isNull(), looksShown);
        if (looksShown) {
            QVERIFY(window->m_textDrawnAhead);
            QCOMPARE(window->grab().toImage().convertToFormat(look.format()), look);
        }
    }
}

void tst_NoteWindow::faceBuiltOnceAndDueOnlyWithADate_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("due");
    QTest::newRow("no-alarm") << false << "0000-00-00 00:00:00" << false;
    QTest::newRow("active-without-date") << true << "0000-00-00 00:00:00" << false;
    QTest::newRow("active-past") << true << "2025-03-04 09:00:00" << true;
    QTest::newRow("active-future") << true << "2025-03-04 11:00:00" << false;
}

void tst_NoteWindow::faceBuiltOnceAndDueOnlyWithADate()
{
    QFETCH(bool, active);
    QFETCH(QString, date);
    QFETCH(bool, due);
    wNote *window = open(QStringLiteral("coordinates=\"300,200,180,0\" alarmactive=\"%1\" alarmdate=\"%2\" "
                                        "alarmanimation=\"2\" alarmsound=\"Built-in\"")
                             .arg(active ? QStringLiteral("True") : QStringLiteral("False"), date));
    QVERIFY(window);
    QCOMPARE(window->Alarming, due);
    // Shown and painted: the face stays the one built at opening.
    window->grab();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_builds, 1);
    QCOMPARE(window->m_textKey, window->textKey());

    // The check rings (sound and shake) only for a due alarm.
    window->tmAlarm_Action();
    QCOMPARE(window->tmAlarmShake->isActive(), active && due);
    QCOMPARE(m_sounds.size(), active && due ? 1 : 0);
    QCOMPARE(window->Alarming, due);
}

void tst_NoteWindow::staleAlarmDate_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("unknownSound");
    QTest::newRow("inactive-past-moves") << false << "2025-03-04 09:59:59"
                                         << "2025-03-04 10:01:00"
                                         << "";
    QTest::newRow("inactive-now-kept") << false << "2025-03-04 10:00:00"
                                       << "2025-03-04 10:00:00"
                                       << "";
    QTest::newRow("active-past-kept") << true << "2025-03-01 08:00:00"
                                      << "2025-03-01 08:00:00"
                                      << "";
    QTest::newRow("unknown-sound-row-0") << false << "2025-03-05 10:00:00"
                                         << "2025-03-05 10:00:00"
                                         << "Gong";
}

void tst_NoteWindow::staleAlarmDate()
{
    QFETCH(bool, active);
    QFETCH(QString, date);
    QFETCH(QString, after);
    QFETCH(QString, unknownSound);
    wNote *window =
        open(QStringLiteral("coordinates=\"100,200,180,0\" alarmactive=\"%1\" alarmdate=\"%2\" "
                            "alarmsound=\"%3\" alarmcategory=\"home\" alarmanimation=\"9\"")
                 .arg(active ? QStringLiteral("True") : QStringLiteral("False"), date, unknownSound));
    QVERIFY(window);
    window->DoShowNoteOptions(1);
    QVERIFY(window->NoteOptionsOpened);
    QVERIFY(!window->tmAlarm->isActive());
    QCOMPARE(gXml::gXmlFromDate(window->Note->AlarmDate), after);
    QDialog *dialog = window->NoteOptions;
    QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("pmSound"))->currentIndex(), 0);
    QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("pmCategory"))->currentText(),
             QStringLiteral("Home"));
    QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("pmAnimation"))->currentIndex(), 0);
    QCOMPARE(dialog->findChild<QCheckBox *>(QStringLiteral("cbAlarmActive"))->isChecked(), active);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("stFrom"))->text(), QStringLiteral("Anna"));
    dialog->reject(); // Cancel keeps the moved date
    QCOMPARE(gXml::gXmlFromDate(window->Note->AlarmDate), after);
}

// ---- delete sheet ----

void tst_NoteWindow::sheet_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("answer"); // "cancel", "escape", "delete", "return"
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("archived"); // table that got a row, empty for none
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QStringList>("subServer");
    const QStringList deleteNote{QStringLiteral("deletenote")};
    QTest::newRow("cancel") << "H"
                            << "cancel" << true << "" << QStringList{} << QStringList{};
    QTest::newRow("escape") << "H"
                            << "escape" << true << "" << QStringList{} << QStringList{};
    QTest::newRow("delete-here") << "H"
                                 << "delete" << false << "" << QStringList{} << QStringList{};
    QTest::newRow("return-archives") << "H"
                                     << "return" << false << "notelocal" << QStringList{} << QStringList{};
    QTest::newRow("lower-case-server") << "s"
                                       << "return" << false << "notereceived" << deleteNote << QStringList{};
    QTest::newRow("lower-case-subserver") << "l"
                                          << "delete" << false << "" << QStringList{} << deleteNote;
}

void tst_NoteWindow::sheet()
{
    QFETCH(QString, origin);
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    QFETCH(QString, archived);
    QFETCH(QStringList, server);
    QFETCH(QStringList, subServer);
    wNote *window = open(QStringLiteral("coordinates=\"100,200,180,0\" origin=\"%1\"").arg(origin));
    QVERIFY(window);
    window->show();
    window->DoAsk2Delete();
    auto *sheet = window->findChild<wNoteConfirm *>();
    QVERIFY(sheet);
    // The sheet's own area, under the shared menu bar.
    QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("content"))->size(), QSize(406, 143));
    if (answer == QLatin1String("cancel"))
        sheet->pbCancel->click();
    else if (answer == QLatin1String("escape"))
        QTest::keyClick(sheet, Qt::Key_Escape);
    else if (answer == QLatin1String("delete"))
        sheet->pbDELETE->click();
    else
        QTest::keyClick(sheet, Qt::Key_Return);
    if (kept) {
        QVERIFY(storeHas(QStringLiteral("1000000000001")));
    } else {
        QTRY_VERIFY(!storeHas(QStringLiteral("1000000000001")));
    }
    QCOMPARE(gServer::iServerStackCommand(), server);
    QCOMPARE(gQLSSServer::gQLSServerStackCommand(), subServer);
    int rows = 0;
    if (!archived.isEmpty() && gArchive::gArchiveIsOpen()) {
        QSqlQuery query(gArchive::ArchiveDB());
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + archived));
        QVERIFY(query.next());
        rows = query.value(0).toInt();
    }
    QCOMPARE(rows, archived.isEmpty() ? 0 : 1);
}

void tst_NoteWindow::archiveFailureKeepsNote_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("archiveBroken");
    QTest::addColumn<QString>("message"); // of the one alert
    QTest::newRow("unknown-origin") << "X" << false
                                    << "The note could not be archived, so it was not deleted.";
    QTest::newRow("archive-unwritable")
        << "H" << true << "The note was not archived and stays on the desktop.";
}

void tst_NoteWindow::archiveFailureKeepsNote()
{
    QFETCH(QString, origin);
    QFETCH(bool, archiveBroken);
    QFETCH(QString, message);
    AlertSink alerts;
    if (archiveBroken) {
        gArchive::gArchiveClose();
        QDir().mkpath(gArchive::gArchivePath()); // a folder where the database file belongs
    }
    wNote *window = open(QStringLiteral("coordinates=\"100,200,180,0\" origin=\"%1\"").arg(origin));
    QVERIFY(window);
    QVERIFY(window->Event_KeyDown(Qt::Key_Y, Qt::ControlModifier));
    QVERIFY(storeHas(QStringLiteral("1000000000001")));
    QVERIFY(zOrovGlobals::zOrovWindows().contains(window));
    QVERIFY(gServer::iServerStackCommand().isEmpty());
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.alerts().constLast().message, message);
    if (archiveBroken)
        QDir(gArchive::gArchivePath()).removeRecursively();
}

// ---- clipboard ----

void tst_NoteWindow::copy()
{
    wNote *window = open(QStringLiteral("coordinates=\"100,200,180,0\""), QString());
    QVERIFY(window);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(window->_EditCopy_Action());
    QCOMPARE(QApplication::clipboard()->text(), QString());
}

void tst_NoteWindow::menuCommandsReachTheNoteInFront_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("copy") << QStringLiteral("EditCopy");
    QTest::newRow("print") << QStringLiteral("miPrint");
}

// The menu bar's commands the note handles itself reach the note in front, and only while it is
// there.
void tst_NoteWindow::menuCommandsReachTheNoteInFront()
{
    QFETCH(QString, command);
    QString printed;
    const auto print = wNoteHooks().gPrintNote;
    const auto restore = qScopeGuard([print] { wNoteHooks().gPrintNote = print; });
    wNoteHooks().gPrintNote = [&printed](const std::shared_ptr<cNote> &note) {
        printed = note->Message;
    };
    wNote *window = open(QStringLiteral("coordinates=\"100,200,180,0\""), QStringLiteral("from the front"));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 20000);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(App::instance()->dispatchMenuItem(command));
    auto reached = [&] {
        return command == QLatin1String("EditCopy") ? QApplication::clipboard()->text() : printed;
    };
    QCOMPARE(reached(), QStringLiteral("from the front"));
    // Closed, the note takes no command.
    printed.clear();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    zOrovGlobals::zOrovCloseAll();
    App::instance()->dispatchMenuItem(command);
    QVERIFY(reached() != QStringLiteral("from the front"));
}

void tst_NoteWindow::paste_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::newRow("abc-into-xy") << "xy"
                                 << "abc"
                                 << "xy\nabc" << 3 << 3;
    QTest::newRow("crlf-converted") << "xy"
                                    << "a\r\nb"
                                    << "xy\na\nb" << 3 << 3;
    QTest::newRow("into-empty-note") << ""
                                     << "abc"
                                     << "\nabc" << 1 << 3;
    QTest::newRow("image-does-nothing") << "xy"
                                        << ""
                                        << "" << -1 << -1;
}

void tst_NoteWindow::paste()
{
    QFETCH(QString, message);
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    wNote *window = open(QStringLiteral("coordinates=\"100,200,180,0\""), message);
    QVERIFY(window);
    if (clipboard.isEmpty()) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QApplication::clipboard()->setImage(picture);
    } else {
        QApplication::clipboard()->setText(clipboard);
    }
    QVERIFY(window->_EditPaste_Action());
    if (start < 0) {
        QVERIFY(!window->NoteOptions);
        QVERIFY(!window->NoteOptionsOpened);
        return;
    }
    auto *edit = window->NoteOptions->findChild<QPlainTextEdit *>(QStringLiteral("efNote"));
    QCOMPARE(edit->toPlainText(), text);
    QCOMPARE(edit->textCursor().selectionStart(), start);
    QCOMPARE(edit->textCursor().selectionEnd() - edit->textCursor().selectionStart(), length);
    window->NoteOptions->reject();
    QCOMPARE(window->Note->Message, message); // Cancel keeps the text
}

void tst_NoteWindow::flip()
{
    wNote *window = open(QStringLiteral("coordinates=\"100,200,180,0\""));
    QVERIFY(window);
    const QImage front = window->overlayImage();
    window->tmFlip_Action();
    QCOMPARE(window->displayside, 1);
    window->takePictureBack(); // as the next paint would, should the flip's first one have let it go
    QCOMPARE(window->overlayImage(), front); // the back shows the face unchanged
    window->tmFlip_Action();
    QCOMPARE(window->displayside, 0);
    QVERIFY(!window->tmFlip->isActive());
}

void tst_NoteWindow::platformChoice_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("wayland-with-x11")
        << QByteArray() << QByteArray("wayland-0") << QByteArray(":0") << QByteArray("xcb");
    QTest::newRow("wayland-only") << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray();
    QTest::newRow("x11-only") << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray();
    QTest::newRow("explicit-kept") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
                                   << QByteArray("wayland");
}

void tst_NoteWindow::platformChoice()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, chosen);
    const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")};
    auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("QT_QPA_PLATFORM", platform);
    set("WAYLAND_DISPLAY", wayland);
    set("DISPLAY", display);
    NoteWindowSystem::choosePlatform();
    const QByteArray result = qgetenv("QT_QPA_PLATFORM");
    set("QT_QPA_PLATFORM", saved[0]);
    set("WAYLAND_DISPLAY", saved[1]);
    set("DISPLAY", saved[2]);
    QCOMPARE(result, chosen);
}

QUILLET_TEST_MAIN(tst_NoteWindow)
#include "tst_notewindow.moc"
