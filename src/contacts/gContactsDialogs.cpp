#include "contacts/gContactsDialogs.h"
#include "common/gAppBase.h"

#include "app/gApp.h"

#include <QDialog>
#include <QShortcut>

namespace gContactsDialogs {

void placeWidget(QWidget *control, QWidget *container, const QString &name, int left, int top, int width,
                 int height, int pixels)
{
    control->setParent(container);
    control->setObjectName(name);
    const QPoint origin = container->parentWidget() ? container->pos() : QPoint();
    control->setGeometry(left - origin.x(), top - origin.y(), width, height);
    if (pixels > 0) {
        QFont font = control->font();
        font.setPixelSize(pixels);
        control->setFont(font);
    }
}

void showSheet(QDialog *dialog, QWidget *opener)
{
    if (opener && dialog->parentWidget() != opener)
        dialog->setParent(opener, Qt::Sheet);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void addCloseWindowShortcut(QDialog *dialog)
{
    auto *close = new QShortcut(QKeySequence::Close, dialog);
    QObject::connect(close, &QShortcut::activated, dialog, &QDialog::reject);
}

} // namespace gContactsDialogs
