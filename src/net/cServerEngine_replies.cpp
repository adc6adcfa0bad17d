// The connection of a run: requests, received frames, replies and the import of delivered notes.
#include "common/LogCategories.h"
#include "common/gText.h"
#include "net/cServerEngine.h"

#include "archive/stores/gArchive.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "net/ServerCrypt.h"
#include "net/ServerErrors.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "shell/gApp.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace {

// Builds request payloads for queued commands and turns received bytes into answered tickets,
// refreshed notes and imported notes. Bytes go from onReadyRead to receive, which cuts them into
// payloads; dispatchPending hands these one by one to DoCommand, and known keys go on to reply.
// Note records gather until the announced count runs out, then importNext works through them over
// several event-loop turns and finishBatch saves the result. While m_importRunning is set,
// dispatchPending takes no payload, so replies that follow a batch act on notes already stored.
// Values on the wire are fields joined by this character.
const QChar kSep(4);
// A part of an imported batch: at most this many notes, and no more once it took this long (the
// event loop, a quit among it, runs between parts).
constexpr int kImportPart = 100;
constexpr qint64 kImportPartMs = 100;
constexpr int kMaxNoteIdDigits = 18; // after the leading "0": the number fits in 64 bits

// What a received text costs while it is held.
qsizetype heldBytes(const QString &text)
{
    // A QString holds two bytes per UTF-16 unit, so a record of 1000 characters counts as 2000
    // bytes towards kMaxBatchBytes, whatever its length was on the wire.
    return text.size() * qsizetype(sizeof(QChar));
}

// Index counts from 0, unlike fieldsOf. A field beyond the end reads as empty, so short values and
// records need no length check at the call.
QString field(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

// The fields first..last (1-based) of the value, each cleaned, joined.
QString fieldsOf(const QStringList &fields, int first, int last)
{
    // The result has a fixed number of fields: missing ones go out empty and surplus ones are
    // dropped. For fields 1 to 3 of "a", "b" this gives "a", "b" and an empty third, so later
    // fields keep their place.
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << gText::gTextWithoutSeparators(field(fields, i - 1));
    return out.join(kSep);
}

// The record with its third field, a moment in UTC ("yyyy-MM-dd HH:mm:ss"), replaced by the text
// convert makes of it. The zero date and a damaged text stay as they came.
template <class Convert> QString withMomentField(const QString &record, Convert convert)
{
    QStringList fields = record.split(kSep);
    // Without a third field there is no moment to convert, and fields[2] below would be out of
    // range.
    if (fields.size() < 3)
        return record;
    const QDateTime utc = gXml::gXmlToMoment(fields.at(2).trimmed(), Qt::UTC);
    if (!utc.isValid())
        return record;
    fields[2] = convert(utc);
    return fields.join(kSep);
}

// Errors without a case of their own share the code 106. onSocketError stores the result only over
// a code below kSocketCodesEnd.
int socketCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError: return ServerErrors::kConnectionDropped;
    case QAbstractSocket::HostNotFoundError: return 103;
    case QAbstractSocket::AddressInUseError: return 105;
    case QAbstractSocket::SocketResourceError: return 108;
    case QAbstractSocket::ConnectionRefusedError: return -3260;
    case QAbstractSocket::SocketTimeoutError: return -3259;
    case QAbstractSocket::NetworkError: return -3250;
    default: return 106;
    }
}

} // namespace

// The profile's version table decides what can be sent: a command without a version there gives an
// empty payload, even though a Send method for it exists. The command is matched in lower case.
QByteArray cServerEngine::requestPayload(const QString &command, const QString &value) const
{
    const QString word = command.toLower();
    if (m_profile.requestVersions.value(word).isEmpty())
        return {};
    const QString user = gText::gTextWithoutSeparators(m_profile.ownName ? m_profile.ownName() : QString());
    // The split comes before any cleaning, because cleaning removes the separator as well; cleaned
    // first, the value would collapse into a single field.
    const QStringList fields = value.split(kSep);
    if (word == QLatin1String("getnotes"))
        return SendGetNotes(user);
    if (word == QLatin1String("putnote"))
        return SendPutNote(user, fields);
    if (word == QLatin1String("deletenote"))
        return SendDeleteNote(user, value);
    if (word == QLatin1String("deleteallnotes"))
        return SendDeleteAllNotes(user);
    if (word == QLatin1String("register"))
        return SendRegister(value);
    if (word == QLatin1String("deleteallloadednotes"))
        return SendDeleteAllLoadedNotes(user);
    if (word == QLatin1String("newpassword"))
        return SendNewPassword(user, value);
    if (word == QLatin1String("newcontact"))
        return SendNewContact(user, value);
    if (word == QLatin1String("changenote"))
        return SendChangeNote(fields);
    if (word == QLatin1String("synchronize"))
        return SendSynchronize(user);
    if (word == QLatin1String("refreshnote"))
        return SendRefreshNote(fields);
    if (word == QLatin1String("putsms"))
        return SendPutSMS(user, fields);
    if (word == QLatin1String("changethemegroup"))
        return SendChangeThemeGroup(fields);
    if (word == QLatin1String("activatesmsvoucher"))
        return SendActivateSMSVoucher(fields);
    return {};
}

// With version "2" in the profile, the word "putnote" gives "putnote:2=" followed by the value, in
// UTF-8. The word has to be the lower-case key of requestVersions, or the version comes out empty.
QByteArray cServerEngine::request(const char *word, const QString &value) const
{
    const QString command = QString::fromLatin1(word);
    return (command + QLatin1Char(':') + m_profile.requestVersions.value(command) + QLatin1Char('=') + value)
        .toUtf8();
}

QByteArray cServerEngine::SendGetNotes(const QString &user) const
{
    const QString again = gPreferences::gPrefAllNotesAgain();
    // The third field is filled when the preference reads "N" and is empty otherwise. Its
    // separator goes out in both cases, so the request keeps three fields.
    return request("getnotes",
                   user + kSep + gText::gTextWithoutSeparators(again) + kSep +
                       (gText::gTextSame(again, QStringLiteral("N"))
                            ? gText::gTextWithoutSeparators(zOrovGlobals::zOrovAlreadyHave(m_profile.origin))
                            : QString()));
}

QByteArray cServerEngine::SendPutNote(const QString &user, const QStringList &fields) const
{
    // Ten fields go out whatever the queued value held: the own name and nine from the value,
    // padded with empty ones.
    return request("putnote", user + kSep + fieldsOf(fields, 1, 9));
}

QByteArray cServerEngine::SendDeleteNote(const QString &user, const QString &value) const
{
    // cleanValue keeps as many fields as the caller queued, where fieldsOf would pad or cut them
    // to a fixed number.
    return request("deletenote", user + kSep + cleanValue(value));
}

QByteArray cServerEngine::SendDeleteAllNotes(const QString &user) const
{
    return request("deleteallnotes", user);
}

QByteArray cServerEngine::SendRegister(const QString &value) const
{
    return request("register", cleanValue(value));
}

QByteArray cServerEngine::SendDeleteAllLoadedNotes(const QString &user) const
{
    return request("deleteallloadednotes", user);
}

QByteArray cServerEngine::SendNewPassword(const QString &user, const QString &value) const
{
    // The name, the separator and the value are encoded as one piece, so no separator shows in the
    // payload until it is decoded. Base64 is plain ASCII, so fromLatin1 loses nothing.
    return request("newpassword", QString::fromLatin1((user + kSep + cleanValue(value)).toUtf8().toBase64()));
}

QByteArray cServerEngine::SendNewContact(const QString &user, const QString &value) const
{
    return request("newcontact", user + kSep + cleanValue(value));
}

// In the seven-field form the queued fields a, b, c, d, e, f go out as a, b, c, d, e, d, f. For
// other profiles changeNoteFields is itself the number of leading fields sent.
QByteArray cServerEngine::SendChangeNote(const QStringList &fields) const
{
    // The sub-server's form carries the category twice: fields 1-5, 4 again, then 6.
    if (m_profile.changeNoteFields == 7)
        return request("changenote", fieldsOf(fields, 1, 5) + kSep + fieldsOf(fields, 4, 4) + kSep +
                                         fieldsOf(fields, 6, 6));
    return request("changenote", fieldsOf(fields, 1, m_profile.changeNoteFields));
}

QByteArray cServerEngine::SendSynchronize(const QString &user) const
{
    return request("synchronize", user);
}

QByteArray cServerEngine::SendRefreshNote(const QStringList &fields) const
{
    // The identifier goes alone, without the own name; further fields of the queued value are
    // dropped.
    return request("refreshnote", fieldsOf(fields, 1, 1));
}

QByteArray cServerEngine::SendPutSMS(const QString &user, const QStringList &fields) const
{
    // Eight fields: the own name, the phone number from the preferences as it stands when the
    // payload is made, and six from the queued value.
    return request("putsms", user + kSep + gText::gTextWithoutSeparators(gPreferences::gPref().GSMNumber) +
                                 kSep + fieldsOf(fields, 1, 6));
}

QByteArray cServerEngine::SendChangeThemeGroup(const QStringList &fields) const
{
    return request("changethemegroup", fieldsOf(fields, 1, 3));
}

QByteArray cServerEngine::SendActivateSMSVoucher(const QStringList &fields) const
{
    return request("activatesmsvoucher", fieldsOf(fields, 1, 3));
}

// ---- what a peer sends ----

bool cServerEngine::serverNoteId(const QString &id)
{
    // Two to nineteen characters: "0" alone and "12" are refused, "012" passes.
    if (id.size() < 2 || id.size() > 1 + kMaxNoteIdDigits || id.at(0) != QLatin1Char('0'))
        return false;
    // Compared with '0' and '9' directly, since QChar::isDigit would also accept the digits of
    // other scripts.
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool cServerEngine::noteRecordForm(const QString &record)
{
    // Counted, not split: a junk record costs no copies.
    const qsizetype fields = record.count(kSep) + 1;
    if (fields < 6 || fields > 10)
        return false;
    // At least five separators were counted above, so neither search can return -1 and the cuts
    // below stay inside the record.
    const qsizetype idEnd = record.indexOf(kSep);
    const qsizetype senderEnd = record.indexOf(kSep, idEnd + 1);
    // A sender with nothing to show is no sender.
    return serverNoteId(record.left(idEnd)) &&
           !gContacts::ContactsSenderName(
                CategoriesGlobals::CategoriesCleanName(record.mid(idEnd + 1, senderEnd - idEnd - 1)))
                .isEmpty();
}

// 100000 passes as it is, 100001 gives -1 and -5 gives 0. Both callers close the connection on -1,
// so a refused count is not stored.
int cServerEngine::peerCount(const QString &value)
{
    const qint32 count = gXml::gXmlToInteger(value);
    if (count < 0)
        return 0;
    return count > kMaxBatchRecords ? -1 : count;
}

bool cServerEngine::wireLogAllowed()
{
    // A timer that was not started is invalid, so the first call opens the window. With 50 frames
    // in one second, 20 lines are written and 30 counted; the first call after that second logs
    // the 30. The count waits for that call, as no timer triggers it.
    if (!m_wireLogWindow.isValid() || m_wireLogWindow.elapsed() >= 1000) {
        if (m_wireLogLeftOut > 0)
            gApp::gAppLogDebug(
                lcNet(), m_profile.connector +
                             QStringLiteral(": %1 more received frames not logged").arg(m_wireLogLeftOut));
        m_wireLogWindow.start();
        m_wireLogLines = 0;
        m_wireLogLeftOut = 0;
    }
    if (m_wireLogLines >= kWireLogLinesPerSecond) {
        ++m_wireLogLeftOut;
        return false;
    }
    ++m_wireLogLines;
    return true;
}

// Note batches, synchronisation batches and refresh replies share this counter. A refused refresh
// in the middle of a batch therefore also reports what the batch had refused so far and starts the
// count again.
void cServerEngine::logRefused()
{
    if (m_refusedRecords == 0)
        return;
    gApp::gAppLogInfo(
        lcNet(), m_profile.connector +
                     QStringLiteral(": refused %1 received records of the wrong form").arg(m_refusedRecords));
    m_refusedRecords = 0;
}

void cServerEngine::closeOverLimit(const QString &what)
{
    gApp::gAppLogInfo(lcNet(), m_profile.connector + QStringLiteral(": ") + what +
                                   QStringLiteral(", connection closed"));
    // Half-gathered batches are dropped. Records already moved to m_importing belong to a complete
    // batch and are still imported.
    Notes.clear();
    SyncNotes.clear();
    m_batchBytes = 0;
    m_syncBatchBytes = 0;
    // Nothing received after the limit is handled.
    m_pendingPayloads.clear();
    m_frames.clear();
    // A code at or above kSocketCodesEnd stays, so closing the connection does not hide a reason
    // recorded earlier.
    if (m_error < ServerErrors::kSocketCodesEnd)
        m_error = ServerErrors::kCommunicationFailed;
    // Comes last because abort() can emit disconnected from inside the call, and slots run by it
    // should find the lists and frames already empty. The pointer is null when bytes were given to
    // receive without a connection.
    if (m_socket)
        m_socket->abort();
}

// The count passed in is taken before the new record is added: with 99999 held one more fits, with
// 100000 it does not. The bytes of a record later refused for its form count too, though it is not
// among the records. On failure closeOverLimit has already reset the total that batchBytes refers
// to.
bool cServerEngine::addToBatch(qint64 &batchBytes, qsizetype records, qsizetype bytes)
{
    batchBytes += bytes;
    if (batchBytes <= kMaxBatchBytes && records < kMaxBatchRecords)
        return true;
    closeOverLimit(QStringLiteral("batch over the size limit"));
    return false;
}

// ---- receiving ----

void cServerEngine::onReadyRead()
{
    gApp::gAppGuard(m_profile.connector + QStringLiteral("/E/DataAvailable"), [this] {
        // While a batch is imported the bytes wait in the socket (its buffer is capped), not here.
        if (!m_socket || m_importRunning)
            return;
        // One read takes at most kReadChunk; dispatchPending plans another when bytes are left
        // over.
        receive(m_socket->read(kReadChunk));
    });
}

bool cServerEngine::receive(const QByteArray &bytes)
{
    QList<QByteArray> payloads;
    // When a frame is too long, complete frames cut from the same bytes are dropped with it, since
    // they were not yet added to m_pendingPayloads. step() still runs, so the run notices the
    // closed connection at once.
    if (!m_frames.feed(bytes, payloads)) {
        closeOverLimit(QStringLiteral("frame over the size limit"));
        step();
        return false;
    }
    m_pendingPayloads.append(payloads);
    dispatchPending();
    return true;
}

// Handling a payload can change the loop's conditions: a completed note batch sets m_importRunning
// and stops it, and closeOverLimit empties the list. finishBatch calls this again for what was
// held back.
void cServerEngine::dispatchPending()
{
    // One pass at a time, never re-entered; frames wait while a batch is being imported.
    while (!m_pendingPayloads.isEmpty() && !m_importRunning)
        DoCommand(m_pendingPayloads.takeFirst());
    // readyRead announces new bytes and is not repeated for those left in the buffer, so without
    // this read they would wait until the peer sent more.
    if (m_pendingPayloads.isEmpty() && !m_importRunning && m_socket && m_socket->bytesAvailable() > 0) {
        // What waited in the socket during an import (or beyond one read) is read on the next turn.
        const quint64 generation = m_generation;
        // The captured generation ties the read to the present run; if another run has begun by
        // then, its socket is left alone.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                onReadyRead();
        });
    }
    // The runner looks at the new state straight away instead of at its next timer tick.
    step();
}

void cServerEngine::onSocketError()
{
    gApp::gAppGuard(m_profile.connector + QStringLiteral("/E/Error"), [this] {
        if (!m_socket)
            return;
        // Read before disconnectFromHost, because that call can end the run and take the socket
        // with it.
        const QAbstractSocket::SocketError error = m_socket->error();
        const quint64 generation = m_generation;
        if (error == QAbstractSocket::RemoteHostClosedError)
            m_socket->disconnectFromHost();
        // The close may have ended the run from inside that call: its code is final then.
        if (generation != m_generation)
            return;
        if (m_error < ServerErrors::kSocketCodesEnd)
            m_error = socketCode(error);
        // Marks an attempt that failed before the connection came up, as distinct from the loss of
        // a working one.
        if (m_phase == Phase::Connecting)
            m_socketGaveUp = true;
        step();
    });
}

void cServerEngine::DoCommand(const QByteArray &payload)
{
    gApp::gAppGuard(m_profile.connector + QStringLiteral("/M/DoCommand"), [&] {
        // A greeting does nothing, so it does not count as activity either; a flood of them costs
        // no more than a look at each.
        if (payload.size() == 5 && qstrnicmp(payload.constData(), "hello", 5) == 0) {
            if (lcNet().isDebugEnabled() && wireLogAllowed())
                gApp::gAppLogDebug(lcNet(),
                                   m_profile.connector + QStringLiteral(": received hello (5 bytes)"));
            return;
        }
        const QString text = QString::fromUtf8(payload);
        // Key and value are split at the first "="; a frame without one has no value.
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // Further "=" characters belong to the value: "note=a=b" gives the key "note" and the
        // value "a=b", so Base64 padding in a record survives.
        const QString key = eq < 0 ? text : text.left(eq);
        const QString value = eq < 0 ? QString() : text.mid(eq + 1);
        // Logs the size and at most 40 characters of the key. The value stays out of the log, as
        // it may hold a note.
        if (lcNet().isDebugEnabled() && wireLogAllowed())
            gApp::gAppLogDebug(lcNet(), m_profile.connector + QStringLiteral(": received ") + key.left(40) +
                                            QStringLiteral(" (") + QString::number(payload.size()) +
                                            QStringLiteral(" bytes)"));
        // An unknown frame does nothing either.
        if (gText::gTextSame(key, QStringLiteral("hello")))
            return;
        if (gText::gTextSame(key, QStringLiteral("error"))) {
            m_lastTick.start();
            m_error = gXml::gXmlToInteger(value);
            // The refused command is answered here; a later reply of the same word belongs to a
            // later command.
            for (qsizetype i = 0; i < m_written.size(); ++i) {
                // Matched by ticket and not by word, because an error frame does not name its
                // command and several written commands may share one word.
                if (m_written.at(i).ticket == m_currentTicket) {
                    m_written.removeAt(i);
                    break;
                }
            }
            answer(m_currentTicket, false, m_error);
            // Queued as a command of its own, so the run closes through its normal command path
            // and not from inside this handler.
            putInternal(QStringLiteral("disconnect"), QString());
            m_command = QStringLiteral("ok");
            return;
        }
        const QString lowerKey = key.toLower();
        // Keys outside the profile's table neither count as activity nor touch m_command, so they
        // cannot keep a run open.
        if (!m_profile.replyKeys.contains(lowerKey))
            return;
        // The idle clock restarts when the reply did something for the run; a stray "putnote=ok"
        // with nothing waiting does not prolong it.
        if (reply(lowerKey, value))
            m_lastTick.start();
        // Set even when the server refused the request: the outcome itself is in the flag and the
        // ticket's answer. Login and credits replies are left out because they answer no command
        // from the queue.
        if (lowerKey != m_profile.loginKey && lowerKey != m_profile.creditsKey)
            m_command = QStringLiteral("ok");
    });
}

bool cServerEngine::reply(const QString &key, const QString &value)
{
    // The profile maps the key on the wire to the engine's own command word, so servers with
    // different reply keys share the handlers below.
    const QString command = m_profile.replyKeys.value(key);
    const bool ok = gText::gTextSame(value, QStringLiteral("ok"));
    if (command == QLatin1String("login"))
        return ReceiveCommand_login(value);
    if (command == QLatin1String("smscredits"))
        return ReceiveCommand_smscredits(value);
    if (command == QLatin1String("notecount"))
        return ReceiveCommand_notecount(value);
    if (command == QLatin1String("note"))
        return ReceiveCommand_note(value);
    if (command == QLatin1String("syncnotecount"))
        return ReceiveCommand_syncnotecount(value);
    if (command == QLatin1String("syncnote"))
        return ReceiveCommand_syncnote(value);
    if (command == QLatin1String("refreshnote"))
        return ReceiveCommand_refreshnote(value);
    // The commands whose whole answer is "ok" or something else. Anything else sets the flag to
    // false and answers the ticket with false and code 0.
    static const QHash<QString, Flag> flags = {
        {QStringLiteral("register"), OKRegister},
        {QStringLiteral("newpassword"), OKNewPassword},
        {QStringLiteral("newcontact"), OKNewContact},
        {QStringLiteral("putnote"), OKPutNote},
        {QStringLiteral("putsms"), OKPutSMS},
        {QStringLiteral("activatesmsvoucher"), OKActivateSMSVoucher},
        {QStringLiteral("changenote"), OKChangeNote},
        {QStringLiteral("changethemegroup"), OKChangeThemeGroup},
        {QStringLiteral("deletenote"), OKDeleteNote},
        {QStringLiteral("deleteallnotes"), OKDeleteAllNotes},
        {QStringLiteral("deleteallloadednotes"), OKDeleteAllLoadedNotes},
    };
    const auto found = flags.find(command);
    if (found == flags.end())
        return false;
    // The flag is set whether or not a written command waits for this reply; the return value
    // tells the two cases apart.
    m_flags[found.value()] = ok;
    return answerWritten(command, ok);
}

bool cServerEngine::answerWritten(const QString &word, bool result)
{
    for (qsizetype i = 0; i < m_written.size(); ++i) {
        if (m_written.at(i).command == word) {
            // The entry leaves the list before answer runs, so code that reacts to the answer no
            // longer finds it there. With two putnote commands written, each reply settles one of
            // them, the older first.
            answer(m_written.takeAt(i).ticket, result, 0);
            return true;
        }
    }
    return false;
}

bool cServerEngine::ReceiveCommand_login(const QString &value)
{
    // Outside LoginWait a login reply still sets the flag, but it does not count as activity.
    const bool awaited = m_phase == Phase::LoginWait;
    m_flags[OKLogin] = gText::gTextSame(value, QStringLiteral("ok"));
    // Set for a refusal too, which separates a server that said no from one that did not answer.
    m_loginAnswered = true;
    NoteCount = 0;
    return awaited;
}

bool cServerEngine::ReceiveCommand_smscredits(const QString &value)
{
    gPreferences::gPref().SMSCredits = gXml::gXmlToDouble(value);
    // Nothing in the run waits for the balance, so receiving it does not keep an idle run open.
    return false;
}

bool cServerEngine::ReceiveCommand_notecount(const QString &value)
{
    const int count = peerCount(value);
    if (count < 0) {
        closeOverLimit(QStringLiteral("note count over the batch limit"));
        return false;
    }
    // The getnotes ticket is answered as soon as the count arrives, before any record. Its success
    // means the server replied, not that notes were imported.
    NoteCount = count;
    return answerWritten(QStringLiteral("getnotes"), true);
}

bool cServerEngine::ReceiveCommand_note(const QString &value)
{
    // Checked before the record is kept. On failure the connection is closed and the gathered
    // records are gone, so nothing more may be done with this one.
    if (!addToBatch(m_batchBytes, Notes.size(), heldBytes(value)))
        return false;
    const bool taken = noteRecordForm(value);
    if (taken)
        Notes.append(value);
    else
        ++m_refusedRecords;
    // Never below -1: a stream of records nobody announced cannot wrap the count round.
    NoteCount = std::max(NoteCount - 1, -1);
    // After a count of 3 the records bring it to 2, 1 and 0, and the third closes the batch.
    // Refused records count down as well, or the batch would wait for one that does not come. An
    // unannounced record brings the count to -1 and forms a batch of one.
    if (NoteCount > 0)
        return taken;
    // The batch is complete: it leaves the connection and is imported one record per pass.
    logRefused();
    m_batchBytes = 0;
    // With every record refused no import starts, so finishBatch does not run and no deletion is
    // requested.
    if (Notes.isEmpty())
        return taken;
    // The exchange leaves Notes empty for the next batch. If an import is already under way, the
    // records join it and share its m_batchClean.
    m_importing.append(std::exchange(Notes, {}));
    if (!m_importRunning) {
        m_importRunning = true;
        m_batchClean = true;
        QTimer::singleShot(0, this, [this] { importNext(); });
    }
    return true;
}

bool cServerEngine::ReceiveCommand_syncnotecount(const QString &value)
{
    const int count = peerCount(value);
    if (count < 0) {
        closeOverLimit(QStringLiteral("synchronisation count over the batch limit"));
        return false;
    }
    // As with notecount, the request's ticket is answered on the count and not once the entries
    // are handled.
    SyncNoteCount = count;
    return answerWritten(QStringLiteral("synchronize"), true);
}

bool cServerEngine::ReceiveCommand_syncnote(const QString &value)
{
    if (!addToBatch(m_syncBatchBytes, SyncNotes.size(), heldBytes(value)))
        return false;
    // Just the identifier is checked; iServerSyncNote reads missing later fields as empty.
    const bool taken = serverNoteId(value.section(kSep, 0, 0));
    if (taken)
        SyncNotes.append(value);
    else
        ++m_refusedRecords;
    SyncNoteCount = std::max(SyncNoteCount - 1, -1);
    if (SyncNoteCount > 0)
        return taken;
    logRefused();
    m_syncBatchBytes = 0;
    // Handled within this call, unlike notes: an entry restyles a held note or queues a command.
    // The refresh afterwards runs once for the whole list.
    for (const QString &entry : std::exchange(SyncNotes, {}))
        iServerSyncNote(entry);
    zOrovGlobals::zOrovDoRefresh();
    return true;
}

bool cServerEngine::ReceiveCommand_refreshnote(const QString &value)
{
    const QString id = value.section(kSep, 0, 0);
    // At most seven fields, that is six separators, where a delivered note may have up to ten.
    if (serverNoteId(id) && value.count(kSep) < 7) {
        // Restarted here as well, because an update that no request waits for makes this method
        // return false, and DoCommand would then not count it as activity.
        m_lastTick.start();
        refreshHeldNote(value);
    } else {
        ++m_refusedRecords;
        logRefused();
    }
    // The request is answered whatever the record held.
    m_flags[OKRefreshNote] = true;
    return answerWritten(QStringLiteral("refreshnote"), true);
}

void cServerEngine::refreshHeldNote(const QString &value)
{
    // Only a note that came from this server may be rewritten by it (the origin is part of the match).
    const QString record = m_profile.refreshOffsetAtMoment
                               ? completeRefreshNoteAtMoment(value)
                               : iServerCompleteRefreshNote(value, m_secondsFromGMT);
    zOrovGlobals::zOrovSynchronizeOne(record, m_profile.origin);
    zOrovGlobals::zOrovSave();
    zOrovGlobals::zOrovPosition(true);
}

// ---- import ----

void cServerEngine::importNext()
{
    gApp::gAppGuard(m_profile.connector + QStringLiteral("/M/ReceiveCommand_note"), [this] {
        if (m_importing.isEmpty()) {
            finishBatch();
            return;
        }
        // An import brings no traffic, so without this a long one would look like an idle
        // connection.
        m_lastTick.start();
        // A part of the batch at a time, its windows opened together as start-up opens them; the
        // event loop runs between parts.
        QElapsedTimer part;
        part.start();
        m_soundNewNotes = true;
        {
            // Lives for this inner block, so its destructor runs before the sound flag is cleared
            // and the next part is planned.
            const zOrovGlobals::ReceivedTogether together;
            // The time is checked between notes, so one slow note can carry a part past its 100
            // ms.
            for (int taken = 0;
                 !m_importing.isEmpty() && taken < kImportPart && part.elapsed() < kImportPartMs; ++taken) {
                // One note that fails or cannot be read marks the whole batch, because
                // deleteallloadednotes names no single notes. The rest is still imported.
                if (!iServerOpenWindow(m_importing.takeFirst()))
                    m_batchClean = false;
            }
        }
        m_soundNewNotes = false;
        QTimer::singleShot(0, this, [this] { importNext(); });
    });
}

void cServerEngine::finishBatch()
{
    // Cleared first, since the dispatchPending at the end does nothing while it is set.
    m_importRunning = false;
    m_lastTick.start();
    // The server's copy is the only one until the notes file holds the batch.
    cNotes *notes = zOrovGlobals::iNotes();
    // False without a note store as well as after a failed save; deleteallloadednotes is then not
    // queued.
    const bool written = notes && zOrovGlobals::zOrovSaveStore(*notes).ok();
    zOrovGlobals::zOrovSetCategory();
    // Restarted after the save too, so time spent writing a large file does not count as idle.
    m_lastTick.start();
    const cPreferences &prefs = gPreferences::gPref();
    if (prefs.NotifyNewServer) {
        gApp::gAppNotifyAlive(QString());
        if (prefs.NotifyNewServerSound != gApp::gAppLocalizeGet(QStringLiteral("Not in use")))
            gSND::PlaySystemSound(prefs.NotifyNewServerSound);
    }
    // The server keeps its copy unless every note of the batch is readable here (or refused).
    if (prefs.DeleteAfterLoad && m_batchClean && written)
        putInternal(QStringLiteral("deleteallloadednotes"), QString());
    m_batchClean = true;
    // Takes up the payloads held back during the import and the bytes left in the socket. It
    // stands last because one of those payloads may complete a batch and start the next import.
    dispatchPending();
}

// The same identifier under another origin does not count as held, as two servers may number their
// notes alike. Without a note store nothing is held.
bool cServerEngine::heldWithOrigin(const QString &id, const QString &origin)
{
    cNotes *notes = zOrovGlobals::iNotes();
    if (!notes)
        return false;
    return notes->GetNote(id, origin) != nullptr;
}

bool cServerEngine::iServerOpenWindow(const QString &record)
{
    // Stays false on every early return but the blacklist one. A note that was stored but could
    // not be decoded also ends as false, so the server is not asked to delete its copy.
    bool clean = false;
    gApp::gAppGuard(m_profile.module + QStringLiteral("/M/iServerOpenWindow"), [&] {
        const QStringList fields = record.split(kSep);
        if (!noteRecordForm(record))
            return;
        zOrovGlobals::Received note;
        note.transport = m_profile.transport;
        note.origin = m_profile.origin;
        // Fields from index 6 on may be missing and then read as empty; those at index 2 and 4 are
        // not used here.
        note.id = field(fields, 0);
        note.sender = gContacts::ContactsSenderName(CategoriesGlobals::CategoriesCleanName(field(fields, 1)));
        note.dateCreated = CategoriesGlobals::CategoriesCleanName(field(fields, 3));
        note.theme = CategoriesGlobals::CategoriesCleanName(field(fields, 6));
        note.category = CategoriesGlobals::CategoriesCleanName(field(fields, 7));
        // Taken as it came, without the name cleaning given to the theme and category beside it.
        note.packedTheme = field(fields, 8);
        note.alarm = CategoriesGlobals::CategoriesCleanName(field(fields, 9).trimmed());
        note.onServer = true;

        const QString ownName = m_profile.ownName ? m_profile.ownName() : QString();
        bool readable = false;
        // Decoding depends on both names, the sender in its cleaned form and the own name. Whether
        // it worked comes back in readable and decides the result at the end.
        note.text = ServerCrypt::decode(field(fields, 5), note.sender, ownName, &readable);
        const QStringList parts = note.text.split(QLatin1Char('@'));
        // A text such as "x@DELIVERYREPORTOFLOCALNOTEID@12" splits into three parts: the second
        // marks it as a report, and the third, "12", is looked up to replace the text.
        if (parts.size() > 2 && gText::gTextSame(parts.at(1), QStringLiteral("DELIVERYREPORTOFLOCALNOTEID")))
            note.text = QStringLiteral("Delivery report of:\n\n") +
                        gArchive::gArchiveGetInfoDeliveryReport(parts.at(2));

        // The batch's end writes the notes file.
        const zOrovGlobals::ReceiveResult received = zOrovGlobals::zOrovReceive(note);
        using Status = zOrovGlobals::ReceiveResult::Status;
        if (received.status == Status::Refused) {
            clean = true; // refused by the blacklist: nothing to keep on the server either
            return;
        }
        if (received.status == Status::Failed)
            return;

        // Restyled here: the server learns the theme and category the note got.
        const bool own = gText::gTextSame(note.sender, ownName);
        const QString contact = gContacts::ContactsSenderContact(note.sender);
        // A category that is not accepted from the contact counts for every sender; a theme that
        // is not accepted is overlooked when the note comes from the own name.
        const bool restyled = !gContacts::ContactsGetAcceptCategory(contact) ||
                              (!own && !gContacts::ContactsGetAcceptTheme(contact));
        if (restyled)
            putInternal(QStringLiteral("changethemegroup"),
                        received.id + kSep + received.theme + kSep + received.category);
        // The theme change above is queued even for an unreadable note, since it depends on the
        // note being stored and not on its text.
        clean = readable;
    });
    return clean;
}

void cServerEngine::iServerSyncNote(const QString &entry)
{
    gApp::gAppGuard(m_profile.module + QStringLiteral("/M/iServerSyncNote"), [&] {
        const QString id = entry.section(kSep, 0, 0);
        // Synchronisation updates notes that are held and does not bring in missing ones.
        if (!heldWithOrigin(id, m_profile.origin))
            return;
        // An equal checksum means the content matches, so the theme and category in the entry are
        // applied without another request. Profiles that do not compare checksums go on to a
        // refresh for each held note.
        if (m_profile.syncComparesChecksum &&
            entry.section(kSep, 1, 1) == zOrovGlobals::zOrovCRCGet(id, m_profile.origin)) {
            zOrovGlobals::zOrovSynchronizeThemeGroup(id, entry.section(kSep, 2, 2), entry.section(kSep, 3, 3),
                                                     m_profile.origin);
            return;
        }
        // Fetches the whole record again; its reply arrives later in ReceiveCommand_refreshnote.
        putInternal(QStringLiteral("refreshnote"), id);
    });
}

QString cServerEngine::completeRefreshNoteAtMoment(const QString &record)
{
    // The offset follows the record's own moment, so a summer note read in winter keeps summer
    // time, where iServerCompleteRefreshNote applies one offset to all records.
    return withMomentField(record, [](const QDateTime &utc) { return gXml::gXmlFromDate(utc); });
}

QString cServerEngine::iServerCompleteRefreshNote(const QString &record, int secondsFromGMT)
{
    if (record.isEmpty())
        return QString();
    // The shifted UTC clock reads as the local one.
    return withMomentField(record, [secondsFromGMT](const QDateTime &utc) {
        // With 7200 seconds, 23:30 becomes 01:30 on the next day. Formatting as UTC keeps the
        // computer's own zone from shifting the time a second time.
        return gXml::gXmlFromDate(utc.addSecs(secondsFromGMT), Qt::UTC);
    });
}
