/*
 * Builds the placed and styled controls of the account dialogs, hooks key and focus handling to
 * them, and supplies the alerts, texts and web addresses the dialogs share. filterKeys() and
 * onFocusLost() store their callbacks in one FieldEvents object per widget, which eventsOf()
 * creates and installs on first use and the widget owns. The gateway addresses are put together at
 * each call, so they follow the current gateway host.
 */
#include "account/gAccountDialogs.h"

#include "account/cFieldFilter.h"
#include "account/cTicketWait.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "net/ServerErrors.h"
#include "net/gServer.h"
#include "send/SendConfig.h"
#include "shell/Shell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

using gApp::loc;

namespace gAccountDialogs {

namespace {

// An event filter with two optional callbacks; while one is unset, its events pass untouched. It
// sees key presses only, so pasted text needs a check of its own.
class FieldEvents final : public QObject
{
public:
    explicit FieldEvents(QObject *parent) : QObject(parent) {}
    std::function<bool(const QString &)> refuse;
    std::function<void()> lost;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && refuse) {
            // Control+A, C, V and X carry control codes: the field's own editing keys, never refused.
            const auto *key = static_cast<QKeyEvent *>(event);
            // Keys without text, such as the arrows, pass unasked. Backspace can carry a control
            // code as its text and does reach refuse(), which has to let it through.
            if (!key->text().isEmpty() && !(key->modifiers() & Qt::ControlModifier) && refuse(key->text()))
                return true;
        } else if (event->type() == QEvent::FocusOut && lost) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Switching to another window or opening a menu does not count as leaving the field,
            // as the focus comes back to it afterwards.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                lost();
        }
        return QObject::eventFilter(watched, event);
    }
};

FieldEvents *eventsOf(QWidget *field)
{
    static const QString name = QStringLiteral("gAccountDialogs-field-events");
    // FieldEvents has no Q_OBJECT and cannot be searched for by its type. The cast rests on the
    // name alone, so no other direct child may carry it.
    auto *events = static_cast<FieldEvents *>(field->findChild<QObject *>(name, Qt::FindDirectChildrenOnly));
    if (!events) {
        events = new FieldEvents(field);
        events->setObjectName(name);
        field->installEventFilter(events);
    }
    return events;
}

// A page on the SMS gateway's host, always over https.
QString siteAddress(const char *path)
{
    return QStringLiteral("https://") + SendConfigs::current().gatewayHost() + QLatin1String(path);
}

} // namespace

QLineEdit *field(QWidget *parent, const char *name, int x, int y, int width, bool password)
{
    auto *f = new QLineEdit(parent);
    f->setFont(gInfo::pixelFont(11));
    gWindow::placeControl(f, QLatin1String(name), QRect(x, y, width, 20));
    if (password)
        f->setEchoMode(QLineEdit::Password);
    // The default mode keeps out codes 2 to 4 only; a narrower alphabet, as for new passwords, is
    // added by the caller.
    cFieldFilter::install(f);
    return f;
}

QLabel *label(QWidget *parent, int index, const char *key, int y)
{
    // The label ends at 167 (3 + 164), just left of fields placed at 175.
    auto *l = new cInfoLabel(parent, QStringLiteral("st(%1)").arg(index), loc(key), 11, false,
                             QColor(0, 0, 0), QRect(3, y, 164, 20), false);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const char *key, int x, int y)
{
    auto *b = new QPushButton(loc(key), parent);
    b->setFont(gInfo::pixelFont(13));
    gWindow::placeControl(b, QLatin1String(name), QRect(x, y, 100, 20));
    // Buttons in a QDialog are auto-default otherwise, and Return in a field would press one of
    // them.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

bool accountOrAlert(QWidget *parent)
{
    if (gPreferences::gPrefHasAccount())
        return true;
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    request.message = loc("There is no online account yet.");
    request.explanation = loc("Enter the network identifier that was mailed to you after your signup first.");
    request.parent = parent;
    gAlert::show(request);
    return false;
}

void failureAlert(int code)
{
    // Code 0 is valid here: failureText() turns it into the text for a refusal without a code.
    ServerErrors::dialog(loc("Server connection error"), cTicketWait::failureText(code), 0);
}

QString shopAddress()
{
    QString site = QString::fromLatin1(Shell::kWebsiteAddress);
    // The path brings its own slash, so one at the end of the site is dropped to avoid a double
    // one.
    if (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QLatin1String("/shop");
}

QString gatewayHomeAddress()
{
    return siteAddress("/");
}

QString gatewayAccountAddress()
{
    return siteAddress("/central/user/client/step1.php");
}

QString gatewayBuyAddress()
{
    return siteAddress("/buy_now.php");
}

QString notQueuedText(bool forVoucher)
{
    if (forVoucher)
        return gApp::gAppLocalizeGet(QStringLiteral("You need an online account to activate a voucher. Sign "
                                                    "up or enter your network ID in the server settings."));
    // The same code that a wait on ticket 0 reports.
    return gServer::iServerErrorText(ServerErrors::kNoConnection);
}

QString joinFields(const QStringList &fields)
{
    QStringList clean;
    clean.reserve(fields.size());
    // Code 4 joins the fields, so one inside a field would shift all that follow: "a", code 4, "b"
    // goes out as "ab". Empty fields stay in the list, which keeps the positions fixed.
    for (QString field : fields) {
        field.remove(QChar(2));
        field.remove(QChar(3));
        field.remove(QChar(4));
        clean << field;
    }
    return clean.join(QChar(4));
}

void filterKeys(QWidget *field, std::function<bool(const QString &)> refuse)
{
    // Replaces an earlier callback; an empty function switches the check off.
    eventsOf(field)->refuse = std::move(refuse);
}

void onFocusLost(QWidget *field, std::function<void()> lost)
{
    eventsOf(field)->lost = std::move(lost);
}

void caution(const QString &message, const QString &explanation, bool posted)
{
    // Captures copies, because a posted alert runs after the caller's strings may be gone.
    auto show = [message, explanation] {
        gAlert::Request request;
        request.icon = gAlert::Icon::Warning;
        request.message = message;
        request.explanation = explanation;
        request.buttons = {gApp::gAppLocalizeGet(QStringLiteral("OK"))};
        gAlert::show(request);
    };
    // The posted call is tied to the application and not to a dialog, so the alert still appears
    // when the dialog that asked for it has closed.
    if (posted)
        QTimer::singleShot(0, QCoreApplication::instance(), show);
    else
        show();
}

} // namespace gAccountDialogs
