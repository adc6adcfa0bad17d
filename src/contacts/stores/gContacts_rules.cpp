// The receive rules built on the contacts: default theme, category and sender name.
#include "contacts/stores/gContacts.h"
#include "common/gText.h"

#include "shell/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts_p.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"

#include <QCoreApplication>

namespace gContacts {

namespace {

const Contact *find(const QString &user)
{
    for (const Contact &contact : Contacts()) {
        if (gText::gTextSame(contact.User, user))
            return &contact;
    }
    return nullptr;
}

QString localisedDefault()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Default"));
}

QString orDefault(const QString &value)
{
    return value.isEmpty() ? localisedDefault() : value;
}

// A category or theme that says "no choice of its own" becomes the localised "Default".
QString normalisedSentName(const QString &value)
{
    if (value.isEmpty() || gText::gTextSame(value, QStringLiteral("Default")) || value == QLatin1String("@"))
        return localisedDefault();
    return value;
}

QString beforeFirstDot(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

} // namespace

bool ContactsIsANewUser(const QString &user)
{
    return find(user) == nullptr;
}

bool ContactsIsBlacklisted(const QString &user)
{
    const Contact *contact = find(user);
    return contact && contact->Black;
}

QString ContactsGetKey(const QString &user)
{
    const Contact *contact = find(user);
    return contact ? contact->Key : QString();
}

QString ContactsGetSpecialTheme(const QString &user)
{
    const Contact *contact = find(user);
    return contact && !contact->AcceptTheme ? contact->Theme : QString();
}

QString ContactsGetSpecialCategory(const QString &user)
{
    const Contact *contact = find(user);
    return contact && !contact->AcceptCategory ? contact->Category : QString();
}

bool ContactsGetAcceptCategory(const QString &user)
{
    const Contact *contact = find(user);
    return contact && contact->AcceptCategory;
}

bool ContactsGetAcceptTheme(const QString &user)
{
    const Contact *contact = find(user);
    return contact && contact->AcceptTheme;
}

bool ContactsIsInGroup(const QString &user, const QString &group)
{
    for (const Contact &contact : Contacts()) {
        if (!gText::gTextSame(contact.User, user))
            continue;
        const QStringList names = contact.Group.split(QLatin1Char(','));
        for (const QString &name : names) {
            if (gText::gTextSame(name, group))
                return true;
        }
    }
    return false;
}

StoreResult ContactsSetLastSendMethod(const QString &target, qint32 method)
{
    for (Contact &contact : detail::store()) {
        const QString *field = nullptr;
        switch (method) {
        case kTypeServer:
        case kTypeLocalNetwork: field = &contact.User; break;
        case kTypeSMS: field = &contact.GSM; break;
        case kTypeMail: field = &contact.Emailaddress; break;
        default: break;
        }
        if (field && gText::gTextSame(*field, target))
            contact.Type = method;
    }
    return ContactsSave();
}

bool ContactsGetDefaultCategoryAccept()
{
    return gPreferences::gPref().DefaultCategory == QLatin1String("@");
}

bool ContactsGetDefaultThemeAccept()
{
    return gPreferences::gPref().DefaultTheme == QLatin1String("@");
}

ReceiveDecision ContactsReceiveRules(Transport transport, const ReceivedNote &note)
{
    ReceiveDecision decision;
    const QString category = normalisedSentName(note.category);
    const QString theme = normalisedSentName(note.theme);

    // The sender's name is what the peer wrote; nothing here can prove it.
    if (ContactsIsBlacklisted(note.sender)) {
        decision.refused = true;
        return decision;
    }

    if (ContactsIsANewUser(note.sender)) {
        const qint32 type = transport == Transport::LocalNetwork ? kTypeLocalNetwork : kTypeServer;
        ContactsAdd(note.sender, false, note.sender, QString(), QString(), QString(), QString(), QString(),
                    false, type, ContactsGetDefaultCategoryAccept(), ContactsGetDefaultThemeAccept(),
                    QString());
        detail::noteAutoAdded(note.sender);
        decision.saved = ContactsSave();
        decision.senderAdded = true;
        // A receive runs inside a transport's handler: the user hears of the save afterwards.
        if (decision.saved.toTell())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [saved = decision.saved] { gStoreAlert(saved); },
                Qt::QueuedConnection);
    }

    const bool acceptCategory = ContactsGetAcceptCategory(note.sender);
    if (acceptCategory) {
        // A category the store does not know yet is learnt from the note; the note carries the
        // name as the store keeps it.
        decision.categoryToAdd = category;
        decision.category = CategoriesGlobals::CategoriesCheckAdd(category);
    } else {
        decision.category = orDefault(ContactsGetSpecialCategory(note.sender));
    }

    QString ownName;
    switch (transport) {
    case Transport::LocalNetwork: ownName = gPreferences::gPref().BonjourName; break;
    case Transport::Server: ownName = gPreferences::gPref().UserName; break;
    case Transport::SubServer: ownName = gPreferences::gPref().SubServerUserName; break;
    }

    if (gText::gTextSame(note.sender, ownName)) {
        decision.theme = beforeFirstDot(theme);
    } else if (ContactsGetAcceptTheme(note.sender)) {
        if (note.packedTheme.isEmpty()) {
            decision.theme = localisedDefault();
        } else {
            decision.theme = beforeFirstDot(theme) + QLatin1Char('.') + note.sender;
            gTheme::ThemeUnpack(decision.theme, note.packedTheme);
        }
    } else {
        decision.theme = orDefault(ContactsGetSpecialTheme(note.sender));
    }
    return decision;
}

} // namespace gContacts
