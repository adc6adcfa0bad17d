/*
 * Runs modal dialogs through a replaceable handler, supplies the website address, judges download
 * links and fills in the connection points that open the information windows. gInfoConnectPoints()
 * has to run before code that relies on those callbacks.
 */
#include "info/gInfo.h"

#include "info/wAboutWindow.h"
#include "info/wLicAgreement.h"
#include "info/wNewVersion.h"
#include "shell/ConnectionPoints.h"
#include "shell/Shell.h"

#include <QDialog>
#include <QUrl>

namespace gInfo {

namespace {

// Starts out empty, and while it is, showModal() runs the dialog's own exec().
ModalHandler &modalHandler()
{
    static ModalHandler handler;
    return handler;
}

} // namespace

int showModal(QDialog *dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (modalHandler())
        return modalHandler()(dialog);
    return dialog->exec();
}

ModalHandler setModalHandler(ModalHandler handler)
{
    ModalHandler previous = std::move(modalHandler());
    modalHandler() = std::move(handler);
    return previous;
}

QString website()
{
    return QString::fromLatin1(Shell::kWebsiteAddress);
}

QString websiteText()
{
    const QUrl url(website());
    // An address that parses without a host, such as one lacking a scheme, is shown whole.
    return url.host().isEmpty() ? website() : url.host();
}

bool downloadLinkAcceptable(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // Only web links with a host pass. A user name or password is refused, as text before the host
    // can disguise where a link leads.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

void gInfoConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    // The window is fetched when the callback runs, so connecting creates none.
    points.showAbout = [] {
        wAboutWindow *about = wAboutWindow::wAboutWindowAccessor();
        about->show();
        about->raise();
        about->activateWindow();
    };
    points.showNewVersion = [] {
        wNewVersion *notice = wNewVersion::wNewVersionAccessor();
        notice->show();
        notice->raise();
    };
    points.showLicAgreement = [] {
        wLicAgreement *viewer = wLicAgreement::wLicAgreementAccessor();
        viewer->show();
        viewer->raise();
    };
}

} // namespace gInfo
