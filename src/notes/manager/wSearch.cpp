// The find window: a search through the notes.
#include "notes/manager/wSearch.h"

#include "common/gWindow.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>

namespace {

// The field set up in CreateControls fits this size: 4 + 192 leaves 4 pixels at the right of 200,
// and 5 + 22 leaves 3 at the bottom of 30.
constexpr int kWidth = 200;
constexpr int kHeight = 30;
const QColor kBackground(209, 215, 226);

} // namespace

wSearch *wSearch::instance()
{
    return openOrMake([] { return new wSearch; }, [](wSearch *window) { window->Event_Open(); });
}

wSearch *wSearch::open()
{
    return toFront(instance());
}

wSearch::wSearch() : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("wSearch"));
    // Closing destroys the window, so a pointer to it must not be kept past a close, and the next
    // find window is a new object.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    CreateControls();
    MenuEN::instance()->installOnFixedDialog(this);
    AddMenuHandlers();
}

void wSearch::CreateControls()
{
    efSearch = new QLineEdit(this);
    efSearch->setObjectName(QStringLiteral("efSearch"));
    efSearch->setGeometry(4, 5, 192, 22);
    efSearch->setFrame(false);
    efSearch->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = efSearch->palette();
    // The field has no frame and takes the window's own colour, so the two look like one surface.
    palette.setColor(QPalette::Base, kBackground);
    palette.setColor(QPalette::Text, Qt::black);
    efSearch->setPalette(palette);
    gWindow::setPixelSize(efSearch, 13);
    // Key presses go to the focused field, not to this window; the filter lets eventFilter see
    // them first.
    efSearch->installEventFilter(this);
    // Every change of the text searches, typed, pasted, cut or deleted.
    connect(efSearch, &QLineEdit::textChanged, this, [this] {
        gApp::gAppGuard(QStringLiteral("wSearch/efSearch/TextChange"), [this] { efSearch_TextChange(); });
    });
}

void wSearch::AddMenuHandlers()
{
    Shell *app = Shell::instance();
    app->bindWindowHandler(this, QStringLiteral("miSearchSearch"),
                           [this] { return _miSearchSearch_Action(); });
    app->bindWindowHandler(this, QStringLiteral("miSearchNext"), [this] { return _miSearchNext_Action(); });
    app->bindWindowHandler(this, QStringLiteral("miCloseWindow"), [this] { return _miCloseWindow_Action(); });
}

// With no search text it returns false, so the command is left to the application's own handler.
bool wSearch::_miSearchNext_Action()
{
    // Searched here so that the window comes back above the note found.
    if (zOrovGlobals::zOrovSearchValue().isEmpty())
        return false;
    zOrovGlobals::zOrovSearchNext(zOrovGlobals::SearchFocus::StaysInFindWindow);
    keepAbove();
    return true;
}

bool wSearch::_miCloseWindow_Action()
{
    close();
    return true;
}

void wSearch::keepAbove()
{
    // The note found comes to the front without the focus; the field stays above it and keeps the
    // typing.
    raise();
    activateWindow();
}

void wSearch::Event_Open()
{
    setWindowTitle(gApp::gAppLocalizeGet(QStringLiteral("Search"), QStringLiteral("localizable")));
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::gWinInfoAppend(QStringLiteral("wSearch"));
    // Only the remembered place counts; the size is fixed.
    gWindow::gWinCoordGet(QStringLiteral("search"), this);
    // The field's area and the menu bar over it.
    setFixedSize(minimumSize());
    // Showing the last search text is not a new search.
    const QSignalBlocker blocker(efSearch);
    // Without the blocker, textChanged would run efSearch_TextChange and bring a note forward
    // merely because the window opened.
    efSearch->setText(zOrovGlobals::zOrovSearchValue());
}

// Undoes Event_Open's registrations and stores the place under the same "search" key that
// Event_Open reads. The keys must stay the same in both.
void wSearch::Event_Close()
{
    gWindow::gWinCoordSet(QStringLiteral("search"), this);
    gWindow::gWinInfoRemove(QStringLiteral("wSearch"));
    Shell::instance()->doWindowsMenuRemove(this);
}

// Returning after close() is sound because Qt defers the deletion to the event loop.
bool wSearch::efSearch_KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        close();
        return true;
    }
    return gWindow::TextFieldCommandKey(efSearch, event);
}

// A true result keeps the key from the field. handled stays false unless efSearch_KeyDown sets it,
// so ordinary typing reaches the field and changes its text.
bool wSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == efSearch && event->type() == QEvent::KeyPress) {
        bool handled = false;
        gApp::gAppGuard(QStringLiteral("wSearch/efSearch/KeyDown"),
                        [&] { handled = efSearch_KeyDown(static_cast<QKeyEvent *>(event)); });
        if (handled)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Escape, the close shortcut and miCloseWindow all arrive here through close(), so Event_Close
// runs for each, while the window still has its position to store.
void wSearch::closeEvent(QCloseEvent *event)
{
    gApp::gAppGuard(QStringLiteral("wSearch/E/Close"), [this] { Event_Close(); });
    QWidget::closeEvent(event);
}

// The text is stored first because zOrovSearchFirst is not handed it. Typing "cat" searches three
// times, for "c", "ca" and "cat". Clearing the field stores an empty text, after which
// _miSearchNext_Action declines.
void wSearch::efSearch_TextChange()
{
    zOrovGlobals::setZOrovSearchValue(efSearch->text());
    zOrovGlobals::zOrovSearchFirst(zOrovGlobals::SearchFocus::StaysInFindWindow);
    keepAbove();
}
