#pragma once

#include <exception>

#include <QString>
#include <QStringList>

// Turns an exception's call stack into readable lines for the debug log. Frames in the packed
// signature form ("Class.Routine%resultcodes%parametercodes") are unpacked; native C++ frames are
// kept as they come. Start-up frames are dropped either way. Keeps no state.
namespace StackCleaner {

QStringList CleanStack(const std::exception &e);
QStringList CleanFrames(const QStringList &frames);
QString CleanMangledFunction(const QString &frame);
QStringList ParseParams(const QString &codes);

} // namespace StackCleaner
