#pragma once

#include <QString>

// Lengths and cuts of user texts counted in characters as the user sees them: Unicode code points,
// so a character outside the Basic Multilingual Plane (an emoji) counts once and is never split.
namespace gText {

// The longest note text that is kept and sent.
constexpr int kNoteTextLimit = 4096;

// The number of code points of the text.
int gTextCharCount(const QString &text);
// The first count code points of the text (the whole text when it is shorter).
QString gTextLeftChars(const QString &text, int count);

} // namespace gText
