/*
 * Passes colour requests to one replaceable handler, which is the standard Qt dialog until
 * setHandler() installs another.
 */
#include "controls/gColorChooser.h"

#include <QColorDialog>

namespace gColorChooser {

namespace {

std::optional<QColor> dialog(const QColor &initial, QWidget *parent, const QString &prompt)
{
    const QColor chosen = QColorDialog::getColor(initial, parent, prompt);
    // QColorDialog reports a cancel as an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

Handler &current()
{
    // Built on first use, so it is ready whenever it is first called.
    static Handler handler = dialog;
    return handler;
}

} // namespace

std::optional<QColor> choose(const QColor &initial, QWidget *parent, const QString &prompt)
{
    return current()(initial, parent, prompt);
}

Handler setHandler(Handler handler)
{
    Handler previous = current();
    current() = handler ? std::move(handler) : Handler(dialog);
    return previous;
}

} // namespace gColorChooser
