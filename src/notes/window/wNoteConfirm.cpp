// The sheet that asks before a note is deleted.
#include "notes/window/wNoteConfirm.h"

#include "common/gWindow.h"
#include "controls/cBundlePicture.h"
#include "controls/cSheetStrip.h"
#include "notes/window/wNote.h"
#include "shell/MenuEN.h"
#include "shell/gApp.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Only the left edge varies between the buttons: the row is fixed at y 103, each button 100 wide.
// Lefts 44, 179 and 286 end at 144, 279 and 386, inside the 406-wide sheet.
QPushButton *button(QWidget *parent, const char *name, const char *caption, int left)
{
    auto *b = new QPushButton(gApp::gAppLocalizeGet(caption), parent);
    gWindow::placeControl(b, QString::fromLatin1(name), QRect(left, 103, 100, 20));
    gWindow::setPixelSize(b, 11);
    // In a dialog, push buttons are auto-default, so focus alone would make Delete the default;
    // off, that role stays with pbARCHIVE.
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QRect &frame, int size, bool bold)
{
    auto *l = new QLabel(parent);
    gWindow::placeControl(l, QString::fromLatin1(name), frame);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gWindow::setPixelSize(l, size, bold);
    // The constructor fixes a light background, so the text must not follow a dark system palette.
    l->setStyleSheet(QStringLiteral("color: black"));
    return l;
}

} // namespace

// A null note is accepted and leaves m_note null.
wNoteConfirm::wNoteConfirm(wNote *note) : QDialog(note), parentNote(note)
{
    // The sheet keeps the record: the answer acts on it even after the window has gone.
    m_note = note ? note->Note : nullptr;
    setFixedSize(406, 143);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(209, 215, 226));
    setPalette(palette);

    // Controls in their tab order.
    pbDELETE = button(this, "pbDELETE", "Delete", 179);
    stQuestion = label(this, "stQuestion", QRect(120, 19, 266, 23), 12, true);
    pbCancel = button(this, "pbCancel", "Cancel", 44);
    pbARCHIVE = button(this, "pbARCHIVE", "Archive", 286);
    pbARCHIVE->setDefault(true);
    stExplain = label(this, "stExplain", QRect(120, 42, 266, 43), 10, false);
    ciCaution = new cBundlePicture(this, [] { return QStringLiteral("iconattention64.png"); });
    ciCaution->setObjectName(QStringLiteral("ciCaution"));
    ciCaution->setGeometry(44, 19, 64, 64);
    cvCol = new cSheetStrip(this);
    cvCol->setObjectName(QStringLiteral("cvCol"));
    // One pixel beyond the sheet at both ends: from -1 to 144 against a height of 143.
    cvCol->setGeometry(0, -1, 32, 145);
    // The shared bar, with no command of the sheet's own.
    MenuEN::instance()->installOnFixedDialog(this);
    wireControls();
}

// The sheet is each connection's context object, so the connections end with it.
void wNoteConfirm::wireControls()
{
    connect(pbDELETE, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteConfirm/E/pbDELETE"), [this] { pbDELETE_Action(); });
    });
    connect(pbCancel, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteConfirm/E/pbCancel"), [this] { pbCancel_Action(); });
    });
    connect(pbARCHIVE, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNoteConfirm/E/pbARCHIVE"), [this] { pbARCHIVE_Action(); });
    });
}

void wNoteConfirm::pbCancel_Action()
{
    reject();
}

// Removes the note without an archive copy.
void wNoteConfirm::pbDELETE_Action()
{
    // A reference of its own holds the record through accept() and the removal.
    const std::shared_ptr<cNote> note = m_note;
    // The sheet closes first, so an alert from removeNote appears over the parent window, not
    // behind an open question.
    accept();
    wNote::removeNote(note, false, parentWidget());
}

// Same order as pbDELETE_Action, but the record must reach the archive before it is removed.
void wNoteConfirm::pbARCHIVE_Action()
{
    const std::shared_ptr<cNote> note = m_note;
    accept();
    wNote::removeNote(note, true, parentWidget());
}
