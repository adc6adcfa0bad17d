#pragma once

#include <QTranslator>

// A string table in which the built-in names read differently from their keys, so tests see where
// the localised names are used and where the keys.
class GermanNames final : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "localizable") != 0)
            return {};
        if (qstrcmp(sourceText, "Default") == 0)
            return QStringLiteral("Standard");
        if (qstrcmp(sourceText, "Free") == 0)
            return QStringLiteral("Frei");
        return {};
    }
};
