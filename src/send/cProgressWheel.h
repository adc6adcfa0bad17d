#pragma once

#include <QWidget>

class QTimer;

// A 16 x 16 busy wheel: twelve spokes, one brighter, turning while the wheel is shown.
class cProgressWheel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cProgressWheel)

public:
    explicit cProgressWheel(QWidget *parent = nullptr);
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_turn = nullptr;
    int m_step = 0;
};
