#pragma once

// What the account test programs that talk to a real quillet-testserver share: pointing the
// client at it, reading what it received, and starting each account request as a user does.
#include "AccountTests.h"
#include "FixedInfoLoader.h"
#include "QuilletTest.h"
#include "TestServer.h"

#include "account/cTicketWait.h"
#include "account/wApplyValid.h"
#include "account/wNewContact.h"
#include "account/wNewPassword.h"
#include "account/wServerAccount.h"
#include "account/wServerConfig.h"
#include "shell/ConnectionPoints.h"
#include "shell/gBackgroundJob.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

namespace AccountServerTests {

inline const QChar kSep(4);

inline void useServerAt(int port, const QString &host = QStringLiteral("127.0.0.1"))
{
    QuilletTest::useInfoLoaderAt(port, host);
    gServer::iServerInit();
}

// The frames the server received that begin with the word.
inline QStringList framesOf(const TestServer &server, const QString &word)
{
    QStringList out;
    for (const QString &frame : server.received())
        if (frame.section(QLatin1Char(':'), 0, 0) == word)
            out << frame;
    return out;
}

inline QString valueOf(const QString &frame)
{
    return frame.section(QLatin1Char('='), 1);
}

inline QString fromBase64(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

// A fault for the server's next connections, in force before the test goes on.
inline void sendVerb(TestServer &server, const QString &verb)
{
    const qsizetype before = server.events(QStringLiteral("verb")).size();
    server.verb(verb);
    QTRY_VERIFY_WITH_TIMEOUT(server.events(QStringLiteral("verb")).size() > before, 20000);
}

// A port nobody listens on.
inline int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The demo server's account, stored as after a sign-up.
inline void seedAccount()
{
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("1001");
    p.UserName = QStringLiteral("alice");
    p.Password = QStringLiteral("alicepw");
    p.Name = QStringLiteral("Alice");
    p.Emailaddress = QStringLiteral("alice@example.org");
}

inline void fillForm(wServerAccount *form, const QString &user, const QString &password)
{
    form->efName->setText(QStringLiteral("Ann Example"));
    form->efEmailaddress->setText(QStringLiteral("ann@example.org"));
    form->efEmailaddress2->setText(QStringLiteral("ann@example.org"));
    form->efUserName->setText(user);
    form->efPassword->setText(password);
    form->efPassword2->setText(password);
}

inline wServerConfig *openWindow()
{
    ConnectionPoints::points().showServerConfig();
    return wServerConfig::openInstance();
}

inline wServerAccount *signUp(const QString &user, const QString &password)
{
    wServerConfig *w = wServerConfig::openInstance();
    w->bbQLS->click();
    wServerAccount *form = wServerAccount::openInstance();
    if (!form)
        return nullptr;
    fillForm(form, user, password);
    form->pbApply->click();
    return form;
}

// Starts the command from its form or dialog as a user does; answers the controls that must be
// usable again once the request has failed.
inline QList<QWidget *> startRequest(const QString &command)
{
    wServerConfig *w = openWindow();
    if (command == QLatin1String("register")) {
        wServerAccount *form = signUp(QStringLiteral("newuser"), QStringLiteral("pw1"));
        return {form->efName, form->efUserName, form->pbApply};
    }
    if (command == QLatin1String("newpassword")) {
        wNewPassword::showOn(w);
        wNewPassword *d = wNewPassword::openInstance();
        d->efOld->setText(QStringLiteral("alicepw"));
        d->efNew1->setText(QStringLiteral("abc"));
        d->efNew2->setText(QStringLiteral("abc"));
        d->pbOK->click();
        return {d->efOld, d->efNew1, d->pbOK, d->pbCancel};
    }
    wNewContact::showOn(w);
    wNewContact *d = wNewContact::openInstance();
    d->efPassword->setText(QStringLiteral("alicepw"));
    d->efName->setText(QStringLiteral("Alice B"));
    d->pbOK->click();
    return {d->efPassword, d->efName, d->pbOK, d->pbCancel};
}

// The request was accepted: the form gave way to the identifier sheet, a dialog closed.
inline bool requestDone(const QString &command)
{
    if (command == QLatin1String("register"))
        return wApplyValid::openInstance() != nullptr;
    if (command == QLatin1String("newpassword"))
        return !wNewPassword::openInstance();
    return !wNewContact::openInstance();
}

// The client with short periods, stopped; the windows' waits shortened alike.
inline void shortClient()
{
    gServer::iServerQuit();
    gServer::iServerEngine()->setTickMilliseconds(2);
    gServer::iServerEngine()->setStepMilliseconds(5);
    cTicketWait::setPeriodOverride(20);
}

// No window, run or switch of a test left for the next.
inline void endClient()
{
    // The run ends first: a test that ends with its server gone leaves a run that, given the
    // events of the window's closing, would see the drop and post its alert into the next test.
    gServer::iServerQuit();
    if (wServerConfig *w = wServerConfig::openInstance())
        w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wServerConfig::openInstance(), 20000);
    gServer::iServerSetRegistering(false);
    cTicketWait::setPeriodOverride(0);
    gServer::iServerSetLocalNetworkThisRun(false);
}

} // namespace AccountServerTests
