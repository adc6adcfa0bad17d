/*
 * Keeps the contact group names in memory and moves them to and from an XML file in the data
 * folder. A load first writes a default file where none exists, then reads the file back, so both
 * cases take the same path. A failed load leaves the names alone and marks the file unreadable if
 * reading it was what failed; the next save checks that mark before it overwrites anything. A
 * changed list is set first and then saved.
 */
#include "contacts/gContacts.h"

#include "app/BundleResources.h"
#include "app/gApp.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "contacts/cUnreadableFile.h"

#include <QFileInfo>

#include <algorithm>

namespace gContacts {

namespace {

struct GroupsState
{
    QStringList names;
    cUnreadableFile unreadable;
};

GroupsState &groups()
{
    static GroupsState s;
    return s;
}

const QString kTagLoad = QStringLiteral("gContacts/UserGroups/L");
const QString kTagSave = QStringLiteral("gContacts/UserGroups/S");

QString groupsPath()
{
    return gPreferences::gPrefDataFolder() + QLatin1Char('/') + UserGroupsFileName();
}

// Stable and blind to case: "work, Home, home" becomes "Home, home, work", the two spellings
// keeping their order.
void sortNames(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

QString UserGroupsFileName()
{
    return QStringLiteral("QuilletContactGroups");
}

void UserGroupsInit()
{
    groups().names.clear();
}

const QStringList &UserGroups()
{
    return groups().names;
}

// Takes the names in the order given; they are sorted only when saved.
void UserGroupsSet(const QStringList &names)
{
    groups().names = names;
}

void UserGroupsLoad()
{
    gPreferences::gPrefCheckFolder();
    const QString path = groupsPath();
    pugi::xml_document document;
    try {
        if (!QFileInfo::exists(path)) {
            QString text = BundleResources::defaultcontactgroups();
            // The replacement works on the raw XML before it is parsed, so the translated word
            // must not contain markup characters.
            text.replace(QStringLiteral("Default"), gApp::gAppLocalizeGet(QStringLiteral("Default")));
            pugi::xml_document defaults;
            gXml::gXmlLoadText(defaults, text);
            gXml::gXmlSaveFile(defaults, path);
        }
        // Only a failed read sets the mark. If writing the defaults fails, there was no earlier
        // file to protect, so the outer handler just reports it.
        try {
            gXml::gXmlLoadFile(document, path);
        } catch (const gXml::XmlFailure &) {
            groups().unreadable.markFailed();
            throw;
        }
    } catch (const gXml::XmlFailure &failure) {
        gXml::gXmlAlert(failure, kTagLoad);
        return;
    }
    groups().unreadable.clear();

    pugi::xml_node list;
    // The loop does not stop at a match, so the last "groups" element wins.
    for (pugi::xml_node child = document.document_element().first_child(); child;
         child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            QString::fromUtf8(child.name()).compare(QLatin1String("groups"), Qt::CaseInsensitive) == 0)
            list = child;
    }
    // Without a "groups" element the names in memory stay; an empty one goes on and clears them.
    if (!list)
        return;
    QStringList names;
    for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            names << gXml::gXmlAttribute(child, QStringLiteral("name"));
    }
    sortNames(names);
    groups().names = names;
}

bool UserGroupsSave()
{
    gPreferences::gPrefCheckFolder();
    const QString path = groupsPath();
    if (!groups().unreadable.keepCopyBeforeSave(path))
        return false;
    // Sorts the list in memory too, so UserGroups shows the new order even if the write then
    // fails.
    sortNames(groups().names);
    try {
        pugi::xml_document document;
        pugi::xml_node root = gXml::gXmlAppendElement(document, QStringLiteral("root"));
        pugi::xml_node list = gXml::gXmlAppendElement(root, QStringLiteral("groups"));
        for (const QString &name : groups().names) {
            pugi::xml_node node = gXml::gXmlAppendElement(list, QStringLiteral("group"));
            gXml::gXmlSetAttribute(node, QStringLiteral("name"), gXml::gXmlCleanup(name));
        }
        gXml::gXmlSaveFile(document, path);
    } catch (const gXml::XmlFailure &failure) {
        gXml::gXmlAlert(failure, kTagSave);
        return false;
    }
    return true;
}

} // namespace gContacts
