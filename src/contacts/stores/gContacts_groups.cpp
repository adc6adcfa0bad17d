// The contact groups: their file, its load and save.
#include "contacts/stores/gContacts.h"

#include "common/BundleResources.h"
#include "shell/gApp.h"
#include "common/FileIO.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "contacts/stores/cUnreadableFile.h"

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

void UserGroupsSet(const QStringList &names)
{
    groups().names = names;
}

StoreResult UserGroupsLoad()
{
    gPreferences::gPrefCheckFolder();
    const QString path = groupsPath();
    FileIO::removeStaleSaveFiles(path, kTagLoad);
    pugi::xml_document document;
    try {
        if (!QFileInfo::exists(path)) {
            QString text = BundleResources::defaultcontactgroups();
            text.replace(QStringLiteral("Default"), gApp::gAppLocalizeGet(QStringLiteral("Default")));
            pugi::xml_document defaults;
            gXml::gXmlLoadText(defaults, text);
            gXml::gXmlSaveFile(defaults, path);
        }
        try {
            gXml::gXmlLoadFile(document, path);
        } catch (const gXml::XmlFailure &failure) {
            groups().unreadable.markFailed();
            return StoreResult::failed(StoreResult::Status::Unreadable, failure, kTagLoad, path)
                .withDone("The contact groups you had before stay in use. The file stays as it is until the "
                          "groups are saved; a copy of it is then kept as ^0.",
                          cUnreadableFile::copyPath(path));
        }
    } catch (const gXml::XmlFailure &failure) {
        return StoreResult::failed(StoreResult::Status::NotWritten, failure, kTagLoad, path)
            .withDone("No contact groups could be started; the next save of the groups tries again.");
    }
    groups().unreadable.clear();
    const StoreResult result = StoreResult::of(StoreResult::Status::Ok, path, kTagLoad);

    pugi::xml_node list;
    for (pugi::xml_node child = document.document_element().first_child(); child;
         child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            QString::fromUtf8(child.name()).compare(QLatin1String("groups"), Qt::CaseInsensitive) == 0)
            list = child;
    }
    if (!list)
        return result;
    QStringList names;
    for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            names << gXml::gXmlAttribute(child, QStringLiteral("name"));
    }
    sortNames(names);
    groups().names = names;
    return result;
}

StoreResult UserGroupsSave()
{
    gPreferences::gPrefCheckFolder();
    const QString path = groupsPath();
    StoreResult result = groups().unreadable.keepCopyBeforeSave(path, kTagSave);
    if (!result.ok())
        return result;
    sortNames(groups().names);
    const StoreResult written = gStoreWriteXml(
        path, kTagSave,
        [](pugi::xml_document &document) {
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
    return written.ok() ? result : written;
}

} // namespace gContacts
