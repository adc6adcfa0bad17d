/*
 * Checks cAquaButton in two ways: by the events and down state that mouse gestures lead to, and by
 * comparing renderedFace with the bundled pictures. Tests that need real mouse input use Host,
 * which shows the button in a window; the drawing tests use a bare button that is never shown,
 * since renderedFace works from the fields and the size alone.
 */
#include "QuilletTest.h"

#include "ButtonEvents.h"
#include "common/gGraph.h"
#include "controls/cAquaButton.h"

#include <QPainter>

using namespace QuilletTest;

class tst_AquaButton : public QObject
{
    Q_OBJECT

private slots:
    void clicks_data();
    void clicks();
    void pressedFaceUnderPointer();
    void iconOnlyWhereFaceIsOpaque();
    void otherTypesDrawNoFace();
};

namespace {

struct Host
{
    QWidget window;
    cAquaButton *button = new cAquaButton(&window);

    Host()
    {
        // The width of 40 sets the border cases: a gesture releasing at x = 40 still clicks, one
        // at x = 41 cancels.
        button->setGeometry(540, 148, 40, 23);
        button->IsEnabled = true;
        // Four different pictures, so the face drawn tells which state the button chose.
        button->ImageNormal = "tbnormalsmall.png";
        button->ImagePressed = "tbpresssmall.png";
        button->ImageMouseOver = "tbrollsmall.png";
        button->ImageDisabled = "tbinactivesmall.png";
        window.resize(600, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

QImage picture(const QString &name)
{
    // QImage comparison also compares the pixel format, so the pictures are brought to the one the
    // rendered faces have.
    return gGraph::gGraphBundlePNG2Picture(name, 0).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void tst_AquaButton::clicks_data()
{
    QTest::addColumn<bool>("solid");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("down");

    QTest::newRow("release-at-width-is-inside")
        << false << "pW" << QStringList{"PressingStart", "Pressed"} << false;
    QTest::newRow("one-pixel-further-cancels")
        << false << "pX" << QStringList{"PressingStart", "PressingCancel"} << false;
    QTest::newRow("solid-first-click") << true << "pr" << QStringList{"PressingStart", "Pressed"} << true;
    // The second press lets the button up and raises PressingCancel; no PressingStart or Pressed
    // follows, not even at the release.
    QTest::newRow("solid-second-click-cancels-only")
        << true << "prpr" << QStringList{"PressingStart", "Pressed", "PressingCancel"} << false;
}

void tst_AquaButton::clicks()
{
    QFETCH(bool, solid);
    QFETCH(QString, steps);
    Host host;
    host.button->IsSolid = solid;
    host.button->CanToggle = false; // stored only: a down button still goes up at a press
    ButtonEvents events(host.button);
    gesture(host.button, steps);
    QTEST(events.names, "events");
    QTEST(host.button->IsDown, "down");
}

void tst_AquaButton::pressedFaceUnderPointer()
{
    Host host;
    gesture(host.button, "e");
    QCOMPARE(host.button->renderedFace(), picture("tbrollsmall.png"));
    gesture(host.button, "p");
    QCOMPARE(host.button->renderedFace(), picture("tbpresssmall.png"));
    // Disabled while still down and under the pointer: the disabled face has to win over both.
    host.button->IsEnabled = false;
    QCOMPARE(host.button->renderedFace(), picture("tbinactivesmall.png"));
}

void tst_AquaButton::iconOnlyWhereFaceIsOpaque()
{
    // A round face with transparent corners and an opaque icon over all of it.
    cAquaButton button;
    // The faces are compared pixel by pixel with the picture, so the button gets the size used for
    // it here.
    button.resize(16, 16);
    button.IsEnabled = true;
    button.ImageNormal = "dotwhite.png";
    button.ImageDisabled = "dotwhite.png";
    button.ImageIcon = "tbiconinfo.png";
    const QImage face = picture("dotwhite.png");
    const QImage icon = picture("tbiconinfo.png");
    for (const bool enabled : {true, false}) {
        button.IsEnabled = enabled;
        const QImage shown = button.renderedFace();
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);        // no face there: no icon either
        QVERIFY(qAlpha(icon.pixel(8, 8)) == 255);      // the icon covers the middle
        QCOMPARE(shown.pixel(8, 8), icon.pixel(8, 8)); // and shows on the face, also disabled
        QCOMPARE(qAlpha(shown.pixel(8, 8)), qAlpha(face.pixel(8, 8)));
    }
    // No icon: the face alone.
    button.ImageIcon.clear();
    QCOMPARE(button.renderedFace(), face);
}

void tst_AquaButton::otherTypesDrawNoFace()
{
    cAquaButton button;
    button.resize(16, 16);
    button.IsEnabled = true;
    button.ImageNormal = "dotwhite.png";
    // Type 1 draws the normal picture just as the untouched default does, while type 2 leaves the
    // whole face transparent even though ImageNormal is set.
    button.Type = 1;
    QCOMPARE(button.renderedFace(), picture("dotwhite.png"));
    button.Type = 2;
    QImage empty(16, 16, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QCOMPARE(button.renderedFace(), empty);
}

QUILLET_TEST_MAIN(tst_AquaButton)
#include "tst_aquabutton.moc"
