#pragma once

#include <QList>
#include <QString>

// The one reader of QLocale date and time formats that the date and the time fields share: the
// format in pieces, each field then picks the parts it shows.
namespace LocaleFormat {

struct Piece
{
    // A run of one pattern letter ("dd", "MMM", "h"; a morning/evening marker "A" or "a" takes a
    // "P" or "p" right after it, as in "AP"); otherwise text as it is shown: quoted text without
    // its quotes ('' is a single quote) or a run of another character.
    bool letters = false;
    QString text;

    QChar letter() const { return letters ? text.at(0) : QChar(); }
};

QList<Piece> pieces(const QString &format);

} // namespace LocaleFormat
