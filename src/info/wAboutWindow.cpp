/*
 * Builds the about box in its constructor and lets it destroy itself on close. The constructor
 * lays out the labels, mark and button, connects the ways to close, and ends with Event_Open,
 * which places the window and paints its background. The shell's miCloseWindow handler, the Close
 * shortcut and a plain Escape all end in close(), so closeEvent is the one place that runs
 * Event_Close. Since the window deletes itself, a pointer to it must not be kept past close().
 */
#include "info/wAboutWindow.h"

#include "common/gGraph.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "info/wLicAgreement.h"
#include "shell/BuildNumber.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {

// The notice of rights and the credits: fixed texts, never localised.
const QString kCopy = QStringLiteral("© 2004-2026 Tolvenark, Iceland.\n"
                                     "All rights reserved.\n"
                                     "\n"
                                     "Programming:\n"
                                     "the Quillet developers\n"
                                     "\n"
                                     "Icon:\n"
                                     "drawn by the program's artwork generator\n"
                                     "\n"
                                     "Translations:\n"
                                     "English by the Quillet developers");

} // namespace

// The word is looked up and the version read at each call, while the labels keep the text they got
// at construction. With application version 3.2 and build 415, an untranslated word gives "Version
// 3.2 (415)".
QString wAboutWindow::VersionLine()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Version")) + QLatin1Char(' ') +
           QCoreApplication::applicationVersion() + QStringLiteral(" (") +
           QString::number(kQuilletBuildNumber) + QLatin1Char(')');
}

wAboutWindow *wAboutWindow::instance()
{
    return openOrMake([] { return new wAboutWindow; });
}

wAboutWindow::wAboutWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("wAboutWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(260, 440);

    const QString version = VersionLine();
    // Title, version and credits are each made twice, white first and black later. Qt stacks a
    // later child above its earlier siblings, so the black copy covers the white one, which shows
    // just below it as a highlight: the version line sits at 60 in white and 59 in black.
    // Reversing the order would put the white on top.
    stCopy[1] = new cInfoLabel(this, QStringLiteral("stCopy1"), kCopy, 9, false, Qt::white,
                               QRect(20, 150, 240, 200), true);
    stTitle[1] = new cInfoLabel(this, QStringLiteral("stTitle1"), QStringLiteral("Quillet"), 24, true,
                                Qt::white, QRect(20, 32, 122, 36), true);
    stAppVersion[1] = new cInfoLabel(this, QStringLiteral("stAppVersion1"), version, 11, true, Qt::white,
                                     QRect(20, 60, 224, 20), false);
    stAppVersion[0] = new cInfoLabel(this, QStringLiteral("stAppVersion0"), version, 11, true, Qt::black,
                                     QRect(20, 59, 224, 20), false);
    stCopy[0] = new cInfoLabel(this, QStringLiteral("stCopy0"), kCopy, 9, false, Qt::black,
                               QRect(20, 149, 224, 190), true);
    stTitle[0] = new cInfoLabel(this, QStringLiteral("stTitle0"), QStringLiteral("Quillet"), 24, true,
                                Qt::black, QRect(20, 30, 122, 36), true);
    cvtolvenark = new cInfoCanvas(this, QStringLiteral("cvtolvenark"), QStringLiteral("tolvenarklogo.png"),
                                  QRect(20, 93, 40, 40));
    bbAgreement =
        new QPushButton(gApp::gAppLocalizeGet(QStringLiteral("Agreement"), QStringLiteral("menu")), this);
    bbAgreement->setObjectName(QStringLiteral("bbAgreement"));
    bbAgreement->setFont(gInfo::pixelFont(9));
    bbAgreement->setGeometry(20, 357, 110, 18);
    // Without focus by click or Tab the button cannot be pressed from the keyboard, and it does
    // not draw key presses away from the window's keyPressEvent.
    bbAgreement->setFocusPolicy(Qt::NoFocus);

    connect(bbAgreement, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wAboutWindow/bbAgreement_Action"), [this] { bbAgreement_Action(); });
    });
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
    auto *closeWindow = new QShortcut(QKeySequence::Close, this);
    closeWindow->setContext(Qt::WindowShortcut);
    connect(closeWindow, &QShortcut::activated, this, [this] { _miCloseWindow_Action(); });
    // Runs last, because centring needs the fixed size set above.
    Event_Open();
}

void wAboutWindow::Event_Open()
{
    gWindow::WinCenter(this, gWindow::WinArea::Full, 50);
    gGraph::gGraphGrayGradientWindowSurface(
        this, true, gGraph::gGraphBundlePNG2Picture(QStringLiteral("quillet512-15.png"), 0), 35, 5);
}

void wAboutWindow::changeEvent(QEvent *event)
{
    // ActivationChange arrives both when the window gains and when it loses activation;
    // isActiveWindow() lets just the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        gApp::gAppNotifyKill();
    QWidget::changeEvent(event);
}

void wAboutWindow::Event_Close()
{
    // The about box adds no entry of its own; the removal finds none.
    Shell::instance()->doWindowsMenuRemove(this);
}

void wAboutWindow::closeEvent(QCloseEvent *event)
{
    Event_Close();
    QWidget::closeEvent(event);
}

void wAboutWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the box as Close window does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        gApp::gAppGuard(QStringLiteral("wAboutWindow/E/KeyDown"), [this] { _miCloseWindow_Action(); });
        // Closing under WA_DeleteOnClose leaves the deletion to the event loop, so the window
        // still exists here.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void wAboutWindow::bbAgreement_Action()
{
    // The accessor returns the open viewer or makes one. raise() matters in the first case,
    // bringing a viewer that lies behind other windows to the front. The viewer has no parent, so
    // it stays open when the about box closes.
    wLicAgreement *viewer = wLicAgreement::wLicAgreementAccessor();
    viewer->show();
    viewer->raise();
}

bool wAboutWindow::_miCloseWindow_Action()
{
    close();
    return true;
}
