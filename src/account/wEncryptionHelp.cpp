/*
 * Shows a help text on encryption as a sheet, with a web link beside the OK button. showOn raises
 * an open sheet or makes a new one, and OK finishes it. The link label keeps one state, m_under:
 * the pointer events change it and ask for a repaint, and paintEvent turns it into the underline.
 */
#include "account/wEncryptionHelp.h"

#include "common/gAppBase.h"
#include "info/InfoWidgets.h"
#include "shell/MenuEN.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

const char *const wEncryptionHelp::kHelpAddress = "https://www.nist.gov/public_affairs/releases/g00-176.htm";

void wEncryptionHelp::showOn(QWidget *parent)
{
    if (raiseOpen())
        return;
    openOrMake([parent] { return new wEncryptionHelp(parent); })->open();
}

wEncryptionHelp::wEncryptionHelp(QWidget *parent)
    : cAccountDialog(parent, QStringLiteral("wEncryptionHelp"), 400, 260)
{
    QString body = gApp::gAppLocalizeGet(QStringLiteral("@@0201"));
    // Carriage returns (13) in the localized text become line feeds (10), at which the label
    // breaks its lines.
    body.replace(QChar(13), QChar(10));
    st[0] = new cInfoLabel(this, QStringLiteral("st(0)"), body, 12, false, QColor(0, 0, 0),
                           QRect(20, 14, 360, 186), true);
    pbOK = new QPushButton(gApp::gAppLocalizeGet(QStringLiteral("OK")), this);
    pbOK->setObjectName(QStringLiteral("pbOK"));
    pbOK->setFont(gInfo::pixelFont(11));
    pbOK->setGeometry(300, 220, 80, 20);
    pbOK->setDefault(true);
    stURL = new cLinkLabel(this, QString::fromLatin1(kHelpAddress));
    stURL->setGeometry(20, 220, 268, 18);
    connect(pbOK, &QPushButton::clicked, this, [this] { finish(); });
    MenuEN::instance()->installOnFixedDialog(this);
}

cLinkLabel::cLinkLabel(QWidget *parent, const QString &text) : QWidget(parent), m_text(text)
{
    setObjectName(QStringLiteral("stURL"));
    setFont(gInfo::pixelFont(9));
}

void cLinkLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont f = font();
    // The underline goes on a copy of the font, so the widget's own font stays as the constructor
    // set it.
    f.setUnderline(m_under);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

void cLinkLabel::enterEvent(QEnterEvent *)
{
    m_under = true;
    update();
}

void cLinkLabel::leaveEvent(QEvent *)
{
    // Only the flag changes here; update() schedules the repaint that takes the underline away.
    m_under = false;
    update();
}

void cLinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Opened on the press, not on the release; the press is not claimed.
    if (event->button() == Qt::LeftButton)
        gApp::gAppGuard(QStringLiteral("wEncryptionHelp/E/stURL_MouseDown"),
                        [this] { QDesktopServices::openUrl(QUrl(m_text)); });
    event->ignore();
}
