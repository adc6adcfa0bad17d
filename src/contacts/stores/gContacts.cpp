// The user's contacts: the contacts file, its load and save, and the look-ups.
#include "contacts/stores/gContacts.h"
#include "common/gText.h"

#include "common/BundleResources.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "contacts/stores/cContactsNotifier.h"
#include "contacts/stores/gContacts_p.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace gContacts {

namespace {

struct State
{
    std::vector<Contact> contacts;
    bool unreadable = false; // the last load could not read the existing file
    // User ids (lower case) that the receive rules added since the last load.
    QSet<QString> autoAdded;

    // The look-ups' index: the first contact of each user id (case folded) and, once a sender
    // needed them, of each confusable skeleton, with the count of contacts in the form the receive
    // rules make, and the first blacklisted contact of each of its skeletons
    // (gText::gTextSkeletons).
    // Kept up by ContactsAdd; rebuilt when the list was emptied or reordered.
    bool indexed = false;
    QHash<QString, qsizetype> firstOfUser;
    bool skeletonsIndexed = false;
    QHash<QString, qsizetype> firstOfSkeleton;
    QHash<QString, qsizetype> firstBlacklistedOfSkeleton;
    int learnt = 0;

    // Senders added by the receive rules that the file does not hold yet: the timer that writes
    // them, and since when the oldest of them waits.
    bool learntUnsaved = false;
    QTimer *learntTimer = nullptr;
    QElapsedTimer learntWaiting;
    bool learntFailureTold = false;
};

// New senders that follow each other within this time share one write of the contacts file, as
// long as the first of them has not waited kLearntSaveLongestMs.
constexpr int kLearntSaveMs = 500;
constexpr int kLearntSaveLongestMs = 3000;

State &state()
{
    static State s;
    return s;
}

const QString kTagLoad = QStringLiteral("ContactsLoad");
const QString kTagSave = QStringLiteral("ContactsSave");

QString attribute(const pugi::xml_node &node, const char *name)
{
    return gXml::fromPugi(node.attribute(name).value());
}

void setAttribute(pugi::xml_node node, const char *name, const QString &value)
{
    gXml::gXmlSetAttribute(node, QString::fromLatin1(name), gXml::gXmlCleanup(value));
}

// The origin letter a contacts file gives for where a contact was learnt; empty for any other text.
QString learntOrigin(const QString &text)
{
    for (const char *origin : {"R", "S", "L"}) {
        if (gText::gTextSame(text, QLatin1String(origin)))
            return QString::fromLatin1(origin);
    }
    return {};
}

// The form the receive rules give a new sender: the sender's name as user id and name, and none of
// what a person adds (an address, a number, a group, the menu bar).
bool learntForm(const Contact &contact)
{
    return contact.User == contact.Name && contact.Emailaddress.isEmpty() && contact.GSM.isEmpty() &&
           contact.Group.isEmpty() && !contact.InMenuBar;
}

// The first contact of a key answers.
void insertFirst(QHash<QString, qsizetype> &index, const QString &key, qsizetype i)
{
    if (!index.contains(key))
        index.insert(key, i);
}

void unindex(State &s)
{
    s.indexed = false;
    s.skeletonsIndexed = false;
    s.firstOfUser.clear();
    s.firstOfSkeleton.clear();
    s.firstBlacklistedOfSkeleton.clear();
    s.learnt = 0;
}

// Takes contact i (the last one so far) into the index.
void indexOne(State &s, qsizetype i)
{
    const Contact &contact = s.contacts[size_t(i)];
    insertFirst(s.firstOfUser, contact.User.toCaseFolded(), i);
    if (s.skeletonsIndexed)
        insertFirst(s.firstOfSkeleton, gText::gTextSkeleton(contact.User), i);
    if (contact.Black) {
        for (const QString &skeleton : gText::gTextSkeletons(contact.User))
            insertFirst(s.firstBlacklistedOfSkeleton, skeleton, i);
    }
    if (learntForm(contact))
        ++s.learnt;
}

State &indexed()
{
    State &s = state();
    if (!s.indexed) {
        s.indexed = true;
        s.firstOfUser.reserve(qsizetype(s.contacts.size()));
        for (qsizetype i = 0; i < qsizetype(s.contacts.size()); ++i)
            indexOne(s, i);
    }
    return s;
}

} // namespace

QString ContactsFileName()
{
    return QStringLiteral("QuilletContacts");
}

QString ContactsFilePath()
{
    return gPreferences::gPrefDataFolder() + QLatin1Char('/') + ContactsFileName();
}

cContactsNotifier *ContactsNotifier()
{
    static cContactsNotifier *notifier = new cContactsNotifier(QCoreApplication::instance());
    return notifier;
}

void ContactsInit()
{
    State &s = state();
    s.contacts.clear();
    s.learntUnsaved = false;
    unindex(s);
}

const std::vector<Contact> &Contacts()
{
    return state().contacts;
}

int ContactsCount()
{
    return int(state().contacts.size());
}

void ContactsAdd(const Contact &given)
{
    Contact contact = given;
    if (gText::gTextSame(contact.Emailaddress, QStringLiteral("Rendezvous")))
        contact.Emailaddress = QStringLiteral("Bonjour");
    if (gText::gTextSame(contact.Emailaddress, QStringLiteral("Bonjour"))) {
        contact.Emailaddress.clear();
        contact.Type = kTypeLocalNetwork;
    }
    if (contact.AcceptTheme)
        contact.Theme.clear();
    else if (contact.Theme.isEmpty())
        contact.Theme = gPreferences::gPref().DefaultTheme;
    if (contact.AcceptCategory)
        contact.Category.clear();
    else if (contact.Category.isEmpty())
        contact.Category = gPreferences::gPref().DefaultCategory;
    State &s = state();
    s.contacts.push_back(std::move(contact));
    if (s.indexed)
        indexOne(s, qsizetype(s.contacts.size()) - 1);
}

void ContactsAdd(const QString &user, bool black, const QString &name, const QString &emailaddress,
                 const QString &gsm, const QString &key, const QString &theme, const QString &group,
                 bool inmenubar, qint32 type, bool acceptcategory, bool accepttheme, const QString &category)
{
    Contact contact;
    contact.User = user;
    contact.Black = black;
    contact.Name = name;
    contact.Emailaddress = emailaddress;
    contact.GSM = gsm;
    contact.Key = key;
    contact.Theme = theme;
    contact.Group = group;
    contact.InMenuBar = inmenubar;
    contact.Type = type;
    contact.AcceptCategory = acceptcategory;
    contact.AcceptTheme = accepttheme;
    contact.Category = category;
    ContactsAdd(contact);
}

bool ContactsUserIsOnline(const Contact &contact)
{
    return contact.Learnt != QLatin1String("R") && contact.Learnt != QLatin1String("L");
}

void ContactsSortOnName()
{
    std::stable_sort(
        state().contacts.begin(), state().contacts.end(),
        [](const Contact &a, const Contact &b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
    unindex(state());
}

StoreResult ContactsLoad()
{
    // Senders added on the way go to the file before it is read afresh.
    if (state().learntUnsaved) {
        const StoreResult learnt = ContactsSaveLearnt();
        if (learnt.toTell())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [learnt] { gStoreAlert(learnt); }, Qt::QueuedConnection);
    }
    StoreXmlFile file;
    file.path = ContactsFilePath();
    file.tag = kTagLoad;
    file.defaultText = [] {
        return BundleResources::defaultcontacts();
    };
    file.notStarted = "The contacts you had before stay in use; the next save of the contacts tries again.";
    file.readStarted = true;
    file.unreadableDone = "The contacts you had before stay in use. The file stays as it is until the "
                          "contacts are saved; a copy of it is then kept as ^0.";
    bool rewrite = false;
    StoreResult result =
        gStoreLoadXml(file, state().unreadable, [&rewrite](const pugi::xml_document &document) {
            const pugi::xml_node root = document.document_element();
            if (!root)
                return;
            ContactsInit();
            for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
                if (child.type() != pugi::node_element)
                    continue;
                Contact contact;
                contact.User = attribute(child, "user");
                contact.Black = gXml::gXmlToBoolean(attribute(child, "black"));
                contact.Name = attribute(child, "name");
                contact.Emailaddress = attribute(child, "emailaddress");
                contact.GSM = attribute(child, "gsm");
                contact.Key = attribute(child, "key");
                contact.Theme = attribute(child, "theme");
                contact.Group = attribute(child, "group");
                contact.InMenuBar = gXml::gXmlToBoolean(attribute(child, "inmenubar"));
                contact.Type = gXml::gXmlToInteger(attribute(child, "type"));
                contact.AcceptCategory = gXml::gXmlToBoolean(attribute(child, "acceptcategory"));
                contact.AcceptTheme = gXml::gXmlToBoolean(attribute(child, "accepttheme"));
                contact.Category = attribute(child, "category");
                contact.Learnt = learntOrigin(attribute(child, "learnt"));
                ContactsAdd(contact);
            }
            state().autoAdded.clear();
            rewrite = detail::keysAfterLoad(state().contacts);
        });
    if (!result.ok())
        return result;
    emit ContactsNotifier()->changed();
    result.notices = detail::takeKeyNotices();
    // A key found in clear leaves the file at once, now that the keyring holds it.
    if (rewrite) {
        StoreResult saved = ContactsSave();
        saved.notices = result.notices + saved.notices;
        return saved;
    }
    return result;
}

namespace {

StoreResult writeContactsFile(const QString &path)
{
    const auto build = [](pugi::xml_document &document) {
        pugi::xml_node root = gXml::gXmlAppendElement(document, QStringLiteral("contacts"));
        for (const Contact &contact : state().contacts) {
            pugi::xml_node node = gXml::gXmlAppendElement(root, QStringLiteral("contact"));
            setAttribute(node, "type", gXml::gXmlFromInteger(contact.Type));
            setAttribute(node, "user", contact.User);
            setAttribute(node, "black", gXml::gXmlFromBoolean(contact.Black));
            setAttribute(node, "name", contact.Name);
            setAttribute(node, "emailaddress", contact.Emailaddress);
            setAttribute(node, "gsm", contact.GSM);
            setAttribute(node, "key", detail::keyAttributeFor(contact));
            setAttribute(node, "theme", contact.Theme);
            setAttribute(node, "group", contact.Group);
            setAttribute(node, "inmenubar", gXml::gXmlFromBoolean(contact.InMenuBar));
            setAttribute(node, "acceptcategory", gXml::gXmlFromBoolean(contact.AcceptCategory));
            setAttribute(node, "accepttheme", gXml::gXmlFromBoolean(contact.AcceptTheme));
            setAttribute(node, "category", contact.Category);
            if (!contact.Learnt.isEmpty())
                setAttribute(node, "learnt", contact.Learnt);
        }
    };
    return gStoreWriteXml(path, kTagSave, build,
                          "The contacts file was left as it was before; your changes are kept until Quillet "
                          "quits, and the next save tries again.");
}

} // namespace

StoreResult ContactsSave()
{
    gPreferences::gPrefCheckFolder();
    const QString path = ContactsFilePath();
    const StoreResult kept = gStoreKeepUnreadableTold(state().unreadable, path, kTagSave);
    if (!kept.ok())
        return kept;
    // The file first, the keyring after it: a file that cannot be written leaves the keyring as the
    // file on disk knows it.
    StoreResult written = writeContactsFile(path);
    if (written.ok() && detail::keysAfterFileSaved(state().contacts))
        written = writeContactsFile(path);
    written.keptCopy = kept.keptCopy;
    written.notices = detail::takeKeyNotices();
    if (written.ok()) {
        state().learntUnsaved = false;
        emit ContactsNotifier()->changed();
    }
    return written;
}

StoreResult ContactsSaveLearnt()
{
    State &s = state();
    if (!s.learntUnsaved)
        return StoreResult::of(StoreResult::Status::Skipped, ContactsFilePath(), kTagSave);
    StoreResult written = ContactsSave();
    if (written.ok()) {
        s.learntFailureTold = false;
    } else {
        written.toldBefore = written.toldBefore || s.learntFailureTold;
        s.learntFailureTold = true;
    }
    return written;
}

StoreResult ContactsRenameCategory(const QString &oldName, const QString &newName)
{
    bool changed = false;
    if (!oldName.isEmpty() && !newName.isEmpty() && oldName != newName) {
        for (Contact &contact : state().contacts) {
            if (gText::gTextSame(contact.Category, oldName)) {
                contact.Category = newName;
                changed = true;
            }
        }
    }
    if (!changed)
        return StoreResult::of(StoreResult::Status::Skipped, ContactsFilePath(), kTagSave);
    return ContactsSave();
}

StoreResult ContactsReplaceAll(const std::vector<Contact> &rows)
{
    // Senders that arrived while the rows were being edited are not in them; keep them.
    std::vector<Contact> kept;
    for (const Contact &contact : state().contacts) {
        const QString lower = contact.User.toLower();
        if (!state().autoAdded.contains(lower))
            continue;
        const bool inRows = std::any_of(rows.begin(), rows.end(), [&](const Contact &row) {
            return gText::gTextSame(row.User, contact.User);
        });
        const bool keptAlready = std::any_of(kept.begin(), kept.end(), [&](const Contact &k) {
            return gText::gTextSame(k.User, contact.User);
        });
        if (!inRows && !keptAlready)
            kept.push_back(contact);
    }
    ContactsInit();
    for (const Contact &row : rows)
        ContactsAdd(row);
    for (const Contact &contact : kept)
        state().contacts.push_back(contact);
    unindex(state());
    return ContactsSave();
}

std::vector<Contact> &detail::store()
{
    return state().contacts;
}

const Contact *detail::findUser(const QString &user)
{
    const State &s = indexed();
    const auto found = s.firstOfUser.constFind(user.toCaseFolded());
    return found == s.firstOfUser.cend() ? nullptr : &s.contacts[size_t(*found)];
}

const Contact *detail::findSkeleton(const QString &skeleton)
{
    State &s = indexed();
    if (!s.skeletonsIndexed) {
        s.skeletonsIndexed = true;
        for (qsizetype i = 0; i < qsizetype(s.contacts.size()); ++i)
            insertFirst(s.firstOfSkeleton, gText::gTextSkeleton(s.contacts[size_t(i)].User), i);
    }
    const auto found = s.firstOfSkeleton.constFind(skeleton);
    return found == s.firstOfSkeleton.cend() ? nullptr : &s.contacts[size_t(*found)];
}

const Contact *detail::findBlacklistedLookAlike(const QString &name)
{
    const State &s = indexed();
    if (s.firstBlacklistedOfSkeleton.isEmpty())
        return nullptr;
    for (const QString &skeleton : gText::gTextSkeletons(name)) {
        const auto found = s.firstBlacklistedOfSkeleton.constFind(skeleton);
        if (found != s.firstBlacklistedOfSkeleton.cend())
            return &s.contacts[size_t(*found)];
    }
    return nullptr;
}

int detail::learntCount()
{
    return indexed().learnt;
}

void detail::learntAdded()
{
    State &s = state();
    if (!s.learntTimer) {
        s.learntTimer = new QTimer(QCoreApplication::instance());
        s.learntTimer->setSingleShot(true);
        QObject::connect(s.learntTimer, &QTimer::timeout, s.learntTimer, [] {
            gApp::gAppGuard(QStringLiteral("gContacts/M/ContactsSaveLearnt"),
                            [] { gStoreAlert(ContactsSaveLearnt()); });
        });
    }
    if (!s.learntUnsaved || !s.learntTimer->isActive())
        s.learntWaiting.start();
    s.learntUnsaved = true;
    // The write waits for a pause in the stream of new senders, but not for ever.
    const qint64 longest = kLearntSaveLongestMs - s.learntWaiting.elapsed();
    s.learntTimer->start(int(std::clamp<qint64>(longest, 0, kLearntSaveMs)));
}

void detail::noteAutoAdded(const QString &user)
{
    state().autoAdded.insert(user.toLower());
}

} // namespace gContacts
