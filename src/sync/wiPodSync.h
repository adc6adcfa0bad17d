#pragma once

#include <QCollator>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

#include "common/SingleWindow.h"
#include "common/cAnchor.h"

class QComboBox;
class QDirIterator;
class QElapsedTimer;
class QListView;
class QProgressBar;
class QStandardItemModel;
class QTimer;
class cAquaBevelButton;
class cItems;

// The music player notes window: the notes kept as text files on a connected iPod, with Add (to
// the desktop), Delete and Reload, and a pop-up of the connected iPods. One window at most; it
// fades while another window is active.
class wiPodSync final : public QWidget, public SingleWindow<wiPodSync>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wiPodSync)

public:
    // The open window, or a new one (built and opened, not shown).
    static wiPodSync *instance();
    static wiPodSync *accessor() { return instance(); }
    // The menu command, the status item and the volume watch: the window, brought to the front.
    static void showWindow();
    ~wiPodSync() override;

    // Item roles of the list's rows.
    enum Role
    {
        FileRole = Qt::UserRole, // the file's path
        TextRole,                // the note's text
        DeletedRole              // "deleted" once the file is gone
    };

    QStringList ipodnotes;
    QStringList ipodfiles;
    QStringList ipodenc;
    int VolumeRefNum = 0;
    bool initok = false;

    QListView *lbList = nullptr;
    cAquaBevelButton *abbAdd = nullptr;
    cAquaBevelButton *abbDelete = nullptr;
    cAquaBevelButton *abbReload = nullptr;
    QProgressBar *pgbSearch = nullptr;
    cItems *stItems = nullptr;
    QTimer *tmFadeOut = nullptr;
    QComboBox *pmVolumes = nullptr;

    void doLoadVolumes();
    // Reads the chosen iPod's notes folder in slices; a new request restarts a running load.
    void doLoadList();
    bool isLoading() const;

    void lbList_Change();
    void abbAdd_Pressed();
    void abbDelete_Pressed();
    void abbReload_Pressed();
    void pmVolumes_Change();
    void tmFadeOut_Action();
    bool _miCloseWindow_Action();

    QStandardItemModel *model() const { return m_model; }

signals:
    // A list load has ended (tests).
    void listLoaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    wiPodSync();
    void CreateControls();
    void wireControls();
    void layoutContent();
    void Event_Open();
    void Event_Close();
    void Event_Activate();
    void Event_Deactivate();
    void setButtonsAvailable(bool available);
    void loadSlice();
    bool listPiece(const QElapsedTimer &clock);
    void finishLoad();

    QList<cAnchor> m_anchors;
    QWidget *m_content = nullptr;
    QStandardItemModel *m_model = nullptr;
    QTimer *m_loadTimer = nullptr;
    QString m_volumeRoot; // the chosen iPod's root folder
    QString m_loadFolder;
    std::unique_ptr<QDirIterator> m_lister; // while the folder is listed
    QStringList m_loadNames;
    int m_loadNext = 0;
    struct LoadEntry
    {
        QString name; // the file's
        int index;    // into ipodfiles / ipodnotes
    };
    QCollator m_collator;
    std::vector<LoadEntry> m_loadOrder;
    qsizetype m_fillNext = -1; // the next sorted row to add; -1 while the files are read
    bool m_loading = false;
    qint64 m_loadBytes = 0; // read so far in this load
    int m_leftOut = 0;      // note files past the load's caps
    int m_fadeStep = 0;
    bool m_closing = false;
};
