/*
 * Finds the misspelt words of a text and shows them in two kinds of editor. Both rely on
 * misspelt(), which splits a text into words, drops those not worth checking and asks SpellChecker
 * about the rest. A text area gets a highlighter on its document and an event filter on its
 * viewport; a one-line field gets a transparent child widget that paints the waves and filters the
 * field's events. Either filter builds the standard context menu, puts suggestions on top, and
 * replaces the word by the range noted when the menu opened.
 */
#include "controls/cSpellCheck.h"

#include "platform/SpellChecker.h"

#include <functional>

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>

namespace cSpellCheck {

namespace {

// At most this many suggestions head the context menu.
constexpr int kMostSuggestions = 8;

// One digit anywhere rules a word out, so "A4" is skipped. Without a letter the result is false
// too, which covers an empty view.
bool worthChecking(QStringView word)
{
    bool letter = false;
    for (const QChar c : word) {
        if (c.isDigit())
            return false; // part numbers, dates and the like
        letter = letter || c.isLetter();
    }
    return letter;
}

// The words of a text, as ranges.
QList<Range> words(const QString &text)
{
    QList<Range> found;
    // A word runs from a boundary flagged StartOfItem to the next one flagged EndOfItem. "an old"
    // gives {0, 2} and {3, 3}; the space between them is passed over because start is -1 there. An
    // empty text never enters the loop.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = -1;
    while (finder.position() < text.size()) {
        const QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
        // This has to be read before toNextBoundary(), which moves the finder and so changes the
        // reasons it reports.
        if (reasons.testFlag(QTextBoundaryFinder::StartOfItem))
            start = int(finder.position());
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        if (start >= 0 && finder.boundaryReasons().testFlag(QTextBoundaryFinder::EndOfItem)) {
            found.append({start, int(next) - start});
            start = -1;
        }
    }
    return found;
}

// The word at a position of a text (in it or just after it), or an empty range.
Range wordAt(const QString &text, int position)
{
    // Both ends count, so the word {0, 2} answers to positions 0, 1 and 2. Where two words touch,
    // the earlier one wins. Callers tell a miss by the length of 0.
    for (const Range &word : words(text)) {
        if (position >= word.start && position <= word.start + word.length)
            return word;
    }
    return {};
}

void drawWave(QPainter &g, qreal left, qreal right, qreal y)
{
    // The line zigzags in steps of 2 between y and y - 2. From left 10 to right 16 it visits 12
    // (up), 14 (down) and 16 (up); it never passes right, but may end just short of it.
    QPainterPath wave;
    wave.moveTo(left, y);
    bool up = true;
    for (qreal x = left + 2; x <= right; x += 2, up = !up)
        wave.lineTo(x, up ? y - 2 : y);
    g.setPen(QPen(waveColor(), 1));
    g.setBrush(Qt::NoBrush);
    g.drawPath(wave);
}

// Puts the suggestions for a misspelt word on top of a menu; choosing one calls replace with it.
void addSuggestions(QMenu *menu, const QString &word, QObject *context,
                    const std::function<void(const QString &)> &replace)
{
    if (word.isEmpty() || SpellChecker::check(word))
        return;
    const QStringList suggestions = SpellChecker::suggest(word).mid(0, kMostSuggestions);
    // Each suggestion goes in before this same action, which keeps them in the dictionary's order.
    // In an empty menu it is null, and insertAction() then appends.
    QAction *first = menu->actions().value(0);
    for (const QString &suggestion : suggestions) {
        // The menu owns the action, so the two are deleted together. The context object ends the
        // connection if it is destroyed first.
        auto *item = new QAction(suggestion, menu);
        QObject::connect(item, &QAction::triggered, context, [replace, suggestion] { replace(suggestion); });
        menu->insertAction(first, item);
    }
    if (!suggestions.isEmpty())
        menu->insertSeparator(first);
}

// The menu deletes itself on closing, so it must come from the heap and callers must not keep it.
void popUp(QMenu *menu, const QPoint &globalPos)
{
    // Shown without waiting for it: the choice arrives through the actions.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

// The text area's context menu with the suggestions for the word under the pointer.
class AreaMenu final : public QObject
{
public:
    explicit AreaMenu(QPlainTextEdit *area) : QObject(area), m_area(area) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A text area's context menu events arrive at its viewport, and their positions are in
        // viewport coordinates, as cursorForPosition() expects.
        if (event->type() != QEvent::ContextMenu || watched != m_area->viewport())
            return false;
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        QMenu *menu = m_area->createStandardContextMenu(menuEvent->pos());
        if (!menu)
            return false;
        QTextCursor at = m_area->cursorForPosition(menuEvent->pos());
        const QTextBlock block = at.block();
        const Range word = wordAt(block.text(), at.positionInBlock());
        if (word.length > 0 && !m_area->isReadOnly()) {
            // Turns an offset within the block into one within the document: a word at 5 in a
            // block that starts at 120 begins at 125.
            const int start = block.position() + word.start;
            const int length = word.length;
            // popup() returns at once, so the choice comes later, when the area may already be
            // gone.
            QPointer<QPlainTextEdit> area = m_area;
            addSuggestions(menu, block.text().mid(word.start, word.length), m_area,
                           [area, start, length](const QString &suggestion) {
                               if (!area)
                                   return;
                               // Inserting over a selection replaces it. Setting this cursor on
                               // the area afterwards leaves the caret behind the new word.
                               QTextCursor cursor(area->document());
                               cursor.setPosition(start);
                               cursor.setPosition(start + length, QTextCursor::KeepAnchor);
                               cursor.insertText(suggestion);
                               area->setTextCursor(cursor);
                           });
        }
        popUp(menu, menuEvent->globalPos());
        // Reporting the event as handled keeps the area from opening its own menu as well.
        return true;
    }

private:
    QPlainTextEdit *m_area;
};

// Draws the waves over a one-line field (a field has no document to format) and gives its context
// menu the suggestions.
class FieldMarks final : public QWidget
{
public:
    explicit FieldMarks(QLineEdit *field) : QWidget(field), m_field(field)
    {
        setObjectName(QStringLiteral("spellMarks"));
        // The widget covers the whole field, so without this the field would get no clicks and no
        // context menu events.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(field->rect());
        field->installEventFilter(this);
        const auto refresh = [this] {
            update();
        };
        connect(field, &QLineEdit::textChanged, this, refresh);
        // Moving the caret can scroll the text without changing it, and the waves have to move
        // along.
        connect(field, &QLineEdit::cursorPositionChanged, this, refresh);
        // A child added to a parent that is already visible stays hidden until it is shown.
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_field)
            return false;
        // The event is not consumed here, so the field still handles its own resize.
        if (event->type() == QEvent::Resize)
            setGeometry(m_field->rect());
        // A read-only field falls through to its own menu, with no suggestions.
        if (event->type() == QEvent::ContextMenu && !m_field->isReadOnly()) {
            const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            QMenu *menu = m_field->createStandardContextMenu();
            if (!menu)
                return false;
            const QString text = m_field->text();
            const Range word = wordAt(text, positionAt(menuEvent->pos().x()));
            if (word.length > 0) {
                QPointer<QLineEdit> field = m_field;
                addSuggestions(menu, text.mid(word.start, word.length), m_field,
                               [field, word](const QString &suggestion) {
                                   if (!field)
                                       return;
                                   // insert() replaces the selected text, so selecting the
                                   // misspelt word first swaps it for the suggestion.
                                   field->setSelection(word.start, word.length);
                                   field->insert(suggestion);
                               });
            }
            popUp(menu, menuEvent->globalPos());
            return true;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        // In the other echo modes the field does not show its text as it is, so places measured
        // from text() would not match the screen.
        if (m_field->echoMode() != QLineEdit::Normal)
            return;
        const QString text = m_field->text();
        const QList<Range> marks = misspelt(text);
        if (marks.isEmpty())
            return;
        QPainter g(this);
        g.setClipRect(textArea());
        const QFontMetricsF metrics(m_field->font());
        const qreal origin = textOrigin();
        // Centres the line of text in the height. With height 24, ascent 12 and descent 4 the
        // baseline is at 16, and the waves are drawn at 20, the bottom of the letters.
        const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
        for (const Range &mark : marks) {
            const qreal left = origin + metrics.horizontalAdvance(text.left(mark.start));
            const qreal right = origin + metrics.horizontalAdvance(text.left(mark.start + mark.length));
            drawWave(g, left, right, baseline + metrics.descent());
        }
    }

private:
    // Clipping to this keeps the waves of words that are scrolled partly out of view off the
    // field's border.
    QRect textArea() const
    {
        return m_field->rect().marginsRemoved(m_field->textMargins()).adjusted(2, 1, -2, -1);
    }

    // Where the field's text begins on screen, scrolling included: found from the cursor's place.
    qreal textOrigin() const
    {
        const QFontMetricsF metrics(m_field->font());
        const QString text = m_field->text();
        const QRect cursor = m_field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The caret's place less the width of the text before it. A caret at 50 with 80 of text
        // before it gives -30: the text is scrolled 30 to the left.
        return cursor.center().x() - metrics.horizontalAdvance(text.left(m_field->cursorPosition()));
    }

    // Gives the first character whose right edge lies beyond x. With an origin of 2 and characters
    // 8 wide, x = 20 gives 2, since the edges are at 10, 18 and 26. Left of the text the result is
    // 0, and past its end it is the text's length.
    int positionAt(int x) const
    {
        const QFontMetricsF metrics(m_field->font());
        const QString text = m_field->text();
        const qreal origin = textOrigin();
        for (int i = 0; i < text.size(); ++i) {
            if (origin + metrics.horizontalAdvance(text.left(i + 1)) > x)
                return i;
        }
        return int(text.size());
    }

    QLineEdit *m_field;
};

} // namespace

QColor waveColor()
{
    return QColor(230, 0, 0);
}

// The ranges are offsets into the text passed in, so a caller handing over one block gets offsets
// within that block.
QList<Range> misspelt(const QString &text)
{
    QList<Range> found;
    if (!SpellChecker::available())
        return found;
    for (const Range &word : words(text)) {
        const QStringView view = QStringView(text).mid(word.start, word.length);
        if (worthChecking(view) && !SpellChecker::check(view.toString()))
            found.append(word);
    }
    return found;
}

// Availability is tested only here, so a control attached without a dictionary stays unmarked.
// Attach a control once: a second call would add another highlighter and another filter.
void attach(QPlainTextEdit *area)
{
    if (!area || !SpellChecker::available())
        return;
    // The document owns the highlighter, which stays with that document if the area is later given
    // another.
    new cSpellHighlighter(area->document());
    area->viewport()->installEventFilter(new AreaMenu(area));
}

void attach(QLineEdit *field)
{
    if (!field || !SpellChecker::available())
        return;
    // The field owns the widget as its parent, so nothing has to be kept or deleted here.
    new FieldMarks(field);
}

} // namespace cSpellCheck

cSpellHighlighter::cSpellHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

// Qt calls this for each block that needs formatting again. The formats affect only the display,
// not the document's text, and no state passes from one block to the next.
void cSpellHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat wave;
    wave.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wave.setUnderlineColor(cSpellCheck::waveColor());
    for (const cSpellCheck::Range &mark : cSpellCheck::misspelt(text))
        setFormat(mark.start, mark.length, wave);
}
