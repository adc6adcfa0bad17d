#include "controls/cPressButton.h"

#include "controls/gColorChooser.h"

#include <algorithm>

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

cPressButton::cPressButton(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_Hover, false);
    makeMenu();
}

cPressButton::~cPressButton() = default;

void cPressButton::makeMenu()
{
    if (Menu)
        Menu->deleteLater();
    Menu = new QMenu(this);
    QMenu *menu = Menu;
    connect(menu, &QMenu::triggered, this, [this, menu](QAction *item) {
        if (m_menuShowing && menu == Menu)
            SelectedMenuItem = item;
    });
    // The menu hides before it reports the chosen item, so the release step runs once both are in.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        if (m_menuShowing && menu == Menu)
            QMetaObject::invokeMethod(
                this, [this] { menuClosed(); }, Qt::QueuedConnection);
    });
}

void cPressButton::ReInit()
{
    makeMenu();
    IsDown = false;
    emit Open();
}

void cPressButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The state was set up in the constructor, so what the owner set before showing survives.
    if (!m_opened) {
        m_opened = true;
        emit Open();
    }
}

void cPressButton::State(bool value)
{
    IsDown = value;
    update();
}

void cPressButton::Change(bool value)
{
    IsDown = value;
    update();
}

void cPressButton::Press()
{
    emit Pressed();
}

QImage cPressButton::colorSwatch(const QColor &color)
{
    QImage swatch(17, 14, QImage::Format_ARGB32_Premultiplied);
    swatch.fill(Qt::transparent);
    float h = 0, s = 0, v = 0;
    color.toRgb().getHsvF(&h, &s, &v);
    if (h < 0)
        h = 0; // achromatic colours have no hue
    auto shade = [h, s](float value) {
        return QColor::fromHsvF(h, s, std::clamp(value, 0.0f, 1.0f));
    };
    QPainter painter(&swatch);
    painter.fillRect(QRect(0, 0, 17, 14), shade(v - 0.2f));
    painter.fillRect(QRect(1, 0, 15, 14), shade(v - 0.1f));
    painter.fillRect(QRect(0, 1, 17, 12), shade(v - 0.1f));
    painter.fillRect(QRect(1, 1, 15, 12), shade(v));
    return swatch;
}

void cPressButton::CreateColorIcon()
{
    Icon = colorSwatch(IconColor);
}

QPoint cPressButton::menuPopupPoint() const
{
    return mapToGlobal(QPoint(1, MenuOffset != 0 ? MenuOffset : height()));
}

QImage cPressButton::renderedFace()
{
    QImage face(size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    paintFace(painter);
    return face;
}

void cPressButton::paintEvent(QPaintEvent *)
{
    // The control is transparent where its face is: the window behind shows through.
    QPainter painter(this);
    paintFace(painter);
}

bool cPressButton::isInside(const QPointF &position) const
{
    // A point on the right or bottom edge (x = width, y = height) still counts as inside.
    return position.x() >= 0 && position.y() >= 0 && position.x() <= width() && position.y() <= height();
}

void cPressButton::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_menuShowing)
        return;
    if (pressPutsUp()) {
        IsDown = false;
        emit PressingCancel();
    } else {
        IsDown = true;
        emit PressingStart();
    }
    m_pressActive = true;
    repaint(); // the down (or up) face shows before any menu opens
    if (HasMenu && Menu) {
        SelectedMenuItem = nullptr;
        m_menuShowing = true;
        Menu->popup(menuPopupPoint());
        if (!Menu->isVisible()) // nothing to show: the menu closed at once
            menuClosed();
    }
}

void cPressButton::mouseMoveEvent(QMouseEvent *event)
{
    // Qt delivers Leave only after the press ends; run the exit and enter handling as the pointer
    // crosses the edge during the press.
    if (!m_pressActive || m_menuShowing)
        return;
    const bool inside = isInside(event->position());
    if (m_pointerInside && !inside)
        exitHandling();
    else if (!m_pointerInside && inside)
        enterHandling();
}

void cPressButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressActive || m_menuShowing)
        return; // a stray release without its press
    releaseAt(event->position());
}

void cPressButton::menuClosed()
{
    if (!m_menuShowing)
        return;
    m_menuShowing = false;
    releaseAt(mapFromGlobal(QCursor::pos()));
}

void cPressButton::releaseAt(const QPointF &position)
{
    m_pressActive = false;
    if (!isInside(position)) {
        IsDown = false;
        emit PressingCancel();
        update();
    }
    if (!IsDown && !SelectedMenuItem)
        return;
    if (!staysDown()) {
        IsDown = false;
        update();
    }
    if (HasMenu) {
        if (SelectedMenuItem)
            emit MenuChanged(SelectedMenuItem);
        return;
    }
    if (ColorPanel) {
        // The dialog runs its own event loop, in which this button's window may close and go.
        const QPointer<cPressButton> self(this);
        const std::optional<QColor> chosen =
            gColorChooser::choose(IconColor, window(), QStringLiteral("Colors"));
        if (!self)
            return;
        if (chosen) {
            IconColor = *chosen;
            CreateColorIcon();
            update();
        }
    }
    emit Pressed();
}

void cPressButton::enterHandling()
{
    m_pointerInside = true;
    MouseOver = true;
    update();
    emit MouseEnter();
}

void cPressButton::exitHandling()
{
    m_pointerInside = false;
    MouseOver = false;
    if (!HasMenu && !staysDown() && IsDown) {
        IsDown = false;
        emit PressingCancel();
    }
    update(); // every button drops its mouse-over face
    emit MouseExit();
}

void cPressButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!m_pointerInside)
        enterHandling();
}

void cPressButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_pointerInside)
        exitHandling();
}
