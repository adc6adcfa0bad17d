// The header rows a note keeps laid out between paints: shaping a row's text is most of drawing
// it, and its text and font seldom change between two paints of a note.
#include "notes/faces/gNoteBuild_rows.h"

#include "notes/faces/gNoteBuild_p.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace gNoteBuild {

namespace detail {

void drawRow(QPainter &g, const QPointF &at, const QString &text)
{
    const bool rightToLeft = text.isRightToLeft();
    if (rightToLeft)
        g.setLayoutDirection(Qt::RightToLeft);
    g.drawText(at, text);
    if (rightToLeft)
        g.setLayoutDirection(Qt::LeftToRight);
}

} // namespace detail

namespace {

// Characters a layout treats otherwise than a painter's drawText at a point: breaks and tabs.
bool laysOutAsDrawn(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph;
    });
}

} // namespace

HeaderRows::Row::Row() = default;
HeaderRows::Row::~Row() = default;

void HeaderRows::Row::set(const QString &text, const QFont &font)
{
    if (m_made && m_text == text && m_font == font)
        return;
    m_made = true;
    m_text = text;
    m_font = font;
    m_layout.reset();
    if (text.isEmpty() || !laysOutAsDrawn(text))
        return;
    // One line from the left end in the text's own direction, as drawRow reads it, spaces at its
    // end included.
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setNumColumns(int(text.size()));
        // The baseline at the row's place.
        line.setPosition(QPointF(0, -line.ascent()));
    }
    const bool whole = line.isValid() && line.textLength() == text.size();
    layout->endLayout();
    if (whole && layout->lineCount() == 1)
        m_layout = std::move(layout);
}

void HeaderRows::Row::draw(QPainter &g, const QPointF &at) const
{
    if (m_layout) {
        m_layout->lineAt(0).draw(&g, at);
    } else if (!m_text.isEmpty()) {
        g.setFont(m_font);
        detail::drawRow(g, at, m_text);
    }
}

void HeaderRows::keep(const QString &senderText, int senderRoom, const detail::TextLook &look)
{
    if (!senderText.isEmpty() && (!m_senderMade || m_senderRoom != senderRoom ||
                                  m_senderSource != senderText || m_senderFont != look.sender)) {
        m_senderMade = true;
        m_senderSource = senderText;
        m_senderRoom = senderRoom;
        m_senderFont = look.sender;
        sender.set(senderText.left(detail::maxCharInWidth(senderRoom, senderText, look.sender)), look.sender);
    }
    created.set(look.created, look.small);
    modified.set(look.modified, look.small);
}

} // namespace gNoteBuild
