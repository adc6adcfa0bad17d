#pragma once

#include <QLineEdit>

// What the date and the time field share: a read-only line whose text the field rebuilds itself,
// changed part by part from the keyboard; a click or a caret move selects the part it lands in.
class cPartField : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cPartField)

public:
    bool HasFocus = false;

    // Character codes of the keys the fields act on, as the keyboard delivers them.
    enum KeyCode
    {
        KeyTab = 9,
        KeyLeft = 28,
        KeyRight = 29,
        KeyUp = 30,
        KeyDown = 31
    };
    // The key code a key event stands for (0 for none).
    static int keyCodeOf(const QKeyEvent *event);

signals:
    void Open();
    void GotFocus();
    void LostFocus();

protected:
    explicit cPartField(QWidget *parent);

    // Rebuilds the text and selects the given part (the subclass's codes; 0 none).
    virtual void rebuild(int part) = 0;
    // The part at a character position, 0 for none.
    virtual int partAt(int position) const = 0;
    virtual int partStart(int part) const = 0;
    virtual int partLength(int part) const = 0;
    // The part that focus selects.
    virtual int firstPart() const = 0;
    // A key by its character code; true when handled.
    virtual bool keyDown(int code, const QString &text) = 0;
    virtual void setSelectedPart(int part) = 0;

    // Selects exactly [start, start + length), or puts the caret at 0 with nothing selected.
    void selectRange(int start, int length);
    // Selects a part after a rebuild, or nothing without the focus.
    void selectPart(int part);
    // Keeps the field at least as wide as the widest of these texts needs to show whole (each
    // digit stands for the font's widest digit): a window lays it out narrower than its locale's
    // form may need, at any font size.
    void keepRoomFor(const QStringList &widest);

    bool assigningSelection = false;

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *event) override;

private:
    void SelChange();
    void keepRoom();

    bool m_opened = false;
    QStringList m_widest;
};
