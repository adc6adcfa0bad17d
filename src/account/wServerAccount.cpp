/*
 * Collects the data for a new online account, sends it as one "register" command and stores the
 * account once the server agrees. Each text change re-checks the fields, which enables Apply and
 * places the stop icon beside the first field that fails. Apply compares the repeated entries,
 * queues the command and hands its ticket to tmRegister, whose answer comes back in
 * registerAnswered. From there either the preferences are saved and the opener carries on, or an
 * alert appears and the fields open again. The server client's registering flag is raised while
 * the request is under way, and both the answer and Cancel lower it.
 */
#include "account/wServerAccount.h"
#include "common/LogCategories.h"
#include "common/gText.h"

#include "account/cFieldFilter.h"
#include "account/cTicketWait.h"
#include "account/wServerConfig.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "net/ServerErrors.h"
#include "net/gServer.h"
#include "platform/SystemUser.h"
#include "send/cProgressWheel.h"
#include "shell/ConnectionPoints.h"
#include "shell/gInternet.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>

using gApp::loc;

namespace {

// The release stage (3: final) and the build within it.
constexpr int kStageCode = 3;
constexpr int kNonReleaseVersion = 0;

// Signal handlers run through here under a tag such as "wServerAccount/E/pbApply_Action". Some
// callers capture locals by reference, so fn must have finished when this returns.
void guard(const char *tag, const std::function<void()> &fn)
{
    gApp::gAppGuard(QStringLiteral("wServerAccount/E/") + QLatin1String(tag), fn);
}

} // namespace

// One form exists at a time. The same opener gets the open form raised with its entries kept;
// another opener causes a cancel and a new form.
void wServerAccount::showOn(QWidget *opener)
{
    if (wServerAccount *open = openInstance()) {
        if (open->ConnectedTo == opener) {
            open->raise();
            return;
        }
        // Cancelling also forgets the instance, which is why openOrMake below builds a new form
        // for the new opener.
        open->pbCancel_Action();
    }
    wServerAccount *form = openOrMake([opener] { return new wServerAccount(opener); });
    form->open();
    form->ConnectedTo = opener;
}

void wServerAccount::closeForm()
{
    // The instance is forgotten before the form finishes, so a showOn that follows cannot pick up
    // a form on its way out. With no form open nothing happens.
    if (wServerAccount *form = openInstance()) {
        forget();
        form->tmRegister->cancel();
        form->finish();
    }
}

wServerAccount::wServerAccount(QWidget *opener)
    : cAccountDialog(opener, QStringLiteral("wServerAccount"), kWidth, kHeight)
{
    // The controls must exist first, as Event_Open writes to them straight away. ConnectedTo is
    // still null during both calls; showOn sets it afterwards.
    CreateControls();
    Event_Open();
}

void wServerAccount::CreateControls()
{
    Rectangle1 = new QFrame(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setGeometry(-24, 122, 588, 407);
    Rectangle1->setFrameShape(QFrame::Box);
    Rectangle1->setStyleSheet(QStringLiteral(
        "QFrame#Rectangle1 { background: rgb(209,215,226); border: 1px solid rgb(179,179,179); }"));
    const QPoint band(-24, 122);
    const auto label = [&](int index, QWidget *parent, const char *key, int x, int y, int w, int h, int size,
                           bool bold, bool multiline, const QColor &colour = QColor(0, 0, 0)) {
        // Positions are given in dialog coordinates and converted for children of Rectangle1 by
        // subtracting its origin: (292, 287) minus (-24, 122) gives (316, 165).
        const QPoint at = parent == Rectangle1 ? QPoint(x, y) - band : QPoint(x, y);
        st[size_t(index)] = new cInfoLabel(parent, QStringLiteral("st(%1)").arg(index), loc(key), size, bold,
                                           colour, QRect(at, QSize(w, h)), multiline);
    };
    const auto field = [&](const char *name, int x, int y, int w, bool password) {
        auto *f = new QLineEdit(Rectangle1);
        f->setFont(gInfo::pixelFont(11));
        gWindow::placeControl(f, QLatin1String(name), QRect(QPoint(x, y) - band, QSize(w, 20)));
        if (password)
            f->setEchoMode(QLineEdit::Password);
        cFieldFilter::install(f);
        // Qt asks the filter installed last first, so this form's eventFilter sees an event before
        // any filter added by the line above.
        f->installEventFilter(this);
        // textChanged also fires for setText, so the prefill at opening and the corrections on
        // focus loss run the check as well.
        connect(f, &QLineEdit::textChanged, this,
                [this] { guard("TextChange", [this] { doActivateApplyButton(); }); });
        return f;
    };
    label(6, Rectangle1, "Username", 292, 287, 116, 20, 11, false, false);
    efName = field("efName", 293, 161, 200, false);
    label(4, Rectangle1, "Name", 293, 143, 116, 20, 11, false, false);
    label(1, Rectangle1, "@@0111", 85, 146, 166, 104, 11, true, true);
    label(2, Rectangle1, "@@0112", 84, 291, 166, 106, 11, true, true);
    label(3, Rectangle1, "@@0113", 84, 437, 438, 74, 11, true, true);
    efEmailaddress = field("efEmailaddress", 293, 206, 200, false);
    label(8, Rectangle1, "2x", 498, 218, 24, 20, 11, false, false, QColor(127, 127, 127));
    label(9, Rectangle1, "2x", 436, 366, 24, 20, 11, false, false, QColor(127, 127, 127));
    efEmailaddress2 = field("efEmailaddress2", 293, 230, 200, false);
    efUserName = field("efUserName", 292, 306, 139, false);
    efPassword = field("efPassword", 292, 353, 139, true);
    efPassword2 = field("efPassword2", 292, 377, 139, true);
    label(7, Rectangle1, "Password", 292, 335, 116, 20, 11, false, false);
    label(5, Rectangle1, "Emailaddress", 293, 187, 116, 20, 11, false, false);
    tmRegister = new cTicketWait(gServer::iServerEngine(), kPeriodMs, this);
    tmRegister->setObjectName(QStringLiteral("tmRegister"));
    connect(tmRegister, &cTicketWait::answered, this,
            [this](bool ok, int code) { guard("tmRegister_Action", [&] { registerAnswered(ok, code); }); });
    caNetwork = new cProgressWheel(this);
    caNetwork->setObjectName(QStringLiteral("caNetwork"));
    caNetwork->setGeometry(262, 554, 16, 16);
    label(0, this, "@@0110", 27, 20, 493, 90, 13, false, true);
    pbLic = new QPushButton(loc("Agreement"), this);
    pbLic->setObjectName(QStringLiteral("pbLic"));
    pbLic->setFont(gInfo::pixelFont(13));
    pbLic->setGeometry(20, 551, 159, 21);
    // Without a focus policy, a click here leaves the focus in the field being edited and triggers
    // no focus-loss correction.
    pbLic->setFocusPolicy(Qt::NoFocus);
    ciStop = new cInfoCanvas(this, QStringLiteral("ciStop"), QStringLiteral("iconinvaliddataright.png"),
                             QRect(562, 0, 18, 18));
    pbApply = new QPushButton(loc("Apply"), this);
    pbApply->setObjectName(QStringLiteral("pbApply"));
    pbApply->setGeometry(410, 551, 110, 20);
    // Stays off until doActivateApplyButton finds no failing field.
    pbApply->setEnabled(false);
    pbCancel = new QPushButton(loc("Cancel"), this);
    pbCancel->setObjectName(QStringLiteral("pbCancel"));
    pbCancel->setGeometry(287, 551, 105, 20);
    // No default button: Return presses nothing; Escape is Cancel.
    for (QPushButton *b : {pbLic, pbApply, pbCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(pbApply, &QPushButton::clicked, this,
            [this] { guard("pbApply_Action", [this] { pbApply_Action(); }); });
    connect(pbCancel, &QPushButton::clicked, this,
            [this] { guard("pbCancel_Action", [this] { pbCancel_Action(); }); });
    connect(pbLic, &QPushButton::clicked, this,
            [this] { guard("pbLic_Action", [this] { pbLic_Action(); }); });
    setTabOrder(efName, efEmailaddress);
    setTabOrder(efEmailaddress, efEmailaddress2);
    setTabOrder(efEmailaddress2, efUserName);
    setTabOrder(efUserName, efPassword);
    setTabOrder(efPassword, efPassword2);
}

void wServerAccount::Event_Open()
{
    doSetStopIcon(nullptr);
    caNetwork->hide();
    if (efName->text().isEmpty())
        efName->setText(SystemUser::fullName());
    efPassword->clear();
    // The stored address wins; the EMAIL environment variable is used only when none is stored.
    // The repeat field stays empty, so the user has to type the address once in any case.
    const QString stored = gPreferences::gPref().Emailaddress;
    efEmailaddress->setText(stored.isEmpty() ? qEnvironmentVariable("EMAIL") : stored);
    // Opening shows no stop icon: it appears with the first change.
    doSetStopIcon(nullptr);
}

int wServerAccount::Trials() const
{
    return tmRegister->ticks();
}

bool wServerAccount::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && event->type() == QEvent::KeyPress && field == efUserName) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys without text, such as the arrows, and Ctrl shortcuts must pass, or moving and
        // pasting would stop working. Returning true swallows a refused character. Pasted text is
        // not checked here; fieldLostFocus filters it later.
        if (!key->text().isEmpty() && !(key->modifiers() & Qt::ControlModifier) &&
            gServer::iServerNotAllowedInUserName(key->text()))
            return true;
    } else if (field && event->type() == QEvent::FocusOut) {
        // The event is not consumed: after the correction it goes on to the base class and the
        // field itself.
        guard("LostFocus", [&] { fieldLostFocus(field); });
    }
    return cAccountDialog::eventFilter(watched, event);
}

void wServerAccount::fieldLostFocus(QLineEdit *field)
{
    // All fields lose their outer spaces. User name and both passwords also lose refused
    // characters, by the same filter, so two equal password entries stay equal.
    QString text = field->text().trimmed();
    if (field == efUserName || field == efPassword || field == efPassword2)
        text = gServer::iServerNotAllowedInUserNameFilter(text);
    // Writing only on a difference matters because setText moves the cursor to the end and clears
    // the undo history.
    if (text != field->text())
        field->setText(text);
}

void wServerAccount::doActivateApplyButton()
{
    // The chain stops at the first failing field, so the icon marks one field at a time. "Al" has
    // 2 characters and marks efName; "Ann" passes and the address is tested next. Whether the
    // repeated entries match is left to pbApply_Action.
    QLineEdit *failing = nullptr;
    if (efName->text().size() < 3)
        failing = efName;
    else if (!gInternet::gNetworkValidateEmailAddress(efEmailaddress->text()))
        failing = efEmailaddress;
    else if (!gInternet::gNetworkValidateEmailAddress(efEmailaddress2->text()))
        failing = efEmailaddress2;
    else if (efUserName->text().size() < 3)
        failing = efUserName;
    else if (efPassword->text().size() < 3)
        failing = efPassword;
    else if (efPassword2->text().size() < 3)
        failing = efPassword2;
    pbApply->setEnabled(failing == nullptr);
    doSetStopIcon(failing);
}

void wServerAccount::doSetStopIcon(QLineEdit *field)
{
    if (!field) {
        ciStop->move(-100, -100);
        return;
    }
    // The fields are children of Rectangle1 but the icon belongs to the dialog, so the position
    // has to be mapped. A field at (293, 161) puts the icon at (270, 162).
    const QPoint at = field->mapTo(this, QPoint(0, 0));
    ciStop->move(at.x() - 23, at.y() + 1);
    ciStop->raise();
}

QString wServerAccount::versionText()
{
    // Major, minor and fix as the build sets them, then the stage and the build within it.
    QString out;
    // Missing parts count as 0, because value() returns an empty string past the end: "2.5" gives
    // "2.5.0.3.0.".
    const QStringList parts = QStringLiteral(QUILLET_VERSION).split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i)
        out += QString::number(parts.value(i).toInt()) + QLatin1Char('.');
    return out + QString::number(kStageCode) + QLatin1Char('.') + QString::number(kNonReleaseVersion) +
           QLatin1Char('.');
}

QString wServerAccount::registerValue(const Fields &f)
{
    // The receiver can tell fields apart only by position. The empty fifth one must therefore
    // stay, and a separator inside a text would shift all that follow. Version and language share
    // the last field; the version's closing dot divides them.
    const QChar sep(4);
    const QStringList fields = {gText::gTextWithoutSeparators(f.name),
                                gText::gTextWithoutSeparators(f.email),
                                gText::gTextWithoutSeparators(f.user),
                                gText::gTextWithoutSeparators(f.password),
                                QString(),
                                gText::gTextWithoutSeparators(f.system),
                                QString::number(f.secondsFromGMT),
                                gText::gTextWithoutSeparators(f.version + f.language)};
    return fields.join(sep);
}

void wServerAccount::pbApply_Action()
{
    doSetStopIcon(nullptr);
    bool off = false;
    // The repeated e-mail address may differ in letter case; the repeated password may not.
    if (efEmailaddress->text().compare(efEmailaddress2->text(), Qt::CaseInsensitive) != 0) {
        doSetStopIcon(efEmailaddress2);
        off = true;
    }
    // Both comparisons run. If both fail, this second call moves the icon, so it ends beside the
    // repeated password.
    if (efPassword->text() != efPassword2->text()) {
        doSetStopIcon(efPassword2);
        off = true;
    }
    if (off)
        return;
    Fields fields;
    fields.name = efName->text();
    fields.email = efEmailaddress->text();
    fields.user = efUserName->text();
    fields.password = efPassword->text();
    fields.system = QSysInfo::prettyProductName();
    fields.secondsFromGMT = gServer::SecondsFromGMT();
    fields.version = versionText();
    fields.language = gApp::gAppLocalizeGet(QStringLiteral("Language"));
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
        // The hidden switch holds for this run only; the preferences file keeps its value.
        gServer::iServerSetLocalNetworkThisRun(true);
        gApp::gAppLogInfo(
            lcAccount(),
            QStringLiteral("Sign-up: the online server is this computer for the rest of this run."));
    }
    // The flag is raised before the command is queued, so it already holds when the request can be
    // taken up. A ticket of 0 lowers it again at once.
    gServer::iServerSetRegistering(true);
    const qint64 ticket = gServer::iServerCommandPut(QStringLiteral("register"), registerValue(fields));
    if (ticket == 0)
        gServer::iServerSetRegistering(false);
    // Locking the fields keeps them equal to what was sent, which registerAnswered relies on when
    // it copies them into the preferences.
    setFieldsEnabled(false);
    caNetwork->show();
    tmRegister->start(ticket);
}

void wServerAccount::setFieldsEnabled(bool on)
{
    // Cancel and the agreement button are left out on purpose, so a waiting request can still be
    // abandoned.
    for (QWidget *w : std::initializer_list<QWidget *>{efName, efEmailaddress, efEmailaddress2, efUserName,
                                                       efPassword, efPassword2, pbApply})
        w->setEnabled(on);
}

void wServerAccount::registerAnswered(bool ok, int code)
{
    gServer::iServerSetRegistering(false);
    if (ok) {
        cPreferences &pref = gPreferences::gPref();
        pref.Name = efName->text();
        pref.Emailaddress = efEmailaddress->text();
        pref.UserName = efUserName->text();
        pref.Password = efPassword->text();
        gPreferences::gPrefSave();
        // The welcome is another feature's window: its step is called through its slot.
        if (auto *config = qobject_cast<wServerConfig *>(ConnectedTo.data()))
            config->doAfterSignUp();
        else if (ConnectedTo && ConnectedTo->metaObject()->indexOfSlot("doAfterSignUp()") >= 0)
            QMetaObject::invokeMethod(ConnectedTo.data(), "doAfterSignUp");
        // The form is not touched after the opener's step, which may already have closed it.
        return;
    }
    caNetwork->hide();
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    request.message = loc("QuilletServer error");
    request.explanation = cTicketWait::failureText(code);
    // No connection: which server was tried, where its address came from, and what to do.
    if (code == ServerErrors::kNoConnection) {
        // The text about the server goes above the general failure text, with a blank line
        // between; when it is empty the explanation stays as it was.
        if (const QString where = gServer::iServerUnreachableText(); !where.isEmpty())
            request.explanation = where + QStringLiteral("\n\n") + request.explanation;
    }
    request.buttons = {loc("OK")};
    request.parent = this;
    // The form may be destroyed while the alert is up. The pointer then turns null and the return
    // below keeps the code off a dead object.
    QPointer<wServerAccount> self(this);
    gAlert::show(request);
    if (!self)
        return;
    setFieldsEnabled(true);
    // setFieldsEnabled switched Apply on unconditionally, so its real state is worked out again;
    // the icon this may show is then put away.
    doActivateApplyButton();
    doSetStopIcon(nullptr);
}

void wServerAccount::pbCancel_Action()
{
    // An unsent request leaves the queue; the client logs in as usual again afterwards.
    if (tmRegister->waiting()) {
        tmRegister->cancel();
        gServer::iServerSetRegistering(false);
    }
    // Only the registered instance may be forgotten; a form that closeForm has already released
    // must not clear a newer one.
    if (openInstance() == this)
        forget();
    finish();
}

void wServerAccount::escapePressed()
{
    pbCancel_Action();
}

void wServerAccount::pbLic_Action()
{
    // When no handler has been set in ConnectionPoints, the button does nothing.
    if (const auto &show = ConnectionPoints::points().showLicAgreement)
        show();
}
