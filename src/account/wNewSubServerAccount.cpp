/*
 * Collects the data of a new sub-server account, queues the registration and stores the account
 * once it is accepted. Each edit runs doActivateApplyButton, which marks the first failing field
 * and sets Apply. pbApply_Action checks again, locks the form and starts tmRegister on the ticket;
 * answered then either saves and finishes or shows the error and unlocks the form. The registering
 * flag goes on before the command is queued and has its own connection to the engine, so clearing
 * it does not depend on the dialog.
 */
#include "account/wNewSubServerAccount.h"

#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "net/cServerEngine.h"
#include "net/gQLSSServer.h"
#include "send/cPictureCanvas.h"
#include "send/cProgressWheel.h"
#include "shell/gInternet.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using gApp::loc;
using namespace gAccountDialogs;

namespace {

// The sign-up flag is the sub-server module's: it goes off when the register ticket is answered,
// whether the dialog is still open or not.
void clearRegisteringWhenAnswered(qint64 ticket)
{
    cServerEngine *engine = gQLSSServer::gQLSServerEngine();
    // The lambda must cut its own connection, but the handle exists only after connect returns.
    // The shared handle is filled then, and the lambda's copy keeps it alive. With the engine as
    // context, the connection lasts beyond the dialog.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(engine, &cServerEngine::commandFinished, engine,
                                   [ticket, connection](qint64 answered, bool, int) {
                                       // The engine reports other commands through the same
                                       // signal; their tickets must not clear the flag.
                                       if (answered != ticket)
                                           return;
                                       gQLSSServer::gQLSServerSetRegistering(false);
                                       QObject::disconnect(*connection);
                                   });
}

} // namespace

void wNewSubServerAccount::showOn(wServerConfig *config)
{
    showSingle([config] { return new wNewSubServerAccount(config); }, &wNewSubServerAccount::efName);
}

wNewSubServerAccount::wNewSubServerAccount(wServerConfig *config)
    : cAccountDialog(config, QStringLiteral("wNewSubServerAccount"), 437, 334), m_config(config)
{
    // Named as the button of the sub-server page that opens it.
    setWindowTitle(loc("Create new account"));
    // The group box first, so the fields drawn over it lie in front; all stand in window points.
    gb = new QGroupBox(this);
    gb->setObjectName(QStringLiteral("gb"));
    gb->setGeometry(160, 20, 257, 237);
    efName = field(this, "efName", 191, 58, 200, false);
    efUserName = field(this, "efUserName", 191, 103, 139, false);
    efPassword = field(this, "efPassword", 191, 148, 139, true);
    efPassword2 = field(this, "efPassword2", 191, 172, 139, true);
    efEmailaddress = field(this, "efEmailaddress", 191, 217, 200, false);
    // Makes one caption and files it in st under its index. Only 0 to 4 come through here; st(5)
    // is built separately because it wraps over several lines.
    const auto plain = [this](int index, const char *text, int x, int y, int width, bool grey) {
        auto *l = new QLabel(QString::fromLatin1(text), this);
        l->setTextFormat(Qt::PlainText);
        gWindow::placeControl(l, QStringLiteral("st(%1)").arg(index), QRect(x, y, width, 20));
        gWindow::setPixelSize(l, 11);
        if (grey) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, QColor(127, 127, 127));
            l->setPalette(p);
        }
        st[std::size_t(index)] = l;
    };
    plain(1, "Username", 191, 83, 116, false);
    plain(0, "Name", 191, 38, 116, false);
    plain(4, "2x", 334, 160, 24, true);
    plain(2, "Password", 191, 128, 116, false);
    plain(3, "Emailaddress", 191, 197, 116, false);
    // Keys outside the alphabet are refused as they are typed, which a password field does not
    // show: the rule stands beside the fields, as on the online sign-up form.
    st[5] = new QLabel(loc("@@0112"), this);
    st[5]->setTextFormat(Qt::PlainText);
    st[5]->setWordWrap(true);
    st[5]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gWindow::placeControl(st[5], QStringLiteral("st(5)"), QRect(20, 160, 128, 120));
    gWindow::setPixelSize(st[5], 11);
    cvIcon = new cPictureCanvas(QStringLiteral("qlssicon128.png"), this);
    cvIcon->setObjectName(QStringLiteral("cvIcon"));
    cvIcon->setGeometry(20, 20, 128, 128);
    caNetwork = new cProgressWheel(this);
    caNetwork->setObjectName(QStringLiteral("caNetwork"));
    caNetwork->setGeometry(20, 298, 16, 16);
    caNetwork->hide();
    pbCancel = new QPushButton(loc("Cancel"), this);
    pbCancel->setObjectName(QStringLiteral("pbCancel"));
    pbCancel->setGeometry(189, 294, 110, 20);
    pbApply = new QPushButton(loc("Apply"), this);
    pbApply->setObjectName(QStringLiteral("pbApply"));
    pbApply->setGeometry(307, 294, 110, 20);
    pbApply->setEnabled(false);
    // NoFocus leaves the focus in the field when a button is clicked, and with autoDefault off
    // neither button becomes the one that Return presses.
    for (QPushButton *b : {pbCancel, pbApply}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    ciStop = new cPictureCanvas(QStringLiteral("iconinvaliddataright.png"), this);
    ciStop->setObjectName(QStringLiteral("ciStop"));
    ciStop->setGeometry(-32, -2, 18, 18);
    for (QWidget *canvas : {static_cast<QWidget *>(cvIcon), static_cast<QWidget *>(ciStop)})
        canvas->setFocusPolicy(Qt::NoFocus);
    tmRegister = new cTicketWait(gQLSSServer::gQLSServerEngine(), kPeriodMs, this);
    tmRegister->setObjectName(QStringLiteral("tmRegister"));

    // The user name and both passwords keep to one alphabet: letters, digits, nothing else.
    for (QLineEdit *f : {efUserName, efPassword, efPassword2}) {
        filterKeys(f, gQLSSServer::gQLSServerNotAllowedInUserName);
        onFocusLost(f, [f] {
            // Spaces at the ends go first, then characters outside the alphabet. The text is
            // written back only when it differs, since setText also moves the cursor and clears
            // the undo history.
            const QString clean = gQLSSServer::gQLSServerNotAllowedInUserNameFilter(f->text().trimmed());
            if (clean != f->text())
                f->setText(clean);
        });
    }
    // These two fields have no alphabet of their own, so only the spaces at their ends are
    // removed.
    for (QLineEdit *f : {efName, efEmailaddress})
        onFocusLost(f, [f] {
            const QString trimmed = f->text().trimmed();
            if (trimmed != f->text())
                f->setText(trimmed);
        });
    for (QLineEdit *f : {efName, efUserName, efPassword, efPassword2, efEmailaddress})
        connect(f, &QLineEdit::textChanged, this, [this] { doActivateApplyButton(); });
    connect(pbApply, &QPushButton::clicked, this, [this] { pbApply_Action(); });
    connect(pbCancel, &QPushButton::clicked, this, [this] { pbCancel_Action(); });
    connect(tmRegister, &cTicketWait::answered, this, [this](bool ok, int code) { answered(ok, code); });
    doActivateApplyButton();
    // The call above has put the icon at the first failing field. It is taken away again so that a
    // fresh form opens unmarked; the next edit places it anew.
    doSetStopIcon(nullptr);
}

// The icon is moved rather than hidden: null sends it to -100, -100, outside the window. A field
// at 191, 103 puts it at 168, 104, just left of the field.
void wNewSubServerAccount::doSetStopIcon(QLineEdit *field)
{
    m_stopAt = field;
    if (field)
        ciStop->move(field->x() - 23, field->y() + 1);
    else
        ciStop->move(-100, -100);
}

// Checks in the order name, user name, password, repeated password, e-mail address, and stops at
// the first failure, so one field is marked at a time. The first four need at least three
// characters: "ab" fails, "abc" passes. Whether the two passwords agree is left to pbApply_Action.
void wNewSubServerAccount::doActivateApplyButton()
{
    const auto inAlphabet = [](const QLineEdit *f) {
        return gQLSSServer::gQLSServerNotAllowedInUserNameFilter(f->text()) == f->text();
    };
    QLineEdit *failed = nullptr;
    for (QLineEdit *f : {efName, efUserName, efPassword, efPassword2}) {
        // A character pasted outside the alphabet keeps Apply off until the focus loss removes it.
        if (f->text().size() < 3 || (f != efName && !inAlphabet(f))) {
            failed = f;
            break;
        }
    }
    if (!failed && !gInternet::gNetworkValidateEmailAddress(efEmailaddress->text()))
        failed = efEmailaddress;
    pbApply->setEnabled(!failed);
    doSetStopIcon(failed);
}

void wNewSubServerAccount::pbApply_Action()
{
    doSetStopIcon(nullptr);
    bool accepted = true;
    // The loop does not stop at a failure: each one moves the icon on, so it ends at the last one
    // found, and a password mismatch, tested afterwards, takes precedence.
    for (QLineEdit *f : {efName, efUserName, efPassword, efEmailaddress}) {
        if (f->text().isEmpty()) {
            doSetStopIcon(f);
            accepted = false;
        }
    }
    // The repeated password must match exactly.
    if (efPassword->text() != efPassword2->text()) {
        doSetStopIcon(efPassword2);
        accepted = false;
    }
    if (!accepted)
        return;
    // The value carries no field names, only positions: user name, password, contact name,
    // address. This is not the order on the form, so a change here changes the message.
    const QString value =
        joinFields({efUserName->text(), efPassword->text(), efName->text(), efEmailaddress->text()});
    gQLSSServer::gQLSServerSetRegistering(true);
    const qint64 ticket = gQLSSServer::gQLSServerCommandPut(QStringLiteral("register"), value);
    // A command that was not queued has no answer to wait for, so the flag is taken back at once;
    // otherwise the engine's answer to this ticket clears it.
    if (ticket == cServerEngine::kNotQueued)
        gQLSSServer::gQLSServerSetRegistering(false);
    else
        clearRegisteringWhenAnswered(ticket);
    // These steps also run when nothing was queued: tmRegister gets the ticket either way, and
    // only a failure reported to answered unlocks the fields.
    setFieldsEnabled(false);
    caNetwork->show();
    tmRegister->start(ticket);
}

// Cancel is left out on purpose, so that a wait can be broken off while the fields are locked.
void wNewSubServerAccount::setFieldsEnabled(bool on)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{efName, efUserName, efPassword, efPassword2, efEmailaddress})
        w->setEnabled(on);
    pbApply->setEnabled(on);
}

void wNewSubServerAccount::answered(bool ok, int code)
{
    if (ok) {
        // closeEvent reads this state too, so from here on a close from the window manager is
        // ignored as well.
        pbCancel->setEnabled(false);
        cPreferences &pref = gPreferences::gPref();
        // The fields have been locked since Apply, so they still hold the values that were sent.
        pref.SubServerUserName = efUserName->text();
        pref.SubServerPassword = efPassword->text();
        pref.SubServerContactInfo = efName->text();
        pref.SubServerEmailAddress = efEmailaddress->text();
        gPreferences::gPrefSave();
        if (m_config) {
            const std::pair<QLineEdit *, QLineEdit *> copies[] = {
                {m_config->efQLSSName, efName},
                {m_config->efQLSSUserName, efUserName},
                {m_config->efQLSSPassword, efPassword},
                {m_config->efQLSSEmailaddress, efEmailaddress}};
            for (const auto &[to, from] : copies) {
                // With its signals blocked, the target field changes without running the handlers
                // connected to it. The blocker ends with each turn of the loop.
                const QSignalBlocker quiet(to);
                to->setText(from->text());
            }
            m_config->update();
        }
        finish();
        return;
    }
    caNetwork->hide();
    // The dialog may be destroyed while the caution box is open. The QPointer then reads as null
    // and the members below are left alone.
    QPointer<wNewSubServerAccount> self(this);
    caution(loc("QuilletSubServer error"), cTicketWait::failureText(code));
    if (self) {
        // This enables Apply whatever the fields hold, so doActivateApplyButton has to follow and
        // judge them again.
        setFieldsEnabled(true);
        doActivateApplyButton();
    }
}

void wNewSubServerAccount::pbCancel_Action()
{
    // An unsent "register" leaves the queue; one already written runs on, unstored.
    tmRegister->cancel();
    finish();
}

void wNewSubServerAccount::closeEvent(QCloseEvent *event)
{
    // The window manager's close acts as Cancel; Escape does nothing here.
    if (event->spontaneous() && !finishing()) {
        // The close itself is turned down and goes through pbCancel_Action instead, so that the
        // wait on the ticket is cancelled before the dialog finishes. Closes made by the program
        // are not spontaneous and pass on to the base class.
        event->ignore();
        if (pbCancel->isEnabled())
            pbCancel_Action();
        return;
    }
    cAccountDialog::closeEvent(event);
}
