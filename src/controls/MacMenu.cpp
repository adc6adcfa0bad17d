/*
 * Lets callers address the items of a QMenu by 1-based position and keeps what QMenu has no place
 * for in dynamic properties on the menu and its actions. That state, the count of holding wrappers
 * included, sits on the Qt objects, so several wrappers of one menu see the same texts, indents
 * and IDs. Item calls go through item(), which checks the index. Show() opens the pop-up and
 * returns; the choice arrives later through the connections made in take(), which find the menu
 * holding the chosen action and emit Action.
 */
#include "controls/MacMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QVariant>

namespace {

// Error number reported for an item index outside the menu (a bad parameter).
constexpr int kIndexOutOfRange = -50;
constexpr int kBold = 1;
constexpr int kItalic = 2;
constexpr int kUnderline = 4;
constexpr int kRootMenuID = 37;

const char *const kRetainProperty = "quilletMenuRetain";
const char *const kPlainTextProperty = "quilletPlainText";
const char *const kIndentProperty = "quilletIndent";
const char *const kIconProperty = "quilletIcon";
const char *const kTextSizeProperty = "quilletTextSize";
const char *const kMenuIDProperty = "quilletMenuID";

// The unescaped, unindented text lives in a property because action->text() holds the display form
// made by applyText(). An action that never got its text through a wrapper has no such property
// and falls back to action->text().
QString plainText(const QAction *action)
{
    const QVariant text = action->property(kPlainTextProperty);
    return text.isValid() ? text.toString() : action->text();
}

// The count is stored on the menu itself, so all its wrappers share it; a menu without the
// property counts as 0. take() adds 1 and the destructor takes it back.
void retain(QMenu *menu, int delta)
{
    menu->setProperty(kRetainProperty, menu->property(kRetainProperty).toInt() + delta);
}

// Deep copy by recursion into submenus. The holder count is left out on purpose of the rule that
// it counts wrappers: a copy starts at 0 until a wrapper takes it.
void copyItems(const QMenu *from, QMenu *to)
{
    to->setFont(from->font());
    to->setProperty(kTextSizeProperty, from->property(kTextSizeProperty));
    const auto actions = from->actions();
    for (const QAction *source : actions) {
        if (source->isSeparator()) {
            to->addSeparator();
            continue;
        }
        QAction *copy = to->addAction(source->text());
        copy->setCheckable(source->isCheckable());
        copy->setChecked(source->isChecked());
        copy->setEnabled(source->isEnabled());
        copy->setFont(source->font());
        copy->setData(source->data());
        // An unset property reads as an invalid QVariant, and setting that leaves the copy without
        // the property, so plainText() falls back for the copy just as for its source.
        for (const char *name : {kPlainTextProperty, kIndentProperty, kIconProperty})
            copy->setProperty(name, source->property(name));
        if (QMenu *sub = source->menu()) {
            // The copied menu is the parent of its submenu copies, so they are destroyed with it.
            auto *subCopy = new QMenu(to);
            copyItems(sub, subCopy);
            subCopy->setProperty(kMenuIDProperty, sub->property(kMenuIDProperty));
            copy->setMenu(subCopy);
        }
    }
}

} // namespace

MacMenu::MacMenu()
{
    auto *menu = new QMenu;
    menu->setProperty(kMenuIDProperty, kRootMenuID);
    take(menu);
}

MacMenu::MacMenu(QMenu *menu, QObject *parent) : QObject(parent)
{
    if (menu)
        take(menu);
}

MacMenu::MacMenu(const MacMenu *other)
{
    if (!other || !other->Ref)
        return;
    auto *menu = new QMenu;
    copyItems(other->Ref, menu);
    menu->setProperty(kMenuIDProperty, other->Ref->property(kMenuIDProperty));
    take(menu);
}

MacMenu::~MacMenu()
{
    // Ref is a QPointer: it is null here also when the menu was destroyed earlier, for instance
    // together with its parent menu.
    if (!Ref)
        return;
    retain(Ref, -1);
    // A menu that no wrapper holds any more and that no parent menu owns goes away.
    if (Ref->property(kRetainProperty).toInt() <= 0 && !Ref->parent())
        Ref->deleteLater();
}

// The menu must not be null. The connections use this as context, so they end with the wrapper
// even when the menu lives on.
void MacMenu::take(QMenu *menu)
{
    Ref = menu;
    retain(menu, 1);
    connect(menu, &QMenu::triggered, this, [this](QAction *chosen) {
        // Several wrappers can listen to the same menu; only one whose Show() opened it passes the
        // choice on.
        if (!m_showing || !Ref)
            return;
        int index = 0;
        // QMenu emits triggered for actions of its submenus too, so the holder may lie further
        // down. The wrapper made for it exists only until the connected slots return.
        if (QMenu *holder = holderOf(Ref, chosen, &index)) {
            MacMenu found(holder);
            emit Action(&found, index);
        }
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // The menu hides before it reports the choice; end the pop-up after that.
        QMetaObject::invokeMethod(
            this, [this] { m_showing = false; }, Qt::QueuedConnection);
    });
    emit Open();
}

// Searches depth first, looking through a menu's own items before its submenus. If the second item
// of the root opens a menu with items X and Y, searching for Y returns that submenu and sets the
// index to 2. Without a hit the index stays untouched; a null root is normal, as items without a
// submenu pass one.
QMenu *MacMenu::holderOf(QMenu *root, QAction *action, int *index)
{
    if (!root || !action)
        return nullptr;
    const auto actions = root->actions();
    const qsizetype at = actions.indexOf(action);
    if (at >= 0) {
        if (index)
            *index = int(at) + 1;
        return root;
    }
    for (QAction *candidate : actions) {
        if (QMenu *found = holderOf(candidate->menu(), action, index))
            return found;
    }
    return nullptr;
}

// Valid indexes run from 1 to the number of actions, separators included. A caller that passes its
// method name gets MacOSError emitted on failure, also when no menu is held; a caller that passes
// none fails silently. Either way the result is null and must be tested.
QAction *MacMenu::item(int index, const char *method) const
{
    if (Ref) {
        const auto actions = Ref->actions();
        if (index >= 1 && index <= actions.size())
            return actions.at(index - 1);
    }
    if (method)
        emit const_cast<MacMenu *>(this)->MacOSError(QLatin1String(method), QStringLiteral("QMenu::actions"),
                                                     kIndexOutOfRange);
    return nullptr;
}

// Builds the display form from the plain text, so the property must be set before this call.
// Indent 2 with "Cut & Paste" gives eight blanks followed by "Cut && Paste".
void MacMenu::applyText(QAction *action) const
{
    // The indent shows as leading blanks; "&" is shown as itself, not as a shortcut marker.
    const int indent = action->property(kIndentProperty).toInt();
    QString shown = plainText(action);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    action->setText(QString(indent * 4, QLatin1Char(' ')) + shown);
}

QString MacMenu::Text(int index) const
{
    const QAction *action = item(index, "GetText");
    return action ? plainText(action) : QString();
}

int MacMenu::Count() const
{
    return Ref ? int(Ref->actions().size()) : 0;
}

void MacMenu::Append(const QString &text)
{
    if (!Ref)
        return;
    QAction *action = Ref->addAction(QString());
    action->setProperty(kPlainTextProperty, text);
    applyText(action);
}

// The index is the place the new item will have: with three items, 1 to 3 insert before an
// existing item and 4 appends. Other values are reported by item(), before an action is created.
void MacMenu::Insert(int index, const QString &text)
{
    if (!Ref)
        return;
    if (index == Count() + 1) {
        Append(text);
        return;
    }
    QAction *before = item(index, "Insert");
    if (!before)
        return;
    auto *action = new QAction(Ref);
    action->setProperty(kPlainTextProperty, text);
    applyText(action);
    Ref->insertAction(before, action);
}

// removeAction() only detaches the action. It is deleted when this menu owns it, and later rather
// than at once, so an item can be removed while its own signal is still being delivered.
void MacMenu::Remove(int index)
{
    if (QAction *action = item(index)) {
        Ref->removeAction(action);
        if (action->parent() == Ref)
            action->deleteLater();
    }
}

void MacMenu::SetText(int index, const QString &text)
{
    if (QAction *action = item(index, "SetText")) {
        action->setProperty(kPlainTextProperty, text);
        applyText(action);
    }
}

QString MacMenu::TextFont() const
{
    return Ref ? Ref->font().family() : QString();
}

int MacMenu::TextSize() const
{
    return Ref ? Ref->property(kTextSizeProperty).toInt() : 0;
}

// Accepts 0 for the default or 9 to 24 pixels; other sizes change nothing. The requested number is
// stored separately, so TextSize() can answer 0 for the default instead of a measured size.
void MacMenu::SetTextSize(int size)
{
    if (!Ref || (size != 0 && (size < 9 || size > 24)))
        return;
    QFont font = Ref->font();
    if (size == 0) {
        // The system's default size, in the menu's family.
        const QString family = font.family();
        font = QApplication::font(Ref);
        font.setFamily(family);
    } else {
        font.setPixelSize(size);
    }
    Ref->setFont(font);
    Ref->setProperty(kTextSizeProperty, size);
}

// An empty family selects the application's menu font family; the size stays as it is.
void MacMenu::SetTextFont(const QString &family)
{
    if (!Ref)
        return;
    QFont font = Ref->font();
    font.setFamily(family.isEmpty() ? QApplication::font(Ref).family() : family);
    Ref->setFont(font);
}

std::unique_ptr<MacMenu> MacMenu::Submenu(int index) const
{
    const QAction *action = item(index, "GetSubmenu");
    if (!action || !action->menu())
        return nullptr;
    return std::make_unique<MacMenu>(action->menu());
}

// setParent() is given the current window flags because without them it would clear the window
// type and the menu would no longer be a pop-up. Having a parent also keeps the destructor of the
// last wrapper from deleting the submenu.
void MacMenu::SetSubmenu(int index, const MacMenu *submenu)
{
    if (!submenu || !submenu->Ref)
        return;
    QAction *action = item(index, "SetSubmenu");
    if (!action)
        return;
    QMenu *sub = submenu->Ref;
    // The parent menu owns its submenus from now on.
    if (sub->parent() != Ref)
        sub->setParent(Ref, sub->windowFlags());
    action->setMenu(sub);
    // The counter belongs to this wrapper and is raised before use, so the first submenu it sets
    // gets ID 1.
    ++LastMenuIDAssigned;
    sub->setProperty(kMenuIDProperty, LastMenuIDAssigned);
}

bool MacMenu::Checked(int index) const
{
    const QAction *action = item(index);
    return action && action->isChecked();
}

void MacMenu::SetChecked(int index, bool value)
{
    if (QAction *action = item(index)) {
        // Only a checkable action can hold a check mark.
        action->setCheckable(true);
        action->setChecked(value);
    }
}

void MacMenu::Show(int x, int y, QWidget *widget)
{
    if (!Ref)
        return;
    const QPoint at = widget ? widget->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    // Set before the pop-up opens and cleared only after it has hidden, so the triggered handler
    // finds it set when the choice arrives.
    m_showing = true;
    // popup() does not wait for the choice. value(0) gives null for an empty menu, where at(0)
    // would be out of range.
    Ref->popup(at, Ref->actions().value(0));
}

void MacMenu::SetIcon(int index, const QString &iconCode)
{
    if (QAction *action = item(index, "SetIcon"))
        action->setProperty(kIconProperty, iconCode);
}

QString MacMenu::IconCode(int index) const
{
    const QAction *action = item(index);
    return action ? action->property(kIconProperty).toString() : QString();
}

bool MacMenu::style(int index, int bit) const
{
    const QAction *action = item(index);
    if (!action)
        return false;
    const QFont font = action->font();
    switch (bit) {
    case kBold: return font.bold();
    case kItalic: return font.italic();
    default: return font.underline();
    }
}

void MacMenu::setStyle(int index, int bit, bool value)
{
    QAction *action = item(index);
    if (!action)
        return;
    QFont font = action->font();
    if (value) {
        // Setting a style replaces the item's whole style with that one.
        font.setBold(bit == kBold);
        font.setItalic(bit == kItalic);
        font.setUnderline(bit == kUnderline);
    } else if (bit == kBold) {
        // Clearing takes away just the named style, unlike setting: SetBold(false) on an italic
        // item leaves it italic.
        font.setBold(false);
    } else if (bit == kItalic) {
        font.setItalic(false);
    } else {
        font.setUnderline(false);
    }
    action->setFont(font);
}

bool MacMenu::Underline(int index) const
{
    return style(index, kUnderline);
}

void MacMenu::SetUnderline(int index, bool value)
{
    setStyle(index, kUnderline, value);
}

bool MacMenu::Bold(int index) const
{
    return style(index, kBold);
}

void MacMenu::SetBold(int index, bool value)
{
    setStyle(index, kBold, value);
}

bool MacMenu::Italic(int index) const
{
    return style(index, kItalic);
}

void MacMenu::SetItalic(int index, bool value)
{
    setStyle(index, kItalic, value);
}

bool MacMenu::Enabled(int index)
{
    const QAction *action = item(index, "GetEnabled");
    return action && action->isEnabled();
}

void MacMenu::SetEnabled(int index, bool value)
{
    if (QAction *action = item(index, "SetEnabled"))
        action->setEnabled(value);
}

int MacMenu::Indent(int index)
{
    const QAction *action = item(index, "GetIndent");
    return action ? action->property(kIndentProperty).toInt() : 0;
}

// Negative levels count as 0. The plain text is untouched, so Text() returns the same string at
// any indent.
void MacMenu::SetIndent(int index, int level)
{
    if (QAction *action = item(index, "SetIndent")) {
        action->setProperty(kIndentProperty, std::max(0, level));
        applyText(action);
    }
}
