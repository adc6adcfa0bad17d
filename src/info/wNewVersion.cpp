/*
 * Tells the user that a newer version exists and leads to its download. The version shown is read
 * from the info loader once, at construction; the download address is read when the button is
 * pressed, checked, and either handed to the browser or answered with a warning. Event_Open sets
 * the application's new-version flag and adds the Window menu entry, and Event_Close undoes both.
 * The Close shortcut, the shell's handler and a finished download request all call close(), so
 * closeEvent does the clean-up for them.
 */
#include "info/wNewVersion.h"

#include "common/gAlert.h"
#include "common/gGraph.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "info/gInfo.h"
#include "shell/ConnectionPoints.h"
#include "shell/Shell.h"
#include "shell/gApp.h"
#include "shell/gBackgroundJob.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

namespace {

// The loader pointer may be null; the empty string then goes into the notice in place of the
// version.
QString loaderVersion()
{
    const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
    return loader ? loader->Version() : QString();
}

// With no loader the empty result fails the address check in pbDownload_Action, which then shows
// the warning.
QString loaderDownloadLink()
{
    const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
    return loader ? loader->DownloadLink() : QString();
}

} // namespace

// The number is filled in after the lookup, so the key keeps its ^0 mark and a translation may
// place it anywhere. "3.2" gives "At this moment version 3.2 of Quillet is available on our
// website.", then a blank and the second sentence, which is looked up separately.
QString wNewVersion::InfoText(const QString &version)
{
    return gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral(
                            "At this moment version ^0 of Quillet is available on our website.")),
                        {version}) +
           QLatin1Char(' ') +
           gApp::gAppLocalizeGet(QStringLiteral("You can use the button to start downloading."));
}

wNewVersion *wNewVersion::instance()
{
    return openOrMake([] { return new wNewVersion; }, [](wNewVersion *window) { window->show(); });
}

wNewVersion::wNewVersion()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("wNewVersion"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(400, 150);

    const QString text = InfoText(loaderVersion());
    stInfo1 = new cInfoLabel(this, QStringLiteral("stInfo1"), text, 11, false, Qt::white,
                             QRect(96, 18, 280, 80), true);
    cvIcon = new cInfoCanvas(this, QStringLiteral("cvIcon"), QStringLiteral("quillet64.png"),
                             QRect(20, 16, 64, 64));
    pbDownload = new QPushButton(gApp::gAppLocalizeGet(QStringLiteral("Download")), this);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setFont(gInfo::pixelFont(13));
    pbDownload->setGeometry(246, 114, 130, 20);
    pbDownload->setAutoDefault(false);
    stInfo = new cInfoLabel(this, QStringLiteral("stInfo"), text, 11, false, Qt::black,
                            QRect(96, 17, 280, 75), true);
    st = new cInfoLabel(this, QStringLiteral("st"), gInfo::websiteText(), 11, true, QColor(0, 128, 255),
                        QRect(20, 115, 221, 20), false);

    connect(pbDownload, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNewVersion/pbDownload_Action"), [this] { pbDownload_Action(); });
    });
    connect(st, &cInfoLabel::pressed, this, [this] { st_MouseDown(); });
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"), [this] {
        close();
        return true;
    });
    auto *closeWindow = new QShortcut(QKeySequence::Close, this);
    closeWindow->setContext(Qt::WindowShortcut);
    connect(closeWindow, &QShortcut::activated, this, [this] { close(); });
    Event_Open();
}

void wNewVersion::Event_Open()
{
    gGraph::gGraphGrayGradientWindowSurface(this, true);
    gApp::gAppSetNewVersionShowing(true);
    setWindowTitle(gApp::gAppLocalizeGet(QStringLiteral("New version available")));
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::WinCenter(this, gWindow::WinArea::Full);
    // Event_Open is called just by the constructor, so asking again for an open notice does not
    // beep a second time.
    QApplication::beep();
}

void wNewVersion::Event_Close()
{
    Shell::instance()->doWindowsMenuRemove(this);
    gApp::gAppSetNewVersionShowing(false);
}

void wNewVersion::closeEvent(QCloseEvent *event)
{
    Event_Close();
    QWidget::closeEvent(event);
}

void wNewVersion::pbDownload_Action()
{
    // The address comes from the network: only a plain web address is handed to the browser.
    const QString link = loaderDownloadLink().trimmed();
    if (!gInfo::downloadLinkAcceptable(link)) {
        gAlert::Request request;
        request.icon = gAlert::Icon::Warning;
        request.message = gApp::gAppLocalizeGet(QStringLiteral("The download address is not known."));
        request.explanation = gApp::fillIn(
            gApp::gAppLocalizeGet(QStringLiteral("Please download the new version from our website: ^0")),
            {gInfo::website()});
        request.parent = this;
        gAlert::show(request);
        // Returning without close() keeps the notice open, so its website line can still be
        // pressed.
        return;
    }
    // Strict parsing does not accept blanks around an address, so the trimmed link is used, the
    // same string that was checked.
    QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
    close();
}

void wNewVersion::st_MouseDown()
{
    QDesktopServices::openUrl(QUrl(gInfo::website()));
}
