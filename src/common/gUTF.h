#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

// Text conversion for fields, areas and file paths. Qt's texts are Unicode already, so the field
// and area conversions keep the text as it is; they stay so callers need no special case.
namespace gUTF {

void TextField2Unicode(QLineEdit *field);
void TextArea2Unicode(QTextEdit *area);
void TextArea2Unicode(QPlainTextEdit *area);
// The path of a file as the user reads it: the absolute path in the system's own notation.
QString Path2Unicode(const QString &path);

} // namespace gUTF
