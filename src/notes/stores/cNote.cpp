// One note record: its fields and its stored and received forms.
#include "notes/stores/cNote.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/NoteLock.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/cTheme.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

// The attributes of a note element, in the order they are written.
enum Field
{
    fId,
    fFrom,
    fMessage,
    fDateCreated,
    fDateModified,
    fPriority,
    fCategory,
    fOrigin,
    fType,
    fCoordinates,
    fOnServer,
    fIsNew,
    fTheme,
    fFiles,
    fManual,
    fManualFont,
    fManualFontSize,
    fManualFontBold,
    fManualFontItalic,
    fManualFontColor,
    fCollapsed,
    fAlarmActive,
    fAlarmSendAppToFront,
    fAlarmDate,
    fAlarmCategory,
    fAlarmTheme,
    fAlarmSound,
    fAlarmAnimation,
    fLocked,
    fFromAddress,
    fFromHost,
    kFieldCount
};

const char *const kFieldNames[kFieldCount] = {"id",
                                              "from",
                                              "message",
                                              "datecreated",
                                              "datemodified",
                                              "priority",
                                              "category",
                                              "origin",
                                              "type",
                                              "coordinates",
                                              "onserver",
                                              "isnew",
                                              "theme",
                                              "files",
                                              "manual",
                                              "manualfont",
                                              "manualfontsize",
                                              "manualfontbold",
                                              "manualfontitalic",
                                              "manualfontcolor",
                                              "collapsed",
                                              "alarmactive",
                                              "alarmsendapptofront",
                                              "alarmdate",
                                              "alarmcategory",
                                              "alarmtheme",
                                              "alarmsound",
                                              "alarmanimation",
                                              "locked",
                                              "fromaddress",
                                              "fromhost"};

// Whether two attribute names are the same, compared here: a name is a handful of bytes, and a
// notes file asks some twenty times a note.
bool sameName(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The field of an attribute name, trying the expected one first, then those after it (a note
// leaves out the attributes it does not use), then those before it; -1 for a name that is not ours.
int fieldOf(const char *name, int expected)
{
    for (int i = 0; i < kFieldCount; ++i) {
        const int field = (expected + i) % kFieldCount;
        if (sameName(kFieldNames[field], name))
            return field;
    }
    return -1;
}

// The alarm date of an attribute text. The zero date, by far the most common, skips the conversion.
QDateTime dateOf(const char *value)
{
    if (!value || value[0] == '\0' || std::strncmp(value, "0000", 4) == 0) {
        static const QDateTime zero = gXml::gXmlToDate(QString());
        return zero;
    }
    return gXml::gXmlToDate(QString::fromUtf8(value));
}

// The attribute texts of the note loaded last on this thread, with their strings. A notes file
// repeats most values from note to note (themes, categories, origins, alarm settings), and records
// that share a text share one string: made once, freed once.
struct RecentTexts
{
    std::string bytes[kFieldCount];
    QString text[kFieldCount];
};

const QString &sharedText(int field, const char *value)
{
    thread_local RecentTexts recent;
    if (recent.bytes[field] != value) {
        recent.bytes[field] = value;
        recent.text[field] = QString::fromUtf8(value);
    }
    return recent.text[field];
}

bool asciiSameCase(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

// As gXmlToBoolean, straight on the attribute's bytes: no letter outside ASCII folds to one of
// "true" or "y".
bool flagOf(const char *value)
{
    return value &&
           (std::strcmp(value, "1") == 0 || asciiSameCase(value, "y") || asciiSameCase(value, "true"));
}

// A plain whole number of up to nine digits, perhaps signed, then the end of the text or stop: its
// value, as gXmlToInteger reads it. Anything else (blanks, fractions, more digits) is left to it.
std::optional<qint32> plainNumber(const char *&c, char stop)
{
    const char *at = c;
    bool negative = false;
    if (*at == '-' || *at == '+')
        negative = *at++ == '-';
    qint32 value = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        if (++digits > 9)
            return std::nullopt;
        value = value * 10 + (*at - '0');
    }
    if (digits == 0 || (*at != '\0' && *at != stop))
        return std::nullopt;
    c = at;
    return negative ? -value : value;
}

qint32 numberOf(const char *value)
{
    if (!value)
        return 0;
    const char *c = value;
    if (const std::optional<qint32> plain = plainNumber(c, '\0'))
        return *plain;
    return gXml::gXmlToInteger(QString::fromUtf8(value));
}

// As clampCoordinates; coordinates of plain numbers within the limits are kept as they are.
QString coordinatesOf(const char *value)
{
    if (!value)
        return QString();
    const char *c = value;
    while (true) {
        const std::optional<qint32> field = plainNumber(c, ',');
        if (!field || *field > cNote::kMaxCoordinate || *field < -cNote::kMaxCoordinate)
            return cNote::clampCoordinates(QString::fromUtf8(value));
        if (*c == '\0')
            return QString::fromUtf8(value);
        ++c; // the comma
    }
}

// The attributes of one element as they are written, in the order of writing. While the element's
// attributes so far came in that order, the next one is looked for just after the last one written
// (no search through all of them); an attribute already holding the text is left as it is.
class AttributeWriter
{
public:
    explicit AttributeWriter(pugi::xml_node element) : m_element(element) {}

    // The attribute of this name, keeping its place when the element has it already and appended
    // otherwise, so a new element gets the attributes in the order of writing.
    pugi::xml_attribute find(const char *name)
    {
        const pugi::xml_attribute next = m_inOrder ? following() : pugi::xml_attribute();
        if (next && std::strcmp(next.name(), name) == 0) {
            m_last = next;
            return next;
        }
        pugi::xml_attribute attribute = m_element.attribute(name);
        if (!attribute)
            attribute = m_element.append_attribute(name);
        // Written names are all different, so the first of a name is still the one found after them.
        m_inOrder = m_inOrder && attribute == following();
        if (m_inOrder)
            m_last = attribute;
        return attribute;
    }
    // A new attribute just after another one (which keeps the order when that one was the last).
    pugi::xml_attribute insertAfter(const char *name, pugi::xml_attribute after)
    {
        const pugi::xml_attribute attribute = m_element.insert_attribute_after(name, after);
        m_inOrder = m_inOrder && after == m_last;
        if (m_inOrder)
            m_last = attribute;
        return attribute;
    }
    void set(const char *name, const QString &value) { setBytes(find(name), value.toUtf8()); }
    // Free texts lose the characters that XML cannot hold, so a stray code never makes the notes
    // file unreadable.
    void setText(const char *name, const QString &value) { set(name, gXml::gXmlStripInvalid(value)); }
    void setBytes(pugi::xml_attribute attribute, const QByteArray &bytes)
    {
        if (std::strcmp(attribute.value(), bytes.constData()) == 0)
            return;
        // A value written where none was read (a new note saved whole for the first time) is no
        // change of the note's form. The store is told before the first change, while the element
        // still has the form it had.
        if (!m_formChanged && std::strcmp(attribute.name(), "coordinates") != 0 &&
            !(cNote::readsAsMissing(attribute.name(), attribute.value()) &&
              cNote::readsAsMissing(attribute.name(), bytes.constData()))) {
            m_formChanged = true;
            cNotes::formChanging(m_element);
        }
        attribute.set_value(bytes.constData(), size_t(bytes.size()));
    }

private:
    pugi::xml_attribute following() const
    {
        return m_last ? m_last.next_attribute() : m_element.first_attribute();
    }

    pugi::xml_node m_element;
    pugi::xml_attribute m_last;
    bool m_inOrder = true;
    bool m_formChanged = false;
};

// The value of each Base64 letter, -1 for every other byte.
constexpr std::array<signed char, 256> kBase64Values = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(letters[i])] = static_cast<signed char>(i);
    return values;
}();

// Plain one-line Base64 (whole groups of four letters, "=" only as the end's padding) into bytes;
// false, with nothing decided, for anything else.
bool decodePlainBase64(const char *text, size_t length, QByteArray &bytes)
{
    if (length == 0 || length % 4 != 0 || length > size_t(std::numeric_limits<int>::max()))
        return false;
    const auto *in = reinterpret_cast<const unsigned char *>(text);
    const size_t padding = in[length - 1] != '=' ? 0 : in[length - 2] != '=' ? 1 : 2;
    bytes.resize(qsizetype(length / 4 * 3 - padding));
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    const size_t groups = length / 4 - (padding ? 1 : 0);
    for (size_t group = 0; group < groups; ++group, in += 4, out += 3) {
        const int a = kBase64Values[in[0]], b = kBase64Values[in[1]], c = kBase64Values[in[2]],
                  d = kBase64Values[in[3]];
        if ((a | b | c | d) < 0)
            return false;
        const quint32 value = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        out[0] = static_cast<unsigned char>(value >> 16);
        out[1] = static_cast<unsigned char>(value >> 8);
        out[2] = static_cast<unsigned char>(value);
    }
    if (padding) {
        const int a = kBase64Values[in[0]], b = kBase64Values[in[1]];
        const int c = padding == 1 ? kBase64Values[in[2]] : 0;
        if ((a | b | c) < 0)
            return false;
        const quint32 value = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6;
        out[0] = static_cast<unsigned char>(value >> 16);
        if (padding == 1)
            out[1] = static_cast<unsigned char>(value >> 8);
    }
    return true;
}

// The bytes of a Base64 text. Notes files hold plain one-line Base64, decoded here by table;
// anything else goes to OpenSSL, and what that refuses (line breaks, missing padding) to Qt's
// lenient decoder.
QByteArray decodeBase64(const char *text)
{
    const size_t length = std::strlen(text);
    if (length == 0)
        return {};
    QByteArray plain;
    if (decodePlainBase64(text, length, plain))
        return plain;
    if (length % 4 == 0 && length <= size_t(std::numeric_limits<int>::max())) {
        QByteArray bytes(qsizetype(length / 4 * 3), Qt::Uninitialized);
        const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(bytes.data()),
                                            reinterpret_cast<const unsigned char *>(text), int(length));
        if (decoded >= 0) {
            // The decoder counts the padding as zero bytes.
            int padding = 0;
            if (text[length - 1] == '=')
                ++padding;
            if (text[length - 2] == '=')
                ++padding;
            bytes.truncate(decoded - padding);
            return bytes;
        }
    }
    return QByteArray::fromBase64(QByteArray::fromRawData(text, qsizetype(length)));
}

} // namespace

cNote::cNote() = default;

bool cNote::readsAsMissing(const char *name, const char *value)
{
    if (!value || *value == '\0')
        return true;
    switch (fieldOf(name, 0)) {
    case fOnServer:
    case fIsNew:
    case fManual:
    case fManualFontBold:
    case fManualFontItalic:
    case fCollapsed:
    case fAlarmActive:
    case fAlarmSendAppToFront:
    case fLocked: return std::strcmp(value, "False") == 0;
    case fPriority:
    case fManualFontSize:
    case fAlarmAnimation: return std::strcmp(value, "0") == 0;
    case fDateModified:
    case fAlarmDate: return std::strcmp(value, "0000-00-00 00:00:00") == 0;
    default: return false;
    }
}

QString cNote::cleanMessage(const QString &message)
{
    const auto dropped = [](QChar c) {
        const char16_t code = c.unicode();
        return code <= 8 || (code >= 14 && code <= 31);
    };
    const auto first = std::find_if(message.cbegin(), message.cend(), dropped);
    if (first == message.cend())
        return message; // nothing to drop: the text stays shared, not copied
    QString result;
    result.reserve(message.size());
    result.append(QStringView(message.cbegin(), first));
    for (auto it = first; it != message.cend(); ++it) {
        if (!dropped(*it))
            result.append(*it);
    }
    return result;
}

QString cNote::clampCoordinates(const QString &coordinates)
{
    QStringList fields = coordinates.split(QLatin1Char(','));
    bool changed = false;
    for (QString &field : fields) {
        const qint32 value = gXml::gXmlToInteger(field);
        if (value > kMaxCoordinate || value < -kMaxCoordinate) {
            field = QString::number(std::clamp(value, -kMaxCoordinate, kMaxCoordinate));
            changed = true;
        }
    }
    return changed ? fields.join(QLatin1Char(',')) : coordinates;
}

namespace {
quint64 g_changes = 0;
} // namespace

quint64 cNote::changeCount()
{
    return g_changes;
}

void cNote::countChange()
{
    ++g_changes;
}

NoteLock &cNote::Updating()
{
    static NoteLock lock("zOrovUpdating");
    return lock;
}

void cNote::Save()
{
    if (!Note)
        return;
    countChange();
    NoteLock::Hold updating(Updating());
    Message = cleanMessage(Message);
    WriteStoredForm(Note, StoredForm::Whole);
}

void cNote::WriteStoredForm(pugi::xml_node element, StoredForm form) const
{
    if (!element)
        return;
    cNotes::elementChanging(element);
    AttributeWriter writer(element);
    writer.setText("id", ID);
    writer.setText("from", From);
    const bool newMessage =
        element != m_messageWrittenTo || Message != m_writtenMessage || !element.attribute("message");
    const pugi::xml_attribute message = writer.find("message");
    if (newMessage) {
        writer.setBytes(message, Message.toUtf8().toBase64());
        m_writtenMessage = Message;
        m_messageWrittenTo = element;
    }
    writer.setText("datecreated", DateCreated);
    writer.setText("datemodified", DateModified);
    writer.set("priority", gXml::gXmlFromInteger(Priority));
    writer.setText("category", Category);
    writer.setText("origin", Origin);
    writer.setText("type", Type);
    writer.setText("coordinates", Coordinates);
    writer.set("onserver", gXml::gXmlFromBoolean(OnServer));
    writer.set("isnew", gXml::gXmlFromBoolean(IsNew));
    writer.setText("theme", Theme);
    if (form == StoredForm::NewNote)
        return;
    writer.setText("files", Files);
    writer.set("manual", gXml::gXmlFromBoolean(Manual));
    if (Manual) {
        writer.setText("manualfont", ManualFont);
        writer.set("manualfontsize", gXml::gXmlFromInteger(ManualFontSize));
        writer.set("manualfontbold", gXml::gXmlFromBoolean(ManualFontBold));
        writer.set("manualfontitalic", gXml::gXmlFromBoolean(ManualFontItalic));
        writer.set("manualfontcolor", gXml::gXmlFromColor(ManualFontColor));
    }
    writer.set("collapsed", gXml::gXmlFromBoolean(Collapsed));
    const pugi::xml_attribute alarmActive = writer.find("alarmactive");
    writer.setBytes(alarmActive, gXml::gXmlFromBoolean(AlarmActive).toUtf8());
    if (form != StoredForm::Converted)
        writer.set("alarmsendapptofront", gXml::gXmlFromBoolean(AlarmSendAppToFront));
    else if (!element.attribute("alarmsendapptofront"))
        writer.insertAfter("alarmsendapptofront", alarmActive).set_value("False"); // reads as missing
    writer.set("alarmdate", gXml::gXmlFromDate(AlarmDate));
    writer.setText("alarmcategory", AlarmCategory);
    writer.setText("alarmtheme", AlarmTheme);
    writer.setText("alarmsound", AlarmSound);
    writer.set("alarmanimation", gXml::gXmlFromInteger(AlarmAnimation));
    if (form != StoredForm::Converted || !element.attribute("locked"))
        writer.set("locked", gXml::gXmlFromBoolean(form != StoredForm::Converted && Locked));
    if (!FromAddress.isEmpty())
        writer.setText("fromaddress", FromAddress);
    if (!FromHost.isEmpty())
        writer.setText("fromhost", FromHost);
}

QString cNote::senderLine() const
{
    return FromHost.isEmpty() ? From : From + QStringLiteral(" (") + FromHost + QLatin1Char(')');
}

QString cNote::replyRecipient() const
{
    if (FromAddress.isEmpty() || Origin.compare(QLatin1String("R"), Qt::CaseInsensitive) != 0)
        return From;
    return From + QStringLiteral("|@") + FromAddress;
}

void cNote::WriteReceivedForm(pugi::xml_node element, const ReceivedForm &form)
{
    if (!element)
        return;
    cNotes::elementChanging(element);
    cNotes::formChanging(element);
    AttributeWriter writer(element);
    writer.set("id", form.ID);
    writer.set("from", form.From);
    writer.set("message", QString::fromLatin1(form.Message.toUtf8().toBase64()));
    writer.set("datecreated", form.DateCreated);
    writer.set("datemodified", gXml::kZeroDate);
    writer.set("priority", form.Priority);
    writer.set("origin", form.Origin);
    writer.set("type", form.Type);
    writer.set("coordinates", QStringLiteral("0,0,0,0"));
    writer.set("onserver", form.OnServer);
    writer.set("isnew", form.IsNew);
    writer.set("category", form.Category);
    writer.set("theme", form.Theme);
    if (form.Collapsed)
        writer.set("collapsed", gXml::gXmlFromBoolean(*form.Collapsed));
    if (!form.FromAddress.isEmpty())
        writer.set("fromaddress", form.FromAddress);
    if (!form.FromHost.isEmpty())
        writer.set("fromhost", form.FromHost);
    if (!form.AlarmDate)
        return;
    const cPreferences &pref = gPreferences::gPref();
    writer.set("alarmactive", gXml::gXmlFromBoolean(true));
    writer.set("alarmdate", *form.AlarmDate);
    writer.set("alarmsendapptofront", gXml::gXmlFromBoolean(pref.AlarmSendAppToFront));
    writer.set("alarmcategory", pref.AlarmDefaultCategory);
    writer.set("alarmtheme", pref.AlarmDefaultTheme);
    writer.set("alarmsound", pref.AlarmDefaultSound);
    writer.set("alarmanimation", gXml::gXmlFromInteger(pref.AlarmDefaultAnimation));
}

void cNote::Load()
{
    if (!Note)
        return;

    // One pass over the element's attributes; they usually come in the order of writing, so the
    // next expected name is tried first. An attribute the element lacks reads as the empty text.
    const char *values[kFieldCount] = {};
    int expected = 0;
    for (pugi::xml_attribute attribute = Note.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const int field = fieldOf(attribute.name(), expected);
        if (field < 0)
            continue;
        if (!values[field])
            values[field] = attribute.value(); // the first of two equal names counts
        expected = field + 1;
    }
    const auto text = [&values](Field field) {
        return values[field] ? QString::fromUtf8(values[field]) : QString();
    };
    const auto shared = [&values](Field field) {
        return values[field] ? sharedText(field, values[field]) : QString();
    };
    const auto flag = [&values](Field field) {
        return flagOf(values[field]);
    };
    const auto number = [&values](Field field) {
        return numberOf(values[field]);
    };

    ID = text(fId);
    From = shared(fFrom);
    const QByteArray message = decodeBase64(values[fMessage] ? values[fMessage] : "");
    Message = QString::fromUtf8(message);
    // A CR byte is a CR character in UTF-8 (it is never part of a longer sequence): the byte scan
    // spares most messages the scan of their text.
    if (message.contains('\r'))
        Message = gText::gTextLineFeeds(Message);
    m_messageWrittenTo = {}; // the element's text is what was read, not what this record wrote
    DateCreated = shared(fDateCreated);
    DateModified = shared(fDateModified);
    Priority = number(fPriority);
    Category = shared(fCategory);
    Origin = shared(fOrigin);
    Type = shared(fType);
    Coordinates = coordinatesOf(values[fCoordinates]);
    OnServer = flag(fOnServer);
    IsNew = flag(fIsNew);
    Theme = shared(fTheme);
    Files = shared(fFiles);
    Manual = flag(fManual);
    if (Manual) {
        ManualFont = shared(fManualFont);
        ManualFontSize = cTheme::clampFontSize(number(fManualFontSize));
        ManualFontBold = flag(fManualFontBold);
        ManualFontItalic = flag(fManualFontItalic);
        ManualFontColor = gXml::gXmlToColor(shared(fManualFontColor));
    }
    Collapsed = flag(fCollapsed);
    AlarmActive = flag(fAlarmActive);
    AlarmSendAppToFront = flag(fAlarmSendAppToFront);
    AlarmDate = dateOf(values[fAlarmDate]);
    AlarmCategory = shared(fAlarmCategory);
    AlarmTheme = shared(fAlarmTheme);
    AlarmSound = shared(fAlarmSound);
    AlarmAnimation = number(fAlarmAnimation);
    Locked = flag(fLocked);
    FromAddress = text(fFromAddress);
    FromHost = text(fFromHost);

    // Without a themes store (not loaded yet) there is nothing to compare with.
    const std::shared_ptr<cThemes> themes = gTheme::Themes();
    if (themes && !themes->Exists(Theme))
        Theme = gPreferences::gPref().DefaultTheme;
    if (!CategoriesGlobals::CategoriesExists(Category))
        Category = gPreferences::gPref().DefaultCategory;
}
