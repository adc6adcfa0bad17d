/*
 * Keeps one colour, paints it as three nested rounded tiles and ties the swatch to a shared panel.
 * SetColor stores the colour and goes through DisplayColorRect, which schedules a repaint and
 * emits Modified. The panel writes ProcessingColor itself and then calls DisplayColorRect, so
 * listeners hear of both kinds of change through the same signal. A click or keyboard focus binds
 * the panel, provided Panel is set.
 */
#include "controls/cCocoaColorBevel.h"

#include "controls/cCocoaColorPanel.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

cCocoaColorBevel::cCocoaColorBevel(QWidget *parent) : QWidget(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

cCocoaColorBevel::~cCocoaColorBevel() = default;

QColor cCocoaColorBevel::GetColor() const
{
    return QColor(ProcessingColor.red(), ProcessingColor.green(), ProcessingColor.blue());
}

void cCocoaColorBevel::SetColor(const QColor &c)
{
    // Rebuilt from its three channels, so any transparency in c is dropped.
    ProcessingColor = QColor(c.red(), c.green(), c.blue());
    DisplayColorRect();
}

void cCocoaColorBevel::DisplayColorRect()
{
    update();
    emit Modified();
}

// The factor is the share kept, not the share removed: 0.8 turns a channel of 101 into 80, the
// fraction being cut off. Factors above 1 can push a channel past 255.
void cCocoaColorBevel::DarkenColorByPercent(double factor, QColor &c)
{
    c = QColor(int(factor * c.red()), int(factor * c.green()), int(factor * c.blue()));
}

void cCocoaColorBevel::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    QColor outer = GetColor();
    DarkenColorByPercent(0.8, outer);
    QColor inner = GetColor();
    DarkenColorByPercent(0.9, inner);
    QPainter painter(this);
    // A swatch that cannot be changed shows its colour faintly.
    if (!isEnabled())
        painter.setOpacity(0.35);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Corner arcs of 12, 11 and 10 pixels: radii of half that.
    painter.setBrush(outer);
    painter.drawRoundedRect(QRectF(0, 0, w, h), 6, 6);
    painter.setBrush(inner);
    painter.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 5.5, 5.5);
    painter.setBrush(GetColor());
    painter.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 5, 5);
}

void cCocoaColorBevel::mousePressEvent(QMouseEvent *event)
{
    if (Panel) {
        Panel->Show();
        Panel->SetFocusOnColorBevel(this);
    }
    event->ignore(); // not taken: no drag or release follows
}

void cCocoaColorBevel::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (Panel)
        Panel->SetFocusOnColorBevel(this);
}

void cCocoaColorBevel::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Another window becoming active is the user clicking into the panel: the binding stays.
    if (Panel && event->reason() != Qt::ActiveWindowFocusReason)
        Panel->SetFocusOnColorBevel(nullptr);
}
