/*
 * Runs the dialog that activates an SMS voucher on the server. The handlers tidy the three fields
 * and let doActivateButton() decide whether Activate can be pressed. pbActivate_Action() queues
 * the command and gives its ticket to m_wait, whose ticks refresh the status line and whose answer
 * ends in answered(). Success closes the dialog, while failure goes through endWait(), which makes
 * it ready for another try. Closing it during a wait cancels the wait.
 */
#include "account/wSMSVoucherActivate.h"

#include "account/cFieldFilter.h"
#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"
#include "send/cProgressWheel.h"
#include "shell/Shell.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

using gApp::loc;

wSMSVoucherActivate *wSMSVoucherActivate::instance()
{
    return openOrMake([] { return new wSMSVoucherActivate; },
                      [](wSMSVoucherActivate *dialog) { dialog->Event_Open(); });
}

void wSMSVoucherActivate::showWindow()
{
    toFront(instance());
}

wSMSVoucherActivate::wSMSVoucherActivate()
    : QDialog(nullptr,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wSMSVoucherActivate"));
    setWindowTitle(QStringLiteral("Activate SMS Voucher"));
    setModal(false);
    setFixedSize(428, 526);
    // Made before wireControls(), which connects to its signals, and before doActivateButton() can
    // ask it whether a request is waiting.
    m_wait = new cTicketWait(gServer::iServerEngine(), 500, this);
    CreateControls();
    wireControls();
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
    // No menu bar here: Close window reaches the dialog through its own shortcut.
    auto *close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, [this] { _miCloseWindow_Action(); });
}

void wSMSVoucherActivate::CreateControls()
{
    // Sets a plain font, 11 pixels unless told otherwise; a bold label has to set its font again
    // afterwards.
    auto place = [](QWidget *w, const QString &name, int l, int t, int width, int height, int pixels = 11) {
        gWindow::placeControl(w, name, QRect(l, t, width, height));
        w->setFont(gInfo::pixelFont(pixels));
    };
    efEmailaddress = new QLineEdit(this);
    place(efEmailaddress, QStringLiteral("efEmailaddress"), 168, 313, 240, 20);
    efVoucher = new QPlainTextEdit(this);
    place(efVoucher, QStringLiteral("efVoucher"), 168, 340, 240, 60);
    // Tab moves on to the network ID instead of putting a tab character into the voucher text.
    efVoucher->setTabChangesFocus(true);
    efVoucher->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    efVoucher->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    efNetworkID = new QLineEdit(this);
    place(efNetworkID, QStringLiteral("efNetworkID"), 168, 408, 87, 20);
    pbActivate = new QPushButton(loc("Activate"), this);
    place(pbActivate, QStringLiteral("pbActivate"), 308, 486, 100, 20, 13);
    pbActivate->setAutoDefault(false);
    // Off until doActivateButton() finds all three fields filled in properly.
    pbActivate->setEnabled(false);

    const auto label = [&](int index, const char *text, int l, int t, int width, int height, int pixels,
                           bool bold, Qt::Alignment align) {
        auto *lbl = new QLabel(loc(text), this);
        place(lbl, QStringLiteral("st%1").arg(index), l, t, width, height, pixels);
        lbl->setTextFormat(Qt::PlainText);
        lbl->setFont(gInfo::pixelFont(pixels, bold));
        lbl->setAlignment(align);
        st[index] = lbl;
    };
    label(0, "Activate SMS Voucher", 20, 14, 381, 22, 13, true, Qt::AlignLeft | Qt::AlignTop);
    st[0]->setWordWrap(true);
    label(1, "Emailaddress", 20, 313, 140, 20, 11, true, Qt::AlignRight | Qt::AlignVCenter);
    label(2, "Voucher", 20, 340, 140, 20, 11, true, Qt::AlignRight | Qt::AlignVCenter);
    label(3, "@@0301", 20, 49, 388, 249, 11, false, Qt::AlignLeft | Qt::AlignTop);
    st[3]->setWordWrap(true);
    label(4, "Network ID", 20, 408, 140, 20, 11, true, Qt::AlignRight | Qt::AlignVCenter);

    caNetwork = new cProgressWheel(this);
    caNetwork->setObjectName(QStringLiteral("caNetwork"));
    caNetwork->move(20, 488);
    // The wheel and the status line are shown by pbActivate_Action() and hidden again when the
    // wait ends.
    caNetwork->hide();
    stStatus = new QLabel(QStringLiteral("Status"), this);
    place(stStatus, QStringLiteral("stStatus"), 41, 491, 143, 11, 9);
    stStatus->setTextFormat(Qt::PlainText);
    {
        QPalette p = stStatus->palette();
        p.setColor(QPalette::WindowText, QColor(127, 127, 127));
        stStatus->setPalette(p);
    }
    stStatus->hide();
    pbCancel = new QPushButton(loc("Cancel"), this);
    place(pbCancel, QStringLiteral("pbCancel"), 196, 486, 100, 20, 13);
    pbCancel->setAutoDefault(false);

    setTabOrder(efEmailaddress, efVoucher);
    setTabOrder(efVoucher, efNetworkID);
    setTabOrder(efNetworkID, pbActivate);
    setTabOrder(pbActivate, pbCancel);
}

void wSMSVoucherActivate::wireControls()
{
    connect(efEmailaddress, &QLineEdit::textChanged, this, [this] { doActivateButton(); });
    connect(efVoucher, &QPlainTextEdit::textChanged, this, [this] { doActivateButton(); });
    connect(efNetworkID, &QLineEdit::textChanged, this, [this] { doActivateButton(); });
    // The frame characters stay out of the address, typed or pasted.
    cFieldFilter::install(efEmailaddress);
    gAccountDialogs::onFocusLost(efEmailaddress, [this] {
        efEmailaddress->setText(efEmailaddress->text().trimmed());
        doActivateButton();
    });
    // Replaced only when trimming changes something, because setPlainText() also resets the caret
    // and the undo history.
    gAccountDialogs::onFocusLost(efVoucher, [this] {
        const QString trimmed = efVoucher->toPlainText().trimmed();
        if (trimmed != efVoucher->toPlainText())
            efVoucher->setPlainText(trimmed);
        doActivateButton();
    });
    // The field gets its normal form on leaving it, so text without a leading number turns into
    // "0" before the button is judged again.
    gAccountDialogs::onFocusLost(efNetworkID, [this] {
        efNetworkID->setText(networkIDText(efNetworkID->text()));
        doActivateButton();
    });
    connect(pbActivate, &QPushButton::clicked, this, [this] { pbActivate_Action(); });
    connect(pbCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(m_wait, &cTicketWait::tick, this, [this] { tmServer_Action(); });
    connect(m_wait, &cTicketWait::answered, this, [this](bool ok, int code) { answered(ok, code); });
}

void wSMSVoucherActivate::Event_Open()
{
    gWindow::gWinInfoAppend(QStringLiteral("wSMSVoucherActivate"));
}

// Reduces text to a whole number: an optional sign, then the digits up to the first other
// character. " +0042abc" gives "42", "-7" stays "-7" and "x12" gives "0". It works on text
// throughout, so a long number cannot overflow.
QString wSMSVoucherActivate::networkIDText(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        i = 1;
    qsizetype end = i;
    while (end < t.size() && t.at(end) >= QLatin1Char('0') && t.at(end) <= QLatin1Char('9'))
        ++end;
    QString digits = t.mid(i, end - i);
    // Stops at one digit, so "000" becomes "0" and not an empty text.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Comes before the sign is put back, so "-0" and a lone "-" both give "0".
    if (digits.isEmpty() || digits == QLatin1String("0"))
        return QStringLiteral("0");
    return negative ? QLatin1Char('-') + digits : digits;
}

void wSMSVoucherActivate::doActivateButton()
{
    // Nothing starts a second activation while one waits.
    if (waiting())
        return;
    // Judges the texts as they stand during typing, before the handlers for lost focus have
    // trimmed them.
    pbActivate->setEnabled(!efEmailaddress->text().isEmpty() && !efVoucher->toPlainText().isEmpty() &&
                           gPreferences::gPrefIsNetworkID(efNetworkID->text()));
}

bool wSMSVoucherActivate::waiting() const
{
    return m_wait->waiting();
}

// Starts an activation: queues the command, then shows the progress and waits for the answer. If
// nothing could be queued, it says so and leaves the dialog as it was.
void wSMSVoucherActivate::pbActivate_Action()
{
    if (waiting())
        return;
    // The server gets the fields in this order: address, voucher, network ID.
    const QString value =
        gAccountDialogs::joinFields({efEmailaddress->text(), efVoucher->toPlainText(), efNetworkID->text()});
    // A stopped client would keep the command unanswered until it starts again.
    const cServerEngine *engine = gServer::iServerEngine();
    // A missing engine, one without a runner and a refused command all give kNotQueued, so the
    // branch below handles the three alike.
    const qint64 ticket = engine && engine->hasRunner()
                              ? gServer::iServerCommandPut(QStringLiteral("activatesmsvoucher"), value)
                              : cServerEngine::kNotQueued;
    if (ticket == cServerEngine::kNotQueued) {
        gAccountDialogs::caution(loc("QuilletServer error"),
                                 gAccountDialogs::notQueuedText(!gPreferences::gPrefHasAccount()));
        return;
    }
    Trials = 0;
    // Stays off during the wait, since doActivateButton() returns early until endWait() has
    // cancelled it.
    pbActivate->setEnabled(false);
    caNetwork->show();
    stStatus->setText(loc("Connecting"));
    stStatus->show();
    m_wait->start(ticket);
}

// Runs while a request waits and lets the status line follow the progress of the connection.
void wSMSVoucherActivate::tmServer_Action()
{
    ++Trials;
    stStatus->setText(statusWord());
}

void wSMSVoucherActivate::answered(bool ok, int code)
{
    if (ok) {
        caNetwork->hide();
        stStatus->hide();
        // A close from the program is not spontaneous, so closeEvent() lets it through. The dialog
        // is then due for deletion, so the message below uses none of its members.
        close();
        gAccountDialogs::caution(loc("SMS Voucher has been activated"),
                                 loc("The SMS credits belonging to this voucher are added to the given "
                                     "network-id. This voucher is invalid from now on."));
        return;
    }
    // Before the message, so the wheel has stopped and the button is judged again by the time the
    // user reads it.
    endWait();
    gAccountDialogs::caution(loc("QuilletServer error"), cTicketWait::failureText(code));
}

void wSMSVoucherActivate::endWait()
{
    // Has to come first: doActivateButton() at the end does nothing as long as waiting() is true.
    m_wait->cancel();
    caNetwork->hide();
    stStatus->hide();
    stStatus->clear();
    doActivateButton();
}

// Names the first stage not yet reached, so the order of the tests matters. With a running engine
// and a connected connector but no OKLogin flag the result is "Authenticating"; with the flag set
// it is "Activating".
QString wSMSVoucherActivate::statusWord() const
{
    const cServerEngine *engine = gServer::iServerEngine();
    if (!engine || !engine->hasRunner() || !engine->running())
        return loc("Starting");
    if (!engine->connectorConnected())
        return loc("Connecting");
    if (!engine->flag(cServerEngine::OKLogin))
        return loc("Authenticating");
    return loc("Activating");
}

bool wSMSVoucherActivate::_miCloseWindow_Action()
{
    close();
    return true;
}

// Sends Escape through close(), so that closeEvent() and its cleanup run as they do for Cancel.
void wSMSVoucherActivate::reject()
{
    // Escape acts as Cancel.
    if (pbCancel->isEnabled())
        close();
}

void wSMSVoucherActivate::closeEvent(QCloseEvent *event)
{
    // The window manager's close box is gone while an activation waits.
    if (event->spontaneous() && waiting()) {
        // Spontaneous events come from the window system. Cancel, Escape and the close shortcut
        // call close() from the program, so they still work during a wait and end it through
        // Event_Close().
        event->ignore();
        return;
    }
    if (!m_closed) {
        // Set before the cleanup, so a further close event does not run Event_Close() again.
        m_closed = true;
        Event_Close();
    }
    // QDialog's own handler would route the close through reject() and back here.
    QWidget::closeEvent(event);
}

void wSMSVoucherActivate::Event_Close()
{
    // A request not written yet leaves the queue; one already written runs on, unseen.
    m_wait->cancel();
    // Takes back the entry made in Event_Open().
    gWindow::gWinInfoRemove(QStringLiteral("wSMSVoucherActivate"));
}
