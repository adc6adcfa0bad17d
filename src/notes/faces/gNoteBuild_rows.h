// The header rows a note keeps laid out between paints (not part of the renderer's interface).
#pragma once

#include "notes/faces/gNoteBuild.h"

#include <QFont>
#include <QString>

#include <memory>

class QPainter;
class QPointF;
class QTextLayout;

namespace gNoteBuild {

namespace detail {
struct TextLook;
// One header row from its place on, read in its own direction, shaped as it is drawn.
void drawRow(QPainter &g, const QPointF &at, const QString &text);
} // namespace detail

struct HeaderRows
{
    // One row's text laid out once in its font, drawn with the painter's pen.
    class Row
    {
    public:
        Row();
        ~Row();
        Row(const Row &) = delete;
        Row &operator=(const Row &) = delete;
        // Lays text out in font, unless the row holds that text in that font already.
        void set(const QString &text, const QFont &font);
        // The row with its baseline's left end at at: pixel for pixel as detail::drawRow draws it.
        void draw(QPainter &g, const QPointF &at) const;
        const QString &text() const { return m_text; }
        // The layout it is drawn from; null where drawRow draws it.
        std::shared_ptr<const QTextLayout> layout() const { return m_layout; }

    private:
        bool m_made = false;
        QString m_text;
        QFont m_font;
        // Null where no single line of a layout holds the text as drawRow draws it (a line break,
        // a tab): such a row is drawn by drawRow.
        std::shared_ptr<QTextLayout> m_layout;
    };

    // The rows made to serve a paint: the sender (empty when not shown) cut to the room it has in
    // look's sender font, and the dates look holds.
    void keep(const QString &sender, int senderRoom, const detail::TextLook &look);

    Row sender, created, modified;

private:
    // What the sender row was cut for.
    bool m_senderMade = false;
    QString m_senderSource;
    int m_senderRoom = 0;
    QFont m_senderFont;
};

} // namespace gNoteBuild
