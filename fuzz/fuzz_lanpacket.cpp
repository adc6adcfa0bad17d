// A request from another computer on the local network: the packet's XML, then every check a
// received note passes before it is stored (sender, receive rules with the packed theme, alarm).
#include "FuzzSupport.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cBonjourPacket.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/gTheme.h"

#include <pugixml.hpp>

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
    cPreferences &prefs = gPreferences::gPref();
    prefs.DefaultTheme = QStringLiteral("Default");
    prefs.DefaultCategory = QStringLiteral("Default");
    resetStores();
}

void fuzzOne(const QByteArray &input)
{
    static int runs = 0;
    if (++runs % 500 == 0)
        resetStores();
    cBonjourPacket packet;
    if (!packet.Packet2Xml(input))
        return;
    if (!packet.SenderOK())
        return;
    gContacts::ReceivedNote received;
    received.sender = packet.name();
    received.category = packet.category();
    received.theme = packet.theme();
    received.packedTheme = packet.themeattributes();
    const gContacts::ReceiveDecision decision =
        gContacts::ContactsReceiveRules(gContacts::Transport::LocalNetwork, received);
    if (decision.refused)
        return;
    pugi::xml_document scratch;
    cNote::ReceivedForm form;
    form.ID = QStringLiteral("2000000000001");
    form.From = packet.name();
    form.Message = packet.text();
    form.Priority = packet.priority();
    form.Category = decision.category;
    form.Theme = decision.theme;
    if (cBonjourPacket::isAlarmMoment(packet.alarm()))
        form.AlarmDate = packet.alarm();
    cNote::WriteReceivedForm(scratch.append_child("note"), form);
}
