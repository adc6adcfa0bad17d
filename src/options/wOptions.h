#pragma once

#include "common/SingleWindow.h"
#include "contacts/cContactsHosts.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class WindowToolbar;
class cAquaBevelButton;
class cItems;
class cOverlayWindow;

// The options window: the program's own lists (layers, categories, themes, abbreviations,
// contacts, contact groups), one page each, switched by a toolbar. Every list is a row buffer:
// the editors read and write its rows, and the page's save hands the whole list to its store.
// One window at most, reached through instance().
class wOptions final : public QMainWindow, public cContactsOptionsHost, public SingleWindow<wOptions>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wOptions)

public:
    // Pages, in toolbar order.
    enum Page
    {
        PageLayers = 0,
        PageCategories = 1,
        PageThemes = 2,
        PageAbbreviations = 3,
        PageContacts = 4,
        PageGroups = 5,
        PageCount = 6
    };

    // The open window, or a new one (built, placed on the Layers page and shown).
    static wOptions *instance();
    static wOptions *accessor() { return instance(); }
    // The menu and tray command: the window, brought to the front.
    static void showWindow();
    // Fills the "options" connection point.
    static void wOptionsConnectPoints();
    // Start-up: fills the connection point and the categories store's hook.
    static void wOptionsInit();

    // The theme editor opens through this while it is set: it shows the editor as a sheet of the
    // window, sets the editor's selectedRow (-1: a new theme) and runs its Init(duplicate).
    using ThemeEditorOpener = std::function<void(wOptions *window, int selectedRow, bool duplicate)>;
    static void setThemeEditorOpener(ThemeEditorOpener opener);
    static bool hasThemeEditor();
    // The refusal sound (the system beep unless a test records it).
    static void setBeep(std::function<void()> beep);

    ~wOptions() override;

    // ---- controls ----
    WindowToolbar *tb = nullptr;
    QStackedWidget *pp = nullptr;
    QTreeWidget *lbListGroups = nullptr;
    QTreeWidget *lbListLayers = nullptr;
    QCheckBox *cbShowLayerRects = nullptr;
    QTreeWidget *lbListCategories = nullptr;
    QTreeWidget *lbListContacts = nullptr;
    QPushButton *bbDefault = nullptr;
    QTreeWidget *lbListThemes = nullptr;
    cAquaBevelButton *abbAction = nullptr;
    cAquaBevelButton *abbDuplicate = nullptr;
    QTreeWidget *lbListAbbreviations = nullptr;
    // The control sets, by page.
    cItems *stItems(int page) const;
    cAquaBevelButton *abbAdd(int page) const;
    cAquaBevelButton *abbRemove(int page) const;

    QAction *tbLayersButton = nullptr;
    QAction *tbCategoriesButton = nullptr;
    QAction *tbThemesButton = nullptr;
    QAction *tbAbbreviationsButton = nullptr;
    QAction *tbContactsButton = nullptr;
    QAction *tbGroupsButton = nullptr;

    // The row last chosen on the shown page's list; the editors' opener reads the list itself.
    int selectedRow = 0;
    int modifiedPage = 0;
    QString selectedDesc() const { return m_selectedDesc; }

    // The layer-area overlays, one per screen while "Show" is on.
    std::vector<cOverlayWindow *> LayersOverlay;

    // ---- handlers (public so tests drive them as the toolkit would) ----
    void tb_Action(QAction *item);
    void doToolbarAction(const QString &name);
    void pp_Change();
    void abbAdd_Pressed(int page);
    void abbRemove_Pressed(int page);
    void abbDuplicate_Pressed();
    void abbAction_MenuChanged(QAction *item);
    void bbDefault_Action();
    void cbShowLayerRects_Action();
    // A click on a row (CellClick); answers true when the click was consumed.
    bool listCellClick(int page, int row, int column);
    // Up or Down on a page's list (KeyDown); the list then moves its own selection.
    void listArrowKey(int page, bool up);
    void listDoubleClick(int page);
    bool _miCloseWindow_Action();

    // ---- workers ----
    void doSetRemoveButton(int page, bool enabled);
    void doLayersLoad();
    void doLayersSave();
    void doLayersVisualCreate();
    void doLayersVisualDestroy();
    void doLayersVisualDraw();
    void doCategoriesLoad();
    void doCategoriesSave();
    void doThemesLoad();
    void doThemesSave();
    void doAbbreviationsLoad();
    void doContactsLoad();
    void doContactsSave() override;
    void doGroupsLoad();
    void doGroupsSave();

    // A category the store took from a received note: with the category editor open the row is
    // appended (rows keep their indexes, the editor keeps its input), otherwise the list reloads.
    void categoryArrived(const QString &name);

    // The list of a page, and one helper the editors use to read a cell.
    QTreeWidget *list(int page) const;
    static int selectedIndex(const QTreeWidget *list);

    // ---- cContactsOptionsHost ----
    QWidget *hostWindow() override { return this; }
    gContacts::Contact contactRow(int row) const override;
    int contactRowAppend() override;
    void contactRowSet(int row, const gContacts::Contact &contact) override;
    void contactRowSelect(int row, int firstVisibleRow) override;
    gAbbreviations::Abbreviation abbreviationRow(int row) const override;
    int abbreviationRowAppend() override;
    void abbreviationRowSet(int row, const gAbbreviations::Abbreviation &entry) override;
    void doAbbreviationsSave() override;

    // The private role of the contacts list's key cell (column 5); no view shows it.
    static constexpr int kContactKeyRole = Qt::UserRole + 41;
    // The role of a cell's tag (typed values the rows carry beside their texts).
    static constexpr int kTagRole = Qt::UserRole + 40;

    // Shows a sheet (a window-modal dialog) top-centred under the toolbar, kept on screen.
    void showSheet(QWidget *sheet);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    wOptions();
    void Layout();
    void CreateControls();
    void wireControls();
    void tb_Open();
    void abbAction_Open();
    void Event_Open();
    void Event_Close();
    void layoutPages();
    QTreeWidget *makeList(QWidget *page, const char *name, int columns, int rowHeight);
    void groupsEditStarted(int row);
    void groupsEditEnded(bool cancelled);
    void contactsChangedElsewhere();
    void sortList(QTreeWidget *list) const;
    void updateItems(int page);
    void openSheetEditor(int page, int row);
    void toggleAbbreviation(int row);
    void doThemesRemove(const QString &name);
    void themeEditorOpenerCall(int row, bool duplicate);
    void fillContactRows();

    QWidget *m_pages[PageCount] = {};
    cItems *m_stItems[PageCount] = {};
    cAquaBevelButton *m_abbAdd[PageCount] = {};
    cAquaBevelButton *m_abbRemove[PageCount] = {};
    QActionGroup *m_pageButtons = nullptr;
    QString m_selectedDesc;
    bool m_closing = false;
    bool m_savingContacts = false;
    bool m_groupEditing = false;
    QTreeWidgetItem *m_groupAdded = nullptr; // the row Add made, until its first edit ends
};
