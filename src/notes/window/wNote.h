// The note window: its controls, opening, activation, closing, painting, mouse and commands.
#pragma once

#include "notes/faces/gNoteBuild.h"
#include "notes/stores/cTheme.h"
#include "notes/window/NoteWindowBase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QMenu;
class QMimeData;
class QPainter;
class QUrl;
class QTimer;
class QVariantAnimation;
class cAnimationCanvas;
class wNote;

// The drag-and-resize handler bound to an unlocked note window. It sees the window's presses,
// moves and releases before the window does and answers whether it took them.
class NoteEventsBase : public QObject
{
    Q_OBJECT

public:
    explicit NoteEventsBase(QObject *parent = nullptr) : QObject(parent) {}
    virtual bool MouseDown(QMouseEvent *event) = 0;
    virtual bool MouseDrag(QMouseEvent *event) = 0;
    virtual bool MouseUp(QMouseEvent *event) = 0;
};

// One attached-file block under the note's text. Its index tells the window which reference of
// the note's Files it shows; painting and clicks go to the window's handlers.
class wNoteFileBlock final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNoteFileBlock)

public:
    wNoteFileBlock(wNote *window, int index);
    int Index() const { return m_index; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    wNote *m_window;
    int m_index;
    bool m_pressed = false;
};

// The canvas over the whole window that draws the header and the text on the face. It takes no
// input: every click reaches the window.
class wNoteCanvas final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNoteCanvas)

public:
    explicit wNoteCanvas(wNote *window);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    wNote *m_window;
};

// Services the note window uses from areas built after it, and the outside effects tests replace.
// Each area registers its function at start-up; an empty function means the service is absent.
struct wNoteServices
{
    // ---- placement, layers, categories (placement area) ----
    std::function<QMenu *(const QString &current)> gCMBuildCategories;
    std::function<QMenu *(const QString &current)> gCMBuildThemes;
    std::function<void(const std::shared_ptr<cNote> &)> gPrintNote;
    std::function<NoteEventsBase *(wNote *)> newEvents;
    // ---- note options dialog: makes the dialog (hidden) with its named controls ----
    std::function<QDialog *(wNote *)> newNoteOptions;
    // ---- music player: the save-to-player sheet ----
    std::function<QDialog *(wNote *)> newNote2iPod;
    // ---- the face builder of the sticky type (tests draw a fixture face) ----
    std::function<void(QImage &face, QImage &mask, const cTheme &, const cNote &, bool mouseEntered)>
        buildFace;
    // The program's own: while buildFace is it, a note shown per pixel takes its window image
    // from the faces' one-pass build instead of composing face and mask.
    static void programFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &note,
                            bool mouseEntered);
    // ---- outside effects ----
    std::function<bool(const QUrl &)> openUrl; // opens a file or address with the desktop's handler
    std::function<void()> beep;
    std::function<QDateTime()> now;          // the clock
    std::function<bool()> compositorRunning; // per-pixel transparency available
};

// Replaced whole by tests; the program fills it at start-up.
wNoteServices &wNoteHooks();

// A note on the desktop: a frameless, shaped, partly transparent window showing one note record,
// built from its theme and sized to its text. Only the note manager makes them.
class wNote final : public NoteWindowBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNote)

public:
    explicit wNote(QWidget *parent = nullptr);
    ~wNote() override;

    // Registers the window factory with the note manager and the compositor watch (start-up).
    static void wNoteInit();

    // The name of the theme a note shows in; the record's missing theme and category are filled in,
    // and a theme that is not here becomes "Default" (a note that keeps its theme's name,
    // cNote::ThemeKept, only shows in it).
    static const QString &themeNameOf(cNote &note);
    // The user's own font over the theme's, where the note has one.
    static void ownFont(cTheme &theme, const cNote &note);
    // The size a note's window takes on a screen of a height: the stored width (the theme's default
    // when none, within bounds), and the height of header, body text, file blocks and foot.
    struct Extent
    {
        int width = 0;
        int header = 0;
        int body = 0;
        int total = 0;
        bool cut = false; // the text goes on below what the height shows
    };
    static Extent extentOf(const cTheme &theme, const cNote &note, int screenHeight);
    // The same without the body: its width, header, and in total what the body leaves room for.
    static Extent extentBesideBody(const cTheme &theme, const cNote &note);
    // The sizes the windows of records open at (one per record), worked out before the windows
    // exist, so that placement can put the records where their windows will not have to move.
    static QList<QSize> openingSizes(const QList<cNote *> &records);

    // ---- properties ----
    QImage winpic; // the face, dw x dh
    QImage
        winpicmask; // its mask: black opaque, white clear (neither made for a window image built in one pass)
    int CalcTotalHeight = 0;
    QPointer<NoteEventsBase> Events;
    bool drawresizer = false;
    bool resizemode = false;
    bool dragmode = false;
    int FileBlocks = 0;
    int CalcHeaderHeight = 0;
    int CalcMainHeight = 0;
    QPointer<QDialog> NoteOptions;
    bool NoteOptionsOpened = false;
    QPointer<QDialog> Note2iPod;
    bool Note2iPodOpened = false;
    int dw = 0;
    int dh = 0;
    cTheme Theme;
    int lockingx = -1;
    int lockingy = -1;
    bool MouseIsEntered = false;
    int transparent = 0; // the kit handle; nothing to keep here
    bool afterinit = false;
    int displayside = 0; // 0 front, 1 back

    // ---- controls ----
    QTimer *tmAlarm = nullptr;
    QTimer *tmAlarmShake = nullptr;
    QTimer *tmFlip = nullptr;
    std::array<wNoteFileBlock *, 8> cvFileBlock{}; // made for the files a note shows, null before
    cAnimationCanvas *AnimationCanvas = nullptr;   // made at the first animation, null before
    wNoteCanvas *cvNote = nullptr;

    QString stickytype() const override { return Theme.stickytype; }
    QColor fillColour() const override { return Theme.stickycolor; }
    QImage firstLook() override;
    bool optionsOpened() const override { return NoteOptionsOpened; }
    bool sizedForRoom(int roomHeight) const override;

    // ---- workers ----
    void DoFirstShow() override;
    void DoSavePos() override;
    void DoSmoothResize(int width, int height, const std::function<void()> &done) override;
    void DoSmoothResize(int width, int height);
    void DoRedraw() override;
    void DoSend2iPod();
    void DoResize(int dx, int dy);
    void DoMenuTitle();
    void DoNoteCollapse() override;
    void DoNoteExpand() override;
    void DoAsk2Delete();
    void DoPositioningFileBlocks();
    void DoRemoveFileBlock(int index);
    void DoShowNoteOptions(int page) override;
    void DoReset() override;
    void DoAlarm();
    void DoSetAlarm(bool redraw);
    void DoRepos();
    void DoResetAlarm();
    void DoOpenFileBlock(int index);
    void DoLockUnlock();
    void DoRestorePos();
    QMenu *DoBuildMenuURL(QWidget *parent = nullptr);
    QMenu *DoBuildMenuFB(QWidget *parent = nullptr);

    // ---- event handlers ----
    void tmAlarm_Action();
    void tmAlarmShake_Action();
    void tmFlip_Action();
    void cvFileBlock_Paint(wNoteFileBlock *block, QPainter &g);
    bool cvFileBlock_MouseDown(wNoteFileBlock *block, int x, int y);
    void cvFileBlock_MouseUp(wNoteFileBlock *block, int x, int y);
    void cvNote_Paint(QPainter &g);
    // Fills a menu with the contextual items; returns true (the menu shows).
    bool Event_ConstructContextualMenu(QMenu *base);
    // Carries out a chosen item by its tag (always true).
    bool Event_ContextualMenuAction(QAction *item);
    // A key with its modifiers; true when the note took it.
    bool Event_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Takes the first local file of a drop.
    void Event_DropObject(const QMimeData *data);
    bool _EditCopy_Action();
    bool _EditPaste_Action();
    bool _miPrint_Action();

    // ---- what tests and the look check read ----
    // The window image with the note's text, as a paint shows it (null without a compositor).
    QImage overlayImage()
    {
        finishText();
        return m_composited ? withText(overlaypic) : QImage();
    }
    // The window's mask region while no compositor runs (empty otherwise).
    QRegion maskRegion() const { return m_maskRegion; }
    bool composited() const { return m_composited; }
    // Switches between per-pixel transparency and the hard-edged mask (compositor came or went).
    void setComposited(bool on);
    // The window opacity the theme asks for (1.0 opaque).
    double themeOpacity() const;
    // Whether a paint now would draw the resize grip.
    bool gripShown() const;

    // Removes a note by its origin (server, sub-server or only here). With archive the note is
    // written into the archive first and stays when that fails (the user is told). True when the
    // removal started.
    static bool removeNote(const std::shared_ptr<cNote> &record, bool archive, QWidget *alertParent);

    // ---- pure rules, shared with the tests ----
    // Opacity for a transparency value: 1 - clamp(v, 0, 90) / 100.
    static double opacityFor(int transparency);
    // The "Select URL..." words of a text, in order.
    static QStringList linksIn(const QString &message);
    // The file a reference names (absolute path), empty when it names none.
    static QString resolveReference(const QString &reference);
    static QString makeReference(const QString &absolutePath);
    // Whether opening the file could start a program (refused at drop and at open).
    static bool isApplication(const QString &path);
    // Whether an address may be opened from a note: a valid URL of one of the six schemes.
    static bool isOpenableLink(const QString &word);
    // The window title for a sender and a text.
    static QString menuTitle(const QString &from, const QString &message);
    // Without a compositor: what stands behind a see-through face, chosen for the text colour.
    static QColor maskedBackdrop(const QColor &text);
    // A path shortened from the front until it wraps to less than 35 pixels at that width.
    static QString shortenPath(const QString &path, const QFont &font, int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The contextual menu; from the keyboard (the Menu key, Shift+F10) at keyboardMenuPlace().
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class wNoteFileBlock;
    friend class tst_NoteWindow;
    friend class wNoteCanvas;

    // Where the contextual menu opens when the keyboard asks for it, in the window's coordinates.
    QPoint keyboardMenuPlace() const;
    void Event_Open();
    void Event_Activate();
    void Event_Deactivate();
    void Event_Close();
    void Event_MouseEnter();
    void Event_MouseExit();
    void Event_MouseMove(int x, int y);
    bool Event_MouseDown(int x, int y, Qt::KeyboardModifiers modifiers);
    void Event_MouseUp(int x, int y, Qt::KeyboardModifiers modifiers);
    void AddMenuHandlers();
    // The ring's animation canvas, made when first asked for; stopping needs none.
    cAnimationCanvas *animationCanvas();
    void stopAnimation();

    void DoPosition();
    void DoCalcHeight();
    void DoLoadTheme();
    void DoPuzzlePlace();
    void DoDrawFrontSide(int dx, int dy);
    void DoDrawBackSide();

    // Whether the note's alarm moment has come (never for a note without an alarm date).
    bool alarmDueNow() const;
    void buildFace(); // the face builder of the sticky type into winpic / winpicmask
    // Whether the window image is built in one pass, without face and mask (buildPictures keeps it
    // for makeOverlay).
    bool windowInOnePass() const;
    // Face and mask at dw x dh, with the collapsed strip's mark.
    void buildPictures();
    // The one picture from face and mask; shape: the window's shape is worked out and set too.
    void makeOverlay(bool shape);
    // Once painted, a note that is not drawn again soon lets its picture go, and builds it again
    // for a later paint.
    bool pictureMayGo() const;
    void letPictureGo();
    void takePictureBack();
    // The one picture kept of the note: the overlay with a compositor, the face without one.
    const QImage &shownPicture() const;
    // Takes the text a worker drew ahead of the first paint, when it did; a paint draws header and
    // text (cvNote_Paint) over the picture otherwise. What the picture was built for is textKey().
    void renderText();
    // Takes the text a window not shown yet left for its first paint.
    void finishText();
    // The shown picture with header and text drawn on a copy of it (the picture itself is shared
    // with the notes that look alike).
    QImage withText(const QImage &picture);
    // The body's height as the text is drawn into the picture.
    int textBodyHeight() const;
    quint32 textKey() const;
    void applyShadow(bool on);
    void deleteByOrigin(bool archive);
    void takeOffServer();
    void reply(bool andDelete);
    // Reply on a note made here (or a server note no longer kept there) edits the note itself.
    bool replyOpensOptions() const;
    void forward();
    void themeAndCategoryReport();
    void nudge(int dx, int dy);
    QString replyText() const;
    QRect availableScreen() const;
    void refresh();

    QImage overlaypic;
    QImage m_oneBuild; // the window image built in one pass, until makeOverlay takes it
    QImage backgroundpicture;
    qint64 lastClickTicks = 0;
    int lastClickX = 0;
    int lastClickY = 0;
    qint64 currentClickTicks = 0;
    int shakewiggle = 0;
    int shakeorigx = 0; // the left edge the shake swings around and ends at
    // The shake shows the window beside the note's place, which it holds meanwhile (holdPlace): a
    // move of another's (the notes placed again, a slide, the user) gives the shake its new place
    // to swing around and end at.
    void shakeStep(int left);
    void endShake();
    void stopShake();
    // A move that leaves the note's place as it was: a shake's step, or the window put back where
    // the program last put it after a late report of an earlier move.
    bool m_placeStays = false;

    bool m_building = false;       // a face is being built
    bool m_rebuildPending = false; // a build was asked for meanwhile
    bool m_composited = true;
    bool m_pressTaken = false; // the window took the last press
    bool m_savingPos = false;  // a move of our own, not the user's
    QPoint m_placedAt;         // where the program last put the window
    int m_measuredRoom = 0;    // the room height the last height was worked out for
    bool m_heightCut = false;  // and the text was cut to it
    bool m_eventsTookPress = false;
    QRegion m_maskRegion;
    quint32 m_textKey = 0;      // the note state the picture was built for
    bool m_textPending = false; // a worker may draw the text until the first paint
    // The body laid out for the height and the header's dates, which every paint draws from.
    gNoteBuild::KeptText m_kept;
    gNoteBuild::PreparedText m_preparedText; // the text being drawn on a worker for the first paint
    QImage m_textPicture;          // the picture with the text a worker or the first look drew, until let go
    bool m_textDrawnAhead = false; // the last paint's text was drawn before it
    bool m_textRefreshQueued = false;
    bool m_pictureLetGo = false; // painted, and the picture let go until the next paint
    double m_builtRatio = 1;     // the device pixel ratio the picture was built at
    QElapsedTimer m_clickClock;
    QPoint m_nudgeTarget;
    bool m_nudging = false;
    QVariantAnimation *m_flip = nullptr;
    QImage m_flipImage;
};
