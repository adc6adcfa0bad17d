#include "platform/SpellChecker.h"

// Built without a spelling library: nothing is checked, and the text areas work as ever.
namespace SpellChecker {

bool available()
{
    return false;
}

bool check(const QString &)
{
    return true;
}

QStringList suggest(const QString &)
{
    return {};
}

QString dictionaryName()
{
    return {};
}

QStringList dictionaryNames()
{
    return {};
}

void setSearch(const QStringList &, const QString &) {}

} // namespace SpellChecker
