// One note record: its fields and its stored and received forms.
#pragma once

#include <pugixml.hpp>

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

// One note in memory: the typed form of one "note" element of the notes file. The store binds the
// record to its element and loads it; whoever changes the record calls Save, which writes the
// fields back into that element (the store writes the file). A record that is not bound to an
// element (made for a preview, or taken out of the store) reads and writes nothing.
class NoteLock;

class cNote
{
public:
    cNote();

    // Writes the fields into the bound element, in the notes file's attribute order.
    void Save();

    // Counts the writes of bound records and the stores' changes of which records they hold, so
    // the placement can tell that nothing it placed by has changed since.
    static quint64 changeCount();
    static void countChange();

    // How much of a note an element gets: the whole note; only what a new note starts with (id to
    // theme); or a note of the older layout being converted, whose two flags of the current layout
    // (bring to front, locked) are added as false where missing and otherwise kept.
    enum class StoredForm
    {
        Whole,
        NewNote,
        Converted
    };
    // Writes the fields into element, in the notes file's attribute order: the one definition of a
    // note's stored attributes, for the record, a new desktop note and the data upgrade. The
    // message is written as it stands (Save cleans it first).
    void WriteStoredForm(pugi::xml_node element, StoredForm form) const;

    // What a note delivered by a peer or a send starts with, as the texts each delivery stores.
    struct ReceivedForm
    {
        QString ID;
        QString From;
        QString Message; // the plain text; written in Base64
        QString DateCreated;
        QString Priority;
        QString Origin;
        QString Type;
        QString OnServer;
        QString IsNew;
        QString Category;
        QString Theme;
        std::optional<bool> Collapsed;    // no attribute when unset
        std::optional<QString> AlarmDate; // no alarm when unset; the rest of it from the alarm defaults
        QString FromAddress; // local network: the address the note came from; not written when empty
        QString FromHost;    // local network: the sender's computer; not written when empty
    };
    // Writes a delivered note into a new element, in the order delivered notes are stored: the one
    // definition for the server, the local network and the own-desktop delivery. The note manager
    // then reads it like any stored note.
    static void WriteReceivedForm(pugi::xml_node element, const ReceivedForm &form);
    // Reads the bound element into the fields and repairs an unknown theme or category.
    void Load();

    QString DateCreated;
    QString From;
    QString Category;
    QString ID;
    bool OnServer = false;
    QString Message;
    bool IsNew = false;
    QString Origin = QStringLiteral("H");
    QString Theme;
    // The theme's name is kept although no theme of that name is here (a note taken in from another
    // computer's version of the notes file): the note shows in the default theme and keeps its own.
    bool ThemeKept = false;
    QString Type = QStringLiteral("0");
    QString DateModified;
    qint32 Priority = 0;
    QString Coordinates = QStringLiteral("0,0,0,0");
    pugi::xml_node Note; // the bound element; empty while detached
    QString Files;
    QString ManualFont;
    qint32 ManualFontSize = 0;
    bool ManualFontBold = false;
    QColor ManualFontColor = QColor(0, 0, 0);
    bool Collapsed = false;
    bool ManualFontItalic = false;
    bool Manual = false;
    QDateTime AlarmDate; // invalid until loaded
    QString AlarmCategory;
    QString AlarmTheme;
    QString AlarmSound;
    qint32 AlarmAnimation = 0;
    bool AlarmActive = false;
    qint32 DisplaySortID = 0; // place in display order; never stored
    bool Locked = false;
    // A note from the local network: the address it came from and the sender's computer, so a
    // reply goes to that computer and two senders of one name can be told apart.
    QString FromAddress;
    QString FromHost;
    // The sender as the note shows it: the name, and the computer where it is known.
    QString senderLine() const;
    // Whom a reply goes to: the sender, on the local network at the address the note came from
    // ("name|@address", the send window's form for one peer).
    QString replyRecipient() const;
    bool AlarmSendAppToFront = false;

    // Whether an attribute of this name and value reads as if the element lacked it: an empty text,
    // or the value Save writes for a field the element did not hold (a flag "False", a number "0",
    // the zero date). A note made with the fields a new note starts with and the same note saved
    // whole are one note.
    static bool readsAsMissing(const char *name, const char *value);

    // Message with the control characters removed that a stored note never keeps (codes 0-8 and
    // 14-31; tab, line and page breaks and carriage return stay).
    static QString cleanMessage(const QString &message);
    // The guard held while a note's stored form is rewritten (the note manager's zOrovUpdating).
    static NoteLock &Updating();
    // The coordinates text with every number beyond what a screen can hold (±32767, the range
    // the placement keeps windows in) brought to that limit; fields within it keep their text.
    static QString clampCoordinates(const QString &coordinates);
    static constexpr int kMaxCoordinate = 32767;

private:
    // The message as last written into an element, and that element: a save that finds the
    // message unchanged leaves its Base64 form as it is (a position stored while a note of a
    // megabyte opens or closes costs no new encoding).
    mutable QString m_writtenMessage;
    mutable pugi::xml_node m_messageWrittenTo;
};
