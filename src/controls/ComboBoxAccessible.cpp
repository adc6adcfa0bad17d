/*
 * Describes drop-down lists to assistive technology through Qt's accessibility layer. install()
 * registers a factory that Qt asks when it needs an interface for a widget, and each interface
 * reads the live widget on every call instead of keeping a copy. The popup view is child 0 and the
 * text field of an editable list is child 1; childCount, child and indexOfChild must agree on that
 * numbering.
 */
#include "controls/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Qt asks with the object's own class name first and then with those of its base classes, so
// subclasses of QComboBox can arrive here too. Returning null lets Qt go on looking elsewhere.
QAccessibleInterface *describe(const QString &className, QObject *object)
{
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType())
        return nullptr;
    auto *box = qobject_cast<QComboBox *>(object);
    return box ? new ComboBoxAccessible(box) : nullptr;
}

} // namespace

ComboBoxAccessible::ComboBoxAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

void ComboBoxAccessible::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(describe);
}

QComboBox *ComboBoxAccessible::box() const
{
    return static_cast<QComboBox *>(widget());
}

QString ComboBoxAccessible::text(QAccessible::Text t) const
{
    const QString shown =
        box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    switch (t) {
    case QAccessible::Name: {
        const QString name = QAccessibleWidget::text(t);
        // A list labelled Category that shows Default gets the name Category and the value
        // Default; without a label both are Default.
        return name.isEmpty() ? shown : name;
    }
    case QAccessible::Value: return shown;
    default: return QAccessibleWidget::text(t);
    }
}

QAccessible::State ComboBoxAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    // A hidden box counts as collapsed, and exactly one of expanded and collapsed is set.
    s.expanded = box()->isVisible() && box()->view() && box()->view()->isVisible();
    s.collapsed = !s.expanded;
    s.editable = box()->isEditable();
    return s;
}

int ComboBoxAccessible::childCount() const
{
    return box()->isEditable() && box()->lineEdit() ? 2 : 1;
}

QAccessibleInterface *ComboBoxAccessible::child(int index) const
{
    if (index == 0)
        return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->isEditable() && box()->lineEdit())
        return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (child->object() == box()->view())
        return 0;
    if (box()->isEditable() && child->object() == box()->lineEdit())
        return 1;
    return -1;
}

QAccessibleInterface *ComboBoxAccessible::childAt(int x, int y) const
{
    // x and y are screen coordinates, hence the mapping; a point outside the text field yields
    // null.
    if (box()->isEditable() && box()->lineEdit() &&
        box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y))))
        return child(1);
    return nullptr;
}

QAccessibleInterface *ComboBoxAccessible::focusChild() const
{
    // An editable list's text field is where the keys go, though the list keeps the focus.
    return box()->isEditable() ? child(1) : nullptr;
}

QStringList ComboBoxAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void ComboBoxAccessible::doAction(const QString &actionName)
{
    // Both names toggle the popup, so either one also closes an open list; other names do nothing.
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    if (box()->view() && box()->view()->isVisible())
        box()->hidePopup();
    else
        box()->showPopup();
}

QStringList ComboBoxAccessible::keyBindingsForAction(const QString &) const
{
    return {};
}
