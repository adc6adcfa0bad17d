/*
 * Places controls by window coordinates, shows dialogs as sheets on their opener, and routes the
 * menu bar's close command to the dialog's reject.
 */
#include "contacts/gContactsDialogs.h"
#include "common/gAppBase.h"
#include "common/gWindow.h"

#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QDialog>

namespace gContactsDialogs {

void placeWidget(QWidget *control, QWidget *container, const QString &name, int left, int top, int width,
                 int height, int pixels)
{
    control->setParent(container);
    // A container with a parent counts as a box lying directly on the dialog: left 30 in a box at
    // 20 becomes 10. The dialog itself must still be parentless here, or its own position would be
    // subtracted.
    const QPoint origin = container->parentWidget() ? container->pos() : QPoint();
    gWindow::placeControl(control, name, QRect(left - origin.x(), top - origin.y(), width, height));
    if (pixels > 0)
        gWindow::setPixelSize(control, pixels);
}

void showSheet(QDialog *dialog, QWidget *opener)
{
    // Passing the flag matters: setParent without flags would turn the dialog into a plain child
    // widget.
    if (opener && dialog->parentWidget() != opener)
        dialog->setParent(opener, Qt::Sheet);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void installMenuBar(QDialog *dialog)
{
    MenuEN::instance()->installOnFixedDialog(dialog);
    Shell::instance()->bindWindowHandler(dialog, QStringLiteral("miCloseWindow"), [dialog] {
        gApp::gAppGuard(dialog->objectName() + QStringLiteral("/E/_miCloseWindow_Action"),
                        [dialog] { dialog->reject(); });
        return true;
    });
}

} // namespace gContactsDialogs
