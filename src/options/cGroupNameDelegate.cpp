/*
 * Edits a group name in place in a list cell and keeps commas and full stops out of it. The
 * delegate's createEditor makes a line edit carrying the validator and announces the row,
 * setEditorData fills it, and updateEditorGeometry places it. Painting goes to a shared-look
 * delegate instead. The editor and the height probe take their font from one helper, so the two
 * heights agree.
 */
#include "options/cGroupNameDelegate.h"

#include "common/gLBoxDelegate.h"
#include "common/gWindow.h"

#include <QLineEdit>

QValidator::State cGroupNameValidator::validate(QString &input, int &pos) const
{
    // Counts the characters dropped left of the cursor so it keeps its place: "a,b.c" with pos 4
    // becomes "abc" with pos 2, still between b and c.
    int removedBefore = 0;
    QString kept;
    kept.reserve(input.size());
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (i < pos)
                ++removedBefore;
            continue;
        }
        kept.append(c);
    }
    input = kept;
    pos -= removedBefore;
    // Bad characters are removed rather than refused, so the rest of a pasted text survives; an
    // empty field is acceptable too.
    return Acceptable;
}

void cGroupNameValidator::fixup(QString &input) const
{
    input.remove(QLatin1Char(','));
    input.remove(QLatin1Char('.'));
}

cGroupNameDelegate::cGroupNameDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_look(new gLBoxDelegate(this))
{}

void cGroupNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    m_look->paint(painter, option, index);
}

namespace {

QFont editorFont()
{
    return gWindow::pixelFont(QFont(gWindow::gPrefScreenFont()), 20);
}

} // namespace

int cGroupNameDelegate::editorHeight()
{
    // An unparented line edit, never shown, that exists just to be measured.
    QLineEdit probe;
    probe.setFont(editorFont());
    return probe.sizeHint().height();
}

QWidget *cGroupNameDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    Q_UNUSED(option)
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("groupNameEditor"));
    editor->setFont(editorFont());
    // Parented to the editor, so the validator is deleted with it.
    editor->setValidator(new cGroupNameValidator(editor));
    // Emitted before the editor is returned, so a directly connected slot runs before the view has
    // it.
    emit editStarted(index.row());
    return editor;
}

void cGroupNameDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The unchecked cast relies on createEditor making nothing but QLineEdit.
    auto *field = static_cast<QLineEdit *>(editor);
    field->setText(index.data(Qt::EditRole).toString());
    field->selectAll();
}

void cGroupNameDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    Q_UNUSED(index)
    // From the row's top down: the row grows to the editor's height while it is edited, so the
    // editor covers its own row and no other.
    QRect r = option.rect;
    r.setHeight(editor->sizeHint().height());
    editor->setGeometry(r);
}
