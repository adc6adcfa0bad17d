/*
 * Asks for a file name and a connected iPod, then saves a note's text there. The connection point
 * creates the sheet, hands it the text and shows it; the constructor wires the controls and then
 * fills the volume pop-up. The choice is kept as the volume's root folder, which saving turns back
 * into an index before it checks the player and the name and writes the file. A step that fails
 * shows an alert and leaves the sheet open; success refreshes an open player window and closes the
 * sheet.
 */
#include "sync/wNote2iPod.h"
#include "common/gAppBase.h"

#include "common/FileIO.h"
#include "common/gAlert.h"
#include "common/gWindow.h"
#include "controls/cSheetStrip.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"
#include "sync/giPod.h"
#include "sync/wiPodSync.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Compares the whole text of one key press, so only a single typed character is caught; pasted
// text passes and is left to cleanName.
bool refused(const QString &text)
{
    return text == QLatin1String(":") || text == QLatin1String("/") || text == QLatin1String("\\") ||
           text == QLatin1String(".");
}

} // namespace

wNote2iPod::wNote2iPod(QWidget *parent) : QDialog(parent)
{
    setFixedSize(360, 136);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(209, 215, 226));
    setPalette(palette);

    efFilename = new QLineEdit(this);
    efFilename->setObjectName(QStringLiteral("efFilename"));
    efFilename->setGeometry(200, 46, 140, 20);
    efFilename->installEventFilter(this);
    st[0] = new QLabel(gApp::gAppLocalizeGet("Save as"), this);
    st[0]->setGeometry(70, 46, 118, 20);
    pbSave = new QPushButton(gApp::gAppLocalizeGet("Save"), this);
    pbSave->setObjectName(QStringLiteral("pbSave"));
    pbSave->setGeometry(220, 96, 120, 20);
    pbSave->setDefault(true);
    pbSave->setEnabled(false);
    pbCancel = new QPushButton(gApp::gAppLocalizeGet("Cancel"), this);
    pbCancel->setObjectName(QStringLiteral("pbCancel"));
    pbCancel->setGeometry(88, 96, 120, 20);
    pmVolumes = new QComboBox(this);
    pmVolumes->setObjectName(QStringLiteral("pmVolumes"));
    pmVolumes->setGeometry(200, 15, 140, 20);
    st[1] = new QLabel(gApp::gAppLocalizeGet("iPod"), this);
    st[1]->setGeometry(70, 14, 118, 20);
    for (QLabel *label : st) {
        label->setObjectName(QStringLiteral("st"));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    cvCol = new cSheetStrip(this);
    cvCol->setObjectName(QStringLiteral("cvCol"));
    cvCol->setGeometry(0, -1, 32, 138);
    // The sheet is slightly see-through, as the note behind it shows.
    setWindowOpacity(0.8);
    // Wired before the pop-up is filled, so filling it already calls pmVolumes_Change, which
    // initok holds off.
    wireControls();
    Event_Open();
}

void wNote2iPod::wNote2iPodInit()
{
    giPod::iPodInit();
    wNote2iPodConnectPoints();
}

void wNote2iPod::wNote2iPodConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.showNote2iPod = [](QWidget *opener, const QString &text) {
        // open returns at once, so the sheet has to live on the heap, and WA_DeleteOnClose frees
        // it when it is done. The text is set before the sheet shows; parentNote stays empty on
        // this path.
        auto *sheet = new wNote2iPod(opener);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->notetext = text;
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
    };
}

void wNote2iPod::wireControls()
{
    connect(efFilename, &QLineEdit::textChanged, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNote2iPod/E/efFilename_TextChange"),
                        [this] { efFilename_TextChange(); });
    });
    connect(efFilename, &QLineEdit::editingFinished, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNote2iPod/E/efFilename_LostFocus"),
                        [this] { efFilename_LostFocus(); });
    });
    connect(pbSave, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(QStringLiteral("wNote2iPod/E/pbSave"), [this] { pbSave_Action(); }); });
    connect(pbCancel, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNote2iPod/E/pbCancel"), [this] { pbCancel_Action(); });
    });
    connect(pmVolumes, &QComboBox::currentIndexChanged, this, [this] {
        gApp::gAppGuard(QStringLiteral("wNote2iPod/E/pmVolumes"), [this] { pmVolumes_Change(); });
    });
}

void wNote2iPod::Event_Open()
{
    // While this is false pmVolumes_Change does nothing: clearing the pop-up and adding its first
    // entry can change the current index, and the two fields are set once below instead.
    initok = false;
    pbSave->setEnabled(false);
    pmVolumes->clear();
    const QStringList roots = giPod::iPodVolumeRoots();
    // The start-up volume is offered too when it holds an iPod's folder.
    for (int i = 0; i < roots.size(); ++i) {
        // The pop-up holds iPods only, but the text keeps the index in the full volume list: with
        // iPods at 1 and 3, the second entry ends in ", 3" though its row is 1.
        if (giPod::iPodIsIPod(i))
            pmVolumes->addItem(giPod::iPodVolumeText(i), roots.at(i));
    }
    if (pmVolumes->count() > 0)
        pmVolumes->setCurrentIndex(0);
    // An empty pop-up gives 0 here and an empty root below, and it is the empty root that makes
    // pbSave_Action stop. A text that names no index gives -1, which is raised to 0 as well.
    VolumeRefNum = pmVolumes->count() > 0 ? std::max(giPod::iPodVolumeIndex(pmVolumes->currentText()), 0) : 0;
    m_volumeRoot = pmVolumes->currentData().toString();
    initok = true;
}

bool wNote2iPod::eventFilter(QObject *watched, QEvent *event)
{
    // The four characters that would leave the notes folder or make an extension are not typed.
    if (watched == efFilename && event->type() == QEvent::KeyPress &&
        refused(static_cast<QKeyEvent *>(event)->text()))
        return true;
    return QDialog::eventFilter(watched, event);
}

QString wNote2iPod::cleanName(const QString &name)
{
    // Characters are swapped one for one, so the length stays the same: "a.b/c" becomes "a b c".
    // Cleaning a clean name changes nothing.
    QString clean = name;
    for (QChar c : {QChar(u':'), QChar(u'/'), QChar(u'\\'), QChar(u'.')})
        clean.replace(c, QLatin1Char(' '));
    return clean;
}

void wNote2iPod::efFilename_LostFocus()
{
    const QString clean = cleanName(efFilename->text());
    // Setting the text calls efFilename_TextChange again, so it is done only when cleaning changed
    // something. Cleaning never empties a name, so Save stays enabled.
    if (clean != efFilename->text())
        efFilename->setText(clean);
}

void wNote2iPod::efFilename_TextChange()
{
    pbSave->setEnabled(!efFilename->text().isEmpty());
}

void wNote2iPod::pmVolumes_Change()
{
    if (initok) {
        VolumeRefNum = std::max(giPod::iPodVolumeIndex(pmVolumes->currentText()), 0);
        // Saving goes by this root; VolumeRefNum is the index from when the pop-up was filled and
        // may be out of date.
        m_volumeRoot = pmVolumes->currentData().toString();
    }
}

void wNote2iPod::pbSave_Action()
{
    // The chosen player is followed by its folder, so volumes that came or went meanwhile do not
    // send the note to another one.
    if (m_volumeRoot.isEmpty()) {
        gAlert::message(gAlert::Icon::Warning, gApp::gAppLocalizeGet("No usable iPod is connected."),
                        QString(), this);
        return;
    }
    const int index = giPod::iPodIndexOfRoot(m_volumeRoot);
    if (index < 0) {
        gAlert::message(gAlert::Icon::Warning,
                        gApp::gAppLocalizeGet("The chosen iPod is no longer connected."), m_volumeRoot, this);
        return;
    }
    // Takes the index just looked up, and makes the notes folder when it is missing, so it has to
    // come before the name is looked up in that folder.
    if (!giPod::iPodCheckVolume(index)) {
        gAlert::message(gAlert::Icon::Warning, gApp::gAppLocalizeGet("No usable iPod is connected."),
                        gApp::gAppLocalizeGet("The iPod cannot be written to."), this);
        return;
    }
    // Cleaned here too, so the path does not depend on the field having lost focus: a pasted
    // "../x" becomes three blanks and an x, and stays in the notes folder.
    const QString name = cleanName(efFilename->text());
    // A file is written in place of a link's target: the note would land wherever the link leads.
    switch (giPod::iPodNameUse(index, name)) {
    case giPod::NameUse::Free:
    // A note file that already has this name is written over without a question.
    case giPod::NameUse::NoteFile: break;
    case giPod::NameUse::Link:
        gAlert::message(gAlert::Icon::Warning,
                        gApp::gAppLocalizeGet("The name is taken on the iPod by a link, which Quillet does "
                                              "not write through."),
                        gApp::gAppLocalizeGet("The iPod window does not list links. Choose another name."),
                        this);
        return;
    case giPod::NameUse::Other:
        gAlert::message(gAlert::Icon::Warning,
                        gApp::gAppLocalizeGet("The name is taken on the iPod by a folder or another item "
                                              "that is not a note."),
                        gApp::gAppLocalizeGet("Choose another name."), this);
        return;
    }
    const QString path = QDir(giPod::iPodNotesFolder(index)).filePath(name);
    const QString error = FileIO::writeFileAtomically(path, notetext.toUtf8());
    if (!error.isEmpty()) {
        gAlert::message(gAlert::Icon::Warning,
                        gApp::gAppLocalizeGet("The note could not be saved on the iPod."), error, this);
        return;
    }
    // Asked first, so that saving reloads the player window's list only when that window is open.
    if (gWindow::gWinInfoIsWindowOpen(QStringLiteral("wiPodSync")))
        wiPodSync::accessor()->doLoadList();
    accept();
}

void wNote2iPod::pbCancel_Action()
{
    reject();
}
