#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QString>

class QWidget;

// The one place the program asks the user for a colour in a modal dialog. Tests replace the
// handler so no test blocks on a dialog (as with the alerts).
namespace gColorChooser {

// The chosen colour, or nothing when the user cancelled.
using Handler =
    std::function<std::optional<QColor>(const QColor &initial, QWidget *parent, const QString &prompt)>;

std::optional<QColor> choose(const QColor &initial, QWidget *parent, const QString &prompt);
// Installs a handler; an empty one restores the dialog. Returns the previous handler.
Handler setHandler(Handler handler);

} // namespace gColorChooser
