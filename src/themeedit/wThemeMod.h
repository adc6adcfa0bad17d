#pragma once

#include "common/SingleWindow.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"
#include "notes/stores/cThemes.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;
class cCocoaColorBevel;
class cThemeExample;
class cThemeEditorHost;

// The theme editor: a fixed-size sheet over the options window that makes a new theme, changes a
// stored one or copies one, with a live preview of a sample note drawn in the theme as it stands.
// One at a time; the options window opens it (accessor, showOn, selectedRow, Init) and the editor
// writes the theme straight into the themes store, then has the options window reload its list.
class wThemeMod final : public QDialog, public SingleWindow<wThemeMod>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wThemeMod)

public:
    // The open editor, or a new one.
    static wThemeMod *instance();
    static wThemeMod *accessor() { return instance(); }
    ~wThemeMod() override;
    // Shows the editor as a window-modal sheet over the host's window and remembers the host.
    void showOn(cThemeEditorHost *host);
    void showOn(std::unique_ptr<cThemeEditorHost> host);
    // Start-up: the options window's Themes page opens the editor from now on.
    static void wThemeModInit();

    // The row of the options window's theme list being edited; -1 for a theme not yet stored.
    int selectedRow = 0;
    // Fills the editor once selectedRow is set: a new theme, a stored one, or a copy of one.
    void Init(bool duplicate);

    // ---- what the editor asks of the desktop (tests replace them) ----
    // A picture of a screen rectangle in the main screen's coordinates; a null picture when the
    // screen cannot be read.
    using ScreenGrab = std::function<QPixmap(const QRect &rect)>;
    static ScreenGrab setScreenGrab(ScreenGrab grab);
    // Asks for a picture file over the window, starting in a folder, and calls done with the chosen
    // local file (empty when cancelled). It may answer later, after the call returned.
    using PictureChooser = std::function<void(QWidget *window, const QString &startFolder,
                                              std::function<void(const QString &)> done)>;
    static PictureChooser setPictureChooser(PictureChooser chooser);

    // The file types a drop on the picture box takes: a local regular file whose content is JPEG.
    static bool acceptsDroppedFile(const QUrl &url);

    // ---- workers ----
    // False when the store could not be written (it said so); the store is then as before.
    bool doCreateTheme();
    void doResetControls();
    // False when the store could not be written (it said so); nothing further is changed then.
    bool doSaveControls();
    void doUnLock();
    void doThemeIsModified();
    void doBuildExample();
    // The build itself, at once: the controls' record, the backdrop, the canvas loaded and shown.
    void buildExampleNow();
    bool doSaveTheme();
    void doUnLockColor();
    void doUnLockAqua();
    void doUnLockEmboss();
    void doUnLockPicture();
    void doUnLockSocks();
    void doUnLockEmpty();
    void doUnLockButton();
    void doUnLockNote();
    void doUnLockPaper();
    void doUnLockList();
    void doUnlockStripes();
    void doUnlockGlass();
    void doUnlockBevel();
    void doUnlockBorder();
    void doUnlockImprint();
    void doUnlockCandy();
    void doUnlockLeopard();

    // ---- handlers (public so tests can drive them as the framework would) ----
    void tpPrefs_Change();
    void efName_TextChange();
    void efStickyDefWidth_TextChange();
    void efStickyDefWidth_LostFocus();
    void efBodyFontSize_TextChange();
    void efBodyFontSize_LostFocus();
    void pmStickyType_Change();
    void pmBodyFont_Change();
    void bbBodyFontBold_Action();
    void bbBodyFontItalic_Action();
    void cbStickyResizable_Action();
    void cbStickyShadow_Action();
    void cbStickyTornEdges_Action();
    void cbStickyBorder_Action();
    void cbStickyPlaySound_Action();
    void pmStickySound_Change();
    // The user chose a row of the sound pop-up: it plays once.
    void pmStickySound_Activated();
    void cbStickyLightEffect_Action();
    void rbStickyLightEffectType_Action(int index);
    void cvColor_Modified();
    // A press on a preset strip (1 or 2) at x, y in the strip's coordinates; always false.
    bool cvPresetColor_MouseDown(int strip, int x, int y);
    void slStickyTransparency_ValueChanged();
    bool stStickyTransparency_MouseDown();
    void cbHeader_Action();
    void cbHeaderSeparatorShow_Action();
    void pmHeaderSeparatorType_Change();
    void bbStickyPictureSelect_Action();
    // A file dropped on the picture box (already checked by acceptsDroppedFile).
    void gbPath_DropObject(const QString &path);
    bool stStickyPicturePath_MouseDown();
    void cbStickyPuzzleEffect_Action();
    void cbStickyScale_Action();
    void slBrightness_ValueChanged();
    bool stBrightness_MouseDown();
    void laBodyFont_Up();
    void laBodyFont_Down();
    void pbCancel_Action();
    void pbSave_Action();
    void pbApply_Action();
    void tmExample_Action();
    bool _miCloseWindow_Action();

    // The label set by member index, and the light-effect radio set by member index (0 to 4).
    QLabel *st(int index) const;
    QRadioButton *rbStickyLightEffectType(int index) const;

    // ---- state ----
    ThemeElement currentTheme;
    bool currentThemeIsModified = false;
    bool currentThemeLoading = false;
    QString PicturePath; // the file chosen last in the chooser; empty for none
    bool modifyMode = false;
    QString oldName;
    std::optional<cNote> exampleNote;
    std::optional<cTheme> exampleTheme;
    int stickyligtheffecttype = 0;
    QString selectedName;

    // ---- controls ----
    QTabWidget *tpPrefs = nullptr;
    QLineEdit *efName = nullptr;
    QComboBox *pmStickyType = nullptr;
    QCheckBox *cbStickyResizable = nullptr;
    QLineEdit *efStickyDefWidth = nullptr;
    QComboBox *pmBodyFont = nullptr;
    QLineEdit *efBodyFontSize = nullptr;
    QToolButton *bbBodyFontBold = nullptr;
    QToolButton *bbBodyFontItalic = nullptr;
    cCocoaColorBevel *cvBodyFontColor = nullptr;
    cCocoaColorBevel *cvStickyColor = nullptr;
    cCocoaColorBevel *cvStickyColorBottom = nullptr;
    QLabel *cvPresetColor1 = nullptr;
    QLabel *cvPresetColor2 = nullptr;
    QCheckBox *cbStickyBorder = nullptr;
    cCocoaColorBevel *cvStickyBorderColor = nullptr;
    QSlider *slStickyTransparency = nullptr;
    QCheckBox *cbStickyPlaySound = nullptr;
    QComboBox *pmStickySound = nullptr;
    QCheckBox *cbStickyShadow = nullptr;
    QCheckBox *cbStickyTornEdges = nullptr;
    QCheckBox *cbStickyLightEffect = nullptr;
    QButtonGroup *rbStickyLightEffectTypeGroup = nullptr;
    QCheckBox *cbHeaderShow = nullptr;
    QCheckBox *cbHeaderIconShow = nullptr;
    QCheckBox *cbHeaderRecipientShow = nullptr;
    cCocoaColorBevel *cvHeaderRecipientColor = nullptr;
    QCheckBox *cbHeaderDateCreatedShow = nullptr;
    cCocoaColorBevel *cvHeaderDateCreatedColor = nullptr;
    QCheckBox *cbHeaderDateModifiedShow = nullptr;
    cCocoaColorBevel *cvHeaderDateModifiedColor = nullptr;
    QCheckBox *cbHeaderAlarmShow = nullptr;
    QCheckBox *cbHeaderSeparatorShow = nullptr;
    QComboBox *pmHeaderSeparatorType = nullptr;
    QPushButton *bbStickyPictureSelect = nullptr;
    QGroupBox *gbPath = nullptr;
    QLabel *stStickyPicturePath = nullptr;
    QCheckBox *cbStickyPuzzleEffect = nullptr;
    QCheckBox *cbStickyScaleWidth = nullptr;
    QCheckBox *cbStickyScaleHeight = nullptr;
    QLabel *stStickyTransparency = nullptr;
    QLabel *stStickyPuzzleeffect = nullptr;
    QLabel *stStickyScaleWidth = nullptr;
    QLabel *stStickyScaleHeight = nullptr;
    QLabel *iwExample = nullptr;
    cThemeExample *cvExample = nullptr;
    QSlider *slBrightness = nullptr;
    QLabel *stBrightness = nullptr;
    QProgressBar *pgbReset = nullptr;
    QPushButton *pbCancel = nullptr;
    QPushButton *pbSave = nullptr;
    QPushButton *pbApply = nullptr;
    QTimer *tmExample = nullptr;
    QWidget *laBodyFont = nullptr;

    // The content area under the menu bar: 500 x 660, window coordinates of the design.
    QWidget *content() const { return m_content; }
    static constexpr int kContentWidth = 500;
    static constexpr int kContentHeight = 660;

signals:
    // A preview build ran to its end (tests count them).
    void exampleBuilt();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    wThemeMod();
    void Layout();
    void CreateControls();
    void wireControls();
    void Event_Open();
    void Event_Close();
    void placePage(QWidget *page);
    bool paintBuiltFace(); // false: the canvas paints itself
    void fillExampleNote(cNote &note) const;
    // The enabling rule of the type whose own step of the pass this is.
    void applyTypeRule(void (wThemeMod::*unlock)());
    // The 36 attribute texts the controls stand for, in the order they are written.
    QList<std::pair<QString, QString>> controlValues() const;
    // The theme they stand for, as a stored theme is loaded; the texts read last are kept.
    cTheme themeOf(const QList<std::pair<QString, QString>> &values);
    void runLeaveRules();
    void afterSave();
    QString separatorKey() const;
    bool isType(const char *name) const;

    QWidget *m_content = nullptr;
    QLabel *m_st[41] = {};
    QRadioButton *m_rb[5] = {};
    QTimer *m_buildTimer = nullptr;
    // The screen behind the preview and the sample note's dates are renewed only when the window is
    // opened or activated or a page is chosen: a grab is a round trip to the display server, too slow
    // for every slider step.
    bool m_surroundingsDue = true;
    // The preview as last built, painted again while nothing it shows has changed: building a face
    // is most of a preview's cost, and the canvas is painted at every expose.
    QList<std::pair<QString, QString>> m_builtValues;
    QString m_builtName;
    QImage m_builtFace;
    // The control texts read last and the fields read from them (before the load rules).
    QList<std::pair<QString, QString>> m_readValues;
    cTheme m_readTheme;
    QPointer<QWidget> m_hostWindow;
    cThemeEditorHost *m_host = nullptr;
    std::unique_ptr<cThemeEditorHost> m_ownedHost;
    bool m_closing = false;
};
