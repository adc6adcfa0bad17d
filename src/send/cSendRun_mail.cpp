// The send run's mail: the SMTP preferences checked, one message for the run's recipients, their copies.
#include "send/cSendRun.h"

#include "archive/stores/gArchive.h"
#include "send/cSendRun_p.h"
#include "send/cSmtpDelivery.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"
#include "shell/gInternet.h"

#include <QDateTime>
#include <QStringList>

#include <utility>

using gApp::loc;
using namespace cSendRunDetail;

namespace {

// The preferences window's page of the mail server.
constexpr int kSmtpPreferencesPage = 6;

} // namespace

SendMail::Transfer cSendRunDetail::smtpTransfer(const SendMail::Message &message, bool mustEncrypt,
                                                std::shared_ptr<SendMail::Connection> connection)
{
    const cPreferences &pref = gPreferences::gPref();
    SendMail::Transfer t;
    t.host = pref.SMTPServer.trimmed();
    t.port = pref.SMTPServerPort;
    t.implicitTls = pref.SMTPUseSSL;
    t.requireTls = !pref.SMTPUseSSL && mustEncrypt;
    t.user = pref.SMTPUsername;
    t.password = pref.SMTPPassword;
    t.from = message.from;
    t.to = QStringList{message.to};
    t.message = SendMail::build(message);
    t.connection = std::move(connection);
    return t;
}

bool cSendRun::smtpRefused(const QStringList &addresses)
{
    const cPreferences &pref = gPreferences::gPref();
    // "0.0.0.0" is what the preferences hold until a mail server is entered.
    const QString server = pref.SMTPServer.trimmed();
    if (server.isEmpty() || server == QLatin1String("0.0.0.0")) {
        refuse(QStringLiteral("SMTP, ") + loc(QStringLiteral("No mail server")),
               loc(QStringLiteral("No mail server is set. Enter the server you send e-mail through in "
                                  "File > Preferences..., page SMTP.")),
               true);
        return true;
    }
    if (!validPort(pref.SMTPServerPort)) {
        refuse(
            QStringLiteral("SMTP, ") + loc(QStringLiteral("Connection error")),
            loc(QStringLiteral("The domain or ipaddress you entered in the preferences could not be found.")),
            true);
        return true;
    }
    // A login without its password would only be refused by the server.
    if (!pref.SMTPUsername.isEmpty() && pref.SMTPPassword.isEmpty()) {
        refuse(QStringLiteral("SMTP, ") + loc(QStringLiteral("Password not kept")),
               loc(QStringLiteral(
                   "The password of your mail server was not kept (the system keyring did not store "
                   "it), so no mail was sent. Type it again in File > Preferences..., page SMTP.")),
               true);
        if (const auto &show = ConnectionPoints::points().showPreferencesPage)
            show(kSmtpPreferencesPage);
        return true;
    }
    // The first address is always the own one, the sender.
    if (!addresses.isEmpty() && addresses.constFirst().trimmed().isEmpty()) {
        refuse(QStringLiteral("SMTP, ") + loc(QStringLiteral("Own e-mail address missing")),
               loc(QStringLiteral("Your own e-mail address, the sender of the mail, is not set. Enter it in "
                                  "Options > Server..., page QuilletServer, field Emailaddress.")),
               true);
        return true;
    }
    for (const QString &address : addresses) {
        if (!gInternet::gNetworkValidateEmailAddress(address)) {
            refuse(QStringLiteral("SMTP, ") + loc(QStringLiteral("Invalid e-mail address")),
                   gApp::fillIn(loc(QStringLiteral("^0 is not a valid e-mail address.")), {address}), true);
            return true;
        }
    }
    return false;
}

SendMail::Message cSendRun::mailMessage(const QStringList &to) const
{
    const cPreferences &pref = gPreferences::gPref();
    SendMail::Message message;
    message.from = pref.Emailaddress;
    // The recipients of one message never learn each other's addresses.
    message.to = to.size() == 1 ? to.constFirst() : QStringLiteral("undisclosed-recipients:;");
    message.subject = QStringLiteral("Quillet note from: ") + pref.UserName;
    message.text = noteText(m_payload.text);
    message.base64 = true;
    message.date = QDateTime::currentDateTime();
    message.messageId = SendMail::newMessageId();
    return message;
}

void cSendRun::doSend2NOTESMTP(const cAddressee &recipient)
{
    const cPreferences &pref = gPreferences::gPref();
    const QString to = recipient.User().trimmed();
    if (smtpRefused({pref.Emailaddress, to}))
        return;
    // One message for every recipient of the run, in one session with one login: its text is made
    // once they are all known (start).
    if (!m_mail) {
        // A login never goes over an unencrypted session.
        m_mail = cSmtpDelivery::share(
            smtpTransfer(mailMessage({to}), !pref.SMTPUsername.isEmpty(), m_mailConnection));
        m_mail->transfer.to.clear();
    }
    const qsizetype index = m_mail->transfer.to.size();
    m_mail->transfer.to.append(to);
    auto *d = new cSmtpDelivery(m_mail, index, true, m_mailHostFound);
    // The copies are stored together once the run's last mail has ended (deliveryFinished).
    d->onSent = [this, to] {
        markLastSendMethod(to, 3);
        if (m_payload.options.archiveMail)
            m_mailCopiesTo.append(to);
    };
    m_mailUnfinished.insert(d);
    add(d, true);
}

void cSendRun::storeMailCopies()
{
    if (m_mailCopiesTo.isEmpty())
        return;
    QList<gArchive::SentCopy> copies;
    copies.reserve(m_mailCopiesTo.size());
    for (const QString &to : std::exchange(m_mailCopiesTo, {}))
        copies.append({to, m_payload.text, m_payload.options.theme, m_payload.options.category});
    for (const gArchive::Stored &stored : gArchive::gArchiveCCopies(copies)) {
        if (!stored.stored) {
            tellNotArchived(stored);
            return;
        }
    }
}
