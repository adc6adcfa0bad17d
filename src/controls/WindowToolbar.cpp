/*
 * Sets up a fixed toolbar with captions under the icons, builds its items by style, and passes
 * presses on through the Action signal.
 */
#include "controls/WindowToolbar.h"

#include <QAction>
#include <QWidget>

WindowToolbar::WindowToolbar(QWidget *parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Keeps a right click from reaching the parent's context menu, where a main window offers to
    // hide its toolbars.
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(this, &QToolBar::actionTriggered, this, [this](QAction *item) { emit Action(item); });
}

void WindowToolbar::showEvent(QShowEvent *event)
{
    QToolBar::showEvent(event);
    // Open goes out on the first show only.
    if (!m_opened) {
        m_opened = true;
        emit Open();
    }
}

QAction *WindowToolbar::Append(const QString &name, const QString &caption, const QIcon &icon, int style,
                               const QString &helpTag)
{
    if (style == StyleFlexibleSpace) {
        // The expanding widget pushes later items to the far end.
        auto *spacer = new QWidget(this);
        spacer->setObjectName(name);
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return addWidget(spacer);
    }
    QAction *item = addAction(icon, caption);
    item->setObjectName(name);
    item->setToolTip(helpTag);
    item->setCheckable(style == StyleToggleButton);
    return item;
}
