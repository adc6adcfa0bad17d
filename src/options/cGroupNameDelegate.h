#pragma once

#include <QStyledItemDelegate>
#include <QValidator>

class gLBoxDelegate;

// Group names never hold "," or "." (contacts list their groups joined by ","): this validator
// drops both from whatever reaches the field, typed or pasted.
class cGroupNameValidator final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cGroupNameValidator)

public:
    explicit cGroupNameValidator(QObject *parent = nullptr) : QValidator(parent) {}
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};

// The Groups list's cells: painted as every list, edited in place in a field with 20-pixel text,
// as high as that text needs, over its own row.
class cGroupNameDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cGroupNameDelegate)

public:
    explicit cGroupNameDelegate(QObject *parent = nullptr);
    // The height of the in-place editor with its 20-pixel text.
    static int editorHeight();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    // A cell entered edit mode.
    void editStarted(int row) const;

private:
    gLBoxDelegate *m_look = nullptr;
};
