// The contact groups: their file, its load and save.
#include "contacts/stores/gContacts.h"

#include "common/BundleResources.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "shell/gApp.h"

#include <algorithm>

namespace gContacts {

namespace {

// Load, save and accessors share this one state. The save hands the flag on along with the names,
// so it can tell an unreadable file on disk from one it may simply replace.
struct GroupsState
{
    QStringList names;
    bool unreadable = false; // the last load could not read the existing file
};

// Built on first use, so it does not depend on the order in which other files' statics are set up.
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

// Letter case is ignored, and the stable sort leaves names that differ only in case in their given
// order: "work", "Art", "Work" becomes "Art", "work", "Work".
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

// Clears only the names; the unreadable flag stays for the next save.
void UserGroupsInit()
{
    groups().names.clear();
}

// The reference is to the live list, so a later set, load or save changes what the caller sees.
const QStringList &UserGroups()
{
    return groups().names;
}

// The names keep the caller's order here; sorting waits for the save.
void UserGroupsSet(const QStringList &names)
{
    groups().names = names;
}

StoreResult UserGroupsLoad()
{
    StoreXmlFile file;
    file.path = groupsPath();
    file.tag = kTagLoad;
    file.defaultText = [] {
        QString text = BundleResources::defaultcontactgroups();
        return text.replace(QStringLiteral("Default"), gApp::gAppLocalizeGet(QStringLiteral("Default")));
    };
    file.notStarted = "No contact groups could be started; the next save of the groups tries again.";
    file.unreadableDone = "The contact groups you had before stay in use. The file stays as it is until the "
                          "groups are saved; a copy of it is then kept as ^0.";
    return gStoreLoadXml(file, groups().unreadable, [](const pugi::xml_document &document) {
        // The search looks only at direct children of the root and does not stop at a match, so
        // the last "groups" element wins.
        pugi::xml_node list;
        for (pugi::xml_node child = document.document_element().first_child(); child;
             child = child.next_sibling()) {
            if (child.type() == pugi::node_element &&
                QString::fromUtf8(child.name()).compare(QLatin1String("groups"), Qt::CaseInsensitive) == 0)
                list = child;
        }
        // Without a "groups" element the names in memory stay; an empty one does replace them with
        // an empty list.
        if (!list)
            return;
        QStringList names;
        for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element)
                names << gXml::gXmlAttribute(child, QStringLiteral("name"));
        }
        sortNames(names);
        groups().names = names;
    });
}

StoreResult UserGroupsSave()
{
    return gStoreSaveXml(
        groupsPath(), kTagSave, groups().unreadable, true,
        [](pugi::xml_document &document) {
            // Sorts the store itself, not a copy, so UserGroups() gives the sorted order from here
            // on.
            sortNames(groups().names);
            pugi::xml_node root = gXml::gXmlAppendElement(document, QStringLiteral("root"));
            pugi::xml_node list = gXml::gXmlAppendElement(root, QStringLiteral("groups"));
            for (const QString &name : groups().names) {
                pugi::xml_node node = gXml::gXmlAppendElement(list, QStringLiteral("group"));
                gXml::gXmlSetAttribute(node, QStringLiteral("name"), gXml::gXmlCleanup(name));
            }
        },
        "The contact groups file was left as it was before; your changes are kept until Quillet quits, and "
        "the "
        "next save tries again.");
}

} // namespace gContacts
