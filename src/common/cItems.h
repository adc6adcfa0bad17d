#pragma once

#include <QLabel>
#include <QPointer>

class QAbstractItemView;

// A label under a list that shows how many rows the list holds ("No items", "1 item",
// "12 items"). It counts when it is first shown and whenever its window calls Update; it ignores
// clicks, keys, drags, the wheel and context menus.
class cItems final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cItems)

public:
    explicit cItems(QWidget *parent = nullptr);

    // The list whose rows are counted; the window sets it, usually in its handler of Open.
    QPointer<QAbstractItemView> ConnectedWith;

    // Shows the current row count. Without ConnectedWith the label is emptied and a
    // NilObjectException is thrown.
    void Update();

signals:
    // Raised at the first show, before the first Update.
    void Open();

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool m_opened = false;
};
