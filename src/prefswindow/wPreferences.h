#pragma once

#include "common/SingleWindow.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QToolBar;
class QToolButton;
class cAquaBevelButton;
class cCocoaColorBevel;

// The preferences window: ten pages of settings chosen from a toolbar. Every change goes into the
// preferences record at once (DoValue2Global) and takes effect at once; the record is saved when
// the window closes. One window at most, reached through instance().
class wPreferences final : public QMainWindow, public SingleWindow<wPreferences>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wPreferences)

public:
    // The open window, or a new one (built, filled and shown).
    static wPreferences *instance();
    static wPreferences *accessor() { return instance(); }
    // The menu command and the status item: the window, in front.
    static void showWindow();
    // The notes file was switched elsewhere: the open window shows its path and writes its values.
    static void noteFileChanged(const QString &path);
    // Fills the shell's "preferences" connection points.
    static void wPreferencesConnectPoints();

    ~wPreferences() override;

    // The content height below the toolbar for each page.
    static int pageHeight(int page);
    static constexpr int kPageCount = 10;
    static constexpr int kWidth = 600;

    // ---- controls, in the order the window creates them ----
    cCocoaColorBevel *cvPaletteTabColor = nullptr;
    QAction *tbiGeneral = nullptr;
    QAction *tbiBonjour = nullptr;
    QAction *tbiSave = nullptr;
    QAction *tbiWindow = nullptr;
    QAction *tbiiPod = nullptr;
    QAction *tbiFinder = nullptr;
    QAction *tbiSMTP = nullptr;
    QAction *tbiHotKey = nullptr;
    QAction *tbiPrint = nullptr;
    QStackedWidget *pp = nullptr;
    QLineEdit *efBonjourName = nullptr;
    QCheckBox *cbStartup = nullptr;
    QCheckBox *cbCheckUpdates = nullptr;
    QCheckBox *cbSendStayOpen = nullptr;
    QCheckBox *cbWindowDrop = nullptr;
    QCheckBox *cbWindowDropNew = nullptr;
    QCheckBox *cbWindowDeletePoof = nullptr;
    QCheckBox *cbOpenSyncWiniPod = nullptr;
    QCheckBox *cbBonjourActive = nullptr;
    QCheckBox *cbWindowAutoFront = nullptr;
    QCheckBox *cbWindowCommandDrag = nullptr;
    QCheckBox *cbNewNotesCollapsed = nullptr;
    QLineEdit *efSMTPUsername = nullptr;
    QLineEdit *efSMTPPassword = nullptr;
    QLineEdit *efSMTPServer = nullptr;
    QLineEdit *efSMTPServerPort = nullptr;
    QCheckBox *cbBackupNoteFileBeforeUse = nullptr;
    QCheckBox *cbVisualNoteMarking = nullptr;
    QCheckBox *cbFinderSelectionChecker = nullptr;
    QSlider *slFinderSelectionCheckerMSeconds = nullptr;
    QCheckBox *cbMenubarIconShow = nullptr;
    QPushButton *bbFolder = nullptr;
    cAquaBevelButton *abbShiftKey = nullptr;
    cAquaBevelButton *abbControlKey = nullptr;
    cAquaBevelButton *abbOptionKey = nullptr;
    cAquaBevelButton *abbCommandKey = nullptr;
    QLineEdit *efHotKeyStroke = nullptr;
    QCheckBox *cbHotKeyActive = nullptr;
    QCheckBox *cbNotifyNewBonjour = nullptr;
    QCheckBox *cbArchiveSentNote = nullptr;
    QLabel *stFinderSelectionCheckerMSeconds = nullptr;
    QComboBox *pmNotifySound = nullptr;
    QSlider *slAlarmNoteTime = nullptr;
    QLabel *stAlarmNoteTime = nullptr;
    QComboBox *pmPrintFont = nullptr;
    QLineEdit *efPrintFontSize = nullptr;
    QWidget *laPrintFont = nullptr; // the up/down arrows
    QCheckBox *cbAlarmSendToFront = nullptr;
    QComboBox *pmAlarmCategory = nullptr;
    QComboBox *pmAlarmTheme = nullptr;
    QComboBox *pmAlarmSound = nullptr;
    QComboBox *pmAlarmAnimation = nullptr;
    QCheckBox *cbMenubarIconColor = nullptr;
    QLabel *stNotAvailable = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *stLocalPath = nullptr;
    QCheckBox *cbSMTPUseSSL = nullptr;
    QCheckBox *cbMagnetic = nullptr;
    QRadioButton *rbPower3 = nullptr;
    QRadioButton *rbPower4 = nullptr;
    QRadioButton *rbPower5 = nullptr;
    QRadioButton *rbPower10 = nullptr;
    QRadioButton *rbPower20 = nullptr;
    QCheckBox *cbPaletteTabShow = nullptr;
    QCheckBox *cbBackground = nullptr;
    QCheckBox *cbDockless = nullptr;
    QAction *tbiAlarm = nullptr;
    QWidget *Canvas1 = nullptr;

    // The label set: member i, or nullptr for an index that names no label.
    QLabel *st(int index) const;
    static constexpr int kLabelSlots = 47;

    QToolBar *toolbar() const { return m_toolbar; }
    QWidget *content() const { return m_content; }
    QToolButton *laPrintFontUp() const { return m_arrowUp; }
    QToolButton *laPrintFontDown() const { return m_arrowDown; }
    bool initOK() const { return InitOK; }

    // ---- workers ----
    void GoToPagePanel(bool animate);
    void DoGlobal2Value();
    void DoValue2Global();

    // ---- handlers ----
    void tbi_Action(int page);
    void pp_Change();
    void cbStartup_Action();
    void cbMenubarIconShow_Action();
    void cbMenubarIconColor_Action();
    void cbBonjourActive_Action();
    void efBonjourName_LostFocus();
    void pmNotifySound_Change();
    void bbFolder_Action();
    void slFinderSelectionCheckerMSeconds_ValueChanged();
    void abbModifier_Pressed();
    bool efHotKeyStroke_KeyDown(const QString &key);
    void efHotKeyStroke_LostFocus();
    void cbHotKeyActive_Action();
    void slAlarmNoteTime_ValueChanged();
    void pmPrintFont_Change();
    void efPrintFontSize_LostFocus();
    void laPrintFont_Up();
    void laPrintFont_Down();
    void pmAlarmSound_Change();
    // The handlers that only copy (check boxes, SMTP fields, slider exits, the other pop-ups).
    void doCopy();
    bool _miCloseWindow_Action();

    // The local network registered anew: the Active box shows what the record now says.
    void doBonjourRegistered();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    wPreferences();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();
    void wireControls();
    void Event_Open();
    void Event_Close();
    void fillAlarmPopups();
    void fillPrintFonts();
    void writeFinderLabel();
    void writeAlarmLabel();
    void showLocalPath();
    void runLostFocus(QObject *watched);

    bool InitOK = false;
    bool m_closing = false;
    QToolBar *m_toolbar = nullptr;
    QActionGroup *m_pages = nullptr;
    QWidget *m_content = nullptr;
    QButtonGroup *m_powers = nullptr;
    QToolButton *m_arrowUp = nullptr;
    QToolButton *m_arrowDown = nullptr;
    std::array<QLabel *, kLabelSlots> m_st{};
};
