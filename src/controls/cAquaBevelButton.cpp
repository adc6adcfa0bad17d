/*
 * Shortens captions to a pixel width.
 */
#include "controls/cAquaBevelButton.h"

#include <QFontMetrics>

cAquaBevelButton::cAquaBevelButton(QWidget *parent) : cPressButton(parent) {}

QString cAquaBevelButton::CuttedString(const QFontMetrics &metrics, int graphicsWidth, const QString &text,
                                       int margin)
{
    QString result = text;
    bool cut = false;
    while (!result.isEmpty() && metrics.horizontalAdvance(result) >= graphicsWidth - margin) {
        result.chop(1);
        cut = true;
    }
    // One more character goes to make room for the dots; text chopped to nothing still comes out
    // as "...".
    if (cut) {
        result.chop(1);
        result += QStringLiteral("...");
    }
    return result;
}
