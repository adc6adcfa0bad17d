/*
 * Draws one list row from the model's roles at fixed pixel positions. The background comes first,
 * then either the large trashed text or the person and group lines, with the key on top in both
 * cases. The put-back picture is drawn last, at a place that depends on which of the two was
 * drawn.
 */
#include "archive/cArchiveRowDelegate.h"

#include "archive/cArchiveListModel.h"
#include "common/gLBox.h"
#include "common/gWindow.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

cArchiveRowDelegate::cArchiveRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The height is fixed; 200 stands in as the width while the view has given the option no
// rectangle.
QSize cArchiveRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index)
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200, kRowHeight);
}

void cArchiveRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    painter->save();
    const bool active =
        option.state.testFlag(QStyle::State_Active) && option.state.testFlag(QStyle::State_Enabled);
    gLBox::LBoxBackgroundPaint(*painter, option.rect, index.row(),
                               option.state.testFlag(QStyle::State_Selected), active);

    const QRect cell = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool deleted = !index.data(cArchiveListModel::DeletedRole).toString().isEmpty();
    // Positions are from the cell's top-left corner; y is the text's baseline.
    const auto text = [&](int x, int y, const QString &s) {
        painter->drawText(cell.left() + x, cell.top() + y, s);
    };

    // Where the put-back mark goes: in the gap left of the person line, or past "TRASHED", whose
    // large letters fill that gap on a deleted row.
    QPoint snapbackAt(10, 20);
    if (deleted) {
        const QFont trashedFont = gWindow::pixelFont(28, false);
        painter->setFont(trashedFont);
        painter->setPen(option.palette.color(QPalette::Highlight));
        // With the 56-pixel row the baseline is 56 - (56 - 28) / 2 = 42 pixels below the top. The
        // mark starts 6 pixels after the text, so a text 120 wide puts it at 5 + 120 + 6 = 131.
        const int h = cell.height();
        const QString trashed = gApp::gAppLocalizeGet(QStringLiteral("TRASHED"));
        text(5, h - (h - 28) / 2, trashed);
        snapbackAt.setX(5 + QFontMetrics(trashedFont).horizontalAdvance(trashed) + 6);
    }

    painter->setFont(gWindow::pixelFont(11, true));
    painter->setPen(selected ? Qt::white : Qt::black);
    // Longer keys are cut to their first 40 characters.
    text(5, 15, index.data(cArchiveListModel::KeyRole).toString().left(40));

    painter->setFont(gWindow::pixelFont(9, true));
    painter->setPen(selected ? QColor(Qt::white) : QColor(63, 63, 63));
    if (!deleted) {
        if (!m_personLabel.isEmpty())
            text(30, 27,
                 m_personLabel + QStringLiteral(": ") + index.data(cArchiveListModel::PersonRole).toString());
        text(30, 39,
             gApp::gAppLocalizeGet(QStringLiteral("Group")) + QStringLiteral(": ") +
                 index.data(cArchiveListModel::CategoryRole).toString());
    }
    // The comparison is by text: "1" sorts after "0" and shows the mark, while "0" and an empty
    // cell do not.
    if (index.data(cArchiveListModel::RestoredRole)
                .toString()
                .compare(QStringLiteral("0"), Qt::CaseInsensitive) > 0 &&
        !m_snapback.isNull())
        painter->drawImage(cell.topLeft() + snapbackAt, m_snapback);
    painter->restore();
}
