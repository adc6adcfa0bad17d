// What the merge of two programs' versions of the notes file keeps: the forms each note had here and
// the number of the write that first held each, and the lists the file carries for the other
// versions' makers, which other readers ignore: the notes removed here (before the notes element)
// and the name of the version with the other versions this store merged last (after it).
#include "notes/stores/cNotes.h"
#include "notes/stores/cNotes_p.h"

#include "common/gText.h"
#include "notes/stores/cNote.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using cNotesDetail::ByteWriter;
using cNotesDetail::kMaxListEntries;
using cNotesDetail::kMaxRemovals;
using cNotesDetail::kRemovalDays;
using cNotesDetail::mergeKey;
using cNotesDetail::noteForm;

// <merge><removed id= origin= birth= form= date=/>...</merge> before the notes element, and
// <written version=><merged version=/>...</written> just after it: the notes element stays in front
// of the document's end, so new notes go in there without the rest written again.
constexpr char kRemovalsName[] = "merge";
constexpr char kWrittenName[] = "written";

bool isNamed(pugi::xml_node node, const char *name)
{
    return node.type() == pugi::node_element && gText::gTextSame(QString::fromUtf8(node.name()), name);
}

QByteArray hexText(quint64 value)
{
    return QByteArray::number(value, 16).rightJustified(16, '0');
}

quint64 hexOf(pugi::xml_attribute attribute)
{
    bool ok = false;
    const quint64 value = QByteArray(attribute.value()).toULongLong(&ok, 16);
    return ok ? value : 0;
}

QByteArray dateText(qint64 when)
{
    return QDateTime::fromMSecsSinceEpoch(when, Qt::UTC).toString(Qt::ISODate).toUtf8();
}

qint64 dateOf(pugi::xml_attribute attribute)
{
    const QDateTime date = QDateTime::fromString(QString::fromUtf8(attribute.value()), Qt::ISODate);
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

QByteArray entryKey(pugi::xml_node entry)
{
    return mergeKey(QString::fromUtf8(entry.attribute("id").value()),
                    QString::fromUtf8(entry.attribute("origin").value()),
                    QString::fromUtf8(entry.attribute(cNotesDetail::kBirth).value()));
}

// The entries of the lists of this name under root, at most kMaxListEntries of them.
template <typename Each>
void forEachEntry(pugi::xml_node root, const char *list, const char *entryName, Each each)
{
    qsizetype read = 0;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (!isNamed(element, list))
            continue;
        for (pugi::xml_node entry = element.first_child(); entry && read < kMaxListEntries;
             entry = entry.next_sibling()) {
            if (entry.type() == pugi::node_element && std::strcmp(entry.name(), entryName) == 0) {
                ++read;
                each(entry);
            }
        }
    }
}

void removeLists(pugi::xml_node root, const char *name)
{
    for (pugi::xml_node list = root.first_child(); list;) {
        const pugi::xml_node next = list.next_sibling();
        if (isNamed(list, name))
            root.remove_child(list);
        list = next;
    }
}

} // namespace

void cNotesDetail::ByteWriter::write(const void *data, size_t size)
{
    bytes.append(static_cast<const char *>(data), qsizetype(size));
}

size_t cNotesDetail::fileBytesHash(QByteArrayView bytes)
{
    return qHash(bytes, size_t(0x9e3779b97f4a7c15ULL));
}

quint64 cNotesDetail::noteForm(pugi::xml_node element)
{
    thread_local std::vector<std::pair<const char *, const char *>> attributes;
    thread_local QByteArray canonical;
    attributes.clear();
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char *name = attribute.name();
        if (std::strcmp(name, "coordinates") != 0 && std::strcmp(name, "id") != 0 &&
            std::strcmp(name, cNotesDetail::kBirth) != 0 && !cNote::readsAsMissing(name, attribute.value()))
            attributes.emplace_back(attribute.name(), attribute.value());
    }
    std::sort(attributes.begin(), attributes.end(), [](const auto &a, const auto &b) {
        const int names = std::strcmp(a.first, b.first);
        return names != 0 ? names < 0 : std::strcmp(a.second, b.second) < 0;
    });
    canonical.resize(0);
    canonical.append(element.name());
    canonical.append('\0');
    for (const auto &[name, value] : attributes) {
        canonical.append(name);
        canonical.append('\1');
        canonical.append(value);
        canonical.append('\2');
    }
    if (element.first_child()) {
        ByteWriter writer(canonical);
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
            child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
    // One digest and one context for every form: fetching them anew costs more than the digest.
    static EVP_MD *const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                                       &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!sha256 || !context || !EVP_DigestInit_ex(context.get(), sha256, nullptr) ||
        !EVP_DigestUpdate(context.get(), canonical.constData(), size_t(canonical.size())) ||
        !EVP_DigestFinal_ex(context.get(), digest, &size) || size < 8)
        return 1;
    const quint64 form = qFromBigEndian<quint64>(digest);
    return form == 0 ? 1 : form; // 0 stands for none
}

namespace {

struct KnownForm
{
    quint64 form = 0;  // 0: not digested yet
    bool held = false; // the store's history holds it
    // Read from the file, and its history not made yet: the history is the form it had then (asRead,
    // digested just before its first change; 0 while it has none, when it is the form it has).
    bool read = false;
    quint64 asRead = 0;
};

QHash<const void *, KnownForm> &knownForms()
{
    // Never destroyed: a store that outlives it (the note manager's, at exit) still reads it.
    static auto *forms = new QHash<const void *, KnownForm>;
    return *forms;
}

} // namespace

quint64 cNotesDetail::ownForm(pugi::xml_node element)
{
    QHash<const void *, KnownForm> &forms = knownForms();
    const auto known = forms.find(element.internal_object());
    if (known != forms.end() && known->form != 0)
        return known->form;
    const quint64 form = noteForm(element);
    if (known != forms.end())
        known->form = form;
    else
        forms.insert(element.internal_object(), {form, false});
    return form;
}

void cNotesDetail::knowForm(pugi::xml_node element, quint64 form)
{
    knownForms().insert(element.internal_object(), {form, true});
}

bool cNotesDetail::formHeld(pugi::xml_node element)
{
    const auto known = knownForms().constFind(element.internal_object());
    return known != knownForms().cend() && known->held;
}

void cNotesDetail::markHeld(pugi::xml_node element)
{
    knownForms()[element.internal_object()].held = true;
}

void cNotesDetail::knowAsRead(pugi::xml_node element)
{
    knownForms().insert(element.internal_object(), {0, true, true, 0});
}

void cNotesDetail::formChanging(pugi::xml_node element)
{
    QHash<const void *, KnownForm> &forms = knownForms();
    const auto known = forms.find(element.internal_object());
    if (known == forms.end())
        return;
    if (!known->read) {
        forms.erase(known);
        return;
    }
    // The form as read is still the element's: the last moment to know it.
    if (known->asRead == 0)
        known->asRead = known->form != 0 ? known->form : noteForm(element);
    known->form = 0;
    known->held = false;
}

bool cNotesDetail::takeFormAsRead(pugi::xml_node element, quint64 &form)
{
    const auto known = knownForms().find(element.internal_object());
    if (known == knownForms().end() || !known->read)
        return false;
    form = known->asRead != 0 ? known->asRead : ownForm(element);
    known->read = false;
    known->asRead = 0;
    return true;
}

void cNotesDetail::forgetForm(pugi::xml_node element)
{
    knownForms().remove(element.internal_object());
}

void cNotesDetail::forgetForms(pugi::xml_node notes)
{
    QHash<const void *, KnownForm> &forms = knownForms();
    for (pugi::xml_node child = notes.first_child(); child && !forms.isEmpty(); child = child.next_sibling())
        forms.remove(child.internal_object());
}

namespace {

// A birth's key: its text, after a byte no identifier's key begins with.
QByteArray birthKey(const char *birth)
{
    QByteArray key(1, '\x01');
    for (const char *c = birth; *c; ++c)
        key.append(*c >= 'A' && *c <= 'Z' ? char(*c + ('a' - 'A')) : *c);
    return key;
}

} // namespace

QByteArray cNotesDetail::mergeKey(const QString &id, const QString &origin, const QString &birth)
{
    if (!birth.isEmpty())
        return birthKey(birth.toUtf8().constData());
    QByteArray key = id.toCaseFolded().toUtf8();
    if (key.startsWith('0')) {
        key.append('\n');
        key.append(origin.toCaseFolded().toUtf8());
    }
    return key;
}

QByteArray cNotesDetail::mergeKey(pugi::xml_node element)
{
    if (const char *birth = element.attribute(kBirth).value(); *birth)
        return birthKey(birth);
    const char *id = element.attribute("id").value();
    const char *origin = id[0] == '0' ? element.attribute("origin").value() : "";
    // Identifiers are digits, by far: folded here without a text made of them.
    const auto ascii = [](const char *text) {
        for (const char *c = text; *c; ++c) {
            if (static_cast<unsigned char>(*c) >= 0x80)
                return false;
        }
        return true;
    };
    if (!ascii(id) || !ascii(origin))
        return mergeKey(QString::fromUtf8(id), QString::fromUtf8(origin));
    QByteArray key(id);
    if (key.startsWith('0')) {
        key.append('\n');
        key.append(origin);
    }
    for (char &c : key) {
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    return key;
}

bool cNotesDetail::isServerKey(const QByteArray &key)
{
    return key.startsWith('0');
}

QByteArray cNotesDetail::foldedId(const char *id)
{
    QByteArray folded(id);
    for (char &c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(id).toCaseFolded().toUtf8();
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    return folded;
}

bool cNotesDetail::isBirthKey(const QByteArray &key)
{
    return key.startsWith('\x01');
}

bool cNotes::History::heldBefore(quint64 form) const
{
    return form != 0 && std::any_of(forms.cbegin() + 1, forms.cend(),
                                    [form](const Entry &entry) { return entry.form == form; });
}

const cNotes::History::Entry *cNotes::History::asOf(quint32 write) const
{
    for (const Entry &entry : forms) {
        if (entry.form != 0 && entry.write <= write)
            return &entry;
    }
    return nullptr;
}

namespace {

// Where the forms from `from` on move one further to make room: the last one goes, but a form read
// from the file stays last (a version whose maker merged none of this store's writes is compared
// with it).
template <typename Forms> void makeRoom(Forms &forms, typename Forms::iterator from)
{
    auto end = forms.end();
    if (forms.back().form != 0 && forms.back().write == 0)
        --end;
    if (from < end)
        std::move_backward(from, end - 1, end);
}

} // namespace

void cNotes::History::push(quint64 form, quint32 write)
{
    if (form == forms.front().form) {
        forms.front().write = std::min(forms.front().write, write);
        return;
    }
    makeRoom(forms, forms.begin());
    forms.front() = {form, write};
}

void cNotes::History::keepBehind(quint64 form, quint32 write)
{
    if (form == 0 || form == forms.front().form || heldBefore(form))
        return;
    makeRoom(forms, forms.begin() + 1);
    forms[1] = {form, write};
}

cNotes::Forms cNotes::pendingForms()
{
    // A look-up a note: of thousands, only those made or changed since are digested.
    Forms forms;
    if (!Notes)
        return forms;
    for (pugi::xml_node child = Notes.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || cNotesDetail::formHeld(child))
            continue;
        const QByteArray key = mergeKey(child);
        historyOf(key, child); // the form as read goes behind the one written now
        forms.insert(key, cNotesDetail::ownForm(child));
    }
    return forms;
}

cNotes::History *cNotes::historyOf(const QByteArray &key, pugi::xml_node element)
{
    quint64 asRead = 0;
    if (element && cNotesDetail::takeFormAsRead(element, asRead)) {
        // Two notes of one key (an old file): the history holds the first one's.
        if (const auto made = m_histories.constFind(key); made == m_histories.cend())
            m_histories[key].push(asRead, 0);
    }
    const auto history = m_histories.find(key);
    return history == m_histories.end() ? nullptr : &history.value();
}

void cNotes::forgetMergeState()
{
    m_histories.clear();
    m_removals.clear();
    m_overruled.clear();
    m_mergedVersions.clear();
    m_removalsChanged = false;
}

void cNotes::agreeOnRead()
{
    forgetMergeState();
    // The version read is merged whole: its maker, when another program, tells so from this store's
    // next write (a version this store wrote itself names nothing).
    if (const quint64 version = versionOf(Root); version != 0 && !m_written.contains(version))
        nameMerged(version);
    // Each note's history is the form it has now: digested when first needed (a change, a removal, a
    // merge), most never.
    if (Notes) {
        for (pugi::xml_node child = Notes.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element)
                cNotesDetail::knowAsRead(child);
        }
    }
    // The removals the file names are this store's from now on, whoever wrote them.
    QSet<QByteArray> keys; // of the notes here, made only where the file names removals
    bool keysMade = false;
    forEachEntry(Root, kRemovalsName, "removed", [this, &keys, &keysMade](pugi::xml_node entry) {
        if (!keysMade && Notes) {
            keysMade = true;
            keys.reserve(NoteArray.size());
            for (pugi::xml_node child = Notes.first_child(); child; child = child.next_sibling()) {
                if (child.type() == pugi::node_element)
                    keys.insert(mergeKey(child));
            }
        }
        const QByteArray key = entryKey(entry);
        if (key.isEmpty() || keys.contains(key))
            return;
        Removal &removal = m_removals[key];
        removal = {QString::fromUtf8(entry.attribute("id").value()),
                   QString::fromUtf8(entry.attribute("origin").value()),
                   {},
                   dateOf(entry.attribute("date"))};
        removal.history.push(hexOf(entry.attribute("form")), 0);
    });
}

cNotes::TheirLists cNotes::readTheirLists(pugi::xml_node root) const
{
    TheirLists lists;
    for (pugi::xml_node written = root.first_child(); written; written = written.next_sibling()) {
        if (!isNamed(written, kWrittenName))
            continue;
        qsizetype named = 0;
        for (pugi::xml_node merged = written.child("merged"); merged && named < cNotesDetail::kMergedNamed;
             merged = merged.next_sibling("merged"), ++named) {
            const auto write = m_written.constFind(hexOf(merged.attribute("version")));
            if (write != m_written.cend())
                lists.merged = std::max(lists.merged, write.value());
        }
    }
    forEachEntry(root, kRemovalsName, "removed", [&lists](pugi::xml_node entry) {
        if (*entry.attribute("id").value())
            lists.removed.insert(entryKey(entry), dateOf(entry.attribute("date")));
    });
    return lists;
}

quint64 cNotes::versionOf(pugi::xml_node root)
{
    quint64 version = 0;
    for (pugi::xml_node written = root.first_child(); written; written = written.next_sibling()) {
        if (isNamed(written, kWrittenName))
            version = hexOf(written.attribute("version"));
    }
    return version;
}

void cNotes::rememberWritten()
{
    if (!m_written.contains(m_writing))
        m_writtenOrder.push_back(m_writing);
    m_written[m_writing] = m_writes;
    while (qsizetype(m_writtenOrder.size()) > cNotesDetail::kWritesKnown) {
        m_written.remove(m_writtenOrder.front());
        m_writtenOrder.erase(m_writtenOrder.begin());
    }
}

void cNotes::nameMerged(quint64 version)
{
    std::erase(m_mergedVersions, version);
    m_mergedVersions.insert(m_mergedVersions.begin(), version);
    if (qsizetype(m_mergedVersions.size()) > cNotesDetail::kMergedNamed)
        m_mergedVersions.pop_back();
}

void cNotes::settleMergeLists(const Forms &forms)
{
    // A removal of a note that is here again (taken back, or another note of its identifier) and one
    // older than the list keeps go; the list keeps the latest.
    const qint64 oldest = QDateTime::currentMSecsSinceEpoch() - kRemovalDays * 24 * 3600 * 1000;
    const qsizetype before = m_removals.size();
    m_removals.removeIf([this, &forms, oldest](const auto &removal) {
        return forms.contains(removal.key()) || m_histories.contains(removal.key()) ||
               removal.value().when < oldest;
    });
    std::vector<std::pair<qint64, QByteArray>> byAge;
    byAge.reserve(size_t(m_removals.size()));
    for (auto it = m_removals.cbegin(); it != m_removals.cend(); ++it)
        byAge.emplace_back(it.value().when, it.key());
    std::sort(byAge.begin(), byAge.end());
    while (qsizetype(byAge.size()) > kMaxRemovals) {
        m_removals.remove(byAge.front().second);
        byAge.erase(byAge.begin());
    }
    m_removalsChanged = m_removalsChanged || m_removals.size() != before;
    if (!Root || !Notes)
        return;
    if (m_removalsChanged) {
        m_removalsChanged = false;
        forgetSavedText();
        removeLists(Root, kRemovalsName);
        if (!m_removals.isEmpty()) {
            pugi::xml_node list = Notes.parent() == Root ? Root.insert_child_before(kRemovalsName, Notes)
                                                         : Root.append_child(kRemovalsName);
            for (const auto &[when, key] : byAge) {
                const Removal &removal = m_removals.value(key);
                pugi::xml_node entry = list.append_child("removed");
                entry.append_attribute("id").set_value(removal.id.toUtf8().constData());
                if (cNotesDetail::isServerKey(key))
                    entry.append_attribute("origin").set_value(removal.origin.toUtf8().constData());
                if (cNotesDetail::isBirthKey(key))
                    entry.append_attribute(cNotesDetail::kBirth).set_value(key.constData() + 1);
                entry.append_attribute("form").set_value(hexText(removal.history.newest()).constData());
                entry.append_attribute("date").set_value(dateText(when).constData());
            }
        }
    }
    // The name of this version and those this store merged last: changed at every write, and so
    // kept just behind the notes, where the text of new notes goes in front of it.
    m_writing = QRandomGenerator::global()->generate64() | 1;
    removeLists(Root, kWrittenName);
    pugi::xml_node written = Notes.parent() == Root ? Root.insert_child_after(kWrittenName, Notes)
                                                    : Root.append_child(kWrittenName);
    written.append_attribute("version").set_value(hexText(m_writing).constData());
    for (const quint64 version : m_mergedVersions)
        written.append_child("merged").append_attribute("version").set_value(hexText(version).constData());
}

void cNotes::agreeOnWritten(const Forms &written)
{
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        m_histories[it.key()].push(it.value(), m_writes);
    markAllHeld();
}

void cNotes::markAllHeld() const
{
    if (!Notes)
        return;
    for (pugi::xml_node child = Notes.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && !cNotesDetail::formHeld(child))
            cNotesDetail::markHeld(child);
    }
}

void cNotes::giveBirths()
{
    for (pugi::xml_node element : m_madeSinceSave) {
        // A note of a server is known by its identifier there.
        const char *id = element.attribute("id").value();
        if (!element || id[0] == '0' || element.attribute(cNotesDetail::kBirth))
            continue;
        element.append_attribute(cNotesDetail::kBirth)
            .set_value(hexText(QRandomGenerator::system()->generate64()).constData());
    }
}

void cNotes::rememberRemoved(const cNote &record, qint64 when)
{
    if (!record.Note)
        return;
    const QByteArray key = mergeKey(record.Note);
    m_overruled.remove(key);
    const History *history = historyOf(key, record.Note);
    if (!history)
        return; // never in the file: no other version holds it
    Removal removal{record.ID, record.Origin, *history, when ? when : QDateTime::currentMSecsSinceEpoch()};
    removal.history.push(cNotesDetail::ownForm(record.Note), History::kNotWritten);
    m_histories.remove(key);
    m_removals.insert(key, std::move(removal));
    m_removalsChanged = true;
}
