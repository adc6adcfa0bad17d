// The note's commands: keys, the contextual menu, and the removal, reply and server roads they
// share.
#include "common/gAppBase.h"
#include "common/gText.h"
#include "notes/window/wNote.h"

#include "common/gAlert.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/window/gContextualMenus.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/NoteServers.h"
#include "shell/gApp.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QUrl>

namespace {

// An item of the note's menu; keys: the key the note window answers with the same command
// (Event_KeyDown), shown beside the item.
QAction *newItem(QMenu *menu, const char *key, const char *tag, const QKeySequence &keys = {})
{
    QAction *item = gApp::gAppNewMenuItem(gApp::gAppLocalizeGet(key), QString::fromLatin1(tag), menu);
    if (!keys.isEmpty()) {
        // Shown only: the note window answers the key itself (Event_KeyDown), and the shortcut of
        // an item in a menu of its own is never active, so it takes no key from the window.
        item->setShortcut(keys);
        item->setShortcutContext(Qt::WidgetShortcut);
        item->setShortcutVisibleInContextMenu(true);
    }
    menu->addAction(item);
    return item;
}

QKeySequence ctrl(Qt::Key key, Qt::KeyboardModifiers more = {})
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | more, key));
}

bool iPodConnected()
{
    const auto &count = ConnectionPoints::points().iPodVolumes;
    return count && count() > 0;
}

// Separators, field marks and record marks cannot travel inside a packed server value.
} // namespace

// ---- keys ----

void wNote::keyPressEvent(QKeyEvent *event)
{
    bool taken = false;
    gApp::gAppGuard(QStringLiteral("wNote/E/KeyDown"),
                    [&] { taken = Event_KeyDown(event->key(), event->modifiers()); });
    if (taken)
        event->accept();
    else
        NoteWindowBase::keyPressEvent(event);
}

bool wNote::Event_KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!Note)
        return false;
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool option = modifiers.testFlag(Qt::AltModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);

    if (!command && !option) {
        if (shift) {
            if (key == Qt::Key_Backtab || key == Qt::Key_Tab) {
                zOrovGlobals::zOrovShowPrevious(Note->ID);
                return true;
            }
            // The contextual menu's key besides the Menu key (which Qt turns into the menu's event
            // itself); it opens once this key's handling has returned.
            if (key == Qt::Key_F10) {
                QCoreApplication::postEvent(this, new QContextMenuEvent(QContextMenuEvent::Keyboard,
                                                                        keyboardMenuPlace(),
                                                                        mapToGlobal(keyboardMenuPlace())));
                return true;
            }
            return false;
        }
        switch (key) {
        case Qt::Key_Left: zOrovGlobals::zOrovShowPreviousLayer(Layer); return true;
        case Qt::Key_Right: zOrovGlobals::zOrovShowNextLayer(Layer); return true;
        case Qt::Key_Up: zOrovGlobals::zOrovShowPrevious(Note->ID); return true;
        case Qt::Key_Down:
        case Qt::Key_Tab: zOrovGlobals::zOrovShowNext(Note->ID); return true;
        default: return false;
        }
    }

    if (command && !option && !shift) {
        switch (key) {
        case Qt::Key_Up: DoNoteCollapse(); return true;
        case Qt::Key_Down: DoNoteExpand(); return true;
        case Qt::Key_Backspace:
            // Pressed by habit (it deletes a word elsewhere): asked as the menu's Delete... asks.
            if (!Note->Locked)
                DoAsk2Delete();
            return true;
        case Qt::Key_D:
            if (!Note->Locked)
                takeOffServer();
            return true;
        case Qt::Key_Slash:
            DoReset();
            DoRepos();
            return true;
        case Qt::Key_BracketRight: DoResetAlarm(); return true;
        case Qt::Key_Period:
            Note->IsNew = !Note->IsNew;
            DoRedraw();
            zOrovGlobals::zOrovUnreadChanged();
            return true;
        case Qt::Key_I: DoSend2iPod(); return true;
        case Qt::Key_J:
            Note->Locked = !Note->Locked;
            DoRedraw();
            DoLockUnlock();
            return true;
        case Qt::Key_Y:
            if (!Note->Locked)
                deleteByOrigin(true);
            return true;
        case Qt::Key_F: forward(); return true;
        case Qt::Key_E: DoShowNoteOptions(0); return true;
        case Qt::Key_R: reply(false); return true;
        default: return false;
        }
    }

    if (command && option && !shift) {
        // Option-R types the registered sign; here the key itself counts.
        if (key == Qt::Key_R || key == Qt::Key_registered) {
            if (gText::gTextSame(Note->Origin, "R") || gText::gTextSame(Note->Origin, "S") ||
                gText::gTextSame(Note->Origin, "L")) {
                reply(true);
                return true;
            }
        }
        return false;
    }

    if (option && !command) {
        const int step = shift ? 10 : 1;
        switch (key) {
        case Qt::Key_Left: nudge(-step, 0); return true;
        case Qt::Key_Right: nudge(step, 0); return true;
        case Qt::Key_Up: nudge(0, -step); return true;
        case Qt::Key_Down: nudge(0, step); return true;
        default: return false;
        }
    }
    return false;
}

// ---- shared roads ----

void wNote::deleteByOrigin(bool archive)
{
    removeNote(Note, archive, this);
}

bool wNote::removeNote(const std::shared_ptr<cNote> &record, bool archive, QWidget *alertParent)
{
    if (!record)
        return false;
    // An archived note must be in the archive before it leaves the desktop: a failed write, or a
    // note the archive keeps no row for, keeps the note.
    if (archive && !zOrovGlobals::zOrov2Archive(record)) {
        // A failed write was told already, with its reason; a note the archive keeps no row for is
        // told here. One alert either way.
        const bool archivable =
            gText::gTextSame(record->Origin, "H") || gText::gTextSame(record->Origin, "R") ||
            gText::gTextSame(record->Origin, "S") || gText::gTextSame(record->Origin, "L");
        if (!archivable)
            gAlert::message(gAlert::Icon::Warning,
                            gApp::gAppLocalizeGet("The note could not be archived, so it was not deleted."),
                            QString(), alertParent);
        return false;
    }
    if (gText::gTextSame(record->Origin, "S"))
        NoteServers::iServerDeleteNote(record->ID);
    else if (gText::gTextSame(record->Origin, "L"))
        NoteServers::gQLSServerDeleteNote(record->ID);
    else
        zOrovGlobals::zOrovDeleteOne(record->ID, true, record->Origin);
    return true;
}

void wNote::takeOffServer()
{
    if (gText::gTextSame(Note->Origin, "S")) {
        NoteServers::iServerCommandPut(QStringLiteral("deletenote"), Note->ID);
        Note->Origin = QStringLiteral("H");
        DoRedraw();
    }
    if (gText::gTextSame(Note->Origin, "L")) {
        NoteServers::gQLSServerCommandPut(QStringLiteral("deletenote"), Note->ID);
        Note->Origin = QStringLiteral("H");
        DoRedraw();
    }
}

QString wNote::replyText() const
{
    return Note->Message + QStringLiteral("\n-");
}

bool wNote::replyOpensOptions() const
{
    return gText::gTextSame(Note->Origin, "H") ||
           ((gText::gTextSame(Note->Origin, "S") || gText::gTextSame(Note->Origin, "L")) && !Note->OnServer);
}

void wNote::reply(bool andDelete)
{
    if (andDelete) {
        gApp::gAppSendNewNote(Note->replyRecipient(), Note->Origin, replyText(), Note->ID, 1);
        return;
    }
    if (replyOpensOptions()) {
        DoShowNoteOptions(0);
        return;
    }
    gApp::gAppSendNewNote(Note->replyRecipient(), Note->Origin, replyText(), QString(), 1);
}

void wNote::forward()
{
    gApp::gAppSendNewNote(QString(), Note->Origin, replyText(), QString(), 2);
}

void wNote::themeAndCategoryReport()
{
    if (!Note->OnServer)
        return;
    const QString value = gText::gTextWithoutSeparators(Note->ID) + QChar(4) +
                          gText::gTextWithoutSeparators(Note->Theme) + QChar(4) +
                          gText::gTextWithoutSeparators(Note->Category);
    if (gText::gTextSame(Note->Origin, "S"))
        NoteServers::iServerCommandPut(QStringLiteral("changethemegroup"), value);
    else if (gText::gTextSame(Note->Origin, "L"))
        NoteServers::gQLSServerCommandPut(QStringLiteral("changethemegroup"), value);
}

// ---- contextual menu ----

QPoint wNote::keyboardMenuPlace() const
{
    return rect().center();
}

void wNote::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard the menu opens on the note, wherever the pointer stands.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(keyboardMenuPlace())
                                                                     : event->globalPos();
    gApp::gAppGuard(QStringLiteral("wNote/E/ConstructContextualMenu"), [&] {
        QMenu menu(this);
        if (!Event_ConstructContextualMenu(&menu))
            return;
        QPointer<wNote> self(this);
        QAction *chosen = menu.exec(at);
        if (chosen && self)
            gApp::gAppGuard(QStringLiteral("wNote/E/ContextualMenuAction"),
                            [&] { self->Event_ContextualMenuAction(chosen); });
    });
    event->accept();
}

bool wNote::Event_ConstructContextualMenu(QMenu *base)
{
    zOrovGlobals::zOrovDimOverlayOff(true);
    const wNoteServices &hooks = wNoteHooks();
    if (!Note->Files.isEmpty())
        base->addMenu(DoBuildMenuFB(base));
    if (Note->Message.contains(QStringLiteral("://")))
        base->addMenu(DoBuildMenuURL(base));
    if (hooks.gCMBuildCategories) {
        if (QMenu *menu = hooks.gCMBuildCategories(Note->Category)) {
            menu->setParent(base, menu->windowFlags());
            base->addMenu(menu);
        }
    }
    if (hooks.gCMBuildThemes) {
        if (QMenu *menu = hooks.gCMBuildThemes(Note->Theme)) {
            menu->setParent(base, menu->windowFlags());
            base->addMenu(menu);
        }
    }
    const bool locked = Note->Locked;
    const bool empty = gText::gTextSame(Theme.stickytype, "Empty");
    const bool elsewhere = gText::gTextSame(Note->Origin, "R") || gText::gTextSame(Note->Origin, "S") ||
                           gText::gTextSame(Note->Origin, "L");
    const bool served = gText::gTextSame(Note->Origin, "S") || gText::gTextSame(Note->Origin, "L");
    if (!locked) {
        base->addSeparator();
        newItem(base, "Delete...", "Delete", ctrl(Qt::Key_Backspace));
        newItem(base, "Archive", "Archive", ctrl(Qt::Key_Y));
        newItem(base, "Trash", "Trash");
    }
    base->addSeparator();
    newItem(base, "Edit...", "Edit", ctrl(Qt::Key_E));
    // Commands that need the send window are offered only where it exists or where they open the
    // note's own options instead.
    const bool send = gApp::gAppSendWindowAvailable();
    newItem(base, "Reply...", "Reply", ctrl(Qt::Key_R))->setEnabled(send || replyOpensOptions());
    // The key replies and deletes only a note that came from someone; for the others the item
    // opens the note's options.
    if (!locked)
        newItem(base, "Reply and delete...", "Reply and delete",
                elsewhere ? ctrl(Qt::Key_R, Qt::AltModifier) : QKeySequence())
            ->setEnabled(send || !elsewhere);
    newItem(base, "Forward...", "Forward", ctrl(Qt::Key_F))->setEnabled(send);
    if (iPodConnected())
        newItem(base, "To iPod...", "To iPod", ctrl(Qt::Key_I));
    base->addSeparator();
    newItem(base, "Alarm...", "Alarm");
    // The menu bar's Print... key reaches the note in front (MenuEN's key filter).
    const QAction *print = MenuEN::instance()->item(QStringLiteral("miPrint"));
    newItem(base, "Print...", "Print", print ? print->shortcut() : QKeySequence());
    if (locked)
        newItem(base, "Unlock", "Unlock", ctrl(Qt::Key_J));
    else
        newItem(base, "Lock", "Lock", ctrl(Qt::Key_J));
    newItem(base, "Reset", "Reset", ctrl(Qt::Key_Slash));
    if (!empty && Note->Collapsed)
        newItem(base, "Expand", "Expand", ctrl(Qt::Key_Down));
    if (!empty && !Note->Collapsed)
        newItem(base, "Collapse", "Collapse", ctrl(Qt::Key_Up));
    // The key takes a server note off its server, as the item does, while the note is unlocked.
    if (Note->OnServer)
        newItem(base, "Make local", "Make local", served && !locked ? ctrl(Qt::Key_D) : QKeySequence());
    if (!Note->Files.isEmpty())
        newItem(base, "Remove files", "Remove files");
    return true;
}

bool wNote::Event_ContextualMenuAction(QAction *item)
{
    if (!item || !Note)
        return true;
    const QString tag = item->data().toString();
    // A category or theme item stands for its stored name, which its shown text may escape.
    const QString text = gContextualMenus::gCMItemValue(item);
    const wNoteServices &hooks = wNoteHooks();
    auto is = [&](const char *name) {
        return gText::gTextSame(tag, name);
    };

    if (is("CMFB")) {
        // The item's text is the file's path; refuse what could start a program.
        if (!QFileInfo::exists(text))
            return true;
        if (isApplication(text)) {
            if (hooks.beep)
                hooks.beep();
            return true;
        }
        if (hooks.openUrl)
            hooks.openUrl(QUrl::fromLocalFile(text));
    } else if (is("CMURL")) {
        if (isOpenableLink(text) && hooks.openUrl)
            hooks.openUrl(QUrl(text, QUrl::StrictMode));
    } else if (is("CMCategories")) {
        Note->Category = text;
        Note->Save();
        zOrovGlobals::zOrovSetCategory();
        themeAndCategoryReport();
    } else if (is("CMThemes")) {
        Note->Manual = false;
        Note->Theme = text;
        Note->Save();
        DoReset();
        zOrovGlobals::zOrovSort();
        themeAndCategoryReport();
    } else if (is("Delete")) {
        DoAsk2Delete();
    } else if (is("Archive")) {
        deleteByOrigin(true);
    } else if (is("Trash")) {
        deleteByOrigin(false);
    } else if (is("To iPod")) {
        if (iPodConnected())
            DoSend2iPod();
    } else if (is("Reply")) {
        reply(false);
    } else if (is("Reply and delete")) {
        if (gText::gTextSame(Note->Origin, "R") || gText::gTextSame(Note->Origin, "S") ||
            gText::gTextSame(Note->Origin, "L"))
            reply(true);
        else
            DoShowNoteOptions(0);
    } else if (is("Forward")) {
        gApp::gAppSendNewNote(QString(), QString(), replyText(), QString(), 2);
    } else if (is("Edit")) {
        DoShowNoteOptions(0);
    } else if (is("Alarm")) {
        DoShowNoteOptions(1);
    } else if (is("Print")) {
        if (hooks.gPrintNote)
            hooks.gPrintNote(Note);
    } else if (is("Reset")) {
        DoReset();
        DoRepos();
    } else if (is("Lock")) {
        Note->Locked = true;
        DoRedraw();
        DoLockUnlock();
    } else if (is("Unlock")) {
        Note->Locked = false;
        DoRedraw();
        DoLockUnlock();
    } else if (is("Make local")) {
        if (gText::gTextSame(Note->Origin, "S"))
            NoteServers::iServerCommandPut(QStringLiteral("deletenote"), Note->ID);
        else if (gText::gTextSame(Note->Origin, "L"))
            NoteServers::gQLSServerCommandPut(QStringLiteral("deletenote"), Note->ID);
        Note->Origin = QStringLiteral("H");
        DoRedraw();
    } else if (is("Collapse")) {
        DoNoteCollapse();
    } else if (is("Expand")) {
        DoNoteExpand();
    } else if (is("Remove files")) {
        Note->Files.clear();
        CalcTotalHeight = 0;
        DoRedraw();
        DoRepos();
    }
    return true;
}

// ---- links ----

QStringList wNote::linksIn(const QString &message)
{
    QString text = message + QLatin1Char(' ');
    for (QChar c : {QChar(9), QChar(10), QChar(12), QChar(13), QChar(u'<'), QChar(u'>')})
        text.replace(c, QLatin1Char(' '));
    static const char *const schemes[] = {"http://", "smb://", "afp://", "https://", "ftp://", "mailto:"};
    QStringList links;
    const QStringList words = text.split(QLatin1Char(' '));
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString &word = words.at(i);
        for (const char *scheme : schemes) {
            if (word.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
                links << word;
                break;
            }
        }
    }
    return links;
}

bool wNote::isOpenableLink(const QString &word)
{
    // Words of other people's notes: only a well-formed address of the offered schemes opens.
    const QUrl url(word, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("ftp"),  QStringLiteral("smb"),
                                        QStringLiteral("afp"),  QStringLiteral("mailto")};
    return schemes.contains(url.scheme().toLower()) && linksIn(word).size() == 1;
}

QMenu *wNote::DoBuildMenuURL(QWidget *parent)
{
    auto *menu = new QMenu(gApp::gAppLocalizeGet("Select URL..."), parent);
    for (const QString &link : linksIn(Note->Message))
        menu->addAction(gApp::gAppNewMenuItem(link, QStringLiteral("CMURL"), menu));
    return menu;
}
