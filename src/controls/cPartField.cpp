/*
 * Makes a read-only line edit whose text is selected one whole part at a time. Gaining focus
 * rebuilds with firstPart(), a left click with the part under the mouse, and losing focus with 0,
 * meaning no part. selectPart and selectRange set the highlight, while SelChange snaps other
 * selection changes back to a whole part. They share assigningSelection, which has to be raised
 * around the field's own selection changes, or SelChange would react to them.
 */
#include "controls/cPartField.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// The blank QLineEdit keeps on either side of its text, inside the contents.
constexpr int kLineEditMargin = 2;

} // namespace

cPartField::cPartField(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::selectionChanged, this, &cPartField::SelChange);
    connect(this, &QLineEdit::cursorPositionChanged, this, &cPartField::SelChange);
}

// The named keys are matched first because arrows carry no text. Other keys give their first
// UTF-16 unit, and a key without text gives 0.
int cPartField::keyCodeOf(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab: return KeyTab;
    case Qt::Key_Left: return KeyLeft;
    case Qt::Key_Right: return KeyRight;
    case Qt::Key_Up: return KeyUp;
    case Qt::Key_Down: return KeyDown;
    default: break;
    }
    const QString text = event->text();
    return text.isEmpty() ? 0 : int(text.at(0).unicode());
}

void cPartField::selectRange(int start, int length)
{
    // The earlier value is restored instead of false, since selectPart calls this with the guard
    // already up.
    const bool saved = assigningSelection;
    assigningSelection = true;
    if (length > 0) {
        setSelection(start, length);
    } else {
        deselect();
        setCursorPosition(start);
    }
    assigningSelection = saved;
}

void cPartField::selectPart(int part)
{
    const bool saved = assigningSelection;
    assigningSelection = true;
    if (HasFocus && part >= 1 && part <= 3)
        selectRange(partStart(part), partLength(part));
    else
        selectRange(0, 0);
    setSelectedPart(HasFocus ? part : 0);
    assigningSelection = saved;
}

void cPartField::keepRoomFor(const QStringList &widest)
{
    if (widest == m_widest)
        return;
    m_widest = widest;
    keepRoom();
}

void cPartField::keepRoom()
{
    if (m_widest.isEmpty())
        return;
    const QFontMetrics metrics(font());
    // Digits can differ in width, so each sample is measured with its digits replaced by the
    // widest one: if that is 0, "12:59" is measured as "00:00".
    QChar digit = QLatin1Char('0');
    for (char c = '1'; c <= '9'; ++c) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(digit))
            digit = QLatin1Char(c);
    }
    int text = 0;
    // Copied by value: the digits are overwritten, and m_widest has to stay intact for the next
    // font or style change.
    for (QString sample : std::as_const(m_widest)) {
        for (QChar &c : sample) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                c = digit;
        }
        text = std::max(text, metrics.horizontalAdvance(sample));
    }
    // What the style draws around the text (frame and padding), as it lays the line out.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // With 6 pixels around the contents and text 50 wide, the minimum becomes 6 + 4 + 50 + 1 = 61.
    const int around = option.rect.width() - contents.width() + margins.left() + margins.right();
    // One pixel more for the caret after the last character.
    setMinimumWidth(around + 2 * kLineEditMargin + text + 1);
}

void cPartField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        keepRoom();
}

void cPartField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        emit Open();
    }
}

void cPartField::keyPressEvent(QKeyEvent *event)
{
    // A true result means the key is used up, so QLineEdit does not see it.
    if (keyDown(keyCodeOf(event), event->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool cPartField::focusNextPrevChild(bool next)
{
    // Tab reaches the field here, before Qt moves the focus on.
    if (next && HasFocus && hasFocus() && keyDown(KeyTab, QStringLiteral("\t")))
        return true;
    // Backward moves come here, as does a Tab that keyDown turns down, so focus can still leave
    // the field.
    return QLineEdit::focusNextPrevChild(next);
}

void cPartField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (!HasFocus)
        setFocus(Qt::MouseFocusReason);
    rebuild(partAt(cursorPositionAt(event->position().toPoint())));
    event->accept();
}

void cPartField::mouseMoveEvent(QMouseEvent *event)
{
    event->accept(); // no drag selection: parts are chosen whole
}

void cPartField::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void cPartField::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void cPartField::focusInEvent(QFocusEvent *event)
{
    HasFocus = true;
    const bool saved = assigningSelection;
    // The base handler may change the selection on its own; the guard keeps SelChange out until
    // rebuild picks the part.
    assigningSelection = true;
    QLineEdit::focusInEvent(event);
    assigningSelection = saved;
    rebuild(firstPart());
    emit GotFocus();
}

void cPartField::focusOutEvent(QFocusEvent *event)
{
    HasFocus = false;
    const bool saved = assigningSelection;
    assigningSelection = true;
    QLineEdit::focusOutEvent(event);
    assigningSelection = saved;
    rebuild(0);
    emit LostFocus();
}

void cPartField::SelChange()
{
    if (assigningSelection)
        return;
    if (!HasFocus) {
        selectRange(0, 0);
        setSelectedPart(0);
        return;
    }
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int part = partAt(start);
    setSelectedPart(part);
    const int targetStart = part ? partStart(part) : 0;
    const int targetLength = part ? partLength(part) : 0;
    const int currentStart = start;
    const int currentLength = hasSelectedText() ? selectionLength() : 0;
    // Corrects only a real difference, and selectRange raises the guard, so the correction does
    // not call back into this method's work.
    if (currentStart != targetStart || currentLength != targetLength)
        selectRange(targetStart, targetLength);
}
