// The receive rules built on the contacts: default theme, category and sender name.
#include "common/LogCategories.h"
#include "common/gText.h"
#include "contacts/stores/gContacts.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts_p.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "shell/gApp.h"

namespace gContacts {

namespace {

const Contact *find(const QString &user)
{
    return detail::findUser(user);
}

// Characters a sender's name loses: what cannot be seen (format characters, among them the
// zero-width space and joiners and every bidirectional control, and whatever else shows as nothing
// or a blank filler: variation selectors, Hangul fillers, the blank braille pattern), controls and
// line breaks.
bool hiddenInName(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return gText::gTextShowsNothing(c);
    }
}

// Whether the log has said that the learnt contacts are at their cap (again once it was below).
bool &learntCapTold()
{
    static bool told = false;
    return told;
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

QString ContactsSenderName(const QString &sent)
{
    QString name;
    name.reserve(std::min<qsizetype>(sent.size(), 4 * kMaxSenderChars));
    for (const char32_t c : sent.toUcs4()) {
        if (!hiddenInName(c))
            name.append(QChar::fromUcs4(c));
    }
    return gText::gTextLeftChars(name.trimmed(), kMaxSenderChars).trimmed();
}

QString ContactsSenderContact(const QString &sender)
{
    if (find(sender))
        return sender;
    // Whatever its scripts, a name that looks like a blacklisted contact's is that contact: neither
    // an all-Cyrillic nor a fullwidth "Sales" passes a blocked Sales.
    if (const Contact *blocked = detail::findBlacklistedLookAlike(sender))
        return blocked->User;
    if (!gText::gTextMixesScripts(sender))
        return sender;
    // A name that mixes scripts and looks like a contact's is that contact: a Cyrillic "a" in "Sales"
    // does not make a second Sales.
    const Contact *lookAlike = detail::findSkeleton(gText::gTextSkeleton(sender));
    return lookAlike ? lookAlike->User : sender;
}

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

    // The sender's name is what the peer wrote; nothing here can prove it. It is shown as it looks,
    // and the contact it looks like answers for it.
    const QString sender = ContactsSenderName(note.sender);
    const QString user = ContactsSenderContact(sender);
    decision.sender = sender;
    if (ContactsIsBlacklisted(user)) {
        decision.refused = true;
        return decision;
    }

    QString ownName;
    switch (transport) {
    case Transport::LocalNetwork: ownName = gPreferences::gPref().BonjourName; break;
    case Transport::Server: ownName = gPreferences::gPref().UserName; break;
    case Transport::SubServer: ownName = gPreferences::gPref().SubServerUserName; break;
    }
    const bool own = gText::gTextSame(sender, ownName);

    // The user is no contact of their own.
    if (!own && ContactsIsANewUser(user)) {
        if (detail::learntCount() < kMaxLearntContacts) {
            Contact learnt;
            learnt.User = user;
            learnt.Name = user;
            learnt.Type = transport == Transport::LocalNetwork ? kTypeLocalNetwork : kTypeServer;
            learnt.AcceptCategory = ContactsGetDefaultCategoryAccept();
            learnt.AcceptTheme = ContactsGetDefaultThemeAccept();
            // The sender's name is a name on this channel only.
            learnt.Learnt = transport == Transport::LocalNetwork ? QStringLiteral("R")
                            : transport == Transport::SubServer  ? QStringLiteral("L")
                                                                 : QStringLiteral("S");
            ContactsAdd(learnt);
            detail::noteAutoAdded(user);
            detail::learntAdded();
            decision.senderAdded = true;
            learntCapTold() = false;
        } else if (!learntCapTold()) {
            // The note still arrives, with what a new sender gets.
            learntCapTold() = true;
            gApp::gAppLogInfo(lcNotes(), QStringLiteral("ContactsReceiveRules: %1 contacts of senders are "
                                                        "kept already; \"%2\" and other new senders are "
                                                        "not added.")
                                             .arg(kMaxLearntContacts)
                                             .arg(sender));
        }
    }

    // A sender that is no contact (the user's own name, a sender past the cap) gets what a new
    // sender's contact would give it.
    const Contact *contact = find(user);
    const bool acceptCategory = contact ? contact->AcceptCategory : ContactsGetDefaultCategoryAccept();
    const bool acceptTheme = contact ? contact->AcceptTheme : ContactsGetDefaultThemeAccept();
    const QString fixedCategory =
        contact ? ContactsGetSpecialCategory(user) : gPreferences::gPref().DefaultCategory;
    const QString fixedTheme = contact ? ContactsGetSpecialTheme(user) : gPreferences::gPref().DefaultTheme;
    if (acceptCategory) {
        // A category the store does not know yet is learnt from the note; the note carries the
        // name as the store keeps it.
        decision.categoryToAdd = category;
        decision.category = CategoriesGlobals::CategoriesCheckAdd(category);
    } else {
        decision.category = orDefault(fixedCategory);
    }

    if (own) {
        decision.theme = beforeFirstDot(theme);
    } else if (acceptTheme) {
        if (note.packedTheme.isEmpty()) {
            decision.theme = localisedDefault();
        } else {
            decision.theme = beforeFirstDot(theme) + QLatin1Char('.') + sender;
            gTheme::ThemeUnpack(decision.theme, note.packedTheme);
        }
    } else {
        decision.theme = orDefault(fixedTheme);
    }
    return decision;
}

} // namespace gContacts
