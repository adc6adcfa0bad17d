/*
 * Puts the preferences record, window bookkeeping, note creation and plain Qt controls behind
 * small free functions for the archive window. A control is made first, then connected to its
 * handlers, then changed through the setters. Little state is kept here: settings live in the
 * shared record, and per-control state lives in button properties or in objects owned by the
 * field.
 */
#include "archive/wNoteArchive_deps.h"

#include "app/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gGraph.h"
#include "common/gWindow.h"
#include "notes/zOrovGlobals.h"
#include "app/App.h"
#include "app/ConnectionPoints.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolButton>

namespace {

// Hands the text of each key press to a callback before the watched field sees the key. The
// callback's result is the filter's result: true swallows the press, false lets the field handle
// it.
class KeyWatcher final : public QObject
{
public:
    KeyWatcher(QObject *parent, std::function<bool(const QString &)> keyDown)
        : QObject(parent), m_keyDown(std::move(keyDown))
    {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Calling an empty std::function throws, so without a callback the event takes the base
        // class route.
        if (event->type() == QEvent::KeyPress && m_keyDown)
            return m_keyDown(static_cast<QKeyEvent *>(event)->text());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QString &)> m_keyDown;
};

} // namespace

QString ArchivePrefs::type() const
{
    return gPreferences::gPref().ArchiveType;
}
void ArchivePrefs::setType(const QString &value)
{
    // Written straight into the shared record, with no copy in this struct, so the next type()
    // from another ArchivePrefs object sees the new value.
    gPreferences::gPref().ArchiveType = value;
}
QString ArchivePrefs::font() const
{
    return gPreferences::gPref().ArchiveFont;
}
void ArchivePrefs::setFont(const QString &value)
{
    gPreferences::gPref().ArchiveFont = value;
}
int ArchivePrefs::fontSize() const
{
    return gPreferences::gPref().ArchiveFontSize;
}
void ArchivePrefs::setFontSize(int value)
{
    gPreferences::gPref().ArchiveFontSize = value;
}

QString archiveScreenFont()
{
    return gWindow::gPrefScreenFont();
}

QImage archivePicture(const QString &name)
{
    return gGraph::gGraphBundlePNG2Picture(name, 0);
}

QString archiveDate2Local(const QString &sqlDateTime, int code)
{
    return gWindow::gDate2Local(sqlDateTime, code);
}

void archivePaintRowBackground(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // Selection wins over striping: a selected row 2 gets only the strong blue. Unselected rows 0,
    // 2, 4 get the pale tint, and odd ones are left unpainted.
    if (option.state.testFlag(QStyle::State_Selected))
        painter->fillRect(option.rect, QColor(0, 117, 215));
    else if (index.row() % 2 == 0)
        painter->fillRect(option.rect, QColor(237, 243, 254));
}

int archiveMusicPlayers()
{
    const auto &count = ConnectionPoints::points().iPodVolumes;
    // No connected counter reads as zero players.
    return count ? count() : 0;
}

void archiveCreateDesktopNote(const QString &text, const QString &category)
{
    // Mode 1: the new note opens with its options dialog.
    zOrovGlobals::zOrovCreateDesktopNote(1, text, category, QString());
}

void archiveSaveToMusicPlayer(QWidget *parent, const QString &text)
{
    Q_UNUSED(parent)
    Q_UNUSED(text)
}

void archiveWindowOpened(QWidget *window)
{
    App::instance()->doWindowsMenuAppend(window);
    gWindow::gWinInfoAppend(QStringLiteral("wNoteArchive"));
    // The key must stay equal to the one in archiveWindowClosed, or the remembered frame is not
    // found again.
    gWindow::gWinCoordGet(QStringLiteral("notearchive"), window);
}

void archiveWindowClosed(QWidget *window)
{
    // The steps of archiveWindowOpened are undone in reverse order, beginning with the frame,
    // which is read from the window itself.
    gWindow::gWinCoordSet(QStringLiteral("notearchive"), window);
    gWindow::gWinInfoRemove(QStringLiteral("wNoteArchive"));
    App::instance()->doWindowsMenuRemove(window);
}

QToolButton *makePictureButton(QWidget *parent, int type, bool hasMenu)
{
    auto *button = new QToolButton(parent);
    button->setProperty("Type", type);
    // A click leaves the keyboard focus where it was, for example in the search field.
    button->setFocusPolicy(Qt::NoFocus);
    if (hasMenu)
        button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void setPictureButtonEnabled(QToolButton *button, bool enabled)
{
    // This is a dynamic property, not the widget's own enabled state, so clicks still reach the
    // handler given to connectPictureButton. The update() asks for the repaint.
    button->setProperty("IsEnabled", enabled);
    button->update();
}

void connectPictureButton(QToolButton *button, QObject *context, std::function<void()> pressed)
{
    // The lambda holds its own copy of the callback, and Qt drops the connection when context is
    // destroyed.
    QObject::connect(button, &QToolButton::clicked, context, [pressed] { pressed(); });
}

void connectMenuButton(QToolButton *button, QObject *context, std::function<void(QAction *)> chosen)
{
    // triggered reports the action chosen in the attached menu, so a menu set later through
    // setButtonMenu needs no new connection.
    QObject::connect(button, &QToolButton::triggered, context, [chosen](QAction *item) { chosen(item); });
}

void setButtonMenu(QToolButton *button, QMenu *menu)
{
    // QToolButton does not take ownership: whoever made the menu keeps it alive and deletes it.
    button->setMenu(menu);
}

QMenu *buttonMenu(QToolButton *button)
{
    return button->menu();
}

QLabel *makeItemsLabel(QWidget *parent, QListView *list)
{
    Q_UNUSED(list)
    return new QLabel(parent);
}

void updateItemsLabel(QLabel *label, int count)
{
    // The text is localised with ^0 still in it and the number goes in afterwards, so a
    // translation must keep the ^0. A count of 1 gives "1 item", 5 gives "5 items".
    if (count == 0)
        label->setText(gApp::gAppLocalizeGet(QStringLiteral("No items")));
    else
        label->setText(
            gApp::gAppLocalizeGet(count == 1 ? QStringLiteral("^0 item") : QStringLiteral("^0 items"))
                .replace(QStringLiteral("^0"), QString::number(count)));
}

QLineEdit *makeSearchField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    // connectSearchField adds its own cancel action at the trailing end, where the built-in clear
    // button would also appear.
    field->setClearButtonEnabled(false);
    return field;
}

void connectSearchField(QLineEdit *field, QObject *context, SearchHandlers handlers)
{
    // textEdited fires for the user's edits only; setSearchFieldText therefore does not set off
    // the changed handler.
    QObject::connect(field, &QLineEdit::textEdited, context, [handlers] { handlers.changed(); });
    QObject::connect(field, &QLineEdit::returnPressed, context, [handlers] { handlers.accepted(); });
    // The watcher is a child of the field and is deleted with it. As an event filter it runs
    // before the field, so keyDown comes ahead of the changed call for the same key.
    field->installEventFilter(new KeyWatcher(field, handlers.keyDown));
    auto *cancel = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QAction::triggered, context, [handlers] { handlers.cancel(); });
}

void setSearchFieldUp(QLineEdit *field, QMenu *menu, const QString &placeholder)
{
    field->setPlaceholderText(placeholder);
    // Each call adds another leading icon, so set a field up once. The lambda keeps the raw menu
    // pointer, so the menu must live as long as the icon can be clicked.
    auto *icon = field->addAction(QIcon(), QLineEdit::LeadingPosition);
    QObject::connect(icon, &QAction::triggered, field,
                     [field, menu] { menu->popup(field->mapToGlobal(QPoint(0, field->height()))); });
}

void setSearchFieldText(QLineEdit *field, const QString &text)
{
    field->setText(text);
}

QString searchFieldText(QLineEdit *field)
{
    return field->text();
}

void setSearchFieldPlaceholder(QLineEdit *field, const QString &text)
{
    field->setPlaceholderText(text);
}
