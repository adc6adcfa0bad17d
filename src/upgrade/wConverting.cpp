/*
 * Builds the notice shown during a data conversion: the program icon on the left and one message
 * drawn twice, white below black, on a grey gradient. The constructor lays everything out, and
 * instance() hands back the open window or makes and shows one. Closing needs
 * closeConvertingWindow, because closeEvent ignores each close request until that function has set
 * m_closing.
 */
#include "upgrade/wConverting.h"

#include "common/gGraph.h"
#include "common/gWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

class IconCanvas final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setClipRect(rect());
        p.drawImage(0, 0, gGraph::gGraphBundlePNG2Picture(QStringLiteral("quillet64.png"), 0));
    }
};

QLabel *messageLabel(QWidget *parent, const char *name, const QColor &colour, int top, int height)
{
    auto *label = new QLabel(QStringLiteral("Converting all data to newer version."), parent);
    label->setObjectName(QString::fromLatin1(name));
    gWindow::setPixelSize(label, 13, true);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setGeometry(96, top, 220, height);
    return label;
}

} // namespace

wConverting::wConverting() : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("wConverting"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quillet"));
    setFixedSize(340, 84);

    cvIcon = new IconCanvas(this);
    cvIcon->setObjectName(QStringLiteral("cvIcon"));
    cvIcon->setGeometry(20, 10, 64, 64);
    // The white copy is made first and starts at 21, the black one at 20: later siblings are
    // painted on top, so just a light edge shows under the black letters.
    StaticText1 = messageLabel(this, "StaticText1", Qt::white, 21, 63);
    StaticText2 = messageLabel(this, "StaticText2", Qt::black, 20, 51);
    Event_Open();
}

void wConverting::Event_Open()
{
    gWindow::WinCenter(this, gWindow::WinArea::Available);
    gGraph::gGraphGrayGradientWindowSurface(this, false);
}

void wConverting::closeEvent(QCloseEvent *event)
{
    // The notice stays until the conversion is over.
    if (!m_closing)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

wConverting *wConverting::instance()
{
    return openOrMake([] { return new wConverting; }, [](wConverting *window) { window->show(); });
}

void closeConvertingWindow(wConverting *window)
{
    if (!window)
        return;
    // Set before close(), or closeEvent would refuse. With WA_DeleteOnClose, close() merely posts
    // a deferred delete; deleting the window directly also withdraws that posted event, so it is
    // not destroyed twice.
    window->m_closing = true;
    window->close();
    // Gone at once: the start-up goes on without returning to the event loop first.
    delete window;
}
