#include "archive/wNoteArchive.h"

#include "archive/cArchiveListModel.h"
#include "common/cItems.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/HISearchField.h"
#include "controls/MacMenu.h"
#include "controls/cAquaBevelButton.h"
#include "shell/gApp.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

void wNoteArchive::hisSearch_MenuItemSelected(int index)
{
    if (index < 1 || index > m_searchMenu->Count())
        return;
    const QString chosen = m_searchMenu->Text(index);
    hisSearch->SetDescriptiveText(chosen);
    for (int i = 1; i <= m_searchMenu->Count(); ++i)
        m_searchMenu->SetChecked(i, false);
    m_searchMenu->SetChecked(index, true);
    m_searchType = chosen;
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
    const QString text = hisSearch->Text();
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
    m_fill->startSearch(gPreferences::gPref().ArchiveType, text, field);
    updateItems();
}

void wNoteArchive::hisSearch_Cancel()
{
    tmDoSearch->stop();
    m_fill->stop();
    searchText.clear();
    hisSearch->SetText(QString());
    hisSearch->SetDescriptiveText(gApp::gAppLocalizeGet(QStringLiteral("Search")));
    tmLoadFolder->start();
}
