/*
 * Builds a small fixed-size dialog that tells the user the system is too old and offers the
 * website. The constructor fills and connects the labels, button and icon, then has Event_Open
 * centre and paint the window. A press on a label opens the website and leaves the dialog open,
 * while OK ends it with accept(). The dialog deletes itself when it ends, so a caller should take
 * the result from the modal call and not from the object.
 */
#include "info/wIsOSX.h"

#include "common/gGraph.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "info/gInfo.h"

#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace {

const QString kNotice =
    QStringLiteral("This program requires Mac OS X 10.3.9 or higher.\n"
                   "Check our website for more details about supporting other platforms.");

} // namespace

wIsOSX *wIsOSX::instance()
{
    return openOrMake([] { return new wIsOSX; });
}

wIsOSX::wIsOSX()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("wIsOSX"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quillet"));
    setFixedSize(400, 150);

    st[0] = new cInfoLabel(this, QStringLiteral("st0"), kNotice, 11, false, Qt::white, QRect(96, 17, 284, 77),
                           true);
    pbOK = new QPushButton(QStringLiteral("OK"), this);
    pbOK->setObjectName(QStringLiteral("pbOK"));
    pbOK->setFont(gInfo::pixelFont(13));
    pbOK->setGeometry(260, 115, 120, 20);
    pbOK->setDefault(true);
    st[1] = new cInfoLabel(this, QStringLiteral("st1"), gInfo::websiteText(), 11, true, QColor(0, 128, 255),
                           QRect(20, 115, 157, 20), false);
    cvIcon = new cInfoCanvas(this, QStringLiteral("cvIcon"), QStringLiteral("quillet64.png"),
                             QRect(20, 16, 64, 64));
    // Made after st[0] so that the black text lies above the white copy, one pixel higher (16
    // against 17).
    st[2] = new cInfoLabel(this, QStringLiteral("st2"), kNotice, 11, false, Qt::black, QRect(96, 16, 284, 77),
                           true);

    // All three labels must exist by now, because connect() needs a valid sender. The notice is
    // covered too, so a press on its text opens the website just as one on the address line does.
    for (cInfoLabel *label : st)
        connect(label, &cInfoLabel::pressed, this, [this] { st_MouseDown(); });
    connect(pbOK, &QPushButton::clicked, this, [this] { pbOK_Action(); });
    Event_Open();
}

void wIsOSX::Event_Open()
{
    gWindow::WinCenter(this, gWindow::WinArea::Full);
    gGraph::gGraphGrayGradientWindowSurface(this, true);
}

void wIsOSX::st_MouseDown()
{
    QDesktopServices::openUrl(QUrl(gInfo::website()));
}

void wIsOSX::pbOK_Action()
{
    accept();
}
