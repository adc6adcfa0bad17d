#include "common/gAlert.h"

#include "common/gAppBase.h"
#include "platform/Screens.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace gAlert {

namespace {

Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

// A message box for the request, on the heap; its buttons in the order asked for.
QMessageBox *makeBox(const Request &request, QList<QAbstractButton *> &buttons)
{
    auto *box = new QMessageBox(request.parent);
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
    for (int i = 0; i < captions.size(); ++i) {
        const auto role = i == request.cancelButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        buttons << box->addButton(captions.at(i), role);
    }
    box->setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    if (request.cancelButton >= 0 && request.cancelButton < buttons.size())
        box->setEscapeButton(buttons.at(request.cancelButton));
    // Over its parent, yet whole on the screen: a parent near an edge would push it half off. The
    // box settles its size as it shows, so it is kept inside once it stands.
    QPointer<QMessageBox> watched = box;
    QTimer::singleShot(0, box, [watched] {
        if (watched)
            watched->move(Screens::keptInside(watched->frameGeometry()));
    });
    return box;
}

int showDialog(const Request &request)
{
    // Watched: the parent window may be closed and deleted while the alert waits, which takes the
    // box with it.
    QList<QAbstractButton *> buttons;
    QPointer<QMessageBox> box = makeBox(request, buttons);
    box->exec();
    if (!box)
        return request.cancelButton; // gone with its parent: nothing was chosen
    const int chosen = int(buttons.indexOf(box->clickedButton()));
    delete box;
    return chosen < 0 ? request.cancelButton : chosen;
}

int &deferrals()
{
    static int depth = 0;
    return depth;
}

// The standing messages on show, by key; under a test's handler only their keys.
struct Standing
{
    QHash<QString, QPointer<QMessageBox>> boxes;
    QSet<QString> underHandler;
};

Standing &standingMessages()
{
    static Standing s;
    return s;
}

} // namespace

Deferral::Deferral()
{
    ++deferrals();
}

Deferral::~Deferral()
{
    --deferrals();
}

int show(const Request &request)
{
    if (deferrals() > 0 && request.standingKey.isEmpty()) {
        if (request.buttons.size() <= 1 && QCoreApplication::instance()) {
            // The window it stood over may be gone by then.
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [request, parent = QPointer<QWidget>(request.parent)] {
                                   Request later = request;
                                   later.parent = parent;
                                   show(later);
                               });
        }
        return request.cancelButton;
    }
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

void standing(const QString &key, Icon icon, const QString &text, const QString &explanation)
{
    Request request;
    request.icon = icon;
    request.message = text;
    request.explanation = explanation;
    request.standingKey = key;
    Standing &s = standingMessages();
    if (currentHandler()) {
        request.update = s.underHandler.contains(key);
        s.underHandler.insert(key);
        currentHandler()(request);
        return;
    }
    if (QMessageBox *box = s.boxes.value(key); box && box->isVisible()) {
        box->setText(text);
        box->setInformativeText(explanation);
        return;
    }
    QList<QAbstractButton *> buttons;
    QMessageBox *box = makeBox(request, buttons);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Clicked away: gone, and the next message of its key opens anew.
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    s.boxes.insert(key, box);
    box->show();
}

bool stands(const QString &key)
{
    Standing &s = standingMessages();
    if (currentHandler())
        return s.underHandler.contains(key);
    const QMessageBox *box = s.boxes.value(key);
    return box && box->isVisible();
}

QList<QWidget *> standingWindows()
{
    QList<QWidget *> shown;
    for (const QPointer<QMessageBox> &box : std::as_const(standingMessages().boxes)) {
        if (box && box->isVisible())
            shown << box.data();
    }
    return shown;
}

void dismiss(const QString &key)
{
    Standing &s = standingMessages();
    s.underHandler.remove(key);
    if (QMessageBox *box = s.boxes.take(key))
        box->done(QDialog::Accepted);
}

Handler setHandler(Handler handler)
{
    standingMessages().underHandler.clear(); // what stood under the last handler went with it
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace gAlert
