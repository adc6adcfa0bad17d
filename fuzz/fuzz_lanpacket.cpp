// A request from another computer on the local network: the packet's XML, then the receiver's
// own store of it (sender, receive rules with the packed theme, alarm, the record and its place).
#include "FuzzSupport.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cBonjourPacket.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gTheme.h"

namespace {

// Each received note may add a contact, a category or a theme; a fresh set of stores now and then
// keeps a long run as fast as its start.
void resetStores()
{
    gContacts::ContactsInit();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesReplaceAll({QStringLiteral("Default")}, {QString()}, {false});
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
}

} // namespace

void fuzzSetup()
{
    Fuzz::startNotes();
    cPreferences &prefs = gPreferences::gPref();
    prefs.DefaultTheme = QStringLiteral("Default");
    prefs.DefaultCategory = QStringLiteral("Default");
    resetStores();
}

void fuzzOne(const QByteArray &input)
{
    static int runs = 0;
    if (++runs % 500 == 0) {
        resetStores();
        Fuzz::restartNotes();
    }
    cBonjourPacket packet;
    if (!packet.Packet2Xml(input))
        return;
    if (!packet.SenderOK())
        return;
    // The receiver's own road: the receive rules, the record, its store and its place.
    packet.Save(nullptr, [](bool) {});
}
