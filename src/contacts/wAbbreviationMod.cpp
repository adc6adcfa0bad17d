/*
 * Shows a small dialog in which one abbreviation, a description and its text, is written or
 * changed for a host that owns the list. The opener connects the host and sets selectedRow before
 * calling Init, which fills the fields from both. OK writes the fields back through the host and
 * has it save; Cancel closes without touching the host.
 */
#include "contacts/wAbbreviationMod.h"
#include "common/gAppBase.h"

#include "common/gWindow.h"
#include "contacts/cContactsHosts.h"
#include "contacts/gContactsDialogs.h"
#include "shell/gApp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using gContactsDialogs::place;

} // namespace

// The window name registered here must match the one the destructor removes.
wAbbreviationMod *wAbbreviationMod::instance()
{
    return openOrMake(
        [] { return new wAbbreviationMod; },
        [](wAbbreviationMod *) { gWindow::gWinInfoAppend(QStringLiteral("wAbbreviationMod")); });
}

wAbbreviationMod::wAbbreviationMod(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("wAbbreviationMod"));
    // OK and Cancel both end in the dialog being deleted, so a pointer to it must not be kept past
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(500, 220);
    CreateControls();
    wireControls();
}

wAbbreviationMod::~wAbbreviationMod()
{
    gWindow::gWinInfoRemove(QStringLiteral("wAbbreviationMod"));
}

void wAbbreviationMod::CreateControls()
{
    efDesc = place(new QLineEdit, this, QStringLiteral("efDesc"), 132, 20, 348, 20, 11);
    efAbbr = place(new QPlainTextEdit, this, QStringLiteral("efAbbr"), 132, 52, 348, 112, 11);
    // Tab moves on to the OK button instead of putting a tab character into the text, which keeps
    // the tab order below working.
    efAbbr->setTabChangesFocus(true);
    efAbbr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The label indexes run against the screen order: 0 belongs to the lower field, 1 to the upper
    // one.
    m_st[0] = place(new QLabel(gApp::gAppLocalizeGet("Abbreviation")), this, QStringLiteral("st0"), 8, 52,
                    116, 20, 11);
    m_st[1] = place(new QLabel(gApp::gAppLocalizeGet("Description")), this, QStringLiteral("st1"), 8, 20, 116,
                    20, 11);
    for (QLabel *label : m_st)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_st[0]->setBuddy(efAbbr);
    m_st[1]->setBuddy(efDesc);
    pbOK =
        place(new QPushButton(gApp::gAppLocalizeGet("OK")), this, QStringLiteral("pbOK"), 380, 180, 100, 20);
    pbCancel = place(new QPushButton(gApp::gAppLocalizeGet("Cancel")), this, QStringLiteral("pbCancel"), 269,
                     180, 100, 20);
    pbOK->setDefault(true);
    // Keeps Cancel from becoming the default button when it gets the focus.
    pbCancel->setAutoDefault(false);
    QWidget::setTabOrder(efDesc, efAbbr);
    QWidget::setTabOrder(efAbbr, pbOK);
    QWidget::setTabOrder(pbOK, pbCancel);
}

void wAbbreviationMod::wireControls()
{
    connect(pbOK, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wAbbreviationMod/E/pbOK_Action"), [this] { pbOK_Action(); });
    });
    connect(pbCancel, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wAbbreviationMod/E/pbCancel_Action"), [this] { pbCancel_Action(); });
    });
    gContactsDialogs::installMenuBar(this);
}

void wAbbreviationMod::showOn(QWidget *opener)
{
    gContactsDialogs::showSheet(this, opener);
}

// A null host is allowed: Init then shows empty fields, and OK closes without saving.
void wAbbreviationMod::setConnectedTo(cContactsOptionsHost *host)
{
    m_host = host;
    m_hostWindow = host ? host->hostWindow() : nullptr;
}

QLabel *wAbbreviationMod::st(int index) const
{
    return index == 0 || index == 1 ? m_st[index] : nullptr;
}

// A selectedRow of -1 stands for a new entry and gives empty fields.
void wAbbreviationMod::Init()
{
    if (selectedRow == -1 || !m_host) {
        efAbbr->clear();
        efDesc->clear();
    } else {
        // The opener has just put the list's selected row into selectedRow.
        const gAbbreviations::Abbreviation entry = m_host->abbreviationRow(selectedRow);
        efDesc->setText(entry.Desc);
        efAbbr->setPlainText(entry.Abbr);
    }
    update();
}

void wAbbreviationMod::pbOK_Action()
{
    if (m_host && m_hostWindow) {
        // The row is appended only now, so a cancelled new entry leaves no blank row behind.
        if (selectedRow == -1)
            selectedRow = m_host->abbreviationRowAppend();
        // The entry is built afresh rather than read back first, so changing an inactive one also
        // turns it on.
        gAbbreviations::Abbreviation entry;
        entry.Active = true; // an entry written here is offered in the insert menu
        entry.Desc = efDesc->text();
        entry.Abbr = efAbbr->toPlainText();
        // The row has to be set before the save, or the save would miss the new text.
        m_host->abbreviationRowSet(selectedRow, entry);
        m_host->doAbbreviationsSave();
        m_hostWindow->update();
    }
    accept();
}

void wAbbreviationMod::pbCancel_Action()
{
    reject();
}
