/*
 * Lists the note files of a connected iPod and lets the user copy one to the desktop as a note or
 * delete it from the player. A load runs in short slices on the window's own thread: doLoadList
 * resets all load state and begins the listing, then a timer calls loadSlice until names are
 * listed, files read, entries sorted and rows inserted, and finishLoad ends it. The position
 * within these phases lives in members, so each slice resumes where the last one stopped and a new
 * load can replace a running one at any point. The buttons work on the selected row, whose roles
 * carry the file's path, its text and its deleted mark.
 */
#include "sync/wiPodSync.h"
#include "common/gAppBase.h"
#include "common/gText.h"

#include "common/FileIO.h"
#include "common/cItems.h"
#include "common/gAlert.h"
#include "common/gLBox.h"
#include "common/gWindow.h"
#include "controls/cAquaBevelButton.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"
#include "sync/giPod.h"

#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListView>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

// Takes the messages about entries left out of a load; logging rules address it by the name in
// quotes.
Q_LOGGING_CATEGORY(lcPlayerSync, "quillet.sync")

namespace {

using gWindow::pixelFont;

// The control rectangles below are given for this content size, and layoutContent measures growth
// from it.
constexpr int kContentWidth = 340;
constexpr int kContentHeight = 420;
constexpr int kRowHeight = 64;
// A note file larger than this is no note the program wrote; it is left out.
constexpr qint64 kMaxNoteFile = 1024 * 1024;
// What one load reads in all: a player full of large files must not fill the memory.
constexpr int kMaxNoteFiles = 5000;
// Both caps hold and the first one reached counts: 32 files of the full 1 MB use up the bytes long
// before the number of files matters.
constexpr qint64 kMaxLoadBytes = 32 * 1024 * 1024;
// One load slice works this long before it lets the event loop run.
constexpr int kSliceMs = 20;
// At most this many rows join the list in one slice.
constexpr int kFillRows = 500;
constexpr int kFadeSteps = 46;

// Paints a row: the list background, "TRASHED" across a deleted row, the name and the text under it.
class RowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row has the same height, which setUniformItemSizes on the list depends on.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), kRowHeight};
    }

    // The view uses one painter for all rows, so font, pen and clip are saved first and restored
    // at the end.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const bool active = (option.state & QStyle::State_Active) && (option.state & QStyle::State_Enabled);
        painter->save();
        gLBox::LBoxBackgroundPaint(*painter, cell, index.row(), selected, active);
        if (index.data(wiPodSync::DeletedRole).toString() == QLatin1String("deleted")) {
            painter->setFont(pixelFont(36));
            painter->setPen(option.palette.color(QPalette::Highlight));
            // drawText with a point takes the baseline, not the top edge. For a row of 64 this is
            // 64 - (64 - 36) / 2 = 50, which centres the 36 pixel letters roughly.
            const int baseline = cell.height() - (cell.height() - 36) / 2;
            painter->drawText(cell.left() + 13, cell.top() + baseline, gApp::gAppLocalizeGet("TRASHED"));
        }
        painter->setFont(pixelFont(11, true));
        painter->setPen(selected ? Qt::white : Qt::black);
        painter->drawText(cell.left() + 5, cell.top() + 15, index.data(Qt::DisplayRole).toString());
        painter->setFont(pixelFont(9));
        painter->setPen(selected ? QColor(Qt::white) : QColor(63, 63, 63));
        // The text starts 15 pixels in and ends 10 before the right edge: a cell of 300 leaves
        // 275. The lower bound of 0 keeps the width from turning negative in a very narrow cell.
        const QRect text(cell.left() + 15, cell.top() + 19, std::max(cell.width() - 25, 0),
                         cell.height() - 20);
        // A long note wraps to more lines than fit, and the clip keeps them out of the rows below.
        painter->setClipRect(text.intersected(cell));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          index.data(wiPodSync::TextRole).toString());
        painter->restore();
    }
};

} // namespace

// Event_Open runs when a window is made, so the first slice of the load is already done when the
// caller gets it. Showing it is left to showWindow.
wiPodSync *wiPodSync::instance()
{
    return openOrMake([] { return new wiPodSync; },
                      [](wiPodSync *window) {
                          gApp::gAppGuard(QStringLiteral("wiPodSync/E/Open"),
                                          [window] { window->Event_Open(); });
                      });
}

void wiPodSync::showWindow()
{
    wiPodSync *window = accessor();
    window->show();
    window->raise();
    window->activateWindow();
}

wiPodSync::wiPodSync() : QWidget(nullptr, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wiPodSync"));
    setWindowTitle(QStringLiteral("iPod Synchronize"));
    CreateControls();
}

wiPodSync::~wiPodSync() = default;

// Controls get fixed rectangles for the design size, and m_anchors remembers each rectangle with
// the edges it holds on to. The list must have its model before wireControls asks for its
// selection model.
void wiPodSync::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content = new QWidget(this);
    // The content widget is plain, so its resize events are caught by this window's eventFilter.
    m_content->installEventFilter(this);
    layout->addWidget(m_content, 1);

    auto place = [this](QWidget *widget, const char *name, const QRect &r, bool left, bool top, bool right,
                        bool bottom) {
        gWindow::placeControl(widget, QString::fromLatin1(name), r);
        m_anchors.append({widget, r, left, top, right, bottom});
    };

    // With case ignored and numbers compared by value, "note 2" comes before "Note 10".
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
    m_model = new QStandardItemModel(this);
    lbList = new QListView(m_content);
    lbList->setModel(m_model);
    lbList->setItemDelegate(new RowDelegate(lbList));
    lbList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbList->setSelectionMode(QAbstractItemView::SingleSelection);
    lbList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbList->setUniformItemSizes(true);
    lbList->setFont(pixelFont(11));
    place(lbList, "lbList", QRect(20, 44, 300, 322), true, true, true, true);

    auto button = [&](const char *name, int type, const QRect &r) {
        auto *b = new cAquaBevelButton(m_content);
        b->Type = type;
        b->IsEnabled = true;
        b->setFocusPolicy(Qt::NoFocus);
        place(b, name, r, true, false, false, true);
        return b;
    };
    abbAdd = button("abbAdd", 20, QRect(49, 378, 23, 22));
    abbDelete = button("abbDelete", 21, QRect(72, 378, 23, 22));
    abbReload = button("abbReload", 22, QRect(20, 378, 23, 22));

    pgbSearch = new QProgressBar(m_content);
    pgbSearch->setTextVisible(false);
    pgbSearch->setRange(0, 100);
    pgbSearch->setValue(0);
    pgbSearch->hide();
    place(pgbSearch, "pgbSearch", QRect(102, 383, 100, 12), true, false, true, true);

    stItems = new cItems(m_content);
    stItems->setFont(pixelFont(9));
    stItems->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stItems->ConnectedWith = lbList;
    place(stItems, "stItems", QRect(219, 371, 100, 11), false, false, true, true);

    tmFadeOut = new QTimer(this);
    tmFadeOut->setObjectName(QStringLiteral("tmFadeOut"));
    // With 46 steps of 5 ms the whole fade takes about a quarter of a second.
    tmFadeOut->setInterval(5);

    pmVolumes = new QComboBox(m_content);
    pmVolumes->setFont(pixelFont(11));
    place(pmVolumes, "pmVolumes", QRect(20, 14, 182, 20), true, true, false, false);

    setTabOrder(lbList, pmVolumes);

    // A single shot of 0 ms fires once pending events have been handled. Each slice starts it
    // again if work remains, which keeps the window responsive during a load.
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(0);

    layout->setMenuBar(MenuEN::instance()->newMenuBar(this));
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
    wireControls();

    // The menu bar takes its height from the window, so it is added on top. With the minimum at
    // the design size, the content has no need to shrink below its rectangles.
    const int chrome = layout->menuBar()->sizeHint().height();
    resize(kContentWidth, kContentHeight + chrome);
    setMinimumSize(kContentWidth, kContentHeight + chrome);
    setMaximumSize(32000, 32000);
}

// The lambdas keep only the pointer to the tag, so tags have to be string literals.
void wiPodSync::wireControls()
{
    auto guard = [this](const char *tag, void (wiPodSync::*handler)()) {
        return [this, tag, handler] {
            gApp::gAppGuard(QStringLiteral("wiPodSync/E/") + QLatin1String(tag),
                            [this, handler] { (this->*handler)(); });
        };
    };
    // The selection model belongs to the model set in CreateControls. Clearing that model keeps
    // the connection, while giving the list another model would lose it.
    connect(lbList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guard("lbList_Change", &wiPodSync::lbList_Change));
    connect(abbAdd, &cAquaBevelButton::Pressed, this, guard("abbAdd_Pressed", &wiPodSync::abbAdd_Pressed));
    connect(abbDelete, &cAquaBevelButton::Pressed, this,
            guard("abbDelete_Pressed", &wiPodSync::abbDelete_Pressed));
    connect(abbReload, &cAquaBevelButton::Pressed, this,
            guard("abbReload_Pressed", &wiPodSync::abbReload_Pressed));
    connect(pmVolumes, &QComboBox::currentIndexChanged, this,
            guard("pmVolumes_Change", &wiPodSync::pmVolumes_Change));
    connect(tmFadeOut, &QTimer::timeout, this, guard("tmFadeOut_Action", &wiPodSync::tmFadeOut_Action));
    connect(m_loadTimer, &QTimer::timeout, this, guard("doLoadList", &wiPodSync::loadSlice));
}

// Only reacts to the resize and passes the event on, so the content widget still handles it.
bool wiPodSync::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        layoutContent();
    return QWidget::eventFilter(watched, event);
}

// Passes on the growth since the design size: a content 400 wide gives 60, the unchanged size
// gives 0.
void wiPodSync::layoutContent()
{
    cAnchorLayout(m_anchors, m_content->width() - kContentWidth, m_content->height() - kContentHeight);
}

// initok stays false throughout, so filling the volume menu does not start a load of its own. The
// volumes come first because doLoadList reads the root they set.
void wiPodSync::Event_Open()
{
    initok = false;
    setWindowTitle(gApp::gAppLocalizeGet("iPod Synchronize"));
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::gWinInfoAppend(QStringLiteral("wiPodSync"));
    gWindow::gWinCoordGet(QStringLiteral("ipodsync"), this);
    setButtonsAvailable(false);
    doLoadVolumes();
    doLoadList();
    initok = true;
}

// Saving and clearing up happen once, even if another close event follows.
void wiPodSync::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        m_closing = true;
        gApp::gAppGuard(QStringLiteral("wiPodSync/E/Close"), [this] { Event_Close(); });
    }
    QWidget::closeEvent(event);
}

void wiPodSync::Event_Close()
{
    // Stopping the timer and clearing m_loading ends a load under way; a slice that is still
    // called returns at once.
    m_loadTimer->stop();
    tmFadeOut->stop();
    m_loading = false;
    gWindow::gWinCoordSet(QStringLiteral("ipodsync"), this);
    gWindow::gWinInfoRemove(QStringLiteral("wiPodSync"));
    Shell::instance()->doWindowsMenuRemove(this);
}

bool wiPodSync::_miCloseWindow_Action()
{
    close();
    return true;
}

void wiPodSync::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            gApp::gAppGuard(QStringLiteral("wiPodSync/E/Activate"), [this] { Event_Activate(); });
        else
            gApp::gAppGuard(QStringLiteral("wiPodSync/E/Deactivate"), [this] { Event_Deactivate(); });
    }
    QWidget::changeEvent(event);
}

// Ends a fade at any step and makes the window opaque again.
void wiPodSync::Event_Activate()
{
    tmFadeOut->stop();
    m_fadeStep = 0;
    setWindowOpacity(1.0);
}

// Starts from step 0, so a fade always begins at full opacity.
void wiPodSync::Event_Deactivate()
{
    m_fadeStep = 0;
    tmFadeOut->start();
}

void wiPodSync::tmFadeOut_Action()
{
    // 0 % to 90 % transparency in steps of 2 %.
    if (isActiveWindow()) {
        // Covers a tick that finds the window active again.
        Event_Activate();
        return;
    }
    // Step 0 gives 1.0, step 1 gives 0.98 and step 45 gives 0.10; the counter then reaches 46 and
    // the timer stops with the window still faintly visible.
    setWindowOpacity(1.0 - 0.02 * m_fadeStep);
    if (++m_fadeStep >= kFadeSteps)
        tmFadeOut->stop();
}

// abbReload is left out, as it needs no selected row. IsEnabled is a plain field, so the button
// must be told to repaint.
void wiPodSync::setButtonsAvailable(bool available)
{
    for (cAquaBevelButton *b : {abbAdd, abbDelete}) {
        b->IsEnabled = available;
        b->update();
    }
}

// Clearing and filling the menu changes its current index, which would call pmVolumes_Change. The
// flag is lowered meanwhile and then put back to its former value, so a call from Event_Open
// leaves it false.
void wiPodSync::doLoadVolumes()
{
    const bool wasInit = initok;
    initok = false;
    pmVolumes->clear();
    const QStringList roots = giPod::iPodVolumeRoots();
    // The start-up volume is never offered here.
    for (int i = 1; i < roots.size(); ++i) {
        if (giPod::iPodIsIPod(i))
            pmVolumes->addItem(giPod::iPodVolumeText(i), roots.at(i));
    }
    if (pmVolumes->count() > 0) {
        pmVolumes->setCurrentIndex(0);
        VolumeRefNum = std::max(giPod::iPodVolumeIndex(pmVolumes->currentText()), 0);
        // The root path is kept besides the index, and loading and deleting look the index up
        // again from it, since volumes may come and go in between.
        m_volumeRoot = pmVolumes->currentData().toString();
    } else {
        m_volumeRoot.clear();
    }
    initok = wasInit;
}

// Changes made by doLoadVolumes are ignored here through initok; a choice by the user loads the
// new volume at once.
void wiPodSync::pmVolumes_Change()
{
    if (!initok)
        return;
    VolumeRefNum = std::max(giPod::iPodVolumeIndex(pmVolumes->currentText()), 0);
    m_volumeRoot = pmVolumes->currentData().toString();
    doLoadList();
}

bool wiPodSync::isLoading() const
{
    return m_loading;
}

// May be called while another load runs: the timer is stopped and lists, counters and lister are
// emptied, so nothing of the old load reaches the new list.
void wiPodSync::doLoadList()
{
    QElapsedTimer clock;
    clock.start();
    m_loadTimer->stop();
    m_lister.reset();
    m_model->clear();
    lbList->setEnabled(false);
    ipodnotes.clear();
    ipodfiles.clear();
    ipodenc.clear();
    m_loadNames.clear();
    m_loadNext = 0;
    m_loadOrder.clear();
    // A negative value means the entries are not sorted yet; from 0 on it is the next row to
    // insert.
    m_fillNext = -1;
    m_loading = true;
    m_loadBytes = 0;
    m_leftOut = 0;

    const int index = giPod::iPodIndexOfRoot(m_volumeRoot);
    // A volume that is gone or fails the check ends in finishLoad too, so the list comes back
    // empty but enabled and listLoaded is still emitted.
    if (index < 0 || !giPod::iPodCheckVolume(index)) {
        finishLoad();
        return;
    }
    m_loadFolder = giPod::iPodNotesFolder(index);
    // Listed by pieces as well: a folder of thousands of files takes a while to list. The first
    // piece now, while the folder is surely the one checked.
    m_lister = std::make_unique<QDirIterator>(m_loadFolder, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                QDir::NoDotAndDotDot);
    // The number of entries is not known yet, and a range of 0 to 0 makes the bar show plain
    // activity.
    pgbSearch->setRange(0, 0);
    pgbSearch->setValue(0);
    pgbSearch->show();
    // The result can be ignored: loadSlice asks again, and a finished listing answers true at
    // once.
    listPiece(clock);
    m_loadTimer->start();
}

// Returns true once all names are collected, and on every later call as well. The clock comes from
// the caller, so listing and the work after it share one time budget.
bool wiPodSync::listPiece(const QElapsedTimer &clock)
{
    if (!m_lister)
        return true;
    while (clock.elapsed() < kSliceMs) {
        if (!m_lister->hasNext()) {
            m_lister.reset();
            pgbSearch->setRange(0, int(m_loadNames.size()));
            pgbSearch->setValue(0);
            return true;
        }
        m_lister->next();
        m_loadNames << m_lister->fileName();
    }
    return false;
}

// One slice of the load. It passes through listing, reading, sorting and inserting in that order,
// and wherever time runs out it starts the timer and returns.
void wiPodSync::loadSlice()
{
    if (!m_loading)
        return;
    QElapsedTimer clock;
    clock.start();
    if (!listPiece(clock)) {
        m_loadTimer->start();
        return;
    }
    // The position moves on before the entry is examined, so a skipped or failed file is not tried
    // again in the next slice.
    while (m_loadNext < m_loadNames.size() && clock.elapsed() < kSliceMs) {
        const QString name = m_loadNames.at(m_loadNext++);
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = QDir(m_loadFolder).filePath(name);
        const QFileInfo info(path);
        // Only plain files: a link may lead off the volume, a FIFO would never end its read.
        if (info.isSymLink() || !info.isFile()) {
            if (!QFileInfo(m_loadFolder).isDir())
                break; // the player went: told once below
            qCInfo(lcPlayerSync) << "not a note file, left out:" << name;
            continue;
        }
        // The size is tested before reading, so a huge file costs no memory. The read below gets
        // the same limit, which also covers a file that grows in between.
        if (info.size() > kMaxNoteFile) {
            qCInfo(lcPlayerSync) << "note file too large, left out:" << name << info.size();
            continue;
        }
        // The loop goes on past a file that does not fit, because a smaller one still may: with
        // 31.5 MB read, a file of 0.8 MB is left out and a later one of 0.3 MB is taken. Each one
        // left out is counted for the message in finishLoad.
        if (ipodfiles.size() >= kMaxNoteFiles || m_loadBytes + info.size() > kMaxLoadBytes) {
            ++m_leftOut;
            continue;
        }
        const FileIO::ReadResult read = FileIO::readFileBounded(path, kMaxNoteFile);
        if (!read.ok()) {
            // One bad file is skipped, but with the folder gone every further read would fail as
            // well, so the loop ends.
            if (!QFileInfo(m_loadFolder).isDir())
                break;
            qCInfo(lcPlayerSync) << "note file unreadable, left out:" << name << read.error;
            continue;
        }
        // Counts the bytes really read, which may differ from the size asked for earlier.
        m_loadBytes += read.data.size();
        const QString text = giPod::iPodNoteText(read.data);
        // The index is taken before the lists grow, so it is the place this file gets in all
        // three. Sorting later moves only these small entries, and the lists must stay equally
        // long and in reading order.
        m_loadOrder.push_back({name, int(ipodfiles.size())});
        ipodfiles << path;
        ipodnotes << text;
        ipodenc << QString();
    }
    if (m_loadNext < m_loadNames.size() && !QFileInfo(m_loadFolder).isDir()) {
        // Unplugged during the read: one line for all that was not read.
        qCWarning(lcPlayerSync) << "the iPod's notes folder went away during the read;"
                                << m_loadNames.size() - m_loadNext + 1 << "entries were not read";
        // Counts the remaining names as done, so the load moves on and lists what was read before
        // the folder went.
        m_loadNext = int(m_loadNames.size());
    }
    pgbSearch->setValue(m_loadNext);
    if (m_loadNext < m_loadNames.size()) {
        m_loadTimer->start();
        return;
    }
    // The sort cannot be interrupted, so a slice whose time is used up leaves it to the next one.
    if (clock.elapsed() >= kSliceMs) {
        m_loadTimer->start();
        return;
    }

    // Done once per load. The stable sort keeps entries that compare equal, such as "Note" and
    // "note", in the order they were listed.
    if (m_fillNext < 0) {
        // Rows in name order, case ignored, numbers by value; each row keeps its own file and text.
        std::stable_sort(m_loadOrder.begin(), m_loadOrder.end(),
                         [this](const LoadEntry &a, const LoadEntry &b) {
                             return m_collator.compare(a.name, b.name) < 0;
                         });
        m_fillNext = 0;
    }
    // The rows go in by pieces too: a model insert of thousands of rows at once holds the window.
    QList<QStandardItem *> items;
    // Time used by the sort counts too, so this slice may insert no rows at all; the next one
    // starts with a fresh clock.
    while (m_fillNext < qsizetype(m_loadOrder.size()) && items.size() < kFillRows &&
           clock.elapsed() < kSliceMs) {
        const LoadEntry &entry = m_loadOrder[size_t(m_fillNext++)];
        const int i = entry.index;
        auto *item = new QStandardItem(entry.name);
        item->setData(ipodfiles.at(i), FileRole);
        item->setData(ipodnotes.at(i), TextRole);
        item->setData(QString(), DeletedRole);
        item->setEditable(false);
        items << item;
    }
    // The model takes ownership of the items here, so nothing has to be deleted afterwards.
    if (!items.isEmpty())
        m_model->invisibleRootItem()->appendRows(items);
    if (m_fillNext < qsizetype(m_loadOrder.size())) {
        m_loadTimer->start();
        return;
    }
    m_loadOrder.clear();
    finishLoad();
}

// Every load that is not replaced or closed ends here, with or without rows. No row is selected
// afterwards, so Add and Delete are off until lbList_Change sees a selection.
void wiPodSync::finishLoad()
{
    m_loading = false;
    pgbSearch->hide();
    lbList->setEnabled(true);
    lbList->clearSelection();
    lbList->setCurrentIndex(QModelIndex());
    lbList->viewport()->update();
    stItems->Update();
    setButtonsAvailable(false);
    // The count is taken and reset before the signal, since a receiver may start another load,
    // which sets the member anew.
    const int leftOut = std::exchange(m_leftOut, 0);
    emit listLoaded();
    if (leftOut > 0) {
        qCInfo(lcPlayerSync) << leftOut << "note files left out past the load's caps";
        gAlert::message(
            gAlert::Icon::Information, gApp::gAppLocalizeGet("Not every note of the iPod was read."),
            gApp::fillIn(gApp::gAppLocalizeGet("A list holds at most ^0 notes and ^1 MB of text; ^2 "
                                               "note files were left out."),
                         {QString::number(kMaxNoteFiles), QString::number(kMaxLoadBytes / (1024 * 1024)),
                          QString::number(leftOut)}),
            this);
    }
}

// A row already deleted can still be selected but turns neither button on.
void wiPodSync::lbList_Change()
{
    stItems->Update();
    const QModelIndexList rows = lbList->selectionModel()->selectedRows();
    const bool available =
        !rows.isEmpty() && rows.first().data(DeletedRole).toString() != QLatin1String("deleted");
    setButtonsAvailable(available);
}

// Uses the text read during the load, so the file on the player is not opened again.
void wiPodSync::abbAdd_Pressed()
{
    const QModelIndexList rows = lbList->selectionModel()->selectedRows();
    if (!abbAdd->IsEnabled || rows.isEmpty())
        return;
    zOrovGlobals::zOrovCreateDesktopNote(0, rows.first().data(TextRole).toString(), QString(), QString());
    stItems->Update();
}

// Removes the file but keeps the row, marked as deleted, so the list does not jump and RowDelegate
// can write "TRASHED" across it. The next load drops it.
void wiPodSync::abbDelete_Pressed()
{
    const QModelIndexList rows = lbList->selectionModel()->selectedRows();
    if (abbDelete->IsEnabled && !rows.isEmpty()) {
        const QModelIndex row = rows.first();
        QFile file(row.data(FileRole).toString());
        // Checked again at the click: the folder may have been swapped for a link since the load.
        const bool own = giPod::iPodIsNoteFile(giPod::iPodIndexOfRoot(m_volumeRoot), file.fileName());
        // remove() is reached only if the check has passed. The message below tells the two
        // failures apart: the file's own error, or a path that is no longer a note file.
        if (own && file.remove()) {
            m_model->setData(row, QStringLiteral("deleted"), DeletedRole);
            lbList->clearSelection();
        } else {
            gAlert::message(
                gAlert::Icon::Warning, gApp::gAppLocalizeGet("The note could not be deleted from the iPod."),
                own ? file.errorString()
                    : gApp::gAppLocalizeGet("It is no longer a note file in the iPod's notes folder."),
                this);
        }
        lbList->viewport()->update();
        stItems->Update();
    }
    // Runs after a failure too: the row is then still selected, but the buttons stay off until the
    // selection changes.
    setButtonsAvailable(false);
}

void wiPodSync::abbReload_Pressed()
{
    doLoadList();
    // doLoadList usually returns with slices still to come, so the buttons go off now and not only
    // in finishLoad.
    setButtonsAvailable(false);
    stItems->Update();
}
