// The themes store: theme elements of the themes document.
#pragma once

#include "common/StoreResult.h"

#include <memory>

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

// One theme element of a themes document. The handle keeps its document alive, so an element
// taken from a store that was since replaced still reads and writes safely; its changes simply
// never reach the themes file any more.
class ThemeElement
{
public:
    ThemeElement() = default;
    ThemeElement(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node);

    bool isNull() const { return !m_node; }
    explicit operator bool() const { return bool(m_node); }

    // An attribute the element lacks reads as the empty text.
    QString attribute(const QString &name) const;
    // Replaces or adds the attribute; characters an XML file cannot hold are dropped.
    void setAttribute(const QString &name, const QString &value);
    pugi::xml_node node() const { return m_node; }

private:
    std::shared_ptr<pugi::xml_document> m_document;
    pugi::xml_node m_node;
};

// The user's named themes: one XML document mirrored in the file "QuilletThemes" of the data
// folder. Built from a built-in theme set when the file is missing; rewritten whole by Save.
class cThemes
{
public:
    cThemes();

    // Builds the store from a built-in set and saves it; a set that could not be parsed is said in
    // the result (the store is then empty).
    StoreResult Create(const QString &setName);
    // Writes the file; shows nothing: a failure is said in the result (tag "cTheme/S") for the
    // caller to show. A store that writes no file (retired, or kept off an unreadable file) gives
    // a skipped result.
    StoreResult Save();
    // What the last Save came to (also the saves that CreateTheme and the others make).
    const StoreResult &lastSave() const { return m_lastSave; }
    // Without save the change stays in memory until the next Save.
    StoreResult DeleteTheme(const QString &name, bool save = true);
    ThemeElement CreateTheme(const QString &name, bool save = true);
    ThemeElement GetTheme(const QString &name) const;
    QString GetThemeNames() const;
    bool ThemeNameNotInUse(const QString &name) const;
    // Adds the default theme when it is missing and saves; the save's result (ok when nothing was added).
    StoreResult CreateDefaultTheme();
    QString GetThemeAsString(const QString &name) const;
    bool Exists(const QString &name) const;
    // Reads the file, building it from the set when it is missing. An unreadable file is copied to
    // "QuilletThemes.unreadable-<date>" and replaced by the set once the copy is whole; without a
    // whole copy the file stays and this run works on the set in memory. Shows nothing: the result
    // says what failed (tag "cTheme/L", the copy's name in its text), the caller tells the user.
    StoreResult Load(const QString &setName);

    // A theme name as CreateTheme stores it: without the control characters a file or a packed
    // theme cannot hold.
    static QString cleanName(const QString &name);
    // The value a new theme starts with for an attribute (empty for the body font and unknown names).
    static QString newThemeValue(const QString &attribute);
    // The themes file of the data folder.
    static QString themesFilePath();
    // The resource text of a built-in set ("Aqua", "Bevel", "Border", "Candy", "Color"; case
    // ignored); empty for any other name.
    static QString setResourceName(const QString &setName);
    // A store that the theme module has replaced never writes the file again.
    void retire() { m_retired = true; }
    // The theme names in document order (for tests and the sheet).
    QStringList themeNamesInOrder() const;

private:
    pugi::xml_node firstMatch(const QString &name) const;
    ThemeElement appendTheme(const QString &name, bool asDefault);

    std::shared_ptr<pugi::xml_document> xml;
    pugi::xml_node xroot;
    pugi::xml_node xthemes;
    bool m_retired = false;
    bool m_writable = true; // false when an unreadable file could not be set aside
    StoreResult m_lastSave;
};
