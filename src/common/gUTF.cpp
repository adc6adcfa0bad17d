/*
 * Makes file paths absolute for display; the field conversions are empty.
 */
#include "common/gUTF.h"

#include <QDir>
#include <QFileInfo>

namespace gUTF {

void TextField2Unicode(QLineEdit *) {}

void TextArea2Unicode(QTextEdit *) {}

void TextArea2Unicode(QPlainTextEdit *) {}

QString Path2Unicode(const QString &path)
{
    if (path.isEmpty())
        return {};
    // A relative path resolves against the current directory; the file need not exist.
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace gUTF
