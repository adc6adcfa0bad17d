/*
 * Confirms an accepted sign-up in a sheet and stores the network identifier typed there. showOn
 * reuses an open sheet or makes one, then notes the window to be told on OK. pbOK_Action runs
 * under gAppGuard: it turns the text into a number, saves it with the check settings, renews the
 * menus, tells the settings window and finishes last. closeEvent drops the instance and its window
 * entry only once a close has been accepted.
 */
#include "account/wApplyValid.h"

#include "account/cFieldFilter.h"
#include "account/wServerConfig.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "info/InfoWidgets.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using gApp::loc;

void wApplyValid::showOn(QWidget *parent, QWidget *connectedTo)
{
    // An open sheet keeps its old parent and what was typed in it; only the window to be told on
    // OK is replaced.
    if (wApplyValid *open = openInstance()) {
        open->ConnectedTo = connectedTo;
        open->raise();
        return;
    }
    wApplyValid *sheet = openOrMake([parent] { return new wApplyValid(parent); });
    sheet->open();
    sheet->ConnectedTo = connectedTo;
}

wApplyValid::wApplyValid(QWidget *parent) : cAccountDialog(parent, QStringLiteral("wApplyValid"), 440, 390)
{
    gb = new QGroupBox(this);
    gb->setObjectName(QStringLiteral("gb"));
    gb->setGeometry(142, 21, 278, 240);
    // The rectangles in the box are written in window coordinates, while children are placed
    // relative to the box, so its origin is subtracted: 163, 33 becomes 21, 12.
    const QPoint g(142, 21);
    const QColor black(0, 0, 0);
    st[0] = new cInfoLabel(gb, QStringLiteral("st(0)"), loc("Congratulations"), 17, true, black,
                           QRect(QPoint(163, 33) - g, QSize(240, 27)), false);
    st[1] = new cInfoLabel(gb, QStringLiteral("st(1)"), loc("Your signup is accepted."), 13, true, black,
                           QRect(QPoint(163, 59) - g, QSize(240, 40)), true);
    st[2] = new cInfoLabel(gb, QStringLiteral("st(2)"), loc("@@0120"), 11, false, black,
                           QRect(QPoint(163, 101) - g, QSize(240, 112)), true);
    efNetworkID = new QLineEdit(gb);
    efNetworkID->setObjectName(QStringLiteral("efNetworkID"));
    efNetworkID->setFont(gInfo::pixelFont(13, true));
    efNetworkID->setGeometry(QRect(QPoint(163, 223) - g, QSize(100, 22)));
    cFieldFilter::install(efNetworkID);
    st[3] = new cInfoLabel(this, QStringLiteral("st(3)"), loc("@@0121"), 9, false, QColor(174, 174, 174),
                           QRect(20, 281, 400, 62), true);
    pbOK = new QPushButton(loc("OK"), this);
    pbOK->setObjectName(QStringLiteral("pbOK"));
    pbOK->setGeometry(320, 350, 100, 20);
    pbOK->setDefault(true);
    ciIcon = new cInfoCanvas(this, QStringLiteral("ciIcon"), QStringLiteral("iconattention128.png"),
                             QRect(8, 21, 128, 128));
    connect(pbOK, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wApplyValid/E/pbOK_Action"), [this] { pbOK_Action(); });
    });
    MenuEN::instance()->installOnFixedDialog(this);
    efNetworkID->setFocus();
    gWindow::gWinInfoAppend(QStringLiteral("wApplyValid"));
}

void wApplyValid::closeEvent(QCloseEvent *event)
{
    cAccountDialog::closeEvent(event);
    if (event->isAccepted()) {
        // The check keeps a closing sheet from dropping the registration of another one.
        if (openInstance() == this)
            forget();
        gWindow::gWinInfoRemove(QStringLiteral("wApplyValid"));
    }
}

void wApplyValid::pbOK_Action()
{
    // The text goes through an integer and back before it is stored, so the preference and the
    // field both hold the number as gXmlToInteger reads it.
    efNetworkID->setText(QString::number(gXml::gXmlToInteger(efNetworkID->text())));
    cPreferences &pref = gPreferences::gPref();
    pref.NetworkID = efNetworkID->text();
    pref.CheckServerAuto = true;
    pref.CheckServerManual = false;
    gPreferences::gPrefSave();
    // The scheduler's follow-up (checks every 5 minutes) also after a sign-up made elsewhere.
    if (gPreferences::gPrefHasAccount())
        gApp::gAppSetDidSignup(true);
    if (pref.MenubarIconShow) {
        CocoaStatusGlobals::CocoaStatusMenuDie();
        CocoaStatusGlobals::CocoaStatusMenuArise();
        CocoaStatusGlobals::CocoaStatusMenuFill();
    }
    Shell::instance()->doSetMenus();
    // ConnectedTo is a QPointer, so a settings window destroyed in the meantime reads as null. The
    // cast then gives null, as it does for a window of another type, and the step is skipped.
    if (auto *config = qobject_cast<wServerConfig *>(ConnectedTo.data()))
        config->doAfterValidation();
    finish();
}
