// The note options dialog: its make-up, the opening, Save and the ways out.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class DateFieldYlm;
class TimeFieldYlm;
class cAquaBevelButton;
class cNote;
class wNote;
class wNoteOptions;

// A plain drawing surface of the dialog: the blue strip and its three icons.
class wNoteOptionsCanvas final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNoteOptionsCanvas)

public:
    wNoteOptionsCanvas(QWidget *parent, std::function<void(QPainter &)> paint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(QPainter &)> m_paint;
};

// Drags on the dialog's background move the note window (and with it the dialog). Installed as
// an event filter on the dialog, it sees the presses and moves that no child control took.
class cCarbonNoteOptionsEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cCarbonNoteOptionsEvents)

public:
    explicit cCarbonNoteOptionsEvents(QObject *parent = nullptr) : QObject(parent) {}

    QPointer<wNoteOptions> Connection;
    void Listen(wNoteOptions *dialog);

    // One drag step by the pointer's movement; always false (the event stays the dialog's).
    bool Event_MouseDragged(double deltaX, double deltaY);

    // Where a note window of that frame may stand inside bounds: left edge first, else the right
    // edge; top at bounds.top + 22 first, else the bottom edge.
    static QPoint clampToScreens(const QRect &note, const QRect &bounds);
    // The bounding rectangle of every screen (one screen: its geometry).
    static QRect screensBounds();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> m_watched; // the dialog, compared as a plain object (it may be half destroyed)
    QPointF m_lastGlobal;
    bool m_tracking = false;
};

// The editor of one note, shown as a sheet over its note window: text with the characters left,
// the note's category and theme, an optional manual font and the alarm. Every choice waits in the
// dialog until Save; the other ways out keep the note as it was.
class wNoteOptions final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNoteOptions)
    Q_PROPERTY(QObject *parentNote READ parentNoteObject WRITE setParentNoteObject)
    Q_PROPERTY(QString originalText MEMBER originalText)

public:
    explicit wNoteOptions(QWidget *parent = nullptr);
    ~wNoteOptions() override;

    // Registers the dialog with the note window (start-up).
    static void wNoteOptionsInit();

    // ---- properties ----
    QPointer<wNote> parentNote;
    bool draggingOK = false;
    cCarbonNoteOptionsEvents *Events = nullptr;
    bool startup = false;
    QString originalText;

    // ---- controls, in creation order ----
    wNoteOptionsCanvas *cvCol = nullptr;
    wNoteOptionsCanvas *cvClock = nullptr;
    wNoteOptionsCanvas *cvInfo = nullptr;
    wNoteOptionsCanvas *cvText = nullptr;
    QPlainTextEdit *efNote = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    DateFieldYlm *tfAlarmDate = nullptr;
    TimeFieldYlm *tfAlarmTime = nullptr;
    QGroupBox *gbActions = nullptr;
    QComboBox *pmTheme = nullptr;
    QComboBox *pmCategory = nullptr;
    QComboBox *pmAnimation = nullptr;
    QComboBox *pmSound = nullptr;
    QCheckBox *cbSendToFront = nullptr;
    QPushButton *pbOK = nullptr;
    QPushButton *pbCancel = nullptr;
    cAquaBevelButton *aqmFontStyle = nullptr;
    cAquaBevelButton *aqmFontColor = nullptr;
    cAquaBevelButton *aqmFont = nullptr;
    cAquaBevelButton *aqmFontSize = nullptr;
    QLabel *stChar = nullptr;
    QLabel *stID = nullptr;
    QCheckBox *cbManualActive = nullptr;
    QCheckBox *cbEditBlackOnWhite = nullptr;
    QLabel *stFrom = nullptr;
    QLabel *stDateCreated = nullptr;
    QLabel *stDateModified = nullptr;
    QCheckBox *cbAlarmActive = nullptr;
    QComboBox *pmCurrentCategory = nullptr;
    QComboBox *pmCurrentTheme = nullptr;
    QLabel *st(int index) const { return m_st.at(size_t(index)); }

    // ---- workers ----
    Q_INVOKABLE void doInit();
    void doSetting();
    void doManual();
    void doNotManual();
    void doAlarm();

    // ---- buttons and ways out ----
    void pbOK_Action();
    // Whether Save would change the note: its text or any of its settings.
    bool hasChanges() const;
    // At quit and before another notes file is opened: every open dialog with changes is saved as
    // Save would save it, and a new note never saved with nothing typed into it goes as Cancel
    // takes it away.
    static void applyOpen();
    void pbCancel_Action();
    bool _miCloseWindow_Action();
    // The note window closes: the dialog goes without Save or Cancel.
    Q_INVOKABLE void closeWithoutCommit();
    void reject() override;

    // ---- what tests read ----
    QString pendingFont() const { return newFont; }
    int pendingFontSize() const { return newFontSize; }
    QColor pendingFontColor() const { return newFontColor; }
    // The text area's text as typed, with line feeds.
    QString editedText() const;

    // ---- pure rules, shared with the tests ----
    // The sizes of the size menu, in order.
    static const std::array<int, 18> &fontSizes();
    // The key the server's decoder uses for a note from that sender: the own key for the own user
    // name, else the contact's key (empty: none).
    static QString keyForSender(const QString &from, bool online = true);
    // The value of "changenote" for the record as stored: identifier, text in wire form under the
    // key (plain Base64 when the key is empty), theme, category, checksum of the plain Base64 text
    // and, with alarm, the alarm date. Separator codes are removed from every field.
    static QString changeNoteValue(const cNote &note, const QString &key, bool withAlarm);
    // The value of "changethemegroup": identifier, theme, category.
    static QString changeThemeGroupValue(const cNote &note);
    // The text an alarm menu row stores: row 0 ("Not in use") and separators store "".
    static QString alarmChoice(const QComboBox *menu);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void wireControls();

    void Event_Open();
    bool Event_MouseDown(int x, int y);
    void Event_MouseUp(int x, int y);

    void cvCol_Paint(QPainter &g);
    void cvIcon_Paint(QPainter &g, const QString &picture);
    void efNote_TextChange();
    // Keeps the text area within what a note holds: what an insertion brings beyond the limit is
    // dropped from its end, so Save never cuts what the user sees.
    void efNote_KeepLimit(int position, int added);
    void pmTheme_Open();
    void pmCategory_Open();
    void pmAnimation_Open();
    void pmSound_Open();
    void pmSound_Change(int row);
    void aqmFontStyle_MenuChanged(QAction *item);
    void aqmFontColor_Pressed();
    void aqmFont_MenuChanged(QAction *item);
    void aqmFontSize_MenuChanged(QAction *item);
    void cbManualActive_Action();
    void cbEditBlackOnWhite_Action();
    void cbAlarmActive_Action();
    // The moment the alarm fields name: the date field's day at the time field's hour and minute,
    // second 0; a time the clock skips on that day is moved forward by the gap.
    QDateTime alarmMoment() const;
    // The alarm fields show the moment the alarm rings.
    void showAlarmMoment();
    void pmCurrentCategory_Change(int row);
    void pmCurrentTheme_Change(int row);

    void takeThemeFont();
    void setCheckMarks();
    void cancelSteps();
    // The note's record as Save would store it; textChanged tells whether the text was edited.
    cNote pendingRecord(const cNote &record, bool *textChanged) const;
    // A new note that was never saved: it holds no text, and Cancel takes it away.
    bool isUnsavedNewNote() const;
    // Such a note holds typed text only in the text area.
    bool typedIntoNewNote() const;
    void setParentNoteObject(QObject *note);
    QObject *parentNoteObject() const;

    QString newCategory;
    QString newFont;
    QColor newFontColor = QColor(0, 0, 0);
    int newFontSize = 0;
    bool newFontStyleBold = false;
    bool newFontStyleItalic = false;
    QString newTheme;

    std::array<QLabel *, 11> m_st{};
    bool m_keepingLimit = false;      // efNote_KeepLimit is taking back an insertion's excess
    bool m_translucentGround = false; // the ground lets the desktop through; the controls do not
    bool m_ended = false;             // Save or the cancel steps ran, or the note window took the dialog away
    QPoint m_noteLastPos;             // where the note window stood at its last move
    QPointer<QObject> m_noteWatched;  // parentNote as a plain object, for events during its destruction
    QColor m_background = QColor(255, 255, 255);
    QTime m_alarmTyped;          // the alarm's time as set; the field may show the later one it rings at
    bool m_showingAlarm = false; // showAlarmMoment is setting the alarm fields
};
