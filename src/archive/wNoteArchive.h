#pragma once

#include <memory>

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "archive/cArchiveFill.h"
#include "common/SingleWindow.h"
#include "common/cAnchor.h"

class HISearchField;
class MacMenu;
class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class WindowToolbar;
class cAquaBevelButton;
class cArchiveListModel;
class cArchiveRowDelegate;
class cItems;

// The note archive window: a toolbar of three folders, the folder's entries in a list with a search
// field above it, and the chosen entry's fields and text beside it. One window at most.
class wNoteArchive final : public QWidget, public SingleWindow<wNoteArchive>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNoteArchive)

public:
    // The open archive window, or a new one (built, opened and shown). Never a second window.
    static wNoteArchive *instance();
    static wNoteArchive *accessor() { return instance(); }
    // The menu command and the status menu: the window, brought to the front.
    static void showWindow();
    // Offers the window to the menus and the status menu.
    static void wNoteArchiveConnectPoints();
    ~wNoteArchive() override;

    // ---- controls, in the order they are built ----
    QListView *lbList = nullptr;
    cAquaBevelButton *abbAdd = nullptr;
    cAquaBevelButton *abbDelete = nullptr;
    cAquaBevelButton *abbReload = nullptr;
    QTimer *tmLoadFolder = nullptr;
    cItems *stItems = nullptr;
    QProgressBar *caDB = nullptr;
    HISearchField *hisSearch = nullptr;
    WindowToolbar *tb = nullptr;
    QFrame *tp = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *StaticText3 = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText5 = nullptr;
    QLabel *stFrom = nullptr;
    QLabel *stCategory = nullptr;
    QLabel *stDateCreated = nullptr;
    QLabel *stDateModified = nullptr;
    QLabel *stOrigin = nullptr;
    QLabel *StaticText6 = nullptr;
    QLabel *stTo = nullptr;
    QPlainTextEdit *efNote = nullptr;
    cAquaBevelButton *abbSize = nullptr;
    cAquaBevelButton *abbFont = nullptr;
    QPushButton *pbSend2Local = nullptr;
    QPushButton *pbSend2iPod = nullptr;
    QTimer *tmDoSearch = nullptr;

    QAction *tbLocalButton = nullptr;
    QAction *tbReceivedButton = nullptr;
    QAction *tbSentButton = nullptr;

    // ---- worker methods ----
    void doLoadList();
    void doShowNote(int row);
    void doSearch(const QString &text);
    void doSetting();
    void doToolbarAction(const QString &name);

    // ---- handlers ----
    void lbList_Open();
    void tb_Open();
    void stItems_Open();
    void hisSearch_Open();
    void abbDelete_Pressed();
    void abbReload_Pressed();
    void tmLoadFolder_Action();
    void hisSearch_Cancel();
    void hisSearch_MenuItemSelected(int index);
    void hisSearch_TextAccepted();
    void hisSearch_TextChanged();
    bool hisSearch_KeyDown(const QString &key);
    void tb_Action(QAction *item);
    void abbSize_MenuChanged(QAction *item);
    void abbFont_MenuChanged(QAction *item);
    void pbSend2Local_Action();
    void pbSend2iPod_Action();
    void tmDoSearch_Action();
    void lbList_Change();
    bool _miCloseWindow_Action();

    // For tests and the window's own code: the list's rows and state.
    cArchiveListModel *model() const { return m_model; }
    cArchiveRowDelegate *delegate() const { return m_delegate; }
    cArchiveFill *fill() const { return m_fill; }
    QString searchType() const { return m_searchType; }
    QString lastSearchText() const { return searchText; }
    QString heading() const;
    MacMenu *searchMenu() const { return m_searchMenu.get(); }

signals:
    // A fill of the list ended (loaded, searched, stopped or failed).
    void fillFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    wNoteArchive();
    void CreateControls();
    void Event_Open();
    void Event_Close();
    void layoutContent();
    void beginFill();
    void fillFinishedHandler(quint64 generation, bool ok, const QString &error, bool stopped);
    int currentRow() const;
    void updateItems();
    void setDeleteEnabled(bool enabled);
    void clearNoteView();
    void fillFontMenu();
    void fillSizeMenu();

    QString m_searchType;
    QString searchText;
    QString m_pendingSearchText;
    QImage snapbackpic;

    cArchiveListModel *m_model = nullptr;
    cArchiveRowDelegate *m_delegate = nullptr;
    cArchiveFill *m_fill = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_heading = nullptr; // the list's heading row
    std::unique_ptr<MacMenu> m_searchMenu;
    QActionGroup *m_folders = nullptr;
    bool m_fillIsSearch = false;
    bool m_closing = false;

    QList<cAnchor> m_anchors;
};
