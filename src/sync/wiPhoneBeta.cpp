/*
 * Builds the agreement sheet control by control at fixed coordinates and turns its two answers
 * into window actions. Agreeing only takes the sheet away; refusing, by button or Escape, also
 * closes the phone sync window below it. The answer is stored nowhere, so each newly opened sync
 * window asks again.
 */
#include "sync/wiPhoneBeta.h"

#include "common/gAppBase.h"
#include "common/gWindow.h"
#include "sync/wiPhoneSync.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// Always shown in English: one numbered item a line, laid out with its number so that both stay
// side by side in whatever font the system gives.
const char *const kItems[] = {
    "Using this functionality is your own responsibility and will only work when your iPhone is running SSH. "
    "More info about this can be found on internet. Search for: \"iphone openssh\".",
    "We are not responsible for any kind of damage of your hardware or loss of your data.",
    "We are not responsible for any kind of security.",
    "We do not guarantee good working in your network with your hardware.",
    "We do not promise any further development and if there are reasons we remove this feature in Quillet.",
    "All 'Quillet' notes on your device will be replaced by the 'Quillet' notes currently on your desktop.",
    "When you use this feature you accept this agreement and also the general agreement as provided in the "
    "aboutbox of this software."};

// Numbers follow the order of the array, counted from 1, so an item inserted in the middle
// renumbers those after it.
QString agreementBody()
{
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    int number = 0;
    for (const char *item : kItems) {
        // The items are plain text: escaping turns the quotes around "iphone openssh" into
        // entities before the table is parsed as HTML. The number fills %1 first, which leaves %2
        // for the text.
        html += QStringLiteral("<tr><td width=\"20\">%1.</td><td style=\"padding-bottom:2px\">%2</td></tr>")
                    .arg(++number)
                    .arg(QString::fromUtf8(item).toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}

// The colour goes into the palette's WindowText role, which a QLabel uses for plain text. The
// label belongs to the parent, so callers may drop the returned pointer.
QLabel *label(QWidget *parent, const char *name, const QRect &place, const QString &text, int pixels,
              bool bold, const QColor &colour)
{
    auto *l = new QLabel(text, parent);
    gWindow::placeControl(l, QString::fromLatin1(name), place);
    l->setFont(gWindow::pixelFont(QFont(QStringLiteral("Helvetica")), pixels, bold));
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
    // No layout manages the children, so this size and their rectangles belong together: pbAgree
    // ends at 340 by 359, 20 pixels from the right and lower edges.
    setFixedSize(360, 379);
    setWindowTitle(QString());

    const QFont buttons = gWindow::pixelFont(QFont(QStringLiteral("Helvetica")), 13);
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
    const QString title = QStringLiteral("AGREEMENT");
    const QString body = agreementBody();
    // Siblings created later lie on top, so the white copy has to be made before the black one.
    label(this, "st1", QRect(20, 28, 200, 28), title, 18, true, Qt::white);
    label(this, "st2", QRect(19, 27, 200, 28), title, 18, true, Qt::black);
    // The seven items do not fit the sheet in every font: they scroll, on the sheet's own ground.
    auto *text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("st6"));
    text->setGeometry(16, 64, 332, 266);
    text->setFrameShape(QFrame::NoFrame);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the viewport would paint its own base colour over the sheet's background.
    text->viewport()->setAutoFillBackground(false);
    text->setFocusPolicy(Qt::NoFocus);
    text->setFont(gWindow::pixelFont(QFont(QStringLiteral("Helvetica")), 13));
    text->document()->setDocumentMargin(2);
    text->setHtml(body);
    setTabOrder(pbCancel, pbAgree);

    connect(pbAgree, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wiPhoneBeta/E/pbAgree"), [this] { pbAgree_Action(); });
    });
    connect(pbCancel, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wiPhoneBeta/E/pbCancel"), [this] { pbCancel_Action(); });
    });
}

void wiPhoneBeta::pbAgree_Action()
{
    accept();
}

// Escape takes this same path from keyPressEvent.
void wiPhoneBeta::pbCancel_Action()
{
    reject();
    // The check comes first because accessor() would build and show a new sync window if none were
    // open.
    if (wiPhoneSync::openInstance())
        wiPhoneSync::accessor()->close();
}

// Escape is caught here since QDialog's own handling would only reject the sheet and leave the
// sync window open. Return and Enter are consumed, so they never reach QDialog's search for a
// default button; other keys keep their usual meaning.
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
