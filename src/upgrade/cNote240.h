#pragma once

#include <pugixml.hpp>

#include <QColor>
#include <QDateTime>
#include <QString>

// One note of a notes file in the older layout, which held the message as plain text and neither
// lock flag nor bring-to-front flag. Load reads the element in that layout; Save writes it back in
// the current one (message as Base64), so loading and saving a record converts its note. Only the
// data upgrade uses it.
class cNote240
{
public:
    cNote240();

    // Fill the fields from Note, and write them into it. Both throw gXml::XmlFailure.
    void Load();
    void Save();

    // True when the element already carries both flags that only the current layout writes: such a
    // note was written by this version (or converted before) and must not be encoded again.
    static bool IsCurrent(const pugi::xml_node &note);

    QString DateCreated;
    QString From;
    QString Category;
    QString ID = QStringLiteral("0000000000111");
    bool OnServer = false;
    QString Message;
    bool IsNew = false;
    QString Origin = QStringLiteral("S");
    QString Theme;
    QString Type = QStringLiteral("0");
    QString DateModified;
    qint32 Priority = 0;
    QString Coordinates = QStringLiteral("0,0,0,0");
    pugi::xml_node Note;
    QString Files;
    QString ManualFont;
    qint32 ManualFontSize = 0;
    bool ManualFontBold = false;
    QColor ManualFontColor{0, 0, 0};
    bool Collapsed = false;
    bool ManualFontItalic = false;
    bool Manual = false;
    QDateTime AlarmDate; // set by Load
    QString AlarmCategory;
    QString AlarmTheme;
    QString AlarmSound;
    qint32 AlarmAnimation = 0;
    bool AlarmActive = false;
    qint32 DisplaySortID = 0; // never read or written
};
