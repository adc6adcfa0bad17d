#include "sync/wiPhoneBeta.h"

#include "common/gAppBase.h"
#include "sync/wiPhoneSync.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Always shown in English.
const char *const kBody =
    "Using this functionality is your own responsibility and will only work when your iPhone is running SSH. "
    "More info about this can be found on internet. Search for: \"iphone openssh\".\n"
    "We are not responsible for any kind of damage of your hardware or loss of your data.\n"
    "We are not responsible for any kind of security.\n"
    "We do not guarantee good working in your network with your hardware.\n"
    "We do not promise any further development and if there are reasons we remove this feature in Quillet.\n"
    "All 'Quillet' notes on your device will be replaced by the 'Quillet' notes currently on your desktop.\n"
    "When you use this feature you accept this agreement and also the general agreement as provided in the "
    "aboutbox of this software.";
const char *const kNumbers = "1.\n\n\n\n2.\n\n3.\n4.\n\n5.\n\n\n6.\n\n7.";

QLabel *label(QWidget *parent, const char *name, const QRect &place, const char *text, int pixels, bool bold,
              const QColor &colour)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    l->setFont(font);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

} // namespace

wiPhoneBeta::wiPhoneBeta(QWidget *parent) : QDialog(parent, Qt::Sheet)
{
    setObjectName(QStringLiteral("wiPhoneBeta"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(360, 379);
    setWindowTitle(QString());

    QFont buttons(QStringLiteral("Helvetica"));
    buttons.setPixelSize(13);
    pbAgree = new QPushButton(QStringLiteral("I agree"), this);
    pbAgree->setObjectName(QStringLiteral("pbAgree"));
    pbAgree->setGeometry(245, 339, 95, 20);
    pbCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pbCancel->setObjectName(QStringLiteral("pbCancel"));
    pbCancel->setGeometry(140, 339, 95, 20);
    for (QPushButton *b : {pbAgree, pbCancel}) {
        b->setFont(buttons);
        // Return presses neither: the agreement is never given by accident.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Every text twice: a white copy a pixel lower right gives the black one a light edge.
    label(this, "st5", QRect(40, 70, 300, 250), kBody, 14, false, Qt::white);
    label(this, "st1", QRect(20, 28, 200, 28), "AGREEMENT", 18, true, Qt::white);
    label(this, "st3", QRect(20, 70, 29, 284), kNumbers, 14, false, Qt::white);
    label(this, "st4", QRect(19, 68, 29, 284), kNumbers, 14, false, Qt::black);
    label(this, "st6", QRect(39, 69, 300, 250), kBody, 14, false, Qt::black);
    label(this, "st2", QRect(19, 27, 200, 28), "AGREEMENT", 18, true, Qt::black);
    setTabOrder(pbCancel, pbAgree);

    connect(pbAgree, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(QStringLiteral("wiPhoneBeta/E/pbAgree"), [this] { pbAgree_Action(); }); });
    connect(pbCancel, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(QStringLiteral("wiPhoneBeta/E/pbCancel"), [this] { pbCancel_Action(); }); });
}

void wiPhoneBeta::pbAgree_Action()
{
    accept();
}

void wiPhoneBeta::pbCancel_Action()
{
    reject();
    if (wiPhoneSync::isOpen())
        wiPhoneSync::accessor()->close();
}

void wiPhoneBeta::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        gApp::gAppGuard(QStringLiteral("wiPhoneBeta/E/pbCancel"), [this] { pbCancel_Action(); });
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
