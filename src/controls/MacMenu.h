#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

#include <QMenu>

class QAction;
class QWidget;

// A small wrapper of one QMenu with 1-based item indexes, check marks, styles, indents, font and a
// pop-up at a point. Several wrappers may hold the same menu; the menu lives until the last
// wrapper that holds it is gone (or, for a submenu, until its parent menu goes).
class MacMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MacMenu)

public:
    // A new, empty menu.
    MacMenu();
    // A wrapper of an existing menu; a null menu gives a wrapper that holds none.
    explicit MacMenu(QMenu *menu, QObject *parent = nullptr);
    // An independent copy of the other wrapper's menu.
    explicit MacMenu(const MacMenu *other);
    ~MacMenu() override;

    // The wrapped menu, null when the wrapper holds none.
    QMenu *menu() const { return Ref; }

    QString Text(int index) const;
    int Count() const;
    void Append(const QString &text);
    void Insert(int index, const QString &text);
    void Remove(int index);
    void SetText(int index, const QString &text);
    QString TextFont() const;
    int TextSize() const;
    void SetTextSize(int size);
    void SetTextFont(const QString &family);
    std::unique_ptr<MacMenu> Submenu(int index) const;
    void SetSubmenu(int index, const MacMenu *submenu);
    bool Checked(int index) const;
    void SetChecked(int index, bool value);
    // Pops the menu up at (x, y) in the widget's coordinates; the choice comes with Action.
    void Show(int x, int y, QWidget *widget);
    // The icon code is kept; no picture is shown (there are no system icon selectors here).
    void SetIcon(int index, const QString &iconCode);
    QString IconCode(int index) const;
    bool Underline(int index) const;
    void SetUnderline(int index, bool value);
    bool Enabled(int index);
    void SetEnabled(int index, bool value);
    bool Bold(int index) const;
    void SetBold(int index, bool value);
    bool Italic(int index) const;
    void SetItalic(int index, bool value);
    int Indent(int index);
    void SetIndent(int index, int level);

    // The menu that holds an action among this menu and its submenus, and the action's index there.
    static QMenu *holderOf(QMenu *root, QAction *action, int *index);

signals:
    // The menu that holds the chosen item (valid during the signal) and the item's index.
    void Action(MacMenu *menu, int item);
    void Open();
    // A call with an index outside the menu.
    void MacOSError(const QString &method, const QString &function, int error);

private:
    QAction *item(int index, const char *method = nullptr) const;
    void take(QMenu *menu);
    void applyText(QAction *action) const;
    bool style(int index, int bit) const;
    void setStyle(int index, int bit, bool value);

    QPointer<QMenu> Ref;
    int LastMenuIDAssigned = 0;
    bool m_showing = false;
};
