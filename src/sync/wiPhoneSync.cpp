/*
 * Builds the phone sync window and looks after everything around a copy run: preferences, category
 * marks, the phone session and the reachability probe. Opening fills the controls, creates a
 * session and then a probe, and starts the ping timer; probe results and edits of the fields all
 * end in updateCopyEnabled, which alone decides whether a copy may start. Session and probe sit in
 * one module-wide record of guarded pointers that read as null once the object is gone. Closing
 * tears all this down once, and is put off while the database is being written back to the phone.
 */
#include "sync/wiPhoneSync.h"
#include "common/LogCategories.h"

#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gGraph.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/cBundlePicture.h"
#include "notes/stores/CategoriesGlobals.h"
#include "platform/PtyProcess.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "sync/ciPhonePingThread.h"
#include "sync/ciPhoneShell.h"
#include "sync/giPhone.h"
#include "sync/wiPhoneBeta.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

namespace {

using gWindow::pixelFont;

constexpr int kContentWidth = 450;
constexpr int kContentHeight = 400;

// All values are milliseconds. iPhoneShellCreate copies them into each new session, so a change
// leaves a session that already exists as it was.
struct Limits
{
    int firstPromptMs = 60000;
    int transferMs = 120000;
    int pauseMs = 1000;
    int exitWaitMs = 5000;
};

Limits &limits()
{
    static Limits l;
    return l;
}

// QPointer turns null by itself when its object is deleted, by the kill methods or along with the
// parent window. A null check is therefore enough before use.
struct Module
{
    QPointer<ciPhoneShell> iPhoneShell;
    QPointer<ciPhonePingThread> iPhonePingThread;
};

Module &module()
{
    static Module m;
    return m;
}

// Checks typed text as it is typed, so a refused address or user never reaches a command line.
class FunctionValidator final : public QValidator
{
public:
    FunctionValidator(QObject *parent, bool (*accept)(const QString &)) : QValidator(parent), m_accept(accept)
    {}
    // Refused text is reported as Intermediate, not Invalid, so the line edit keeps what was typed
    // instead of dropping the keystroke. Empty text is acceptable here, which lets a field be
    // cleared and typed anew. The values are checked once more in bbCopy_Action before a run
    // starts.
    State validate(QString &input, int &) const override
    {
        if (input.isEmpty() || m_accept(input))
            return Acceptable;
        return Intermediate;
    }

private:
    bool (*m_accept)(const QString &);
};

// Judges an address that may be half typed: "192.168." and "fe80::1" pass, "my host" fails at the
// blank.
bool addressPrefix(const QString &text)
{
    // Only the characters an address or host name can hold; the whole is checked at Copy.
    for (const QChar c : text) {
        // isLetterOrNumber() also accepts letters such as "é", so the limit of 128 narrows it to
        // ASCII.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char(':'))
            return false;
    }
    // A leading hyphen would make the address look like a command option; further in, as in
    // "my-phone", it is fine.
    return !text.startsWith(QLatin1Char('-'));
}

// The same rule that bbCopy_Action applies to the whole name, so field and run agree on what is
// usable.
bool userPrefix(const QString &text)
{
    return giPhone::iPhoneUserValid(text);
}

bool passwordText(const QString &text)
{
    return giPhone::iPhonePasswordValid(text);
}

} // namespace

// ---- module giPhone: the one session and the one ping ----

void giPhone::iPhoneConnectPoints()
{
    // Callers open the window through this hook and need not know its class.
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.showiPhoneSync = [] {
        wiPhoneSync::showWindow();
    };
}

// The hook is set even where pseudo-terminals are lacking: the window still opens there, and
// updateCopyEnabled keeps its copy button off.
void giPhone::iPhoneInit()
{
    iPhoneConnectPoints();
    if (!PtyProcess::available())
        gApp::gAppLogInfo(
            lcSync(),
            QStringLiteral("Phone sync: this system offers no pseudo-terminals; copying to a phone is off."));
}

ciPhoneShell *wiPhoneSync::session() const
{
    return module().iPhoneShell;
}

ciPhonePingThread *wiPhoneSync::ping() const
{
    return module().iPhonePingThread;
}

// The arguments must keep the order of the fields in Limits, because the braces fill them by
// position. Call it before the window opens, or before a run ends, for the next session to pick
// the values up.
void wiPhoneSync::setSessionLimitsForTest(int firstPromptMs, int transferMs, int pauseMs, int exitWaitMs)
{
    limits() = {firstPromptMs, transferMs, pauseMs, exitWaitMs};
}

// Deleting the object also clears the guarded pointer, so a second call finds null and does
// nothing.
void wiPhoneSync::iPhoneShellKill()
{
    if (module().iPhoneShell) {
        module().iPhoneShell->Kill();
        delete module().iPhoneShell;
    }
}

// Used at opening and again by endRun, so every run starts with a session whose status fields are
// fresh.
void wiPhoneSync::iPhoneShellCreate()
{
    iPhoneShellKill();
    // A fresh session starts without the previous run's copy.
    QFile::remove(giPhone::iPhoneNoteFile());
    auto *shell = new ciPhoneShell(this);
    shell->firstPromptMs = limits().firstPromptMs;
    shell->transferMs = limits().transferMs;
    shell->pauseMs = limits().pauseMs;
    shell->exitWaitMs = limits().exitWaitMs;
    module().iPhoneShell = shell;
}

// ---- the window ----

wiPhoneSync *wiPhoneSync::instance()
{
    // Event_Open comes before show(), so the window appears with its place, fields and category
    // list already set.
    return openOrMake([] { return new wiPhoneSync; },
                      [](wiPhoneSync *window) {
                          gApp::gAppGuard(QStringLiteral("wiPhoneSync/E/Open"),
                                          [window] { window->Event_Open(); });
                          window->show();
                      });
}

void wiPhoneSync::showWindow()
{
    toFront(instance());
}

wiPhoneSync::wiPhoneSync()
    : QWidget(nullptr, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    // Closing destroys the window; the next opening builds a new one and reads the preferences
    // again.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wiPhoneSync"));
    setWindowTitle(QStringLiteral("Synchronize with iPhone"));
    CreateControls();
}

wiPhoneSync::~wiPhoneSync() = default;

// Children sit at fixed coordinates inside the content widget, while the layout only stacks that
// widget under the menu bar. Signals are connected near the end, so texts set during the build
// trigger no handler.
void wiPhoneSync::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *content = new QWidget(this);
    content->setFixedSize(kContentWidth, kContentHeight);
    layout->addWidget(content);

    auto named = [](QWidget *w, const char *name, const QRect &r) {
        gWindow::placeControl(w, QString::fromLatin1(name), r);
    };
    // Timers are made stopped. tmAgree starts at the end of this method, tmPing in Event_Open and
    // tmTransfer when a run begins.
    auto timer = [this](const char *name, int period, bool singleShot) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(period);
        t->setSingleShot(singleShot);
        return t;
    };

    cviPhone = new cBundlePicture(content, [] { return QStringLiteral("iphone.png"); });
    named(cviPhone, "cviPhone", QRect(30, 21, 200, 140));
    pbarTransfer = new QProgressBar(content);
    named(pbarTransfer, "pbarTransfer", QRect(20, 369, 273, 9));
    pbarTransfer->setTextVisible(false);
    pbarTransfer->setRange(0, 100);
    pbarTransfer->hide();
    tmTransfer = timer("tmTransfer", 234, false);
    // Label and progress bar share the same strip. bbCopy_Action empties the label before it shows
    // the bar, and endRun hides the bar before it writes the result.
    stStatus = new QLabel(content);
    named(stStatus, "stStatus", QRect(21, 366, 272, 18));
    stStatus->setFont(pixelFont(11, true));
    {
        QPalette p = stStatus->palette();
        p.setColor(QPalette::WindowText, QColor(0, 128, 255));
        stStatus->setPalette(p);
    }
    tmAgree = timer("tmAgree", 500, true);

    gbCategories = new QGroupBox(gApp::gAppLocalizeGet("Categories"), content);
    named(gbCategories, "gbCategories", QRect(246, 14, 180, 232));
    gbCategories->setFont(pixelFont(11));
    lbListCategories = new QTreeWidget(gbCategories);
    named(lbListCategories, "lbListCategories", QRect(10, 23, 160, 200));
    lbListCategories->setFont(pixelFont(11));
    // Column 0 holds only the check box, column 1 the name; lbListCategories_CellClick relies on
    // this split.
    lbListCategories->setColumnCount(2);
    lbListCategories->setHeaderHidden(true);
    lbListCategories->setRootIsDecorated(false);
    lbListCategories->setIndentation(0);
    lbListCategories->setSortingEnabled(false); // rows keep the store's order
    lbListCategories->setSelectionMode(QAbstractItemView::SingleSelection);
    lbListCategories->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbListCategories->header()->setStretchLastSection(true);
    lbListCategories->setColumnWidth(0, 30);

    // The texts given here are only initial values; Event_Open replaces them with the stored ones.
    efIP = new QLineEdit(QStringLiteral("0.0.0.0"), content);
    named(efIP, "efIP", QRect(118, 175, 99, 20));
    efUser = new QLineEdit(QStringLiteral("root"), content);
    named(efUser, "efUser", QRect(118, 200, 99, 20));
    efPassword = new QLineEdit(content);
    named(efPassword, "efPassword", QRect(118, 225, 99, 20));
    efPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit *field : {efIP, efUser, efPassword})
        field->setFont(pixelFont(11));
    efIP->setValidator(new FunctionValidator(efIP, addressPrefix));
    efUser->setValidator(new FunctionValidator(efUser, userPrefix));
    efPassword->setValidator(new FunctionValidator(efPassword, passwordText));

    // The probe is looked up at each call instead of being captured, because it is created after
    // this picture and goes away before it. With no probe the picture is the one for a phone that
    // does not answer.
    cvPingStatus = new cBundlePicture(content, [] {
        const ciPhonePingThread *probe = module().iPhonePingThread;
        return probe && probe->OK ? QStringLiteral("statusack.png") : QStringLiteral("statusnak.png");
    });
    named(cvPingStatus, "cvPingStatus", QRect(222, 179, 11, 11));
    tmPing = timer("tmPing", 500, false);

    // Takes the member pointer by reference, so that one call creates the label and fills the
    // member.
    auto rightLabel = [&](QLabel *&l, const char *name, const char *text, const QRect &r) {
        l = new QLabel(gApp::gAppLocalizeGet(text), content);
        named(l, name, r);
        l->setFont(pixelFont(11));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    rightLabel(StaticText1, "StaticText1", "WiFi IP", QRect(0, 175, 113, 20));
    rightLabel(StaticText2, "StaticText2", "Username", QRect(0, 200, 113, 20));
    rightLabel(StaticText3, "StaticText3", "Password", QRect(0, 226, 113, 20));
    StaticText4 =
        new QLabel(gApp::gAppLocalizeGet(
                       "release 1.1 - compatible with firmware 1.1.4 running ssh - default: root/brozet"),
                   content);
    named(StaticText4, "StaticText4", QRect(0, 333, 450, 20));
    StaticText4->setFont(pixelFont(9));
    StaticText4->setAlignment(Qt::AlignCenter);
    {
        QPalette p = StaticText4->palette();
        p.setColor(QPalette::WindowText, QColor(102, 102, 102));
        StaticText4->setPalette(p);
    }

    gbOptions = new QGroupBox(gApp::gAppLocalizeGet("Options"), content);
    named(gbOptions, "gbOptions", QRect(246, 249, 180, 73));
    gbOptions->setFont(pixelFont(11));
    cvFontMarkerFelt =
        new cBundlePicture(gbOptions, [] { return QStringLiteral("iphonefontmarkerfelt.png"); });
    named(cvFontMarkerFelt, "cvFontMarkerFelt", QRect(37, 23, 76, 20));
    cvFontArial = new cBundlePicture(gbOptions, [] { return QStringLiteral("iphonefontarial.png"); });
    named(cvFontArial, "cvFontArial", QRect(37, 43, 76, 20));
    rbMarkerFelt = new QRadioButton(gbOptions);
    named(rbMarkerFelt, "rbMarkerFelt", QRect(10, 23, 20, 20));
    rbArial = new QRadioButton(gbOptions);
    named(rbArial, "rbArial", QRect(10, 44, 20, 20));
    m_fonts = new QButtonGroup(this);
    m_fonts->addButton(rbMarkerFelt);
    m_fonts->addButton(rbArial);

    bbCopy = new QPushButton(QStringLiteral("To iPhone"), content);
    named(bbCopy, "bbCopy", QRect(301, 364, 125, 22));
    bbCopy->setFocusPolicy(Qt::NoFocus);
    // Stays off until a probe has answered and updateCopyEnabled finds its other conditions met.
    bbCopy->setEnabled(false);

    for (QWidget *canvas : {cviPhone, cvPingStatus, cvFontMarkerFelt, cvFontArial})
        canvas->setFocusPolicy(Qt::NoFocus);
    setTabOrder(lbListCategories, rbMarkerFelt);
    setTabOrder(rbMarkerFelt, rbArial);
    setTabOrder(rbArial, efIP);
    setTabOrder(efIP, efUser);
    setTabOrder(efUser, efPassword);

    layout->setMenuBar(MenuEN::instance()->newMenuBar(this));
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
    wireControls();
    // Ties the window to its size hint, the 450 by 400 content plus the menu bar, so the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    tmAgree->start();
}

// Every handler runs inside gAppGuard under a tag that names it. The lambdas outlive this method
// and keep only the pointer to the tag, so tags have to be string literals.
void wiPhoneSync::wireControls()
{
    auto guard = [this](const char *tag, void (wiPhoneSync::*handler)()) {
        return [this, tag, handler] {
            gApp::gAppGuard(QStringLiteral("wiPhoneSync/E/") + QLatin1String(tag),
                            [this, handler] { (this->*handler)(); });
        };
    };
    connect(tmTransfer, &QTimer::timeout, this, guard("tmTransfer_Action", &wiPhoneSync::tmTransfer_Action));
    connect(tmAgree, &QTimer::timeout, this, guard("tmAgree_Action", &wiPhoneSync::tmAgree_Action));
    connect(tmPing, &QTimer::timeout, this, guard("tmPing_Action", &wiPhoneSync::tmPing_Action));
    connect(efIP, &QLineEdit::textChanged, this, guard("efIP_TextChange", &wiPhoneSync::efIP_TextChange));
    for (QLineEdit *field : {efUser, efPassword})
        connect(field, &QLineEdit::textChanged, this, [this] { updateCopyEnabled(); });
    connect(bbCopy, &QPushButton::clicked, this, guard("bbCopy_Action", &wiPhoneSync::bbCopy_Action));
    // This signal carries arguments, which the guard helper cannot pass on, hence a lambda of its
    // own.
    connect(lbListCategories, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int column) {
        gApp::gAppGuard(QStringLiteral("wiPhoneSync/E/lbListCategories_CellClick"),
                        [&] { lbListCategories_CellClick(item, column); });
    });
}

// The order matters: the session must exist before a run can start, and the fields must hold the
// stored values before iPhonePingCreate copies the address out of efIP.
void wiPhoneSync::Event_Open()
{
    setWindowTitle(gApp::gAppLocalizeGet("Synchronize with iPhone"));
    gGraph::gGraphGrayGradientWindowSurface(this, true);
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::gWinInfoAppend(QStringLiteral("iphonesync"));
    gWindow::gWinCoordGet(QStringLiteral("iphonesync"), this);
    // Only the remembered place counts; the size is fixed.
    move(gWindow::WinOnMainScreen(geometry()).topLeft());
    doLoadCategories();
    iPhoneShellCreate();

    const cPreferences &prefs = gPreferences::gPref();
    efIP->setText(prefs.iPhoneWifiIP);
    efUser->setText(prefs.iPhoneSSHuser);
    efPassword->clear();
    // A true flag checks rbMarkerFelt and a false one rbArial; Event_Close stores it with the same
    // meaning, so the two places must change together.
    rbMarkerFelt->setChecked(prefs.iPhoneDisableMarkerFelt);
    rbArial->setChecked(!prefs.iPhoneDisableMarkerFelt);
    // Focus goes to the first value still missing. With address and user stored it lands in the
    // password field, which is cleared at every opening.
    if (efIP->text().isEmpty())
        efIP->setFocus();
    else if (efUser->text().isEmpty())
        efUser->setFocus();
    else
        efPassword->setFocus();

    iPhonePingCreate();
    // The first probe comes after half a second; tmPing_Action then stretches the interval.
    tmPing->setInterval(500);
    tmPing->start();
}

// The probe gets the address as it stands now, and efIP_TextChange passes on later edits. Its
// signal refreshes the copy button after each result.
void wiPhoneSync::iPhonePingCreate()
{
    auto *probe = new ciPhonePingThread(this);
    probe->IP = efIP->text();
    probe->StatusIcon = cvPingStatus;
    connect(probe, &ciPhonePingThread::probed, this, [this] { updateCopyEnabled(); });
    module().iPhonePingThread = probe;
}

void wiPhoneSync::iPhonePingKill()
{
    delete module().iPhonePingThread; // kills a running probe
}

// Event_Close saves and tears down, and m_closing makes sure it runs once even if a further close
// event arrives.
void wiPhoneSync::closeEvent(QCloseEvent *event)
{
    // A close during the put would cut the phone's file: it waits for the put's end or limit.
    if (m_running && module().iPhoneShell && module().iPhoneShell->status_putnotefile == 1 &&
        module().iPhoneShell->status_ended == ciPhoneShell::Ended::None) {
        // endRun looks at this flag once m_running is false again and calls close() anew, which
        // then passes the test above.
        m_closeAfterPut = true;
        event->ignore();
        return;
    }
    if (!m_closing) {
        m_closing = true;
        gApp::gAppGuard(QStringLiteral("wiPhoneSync/E/Close"), [this] { Event_Close(); });
    }
    QWidget::closeEvent(event);
}

// The timers stop first, so that no tick works on a session or probe that is being removed. The
// fields are read into the preferences before they are saved; the password is not among them and
// is wiped from its field.
void wiPhoneSync::Event_Close()
{
    tmTransfer->stop();
    tmPing->stop();
    tmAgree->stop();
    giPhone::iPhoneAbortDB();
    cPreferences &prefs = gPreferences::gPref();
    prefs.iPhoneSSHuser = efUser->text();
    prefs.iPhoneWifiIP = efIP->text();
    prefs.iPhoneDisableMarkerFelt = rbMarkerFelt->isChecked();
    gPreferences::gPrefSave();
    doSaveCategories();
    efPassword->clear();
    iPhoneShellKill();
    iPhonePingKill();
    gWindow::gWinCoordSet(QStringLiteral("iphonesync"), this);
    gWindow::gWinInfoRemove(QStringLiteral("iphonesync"));
    Shell::instance()->doWindowsMenuRemove(this);
}

// The result is true even when closeEvent puts the close off until the end of the put.
bool wiPhoneSync::_miCloseWindow_Action()
{
    close();
    return true;
}

// open() returns at once and blocks only this window. The sheet has no other owner than its parent
// and deletes itself when it is answered.
void wiPhoneSync::tmAgree_Action()
{
    auto *sheet = new wiPhoneBeta(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowOpacity(0.8);
    sheet->open();
}

void wiPhoneSync::tmPing_Action()
{
    if (ciPhonePingThread *probe = module().iPhonePingThread)
        probe->Run();
    tmPing->setInterval(3000);
}

// Also called when Event_Open sets the stored address. No probe exists at that moment, hence the
// null check.
void wiPhoneSync::efIP_TextChange()
{
    if (ciPhonePingThread *probe = module().iPhonePingThread)
        probe->IP = efIP->text();
    updateCopyEnabled();
}

// Called after every change to one of the conditions: a probe result, an edit, the end of a run.
// The password is not looked at here; bbCopy_Action judges it. Support for pseudo-terminals is
// asked for once per process and remembered.
void wiPhoneSync::updateCopyEnabled()
{
    const ciPhonePingThread *probe = module().iPhonePingThread;
    static const bool terminals = PtyProcess::available();
    bbCopy->setEnabled(terminals && probe && probe->OK && !efUser->text().isEmpty() && !m_running);
}

// Each row keeps its index into the store's lists, the link by which a click finds its category
// again. The rows must therefore match the store's order.
void wiPhoneSync::doLoadCategories()
{
    lbListCategories->setEnabled(false);
    lbListCategories->clear();
    gStoreAlert(CategoriesGlobals::CategoriesLoad());
    const QStringList &names = CategoriesGlobals::CategoriesName();
    const QList<bool> &sync = CategoriesGlobals::CategoriesSync();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto *row = new QTreeWidgetItem;
        // The list of marks may be shorter than the list of names: with three names and two marks
        // the third row starts unchecked.
        row->setCheckState(0, i < sync.size() && sync.at(i) ? Qt::Checked : Qt::Unchecked);
        row->setText(1, names.at(i));
        row->setData(0, Qt::UserRole, int(i));
        // ItemIsUserCheckable is left out on purpose of the click handler: Qt then does not toggle
        // the box itself, and lbListCategories_CellClick is the one place that changes it.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        rows << row;
    }
    lbListCategories->addTopLevelItems(rows);
    lbListCategories->setEnabled(true);
}

void wiPhoneSync::doSaveCategories()
{
    gStoreAlert(CategoriesGlobals::CategoriesSave());
}

// Only a click on the check box column toggles; a click on the name just selects the row. The
// store is changed first and the box then follows it.
void wiPhoneSync::lbListCategories_CellClick(QTreeWidgetItem *item, int column)
{
    if (!item || column != 0)
        return;
    const int index = item->data(0, Qt::UserRole).toInt();
    const QList<bool> &sync = CategoriesGlobals::CategoriesSync();
    // A row without an entry in the list of marks has nothing to toggle.
    if (index < 0 || index >= sync.size())
        return;
    const bool on = !sync.at(index);
    CategoriesGlobals::CategoriesSetSync(index, on);
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}
