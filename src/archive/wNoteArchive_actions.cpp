/*
 * Acts on what is chosen in the archive list: marks entries deleted, turns one into a desktop
 * note, or hands its text to a music player. The two sending handlers use the text already shown
 * in efNote and do nothing when it is empty. Store calls report failure as a non-empty string, and
 * the list model is changed only when that string is empty.
 */
#include "archive/wNoteArchive.h"

#include "archive/cArchiveListModel.h"
#include "archive/stores/gArchive.h"
#include "common/gAlert.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

void wNoteArchive::abbDelete_Pressed()
{
    QList<int> rows;
    for (const QModelIndex &index : lbList->selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows() promises no row order; sorted, a choice of rows 7, 2, 5 reaches the store as
    // 2, 5, 7.
    std::sort(rows.begin(), rows.end());

    if (!rows.isEmpty()) {
        // All chosen records go in one transaction; rows are marked only once it is committed.
        QList<qint64> rowids;
        rowids.reserve(rows.size());
        for (int row : std::as_const(rows))
            rowids << m_model->row(row).rowid;
        const QString error = gArchive::gArchiveDeleteRows(m_model->table(), rowids);
        if (error.isEmpty()) {
            for (int row : std::as_const(rows))
                m_model->setDeleted(row);
        } else {
            gAlert::message(gAlert::Icon::Warning,
                            gApp::gAppLocalizeGet(
                                QStringLiteral("The chosen entries could not be deleted from the archive.")),
                            error, this);
        }
    }
    lbList->clearSelection();
    lbList->viewport()->update();
    updateItems();
    // The selection was cleared after success and failure alike, so nothing is left to delete.
    setDeleteEnabled(false);
}

void wNoteArchive::pbSend2Local_Action()
{
    if (efNote->toPlainText().isEmpty())
        return;
    // Without a selected row this is -1: the mark is skipped, but the note is still made from the
    // shown text.
    const int row = currentRow();
    if (row >= 0) {
        const QString error = gArchive::gArchiveMarkPutBack(m_model->table(), m_model->row(row).rowid);
        if (error.isEmpty()) {
            m_model->setRestored(row);
        } else {
            gAlert::message(
                gAlert::Icon::Warning,
                gApp::gAppLocalizeGet(QStringLiteral("The archive entry could not be marked as put back.")),
                error, this);
        }
    }
    // The note is made whether or not the mark could be stored.
    // Mode 1: the new note opens with its options dialog.
    zOrovGlobals::zOrovCreateDesktopNote(1, efNote->toPlainText(), stCategory->text(), QString());
    update();
}

void wNoteArchive::pbSend2iPod_Action()
{
    if (efNote->toPlainText().isEmpty())
        return;
    const auto &players = ConnectionPoints::points().iPodVolumes;
    // An unset callable counts as no player and must be tested before the call. The count is taken
    // again because a player may have gone since doShowNote enabled the button.
    if (!players || players() <= 0) {
        pbSend2iPod->setEnabled(false);
        return;
    }
    if (const auto &save = ConnectionPoints::points().showNote2iPod)
        save(this, efNote->toPlainText());
}
