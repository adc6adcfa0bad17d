#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

// What the editor's source files share and nothing else uses.
namespace wThemeModDetail {

// A picture of a rectangle of the main screen through the replaceable grab.
QPixmap grab(const QRect &rect);
// Asks for a picture file through the replaceable chooser.
void choosePicture(QWidget *window, const QString &startFolder, std::function<void(const QString &)> done);

} // namespace wThemeModDetail
