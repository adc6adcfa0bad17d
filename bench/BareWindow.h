#pragma once

#include <QPainter>
#include <QWidget>

// The floor the note windows are measured against: a frameless, translucent tool window that
// draws nothing but a fill.
class BareWindow final : public QWidget
{
public:
    BareWindow()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), QColor(255, 236, 140, 230));
    }
};
