#include "common/gAlert.h"

#include "common/gAppBase.h"
#include "platform/Screens.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace gAlert {

namespace {

Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

int showDialog(const Request &request)
{
    // On the heap and watched: the parent window may be closed and deleted while the alert waits,
    // which takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(request.parent);
    // Without a window to stand over (start-up, the network, the scheduler) it is kept above every
    // window, so no note window hides it.
    if (!request.parent)
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (request.icon) {
    case Icon::Information: box->setIcon(QMessageBox::Information); break;
    case Icon::Warning: box->setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box->setIcon(QMessageBox::Critical); break;
    case Icon::Question: box->setIcon(QMessageBox::Question); break;
    }
    box->setWindowTitle(request.title.isEmpty() ? QStringLiteral("Quillet") : request.title);
    box->setText(request.message);
    box->setInformativeText(request.explanation);
    const QStringList captions = request.buttons.isEmpty()
                                     ? QStringList{gApp::gAppLocalizeGet(QStringLiteral("OK"))}
                                     : request.buttons;
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < captions.size(); ++i) {
        const auto role = i == request.cancelButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        buttons << box->addButton(captions.at(i), role);
    }
    box->setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    if (request.cancelButton >= 0 && request.cancelButton < buttons.size())
        box->setEscapeButton(buttons.at(request.cancelButton));
    // Over its parent, yet whole on the screen: a parent near an edge would push it half off. The
    // box settles its size as it shows, so it is kept inside once it stands.
    QTimer::singleShot(0, box, [box] {
        if (box)
            box->move(Screens::keptInside(box->frameGeometry()));
    });
    box->exec();
    if (!box)
        return request.cancelButton; // gone with its parent: nothing was chosen
    const int chosen = int(buttons.indexOf(box->clickedButton()));
    delete box;
    return chosen < 0 ? request.cancelButton : chosen;
}

} // namespace

int show(const Request &request)
{
    if (currentHandler())
        return currentHandler()(request);
    return showDialog(request);
}

void message(Icon icon, const QString &text, const QString &explanation, QWidget *parent)
{
    Request request;
    request.icon = icon;
    request.message = text;
    request.explanation = explanation;
    request.parent = parent;
    show(request);
}

Handler setHandler(Handler handler)
{
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace gAlert
