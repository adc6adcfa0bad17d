/*
 * Routes every close through reject(): finish() sets the flag that lets it through, while without
 * the flag the request goes, guarded, to escapePressed() and the dialog stays open unless an
 * override finishes it.
 */
#include "account/cAccountDialog.h"

#include "common/gAppBase.h"

cAccountDialog::cAccountDialog(QWidget *parent, const QString &name, int width, int height)
    : QDialog(parent, Qt::Sheet)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(name);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(width, height);
}

void cAccountDialog::finish()
{
    m_finishing = true;
    close();
}

void cAccountDialog::reject()
{
    if (m_finishing) {
        QDialog::reject();
        return;
    }
    gApp::gAppGuard(objectName() + QStringLiteral("/E/Escape"), [this] { escapePressed(); });
}
