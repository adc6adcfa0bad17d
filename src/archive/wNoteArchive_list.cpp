/*
 * Fills the archive list and shows the chosen entry. beginFill makes the list busy, m_fill loads
 * or searches, and fillFinishedHandler makes the list usable again. A change of selection goes
 * through lbList_Change, which refreshes the count, the note view and the Delete button.
 * m_fillIsSearch is shared by these steps and tells a search from a plain load.
 */
#include "archive/wNoteArchive.h"

#include "archive/cArchiveListModel.h"
#include "archive/cArchiveRowDelegate.h"
#include "archive/stores/gArchive.h"
#include "common/cItems.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "controls/HISearchField.h"
#include "controls/MacMenu.h"
#include "controls/cAquaBevelButton.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The folder's heading and the label of its person line.
struct FolderTexts
{
    QString heading;
    QString personLabel;
};

// Matching is case-sensitive. An unknown value still gets the received heading, but with an empty
// person label, and that empty label is how lbList_Open and beginFill recognise it.
FolderTexts folderTexts(const QString &archiveType)
{
    if (archiveType == QLatin1String("Local"))
        return {QStringLiteral("Local notes"), QStringLiteral("Recipient")};
    if (archiveType == QLatin1String("Sent"))
        return {QStringLiteral("Sent notes"), QStringLiteral("Addressee")};
    if (archiveType == QLatin1String("Received"))
        return {QStringLiteral("Received notes"), QStringLiteral("Recipient")};
    return {QStringLiteral("Received notes"), QString()};
}

// Mounted music players; none until the player sync is there.
int musicPlayers()
{
    const auto &count = ConnectionPoints::points().iPodVolumes;
    return count ? count() : 0;
}

QString localDate(const QString &stored)
{
    // Both forms mean that no date is stored, so the label stays blank instead of showing a
    // converted zero date.
    if (stored.isEmpty() || stored == gXml::kZeroDate)
        return {};
    return gWindow::gDate2Local(stored, 13);
}

} // namespace

void wNoteArchive::lbList_Open()
{
    // The heading names the folder on show; a damaged folder value leaves it empty until a load.
    const QString type = gPreferences::gPref().ArchiveType;
    const FolderTexts texts = folderTexts(type);
    m_heading->setText(texts.personLabel.isEmpty() ? QString() : gApp::gAppLocalizeGet(texts.heading));
}

void wNoteArchive::beginFill()
{
    // Row numbers picked in the old contents could mean other entries after the fill, so the
    // selection goes first.
    lbList->clearSelection();
    lbList->setEnabled(false);
    caDB->show();
    const FolderTexts texts = folderTexts(gPreferences::gPref().ArchiveType);
    m_heading->setText(gApp::gAppLocalizeGet(texts.heading));
    m_delegate->setPersonLabel(texts.personLabel.isEmpty() ? QString()
                                                           : gApp::gAppLocalizeGet(texts.personLabel));
}

void wNoteArchive::doLoadList()
{
    beginFill();
    // Set before the fill starts, because updateItems and fillFinishedHandler both read it.
    m_fillIsSearch = false;
    m_fill->startLoad(gPreferences::gPref().ArchiveType);
    updateItems();
}

void wNoteArchive::fillFinishedHandler(quint64 generation, bool ok, const QString &error, bool stopped)
{
    // A report from another fill must not unlock the list or hide the progress bar: when
    // generation() is 5, one carrying 4 is dropped without a signal.
    if (generation != m_fill->generation())
        return;
    // Every fill ends with a usable list, whatever happened.
    lbList->setEnabled(true);
    caDB->hide();
    updateItems();
    // tmDoSearch_Action compares new text with searchText. A stopped search is not recorded, so
    // the same text can be searched again; a failed one is recorded and not repeated by the timer.
    // A failed search with no error text ends quietly, while a failed load goes to the alert
    // regardless.
    if (m_fillIsSearch) {
        if (!stopped)
            searchText = m_pendingSearchText;
        if (!ok && !error.isEmpty())
            gArchive::gArchiveAlertOpenFailed(error);
    } else if (!ok) {
        gArchive::gArchiveAlertOpenFailed(error);
    }
    emit fillFinished();
}

void wNoteArchive::updateItems()
{
    stItems->Update();
    // "No items" would be the search's answer before it has one: until then it says it searches.
    if (m_fillIsSearch && m_fill->isRunning() && lbList->model() && lbList->model()->rowCount() == 0)
        stItems->setText(gApp::gAppLocalizeGet(QStringLiteral("Searching...")));
}

int wNoteArchive::currentRow() const
{
    // Finds the topmost selected row whatever order selectedRows() gives: 6, 3, 9 yields 3. With
    // no selection the result stays -1.
    int first = -1;
    for (const QModelIndex &index : lbList->selectionModel()->selectedRows()) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

void wNoteArchive::setDeleteEnabled(bool enabled)
{
    abbDelete->IsEnabled = enabled;
    abbDelete->update();
    abbAdd->update();
}

void wNoteArchive::lbList_Change()
{
    updateItems();
    const int row = currentRow();
    doShowNote(row);
    // The row test comes first so that the model is not asked for row -1. With several rows
    // selected, the topmost alone decides.
    setDeleteEnabled(row >= 0 && !m_model->row(row).deleted);
}

void wNoteArchive::clearNoteView()
{
    for (QLabel *label : {stFrom, stTo, stCategory, stDateCreated, stDateModified, stOrigin})
        label->clear();
    efNote->clear();
    // Both send buttons act on the text in efNote, which has just been emptied.
    pbSend2Local->setEnabled(false);
    pbSend2iPod->setEnabled(false);
}

void wNoteArchive::doShowNote(int row)
{
    // lbList_Change passes -1 when nothing is selected, which ends here with an empty view.
    if (row < 0 || row >= m_model->rowCount()) {
        clearNoteView();
        return;
    }
    caDB->show();
    const cArchiveRow &entry = m_model->row(row);
    // The record is read from the store by its rowid, so the view shows what is stored now, not
    // what the list held when it was filled.
    if (const std::optional<gArchive::Entry> found = gArchive::gArchiveEntry(m_model->table(), entry.rowid)) {
        stFrom->setText(found->from);
        stTo->setText(found->to);
        stCategory->setText(found->category);
        stDateCreated->setText(localDate(found->created));
        stDateModified->setText(localDate(found->modified));
        stOrigin->setText(found->origin);
        efNote->setPlainText(gArchive::gArchiveLineBreaks(found->message));
        pbSend2Local->setEnabled(true);
        pbSend2iPod->setEnabled(musicPlayers() > 0);
    } else {
        // The record is gone (deleted here or elsewhere): show nothing rather than another entry.
        clearNoteView();
    }
    // A fill may still be running and needs the bar, so its state decides instead of a plain
    // hide().
    caDB->setVisible(m_fill->isRunning());
}

void wNoteArchive::abbReload_Pressed()
{
    tmDoSearch->stop();
    // Emptied together with the field: if the search timer still fires, tmDoSearch_Action finds
    // the two texts equal and leaves the full folder on show.
    searchText.clear();
    hisSearch->SetText(QString());
    hisSearch->SetDescriptiveText(gApp::gAppLocalizeGet(QStringLiteral("Search")));
    doLoadList();
}
