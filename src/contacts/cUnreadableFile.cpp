#include "contacts/cUnreadableFile.h"

#include "app/gAlert.h"
#include "app/gApp.h"
#include "common/FileIO.h"

#include <QFileInfo>

bool cUnreadableFile::keepCopyBeforeSave(const QString &path)
{
    if (!m_failed)
        return true;
    if (!QFileInfo::exists(path)) {
        m_failed = false; // nothing left to keep
        return true;
    }
    const QString copyPath = path + QStringLiteral(".unreadable");
    const QString error = FileIO::keepUnreadableCopy(path, copyPath);
    if (error.isEmpty()) {
        m_failed = false;
        gAlert::message(
            gAlert::Icon::Warning,
            gApp::gAppLocalizeGet(QStringLiteral("The file \"^0\" could not be read."))
                .replace(QStringLiteral("^0"), QFileInfo(path).fileName()),
            gApp::gAppLocalizeGet(QStringLiteral("A copy of it was kept as \"^0\" before it was replaced."))
                .replace(QStringLiteral("^0"), copyPath));
        return true;
    }
    gAlert::message(
        gAlert::Icon::Critical,
        gApp::gAppLocalizeGet(QStringLiteral("The file \"^0\" could not be read."))
            .replace(QStringLiteral("^0"), QFileInfo(path).fileName()),
        gApp::gAppLocalizeGet(QStringLiteral("It was left as it is, since no copy of it could be kept: ^0"))
            .replace(QStringLiteral("^0"), error));
    return false;
}
