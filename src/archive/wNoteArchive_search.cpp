#include "archive/wNoteArchive.h"

#include "app/gApp.h"
#include "archive/cArchiveListModel.h"
#include "archive/wNoteArchive_deps.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

void wNoteArchive::hisSearch_MenuItemSelected(int index)
{
    const QList<QAction *> items = m_searchMenu->actions();
    if (index < 1 || index > items.size())
        return;
    QAction *chosen = items.at(index - 1);
    setSearchFieldPlaceholder(hisSearch, chosen->text());
    chosen->setChecked(true); // the group unchecks the others
    m_searchType = chosen->text();
}

void wNoteArchive::hisSearch_TextChanged()
{
    if (!tmDoSearch->isActive())
        tmDoSearch->start();
}

void wNoteArchive::hisSearch_TextAccepted()
{
    if (!tmDoSearch->isActive())
        tmDoSearch->start();
}

bool wNoteArchive::hisSearch_KeyDown(const QString &key)
{
    Q_UNUSED(key)
    // Typing goes on: the search waits until the keys pause.
    if (tmDoSearch->isActive())
        tmDoSearch->start();
    return false;
}

void wNoteArchive::tmDoSearch_Action()
{
    const QString text = searchFieldText(hisSearch);
    // Letter case alone makes no new search.
    if (text.compare(searchText, Qt::CaseInsensitive) == 0)
        return;
    doSearch(text);
}

void wNoteArchive::doSearch(const QString &text)
{
    // The field by its localised name, as the menu shows it.
    cArchiveFill::Field field = cArchiveFill::Field::Text;
    const char *const names[] = {"Text", "Addressee", "Recipient", "Category", "Date"};
    for (int i = 0; i < 5; ++i) {
        if (m_searchType.compare(gApp::gAppLocalizeGet(QLatin1String(names[i])), Qt::CaseInsensitive) == 0) {
            field = cArchiveFill::Field(i + 1);
            break;
        }
    }
    beginFill();
    m_fillIsSearch = true;
    m_pendingSearchText = text;
    // The list stays out of the keyboard focus, so typing goes on in the field.
    m_fill->startSearch(archivePrefs().type(), text, field);
    updateItems();
}

void wNoteArchive::hisSearch_Cancel()
{
    tmDoSearch->stop();
    m_fill->stop();
    searchText.clear();
    setSearchFieldText(hisSearch, QString());
    setSearchFieldPlaceholder(hisSearch, gApp::gAppLocalizeGet(QStringLiteral("Search")));
    tmLoadFolder->start();
}
