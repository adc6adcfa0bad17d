#include "archive/wNoteArchive.h"

#include "sync/wNote2iPod.h"
#include "app/gAlert.h"
#include "app/gApp.h"
#include "archive/cArchiveListModel.h"
#include "archive/gArchive.h"
#include "app/ConnectionPoints.h"
#include "notes/zOrovGlobals.h"

#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

void wNoteArchive::abbDelete_Pressed()
{
    QList<int> rows;
    for (const QModelIndex &index : lbList->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());

    if (!rows.isEmpty()) {
        // All chosen records go in one transaction; rows are marked only once it is committed.
        QSqlDatabase db = gArchive::ArchiveDB();
        QString error;
        bool ok = db.isValid() && db.transaction();
        if (!ok)
            error = db.isValid() ? gArchive::gArchiveErrorText(db.lastError())
                                 : gApp::gAppLocalizeGet(QStringLiteral("The note archive is not open."));
        if (ok) {
            QSqlQuery query(db);
            ok = query.prepare(QStringLiteral("DELETE FROM ") + m_model->table() +
                               QStringLiteral(" WHERE rowid = ?"));
            for (int i = 0; ok && i < rows.size(); ++i) {
                query.bindValue(0, m_model->row(rows.at(i)).rowid);
                ok = query.exec();
            }
            if (!ok)
                error = gArchive::gArchiveErrorText(query.lastError());
            query.finish();
            if (ok && !db.commit()) {
                ok = false;
                error = gArchive::gArchiveErrorText(db.lastError());
            }
            if (!ok)
                db.rollback();
        }
        if (ok) {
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
    setDeleteEnabled(false);
}

void wNoteArchive::pbSend2Local_Action()
{
    if (efNote->toPlainText().isEmpty())
        return;
    const int row = currentRow();
    if (row >= 0) {
        QSqlQuery query(gArchive::ArchiveDB());
        const bool prepared = query.prepare(QStringLiteral("UPDATE ") + m_model->table() +
                                            QStringLiteral(" SET xtolocalagain = '1' WHERE rowid = ?"));
        query.addBindValue(m_model->row(row).rowid);
        if (prepared && query.exec() && query.numRowsAffected() == 1) {
            m_model->setRestored(row);
        } else {
            gAlert::message(
                gAlert::Icon::Warning,
                gApp::gAppLocalizeGet(QStringLiteral("The archive entry could not be marked as put back.")),
                gArchive::gArchiveErrorText(query.lastError()), this);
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
    if (!players || players() <= 0) {
        pbSend2iPod->setEnabled(false);
        return;
    }
    auto *sheet = new wNote2iPod(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->notetext = efNote->toPlainText();
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}
