#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;

// What the two picture buttons share: the press, release, enter and exit handling, the pop-up
// menu, the colour chooser and the colour swatch. The faces are drawn by the subclasses.
class cPressButton : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cPressButton)

public:
    ~cPressButton() override;

    // Plain stored values: assigning one has no side effect and does not repaint.
    int Type = 0;
    bool IsDown = false;
    bool HasMenu = false;
    bool IsEnabled = false; // picks the face only; whether a click is taken is isEnabled()
    QImage Icon;            // the 17 x 14 colour swatch
    QColor IconColor = QColor(0, 0, 0);
    bool ColorPanel = false;
    int MenuOffset = 0;
    QString Caption;
    bool MouseOver = false;
    QPointer<QMenu> Menu;
    QPointer<QAction> SelectedMenuItem;

    void State(bool value);
    void Change(bool value);
    void CreateColorIcon();
    void ReInit();
    void Press();

    // Where the pop-up menu opens, in screen coordinates.
    QPoint menuPopupPoint() const;
    // The current face drawn on a transparent image of the control's size.
    QImage renderedFace();

    static QImage colorSwatch(const QColor &color);

signals:
    void MenuChanged(QAction *item);
    void Pressed();
    void Open();
    void PressingStart();
    void PressingCancel();
    void MouseEnter();
    void MouseExit();

protected:
    explicit cPressButton(QWidget *parent);

    // The subclass's reading of its flags.
    virtual bool staysDown() const = 0;
    virtual bool pressPutsUp() const = 0;
    virtual void paintFace(QPainter &painter) = 0;

    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void makeMenu();
    void releaseAt(const QPointF &position);
    void menuClosed();
    void enterHandling();
    void exitHandling();
    bool isInside(const QPointF &position) const;

    bool m_opened = false;
    bool m_pressActive = false; // a taken mouse-down waits for its release
    bool m_menuShowing = false;
    bool m_pointerInside = false; // our own tracking, since Qt holds Leave back during a press
};
