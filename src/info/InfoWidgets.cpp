/*
 * Builds the label and the picture canvas of the information windows, with fonts derived from the
 * application font. Both widgets take their place and name on construction; the label then reports
 * left presses, and the canvas asks for its picture by name at each paint.
 */
#include "info/InfoWidgets.h"

#include "common/gGraph.h"
#include "common/gWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace gInfo {

QFont pixelFont(int pixelSize, bool bold)
{
    return gWindow::pixelFont(QApplication::font(), pixelSize, bold);
}

} // namespace gInfo

cInfoLabel::cInfoLabel(QWidget *parent, const QString &name, const QString &text, int pixelSize, bool bold,
                       const QColor &colour, const QRect &rect, bool multiline)
    : QLabel(parent)
{
    setObjectName(name);
    // Texts from outside (a loaded version, say) never become markup or links.
    setTextFormat(Qt::PlainText);
    setFont(gInfo::pixelFont(pixelSize, bold));
    // Changing a copy of the current palette leaves its other colours as they were.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    setWordWrap(multiline);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setGeometry(rect);
    setText(text);
}

void cInfoLabel::mousePressEvent(QMouseEvent *event)
{
    // The signal goes out on the press, before the base class gets the event, so a connected slot
    // must not delete the label directly.
    if (event->button() == Qt::LeftButton)
        emit pressed();
    QLabel::mousePressEvent(event);
}

cInfoCanvas::cInfoCanvas(QWidget *parent, const QString &name, const QString &picture, const QRect &rect)
    : QWidget(parent), m_picture(picture)
{
    setFocusPolicy(Qt::NoFocus);
    gWindow::placeControl(this, name, rect);
}

void cInfoCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setClipRect(rect());
    p.drawImage(0, 0, gGraph::gGraphBundlePNG2Picture(m_picture, 0));
}
