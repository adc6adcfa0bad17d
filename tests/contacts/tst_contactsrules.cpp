/*
 * Checks how the contacts store answers look-ups, records the last way a note was sent, decides
 * what becomes of an incoming note, and merges rows edited while a new sender arrived. The stores
 * and preferences are global, so init() wipes the data folder and rebuilds them before a test sets
 * its own defaults and contacts. Tests then call the store and compare its answer with the contact
 * list in memory and, where saving matters, with the contacts file on disk. The larger rule sets
 * are tables: a data function fills rows, and the test of the same name runs once per row, using
 * column values both as input and as expected result.
 */
#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "contacts/stores/gContacts_p.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"

#include <QDir>
#include <QFile>

using namespace QuilletTest;
using gContacts::Contact;
using gContacts::Transport;

namespace {

// Writes straight into the global preferences, so the values hold until the next call. "@" stands
// for taking what the sender sent, while another value is a fixed category or theme name for new
// senders.
void setDefaults(const QString &category, const QString &theme)
{
    gPreferences::gPref().DefaultCategory = category;
    gPreferences::gPref().DefaultTheme = theme;
}

// Takes category before theme, whereas ContactsAdd() wants theme first and category last. Both are
// QString, so swapping them compiles and shows up only as failing rows. The contact starts with
// Type 0, which setLastSendMethod() relies on for the contact it must leave alone.
void addContact(const QString &user, bool black, bool acceptCategory, bool acceptTheme,
                const QString &category, const QString &theme, const QString &group = QString(),
                const QString &gsm = QString())
{
    gContacts::ContactsAdd(user, black, user, QString(), gsm, QString(), theme, group, false, 0,
                           acceptCategory, acceptTheme, category);
}

// Counts opening tags in the raw text rather than loading the file, so the list in memory stays as
// it is. The blank after the tag name keeps a longer name such as "<contacts" from being counted.
int contactsInFile()
{
    return int(readText(gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletContacts"))
                   .count(QStringLiteral("<contact ")));
}

} // namespace

// The private slots are found through Qt's meta-object, so a test added here runs without being
// registered elsewhere. Slots ending in _data supply rows and are not run as tests themselves.
class tst_ContactsRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this by its name before every test function and again before every data row,
    // so rows can't see each other's contacts.
    void init();

    void emptyStoreAnswers();
    void lookupsMatchWholeIdIgnoringCase();
    void isInGroup_data();
    void isInGroup();
    void setLastSendMethod();

    void receiveRules_data();
    void receiveRules();
    void senderComesToContact_data();
    void senderComesToContact();
    void replaceAllKeepsSenderArrivedMeanwhile();
};

// The folder goes first, so that the stores set up after it can't read back what an earlier test
// saved.
void tst_ContactsRules::init()
{
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gContacts::ContactsInit();
    gContacts::detail::keysReset();
    setDefaults(QStringLiteral("Default"), QStringLiteral("Default"));
    // Three different names for the user, one per transport: the local network compares the sender
    // with BonjourName, the server with UserName and the sub-server with SubServerUserName. The
    // own-name rows of receiveRules_data() need them to differ, or a mix-up of transports would go
    // unnoticed.
    gPreferences::gPref().BonjourName = QStringLiteral("me");
    gPreferences::gPref().UserName = QStringLiteral("me-online");
    gPreferences::gPref().SubServerUserName = QStringLiteral("me-sub");
    // receiveRules() expects an unpacked theme to raise the number of themes by one. A theme of
    // that name left from an earlier test would spoil the count, so the themes are released and
    // set up anew.
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
    // Loaded afresh for the same reason: receiveRules() takes the presence of "Work" as proof that
    // the current row added it.
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
}

// An unknown user is new, not blacklisted, accepts nothing and has empty strings for the rest, so
// callers can ask about an id without checking first that it exists.
void tst_ContactsRules::emptyStoreAnswers()
{
    QVERIFY(gContacts::ContactsIsANewUser(QStringLiteral("bob")));
    QVERIFY(!gContacts::ContactsIsBlacklisted(QStringLiteral("bob")));
    QVERIFY(!gContacts::ContactsGetAcceptCategory(QStringLiteral("bob")));
    QVERIFY(!gContacts::ContactsGetAcceptTheme(QStringLiteral("bob")));
    // Asking for an empty group must not count as a match when there is no such contact.
    QVERIFY(!gContacts::ContactsIsInGroup(QStringLiteral("bob"), QString()));
    QCOMPARE(gContacts::ContactsGetKey(QStringLiteral("bob")), QString());
    QCOMPARE(gContacts::ContactsGetSpecialTheme(QStringLiteral("bob")), QString());
    QCOMPARE(gContacts::ContactsGetSpecialCategory(QStringLiteral("bob")), QString());
}

// The two contacts differ in their flags, categories and themes, so each value checked below tells
// which of them answered.
void tst_ContactsRules::lookupsMatchWholeIdIgnoringCase()
{
    addContact(QStringLiteral("Bob"), true, false, true, QStringLiteral("Work"), QStringLiteral("Blue"));
    addContact(QStringLiteral("bob"), false, true, false, QString(), QStringLiteral("Red"));
    QVERIFY(!gContacts::ContactsIsANewUser(QStringLiteral("bob")));
    // Ids are compared as they stand, without trimming: a leading blank makes a different user.
    QVERIFY(gContacts::ContactsIsANewUser(QStringLiteral(" bob")));
    // The first of two contacts with one id answers.
    QVERIFY(gContacts::ContactsIsBlacklisted(QStringLiteral("BOB")));
    QCOMPARE(gContacts::ContactsGetSpecialCategory(QStringLiteral("bob")), QStringLiteral("Work"));
    // The contact has "Blue" stored, but its accept flag wins over the stored theme, so the answer
    // is empty. "Red" here would mean that the second contact had answered.
    QCOMPARE(gContacts::ContactsGetSpecialTheme(QStringLiteral("bob")), QString()); // accepts the sender's
    QVERIFY(gContacts::ContactsGetAcceptTheme(QStringLiteral("bob")));
    QVERIFY(!gContacts::ContactsGetAcceptCategory(QStringLiteral("bob")));
    // Look-ups change nothing.
    QCOMPARE(gContacts::Contacts().front().Category, QStringLiteral("Work"));
}

// The groups column is the comma-separated text kept in the contact, and group is the name asked
// for.
void tst_ContactsRules::isInGroup_data()
{
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("found");
    QTest::newRow("second-field") << "Friends,Family"
                                  << "Family" << true;
    QTest::newRow("any-case") << "Friends,Family"
                              << "family" << true;
    // The whole field has to match. A plain substring search would find "Fam" inside "Family" and
    // wrongly say yes.
    QTest::newRow("prefix-is-not-a-group") << "Friends,Family"
                                           << "Fam" << false;
    // The fields are not trimmed: splitting at the comma leaves " Family" with its blank, which
    // differs from "Family".
    QTest::newRow("blank-after-comma") << "Friends, Family"
                                       << "Family" << false;
    QTest::newRow("empty-list") << ""
                                << "Family" << false;
}

// Two contacts share the id when case is ignored, and the first is only in "Other". Rows that
// expect true therefore need the second contact to be looked at too, unlike the other look-ups,
// where the first contact answers alone.
void tst_ContactsRules::isInGroup()
{
    QFETCH(QString, groups);
    QFETCH(QString, group);
    addContact(QStringLiteral("ann"), false, false, false, QString(), QString(), QStringLiteral("Other"));
    addContact(QStringLiteral("Ann"), false, false, false, QString(), QString(), groups);
    // QTEST fetches the "found" column itself, which is why it has no QFETCH above.
    QTEST(gContacts::ContactsIsInGroup(QStringLiteral("ann"), group), "found");
}

// Contacts are matched here by phone number, not by user id, and every contact with that number is
// changed.
void tst_ContactsRules::setLastSendMethod()
{
    addContact(QStringLiteral("a"), false, false, false, QString(), QString(), QString(),
               QStringLiteral("+44 1"));
    addContact(QStringLiteral("b"), false, false, false, QString(), QString(), QString(),
               QStringLiteral("+44 1"));
    addContact(QStringLiteral("c"), false, false, false, QString(), QString(), QString(),
               QStringLiteral("+44 2"));
    // "a" and "b" share this number and get Type 2, while "c" has another and keeps 0, giving {2,
    // 2, 0}.
    gContacts::ContactsSetLastSendMethod(QStringLiteral("+44 1"), 2);
    QList<int> types;
    for (const Contact &c : gContacts::Contacts())
        types << c.Type;
    QCOMPARE(types, (QList<int>{2, 2, 0}));
    QCOMPARE(contactsInFile(), 3);

    // With the file gone, the count of 3 below can only come from a new save, not from the one
    // checked above.
    QFile::remove(gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletContacts"));
    // "a" is a user id and no contact's phone number, so nothing matches and the types stay {2, 2,
    // 0}.
    gContacts::ContactsSetLastSendMethod(QStringLiteral("a"), 5);
    types.clear();
    for (const Contact &c : gContacts::Contacts())
        types << c.Type;
    QCOMPARE(types, (QList<int>{2, 2, 0}));
    QCOMPARE(contactsInFile(), 3); // saved all the same
}

// Each row describes the user's settings, a note as it was sent, and the decision expected for it.
// The columns up to packed are input, the rest are results.
void tst_ContactsRules::receiveRules_data()
{
    QTest::addColumn<int>("transport");
    QTest::addColumn<QString>("known");    // "", or "black", "accept-both", "fixed"
    QTest::addColumn<QString>("defaults"); // DefaultCategory/DefaultTheme: "@" or "Fixed"
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("sentCategory");
    QTest::addColumn<QString>("sentTheme");
    // Either empty, for a note that brings no theme data, or "PACK", which receiveRules() replaces
    // with real data before the call.
    QTest::addColumn<QString>("packed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("contactsAfter");
    // The Type expected of a newly added contact: 1 from the local network, 0 from the server and
    // the sub-server. -1 means that no contact may be added.
    QTest::addColumn<int>("typeAdded");
    // Category and theme are compared only when the note is not refused, so the blacklisted rows
    // leave them empty.
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("categoryToAdd");
    // The name under which the packed theme must turn up in the themes store. Empty means that the
    // number of themes may not change.
    QTest::addColumn<QString>("unpackedAs");

    const int lan = int(Transport::LocalNetwork);
    const int server = int(Transport::Server);
    const int sub = int(Transport::SubServer);
    // Fixed defaults beat what was sent: "Work" and "Yellow" are dropped, no category is added,
    // and the packed theme is not unpacked although it came along.
    QTest::newRow("new-sender-lan-fixed-defaults") << lan << ""
                                                   << "Fixed"
                                                   << "bob"
                                                   << "Work"
                                                   << "Yellow"
                                                   << "PACK" << false << 1 << 1 << "FixedCat"
                                                   << "FixedTheme"
                                                   << ""
                                                   << "";
    // With "@" the sent values are taken. The part of the theme name after the dot is replaced by
    // the sender, so "Yellow.alice" sent by bob becomes "Yellow.bob", and the packed data is
    // stored under that name.
    QTest::newRow("new-sender-server-accepts") << server << ""
                                               << "@"
                                               << "bob"
                                               << "Work"
                                               << "Yellow.alice"
                                               << "PACK" << false << 1 << 0 << "Work"
                                               << "Yellow.bob"
                                               << "Work"
                                               << "Yellow.bob";
    // An empty category falls back to "Default", and so does the theme: "Yellow" arrives without
    // packed data to unpack.
    QTest::newRow("new-sender-subserver-type-0") << sub << ""
                                                 << "@"
                                                 << "bob"
                                                 << ""
                                                 << "Yellow"
                                                 << "" << false << 1 << 0 << "Default"
                                                 << "Default"
                                                 << "Default"
                                                 << "";
    // The contact is stored as "Bob", so refusing "BOB" also shows that the blacklist ignores
    // case.
    QTest::newRow("blacklisted-changes-nothing") << lan << "black"
                                                 << "@"
                                                 << "BOB"
                                                 << "Work"
                                                 << "Yellow"
                                                 << "PACK" << true << 1 << -1 << ""
                                                 << ""
                                                 << ""
                                                 << "";
    // The blacklisted contact has both accept flags set. Refusal must come before them, or "Work"
    // would end up in the categories store.
    QTest::newRow("blacklisted-server-adds-no-category") << server << "black"
                                                         << "@"
                                                         << "bob"
                                                         << "Work"
                                                         << "Yellow"
                                                         << "PACK" << true << 1 << -1 << ""
                                                         << ""
                                                         << ""
                                                         << "";
    // The contact's own accept flags win over the fixed defaults, so "Work" is taken. The theme
    // still becomes "Default", because a theme name without packed data is not enough.
    QTest::newRow("known-accepts-packed-empty") << lan << "accept-both"
                                                << "Fixed"
                                                << "bob"
                                                << "Work"
                                                << "Yellow"
                                                << "" << false << 1 << -1 << "Work"
                                                << "Default"
                                                << "Work"
                                                << "";
    // "@" is a marker in the preferences, so as a sent category it must not create a category of
    // that name.
    QTest::newRow("sent-category-at-is-default") << lan << "accept-both"
                                                 << "Fixed"
                                                 << "bob"
                                                 << "@"
                                                 << "Yellow"
                                                 << "" << false << 1 << -1 << "Default"
                                                 << "Default"
                                                 << "Default"
                                                 << "";
    // The spelling is brought back to "Default", so no second category differing only in case
    // appears.
    QTest::newRow("sent-category-DEFAULT-any-case") << lan << "accept-both"
                                                    << "Fixed"
                                                    << "bob"
                                                    << "DEFAULT"
                                                    << "Yellow"
                                                    << "" << false << 1 << -1 << "Default"
                                                    << "Default"
                                                    << "Default"
                                                    << "";
    // The contact's fixed values win over the "@" defaults. The count is 2 because the "fixed"
    // setup adds both bob and me.
    QTest::newRow("known-fixed") << server << "fixed"
                                 << "@"
                                 << "bob"
                                 << "Work"
                                 << "Yellow"
                                 << "PACK" << false << 2 << -1 << "Home"
                                 << "Green"
                                 << ""
                                 << "";
    // "ME" matches BonjourName whatever its case. The category comes from the contact "me", but
    // the theme does not: the sent name is kept up to the dot, so "Yellow.alice" gives "Yellow"
    // rather than "Green", and nothing is unpacked.
    QTest::newRow("own-name-lan-keeps-theme-before-dot") << lan << "fixed"
                                                         << "@"
                                                         << "ME"
                                                         << "Work"
                                                         << "Yellow.alice"
                                                         << "PACK" << false << 2 << -1 << "Home"
                                                         << "Yellow"
                                                         << ""
                                                         << "";
    // The user is no contact of their own: their notes get what a new sender gets.
    QTest::newRow("own-name-server-is-username") << server << ""
                                                 << "@"
                                                 << "me-online"
                                                 << "Work"
                                                 << "Yellow.alice"
                                                 << "PACK" << false << 0 << -1 << "Work"
                                                 << "Yellow"
                                                 << "Work"
                                                 << "";
    // The name is compared with SubServerUserName here, and no contact is added for it, so the
    // count stays 0.
    QTest::newRow("own-name-subserver") << sub << ""
                                        << "@"
                                        << "me-sub"
                                        << "Work"
                                        << "Yellow"
                                        << "PACK" << false << 0 << -1 << "Work"
                                        << "Yellow"
                                        << "Work"
                                        << "";
    // The fixed default decides the category of the user's own note but not its theme: "FixedCat"
    // goes with "Yellow", where another new sender would get "FixedTheme".
    QTest::newRow("own-name-lan-fixed-defaults") << lan << ""
                                                 << "Fixed"
                                                 << "Me"
                                                 << "Work"
                                                 << "Yellow.alice"
                                                 << "PACK" << false << 0 << -1 << "FixedCat"
                                                 << "Yellow"
                                                 << ""
                                                 << "";
}

// Sets up the preferences and contacts a row asks for, takes the counts, then makes one decision
// and checks its fields, the contact list, the file, the categories and the themes.
void tst_ContactsRules::receiveRules()
{
    QFETCH(int, transport);
    QFETCH(QString, known);
    QFETCH(QString, defaults);
    QFETCH(QString, sender);
    QFETCH(QString, sentCategory);
    QFETCH(QString, sentTheme);
    QFETCH(QString, packed);
    QFETCH(int, contactsAfter);
    QFETCH(int, typeAdded);
    QFETCH(QString, unpackedAs);

    if (defaults == QLatin1String("@"))
        setDefaults(QStringLiteral("@"), QStringLiteral("@"));
    else
        setDefaults(QStringLiteral("FixedCat"), QStringLiteral("FixedTheme"));
    if (known == QLatin1String("black"))
        addContact(QStringLiteral("Bob"), true, true, true, QString(), QString());
    else if (known == QLatin1String("accept-both"))
        addContact(QStringLiteral("bob"), false, true, true, QString(), QString());
    else if (known == QLatin1String("fixed")) {
        // "bob" serves the row with an ordinary sender, "me" the row in which the user's own name
        // is also a contact.
        addContact(QStringLiteral("bob"), false, false, false, QStringLiteral("Home"),
                   QStringLiteral("Green"));
        addContact(QStringLiteral("me"), false, false, false, QStringLiteral("Home"),
                   QStringLiteral("Green"));
    }
    // Counted after the setup, so that the difference below comes from the received note alone.
    const int before = gContacts::ContactsCount();

    // "PACK" stands for a real packed theme.
    if (packed == QLatin1String("PACK"))
        packed = gTheme::ThemePack(QStringLiteral("Ocean"));
    // Fails early if the placeholder is still in the text, since the rows would otherwise test
    // with data that is no theme.
    QVERIFY(!packed.contains(QLatin1String("PACK")));
    // Taken after ThemePack() and before the note is received, so only unpacking can change it.
    const int themesBefore = int(gTheme::Themes()->themeNamesInOrder().size());
    const auto decision =
        gContacts::ContactsReceiveRules(Transport(transport), {sender, sentCategory, sentTheme, packed});
    QTEST(decision.refused, "refused");
    QCOMPARE(gContacts::ContactsCount(), contactsAfter);
    if (typeAdded >= 0) {
        QCOMPARE(before + 1, contactsAfter);
        QVERIFY(decision.senderAdded);
        // A new sender goes to the end of the list, so the last contact is the one just added.
        const Contact &added = gContacts::Contacts().back();
        QCOMPARE(added.User, sender);
        QCOMPARE(added.Name, sender);
        QCOMPARE(int(added.Type), typeAdded);
        // Where the sender's name was learnt: the origin letter of that channel's notes.
        const Transport via = Transport(transport);
        const QString learnt = via == Transport::LocalNetwork ? QStringLiteral("R")
                               : via == Transport::SubServer  ? QStringLiteral("L")
                                                              : QStringLiteral("S");
        QCOMPARE(added.Learnt, learnt);
        // Runs the event loop until the delayed save has happened. The load below reads the file,
        // so without this wait it could miss the new contact.
        QTRY_COMPARE(contactsInFile(), contactsAfter); // saved a moment later
        // The file keeps it.
        QVERIFY(gContacts::ContactsLoad().ok());
        // The contact is fetched again because the load refills the list, and the reference
        // "added" may no longer point to a live contact.
        QCOMPARE(gContacts::Contacts().back().Learnt, learnt);
        // Only a sender learnt from the server counts as online. Checking after the load shows
        // that this survives being saved.
        QCOMPARE(gContacts::ContactsUserIsOnline(gContacts::Contacts().back()), via == Transport::Server);
        // A second note from the same sender adds nothing.
        gContacts::ContactsReceiveRules(Transport(transport), {sender, sentCategory, sentTheme, packed});
        QCOMPARE(gContacts::ContactsCount(), contactsAfter);
    } else {
        QVERIFY(!decision.senderAdded);
    }
    if (!decision.refused) {
        QTEST(decision.category, "category");
        QTEST(decision.theme, "theme");
    }
    QTEST(decision.categoryToAdd, "categoryToAdd");
    // The sent category reaches the categories store only from a sender who accepts categories.
    QCOMPARE(CategoriesGlobals::CategoriesExists(QStringLiteral("Work")),
             decision.categoryToAdd == QLatin1String("Work"));
    const int themesAfter = int(gTheme::Themes()->themeNamesInOrder().size());
    if (unpackedAs.isEmpty()) {
        QCOMPARE(themesAfter, themesBefore);
    } else {
        // Exactly one more, although the accepting row has received its note twice by now: the
        // second note must not store the theme again under another name.
        QCOMPARE(themesAfter, themesBefore + 1);
        QVERIFY(gTheme::Themes()->Exists(unpackedAs));
        // Packing the stored theme gives the same text that came from "Ocean", so the data arrived
        // whole and doesn't depend on the name the theme is stored under.
        QCOMPARE(gTheme::ThemePack(unpackedAs), packed);
    }
}

// Each row sends one name to the same five contacts, which senderComesToContact() sets up.
void tst_ContactsRules::senderComesToContact_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("contact"); // the user id that answers for the sender
    QTest::addColumn<bool>("refused");
    // False together with refused false means that the note came to a contact already there. True
    // means that the name became a contact of its own.
    QTest::addColumn<bool>("added");
    const QString sales = QStringLiteral("Sales");
    // Sales, Ruth and "kaku" in katakana are blacklisted: whatever looks like one of them is that one.
    QTest::newRow("blacklisted-name") << sales << sales << true << false;
    QTest::newRow("combining-grapheme-joiner") << QStringLiteral("Sales\u034F") << sales << true << false;
    QTest::newRow("variation-selector") << QStringLiteral("Sal\uFE0Fes") << sales << true << false;
    // This character lies outside the basic plane and takes two QString units, so a check of
    // single QChars would not recognise it.
    QTest::newRow("supplementary-variation-selector")
        << QStringLiteral("Sa\U000E0100les") << sales << true << false;
    QTest::newRow("mongolian-variation-selector") << QStringLiteral("Sa\u180Bles") << sales << true << false;
    // Unicode classes the Braille blank as a symbol and the Hangul fillers below as letters, so
    // leaving out spaces and format characters alone would not catch them.
    QTest::newRow("braille-blank") << QStringLiteral("Sales\u2800") << sales << true << false;
    QTest::newRow("hangul-filler") << QStringLiteral("Sales\u3164") << sales << true << false;
    QTest::newRow("halfwidth-hangul-filler") << QStringLiteral("Sa\uFFA0les") << sales << true << false;
    QTest::newRow("hangul-choseong-filler") << QStringLiteral("\u115FSales") << sales << true << false;
    // No Latin letter is left in this name. A blacklisted contact is found even so, without the
    // mixing of scripts that a match with other contacts needs.
    QTest::newRow("all-cyrillic") << QStringLiteral("\u0405\u0430\u04CF\u0435\u0455") << sales << true
                                  << false;
    QTest::newRow("fullwidth") << QStringLiteral("\uFF33\uFF41\uFF4C\uFF45\uFF53") << sales << true << false;
    QTest::newRow("mathematical-bold")
        << QStringLiteral("\U0001D412\U0001D41A\U0001D425\U0001D41E\U0001D42C") << sales << true << false;
    QTest::newRow("cyrillic-a") << QStringLiteral("S\u0430les") << sales << true << false;
    QTest::newRow("capital-i-for-l") << QStringLiteral("SaIes") << sales << true << false;
    // Small capitals, most of which Unicode's look-alike list keeps as they are.
    QTest::newRow("small-capitals") << QStringLiteral("\uA731\u1D00\u029F\u1D07\uA731") << sales << true
                                    << false;
    QTest::newRow("small-capital-a") << QStringLiteral("S\u1D00les") << sales << true << false;
    // A mark under (or over) every letter, as combining marks or in letters made with one.
    QTest::newRow("low-line-under-every-letter")
        << QStringLiteral("S\u0332a\u0332l\u0332e\u0332s\u0332") << sales << true << false;
    QTest::newRow("dot-below-every-letter")
        << QStringLiteral("S\u0323a\u0323l\u0323e\u0323s\u0323") << sales << true << false;
    // Here each letter and its dot are a single character, so the name must be decomposed before
    // the marks can be dropped.
    QTest::newRow("dot-below-letters-made-whole")
        << QStringLiteral("\u1E62\u1EA1\u1E37\u1EB9\u1E63") << sales << true << false;
    QTest::newRow("acute-over-e") << QStringLiteral("Sal\u00E9s") << sales << true << false;
    QTest::newRow("dot-below-and-cyrillic-a")
        << QStringLiteral("S\u0323\u0430\u0323les") << sales << true << false;
    // The marks that make the letters of other scripts stay: "gaku" is not the blacklisted "kaku".
    QTest::newRow("kana-voicing-mark-kept")
        << QStringLiteral("\u30AC\u30AF") << QStringLiteral("\u30AC\u30AF") << false << true;
    // Letters Unicode's look-alike list leaves to the fullwidth forms' folding into plain ones.
    QTest::newRow("fullwidth-r-u-t-h")
        << QStringLiteral("\uFF32\uFF55\uFF54\uFF48") << QStringLiteral("Ruth") << true << false;
    // Being close in spelling is not enough: "Sails" has other letters, so it becomes a new
    // contact.
    QTest::newRow("different-name") << QStringLiteral("Sails") << QStringLiteral("Sails") << false << true;
    // Pace is trusted: a name of one script that looks like it is a sender of its own.
    const QString pace = QStringLiteral("Pace");
    QTest::newRow("trusted-name") << pace << pace << false << false;
    // Invisible characters are left out for contacts that aren't blacklisted too, so this comes to
    // "Pace" and adds nothing.
    QTest::newRow("trusted-name-variation-selector")
        << QStringLiteral("Pace\uFE0F") << pace << false << false;
    // Latin letters with one Cyrillic letter among them: this mix is what brings the name to
    // "Pace".
    QTest::newRow("trusted-mixed-scripts") << QStringLiteral("P\u0430ce") << pace << false << false;
    // Cyrillic throughout, so it is kept as sent and added, though it looks the same as "Pace".
    QTest::newRow("trusted-all-cyrillic") << QStringLiteral("\u0420\u0430\u0441\u0435")
                                          << QStringLiteral("\u0420\u0430\u0441\u0435") << false << true;
    QTest::newRow("trusted-fullwidth") << QStringLiteral("\uFF30\uFF41\uFF43\uFF45")
                                       << QStringLiteral("\uFF30\uFF41\uFF43\uFF45") << false << true;
    QTest::newRow("trusted-accent") << QStringLiteral("Pac\u00E9") << QStringLiteral("Pac\u00E9") << false
                                    << true;
    // Looks like the contact "Pale", but it is Latin throughout and so becomes a sender of its
    // own. The same swap in "SaIes" above is refused, because that contact is blacklisted.
    QTest::newRow("trusted-capital-i") << QStringLiteral("PaIe") << QStringLiteral("PaIe") << false << true;
}

// The contact a sent name comes to: what shows as nothing is left out, a name that looks like a
// blacklisted contact's is that contact whatever its scripts, and one that looks like a trusted
// contact's is that contact only when it mixes scripts.
void tst_ContactsRules::senderComesToContact()
{
    QFETCH(QString, sent);
    QFETCH(QString, contact);
    QFETCH(bool, added);
    addContact(QStringLiteral("Sales"), true, false, false, QString(), QString());
    addContact(QStringLiteral("Ruth"), true, false, false, QString(), QString());
    addContact(QStringLiteral("\u30AB\u30AF"), true, false, false, QString(), QString());
    addContact(QStringLiteral("Pace"), false, false, false, QString(), QString());
    // Has to stay the last one added: the final check expects "Pale" at the end of the list when
    // the sender was not added.
    addContact(QStringLiteral("Pale"), false, false, false, QString(), QString());
    // Asked before the note is received, since ContactsReceiveRules() may add the sender and the
    // name would then find that new contact.
    QCOMPARE(gContacts::ContactsSenderContact(gContacts::ContactsSenderName(sent)), contact);
    const auto decision = gContacts::ContactsReceiveRules(Transport::LocalNetwork, {sent, {}, {}, {}});
    QTEST(decision.refused, "refused");
    QCOMPARE(decision.senderAdded, added);
    QCOMPARE(gContacts::ContactsCount(), added ? 6 : 5);
    QCOMPARE(gContacts::Contacts().back().User, added ? contact : QStringLiteral("Pale"));
}

// Replacing the whole list must not lose a sender added after the rows were read, yet must still
// delete what the user removed.
void tst_ContactsRules::replaceAllKeepsSenderArrivedMeanwhile()
{
    addContact(QStringLiteral("ann"), false, false, false, QString(), QString());
    // Saving and loading makes "ann" an ordinary stored contact, not a new sender, so the last
    // part of the test can delete her.
    QVERIFY(gContacts::ContactsSave());
    gContacts::ContactsLoad();
    // The options window read its rows, then a note from a new sender arrived.
    std::vector<Contact> rows = gContacts::Contacts();
    // rows is a copy, so "zed" is added to the store but is missing from the rows handed back
    // below.
    gContacts::ContactsReceiveRules(Transport::LocalNetwork, {QStringLiteral("zed"), {}, {}, {}});
    rows.front().Name = QStringLiteral("Ann renamed");
    QVERIFY(gContacts::ContactsReplaceAll(rows));
    // One row was handed over and two contacts result: the renamed "ann" first, then "zed", who
    // was kept.
    QCOMPARE(gContacts::ContactsCount(), 2);
    QCOMPARE(gContacts::Contacts().front().Name, QStringLiteral("Ann renamed"));
    QVERIFY(!gContacts::ContactsIsANewUser(QStringLiteral("zed")));
    // Deleted rows that were not new senders stay deleted.
    QVERIFY(gContacts::ContactsReplaceAll({}));
    // "ann" was in the rows handed over before and is gone now. "zed" was in neither list, so he
    // still counts as arrived meanwhile and stays.
    QCOMPARE(gContacts::ContactsCount(), 1);
    QCOMPARE(gContacts::Contacts().front().User, QStringLiteral("zed"));
}

// The .moc file is included below because the Q_OBJECT class is declared in a .cpp file; without
// it the class's meta-object code would be missing at link time.
QUILLET_TEST_MAIN(tst_ContactsRules)
#include "tst_contactsrules.moc"
