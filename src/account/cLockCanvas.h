#pragma once

#include <QWidget>

// The padlock of the account page: paints the closed or open padlock picture and reports a click
// (a press on it and the release, wherever the release happens).
class cLockCanvas final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cLockCanvas)

public:
    explicit cLockCanvas(QWidget *parent);
    void setLocked(bool locked);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_locked = true;
    bool m_pressed = false;
};
