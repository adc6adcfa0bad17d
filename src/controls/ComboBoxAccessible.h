#pragma once

#include <QAccessibleWidget>

class QComboBox;

// What a screen reader is told of a drop-down list. Qt's own description names a list on Linux by
// the item it shows, leaving its purpose to the label relation, so a reader that reads names says
// "Default, Default" for a category list. This one names it as every other control is named (its
// accessible name, else the text of the label whose buddy it is) and keeps the shown item as its
// value; a list with neither is still named by its item.
class ComboBoxAccessible final : public QAccessibleWidget
{
public:
    explicit ComboBoxAccessible(QComboBox *box);

    // Makes every drop-down list of the program described by this class; once, before any
    // window asks for its description.
    static void install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    // The list of items, and the text field of an editable list.
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    // Opening and closing the list.
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QComboBox *box() const;
};
