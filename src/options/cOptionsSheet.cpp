/*
 * Gives a fixed-size dialog one closing path, whichever way the user leaves it. The Close Window
 * command rejects the dialog, which leads to done; a window-system close enters through closeEvent
 * first. Both run Event_Close, where a flag lets the closing steps happen once. The Close key
 * belongs to a shortcut of the sheet until installMenuBar hands it to the menu bar.
 */
#include "options/cOptionsSheet.h"

#include "common/gWindow.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTreeWidget>

// The sheet has no parent and deletes itself after closing, so it must be created with new.
cOptionsSheet::cOptionsSheet(const QString &name, const QSize &size) : QDialog(nullptr), m_name(name)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(name);
    setWindowTitle(QString());
    setFixedSize(size);
    m_closeWindow = new QShortcut(QKeySequence::Close, this);
    connect(m_closeWindow, &QShortcut::activated, this, [this] {
        gApp::gAppGuard(m_name + QStringLiteral("/E/_miCloseWindow_Action"),
                        [this] { _miCloseWindow_Action(); });
    });
    gWindow::gWinInfoAppend(m_name);
}

cOptionsSheet::~cOptionsSheet() = default;

void cOptionsSheet::installMenuBar()
{
    // The bar's own Close Window item takes the key from here on (two owners would cancel out).
    delete m_closeWindow.data();
    MenuEN::instance()->installOnFixedDialog(this);
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"), [this] {
        bool handled = true;
        gApp::gAppGuard(m_name + QStringLiteral("/E/_miCloseWindow_Action"),
                        [this, &handled] { handled = _miCloseWindow_Action(); });
        return handled;
    });
}

bool cOptionsSheet::_miCloseWindow_Action()
{
    reject();
    return true;
}

QTreeWidgetItem *cOptionsSheet::appendRow(QTreeWidget *list, int rowHeight)
{
    // One empty string gives the row one blank column; the list owns the item once it is added.
    auto *item = new QTreeWidgetItem(QStringList(QString()));
    item->setSizeHint(0, QSize(1, rowHeight));
    list->addTopLevelItem(item);
    return item;
}

void cOptionsSheet::Event_Close()
{
    if (m_closed)
        return;
    // Set before the hook runs, so a close triggered from inside sheetClosing returns at once.
    m_closed = true;
    sheetClosing();
    gWindow::gWinInfoRemove(m_name);
}

void cOptionsSheet::closeEvent(QCloseEvent *event)
{
    // QDialog's own handler rejects a visible dialog and so reaches done, where the second
    // Event_Close does nothing.
    gApp::gAppGuard(m_name + QStringLiteral("/E/Close"), [this] { Event_Close(); });
    QDialog::closeEvent(event);
}

void cOptionsSheet::keyPressEvent(QKeyEvent *event)
{
    // Close window's key that the menu bar did not take (the sheet over a blocked window may not
    // reach it) still closes the sheet.
    if (!m_closeWindow && event->matches(QKeySequence::Close)) {
        gApp::gAppGuard(m_name + QStringLiteral("/E/_miCloseWindow_Action"),
                        [this] { _miCloseWindow_Action(); });
        event->accept();
        return;
    }
    // Escape is handled in the base class, which rejects the dialog.
    QDialog::keyPressEvent(event);
}

void cOptionsSheet::done(int result)
{
    gApp::gAppGuard(m_name + QStringLiteral("/E/Close"), [this] { Event_Close(); });
    QDialog::done(result);
    // Deletion waits for the event loop because handlers of this sheet may still be on the call
    // stack; repeated requests delete it once.
    deleteLater();
}
