#include "net/cBonjourPacket.h"

#include "shell/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "net/gBonjour.h"
#include "contacts/stores/gContacts.h"
#include "notes/manager/zOrovGlobals.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>

#include <memory>

namespace {

// Wire order of the elements.
constexpr const char *kElements[] = {"name", "priority",        "category", "theme",
                                     "note", "themeattributes", "alarm"};
constexpr const char *kWireOrder[] = {"name", "category",        "theme", "priority",
                                      "note", "themeattributes", "alarm"};

// Values from the network lose the separators of packed records and what XML cannot hold.
QString cleanValue(const QString &value)
{
    return gXml::gXmlStripInvalid(value);
}

// An IPv4 peer as the peer list writes it (a dual-stack socket gives "::ffff:a.b.c.d").
QString peerAddress(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QHostAddress address(text);
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : address.toString();
}

// The computer of the peer of that name at that address, as the peer list holds it.
QString peerHost(const QString &name, const QString &address)
{
    if (address.isEmpty())
        return {};
    for (const QString &entry : gBonjour::BonjourUsers()) {
        const QStringList fields = entry.split(QLatin1Char('|'));
        if (fields.value(3) == address && fields.value(0).compare(name, Qt::CaseInsensitive) == 0)
            return fields.value(7);
    }
    return {};
}

QString localised(const char *key)
{
    return gApp::gAppLocalizeGet(QString::fromLatin1(key), QStringLiteral("localizable"));
}

} // namespace

cBonjourPacket::cBonjourPacket()
{
    build();
}

void cBonjourPacket::build()
{
    m_built = true;
    xml.reset();
    pugi::xml_node root = xml.append_child("root");
    for (const char *name : kWireOrder)
        root.append_child(name).append_child(pugi::node_pcdata);
}

pugi::xml_node cBonjourPacket::element(const char *name) const
{
    return xml.document_element().child(name);
}

void cBonjourPacket::Load(const QString &name, const QString &category, const QString &priority,
                          const QString &note, const QString &theme, const QString &themeattributes,
                          const QString &alarm)
{
    if (!m_built)
        build(); // the document holds a packet as it arrived
    const auto set = [this](const char *element, const QByteArray &value) {
        pugi::xml_node node = this->element(element);
        if (!node.first_child())
            node.append_child(pugi::node_pcdata);
        node.first_child().set_value(value.constData());
    };
    set("name", cleanValue(name).toUtf8());
    set("category", cleanValue(category).toUtf8());
    set("theme", cleanValue(theme).toUtf8());
    set("priority", cleanValue(priority).toUtf8());
    set("note", gText::gTextLineFeeds(note).toUtf8().toBase64());
    set("themeattributes", cleanValue(themeattributes).toUtf8());
    set("alarm", cleanValue(alarm).toUtf8());
}

QByteArray cBonjourPacket::Xml2Packet() const
{
    struct Writer final : pugi::xml_writer
    {
        QByteArray bytes;
        void write(const void *data, size_t size) override
        {
            bytes.append(static_cast<const char *>(data), qsizetype(size));
        }
    } writer;
    xml.document_element().print(
        writer, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
        pugi::encoding_utf8);
    return writer.bytes;
}

bool cBonjourPacket::Packet2Xml(const QByteArray &text)
{
    m_name.clear();
    m_category.clear();
    m_theme.clear();
    m_priority.clear();
    m_text.clear();
    m_themeattributes.clear();
    m_alarm.clear();

    // The request is parsed once, into the packet's own document, which then holds the packet as it
    // arrived; a bad one leaves the empty packet.
    m_built = false;
    const auto bad = [this] {
        build();
        return false;
    };
    const pugi::xml_parse_result result =
        xml.load_buffer(text.constData(), size_t(text.size()),
                        pugi::parse_default | pugi::parse_comments | pugi::parse_pi, pugi::encoding_utf8);
    if (!result)
        return bad();
    // The parser takes several top-level nodes; a request has exactly one.
    int topLevel = 0;
    for (pugi::xml_node node = xml.first_child(); node; node = node.next_sibling())
        ++topLevel;
    pugi::xml_node root = xml.document_element();
    if (topLevel != 1 || !root)
        return bad();

    // The last element of a name that has content wins; names compare without regard to case.
    const char *values[std::size(kElements)] = {};
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || !node.first_child())
            continue;
        const QLatin1StringView nodeName(node.name());
        for (size_t i = 0; i < std::size(kElements); ++i) {
            if (nodeName.compare(QLatin1StringView(kElements[i]), Qt::CaseInsensitive) == 0)
                values[i] = node.first_child().value();
        }
    }
    const auto value = [&values](size_t i) {
        return QString::fromUtf8(values[i] ? values[i] : "");
    };
    m_name = cleanValue(value(0));
    if (m_name.trimmed().isEmpty())
        return bad();
    m_priority = cleanValue(value(1));
    m_category = cleanValue(value(2));
    m_theme = cleanValue(value(3));
    m_themeattributes = value(5);
    m_alarm = cleanValue(value(6));

    QByteArray base64(values[4] ? values[4] : "");
    base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(std::move(base64), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return bad();
    m_text = gText::gTextLineFeeds(QString::fromUtf8(decoded.decoded));
    return true;
}

bool cBonjourPacket::SenderOK() const
{
    bool ok = false;
    gApp::gAppGuard(QStringLiteral("cBonjourPacket/M/SenderOK"),
                    [&] { ok = !gContacts::ContactsIsBlacklisted(m_name); });
    return ok;
}

bool cBonjourPacket::isAlarmMoment(const QString &text)
{
    return zOrovGlobals::zOrovIsAlarmMoment(text);
}

cBonjourPacket::SaveResult cBonjourPacket::Save(QString *idOut)
{
    return Save(idOut, {});
}

cBonjourPacket::SaveResult cBonjourPacket::Save(QString *idOut, std::function<void(bool written)> written,
                                                const QString &from)
{
    // The user is told of the note once the peer has its answer: the sound waits for the write.
    const auto notify = [] {
        gApp::gAppGuard(QStringLiteral("cBonjourPacket/M/Save"), [] {
            const cPreferences &pref = gPreferences::gPref();
            if (!pref.NotifyNewBonjour)
                return;
            gApp::gAppNotifyAlive(QString());
            if (!pref.NotifyNewBonjourSound.isEmpty() &&
                pref.NotifyNewBonjourSound != localised("Not in use"))
                gSND::PlaySystemSound(pref.NotifyNewBonjourSound);
        });
    };
    auto made = std::make_shared<bool>(false);
    if (written) {
        written = [written = std::move(written), made, notify](bool ok) {
            written(ok);
            if (*made)
                notify();
        };
    }
    zOrovGlobals::ReceiveResult received;
    gApp::gAppGuard(QStringLiteral("cBonjourPacket/M/Save"), [&] {
        zOrovGlobals::Received note;
        note.transport = gContacts::Transport::LocalNetwork;
        note.origin = QStringLiteral("R");
        note.sender = m_name;
        note.text = m_text;
        note.category = m_category;
        note.theme = m_theme;
        note.packedTheme = m_themeattributes;
        note.priority = m_priority;
        note.alarm = m_alarm;
        note.fromAddress = peerAddress(from);
        note.fromHost = peerHost(m_name, note.fromAddress);
        received = zOrovGlobals::zOrovReceive(note, std::move(written));
    });
    using Status = zOrovGlobals::ReceiveResult::Status;
    switch (received.status) {
    case Status::Refused: return SaveResult::Refused;
    case Status::Failed: return SaveResult::Failed;
    case Status::Stored:
    case Status::Pending: break;
    }
    if (idOut)
        *idOut = received.id;
    if (received.status == Status::Pending) {
        *made = true;
        // The peer waits for the write: it is done in the event loop's next turn, shared only with
        // the notes read in this one, not after the write-behind window.
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            gApp::gAppGuard(QStringLiteral("cBonjourPacket/M/Save"),
                            [] { zOrovGlobals::zOrovSaveWaitingNow(); });
        });
        return SaveResult::Pending;
    }
    notify();
    return SaveResult::Stored;
}

QByteArray cBonjourPacket::acceptAnswer()
{
    return QByteArrayLiteral("<root><result>ok</result></root>");
}

QByteArray cBonjourPacket::refuseAnswer()
{
    return QByteArrayLiteral("<root><result>blacklist</result></root>");
}

int cBonjourPacket::longestAnswer()
{
    return int(refuseAnswer().size());
}

int cBonjourPacket::answerOf(const QByteArray &received)
{
    if (received.compare(acceptAnswer(), Qt::CaseInsensitive) == 0)
        return 0;
    if (received.compare(refuseAnswer(), Qt::CaseInsensitive) == 0)
        return 3;
    return -1;
}

void cBonjourPacket::setAfterCreateHook(std::function<void()> hook)
{
    zOrovGlobals::zOrovSetReceiveHook(std::move(hook));
}
