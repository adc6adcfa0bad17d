/*
 * Shows the agreement text, read from the program's resources, in a read-only scrolling field.
 * instance() shows a viewer that it makes, so a caller needs show() just to bring back one that is
 * already open. The constructor ends with Event_Open, which adds the Window menu entry; closeEvent
 * removes it through Event_Close while the window still exists, so the two calls must stay paired.
 */
#include "info/wLicAgreement.h"

#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

// The notice of rights under the text; it is also its own key in the string table.
const QString kRights = QStringLiteral("© 2004-2026 Tolvenark. All rights reserved.");

} // namespace

QString wLicAgreement::AgreementText()
{
    QFile file(QStringLiteral(":/Resources/agreement.txt"));
    // A resource that cannot be opened gives a null string, and the viewer then comes up with an
    // empty field.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

wLicAgreement *wLicAgreement::instance()
{
    return openOrMake([] { return new wLicAgreement; }, [](wLicAgreement *window) { window->show(); });
}

wLicAgreement::wLicAgreement()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("wLicAgreement"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("End User License Agreement"));
    setFixedSize(340, 360);

    EUL = new QPlainTextEdit(this);
    EUL->setObjectName(QStringLiteral("EUL"));
    EUL->setGeometry(20, 42, 307, 282);
    EUL->setFont(gInfo::pixelFont(9));
    EUL->setReadOnly(true);
    EUL->setTabChangesFocus(true);
    EUL->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EUL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Wrapping at the widget's width goes with the hidden horizontal scroll bar: without it, long
    // lines would run past the edge with no bar to reach their ends.
    EUL->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    EUL->setPlainText(AgreementText());

    st[0] = new cInfoLabel(this, QStringLiteral("st0"), gApp::gAppLocalizeGet(QStringLiteral("Quillet")), 13,
                           true, Qt::black, QRect(20, 14, 307, 20), false);
    st[1] = new cInfoLabel(this, QStringLiteral("st1"), gApp::gAppLocalizeGet(kRights), 9, true, Qt::black,
                           QRect(20, 333, 307, 20), false);
    Event_Open();
}

void wLicAgreement::Event_Open()
{
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::WinCenter(this, gWindow::WinArea::Available);
}

void wLicAgreement::Event_Close()
{
    Shell::instance()->doWindowsMenuRemove(this);
}

void wLicAgreement::closeEvent(QCloseEvent *event)
{
    Event_Close();
    QWidget::closeEvent(event);
}
