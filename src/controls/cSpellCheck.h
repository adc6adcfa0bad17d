#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QSyntaxHighlighter>

class QLineEdit;
class QPlainTextEdit;

// Spell checking as the user types, for a text area or a one-line text field: misspelt words are
// underlined with a red wave, and the context menu offers the dictionary's suggestions for the
// word under the pointer above the usual editing commands. Without a dictionary the control works
// as before and nothing is said.
namespace cSpellCheck {

struct Range
{
    int start = 0;
    int length = 0;
    bool operator==(const Range &) const = default;
};

// The misspelt words of a text, in order; none when no dictionary is available.
QList<Range> misspelt(const QString &text);

void attach(QPlainTextEdit *area);
void attach(QLineEdit *field);

// The colour of the wave under a misspelt word.
QColor waveColor();

} // namespace cSpellCheck

// Marks the misspelt words of a document's blocks.
class cSpellHighlighter final : public QSyntaxHighlighter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cSpellHighlighter)

public:
    explicit cSpellHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};
