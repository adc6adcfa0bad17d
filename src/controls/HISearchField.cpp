/*
 * Extends a line edit with two inner buttons and turns its Qt events into signals for an owner.
 * The search button pops up the attached menu, and the choice comes back as MenuItemSelected; the
 * cancel button just emits Cancel. m_menu starts as a wrapper around no menu and SetMenu replaces
 * it, so only the menu inside needs a null check. The selection accessors let start and length be
 * set separately, though QLineEdit takes them together.
 */
#include "controls/HISearchField.h"

#include "common/gAppBase.h"
#include "controls/MacMenu.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {

// The magnifier and the cancel button, drawn to suit the field's height.
QIcon magnifierIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 3));
    painter.drawEllipse(QRectF(5, 5, 15, 15));
    painter.setPen(QPen(QColor(90, 90, 90), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(19, 19), QPointF(26, 26));
    return QIcon(pixmap);
}

QIcon cancelIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 150, 150));
    painter.drawEllipse(QRectF(4, 4, 24, 24));
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(11, 11), QPointF(21, 21));
    painter.drawLine(QPointF(21, 11), QPointF(11, 21));
    return QIcon(pixmap);
}

} // namespace

HISearchField::HISearchField(QWidget *parent)
    : QLineEdit(parent), m_menu(std::make_unique<MacMenu>(static_cast<QMenu *>(nullptr)))
{
    setPlaceholderText(QStringLiteral("Descriptive Text"));
    // Named, so a screen reader reads the buttons beside the text as what they do.
    m_searchAction = new QAction(magnifierIcon(), gApp::gAppLocalizeGet("Search options"), this);
    m_searchAction->setObjectName(QStringLiteral("searchAction"));
    addAction(m_searchAction, QLineEdit::LeadingPosition);
    m_searchAction->setVisible(false); // after adding, so the button beside the text follows it
    m_cancelAction = new QAction(cancelIcon(), gApp::gAppLocalizeGet("Clear"), this);
    m_cancelAction->setObjectName(QStringLiteral("cancelAction"));
    addAction(m_cancelAction, QLineEdit::TrailingPosition);
    m_cancelAction->setVisible(false);

    connect(m_searchAction, &QAction::triggered, this, [this] { popUpMenu(); });
    connect(m_cancelAction, &QAction::triggered, this, [this] { emit Cancel(); });
    // textEdited fires for the user's edits only, which keeps SetText silent; the cancel button
    // listens to textChanged below, so it follows text set in code too.
    connect(this, &QLineEdit::textEdited, this, [this] { emit TextChanged(); });
    connect(this, &QLineEdit::returnPressed, this, [this] { emit TextAccepted(); });
    connect(this, &QLineEdit::textChanged, this, [this] { updateCancelVisibility(); });
}

HISearchField::~HISearchField() = default;

void HISearchField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    if (!m_opened) {
        // Set before the signal, so a slot that hides and shows the field again does not raise a
        // second Open.
        m_opened = true;
        emit Open();
    }
}

void HISearchField::SetCancelButton(bool on)
{
    m_cancelButton = on;
    updateCancelVisibility();
}

void HISearchField::updateCancelVisibility()
{
    m_cancelAction->setVisible(m_cancelButton && !text().isEmpty());
}

void HISearchField::SetSearchIcon(bool on)
{
    m_searchIcon = on;
    m_searchAction->setVisible(on);
}

int HISearchField::SelStart() const
{
    // Without a selection selectionStart() is -1, so the cursor position stands in for it.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void HISearchField::SetSelStart(int start)
{
    // The length is kept while the start moves: in a long enough text, 3 characters selected from
    // 2 become 3 characters from 5 after SetSelStart(5).
    const int length = SelLength();
    if (length > 0)
        setSelection(start, length);
    else
        setCursorPosition(start);
}

int HISearchField::SelLength() const
{
    return hasSelectedText() ? selectionLength() : 0;
}

void HISearchField::SetSelLength(int length)
{
    // Read before deselect(), which leaves the cursor where it was. With 2 to 5 selected and the
    // cursor at 5, a length of 0 puts the cursor at 2.
    const int start = SelStart();
    if (length > 0) {
        setSelection(start, length);
    } else {
        deselect();
        setCursorPosition(start);
    }
}

void HISearchField::SetMenu(const MacMenu *menu)
{
    // Destroys the old wrapper and with it the connections that had it as their context, so a
    // replaced menu no longer reports to this field. Null detaches the menu.
    m_menu = std::make_unique<MacMenu>(menu ? menu->menu() : nullptr);
    if (QMenu *attached = m_menu->menu()) {
        connect(attached, &QMenu::aboutToShow, m_menu.get(), [this] { emit MenuAboutToShow(); });
        connect(attached, &QMenu::triggered, m_menu.get(), [this, attached](QAction *chosen) {
            int index = 0;
            // triggered also fires for items of submenus, so the menu that holds the chosen item
            // is looked up first; without one no signal is sent.
            if (QMenu *holder = MacMenu::holderOf(attached, chosen, &index)) {
                // Lives on the stack, so a queued slot would run after it is gone.
                MacMenu wrapper(holder);
                emit MenuItemSelected(&wrapper, index);
            }
        });
    }
}

void HISearchField::popUpMenu()
{
    QMenu *menu = m_menu->menu();
    if (!menu || menu->isEmpty())
        return;
    // popup() returns at once; the choice arrives later through triggered.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void HISearchField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    emit GotFocus();
}

void HISearchField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit LostFocus();
}

void HISearchField::keyPressEvent(QKeyEvent *event)
{
    // The handler gets the key's text, which is empty for keys such as the arrows. A refused key
    // does not reach QLineEdit, so it changes no text.
    if (m_keyDown && m_keyDown(event->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
