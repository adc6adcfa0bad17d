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
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"
#include "shell/ConnectionPoints.h"
#include "shell/gBackgroundJob.h"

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

// A login or a reply gets 12 s (the online client waits 300 ticks for them; the test server is a
// program of its own, slow under a loaded sanitizer run), while a run still ends 0.72 s after its
// last reply.
inline void answersGetTime()
{
    gServer::iServerEngine()->setTickMilliseconds(40);
    gServer::iServerEngine()->setIdleTickMilliseconds(2);
}

// The wait under way can only run out (the peer stays silent or refused): 0.6 s, not 12 s. Each
// deadline is re-checked at every step, so this takes hold part-way through a run.
inline void waitRunsOut()
{
    gServer::iServerEngine()->setTickMilliseconds(2);
}

// From the command written on, the run waits briefly: the server closes on it (a dropped
// connection ends the run only at the reply's deadline). The connection lasts as long as context.
inline void shortOnceWritten(QObject *context)
{
    QObject::connect(gServer::iServerEngine(), &cServerEngine::commandWritten, context,
                     [] { waitRunsOut(); });
}

// A refused command's reply wait runs out before the run goes on: that wait is short, and the next
// command written has the long one again. The connections last as long as context.
inline void refusalWaitsShort(QObject *context)
{
    cServerEngine *client = gServer::iServerEngine();
    QObject::connect(client, &cServerEngine::commandWritten, context, [] { answersGetTime(); });
    QObject::connect(client, &cServerEngine::commandFinished, context, [client](qint64, bool ok, int) {
        if (!ok && client->running())
            waitRunsOut();
    });
}

// The client stopped, its answers given time and its steps and the windows' waits short.
inline void shortClient()
{
    gServer::iServerQuit();
    answersGetTime();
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
