#include "QuilletTest.h"

#include "ButtonEvents.h"
#include "common/gGraph.h"
#include "common/gWindow.h"
#include "controls/cAquaBevelButton.h"
#include "controls/gColorChooser.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

using namespace QuilletTest;

namespace {

// A new QImage has undefined pixels, so it must be filled before anything is drawn or compared.
QImage blank(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The face a list of pictures gives, each drawn at (0, 0) at its own size.
QImage facesOf(const QSize &size, const QStringList &pictures)
{
    // Later pictures lie over earlier ones. An empty list gives a wholly transparent image, which
    // is how the tests say that a type draws nothing.
    QImage image = blank(size);
    QPainter painter(&image);
    for (const QString &name : pictures)
        painter.drawImage(0, 0, gGraph::gGraphBundlePNG2Picture(name, 0));
    return image;
}

// Brings both to one format first, because QImage treats images of different formats as unequal
// even when they look the same.
bool sameImage(const QImage &a, const QImage &b)
{
    return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
           b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A bevel button in a small shown window.
struct Host
{
    QWidget window;
    cAquaBevelButton *button = new cAquaBevelButton(&window);

    Host(int type, const QSize &size)
    {
        // Set before the window is shown, so that the Open raised by showing and the first paint
        // already meet the final type and size.
        button->Type = type;
        button->IsEnabled = true;
        button->setGeometry(QRect(QPoint(20, 30), size));
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Replaces the colour chooser for as long as it lives.
struct ChooserAnswer
{
    // The handler is shared by the whole program, so the destructor puts this one back for the
    // tests that follow.
    gColorChooser::Handler previous;
    int calls = 0;
    explicit ChooserAnswer(std::optional<QColor> answer)
    {
        // The handler captures this object by pointer, so it must not be copied or outlive it;
        // taking the handler out in the destructor keeps to that.
        previous =
            gColorChooser::setHandler([this, answer](const QColor &, QWidget *, const QString &prompt) {
                ++calls;
                // Any other prompt is answered like a cancelled dialog, so a changed prompt makes
                // the confirmed colour test fail instead of passing unnoticed.
                if (prompt != "Colors")
                    return std::optional<QColor>();
                return answer;
            });
    }
    ~ChooserAnswer() { gColorChooser::setHandler(previous); }
};

} // namespace

class tst_BevelButton : public QObject
{
    Q_OBJECT

private slots:
    void stateMachine_data();
    void stateMachine();
    void disabledTakesNoClickButPressStillRaises();
    void openOnceAtShowAndAgainAtReInit();
    void menuPopupPoint_data();
    void menuPopupPoint();
    void menuChoice_data();
    void menuChoice();
    void colorButton_data();
    void colorButton();
    void colorButtonGoneWhileChoosing();
    void faces_data();
    void faces();
    void swatchFollowsIconColor();
    void centredCaption();
    void tabCaptionOnlyInUpFace();
    void stripFaceStretches();
    void addressBoxCaptionCut();
    void cuttedString_data();
    void cuttedString();
    void colorIcon();
};

void tst_BevelButton::stateMachine_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("down");

    // These short names are events, not gesture letters: X here is MouseExit, while X in a steps
    // string is a release one pixel past the width.
    const QString E = "MouseEnter", S = "PressingStart", C = "PressingCancel", P = "Pressed", X = "MouseExit";
    QTest::newRow("plain-click") << ""
                                 << "epr" << QStringList{E, S, P} << false;
    // The button is 23 wide. A release at x = 23 still counts as inside, one at 24 cancels, and so
    // does one at -1 on the left.
    QTest::newRow("plain-release-at-width-is-inside") << ""
                                                      << "epW" << QStringList{E, S, P} << false;
    QTest::newRow("plain-release-one-further") << ""
                                               << "epX" << QStringList{E, S, C} << false;
    QTest::newRow("plain-release-at-minus-1") << ""
                                              << "epM" << QStringList{E, S, C} << false;
    // Leaving with the button held cancels the press before MouseExit is raised, and the release
    // outside cancels once more. The final leave adds nothing, as the exit was already reported by
    // the move.
    QTest::newRow("plain-drag-out-release-outside") << ""
                                                    << "epoOl" << QStringList{E, S, C, X, C} << false;
    // Coming back does not take the press up again: MouseEnter is raised, but the release inside
    // gives no Pressed.
    QTest::newRow("plain-drag-out-and-back") << ""
                                             << "epoir" << QStringList{E, S, C, X, E} << false;
    QTest::newRow("plain-stray-release") << ""
                                         << "er" << QStringList{E} << false;
    QTest::newRow("solid-click-stays-down") << "solid"
                                            << "epr" << QStringList{E, S, P} << true;
    // Without Toggle, a second click on a solid button runs through the same events again and
    // leaves it down.
    QTest::newRow("solid-clicked-twice") << "solid"
                                         << "eprpr" << QStringList{E, S, P, S, P} << true;
    // A solid button stays down when the pointer is dragged out, so no PressingCancel comes with
    // the exit.
    QTest::newRow("solid-drag-out-keeps-press") << "solid"
                                                << "epoi" << QStringList{E, S, X, E} << true;
    // For a solid button it is the release outside that cancels and lets it up.
    QTest::newRow("solid-release-outside") << "solid"
                                           << "epoOl" << QStringList{E, S, X, C} << false;
    // With Toggle, the second click lets the button up and raises PressingCancel alone, with no
    // PressingStart or Pressed.
    QTest::newRow("toggle-solid-clicked-twice") << "toggle solid"
                                                << "eprpr" << QStringList{E, S, P, C} << false;
    // As in the row above, but releasing the second click outside adds one more PressingCancel.
    QTest::newRow("toggle-solid-release-outside") << "toggle solid"
                                                  << "eprpM" << QStringList{E, S, P, C, C} << false;
    // The chooser gives no colour here, yet Pressed is still raised: cancelling the choice does
    // not cancel the click.
    QTest::newRow("colorpanel-click") << "colorpanel"
                                      << "epr" << QStringList{E, S, P} << false;
}

void tst_BevelButton::stateMachine()
{
    QFETCH(QString, flags);
    QFETCH(QString, steps);
    // In place for every row, so that a button wrongly asking for a colour is counted below and
    // opens no real dialog.
    ChooserAnswer chooser(std::nullopt);
    Host host(20, QSize(23, 22));
    host.button->Solid = flags.contains("solid");
    host.button->Toggle = flags.contains("toggle");
    host.button->ColorPanel = flags.contains("colorpanel");
    ButtonEvents events(host.button);
    gesture(host.button, steps);
    QTEST(events.names, "events");
    QTEST(host.button->IsDown, "down");
    QCOMPARE(chooser.calls, flags.contains("colorpanel") ? 1 : 0);
}

void tst_BevelButton::disabledTakesNoClickButPressStillRaises()
{
    Host host(20, QSize(23, 22));
    // Qt gives no mouse events to a disabled widget, so the gesture has no effect. Press() is a
    // direct call and does not depend on that.
    host.button->setEnabled(false);
    ButtonEvents events(host.button);
    gesture(host.button, "pr");
    QVERIFY(events.names.isEmpty());
    QVERIFY(!host.button->IsDown);
    host.button->Press();
    QCOMPARE(events.names, QStringList{"Pressed"});
    // IsEnabled alone does not stop a click.
    host.button->setEnabled(true);
    host.button->IsEnabled = false;
    events.names.clear();
    gesture(host.button, "pr");
    QCOMPARE(events.names, (QStringList{"PressingStart", "Pressed"}));
}

void tst_BevelButton::openOnceAtShowAndAgainAtReInit()
{
    QWidget window;
    auto *button = new cAquaBevelButton(&window);
    ButtonEvents events(button);
    // The menu exists before the first show, so an owner may fill it early. Neither these items
    // nor the down state may be reset by the Open that showing raises.
    button->Menu->addAction("kept");
    button->State(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(events.names.count("Open"), 1);
    QCOMPARE(button->Menu->actions().size(), 1); // what the owner set before showing survives
    QVERIFY(button->IsDown);
    // Only the first show raises Open; a window hidden and shown again must not run the owner's
    // set-up twice.
    window.hide();
    window.show();
    QCOMPARE(events.names.count("Open"), 1);
    // ReInit swaps in a new empty menu, lets the button up and raises Open again, so a Menu
    // pointer taken earlier is no longer the button's menu.
    QMenu *old = button->Menu;
    button->ReInit();
    QCOMPARE(events.names.count("Open"), 2);
    QVERIFY(button->Menu && button->Menu != old);
    QVERIFY(button->Menu->isEmpty());
    QVERIFY(!button->IsDown);
}

void tst_BevelButton::menuPopupPoint_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QPoint>("local");
    // An offset of 0 stands for the button's height: at 20 high the menu opens at y = 20, right
    // below. Other offsets are used as they are, so 5 gives y = 5. The x is 1 in both rows.
    QTest::newRow("offset-0-below") << 0 << QPoint(1, 20);
    QTest::newRow("offset-5") << 5 << QPoint(1, 5);
}

void tst_BevelButton::menuPopupPoint()
{
    QFETCH(int, offset);
    QFETCH(QPoint, local);
    Host host(1, QSize(40, 20));
    host.button->HasMenu = true;
    host.button->MenuOffset = offset;
    host.button->Menu->addAction("Helvetica");
    QCOMPARE(host.button->menuPopupPoint(), host.button->mapToGlobal(local));
    // The press alone has to open the menu, without a release.
    gesture(host.button, "p");
    QTRY_VERIFY_WITH_TIMEOUT(host.button->Menu->isVisible(), 20000);
    QCOMPARE(host.button->Menu->pos(), host.button->mapToGlobal(local));
    // Closes the popup so that it is not left open when the button goes away.
    host.button->Menu->hide();
}

void tst_BevelButton::menuChoice_data()
{
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QPoint>("cursorAt");
    QTest::addColumn<QStringList>("events");

    // The cursor's place when the menu closes decides about PressingCancel. At (100, 100) it is
    // outside the 29 by 22 button, so the cancel comes first, but the choice still counts and
    // MenuChanged follows.
    QTest::newRow("choice-inside") << true << QPoint(5, 5) << QStringList{"PressingStart", "MenuChanged"};
    QTest::newRow("choice-released-outside")
        << true << QPoint(100, 100) << QStringList{"PressingStart", "PressingCancel", "MenuChanged"};
    // Escape ends the press quietly: neither PressingCancel nor MenuChanged is raised while the
    // cursor is over the button.
    QTest::newRow("dismissed") << false << QPoint(5, 5) << QStringList{"PressingStart"};
}

void tst_BevelButton::menuChoice()
{
    QFETCH(bool, choose);
    QFETCH(QPoint, cursorAt);
    Host host(23, QSize(29, 22));
    host.button->HasMenu = true;
    host.button->Menu->addAction("first");
    QAction *second = host.button->Menu->addAction("second");
    ButtonEvents events(host.button);
    gesture(host.button, "p");
    QMenu *menu = host.button->Menu;
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 20000);
    QVERIFY(host.button->IsDown); // down while the menu is open
    // Moves the real pointer, because the click below goes to the menu and tells the button
    // nothing about where the mouse is.
    QCursor::setPos(host.button->mapToGlobal(cursorAt));
    if (choose)
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(second).center());
    else
        QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!host.button->IsDown, 20000); // the release step runs once the menu has closed
    // Filters a copy, as the count of MenuChanged at the end still reads the full record.
    QStringList pressEvents = events.names;
    pressEvents.removeAll("MouseEnter"); // the pointer moved by the test comes and goes
    pressEvents.removeAll("MouseExit");
    QTEST(pressEvents, "events");
    QCOMPARE(host.button->SelectedMenuItem.data(), choose ? second : nullptr);
    QCOMPARE(events.lastMenuItem.data(), choose ? second : nullptr);
    // A release that arrives after the menu closed belongs to no press.
    gesture(host.button, "r");
    QCOMPARE(events.names.count("MenuChanged"), choose ? 1 : 0);
}

void tst_BevelButton::colorButton_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void tst_BevelButton::colorButton()
{
    QFETCH(bool, confirm);
    const QColor picked(30, 140, 220);
    // An empty optional is the answer of a cancelled dialog.
    ChooserAnswer chooser(confirm ? std::optional<QColor>(picked) : std::nullopt);
    Host host(4, QSize(40, 20));
    host.button->ColorPanel = true;
    host.button->IconColor = QColor(200, 0, 0);
    host.button->CreateColorIcon();
    QColor seenColor;
    QImage seenIcon;
    // Taken down inside the handler, since listeners read the colour and icon there: both must be
    // up to date before Pressed is raised, not just after the click.
    connect(host.button, &cPressButton::Pressed, host.button, [&] {
        seenColor = host.button->IconColor;
        seenIcon = host.button->Icon;
    });
    gesture(host.button, "epr");
    QCOMPARE(chooser.calls, 1);
    // A cancelled choice keeps the old colour and swatch but still raises Pressed, without which
    // seenColor would stay invalid.
    const QColor expected = confirm ? picked : QColor(200, 0, 0);
    QCOMPARE(seenColor, expected);
    QCOMPARE(seenIcon, cPressButton::colorSwatch(expected));
}

// The colour dialog runs its own event loop, in which the button's window may close and go (a
// note deleted meanwhile): the release step must not touch the button afterwards.
void tst_BevelButton::colorButtonGoneWhileChoosing()
{
    Host host(4, QSize(40, 20));
    // Turns null when the button is destroyed, which gives the handler and the checks below a way
    // to tell.
    QPointer<cAquaBevelButton> button = host.button;
    button->ColorPanel = true;
    int pressed = 0;
    connect(button, &cPressButton::Pressed, &host.window, [&] { ++pressed; });
    // Deletes the button in the middle of its release step and then answers with a colour as if
    // confirmed, so a step that carried on would go on to raise Pressed.
    const gColorChooser::Handler previous =
        gColorChooser::setHandler([button](const QColor &, QWidget *, const QString &) {
            delete button.data();
            return std::optional<QColor>(QColor(30, 140, 220));
        });
    gesture(host.button, "ep");
    // When this returns, host.button points to a destroyed object, so what follows must look at
    // the guarded pointer only.
    sendMouse(host.button, QEvent::MouseButtonRelease, QPointF(5, 5), Qt::NoButton);
    gColorChooser::setHandler(previous);
    QVERIFY(button.isNull());
    QCOMPARE(pressed, 0);
}

void tst_BevelButton::faces_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("subType");
    QTest::addColumn<QString>("state"); // letters: d disabled, p down, o pointer over
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("pictures");

    // The disabled face wins over the pressed one.
    QTest::newRow("20-disabled-and-down")
        << 20 << 0 << "dp" << QSize(23, 22) << QStringList{"silverbuttonadddisabled.png"};
    // Type 20 has no picture of its own for the pointer being over it and shows the idle one,
    // whereas type 210 below has one.
    QTest::newRow("20-over-shows-idle")
        << 20 << 0 << "o" << QSize(23, 22) << QStringList{"silverbuttonaddidle.png"};
    QTest::newRow("23-down") << 23 << 0 << "p" << QSize(29, 22)
                             << QStringList{"silverbuttonactionpressed.png"};
    // Down wins over pointer over.
    QTest::newRow("50-down-under-pointer")
        << 50 << 0 << "po" << QSize(41, 19) << QStringList{"keyshiftpressed.png"};
    QTest::newRow("53-up") << 53 << 0 << "" << QSize(41, 19) << QStringList{"keycommand.png"};
    QTest::newRow("1-disabled-nothing") << 1 << 0 << "d" << QSize(40, 20) << QStringList{};
    QTest::newRow("3-down") << 3 << 0 << "p" << QSize(40, 20) << QStringList{"aquabuttonfontstyledark.png"};
    QTest::newRow("4-disabled-nothing") << 4 << 0 << "d" << QSize(40, 20) << QStringList{};
    QTest::newRow("210-over-own-picture")
        << 210 << 0 << "o" << QSize(14, 14) << QStringList{"windowtriplecloseover.png"};
    QTest::newRow("120-0-desktop") << 120 << 0 << "" << QSize(40, 20)
                                   << QStringList{"aquamenusenddesktop.png"};
    // The SubType picks the picture for type 120: 0 and -1 each have one, while 6 has none and
    // leaves the face empty.
    QTest::newRow("120-minus-1") << 120 << -1 << "d" << QSize(40, 20) << QStringList{"aquamenusend.png"};
    QTest::newRow("120-6-nothing") << 120 << 6 << "" << QSize(40, 20) << QStringList{};
    QTest::newRow("140-0-bare-segment")
        << 140 << 0 << "" << QSize(40, 23) << QStringList{"tbnormalsmall.png"};
    QTest::newRow("160-0-nothing") << 160 << 0 << "" << QSize(16, 16) << QStringList{};
    QTest::newRow("160-1-plus") << 160 << 1 << "p" << QSize(16, 16) << QStringList{"tbrowplus.png"};
    QTest::newRow("0-nothing") << 0 << 0 << "" << QSize(20, 20) << QStringList{};
    QTest::newRow("5-nothing") << 5 << 0 << "p" << QSize(20, 20) << QStringList{};
    QTest::newRow("13-nothing") << 13 << 0 << "o" << QSize(20, 20) << QStringList{};
    QTest::newRow("90-disabled-same-picture")
        << 90 << 0 << "d" << QSize(40, 20) << QStringList{"aquamenurecipient.png"};
}

void tst_BevelButton::faces()
{
    QFETCH(int, type);
    QFETCH(int, subType);
    QFETCH(QString, state);
    QFETCH(QSize, size);
    QFETCH(QStringList, pictures);
    // Has no parent and is never shown. The state is written straight into the fields, so
    // combinations such as disabled and down can be drawn without a gesture that leads to them.
    cAquaBevelButton button;
    button.resize(size);
    button.Type = type;
    button.SubType = subType;
    button.IsEnabled = !state.contains('d');
    button.IsDown = state.contains('p');
    button.MouseOver = state.contains('o');
    QVERIFY(sameImage(button.renderedFace(), facesOf(size, pictures)));
}

void tst_BevelButton::swatchFollowsIconColor()
{
    cAquaBevelButton button;
    button.resize(40, 20);
    button.Type = 4;
    button.IsEnabled = true;
    button.IconColor = QColor(10, 120, 30);
    // Rendered once for the old colour on purpose: a swatch kept from this call must not turn up
    // after the colour changes.
    button.renderedFace();
    button.IconColor = QColor(250, 200, 0);
    const QImage face = button.renderedFace();
    QImage expected = facesOf(QSize(40, 20), {"aquabuttonfontcolor.png"});
    {
        QPainter painter(&expected);
        // The swatch is 17 by 14, so at (20, 4) it covers x 20 to 36 and y 4 to 17, inside the 40
        // by 20 face.
        painter.drawImage(20, 4, cPressButton::colorSwatch(QColor(250, 200, 0)));
    }
    QVERIFY(sameImage(face, expected));
    // Rendering also brings the Icon field up to date, not just the drawn face.
    QCOMPARE(button.Icon, cPressButton::colorSwatch(QColor(250, 200, 0)));
}

void tst_BevelButton::centredCaption()
{
    // The caption's own pixels: the face with the caption less the face without.
    auto captionBounds = [](int width, const QString &caption) {
        cAquaBevelButton button;
        button.resize(width, 23);
        button.Type = 110;
        button.IsEnabled = true;
        const QImage plain = button.renderedFace();
        button.Caption = caption;
        const QImage with = button.renderedFace();
        int left = width, right = -1;
        // Starts with the bounds crossed over, so a caption that changes no pixel gives left =
        // width and right = -1 and fails the check below.
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < width; ++x)
                if (plain.pixel(x, y) != with.pixel(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::pair(left, right);
    };
    const auto [left, right] = captionBounds(100, "Go");
    QVERIFY(right > left);
    // Pixels left to right inclusive reach from left to right + 1, hence the + 1: columns 42 to 57
    // have their middle at 50. The 1.5 leaves room for rounding and for the empty space around
    // letters.
    QVERIFY(qAbs((left + right + 1) / 2.0 - 50) <= 1.5);
    // A caption wider than the button runs past both ends.
    const auto [wideLeft, wideRight] = captionBounds(40, "A caption far wider than the button");
    // Changed pixels in both the first and the last column show that a caption too wide stays
    // centred and is clipped on both sides, rather than starting at the left edge.
    QCOMPARE(wideLeft, 0);
    QCOMPARE(wideRight, 39);
}

void tst_BevelButton::tabCaptionOnlyInUpFace()
{
    auto face = [](const QString &caption, bool over, bool down) {
        cAquaBevelButton button;
        button.resize(80, 20);
        button.Type = 220;
        button.IsEnabled = true;
        button.MouseOver = over;
        button.IsDown = down;
        button.Caption = caption;
        return button.renderedFace();
    };
    // Each pair differs in the caption alone, so equal faces mean that it was not drawn. It
    // appears in the up face, but neither under the pointer nor when down.
    QVERIFY(face("Tab", false, false) != face("", false, false));
    QVERIFY(face("Tab", true, false) == face("", true, false));
    QVERIFY(face("Tab", false, true) == face("", false, true));
}

void tst_BevelButton::stripFaceStretches()
{
    cAquaBevelButton button;
    button.resize(200, 30);
    button.Type = 93;
    button.IsEnabled = false; // the same slice in every face
    QImage expected = blank(QSize(200, 30));
    {
        QPainter painter(&expected);
        // One column, 21 rows high, is stretched to 200 by 30. No smooth scaling is asked for
        // here, so the button has to scale in the same plain way to match each pixel.
        painter.drawImage(QRect(0, 0, 200, 30), gGraph::gGraphBundlePNG2Picture("silverfill.png", 0),
                          QRect(0, 0, 1, 21));
    }
    QVERIFY(sameImage(button.renderedFace(), expected));
}

void tst_BevelButton::addressBoxCaptionCut()
{
    // The long caption shows as its cut form, and a caption that fits shows whole.
    auto face = [](const QString &caption) {
        cAquaBevelButton button;
        button.resize(120, 18);
        button.Type = 111;
        button.IsEnabled = true;
        button.Caption = caption;
        return button.renderedFace();
    };
    const QString longCaption = "Somebody with a rather long name";
    // Must be the font and pixel size that the button draws with, otherwise the cut would fall at
    // another letter.
    QFont font(gWindow::gPrefScreenFont());
    font.setPixelSize(11);
    // Width 120 and margin 30 must match what the button itself cuts by for this type. The cut
    // form then fits as it is, so giving it as the caption draws the same face as the long one.
    const QString cut = cAquaBevelButton::CuttedString(QFontMetrics(font), 120, longCaption, 30);
    QVERIFY(cut.endsWith("..."));
    QVERIFY(cut.size() < longCaption.size());
    QVERIFY(sameImage(face(longCaption), face(cut)));
    // A caption that fits must not be given dots.
    QVERIFY(!sameImage(face("Ann"), face("Ann...")));
}

void tst_BevelButton::cuttedString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthFrom"); // 0: fits with room; n: the width of the first n characters + 1
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fits") << "Notes" << 0 << 0 << "Notes";
    QTest::newRow("empty") << "" << 0 << 0 << "";
    // With no room left inside the margin, the dots alone remain.
    QTest::newRow("margin-at-least-width") << "Notes" << 0 << 1000 << "...";
    // The width is that of "abcd" plus 1, so four letters fit. The last of them gives way to the
    // dots, which leaves "abc...".
    QTest::newRow("four-of-six-fit") << "abcdef" << 4 << 0 << "abc...";
}

void tst_BevelButton::cuttedString()
{
    QFETCH(QString, text);
    QFETCH(int, widthFrom);
    QFETCH(int, margin);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    // Widths come from the same metrics that the cut uses, so the rows hold even if the system
    // puts another font in place of the named one.
    const int width = widthFrom == 0 ? metrics.horizontalAdvance(text) + 20
                                     : metrics.horizontalAdvance(text.left(widthFrom)) + 1;
    QTEST(cAquaBevelButton::CuttedString(metrics, width, text, margin), "expected");
}

void tst_BevelButton::colorIcon()
{
    // White has a value of 1.0, so each value read below is directly the factor by which the
    // swatch darkens that pixel: 0.8 at the corners, 0.9 along the edges and none inside.
    const QImage white = cPressButton::colorSwatch(Qt::white);
    QCOMPARE(white.size(), QSize(17, 14));
    auto value = [&white](int x, int y) {
        return white.pixelColor(x, y).valueF();
    };
    // A channel has 8 bits, and 0.9 of 255 is 229.5, which it cannot hold exactly; hence the
    // tolerance.
    QVERIFY(qAbs(value(0, 0) - 0.8) < 0.01);
    QVERIFY(qAbs(value(16, 13) - 0.8) < 0.01);
    QVERIFY(qAbs(value(8, 0) - 0.9) < 0.01);
    QVERIFY(qAbs(value(0, 7) - 0.9) < 0.01);
    QCOMPARE(white.pixelColor(8, 7), QColor(Qt::white));
    // Darkening leaves black unchanged, so a black swatch has no visible border.
    const QImage black = cPressButton::colorSwatch(Qt::black);
    for (const QPoint at : {QPoint(0, 0), QPoint(8, 0), QPoint(8, 7)})
        QCOMPARE(black.pixelColor(at), QColor(Qt::black));
}

QUILLET_TEST_MAIN(tst_BevelButton)
#include "tst_bevelbutton.moc"
