// The preferences window's controls: made in one fixed order, each at its frame on its page.
#include "prefswindow/wPreferences.h"

#include "common/BonjourNameValidator.h"
#include "common/gAppBase.h"
#include "common/gWindow.h"
#include "controls/cAquaBevelButton.h"
#include "controls/cCocoaColorBevel.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// A pop-up or a field drawn 20 pixels high by the design may take up to 4 more below rather than
// clip its text.
int fieldHeight(QWidget *widget, int designed)
{
    // Heights other than 20 pass through untouched, so a 30-pixel check box or the 13 by 23 arrow
    // strip keeps its frame. At 20 the result follows the size hint within 20 to 24: a hint of 18
    // gives 20, 22 gives 22 and 27 gives 24.
    if (designed != 20)
        return designed;
    // The hint depends on the font, so the text size has to be set before this is asked. The cap
    // of 24 suits rows drawn 25 apart: the SMTP field at y 46 then ends at 70, just above the next
    // one at 71.
    return std::clamp(widget->sizeHint().height(), 20, 24);
}

} // namespace

// Runs the four steps in the one order that works: the first builds the toolbar actions and the
// stack of pages, the next two put controls on those pages, and the last groups and hides controls
// made by the earlier ones. Later siblings also lie above earlier ones and come after them in the
// default Tab order, so moving a line can change both. Ticks, values and texts given here are
// starting states; DoGlobal2Value loads the record over most of them.
void wPreferences::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
}

// The helpers each make one control, name it and put it at its frame on its page (-1: on the
// window itself, outside the pages).
namespace {

// Holds plain copies of the pointers, so each step builds its own once pp exists. One built
// earlier would keep the old pp even after the member is set.
struct Maker
{
    wPreferences *window;
    QStackedWidget *pp;
    QWidget *content;

    // QStackedWidget::widget gives null for a page that does not exist, and a control with a null
    // parent becomes a window of its own. The steps use pages up to 9, so kPageCount has to be at
    // least 10.
    QWidget *parentOf(int page) const { return page < 0 ? content : pp->widget(page); }

    // Shared last stage of the helpers: font, then height, then frame. It hands back the same
    // pointer with its own type, so a caller can create, place and store a control in one
    // statement. A text size of 0 leaves the font alone, as for the sliders and the modifier
    // buttons.
    template <typename W> W *place(W *widget, const char *name, const QRect &frame, int textSize = 0) const
    {
        // Has to come before fieldHeight below, which measures the widget with the font it has by
        // then.
        if (textSize > 0)
            gWindow::setPixelSize(widget, textSize, false);
        // Only the height may differ from the design; x, y and width stay, so a taller control
        // grows downwards.
        gWindow::placeControl(
            widget, QString::fromLatin1(name),
            QRect(frame.x(), frame.y(), frame.width(), fieldHeight(widget, frame.height())));
        return widget;
    }

    // The English text is the lookup key for the shown one, so rewording it here also changes the
    // key. An empty text is used where a separate label stands to the left of the box.
    QCheckBox *checkBox(int page, const char *name, const char *text, const QRect &frame, bool ticked) const
    {
        auto *box = new QCheckBox(parentOf(page));
        box->setText(gApp::gAppLocalizeGet(QString::fromUtf8(text)));
        box->setChecked(ticked);
        return place(box, name, frame, 11);
    }

    QLineEdit *field(int page, const char *name, const QRect &frame) const
    {
        return place(new QLineEdit(parentOf(page)), name, frame, 11);
    }

    // Made empty, and its height is measured while empty. Entries have to be added before
    // DoGlobal2Value runs, since a selection there can only land on rows that exist;
    // fillAlarmPopups does this for the sound, category, theme and animation ones.
    QComboBox *popup(int page, const char *name, const QRect &frame) const
    {
        return place(new QComboBox(parentOf(page)), name, frame, 11);
    }

    // For labels with a member of their own, mostly ones whose text is rewritten at run time.
    // Unlike makeSt, it shows the text as given, without a lookup, and files nothing in the label
    // set.
    QLabel *label(int page, const char *name, const char *text, const QRect &frame, int textSize) const
    {
        auto *label = new QLabel(QString::fromUtf8(text), parentOf(page));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return place(label, name, frame, textSize);
    }

    QSlider *slider(int page, const char *name, const QRect &frame, int minimum, int maximum, int value) const
    {
        auto *slider = new QSlider(Qt::Horizontal, parentOf(page));
        // The range goes in before the value, because a new QSlider runs from 0 to 99. Set first,
        // a value of 500 would be cut to 99 and then raised to 100 by a range of 100 to 5000.
        slider->setRange(minimum, maximum);
        slider->setValue(value);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        // With tracking on, the value is reported during the drag and not just on release, so the
        // label beside the slider can follow the pointer.
        slider->setTracking(true);
        slider->setTickPosition(QSlider::NoTicks);
        return place(slider, name, frame);
    }

    // The caption is data: DoGlobal2Value and DoValue2Global turn it into a number with toInt. It
    // is therefore not localized, and it has to stay a plain number. The parent is the window
    // content, so these buttons belong to no page.
    QRadioButton *radio(const char *name, const char *text, const QRect &frame, bool selected) const
    {
        auto *button = new QRadioButton(QString::fromUtf8(text), content);
        button->setChecked(selected);
        return place(button, name, frame, 11);
    }

    // Makes a button on page 7 whose IsDown is what DoValue2Global later stores; DoGlobal2Value
    // sets it through State.
    cAquaBevelButton *modifier(const char *name, int type, const QRect &frame) const
    {
        auto *button = new cAquaBevelButton(pp->widget(7));
        button->Type = type;
        button->Toggle = true;
        button->Solid = true;
        button->IsDown = false;
        button->IsEnabled = true;
        // Without focus, a click on a modifier leaves the keyboard with the control that had it,
        // such as the keystroke field.
        button->setFocusPolicy(Qt::NoFocus);
        return place(button, name, frame);
    }
};

// Bits to be joined with | and tested with &, so a new look needs the next free power of two.
// Joining gives an int, which is why makeSt takes one. Plain has no bit: left-aligned, one line,
// enabled.
enum Look
{
    Plain = 0,
    Heading = 1,
    Right = 2,
    Multi = 4,
    Off = 8 // disabled
};

} // namespace

// Looks up a label of the numbered set. An index outside 0 to kLabelSlots - 1 gives null, so
// callers with a computed index have to check the result.
QLabel *wPreferences::st(int index) const
{
    // The lower bound is tested before the cast: -1 as a size_t would be a huge number, and at()
    // would throw.
    return index >= 0 && index < kLabelSlots ? m_st.at(size_t(index)) : nullptr;
}

namespace {

// A member of the label set: its design text is the key of its shown text.
QLabel *makeSt(std::array<QLabel *, wPreferences::kLabelSlots> &set, QWidget *parent, int index,
               const char *text, const QRect &frame, int textSize, int look)
{
    // Builds the label and files it under its index, so st(index) finds it from then on. Indexes
    // are fixed identities and do not follow the order of creation. Using one twice would leave
    // the first label on its page but out of reach through the set.
    auto *label = new QLabel(parent);
    // The labels made here share the name "st", so this property is what tells one from another.
    label->setProperty("Index", index);
    const bool heading = look & Heading;
    // A heading is 13 pixels whatever textSize says; the size passed along with Heading has no
    // effect.
    gWindow::setPixelSize(label, heading ? 13 : textSize, heading);
    label->setText(gApp::gAppLocalizeGet(QString::fromUtf8(text)));
    // The frame is used exactly as given. The growth of 20-pixel controls in Maker does not apply
    // to these labels.
    gWindow::placeControl(label, QStringLiteral("st"), frame);
    // Multi decides the alignment alone: wrapped text starts at the top left, and Right would be
    // ignored beside it.
    if (look & Multi) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        label->setAlignment(((look & Right) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (look & Off)
        label->setEnabled(false);
    // at() checks the upper bound too: an index of kLabelSlots or more throws here, so the array
    // has to grow before a higher index is used.
    set.at(size_t(index)) = label;
    return label;
}

} // namespace

void wPreferences::_CreateControls0()
{
    // Built by hand on the window content, because the pages and the Maker do not exist yet. The
    // last step hides it, but it still has to exist: both copy methods use its colour.
    cvPaletteTabColor = new cCocoaColorBevel(m_content);
    cvPaletteTabColor->setObjectName(QStringLiteral("cvPaletteTabColor"));
    cvPaletteTabColor->setGeometry(725, 202, 60, 22);
    cvPaletteTabColor->setFocusPolicy(Qt::NoFocus);

    // Each row ties a member to its object name and caption. The rows run in the order of pages 0
    // to 8, and _CreateControls3 appends Alarm to match page 9, so a new row in the middle would
    // shift the toolbar against the page numbers.
    const struct
    {
        // A pointer to member, so the loop can store each new action in the right field of this
        // window.
        QAction *wPreferences::*member;
        const char *name;
        const char *caption;
    } items[] = {{&wPreferences::tbiGeneral, "tbiGeneral", "General"},
                 {&wPreferences::tbiBonjour, "tbiBonjour", "LAN"},
                 {&wPreferences::tbiSave, "tbiSave", "Save"},
                 {&wPreferences::tbiWindow, "tbiWindow", "Note"},
                 {&wPreferences::tbiiPod, "tbiiPod", "iPod"},
                 {&wPreferences::tbiFinder, "tbiFinder", "Finder"},
                 {&wPreferences::tbiSMTP, "tbiSMTP", "SMTP"},
                 {&wPreferences::tbiHotKey, "tbiHotKey", "Hotkey"},
                 {&wPreferences::tbiPrint, "tbiPrint", "Print"}};
    for (const auto &item : items) {
        auto *action = new QAction(gApp::gAppLocalizeGet(QString::fromLatin1(item.caption)), m_pages);
        action->setObjectName(QString::fromLatin1(item.name));
        action->setCheckable(true);
        m_toolbar->addAction(action);
        this->*item.member = action;
    }

    pp = new QStackedWidget(m_content);
    pp->setObjectName(QStringLiteral("pp"));
    pp->setGeometry(0, 0, kWidth, 550);
    // Pages are known by their position alone. The numbers passed to the helpers and to pp->widget
    // count from this loop, so the pages have to exist before the first control is placed.
    for (int page = 0; page < kPageCount; ++page)
        pp->addWidget(new QWidget(pp));
    pp->setCurrentIndex(0);
    // Built only now, since it copies pp.
    const Maker on{this, pp, m_content};

    makeSt(m_st, pp->widget(3), 0, "Behaviour", QRect(20, 14, 300, 20), 13, Heading);
    efBonjourName = on.field(1, "efBonjourName", QRect(62, 98, 295, 20));
    // The limit also applies to text set by code: a longer stored name is shown as its first 50
    // characters, and that is what the next DoValue2Global writes back.
    efBonjourName->setMaxLength(50);
    // The field is the validator's parent, so the two are deleted together.
    efBonjourName->setValidator(new BonjourNameValidator(efBonjourName));
    cbStartup = on.checkBox(0, "cbStartup", "Start program at login", QRect(42, 46, 438, 30), true);
    cbCheckUpdates =
        on.checkBox(0, "cbCheckUpdates", "Check for updates during startup", QRect(42, 77, 438, 30), true);
    cbSendStayOpen =
        on.checkBox(3, "cbSendStayOpen", "Keep 'New note' window open", QRect(42, 294, 438, 30), true);
    makeSt(m_st, pp->widget(2), 4,
           "Select the local Quillet file which will be used. Selecting another one will close all current "
           "quillets "
           "and open the ones inside the new selected file. For security reasons the server auto-connect "
           "option will "
           "be set to 'manual'.",
           QRect(40, 45, 440, 66), 9, Multi);
    makeSt(m_st, pp->widget(2), 25, "Save local Quillet note file", QRect(20, 14, 300, 20), 13, Heading);
    cbWindowDrop = on.checkBox(3, "cbWindowDrop", "Smooth movements of notes", QRect(42, 46, 438, 30), true);
    cbWindowDropNew =
        on.checkBox(3, "cbWindowDropNew", "Only during receiving new notes", QRect(63, 77, 417, 30), true);
    cbWindowDeletePoof =
        on.checkBox(3, "cbWindowDeletePoof", "Animations while deleting", QRect(42, 108, 438, 30), true);
    makeSt(m_st, pp->widget(4), 13, "iPod synchronize", QRect(20, 14, 300, 20), 13, Heading);
    cbOpenSyncWiniPod = on.checkBox(4, "cbOpenSyncWiniPod", "Open synchronize window when iPod is connected",
                                    QRect(42, 46, 438, 30), true);
    makeSt(m_st, pp->widget(4), 42,
           "If this option is active, the synchronize window will be closed automatically when the iPod is "
           "disconnected.",
           QRect(62, 78, 364, 55), 9, Multi);
    makeSt(m_st, pp->widget(1), 2, "Bonjour, Local Area Network", QRect(20, 14, 300, 20), 13, Heading);
    cbBonjourActive = on.checkBox(1, "cbBonjourActive", "Active", QRect(42, 46, 220, 20), true);
    cbWindowAutoFront =
        on.checkBox(3, "cbWindowAutoFront", "Bring automatically to front when mouse moves over",
                    QRect(42, 139, 438, 30), true);
    cbWindowCommandDrag =
        on.checkBox(3, "cbWindowCommandDrag", "Drag and resize only when commandkey is pressed",
                    QRect(42, 170, 438, 30), false);
    cbNewNotesCollapsed =
        on.checkBox(3, "cbNewNotesCollapsed", "Collapse new received notes", QRect(42, 201, 438, 30), false);
    makeSt(m_st, pp->widget(6), 26, "Servername/port", QRect(37, 96, 124, 20), 11, Right);
}

void wPreferences::_CreateControls1()
{
    const Maker on{this, pp, m_content};
    makeSt(m_st, pp->widget(6), 28, "Username", QRect(37, 46, 124, 20), 11, Right);
    efSMTPUsername = on.field(6, "efSMTPUsername", QRect(169, 46, 239, 20));
    efSMTPPassword = on.field(6, "efSMTPPassword", QRect(169, 71, 239, 20));
    // Changes the display only; text() still returns what was typed, and DoValue2Global stores
    // that.
    efSMTPPassword->setEchoMode(QLineEdit::Password);
    makeSt(m_st, pp->widget(6), 29, "Password", QRect(37, 72, 124, 20), 11, Right);
    efSMTPServer = on.field(6, "efSMTPServer", QRect(169, 96, 189, 20));
    efSMTPServerPort = on.field(6, "efSMTPServerPort", QRect(364, 96, 44, 20));
    makeSt(m_st, pp->widget(0), 22, "General", QRect(20, 14, 300, 20), 13, Heading);
    makeSt(m_st, pp->widget(1), 46, "Name on the network", QRect(62, 78, 342, 20), 11, Plain);
    cbBackupNoteFileBeforeUse = on.checkBox(2, "cbBackupNoteFileBeforeUse", "Backup note file before use",
                                            QRect(88, 193, 440, 20), true);
    cbVisualNoteMarking = on.checkBox(3, "cbVisualNoteMarking", "Show visual markings when selecting a note",
                                      QRect(42, 232, 438, 30), true);
    makeSt(m_st, pp->widget(5), 14, "Finder selection", QRect(20, 14, 300, 20), 13, Heading | Off);
    cbFinderSelectionChecker =
        on.checkBox(5, "cbFinderSelectionChecker", "Active", QRect(42, 46, 219, 20), false);
    // Disabled like the rest of this page, yet it still carries its setting: setChecked and
    // isChecked work on a disabled box, so the stored value survives a load and a copy back.
    cbFinderSelectionChecker->setEnabled(false);
    makeSt(m_st, pp->widget(5), 39,
           "A note with a dropped file on it, will be sent to the front when that specific file or folder is "
           "selected in the Finder.",
           QRect(62, 73, 418, 43), 9, Multi | Off);
    // Counts milliseconds, from 0.1 to 5 seconds, while the label beside it shows seconds: 500
    // reads as 0.5.
    slFinderSelectionCheckerMSeconds =
        on.slider(5, "slFinderSelectionCheckerMSeconds", QRect(100, 148, 255, 20), 100, 5000, 500);
    slFinderSelectionCheckerMSeconds->setEnabled(false);
    makeSt(m_st, pp->widget(5), 45, "Seconds to wait before checking the selection", QRect(100, 124, 418, 20),
           11, Off);
    cbMenubarIconShow =
        on.checkBox(0, "cbMenubarIconShow", "Show a menubaricon", QRect(42, 108, 438, 30), true);

    bbFolder = new QPushButton(gApp::gAppLocalizeGet(QStringLiteral("Select")), pp->widget(2));
    bbFolder->setFocusPolicy(Qt::NoFocus);
    // In a dialog, Return can press an auto-default button while another control has the focus.
    // Switched off, Return in a field does not start the choice of a file.
    bbFolder->setAutoDefault(false);
    on.place(bbFolder, "bbFolder", QRect(88, 116, 96, 20), 11);

    makeSt(m_st, pp->widget(6), 32, "SMTP serverinformation", QRect(20, 14, 300, 20), 13, Heading);
    makeSt(m_st, pp->widget(6), 40, "@@0401", QRect(169, 152, 198, 41), 9, Multi);
    // The second argument is the button's Type. The frames are 19 high, so fieldHeight leaves them
    // as drawn.
    abbShiftKey = on.modifier("abbShiftKey", 50, QRect(149, 104, 41, 19));
    abbControlKey = on.modifier("abbControlKey", 51, QRect(149, 127, 41, 19));
    abbOptionKey = on.modifier("abbOptionKey", 52, QRect(194, 127, 41, 19));
    abbCommandKey = on.modifier("abbCommandKey", 53, QRect(239, 127, 41, 19));
    efHotKeyStroke = on.field(7, "efHotKeyStroke", QRect(318, 115, 25, 20));
    // Read-only stops the field from inserting typed text itself; efHotKeyStroke_KeyDown writes
    // the one character instead. setText still works on a read-only field.
    efHotKeyStroke->setReadOnly(true);
    efHotKeyStroke->setAlignment(Qt::AlignCenter);
    efHotKeyStroke->setText(QStringLiteral("i"));
    makeSt(m_st, pp->widget(7), 33, "Hotkey", QRect(20, 14, 300, 20), 13, Heading);
    cbHotKeyActive = on.checkBox(7, "cbHotKeyActive", "Active", QRect(42, 46, 361, 20), true);
    makeSt(m_st, pp->widget(7), 44, "Bring Quillet to the front of everything, using a predefined keystroke.",
           QRect(62, 73, 341, 28), 9, Multi);
    cbNotifyNewBonjour =
        on.checkBox(1, "cbNotifyNewBonjour", "Notify when new note arrives", QRect(62, 131, 418, 20), true);
    cbArchiveSentNote = on.checkBox(3, "cbArchiveSentNote", "Automatically archive a sent note",
                                    QRect(42, 263, 438, 30), false);
    // Has a member of its own because writeFinderLabel replaces the text; "seconds" is what it
    // shows until then.
    stFinderSelectionCheckerMSeconds =
        on.label(5, "stFinderSelectionCheckerMSeconds", "seconds", QRect(366, 144, 100, 20), 11);
    stFinderSelectionCheckerMSeconds->setEnabled(false);
}

void wPreferences::_CreateControls2()
{
    const Maker on{this, pp, m_content};
    pmNotifySound = on.popup(1, "pmNotifySound", QRect(82, 158, 140, 20));
    slAlarmNoteTime = on.slider(9, "slAlarmNoteTime", QRect(42, 68, 255, 20), 3, 60, 20);
    // The number is added by writeAlarmLabel. A slider reports nothing when it is set to the value
    // it already holds, so loading a stored 20 does not by itself bring a new text here.
    stAlarmNoteTime = on.label(9, "stAlarmNoteTime", "seconds", QRect(308, 64, 170, 20), 11);
    makeSt(m_st, pp->widget(9), 3, "Check alarming notes each", QRect(42, 46, 248, 20), 11, Plain);
    pmPrintFont = on.popup(8, "pmPrintFont", QRect(42, 46, 140, 20));
    efPrintFontSize = on.field(8, "efPrintFontSize", QRect(42, 72, 36, 20));
    efPrintFontSize->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // A 13 by 23 holder for the two arrows, whose frames count from its own corner: up fills rows
    // 0 to 10, down fills 12 to 22, with one row free between them.
    laPrintFont = new QWidget(pp->widget(8));
    on.place(laPrintFont, "laPrintFont", QRect(82, 71, 13, 23));
    laPrintFont->setFocusPolicy(Qt::NoFocus);
    m_arrowUp = new QToolButton(laPrintFont);
    m_arrowDown = new QToolButton(laPrintFont);
    for (QToolButton *arrow : {m_arrowUp, m_arrowDown}) {
        arrow->setArrowType(arrow == m_arrowUp ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(arrow == m_arrowUp ? QStringLiteral("up") : QStringLiteral("down"));
        // Clicking an arrow does not take the focus from the size field, so it does not set off
        // efPrintFontSize_LostFocus, which would rewrite the text the arrows work on.
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRaise(true);
        arrow->setIconSize(QSize(7, 7));
        arrow->setGeometry(0, arrow == m_arrowUp ? 0 : 12, 13, 11);
    }

    makeSt(m_st, pp->widget(8), 5, "Print settings", QRect(20, 14, 300, 20), 13, Heading);
    makeSt(m_st, pp->widget(9), 6, "Alarm", QRect(20, 14, 300, 20), 13, Heading);
    makeSt(m_st, pp->widget(9), 7, "Change to category", QRect(105, 138, 154, 20), 11, Right);
    makeSt(m_st, pp->widget(9), 8, "Change to theme", QRect(105, 161, 154, 20), 11, Right);
    makeSt(m_st, pp->widget(9), 9, "Sound", QRect(105, 184, 154, 20), 11, Right);
    makeSt(m_st, pp->widget(9), 10, "Animation", QRect(105, 207, 154, 20), 11, Right);
    // No text of its own: the label with index 11, right-aligned to end at x 259, stands just
    // before it.
    cbAlarmSendToFront = on.checkBox(9, "cbAlarmSendToFront", "", QRect(265, 115, 20, 20), false);
    pmAlarmCategory = on.popup(9, "pmAlarmCategory", QRect(267, 139, 130, 20));
    pmAlarmTheme = on.popup(9, "pmAlarmTheme", QRect(267, 162, 130, 20));
    pmAlarmSound = on.popup(9, "pmAlarmSound", QRect(267, 185, 130, 20));
    pmAlarmAnimation = on.popup(9, "pmAlarmAnimation", QRect(267, 208, 130, 20));
    makeSt(m_st, pp->widget(9), 11, "Send program to front", QRect(105, 115, 154, 20), 11, Right);
    cbMenubarIconColor =
        on.checkBox(0, "cbMenubarIconColor", "Show a color menubaricon", QRect(61, 139, 419, 30), true);

    // Shown as it stands: the notice is the same in every language.
    stNotAvailable = on.label(5, "stNotAvailable", "Currently Not Available", QRect(20, 183, 560, 35), 18);
    // Maker sets its sizes with false as the last argument, so the notice needs this second call
    // to get true.
    gWindow::setPixelSize(stNotAvailable, 18, true);
    stNotAvailable->setAlignment(Qt::AlignCenter);
    // A changed copy of the label's own palette, so that the other colours stay as they were.
    QPalette red = stNotAvailable->palette();
    red.setColor(QPalette::WindowText, QColor(255, 85, 86));
    stNotAvailable->setPalette(red);

    // Made before stLocalPath on purpose of stacking: the two are siblings and overlap, and the
    // later one is drawn on top. The path's frame, 205 to 520 across and 123 to 169 down, lies
    // inside this box.
    GroupBox1 = on.place(new QGroupBox(pp->widget(2)), "GroupBox1", QRect(196, 116, 332, 60), 11);
    stLocalPath = on.label(2, "stLocalPath", "Path", QRect(205, 123, 315, 46), 9);
    stLocalPath->setWordWrap(true);
    stLocalPath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A long path breaks anywhere, not only at blanks.
    stLocalPath->setTextInteractionFlags(Qt::NoTextInteraction);

    // The label and its box are hidden, but the box still holds the stored SMTPUseSSL between load
    // and copy, so it cannot simply be dropped.
    QLabel *ssl = makeSt(m_st, pp->widget(6), 1, "SSL", QRect(37, 120, 124, 20), 11, Right | Off);
    ssl->hide();
    cbSMTPUseSSL = on.checkBox(6, "cbSMTPUseSSL", "", QRect(169, 120, 20, 20), false);
    cbSMTPUseSSL->setEnabled(false);
    cbSMTPUseSSL->hide();

    cbMagnetic = on.checkBox(-1, "cbMagnetic", "Magnetic around sides", QRect(680, 333, 438, 20), false);
    makeSt(m_st, m_content, 30, "active pixels", QRect(704, 387, 195, 20), 11, Right);
    // A button group is exclusive by default. It is filled in the next step, once the remaining
    // two buttons exist.
    m_powers = new QButtonGroup(this);
    rbPower3 = on.radio("rbPower3", "3", QRect(704, 363, 35, 20), true);
    rbPower4 = on.radio("rbPower4", "4", QRect(744, 363, 35, 20), false);
    rbPower5 = on.radio("rbPower5", "5", QRect(784, 363, 35, 20), true);
}

void wPreferences::_CreateControls3()
{
    const Maker on{this, pp, m_content};
    rbPower10 = on.radio("rbPower10", "10", QRect(824, 363, 35, 20), false);
    rbPower20 = on.radio("rbPower20", "20", QRect(864, 363, 35, 20), false);
    for (QRadioButton *button : {rbPower3, rbPower4, rbPower5, rbPower10, rbPower20})
        m_powers->addButton(button);
    // Of the two made selected, the later one is selected once all are in their group.
    rbPower5->setChecked(true);

    cbPaletteTabShow = on.checkBox(-1, "cbPaletteTabShow", "Show palette", QRect(680, 158, 438, 20), false);
    cbBackground = on.checkBox(-1, "cbBackground", "Background only", QRect(680, 268, 438, 20), false);
    cbDockless = on.checkBox(-1, "cbDockless", "Hide menubar and dockicon", QRect(680, 247, 438, 20), false);
    // Their state does not reach the record: DoValue2Global writes false for the three settings
    // whatever the boxes show.
    for (QCheckBox *box : {cbPaletteTabShow, cbBackground, cbDockless})
        box->setEnabled(false);

    // Added after the nine actions of the first step, which puts it tenth on the toolbar, in line
    // with page 9.
    tbiAlarm = new QAction(gApp::gAppLocalizeGet(QStringLiteral("Alarm")), m_pages);
    tbiAlarm->setObjectName(QStringLiteral("tbiAlarm"));
    tbiAlarm->setCheckable(true);
    m_toolbar->addAction(tbiAlarm);

    Canvas1 = new QWidget(m_content);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    // From x -53 with a width of 41 it ends at -12, left of the window's edge.
    Canvas1->setGeometry(-53, 0, 41, 220);

    // The controls that lie beside the window are never seen, and Tab never lands on them.
    const QList<QWidget *> unseen{cvPaletteTabColor, cbMagnetic,   st(30),     rbPower3,
                                  rbPower4,          rbPower5,     rbPower10,  rbPower20,
                                  cbPaletteTabShow,  cbBackground, cbDockless, Canvas1};
    // An explicit hide keeps a child hidden when its window is shown later. The controls stay
    // alive because the copy methods still read and set several of them. The list needs every
    // pointer set, so it comes after all the steps that make them.
    for (QWidget *widget : unseen) {
        widget->setFocusPolicy(Qt::NoFocus);
        widget->hide();
    }
}
