/*
 * Builds the send window by hand from fixed design coordinates, wires its controls to their
 * handlers and manages its opening, activation and closing. The constructor's steps depend on each
 * other: the layout, then the controls, their accessible names, the connections and at last the
 * opening step that sets title and position. place() records where each anchored control belongs,
 * and the event filter puts them back in place from those records whenever their parent is
 * resized. User actions and timer ticks mostly reach their handlers through guarded(), which tags
 * them by name. All windows share one list of guarded pointers, and m_closed marks a window that
 * is closed but not yet deleted.
 */
#include "send/wSendNote.h"

#include "send/cSendRun.h"

#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/DateFieldYlm.h"
#include "controls/HISearchField.h"
#include "controls/TimeFieldYlm.h"
#include "controls/WindowToolbar.h"
#include "controls/cAquaBevelButton.h"
#include "controls/cAquaButton.h"
#include "controls/cMyGrowIcon.h"
#include "controls/cSpellCheck.h"
#include "controls/cWindowBottomBar.h"
#include "send/SendSources.h"
#include "send/cPictureCanvas.h"
#include "send/cProgressWheel.h"
#include "send/cRecipientDelegate.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The built size of the content area (below the menu bar and the toolbar).
constexpr int kWidth = 600;
// place() takes these two as the design size of everything directly inside the content area, so
// the design rectangles and these numbers must change together.
constexpr int kHeight = 480;

// Created on first use, so it does not depend on the order in which static objects are set up. A
// QPointer turns null when its window is destroyed, so a stale entry can be told from a live one.
QList<QPointer<wSendNote>> &windows()
{
    static QList<QPointer<wSendNote>> list;
    return list;
}

// The tag "tb_Action" is reported as "wSendNote/E/tb_Action". Callers such as eventFilter read a
// local variable the callable has set as soon as this returns, so the callable has to run before
// the return, not later.
template <typename F> void guarded(const char *tag, F &&f)
{
    gApp::gAppGuard(QStringLiteral("wSendNote/E/") + QLatin1String(tag), std::forward<F>(f));
}

} // namespace

void wSendNote::wSendNoteInit()
{
    // An opener already in place (a test's recorder) is kept.
    if (gApp::gAppSendWindowAvailable())
        return;
    // The lambda captures nothing, so the opener stays valid however many windows come and go. The
    // pointer open() returns is dropped: the window owns itself.
    gApp::gAppSetSendWindowOpener([](const QString &selection, const QString &channel, const QString &text,
                                     const QString &noteID,
                                     int kind) { open(selection, channel, text, noteID, kind); });
}

wSendNote *wSendNote::open(const QString &selection, const QString &channel, const QString &text,
                           const QString &noteID, int kind)
{
    // The window has no parent and deletes itself on closing, so the caller must not delete it,
    // and should hold the returned pointer in a QPointer if it is kept. It is filled by doInit
    // before it is shown, so it does not appear empty first.
    auto *window = new wSendNote;
    window->doInit(selection, channel, text, noteID, kind);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QList<wSendNote *> wSendNote::openWindows()
{
    QList<wSendNote *> open;
    // Deletion on close is deferred to the event loop, so a closed window can stand in the list
    // for a while; m_closed keeps it out of the answer.
    for (const QPointer<wSendNote> &w : std::as_const(windows())) {
        if (w && !w->m_closed)
            open.append(w);
    }
    return open;
}

QString wSendNote::channelWord(int channel)
{
    static const char *const words[] = {"Desktop", "Bonjour", "Server", "Self", "SMS", "Mail", "SubServer"};
    // The channel number is the index into the words: 0 is "Desktop", 2 is "Server", 6 is
    // "SubServer". Anything outside 0 to 6 gives a null string. A word added to the array needs
    // the upper bound raised too.
    return channel >= 0 && channel <= 6 ? QLatin1String(words[channel]) : QString();
}

wSendNote::wSendNote() : QWidget(nullptr, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wSendNote"));
    windows().append(this);
    // The order matters: CreateControls casts and fills the layout made here, nameForReaders reads
    // tool tips set while the controls were made, and bindEvents and Event_Open use the finished
    // controls.
    Layout();
    CreateControls();
    nameForReaders();
    bindEvents();
    Event_Open();
}

void wSendNote::nameForReaders()
{
    // Each option is named by the caption beside it.
    const std::pair<QLabel *, QWidget *> captioned[] = {
        {stCopySelf, cbCopySelf},
        {stActivateAlarm, cbActivateAlarm},
        {stCategory, pmCategory},
        {stTheme, pmTheme},
        {stReturnDeliveryReport, cbReturnDeliveryReport},
        {stDelivery, cbDelivery},
        {stReturnDeliveryReportSMS, cbReturnDeliveryReportSMS},
        {stDeliverySMS, cbDeliverySMS},
        {stReturnMessageIDSMS, cbReturnMessageIDSMS},
        {stMessageIDSMS, efMessageIDSMS},
        {stSpeedSMS, pmSpeedSMS},
    };
    // A buddy label lends its text to the control as its accessible name, so the caption is not
    // translated or written a second time. Each pair must be one caption and the control it stands
    // beside.
    for (const auto &[caption, control] : captioned)
        caption->setBuddy(control);
    // The fields without a caption of their own, and the picture buttons by their tips.
    const std::pair<QWidget *, const char *> named[] = {
        {efNote, "Text"},
        {efSearch, "Search"},
        {lbUserlist, "Recipients"},
        {tfAlarmDate, "Alarm date"},
        {tfAlarmTime, "Alarm time"},
        {tfDeliveryDate, "Delivery date"},
        {tfDeliveryTime, "Delivery time"},
        {tfDeliverySMSDate, "Delivery date"},
        {tfDeliverySMSTime, "Delivery time"},
        // The archive boxes stand out of sight, but in the window's tree all the same.
        {cbArchive, "Archive sent notes"},
        {cbArchiveSMS, "Archive sent SMS"},
        {cbArchiveMail, "Archive sent mail"},
    };
    for (const auto &[control, name] : named)
        control->setAccessibleName(gApp::gAppLocalizeGet(name));
    const std::pair<QWidget *, const char *> tipped[] = {
        {tbfontsmaller, "Smaller text"},
        {tbfontbigger, "Larger text"},
        {abAdd, "New contact"},
    };
    // Has to run before the next loop, which copies tool tips into accessible names; the other way
    // round these three buttons would get empty names.
    for (const auto &[button, tip] : tipped)
        button->setToolTip(gApp::gAppLocalizeGet(tip));
    for (QWidget *button : std::initializer_list<QWidget *>{cvCM, tbfontsmaller, tbfontbigger, abDeselectAll,
                                                            abReload, abAdd, tbSend})
        button->setAccessibleName(button->toolTip());
}

wSendNote::~wSendNote()
{
    // Entries of windows already gone are null and are swept out first. This window's own pointer
    // is still set while the destructor body runs, so it needs the second removal.
    windows().removeAll(QPointer<wSendNote>());
    windows().removeAll(this);
}

void wSendNote::Layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Handing the menu bar to the layout keeps it above the laid-out widgets, so the content area,
    // and with it every design coordinate, starts below it.
    layout->setMenuBar(MenuEN::instance()->newMenuBar(this));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(212, 218, 227));
    setPalette(palette);
    setAutoFillBackground(true);
}

// Positions a control and records how it follows its parent. The letters in locks name the edges
// it is tied to: "TRB" sets top, right and bottom but not left. The control must already have its
// parent, since the parent decides both the offset and the design size.
void wSendNote::place(QWidget *widget, const char *name, QRect rect, const char *locks)
{
    QWidget *parent = widget->parentWidget();
    // Design coordinates are the window's; a child of another control is placed inside it.
    QSize design(kWidth, kHeight);
    // Walks up to the content area and adds up the positions of the controls in between, each of
    // which is stored relative to its own parent. The list at (345, 43) inside cvAddressee, itself
    // at (343, 0), ends up at (2, 43), with cvAddressee's 257 by 439 as its design size instead of
    // 600 by 480.
    if (parent != m_content) {
        const QWidget *p = parent;
        QPoint offset;
        while (p && p != m_content) {
            const auto it = std::find_if(m_anchors.cbegin(), m_anchors.cend(),
                                         [p](const Anchor &a) { return a.widget == p; });
            // An ancestor that was never placed has no record and ends the walk. A container must
            // therefore be placed before its children, or they keep the window's coordinates and
            // design size.
            if (it == m_anchors.cend())
                break;
            offset += it->place.topLeft();
            if (p == parent)
                design = it->place.size();
            p = p->parentWidget();
        }
        rect.translate(-offset);
    }
    gWindow::placeControl(widget, QLatin1String(name), rect);
    const QByteArray l(locks);
    m_anchors.append(
        {{widget, rect, l.contains('L'), l.contains('T'), l.contains('R'), l.contains('B')}, design});
}

void wSendNote::CreateControls()
{
    tb = new WindowToolbar(this);
    tb->setObjectName(QStringLiteral("tb"));
    tb->setIconSize(QSize(32, 32));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    // The filter sees the content area's resizes, and that is what moves the anchored controls;
    // without it they would stay at their design places.
    m_content->installEventFilter(this);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addWidget(tb);
    // The stretch factor gives the content area all the extra height, so the toolbar keeps its own
    // when the window grows.
    layout->addWidget(m_content, 1);

    // The three steps follow one another for a reason: the second makes and places cvAddressee,
    // which the third uses as the parent of the search field, the list and the buttons below it.
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();

    // The design height covers the content area alone. With bars of, say, 24 and 46 pixels the
    // window becomes 550 high, which leaves the content its 480.
    const int chrome = layout->menuBar()->sizeHint().height() + tb->sizeHint().height();
    m_content->setMinimumSize(343, 245);
    resize(kWidth, kHeight + chrome);
    setMaximumSize(32000, 32000);
}

void wSendNote::_CreateControls0()
{
    // The stack is anchored as a whole at the lower left. The controls on its pages are put in
    // place once and get no anchor of their own, so they move with the stack and do not stretch.
    ppOptions = new QStackedWidget(m_content);
    place(ppOptions, "ppOptions", QRect(0, 192, 340, 247), "LB");
    for (int i = 0; i < 3; ++i) {
        m_page[i] = new QWidget(ppOptions);
        m_page[i]->setObjectName(QStringLiteral("ppOptionsPage%1").arg(i));
        ppOptions->addWidget(m_page[i]);
    }
    // Coordinates are given for the window, but a page begins 192 pixels down, at the top of the
    // stack, so that much is taken off: a box at (200, 254) lies at (200, 62) on its page.
    // Horizontally nothing changes, as the stack starts at 0. The control is made without a parent
    // and gets its owner here.
    const auto onPage = [&](QWidget *w, const char *name, int page, QRect rect) {
        w->setParent(m_page[page]);
        gWindow::placeControl(w, QLatin1String(name), rect.translated(0, -192));
        w->setFont(gWindow::pixelFont(11));
    };
    // Right alignment makes captions of different length, also translated ones, end at the same
    // edge beside their controls.
    const auto label = [&](const char *name, int page, QRect rect, const char *text) {
        auto *l = new QLabel(gApp::gAppLocalizeGet(QLatin1String(text)));
        onPage(l, name, page, rect);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    const auto box = [&](const char *name, int page, QRect rect) {
        auto *b = new QCheckBox;
        onPage(b, name, page, rect);
        return b;
    };
    const auto popup = [&](const char *name, int page, QRect rect) {
        auto *p = new QComboBox;
        onPage(p, name, page, rect);
        return p;
    };
    cbCopySelf = box("cbCopySelf", 0, QRect(200, 254, 20, 20));
    cbActivateAlarm = box("cbActivateAlarm", 0, QRect(200, 281, 20, 20));
    stMessageIDSMS = label("stMessageIDSMS", 1, QRect(34, 324, 160, 20), "Message ID");
    efMessageIDSMS = new QLineEdit;
    onPage(efMessageIDSMS, "efMessageIDSMS", 1, QRect(200, 324, 122, 20));
    efMessageIDSMS->setMaxLength(20);
    stSpeedSMS = label("stSpeedSMS", 1, QRect(34, 348, 160, 20), "Speed");
    pmSpeedSMS = popup("pmSpeedSMS", 1, QRect(200, 349, 122, 20));
    cbReturnMessageIDSMS = box("cbReturnMessageIDSMS", 1, QRect(200, 301, 20, 20));
    stDelivery = label("stDelivery", 0, QRect(31, 373, 160, 20), "Deliver at");
    cbReturnDeliveryReportSMS = box("cbReturnDeliveryReportSMS", 1, QRect(200, 202, 20, 20));
    stReturnDeliveryReport =
        label("stReturnDeliveryReport", 0, QRect(31, 345, 160, 20), "Return delivery report");
    cbDelivery = box("cbDelivery", 0, QRect(200, 373, 20, 20));
    stActivateAlarm = label("stActivateAlarm", 0, QRect(31, 281, 160, 20), "Alarming at");
    stCopySelf = label("stCopySelf", 0, QRect(31, 254, 160, 20), "Copy");
    stReturnMessageIDSMS =
        label("stReturnMessageIDSMS", 1, QRect(34, 301, 160, 20), "Return message id in mailbox");
    stCategory = label("stCategory", 0, QRect(31, 202, 160, 20), "Category");
    pmCategory = popup("pmCategory", 0, QRect(200, 203, 122, 20));
    stTheme = label("stTheme", 0, QRect(31, 226, 160, 20), "Theme");
    pmTheme = popup("pmTheme", 0, QRect(200, 227, 122, 20));
    stDeliverySMS = label("stDeliverySMS", 1, QRect(34, 231, 160, 20), "Deliver at");
    cbReturnDeliveryReport = box("cbReturnDeliveryReport", 0, QRect(200, 345, 20, 20));
    stReturnDeliveryReportSMS =
        label("stReturnDeliveryReportSMS", 1, QRect(34, 202, 160, 20), "Return delivery report");
    cbDeliverySMS = box("cbDeliverySMS", 1, QRect(200, 231, 20, 20));
    tfAlarmDate = new DateFieldYlm;
    onPage(tfAlarmDate, "tfAlarmDate", 0, QRect(226, 281, 80, 20));
    tfAlarmTime = new TimeFieldYlm;
    onPage(tfAlarmTime, "tfAlarmTime", 0, QRect(226, 304, 40, 20));
    tfDeliveryTime = new TimeFieldYlm;
    onPage(tfDeliveryTime, "tfDeliveryTime", 0, QRect(226, 396, 40, 20));
    tfDeliveryDate = new DateFieldYlm;
    onPage(tfDeliveryDate, "tfDeliveryDate", 0, QRect(226, 373, 80, 20));
    tfDeliverySMSTime = new TimeFieldYlm;
    onPage(tfDeliverySMSTime, "tfDeliverySMSTime", 1, QRect(226, 254, 40, 20));
    tfDeliverySMSDate = new DateFieldYlm;
    onPage(tfDeliverySMSDate, "tfDeliverySMSDate", 1, QRect(226, 231, 80, 20));
    // The time fields show hours and minutes; give them room for the toolkit's frame.
    for (QWidget *w : {static_cast<QWidget *>(tfAlarmTime), static_cast<QWidget *>(tfDeliveryTime),
                       static_cast<QWidget *>(tfDeliverySMSTime)})
        w->resize(56, 20);
    for (QWidget *w : {static_cast<QWidget *>(tfAlarmDate), static_cast<QWidget *>(tfDeliveryDate),
                       static_cast<QWidget *>(tfDeliverySMSDate)})
        w->resize(96, 20);
    // The rows of the speed pop-up come with its opening.
    for (const char *speed : {"Fast", "Normal", "Slow"})
        pmSpeedSMS->addItem(gApp::gAppLocalizeGet(QLatin1String(speed)));
    // Row 1 is "Normal". Setting it in code does not emit the activated signal that bindEvents
    // listens to, so this default does not run the change handler.
    pmSpeedSMS->setCurrentIndex(1);
}

void wSendNote::_CreateControls1()
{
    // Timers are children of the window and die with it. One started here cannot fire before
    // control is back in the event loop, by which time the constructor has finished and bindEvents
    // has made the connections.
    const auto timer = [this](const char *name, int period, bool running) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(period);
        if (running)
            t->start();
        return t;
    };
    tmSendBonjour = timer("tmSendBonjour", 100, false);
    tmSendBonjourGroup = timer("tmSendBonjourGroup", 100, false);
    tmBonjourBrowse = timer("tmBonjourBrowse", 500, true);
    tmRefresh = timer("tmRefresh", 333, true);
    tmSendSMS = timer("tmSendSMS", 100, false);
    tmSendSMSSMTP = timer("tmSendSMSSMTP", 100, false);
    tmSendSMSXML = timer("tmSendSMSXML", 100, false);
    tmSendNOTESMTP = timer("tmSendNOTESMTP", 1, false);
    tmSendNOTESMTPSSL = timer("tmSendNOTESMTPSSL", 100, false);
    tmSendServer = timer("tmSendServer", 100, false);
    tmSendReady = timer("tmSendReady", 246, false);
    tmSendSubServer = timer("tmSendSubServer", 100, false);
    tmSubServerUserlistUpdate = timer("tmSubServerUserlistUpdate", 100, false);

    cvCM = new cPictureCanvas(QStringLiteral("cmenu.png"), m_content);
    place(cvCM, "cvCM", QRect(19, 15, 16, 16), "LT");
    cvCM->setToolTip(gApp::gAppLocalizeGet(QStringLiteral("Abbreviations")));
    stChar = new QLabel(m_content);
    place(stChar, "stChar", QRect(271, 175, 48, 14), "RB");
    stChar->setFont(gWindow::pixelFont(9));
    stChar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stChar->setStyleSheet(QStringLiteral("color: rgb(0,128,255);"));
    tbfontsmaller = new cPictureCanvas(QStringLiteral("tbfontsmaller.png"), m_content);
    place(tbfontsmaller, "tbfontsmaller", QRect(17, 44, 19, 20), "LT");
    tbfontbigger = new cPictureCanvas(QStringLiteral("tbfontbigger.png"), m_content);
    place(tbfontbigger, "tbfontbigger", QRect(17, 66, 19, 20), "LT");
    stCredits = new QLabel(m_content);
    place(stCredits, "stCredits", QRect(43, 175, 216, 14), "LB");
    stCredits->setFont(gWindow::pixelFont(9));
    stCredits->setStyleSheet(QStringLiteral("color: rgb(0,128,255);"));
    // The archive boxes carry their preferences and are never shown.
    cbArchive = new QCheckBox(m_content);
    cbArchive->setObjectName(QStringLiteral("cbArchive"));
    cbArchive->hide();
    cbArchiveSMS = new QCheckBox(m_content);
    cbArchiveSMS->setObjectName(QStringLiteral("cbArchiveSMS"));
    cbArchiveSMS->hide();
    stArchiveSMS = new QLabel(gApp::gAppLocalizeGet(QStringLiteral("Archive")), m_content);
    stArchiveSMS->setObjectName(QStringLiteral("stArchiveSMS"));
    stArchiveSMS->hide();

    tmCursorInNote = timer("tmCursorInNote", 1000, true);

    efNote = new QPlainTextEdit(m_content);
    place(efNote, "efNote", QRect(40, 14, 282, 160), "LTRB");
    // Tab moves on to the next control instead of putting a tab character into the note.
    efNote->setTabChangesFocus(true);
    // Lines wrap at the width of the field, so there is nothing to scroll to sideways and the
    // horizontal bar can stay off.
    efNote->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    efNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = efNote->palette();
    // Text and ground are both set, so a dark desktop theme cannot leave light text on white.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    efNote->setPalette(palette);
    efNote->installEventFilter(this);
    cSpellCheck::attach(efNote);

    cvAddressee = new QWidget(m_content);
    place(cvAddressee, "cvAddressee", QRect(343, 0, 257, 439), "TRB");
    // The panel lays out its own anchored children on its own resize, separately from the content
    // area, so it needs the filter as well.
    cvAddressee->installEventFilter(this);
}

void wSendNote::_CreateControls2()
{
    efSearch = new HISearchField(cvAddressee);
    place(efSearch, "efSearch", QRect(345, 15, 237, 22), "TR");
    lbUserlist = new QListWidget(cvAddressee);
    place(lbUserlist, "lbUserlist", QRect(345, 43, 237, 356), "TRB");
    lbUserlist->setFont(gWindow::pixelFont(11));
    // In this mode a plain click turns a row on or off and leaves the others as they are, so
    // several recipients can be picked without a modifier key.
    lbUserlist->setSelectionMode(QAbstractItemView::MultiSelection);
    lbUserlist->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbUserlist->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the view measure one row and use that height for all, which keeps long lists quick. It
    // holds only as long as the delegate gives every row the same size.
    lbUserlist->setUniformItemSizes(true);
    lbUserlist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_delegate = new cRecipientDelegate(this);
    lbUserlist->setItemDelegate(m_delegate);
    // Mouse presses in a scrolling view go to its viewport, not to the list widget, so a filter on
    // the list itself would miss them.
    lbUserlist->viewport()->installEventFilter(this);
    m_userlistNotice = new QLabel(lbUserlist->viewport());
    m_userlistNotice->setObjectName(QStringLiteral("m_userlistNotice"));
    m_userlistNotice->setFont(gWindow::pixelFont(11));
    m_userlistNotice->setWordWrap(true);
    m_userlistNotice->setAlignment(Qt::AlignCenter);
    // The notice lies over the rows; without this attribute it would catch the clicks meant for
    // the list under it.
    m_userlistNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A layout on the viewport keeps the notice centred and within its 12 pixel margins at any
    // list size, with no anchor record needed.
    auto *noticeLayout = new QVBoxLayout(lbUserlist->viewport());
    noticeLayout->setContentsMargins(12, 12, 12, 12);
    noticeLayout->addWidget(m_userlistNotice);
    m_userlistNotice->hide();
    stUsersSelected = new QLabel(cvAddressee);
    place(stUsersSelected, "stUsersSelected", QRect(434, 406, 145, 20), "RB");
    stUsersSelected->setFont(gWindow::pixelFont(11));
    stUsersSelected->setStyleSheet(QStringLiteral("color: rgb(0,128,255);"));
    stUserlistCut = new QLabel(cvAddressee);
    // This label covers the last 28 pixels of the list: the list ends at 43 + 356 = 399, and so
    // does the label at 371 + 28.
    place(stUserlistCut, "stUserlistCut", QRect(345, 371, 237, 28), "RB");
    stUserlistCut->setFont(gWindow::pixelFont(11));
    stUserlistCut->setWordWrap(true);
    stUserlistCut->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    stUserlistCut->hide();
    // The image word is set into the file names: "cancel" gives "silverbuttoncancelidle.png",
    // "silverbuttoncancelpressed.png" and "silverbuttoncanceldisabled.png". The idle picture also
    // serves under the mouse. The buttons take no focus, so clicking one leaves the keyboard where
    // it was.
    const auto pictureButton = [this](const char *name, QRect rect, const char *image) {
        auto *b = new cAquaButton(cvAddressee);
        b->ImageNormal = QStringLiteral("silverbutton%1idle.png").arg(QLatin1String(image));
        b->ImagePressed = QStringLiteral("silverbutton%1pressed.png").arg(QLatin1String(image));
        b->ImageMouseOver = b->ImageNormal;
        b->ImageDisabled = QStringLiteral("silverbutton%1disabled.png").arg(QLatin1String(image));
        b->IsEnabled = true;
        b->setFocusPolicy(Qt::NoFocus);
        place(b, name, rect, "RB");
        return b;
    };
    abDeselectAll = pictureButton("abDeselectAll", QRect(400, 405, 22, 22), "cancel");
    abDeselectAll->setToolTip(gApp::gAppLocalizeGet(QStringLiteral("Deselect")));
    abReload = pictureButton("abReload", QRect(377, 405, 23, 22), "reload");
    abReload->setToolTip(gApp::gAppLocalizeGet(QStringLiteral("Refresh")));
    abAdd = new cAquaBevelButton(cvAddressee);
    abAdd->Type = 20;
    abAdd->IsEnabled = true;
    abAdd->setFocusPolicy(Qt::NoFocus);
    place(abAdd, "abAdd", QRect(346, 405, 23, 22), "RB");
    cbArchiveMail = new QCheckBox(m_content);
    cbArchiveMail->setObjectName(QStringLiteral("cbArchiveMail"));
    cbArchiveMail->hide();

    cvBBar = new cWindowBottomBar(m_content);
    cvBBar->setObjectName(QStringLiteral("cvBBar"));
    cvBBar->Init(m_content);
    caNetwork = new cProgressWheel(cvBBar);
    caNetwork->setObjectName(QStringLiteral("caNetwork"));
    caNetwork->move(17, 14);
    caNetwork->hide();
    // The status line and Cancel of a send live in the footer, shown while a send runs.
    stStatus = new QLabel(cvBBar);
    stStatus->setObjectName(QStringLiteral("stStatus"));
    stStatus->setFont(gWindow::pixelFont(11));
    stStatus->setGeometry(40, 11, 217, 20);
    stStatus->hide();
    bbCancel = new QPushButton(gApp::gAppLocalizeGet(QStringLiteral("Cancel")), cvBBar);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbCancel->setFocusPolicy(Qt::NoFocus);
    bbCancel->resize(63, 22);
    bbCancel->hide();
    tbSend = new cAquaButton(cvBBar);
    tbSend->setObjectName(QStringLiteral("tbSend"));
    tbSend->ImageNormal = QStringLiteral("tbnormalsmall.png");
    tbSend->ImagePressed = QStringLiteral("tbpresssmall.png");
    tbSend->ImageMouseOver = QStringLiteral("tbrollsmall.png");
    tbSend->ImageDisabled = QStringLiteral("tbinactivesmall.png");
    tbSend->ImageIcon = QStringLiteral("tbiconsend.png");
    tbSend->IconPositionX = 6;
    tbSend->IconPositionY = 0;
    tbSend->IsEnabled = true;
    tbSend->setFocusPolicy(Qt::NoFocus);
    tbSend->setToolTip(gApp::gAppLocalizeGet(QStringLiteral("Send")));
    // At the design width this is the place the event filter works out too: 600 - 20 - 40 = 540.
    // The filter takes over from the next resize of the bar.
    tbSend->setGeometry(540, 10, 40, 23);
    // Installed once the bar's children exist, because the resize branch of the filter moves the
    // Send and Cancel buttons and the status line.
    cvBBar->installEventFilter(this);
}

// Sees events before the watched control does. Only the two key branches can return true and so
// withhold an event; everything else is looked at and passed on.
bool wSendNote::eventFilter(QObject *watched, QEvent *event)
{
    // A resize event is delivered after the new size is set, so width() and height() of the parent
    // are already the new ones when the anchors are worked out.
    if (event->type() == QEvent::Resize && (watched == m_content || watched == cvAddressee))
        layoutAnchors(static_cast<QWidget *>(watched));
    if (watched == cvBBar && event->type() == QEvent::Resize && tbSend) {
        // Works from the right edge inwards. At 600 wide, Send stands at 540, Cancel at 540 - 8 -
        // 63 = 469, and the status line is 469 - 48 = 421 wide, ending 8 pixels before Cancel. In
        // a very narrow bar the width is held at 0 instead of going negative.
        const int w = cvBBar->width();
        tbSend->move(w - 20 - tbSend->width(), 10);
        bbCancel->move(tbSend->x() - 8 - bbCancel->width(), 10);
        stStatus->setGeometry(40, 11, std::max(0, bbCancel->x() - 48), 20);
    }
    if (watched == efNote) {
        if (event->type() == QEvent::FocusIn)
            guarded("efNote_GotFocus", [this] { efNote_GotFocus(); });
        else if (event->type() == QEvent::FocusOut)
            guarded("efNote_LostFocus", [this] { efNote_LostFocus(); });
        else if (event->type() == QEvent::KeyPress) {
            // Stays false unless the handler itself asks for the key to be swallowed, so by
            // default typing reaches the note.
            bool swallow = false;
            guarded("efNote_KeyDown", [&] { swallow = efNote_KeyDown(static_cast<QKeyEvent *>(event)); });
            if (swallow)
                return true;
        } else if (event->type() == QEvent::MouseButtonPress) {
            doRefreshBug();
        }
    }
    if (watched == efMessageIDSMS) {
        if (event->type() == QEvent::FocusIn) {
            // Typing in this field stops the same timer that the date and time fields stop when
            // they get the focus.
            tmCursorInNote->stop();
        } else if (event->type() == QEvent::KeyPress) {
            bool refuse = false;
            // The handler judges the text of the key, not its code. Keys that produce no text,
            // such as the arrows, arrive there as an empty string.
            guarded("efMessageIDSMS_KeyDown",
                    [&] { refuse = efMessageIDSMS_KeyDown(static_cast<QKeyEvent *>(event)->text()); });
            if (refuse)
                return true;
        }
    }
    // The pointer is tested because the filter is already at work on other controls before the
    // list is made. The handler runs before the list has dealt with the press, so the selection it
    // finds is still the one from before the click.
    if (lbUserlist && watched == lbUserlist->viewport() && event->type() == QEvent::MouseButtonPress) {
        guarded("lbUserlist_CellClick", [this] { lbUserlist_CellClick(); });
        doRefreshBug();
    }
    return QWidget::eventFilter(watched, event);
}

void wSendNote::layoutAnchors(QWidget *parent)
{
    // Handles the direct children of one parent only; deeper ones follow when their own parent is
    // resized. Each place is worked out from the design rectangle and the growth since the design,
    // not from the current position, so repeated resizing adds up no error. A content area of 700
    // by 480 passes on a growth of 100 and 0.
    for (const Anchor &a : std::as_const(m_anchors)) {
        if (a.widget->parentWidget() != parent)
            continue;
        a.widget->setGeometry(
            a.moved(a.place, parent->width() - a.design.width(), parent->height() - a.design.height()));
    }
}

void wSendNote::bindEvents()
{
    connect(tb, &WindowToolbar::Action, this,
            [this](QAction *item) { guarded("tb_Action", [&] { tb_Action(item); }); });
    connect(ppOptions, &QStackedWidget::currentChanged, this,
            [this] { guarded("ppOptions_Change", [this] { ppOptions_Change(); }); });
    // Only the user's clicks write preferences: a change made in code writes none.
    const auto clicked = [this](QCheckBox *box, const char *tag, void (wSendNote::*handler)()) {
        // The lambda keeps the bare tag pointer, not a copy of the text, so tags must be string
        // literals or otherwise outlive the window. clicked is used rather than toggled because
        // setChecked() emits the latter as well.
        connect(box, &QCheckBox::clicked, this,
                [this, tag, handler] { guarded(tag, [&] { (this->*handler)(); }); });
    };
    clicked(cbCopySelf, "cbCopySelf_Action", &wSendNote::cbCopySelf_Action);
    clicked(cbActivateAlarm, "cbActivateAlarm_Action", &wSendNote::cbActivateAlarm_Action);
    clicked(cbReturnDeliveryReportSMS, "cbReturnDeliveryReportSMS_Action",
            &wSendNote::cbReturnDeliveryReportSMS_Action);
    clicked(cbDelivery, "cbDelivery_Action", &wSendNote::cbDelivery_Action);
    clicked(cbReturnDeliveryReport, "cbReturnDeliveryReport_Action",
            &wSendNote::cbReturnDeliveryReport_Action);
    clicked(cbDeliverySMS, "cbDeliverySMS_Action", &wSendNote::cbDeliverySMS_Action);
    clicked(cbArchive, "cbArchive_Action", &wSendNote::cbArchive_Action);
    clicked(cbArchiveSMS, "cbArchiveSMS_Action", &wSendNote::cbArchiveSMS_Action);
    clicked(cbArchiveMail, "cbArchiveMail_Action", &wSendNote::cbArchiveMail_Action);
    efMessageIDSMS->installEventFilter(this);
    // activated comes when the user picks a row, even the one already chosen; unlike
    // currentIndexChanged it stays silent when code sets the row or fills the list.
    connect(pmSpeedSMS, &QComboBox::activated, this,
            [this] { guarded("pmSpeedSMS_Change", [this] { pmSpeedSMS_Change(); }); });
    connect(pmCategory, &QComboBox::activated, this,
            [this] { guarded("pmCategory_Change", [this] { pmCategory_Change(); }); });
    connect(pmTheme, &QComboBox::activated, this,
            [this] { guarded("pmTheme_Change", [this] { pmTheme_Change(); }); });
    // The casts give the date and time fields one common type, which the braced list needs.
    for (cPartField *field :
         {static_cast<cPartField *>(tfAlarmDate), static_cast<cPartField *>(tfAlarmTime),
          static_cast<cPartField *>(tfDeliveryTime), static_cast<cPartField *>(tfDeliveryDate),
          static_cast<cPartField *>(tfDeliverySMSTime), static_cast<cPartField *>(tfDeliverySMSDate)})
        connect(field, &cPartField::GotFocus, this, [this] { tmCursorInNote->stop(); });
    const auto tick = [this](QTimer *timer, const char *tag, void (wSendNote::*handler)()) {
        connect(timer, &QTimer::timeout, this,
                [this, tag, handler] { guarded(tag, [&] { (this->*handler)(); }); });
    };
    tick(tmBonjourBrowse, "tmBonjourBrowse_Action", &wSendNote::tmBonjourBrowse_Action);
    tick(tmRefresh, "tmRefresh_Action", &wSendNote::tmRefresh_Action);
    tick(tmSubServerUserlistUpdate, "tmSubServerUserlistUpdate_Action",
         &wSendNote::tmSubServerUserlistUpdate_Action);
    tick(tmCursorInNote, "tmCursorInNote_Action", &wSendNote::tmCursorInNote_Action);
    connect(cvCM, &cPictureCanvas::MouseDown, this,
            [this](const QPoint &at) { guarded("cvCM_MouseDown", [&] { cvCM_MouseDown(at); }); });
    connect(tbfontsmaller, &cPictureCanvas::MouseDown, this,
            [this] { guarded("tbfontsmaller_MouseDown", [this] { tbfontsmaller_MouseDown(); }); });
    connect(tbfontbigger, &cPictureCanvas::MouseDown, this,
            [this] { guarded("tbfontbigger_MouseDown", [this] { tbfontbigger_MouseDown(); }); });
    connect(bbCancel, &QPushButton::clicked, this,
            [this] { guarded("bbCancel_Action", [this] { bbCancel_Action(); }); });
    connect(efNote, &QPlainTextEdit::textChanged, this, [this] { doRefreshBug(); });
    // Rows selected while a search text stands show in orange.
    connect(efSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_delegate->setSearching(!text.isEmpty());
        // The colour is a matter for the delegate while painting, and changing its flag repaints
        // nothing by itself, so the visible rows are asked to redraw here.
        lbUserlist->viewport()->update();
    });
    connect(efSearch, &HISearchField::GotFocus, this,
            [this] { guarded("efSearch_GotFocus", [this] { efSearch_GotFocus(); }); });
    connect(efSearch, &HISearchField::Cancel, this,
            [this] { guarded("efSearch_Cancel", [this] { efSearch_Cancel(); }); });
    connect(efSearch, &HISearchField::TextChanged, this,
            [this] { guarded("efSearch_TextChanged", [this] { efSearch_TextChanged(); }); });
    // Accepting the text runs the same handler as changing it; only the tag differs, so the two
    // can be told apart.
    connect(efSearch, &HISearchField::TextAccepted, this,
            [this] { guarded("efSearch_TextAccepted", [this] { efSearch_TextChanged(); }); });
    connect(lbUserlist, &QListWidget::itemSelectionChanged, this,
            [this] { guarded("lbUserlist_Change", [this] { lbUserlist_Change(); }); });
    connect(abDeselectAll, &cAquaButton::Pressed, this,
            [this] { guarded("abDeselectAll_Pressed", [this] { abDeselectAll_Pressed(); }); });
    connect(abReload, &cAquaButton::Pressed, this,
            [this] { guarded("abReload_Pressed", [this] { abReload_Pressed(); }); });
    connect(abAdd, &cAquaBevelButton::Pressed, this,
            [this] { guarded("abAdd_Pressed", [this] { abAdd_Pressed(); }); });
    connect(tbSend, &cAquaButton::Pressed, this,
            [this] { guarded("tbSend_Pressed", [this] { tbSend_Pressed(); }); });

    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });

    // The controls' own opening steps.
    tb_Open();
    efSearch->SetCancelButton(true);
    efSearch->SetDescriptiveText(gApp::gAppLocalizeGet(QStringLiteral("Search")));
    efSearch->SetSearchIcon(true);
}

void wSendNote::Event_Open()
{
    setWindowTitle(gApp::gAppLocalizeGet(QStringLiteral("Send")));
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::gWinInfoAppend(QStringLiteral("wSendNote"));
    // Each window open already moves this one 20 pixels further, inside the screen; the cascade is
    // the program's place, never stored as the window's own. A remembered frame smaller than the
    // built one (the content's design under the menu bar and the toolbar, its buttons in place now)
    // grows to it as the window shows: the cascade is worked out for that size.
    const int open = gWindow::gPrefStaggerCounter();
    const int bars =
        static_cast<QVBoxLayout *>(layout())->menuBar()->sizeHint().height() + tb->sizeHint().height();
    const QSize built(kWidth, kHeight + bars);
    gWindow::gWinCoordGet(QStringLiteral("sendnote"), this, [open, built](const QRect &remembered) {
        // Width and height are raised separately, and neither is reduced: a remembered 500 by 700
        // against a built 600 by 550 becomes 600 by 700, at the remembered corner.
        const QRect frame(remembered.topLeft(), remembered.size().expandedTo(built));
        return gWindow::WinCascade(gWindow::WinOnMainScreen(frame), 20, open);
    });
    gWindow::gPrefSetStaggerCounter(open + 1);
    // Remembers that this window has taken its step of the shared counter.
    m_counted = true;
    // The hook is optional and an empty one must not be called, hence the test.
    if (SendSources::hooks().gBonjourBrowse)
        SendSources::hooks().gBonjourBrowse();
    gicon = new cMyGrowIcon(this);
}

void wSendNote::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The same event comes when the window gains and when it loses activation, so isActiveWindow()
    // picks out the gain. A window that is closing is left out, since its list need not be built
    // again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closed)
        guarded("Event_Activate", [this] { Event_Activate(); });
}

void wSendNote::Event_Activate()
{
    update();
    // Runs at every activation, not just the first, so the recipients are rebuilt when the user
    // comes back from another window.
    doBuildUserList();
}

void wSendNote::keyPressEvent(QKeyEvent *event)
{
    // Gets here only when the control with the focus has not used Esc itself. Returning without
    // the base class leaves the event accepted, so the key goes no further.
    if (event->key() == Qt::Key_Escape) {
        closeAsked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void wSendNote::mousePressEvent(QMouseEvent *event)
{
    doRefreshBug();
    QWidget::mousePressEvent(event);
}

void wSendNote::closeEvent(QCloseEvent *event)
{
    // The window system's close box is the user's close and asks as Esc does; the program's own
    // closes (after an answer, after a send, at quit) come as events it sends and ask nothing.
    if (event->spontaneous() && !m_closed) {
        // The question can still be open when the close box is pressed again; that press is
        // refused, so a second question does not stack on the first.
        if (m_askingClose) {
            event->ignore();
            return;
        }
        // Events go on being handled while the question is up, so the window may be destroyed
        // before the answer comes. The QPointer shows this, and the function then returns without
        // touching a member.
        const QPointer<wSendNote> self(this);
        const CloseAnswer answer = askBeforeClose();
        if (!self)
            return;
        if (answer != CloseAnswer::Close) {
            // Every answer but Close keeps the window open for now. The event is refused before
            // the send begins, so the note's window is still there while doSend works.
            event->ignore();
            // The window closes after the send, unless the preferences keep it open.
            if (answer == CloseAnswer::Send)
                guarded("Send", [this] { doSend(); });
            return;
        }
    }
    if (!m_closed) {
        // Set before the closing step runs, so that a further close event during that step does
        // not start it again and openWindows() no longer lists this window. The user's answer
        // Close arrives here as well, as do the program's own closes.
        m_closed = true;
        guarded("Close", [this] { Event_Close(); });
    }
    // The base class accepts the event, and with deletion on close set, the window is then deleted
    // from the event loop.
    QWidget::closeEvent(event);
}

// Shows a warning with a single OK button. With only one button there is nothing to decide, so no
// answer is passed back, and the alert is given no parent window.
void wSendNote::doShowMessageDialog(const QString &message, const QString &explanation)
{
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    request.message = message;
    request.explanation = explanation;
    request.buttons = {gApp::gAppLocalizeGet(QStringLiteral("OK"))};
    request.parent = nullptr;
    gAlert::show(request);
}

void wSendNote::showSendStage(const QString &stage)
{
    // Changes the text only. The label starts hidden, so a stage set while it is hidden is not
    // seen until the label is shown.
    stStatus->setText(stage);
}
