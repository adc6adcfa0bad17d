#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

// One note as it travels between two copies of the program on the local network: the XML element
// "root" with name, category, theme, priority, note (Base64 of the UTF-8 text), themeattributes
// (the packed theme) and alarm, written without declaration. One request and at most one answer
// per connection.
class cBonjourPacket final
{
public:
    enum class SaveResult
    {
        Stored,  // the note is in the store with its window open
        Pending, // as Stored, but the notes file holds it only once the written callback says so
        Refused, // the sender is blacklisted: nothing stored
        Failed   // nothing stored; the peer gets no answer
    };

    cBonjourPacket(); // the empty packet
    cBonjourPacket(const cBonjourPacket &) = delete;
    cBonjourPacket &operator=(const cBonjourPacket &) = delete;

    // Fills the packet for sending (the arguments in this order, which differs from the wire order).
    void Load(const QString &name, const QString &category, const QString &priority, const QString &note,
              const QString &theme, const QString &themeattributes, const QString &alarm);
    // The request bytes.
    QByteArray Xml2Packet() const;
    // Parses a received request; the packet's document then holds it as it arrived. False for a
    // bad packet (not well-formed, more than one top-level node, no sender name, a note that is not
    // Base64): such a packet must store nothing, and the packet is the empty one. The sender's name
    // is read as gContacts::ContactsSenderName gives it.
    bool Packet2Xml(const QByteArray &text);
    // The sender is not blacklisted here (nor is the contact whose name it looks like), and its name
    // held no character 0: a sender that is not OK is refused with the refusal answer.
    bool SenderOK() const;
    // Stores the received note by the contacts' receive rules. id receives the note's identifier.
    SaveResult Save(QString *id = nullptr);
    // The same, with the write of the notes file shared with the notes received together: Pending,
    // and written(true) from the event loop once the file holds the note (false: the write failed).
    // written is not called for any other result.
    // from: the peer's address; the note keeps it, with the computer the peer list names for the
    // sender at that address, so a reply goes back there.
    SaveResult Save(QString *id, std::function<void(bool written)> written, const QString &from = QString());

    // The values read from a received packet, cleaned.
    QString name() const { return m_name; }
    QString category() const { return m_category; }
    QString theme() const { return m_theme; }
    QString priority() const { return m_priority; }
    QString text() const { return m_text; }
    QString themeattributes() const { return m_themeattributes; }
    QString alarm() const { return m_alarm; }

    static QByteArray acceptAnswer(); // "<root><result>ok</result></root>"
    static QByteArray refuseAnswer(); // "<root><result>blacklist</result></root>"
    static int longestAnswer();
    // 0 for the accept answer, 3 for the refusal (letter case ignored), -1 for anything else.
    static int answerOf(const QByteArray &received);
    // A valid alarm moment ("yyyy-MM-dd HH:mm:ss", not the zero date).
    static bool isAlarmMoment(const QString &text);

    // Tests: runs after the note element was made, before it is handed to the note manager.
    static void setAfterCreateHook(std::function<void()> hook);

private:
    void build();
    pugi::xml_node element(const char *name) const;

    pugi::xml_document xml;
    bool m_built = false; // xml is the packet's own layout (built), not one parsed as it arrived
    QString m_name;
    QString m_category;
    QString m_theme;
    QString m_priority;
    QString m_text;
    QString m_themeattributes;
    QString m_alarm;
    bool m_nameHeldNul = false; // refused, and never stored
};
