#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QDialog;
class QMenu;
class QMenuBar;
class QWidget;

// The main menu bar built in code: File, Edit, Note, Options, Window. One set of menus and actions
// is shared by the application and every window, so an item disabled or checked for one window is
// so for all. Items are found by name (objectName); the category entries of Note > Show share the
// name "miCategoriesMenu" and are told apart by their "Index" property.
class MenuEN final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuEN)

public:
    // The single instance; the first call builds the whole bar.
    static MenuEN *instance();

    // One row of the bar as built (for the look-up, the re-captioning and the tests).
    struct Row
    {
        QString name;
        QString caption;  // English design text, also the key of table "menu"; "-" is a separator
        QString shortcut; // "Cmd+N" form; empty for none
        bool autoEnable = true;
        QString parent; // name of the menu or submenu title holding it; empty for the bar itself
        bool submenu = false;
    };
    static const QList<Row> &rows();

    // The item with that name anywhere in the bar, or nullptr. For "miCategoriesMenu" the template
    // (element 0).
    QAction *item(const QString &name) const;
    // Element `index` of the category item array under Note > Show, or nullptr.
    QAction *categoryItem(int index) const;
    // Makes the next category entry: appended after the last one, with the next index.
    QAction *newCategoryItem();
    // Removes (and deletes) category entries 1 and up; the template stays.
    void removeCategoryItems();
    int categoryItemCount() const; // entries 1 and up

    // The menu of a menu or submenu title name ("FileMenu", "miNoteShow", "WindowMenu").
    QMenu *menu(const QString &name) const;
    // The five top-level menus in bar order.
    QList<QMenu *> menus() const;
    // Every item of the bar, submenus included (the category entries and Window entries too).
    QList<QAction *> allItems() const;

    // A menu bar for a framed window, holding the shared menus.
    QMenuBar *newMenuBar(QWidget *window);
    // For a dialog (or a small tool window) whose controls sit at fixed places: moves them into a
    // widget named "content" of the window's size, under a new menu bar, so their places stay those
    // of the content area; the window grows by the bar's height. Called once its controls are made.
    QMenuBar *installOnFixedDialog(QWidget *dialog);
    // For a frameless window (a note): the bar's shortcuts work there, and F10 pops the five menus
    // up at the window. One shared key filter routes the keys, so a window costs the same however
    // many windows and items there are.
    void attachToFramelessWindow(QWidget *window);
    // The enabled item whose shortcut is this key, or nullptr (also when two enabled items share
    // it: an ambiguous key chooses nothing).
    QAction *itemForKey(const QKeyCombination &key) const;

    // Replaces each named item's caption by its text from table "menu".
    void localize();

    // Parses "Cmd+N" ("Cmd" is Ctrl here; also "Cmd+," and "Cmd+-").
    static QKeySequence shortcutFromText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A chosen item: its name and, for a category entry, its index (else -1).
    void itemChosen(const QString &name, int index);
    // A menu of the bar is about to open: the menu refresh.
    void aboutToShowMenu(QMenu *menu);

private:
    MenuEN();
    void Untitled0();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    void Untitled5();
    void buildMenu(const QString &topName);
    QAction *makeItem(const Row &row);
    void wireItem(QAction *action);

    QHash<QString, QMenu *> m_menus; // by menu or submenu title name
    QList<QMenu *> m_topMenus;
    QList<QPointer<QAction>> m_categoryItems; // element 0 is the template
    QList<QPointer<QAction>> m_items;         // every item made here, for the key look-up
};
