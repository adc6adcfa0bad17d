// The note options dialog: its make-up, the opening and its window events.
#include "notes/noteoptions/wNoteOptions.h"

#include "common/Exceptions.h"
#include "common/NoteCrypt.h"
#include "common/TotalSeconds.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "controls/DateFieldYlm.h"
#include "controls/TimeFieldYlm.h"
#include "controls/cAquaBevelButton.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "notes/window/wNote.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextDocument>

using gApp::loc;

namespace {

// Both grounds of the sheet use this colour: the palette set in Layout, and the see-through fill
// in paintEvent, which changes only its alpha.
const QColor kBackground(209, 215, 226);
const QColor kGreyText(102, 102, 102);
constexpr int kSheetOpacityPercent = 80;

} // namespace

// ---- canvas ----

wNoteOptionsCanvas::wNoteOptionsCanvas(QWidget *parent, std::function<void(QPainter &)> paint)
    : QWidget(parent), m_paint(std::move(paint))
{
    // A canvas is decoration, so it stays out of the Tab order and a click on it leaves the focus
    // where it was.
    setFocusPolicy(Qt::NoFocus);
}

// The drawing is done by the function handed over at construction, which lets one class serve both
// the side strip and the icons. An empty function draws nothing.
void wNoteOptionsCanvas::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    if (m_paint)
        m_paint(g);
}

// ---- creation ----

wNoteOptions::wNoteOptions(QWidget *parent) : QDialog(parent)
{
    // The order matters: wireControls connects to the controls and so needs them made, and
    // Event_Open translates the captions that CreateControls set as keys.
    Layout();
    CreateControls();
    // The shared menu bar heads the sheet; the controls keep their places below it.
    MenuEN::instance()->installOnFixedDialog(this);
    wireControls();
    Event_Open();
}

wNoteOptions::~wNoteOptions()
{
    // Nothing may reach the handlers below while the window's base classes are torn down.
    if (m_noteWatched)
        m_noteWatched->removeEventFilter(this);
    // Events is made in Event_Open and deleted here by hand; the pointer is cleared so that
    // nothing run by the base destructors finds a dangling one.
    delete Events;
    Events = nullptr;
}

// Puts a factory into the note window's hooks, so that a note window can make this dialog through
// the hook. The note becomes the dialog's parent, but Layout also sets WA_DeleteOnClose: a pointer
// kept by the caller goes stale once the dialog closes.
void wNoteOptions::wNoteOptionsInit()
{
    wNoteHooks().newNoteOptions = [](wNote *note) -> QDialog * {
        return new wNoteOptions(note);
    };
}

void wNoteOptions::Layout()
{
    setObjectName(QStringLiteral("wNoteOptions"));
    // A sheet: no title bar, no frame buttons, a fixed size.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QString());
    // The controls are placed by absolute pixels inside this size, with a margin of 20 at the
    // right and the bottom: Save ends at 298 + 120 = 418 of 438 across and at 640 + 20 = 660 of
    // 680 down. A change here means going through the positions below.
    setFixedSize(438, 680);
    setSizeGripEnabled(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    // Fills the ground with the palette colour. Event_Open turns this off again when the ground is
    // to be see-through.
    setAutoFillBackground(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

// The two halves make the controls in a fixed order, which Qt also takes as the stacking order of
// siblings and as the default Tab order. Moving a line can therefore change what covers what and
// where Tab goes next.
void wNoteOptions::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
}

void wNoteOptions::_CreateControls0()
{
    auto place = [](QWidget *w, const char *name, int left, int top, int width, int height) {
        gWindow::placeControl(w, QString::fromLatin1(name), QRect(left, top, width, height));
    };
    auto label = [this, &place](const char *name, int left, int top, int width, int height,
                                const QString &text, int size, Qt::Alignment align) {
        auto *l = new QLabel(text, this);
        place(l, name, left, top, width, height);
        gWindow::setPixelSize(l, size);
        l->setAlignment(align | Qt::AlignVCenter);
        return l;
    };
    // These captions share the object name "st" and are told apart by their index, in the property
    // and in m_st. Event_Open uses the elements of m_st without a null test, so each index must be
    // made once: 3 and 6 to 10 in this function, 0, 1, 2, 4 and 5 in _CreateControls1.
    auto stMember = [this, &label](int index, int left, int top, int width, int height, const char *key,
                                   int size) {
        QLabel *l = label("st", left, top, width, height, QString::fromLatin1(key), size, Qt::AlignRight);
        l->setProperty("index", index);
        m_st[size_t(index)] = l;
    };
    auto popup = [this, &place](const char *name, int left, int top) {
        auto *p = new QComboBox(this);
        place(p, name, left, top, 130, 20);
        gWindow::setPixelSize(p, 11);
        return p;
    };
    // Type 4 opens a colour panel where the other types open a menu. wireControls follows the same
    // split: it listens to Pressed on the colour button and to MenuChanged on the other three.
    auto fontButton = [this, &place](const char *name, int left, int type) {
        auto *b = new cAquaBevelButton(this);
        place(b, name, left, 274, 40, 20);
        b->Type = type;
        b->HasMenu = type != 4;
        b->ColorPanel = type == 4;
        b->IsEnabled = true;
        b->IconColor = QColor(0, 0, 0);
        b->CreateColorIcon();
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(false);
        return b;
    };

    // Made before the icons so that they lie on top of it. The strip starts at -1 and is 682 high,
    // so it reaches one pixel past the 680 of the sheet at the top and at the bottom; the icons,
    // 16 wide at x 8, stand in the middle of its 32 pixels.
    cvCol = new wNoteOptionsCanvas(this, [this](QPainter &g) { cvCol_Paint(g); });
    place(cvCol, "cvCol", 0, -1, 32, 682);
    cvClock = new wNoteOptionsCanvas(
        this, [this](QPainter &g) { cvIcon_Paint(g, QStringLiteral("round_alarm.png")); });
    place(cvClock, "cvClock", 8, 366, 16, 16);
    cvInfo = new wNoteOptionsCanvas(
        this, [this](QPainter &g) { cvIcon_Paint(g, QStringLiteral("round_info.png")); });
    place(cvInfo, "cvInfo", 8, 17, 16, 16);
    cvText = new wNoteOptionsCanvas(
        this, [this](QPainter &g) { cvIcon_Paint(g, QStringLiteral("round_note.png")); });
    place(cvText, "cvText", 8, 90, 16, 16);

    efNote = new QPlainTextEdit(this);
    place(efNote, "efNote", 50, 114, 368, 140);
    gWindow::setPixelSize(efNote, 11);
    efNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    efNote->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the next control and does not enter a tab character into the note's text.
    efNote->setTabChangesFocus(true);
    efNote->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    // The box is a sibling of the fields drawn inside it, not their parent: their positions count
    // from the sheet, and disabling the box would not disable them. It must be made before them,
    // or it would lie on top and take their clicks. The same holds for gbActions.
    GroupBox1 = new QGroupBox(QStringLiteral("Alarming at"), this);
    place(GroupBox1, "GroupBox1", 70, 389, 348, 63);
    gWindow::setPixelSize(GroupBox1, 11);
    tfAlarmDate = new DateFieldYlm(this);
    place(tfAlarmDate, "tfAlarmDate", 110, 417, 80, 20);
    gWindow::setPixelSize(tfAlarmDate, 11);
    tfAlarmTime = new TimeFieldYlm(this);
    place(tfAlarmTime, "tfAlarmTime", 199, 417, 40, 20);
    gWindow::setPixelSize(tfAlarmTime, 11);

    gbActions = new QGroupBox(QStringLiteral("Actions"), this);
    place(gbActions, "gbActions", 70, 458, 348, 155);
    gWindow::setPixelSize(gbActions, 11);
    pmTheme = popup("pmTheme", 275, 532);
    pmCategory = popup("pmCategory", 275, 509);
    pmAnimation = popup("pmAnimation", 275, 578);
    pmSound = popup("pmSound", 275, 555);
    stMember(8, 84, 531, 181, 20, "Change to theme", 11);
    stMember(7, 84, 508, 181, 20, "Change to category", 11);
    stMember(10, 84, 577, 181, 20, "Animation", 11);
    stMember(9, 84, 554, 181, 20, "Sound", 11);
    // Each drop-down list is named by its caption for screen readers.
    st(7)->setBuddy(pmCategory);
    st(8)->setBuddy(pmTheme);
    st(9)->setBuddy(pmSound);
    st(10)->setBuddy(pmAnimation);
    cbSendToFront = new QCheckBox(this);
    place(cbSendToFront, "cbSendToFront", 273, 485, 20, 20);
    stMember(6, 84, 485, 181, 20, "Send program to front", 11);
    st(6)->setBuddy(cbSendToFront);

    pbOK = new QPushButton(QStringLiteral("Save"), this);
    place(pbOK, "pbOK", 298, 640, 120, 20);
    gWindow::setPixelSize(pbOK, 13);
    // Enter means Save, except in the text area, which takes Enter as a new line.
    pbOK->setDefault(true);
    pbOK->setAutoDefault(true);
    pbCancel = new QPushButton(QStringLiteral("Cancel"), this);
    place(pbCancel, "pbCancel", 166, 640, 120, 20);
    gWindow::setPixelSize(pbCancel, 13);
    // A push button in a dialog otherwise becomes the default one when it gets the focus. With
    // this off, Save stays the default even while Cancel has the focus.
    pbCancel->setAutoDefault(false);

    // On screen the row reads font, size, style, colour, at 202, 241, 280 and 319. Each button is
    // 40 wide and the step is 39, so neighbours overlap by one pixel.
    aqmFontStyle = fontButton("aqmFontStyle", 280, 3);
    aqmFontColor = fontButton("aqmFontColor", 319, 4);
    aqmFont = fontButton("aqmFont", 202, 1);
    aqmFontSize = fontButton("aqmFontSize", 241, 2);

    stChar = label("stChar", 341, 255, 76, 14, QStringLiteral("Characters"), 9, Qt::AlignRight);
    stID = label("stID", 52, 255, 170, 14, QStringLiteral("ID"), 9, Qt::AlignLeft);
    for (QLabel *grey : {stChar, stID}) {
        QPalette palette = grey->palette();
        palette.setColor(QPalette::WindowText, kGreyText);
        grey->setPalette(palette);
    }
    cbManualActive = new QCheckBox(this);
    place(cbManualActive, "cbManualActive", 177, 274, 20, 20);
    cbEditBlackOnWhite = new QCheckBox(QStringLiteral("Ignore colors while editing"), this);
    place(cbEditBlackOnWhite, "cbEditBlackOnWhite", 49, 89, 369, 20);
    gWindow::setPixelSize(cbEditBlackOnWhite, 11);
    // Only a starting state: doInit replaces it with the stored preference.
    cbEditBlackOnWhite->setChecked(true);
    stMember(3, 68, 275, 100, 18, "Manual", 11);
    st(3)->setBuddy(cbManualActive);
}

void wNoteOptions::_CreateControls1()
{
    auto label = [this](const char *name, int left, int top, const QString &text, Qt::Alignment align) {
        auto *l = new QLabel(text, this);
        gWindow::placeControl(l, QString::fromLatin1(name), QRect(left, top, 206, 20));
        gWindow::setPixelSize(l, 13);
        l->setAlignment(align | Qt::AlignVCenter);
        return l;
    };
    auto stMember = [this](int index, int top, int height, const char *key, int size) {
        auto *l = new QLabel(QString::fromLatin1(key), this);
        gWindow::placeControl(l, QStringLiteral("st"), QRect(68, top, 100, height));
        gWindow::setPixelSize(l, size);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setProperty("index", index);
        m_st[size_t(index)] = l;
    };

    stMember(5, 322, 18, "Theme", 11);
    stMember(4, 299, 18, "Category", 11);
    stMember(1, 33, 20, "Created", 13);
    // These three labels show values, not captions. They are kept out of m_st, so Event_Open does
    // not send their text through loc().
    stFrom = label("stFrom", 179, 14, QStringLiteral("?"), Qt::AlignLeft);
    stDateCreated = label("stDateCreated", 179, 33, QStringLiteral("?"), Qt::AlignLeft);
    stDateModified = label("stDateModified", 179, 52, QStringLiteral("?"), Qt::AlignLeft);
    stMember(2, 52, 20, "Modified", 13);
    stMember(0, 14, 20, "From", 13);
    cbAlarmActive = new QCheckBox(QStringLiteral("Active"), this);
    gWindow::placeControl(cbAlarmActive, QStringLiteral("cbAlarmActive"), QRect(49, 364, 171, 20));
    gWindow::setPixelSize(cbAlarmActive, 11);
    pmCurrentCategory = new QComboBox(this);
    gWindow::placeControl(pmCurrentCategory, QStringLiteral("pmCurrentCategory"), QRect(179, 299, 130, 20));
    gWindow::setPixelSize(pmCurrentCategory, 11);
    pmCurrentTheme = new QComboBox(this);
    gWindow::placeControl(pmCurrentTheme, QStringLiteral("pmCurrentTheme"), QRect(179, 322, 130, 20));
    gWindow::setPixelSize(pmCurrentTheme, 11);
    st(4)->setBuddy(pmCurrentCategory);
    st(5)->setBuddy(pmCurrentTheme);
}

// Connections in the order of the control table. Only user actions are connected where filling
// by code must not count as a choice (activated, clicked).
void wNoteOptions::wireControls()
{
    // Wraps a handler in gAppGuard under a tag that names it, such as wNoteOptions/E/pbOK_Action.
    // The lambdas below capture the guard by copy, because this local is gone by the time a signal
    // arrives.
    const auto guard = [](const char *tag, auto &&body) {
        gApp::gAppGuard(QStringLiteral("wNoteOptions/E/") + QLatin1String(tag), body);
    };
    // Both objects are watched because Qt delivers mouse presses in the text to the viewport and
    // focus events to the edit itself; eventFilter acts on both kinds.
    efNote->viewport()->installEventFilter(this);
    efNote->installEventFilter(this);
    // This signal tells where text was added and how much, which textChanged does not, and
    // efNote_KeepLimit works from those two numbers. The count of removed characters is not used.
    connect(efNote->document(), &QTextDocument::contentsChange, this,
            [this, guard](int position, int, int added) {
                guard("efNote_KeepLimit", [this, position, added] { efNote_KeepLimit(position, added); });
            });
    connect(efNote, &QPlainTextEdit::textChanged, this,
            [this, guard] { guard("efNote_TextChange", [this] { efNote_TextChange(); }); });
    connect(pmSound, &QComboBox::activated, this,
            [this, guard](int row) { guard("pmSound_Change", [this, row] { pmSound_Change(row); }); });
    connect(pbOK, &QPushButton::clicked, this,
            [this, guard] { guard("pbOK_Action", [this] { pbOK_Action(); }); });
    connect(pbCancel, &QPushButton::clicked, this,
            [this, guard] { guard("pbCancel_Action", [this] { pbCancel_Action(); }); });
    connect(aqmFontStyle, &cPressButton::MenuChanged, this, [this, guard](QAction *item) {
        guard("aqmFontStyle_MenuChanged", [this, item] { aqmFontStyle_MenuChanged(item); });
    });
    connect(aqmFontColor, &cPressButton::Pressed, this,
            [this, guard] { guard("aqmFontColor_Pressed", [this] { aqmFontColor_Pressed(); }); });
    connect(aqmFont, &cPressButton::MenuChanged, this, [this, guard](QAction *item) {
        guard("aqmFont_MenuChanged", [this, item] { aqmFont_MenuChanged(item); });
    });
    connect(aqmFontSize, &cPressButton::MenuChanged, this, [this, guard](QAction *item) {
        guard("aqmFontSize_MenuChanged", [this, item] { aqmFontSize_MenuChanged(item); });
    });
    connect(cbManualActive, &QCheckBox::clicked, this,
            [this, guard] { guard("cbManualActive_Action", [this] { cbManualActive_Action(); }); });
    connect(cbEditBlackOnWhite, &QCheckBox::clicked, this,
            [this, guard] { guard("cbEditBlackOnWhite_Action", [this] { cbEditBlackOnWhite_Action(); }); });
    // Connected to toggled, unlike the two check boxes above: a state set by code reaches the
    // handler too, not just a click.
    connect(cbAlarmActive, &QCheckBox::toggled, this,
            [this, guard] { guard("cbAlarmActive_Action", [this] { cbAlarmActive_Action(); }); });
    // The alarm fields show when the alarm rings once the time has been typed or the day changed;
    // not at each key typed into the time, whose first digit may name an hour the clock skips.
    connect(tfAlarmTime, &TimeFieldYlm::TimeChanged, this, [this, guard] {
        guard("tfAlarmTime_TimeChanged", [this] {
            // While showAlarmMoment writes a corrected time into the field, that time must not be
            // taken for one the user typed, or the typed time would be lost.
            if (!m_showingAlarm)
                m_alarmTyped = tfAlarmTime->GetCurrentTime().time();
        });
    });
    // A date that showAlarmMoment sets itself may come back through here; m_showingAlarm then
    // makes the inner call return at once.
    connect(tfAlarmDate, &DateFieldYlm::DateChanged, this,
            [this, guard] { guard("tfAlarmDate_DateChanged", [this] { showAlarmMoment(); }); });
    connect(tfAlarmTime, &cPartField::LostFocus, this,
            [this, guard] { guard("tfAlarmTime_LostFocus", [this] { showAlarmMoment(); }); });
    connect(pmCurrentCategory, &QComboBox::activated, this, [this, guard](int row) {
        guard("pmCurrentCategory_Change", [this, row] { pmCurrentCategory_Change(row); });
    });
    connect(pmCurrentTheme, &QComboBox::activated, this, [this, guard](int row) {
        guard("pmCurrentTheme_Change", [this, row] { pmCurrentTheme_Change(row); });
    });

    // Close Window is the one menu command a sheet handles itself.
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"), [this, guard] {
        // The guarded body returns nothing, so the answer is carried out by reference. It stays
        // false if the action does not run to its end.
        bool handled = false;
        guard("_miCloseWindow_Action", [this, &handled] { handled = _miCloseWindow_Action(); });
        return handled;
    });
}

// ---- opening ----

void wNoteOptions::Event_Open()
{
    // Stays true until doInit has filled the category and theme lists. In between, the note window
    // fills the alarm fields, and showAlarmMoment leaves them alone.
    startup = true;
    draggingOK = false;
    Events = new cCarbonNoteOptionsEvents(this);
    Events->Connection = this;
    Events->Listen(this);
    // Where a compositor shows per-pixel opacity the sheet's ground lets the desktop show faintly
    // through, while the text area and the controls stay opaque: a see-through window would let the
    // notes underneath show through the text being edited.
    const auto &composited = wNoteHooks().compositorRunning;
    // Asked once and kept, because paintEvent must agree with the window attributes set here. With
    // no hook installed the ground is opaque.
    m_translucentGround = composited && composited();
    setProperty("quilletGroundOnlySeeThrough", true);
    if (m_translucentGround) {
        setAttribute(Qt::WA_TranslucentBackground);
        // Qt would otherwise fill the widget with the opaque palette colour before paintEvent lays
        // down the see-through one.
        setAutoFillBackground(false);
    }

    // The captions marked as keys, localised as the controls open.
    GroupBox1->setTitle(loc(GroupBox1->title()));
    gbActions->setTitle(loc(gbActions->title()));
    // Up to now the labels hold their English keys. This replaces the key with its translation, so
    // it is meant to run once per dialog, from the constructor.
    for (QLabel *member : m_st)
        member->setText(loc(member->text()));
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             cbSendToFront, pbOK, pbCancel, cbManualActive, cbEditBlackOnWhite, cbAlarmActive}) {
        // cbSendToFront and cbManualActive have no text of their own; their captions are the
        // labels st(6) and st(3), translated above.
        if (!button->text().isEmpty())
            button->setText(loc(button->text()));
    }
    // Takes away the "Characters" text that the label was made with.
    stChar->clear();
    // What a screen reader names the sheet and the fields that have no caption of their own.
    setAccessibleName(loc(QStringLiteral("Note options")));
    efNote->setAccessibleName(loc(QStringLiteral("Text")));
    tfAlarmDate->setAccessibleName(loc(QStringLiteral("Alarm date")));
    tfAlarmTime->setAccessibleName(loc(QStringLiteral("Alarm time")));
    // The four alarm lists are opened during construction because doInit later checks which row is
    // selected in each.
    pmTheme_Open();
    pmCategory_Open();
    pmAnimation_Open();
    pmSound_Open();
}

// Ties the dialog to a note window, first letting go of the one watched before. An object that is
// not a wNote, or null, leaves the dialog without a note: doInit then throws and showEvent does
// not place the sheet. The note's position is kept as the starting point for the moves that
// eventFilter follows.
void wNoteOptions::setParentNoteObject(QObject *note)
{
    if (m_noteWatched)
        m_noteWatched->removeEventFilter(this);
    parentNote = qobject_cast<wNote *>(note);
    m_noteWatched = parentNote.data();
    if (parentNote) {
        parentNote->installEventFilter(this);
        m_noteLastPos = parentNote->pos();
    }
}

QObject *wNoteOptions::parentNoteObject() const
{
    return parentNote.data();
}

// Fills the dialog from its note and ends the start-up phase. It needs setParentNoteObject to have
// been called with a note window that holds a note. The note is only read here: the choices go
// into the new... members.
void wNoteOptions::doInit()
{
    if (!parentNote || !parentNote->Note)
        throw NilObjectException(QStringLiteral("the dialog has no note"));
    const cNote &note = *parentNote->Note;

    // A row the note window's walk could not use (a separator, none) shows "Not in use".
    for (QComboBox *menu : {pmCategory, pmTheme, pmSound, pmAnimation}) {
        const int row = menu->currentIndex();
        // Separator rows are not enabled, so the flag test finds them. Row 0 is also what
        // alarmChoice reads as no choice.
        if (row < 0 || !(menu->model()->flags(menu->model()->index(row, 0)) & Qt::ItemIsEnabled))
            menu->setCurrentIndex(0);
    }

    {
        // Rebuilding the list changes its current row several times: clear() drops it and the
        // first addItem() selects row 0. The blocker keeps these steps from being reported as
        // changes.
        const QSignalBlocker blockCategory(pmCurrentCategory);
        pmCurrentCategory->clear();
        // Stays -1 when the note's category is not in the list, and the box then shows no
        // selection instead of the first name. The comparison ignores case, so a note with "work"
        // selects an entry "Work".
        int selected = -1;
        for (const QString &name : CategoriesGlobals::CategoriesName()) {
            pmCurrentCategory->addItem(name);
            if (name.compare(note.Category, Qt::CaseInsensitive) == 0)
                selected = pmCurrentCategory->count() - 1;
        }
        pmCurrentCategory->setCurrentIndex(selected);
    }
    {
        const QSignalBlocker blockTheme(pmCurrentTheme);
        QStringList names;
        // Without a theme store the list stays empty. Otherwise the default theme is created
        // before the names are read, so that they can include it.
        if (auto themes = gTheme::Themes()) {
            gStoreAlert(themes->CreateDefaultTheme());
            // The names arrive as one string separated by character 4; skipping empty parts keeps
            // an empty string from giving a blank row.
            names = themes->GetThemeNames().split(QChar(4), Qt::SkipEmptyParts);
        }
        pmCurrentTheme->clear();
        int selected = -1;
        for (const QString &name : names) {
            pmCurrentTheme->addItem(name);
            if (name.compare(note.Theme, Qt::CaseInsensitive) == 0)
                selected = pmCurrentTheme->count() - 1;
        }
        pmCurrentTheme->setCurrentIndex(selected);
    }
    // From here on a change of the alarm date, or leaving the time field, makes showAlarmMoment
    // act.
    startup = false;

    // The three menus are emptied before they are filled, so a second call does not double their
    // entries.
    aqmFont->Menu->clear();
    for (const QString &family : QFontDatabase::families()) {
        QAction *item = gApp::gAppNewMenuItem(family, QString(), aqmFont->Menu);
        item->setCheckable(true);
        aqmFont->Menu->addAction(item);
    }
    aqmFontSize->Menu->clear();
    for (int size : fontSizes()) {
        QAction *item = gApp::gAppNewMenuItem(QString::number(size), QString(), aqmFontSize->Menu);
        item->setCheckable(true);
        aqmFontSize->Menu->addAction(item);
    }
    aqmFontStyle->Menu->clear();
    for (const char *style : {"Normal", "Bold", "Italic"}) {
        // Only the style names go through loc(): the text of these items depends on the language,
        // while a family or size item carries the value itself.
        QAction *item = gApp::gAppNewMenuItem(loc(QString::fromLatin1(style)), QString(), aqmFontStyle->Menu);
        item->setCheckable(true);
        aqmFontStyle->Menu->addAction(item);
    }

    // These members are working copies of the note's settings. They must be set before doManual or
    // doNotManual is called further down.
    newTheme = note.Theme;
    newCategory = note.Category;
    cbManualActive->setChecked(note.Manual);
    // A note with manual formatting supplies its own font values. For any other note they come
    // from the body font of the theme its window uses, so the members hold a usable font either
    // way.
    if (cbManualActive->isChecked()) {
        newFont = note.ManualFont;
        newFontSize = note.ManualFontSize;
        newFontStyleBold = note.ManualFontBold;
        newFontStyleItalic = note.ManualFontItalic;
        newFontColor = note.ManualFontColor;
    } else {
        const cTheme &theme = parentNote->Theme;
        newFont = theme.bodyfont;
        newFontSize = theme.bodyfontsize;
        newFontStyleBold = theme.bodyfontbold;
        newFontStyleItalic = theme.bodyfontitalic;
        newFontColor = theme.bodyfontcolor;
    }
    if (note.Manual)
        doManual();
    else
        doNotManual();
    doSetting();
    // The handler of this box is connected to clicked, so setting it by code does not run it;
    // doSetting is called directly afterwards.
    cbEditBlackOnWhite->setChecked(gPreferences::gPref().EditBlackOnWhite);
    doSetting();
    doAlarm();
}

// The moment the two alarm fields name, in local time and on the full minute: a time of 14:05:37
// counts as 14:05:00.
QDateTime wNoteOptions::alarmMoment() const
{
    const QTime time = tfAlarmTime->GetCurrentTime().time();
    return TotalSeconds::localMoment(tfAlarmDate->GetCurrentDate().date(), QTime(time.hour(), time.minute()));
}

// Writes back into the fields the moment at which the alarm really rings. If localMoment turns
// 02:30, on a day whose clock skips that hour, into 03:30, the field shows 03:30 while
// m_alarmTyped keeps 02:30; choosing another day then starts from 02:30 again.
void wNoteOptions::showAlarmMoment()
{
    if (startup || m_showingAlarm)
        return; // the note window is still filling the fields, or this is the fields' own change
    // From the time as typed, so a day chosen past the one the clock skips on gets it back.
    const QTime typed = m_alarmTyped.isValid() ? m_alarmTyped : tfAlarmTime->GetCurrentTime().time();
    const QDateTime rings =
        TotalSeconds::localMoment(tfAlarmDate->GetCurrentDate().date(), QTime(typed.hour(), typed.minute()));
    // With no valid moment there is nothing to show, so the fields keep what they hold.
    if (!rings.isValid())
        return;
    // The flag is set before the fields are touched, since their change signals lead back here and
    // to m_alarmTyped. The rollback restores it however the function is left.
    const QScopedValueRollback<bool> showing(m_showingAlarm, true);
    const QTime shown = tfAlarmTime->GetCurrentTime().time();
    // Only hour and minute are compared, as the seconds were dropped above; a field that differs
    // in seconds alone is not rewritten.
    if (rings.time().hour() != shown.hour() || rings.time().minute() != shown.minute())
        tfAlarmTime->SetCurrentTime(rings);
    // The date is checked as well, because the moment found may fall on another day than the one
    // chosen.
    if (rings.date() != tfAlarmDate->GetCurrentDate().date())
        tfAlarmDate->SetCurrentDate(rings);
}

// Makes the alarm's controls usable only while the alarm is on. Their contents are kept, so
// switching it off and on again loses nothing.
void wNoteOptions::doAlarm()
{
    const bool on = cbAlarmActive->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *>{tfAlarmDate, tfAlarmTime, cbSendToFront,
                                                             pmCategory, pmTheme, pmSound, pmAnimation})
        control->setEnabled(on);
}

// X11 has no sheets: the dialog's controls start on the note's top edge (the menu bar above it,
// where it hides none of the note showing through), centred on it, inside the note's screen.
void wNoteOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!parentNote)
        return;
    // The y of the "content" child is the height taken up by what stands above the controls.
    // Without such a child the offset is 0 and the sheet's own top edge meets the note's.
    const QWidget *content = findChild<QWidget *>(QStringLiteral("content"), Qt::FindDirectChildrenOnly);
    const int above = content ? content->y() : 0;
    // For a note at x 500 that is 300 wide, the 438 wide sheet goes to 500 + (300 - 438) / 2 =
    // 431, reaching 69 pixels past the note on both sides.
    QRect frame(QPoint(parentNote->x() + (parentNote->width() - width()) / 2, parentNote->y() - above),
                size());
    const QScreen *screen = parentNote->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1: on an area from 0 with width 1920 the
        // sheet's left edge may be at most 1920 - 438 = 1482. The max comes last, so on a screen
        // smaller than the sheet its left and top edges stay visible.
        frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
        frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    }
    move(frame.topLeft());
    // The sheet has just been placed from this position, so the next move of the note must be
    // measured from it.
    m_noteLastPos = parentNote->pos();
}

// ---- window events ----

void wNoteOptions::paintEvent(QPaintEvent *event)
{
    if (!m_translucentGround) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter g(this);
    // Source mode writes the colour and its alpha as they are. Blending over what the window
    // already holds would make the ground denser with repeated paints.
    g.setCompositionMode(QPainter::CompositionMode_Source);
    QColor ground = kBackground;
    // In whole numbers, 80 * 255 / 100 = 204 out of 255.
    ground.setAlpha(kSheetOpacityPercent * 255 / 100);
    g.fillRect(rect(), ground);
}

// Reached for a press on the sheet's ground, or on a child that passes the press up. It marks that
// a drag may begin; Event_MouseUp, or the pointer or focus entering the text area, takes the mark
// back.
bool wNoteOptions::Event_MouseDown(int, int)
{
    draggingOK = true;
    return false;
}

void wNoteOptions::Event_MouseUp(int, int)
{
    draggingOK = false;
}

void wNoteOptions::mousePressEvent(QMouseEvent *event)
{
    Event_MouseDown(int(event->position().x()), int(event->position().y()));
    QDialog::mousePressEvent(event);
}

void wNoteOptions::mouseReleaseEvent(QMouseEvent *event)
{
    Event_MouseUp(int(event->position().x()), int(event->position().y()));
    QDialog::mouseReleaseEvent(event);
}

// Watches two things: the note window, so that the sheet moves and closes with it, and the text
// area, so that selecting text does not drag the sheet. The filter observes these events without
// swallowing them, so their receivers still handle them.
bool wNoteOptions::eventFilter(QObject *watched, QEvent *event)
{
    const bool fromNote = m_noteWatched && watched == m_noteWatched.data();
    if (fromNote && event->type() == QEvent::Move) {
        // The sheet goes with its note.
        const QPoint now = static_cast<QWidget *>(watched)->pos();
        // The sheet is shifted by the distance the note moved and not centred anew, so an offset
        // from the screen's edge or from the user's own drag is kept. The position is stored even
        // while the sheet is hidden, so that no old distance is added later.
        const QPoint delta = now - m_noteLastPos;
        m_noteLastPos = now;
        if (isVisible() && !delta.isNull())
            move(pos() + delta);
        return false;
    }
    if (fromNote && event->type() == QEvent::Close) {
        // The note window closes: the dialog goes with it, without Save or Cancel.
        closeWithoutCommit();
        // Returned at once, so nothing further is done with the dialog after it has been told to
        // close; the note still gets its close event.
        return false;
    }
    if (watched == efNote || watched == efNote->viewport()) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseButtonPress:
        case QEvent::FocusIn:
            // A drag that starts in the text selects text.
            draggingOK = false;
            break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- pure rules ----

const std::array<int, 18> &wNoteOptions::fontSizes()
{
    // The order here is the order of the size menu. The array is static, so the reference handed
    // out stays valid.
    static const std::array<int, 18> sizes = {6,  8,  9,  10, 11, 12, 13, 14, 16,
                                              18, 22, 32, 48, 60, 72, 84, 96, 120};
    return sizes;
}

// Picks the encryption key for a note by its sender: the user's own key for their own notes, else
// the one stored with the contact. The result may be empty, which changeNoteValue takes as no
// encryption.
QString wNoteOptions::keyForSender(const QString &from, bool online)
{
    const cPreferences &prefs = gPreferences::gPref();
    // The own name is the account of the network the note came through.
    const QString own = online ? prefs.UserName : prefs.SubServerUserName;
    // The test for an empty own name matters: without it, an account that is not set up would
    // match a note with an empty sender.
    if (!own.isEmpty() && from.compare(own, Qt::CaseInsensitive) == 0)
        return prefs.EncryptKey;
    return gContacts::ContactsGetKey(from);
}

// Builds the text that reports a changed note: ID, note text, theme, category and checksum, then
// the alarm when asked for, joined by character 4. That makes five fields or six, and their order
// is part of the format.
QString wNoteOptions::changeNoteValue(const cNote &note, const QString &key, bool withAlarm)
{
    QString wire = NoteCrypt::plain(note.Message);
    if (!key.isEmpty()) {
        wire = NoteCrypt::encrypt(note.Message, key);
        // Never fall back to the clear text, and never send an empty one.
        if (wire.isEmpty())
            throw RuntimeException(QStringLiteral("the note text could not be encrypted"));
    }
    QStringList fields;
    // Separators are taken out of the ID, theme and category so that none of them can split into
    // two fields. The checksum is taken from the note's own message and not from the encrypted
    // text, so it does not depend on the key.
    fields << gText::gTextWithoutSeparators(note.ID) << wire << gText::gTextWithoutSeparators(note.Theme)
           << gText::gTextWithoutSeparators(note.Category) << zOrovGlobals::zOrovCRCCalculate(note.Message);
    if (withAlarm) {
        const QTime time = note.AlarmDate.time();
        // The seconds are cut off as in alarmMoment, so the alarm sent falls on the same full
        // minute as the dialog's fields give.
        fields << gXml::gXmlFromDate(
            TotalSeconds::localMoment(note.AlarmDate.date(), QTime(time.hour(), time.minute())));
    }
    return fields.join(QChar(4));
}

// The short form for a change of theme or category alone: three fields with the same separator and
// the same cleaning as in changeNoteValue, but no text and no checksum.
QString wNoteOptions::changeThemeGroupValue(const cNote &note)
{
    return QStringList{gText::gTextWithoutSeparators(note.ID), gText::gTextWithoutSeparators(note.Theme),
                       gText::gTextWithoutSeparators(note.Category)}
        .join(QChar(4));
}

QString wNoteOptions::alarmChoice(const QComboBox *menu)
{
    const int row = menu->currentIndex();
    // Row 0, no row at all and a row that cannot be chosen, such as a separator, all give an empty
    // string, so a caller need not tell them apart.
    if (row <= 0 || !(menu->model()->flags(menu->model()->index(row, 0)) & Qt::ItemIsEnabled))
        return QString();
    return menu->itemText(row);
}
