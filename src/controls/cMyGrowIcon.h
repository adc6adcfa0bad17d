#pragma once

#include <QPointer>
#include <QSizeGrip>

// The resize handle of a window, kept at the window's bottom-right corner.
class cMyGrowIcon final : public QSizeGrip
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cMyGrowIcon)

public:
    explicit cMyGrowIcon(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_window;
};
