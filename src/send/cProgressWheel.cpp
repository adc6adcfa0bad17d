/*
 * Runs a timer between the show and hide events only, so a hidden wheel causes no wake-ups; each
 * tick advances m_step and repaints.
 */
#include "send/cProgressWheel.h"

#include <QPainter>
#include <QTimer>

cProgressWheel::cProgressWheel(QWidget *parent) : QWidget(parent)
{
    setFixedSize(16, 16);
    m_turn = new QTimer(this);
    // Twelve steps of 83 ms make one turn in about a second.
    m_turn->setInterval(83);
    connect(m_turn, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void cProgressWheel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void cProgressWheel::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void cProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(8, 8);
    for (int i = 0; i < 12; ++i) {
        // With m_step 3, spoke 3 has age 0 and alpha 255, spoke 2 age 1 and alpha 237, spoke 4 age
        // 11 and alpha 57.
        const int age = (m_step - i + 12) % 12;
        p.setPen(QPen(QColor(60, 60, 60, 255 - age * 18), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        p.rotate(30);
    }
}
