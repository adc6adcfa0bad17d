#include "net/cBonjourPacket.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "net/gBonjour.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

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

// A character reference's code at text (just after "&#"), as the parser reads it: decimal, or hex
// after a small "x", ended by ";". -1 when it is none (the text then stays as it stands), and past
// the last code point for a code too large.
qint64 referenceAt(const char *&text)
{
    const char *at = text;
    const bool hex = *at == 'x';
    if (hex)
        ++at;
    qint64 code = 0;
    bool digits = false;
    for (;; ++at) {
        const char c = *at;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && (c | ' ') >= 'a' && (c | ' ') <= 'f')
            digit = (c | ' ') - 'a' + 10;
        if (digit < 0)
            break;
        digits = true;
        code = std::min<qint64>(code * (hex ? 16 : 10) + digit, 0x110000);
    }
    if (!digits || *at != ';')
        return -1;
    text = at + 1;
    return code;
}

// An element's text with its references resolved, read here rather than by the parser, which ends
// a text at a reference to the character 0: such a reference (a raw 0 byte is taken as one) sets
// *nul and is left out.
QString decodedText(const char *raw, bool *nul)
{
    static constexpr std::pair<const char *, char> kEntities[] = {
        {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    QByteArray bytes;
    for (const char *at = raw; *at;) {
        if (*at != '&') {
            const char *amp = std::strchr(at, '&');
            const qsizetype run = amp ? amp - at : qsizetype(std::strlen(at));
            bytes.append(at, run);
            at += run;
            continue;
        }
        const char *after = at + 1;
        if (*after == '#') {
            ++after;
            const qint64 code = referenceAt(after);
            if (code >= 0) {
                if (code == 0)
                    *nul = true;
                else if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    bytes += QString(QChar::ReplacementCharacter).toUtf8();
                else
                    bytes += QStringView(QChar::fromUcs4(char32_t(code))).toUtf8();
                at = after;
                continue;
            }
        } else {
            bool named = false;
            for (const auto &[name, character] : kEntities) {
                if (qstrncmp(after, name, qstrlen(name)) == 0) {
                    bytes += character;
                    at = after + qstrlen(name);
                    named = true;
                    break;
                }
            }
            if (named)
                continue;
        }
        bytes += *at++;
    }
    return QString::fromUtf8(bytes);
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
    m_nameHeldNul = false;

    // The request is parsed once, into the packet's own document, which then holds the packet as it
    // arrived; a bad one leaves the empty packet.
    m_built = false;
    const auto bad = [this] {
        build();
        return false;
    };
    // A 0 byte would end the parser's text where it stands; as a reference it reaches the values,
    // which are read with their references below.
    const QByteArray request = text.contains('\0') ? QByteArray(text).replace('\0', "&#0;") : text;
    const pugi::xml_parse_result result =
        xml.load_buffer(request.constData(), size_t(request.size()),
                        (pugi::parse_default | pugi::parse_comments | pugi::parse_pi) & ~pugi::parse_escapes,
                        pugi::encoding_utf8);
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
    pugi::xml_node values[std::size(kElements)] = {};
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || !node.first_child())
            continue;
        const QLatin1StringView nodeName(node.name());
        for (size_t i = 0; i < std::size(kElements); ++i) {
            if (nodeName.compare(QLatin1StringView(kElements[i]), Qt::CaseInsensitive) == 0)
                values[i] = node.first_child();
        }
    }
    bool nul = false;
    const auto value = [&values, &nul](size_t i) {
        const pugi::xml_node &content = values[i];
        if (!content)
            return QString();
        // A CDATA section holds its text as it stands.
        if (content.type() != pugi::node_pcdata)
            return QString::fromUtf8(content.value());
        return decodedText(content.value(), &nul);
    };
    // The sender is named as it looks, and a name with a 0 in it is refused with an answer.
    m_name = gContacts::ContactsSenderName(cleanValue(value(0)));
    m_nameHeldNul = nul;
    if (m_name.isEmpty())
        return bad();
    m_priority = cleanValue(value(1));
    m_category = cleanValue(value(2));
    m_theme = cleanValue(value(3));
    m_themeattributes = value(5);
    m_alarm = cleanValue(value(6));

    QByteArray base64 = value(4).toUtf8();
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
    gApp::gAppGuard(QStringLiteral("cBonjourPacket/M/SenderOK"), [&] {
        ok = !m_nameHeldNul && !gContacts::ContactsIsBlacklisted(gContacts::ContactsSenderContact(m_name));
    });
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
                pref.NotifyNewBonjourSound != gApp::loc("Not in use"))
                gSND::PlaySystemSound(pref.NotifyNewBonjourSound);
        });
    };
    if (m_nameHeldNul)
        return SaveResult::Refused;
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
