/*
 * Checks the conversions between stored XML text and booleans, numbers, colours, dates and paths,
 * then the loading and saving of whole documents and the alert shown for a failure. Many cases are
 * table driven: a slot ending in _data fills the rows, and Qt Test runs the slot of the same name
 * once per row, which fetches its columns by name. Dates are checked both as text and as the
 * TotalSeconds count, and the two have to stand for the same moment. The clockChanges and moments
 * cases pin a time zone first, because their expected values hold only in that zone.
 */
#include "QuilletTest.h"

#include "common/TotalSeconds.h"
#include "common/gWindow.h"
#include "common/gXml.h"

#include <QTimeZone>

#include <pugixml.hpp>

using namespace QuilletTest;
using namespace gXml;

class tst_gxml : public QObject
{
    Q_OBJECT

private slots:
    void toBoolean_data();
    void toBoolean();
    void booleanTextsReadBack();
    void toInteger_data();
    void toInteger();
    void doubles_data();
    void doubles();
    void toColor_data();
    void toColor();
    void dateRoundTrip_data();
    void dateRoundTrip();
    void zeroDate_data();
    void zeroDate();
    void totalSeconds();
    void clockChanges_data();
    void clockChanges();
    void moments_data();
    void moments();
    void folderItems();
    void cleanup();
    void writerDropsInvalidCharacters();
    void loadFailures();
    void alerts_data();
    void alerts();
};

// The whole text has to match, in either letter case: "TRUE" counts, but "yes" and "01" do not,
// although they begin with or contain an accepted text. Blanks are not trimmed, and what is not
// recognised reads as false.
void tst_gxml::toBoolean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("True") << "True" << true;
    QTest::newRow("one") << "1" << true;
    QTest::newRow("small-y") << "y" << true;
    QTest::newRow("capitals") << "TRUE" << true;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("zero-one") << "01" << false;
    QTest::newRow("leading-blank") << " True" << false;
    QTest::newRow("trailing-blank") << "True " << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("N") << "N" << false;
}

void tst_gxml::toBoolean()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(gXmlToBoolean(text), expected);
}

// There are two ways to write a boolean, and one reader has to take both. The loop alone would
// still pass if a writer changed its wording, so one exact text of each is checked after it.
void tst_gxml::booleanTextsReadBack()
{
    for (bool value : {false, true}) {
        QCOMPARE(gXmlToBoolean(gXmlFromBoolean(value)), value);
        QCOMPARE(gXmlToBoolean(gBoolean2YN(value)), value);
    }
    QCOMPARE(gXmlFromBoolean(true), QString("True"));
    QCOMPARE(gBoolean2YN(false), QString("N"));
}

// Reading stops at the first character that does not fit a whole number and keeps what came
// before: "1e3" gives 1 and "-7.9" gives -7, cut toward zero rather than rounded. A text without
// leading digits gives 0.
void tst_gxml::toInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "42" << 42;
    QTest::newRow("negative") << "-17" << -17;
    QTest::newRow("trailing-letters") << "12abc" << 12;
    QTest::newRow("letters-first") << "abc" << 0;
    QTest::newRow("no-exponent") << "1e3" << 1;
    QTest::newRow("fraction-dropped") << "-7.9" << -7;
    // Values beyond the int range stop at its limits instead of wrapping round.
    QTest::newRow("saturated-high") << "99999999999" << 2147483647;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would have a wider type.
    QTest::newRow("saturated-low") << "-99999999999" << int(-2147483647 - 1);
    QTest::newRow("empty") << "" << 0;
}

void tst_gxml::toInteger()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(gXmlToInteger(text), expected);
}

void tst_gxml::doubles_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("fraction") << 12.5;
    // This row and the next are where a general number format such as "%g" would switch to an
    // exponent.
    QTest::newRow("tiny") << 0.000001;
    QTest::newRow("large") << 123456789012.25;
    QTest::newRow("negative") << -3.75;
    // A third has no finite decimal form, so the text must carry enough digits to read back as
    // equal.
    QTest::newRow("third") << 1.0 / 3.0;
}

void tst_gxml::doubles()
{
    QFETCH(double, value);
    const QString text = gXmlFromDouble(value);
    // The text itself is the failure message, so a stray exponent can be seen in the log.
    QVERIFY2(!text.contains('e') && !text.contains('E'), qPrintable(text));
    // QCOMPARE compares doubles with a relative tolerance, so this does not demand equality to the
    // last bit.
    QCOMPARE(gXmlToDouble(text), value);
}

// Missing fields count as 0, fields after the third are ignored, and each value is held within 0
// to 255: "300,-4,12" becomes 255, 0, 12.
void tst_gxml::toColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("three") << "255,128,0" << QColor(255, 128, 0);
    QTest::newRow("two-fields") << "10,20" << QColor(10, 20, 0);
    QTest::newRow("four-fields") << "1,2,3,4" << QColor(1, 2, 3);
    // An empty text gives real black, which QCOMPARE tells apart from an invalid QColor.
    QTest::newRow("no-fields") << "" << QColor(0, 0, 0);
    QTest::newRow("clamped") << "300,-4,12" << QColor(255, 0, 12);
}

void tst_gxml::toColor()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    QCOMPARE(gXmlToColor(text), expected);
    QCOMPARE(gXmlFromColor(QColor(Qt::white)), QString("255,255,255"));
}

// One date lies in each half of the year, so that in a zone with summer time a fixed offset would
// break one of them. The summer row is the last second of its day, where a shift forward would
// also change the date.
void tst_gxml::dateRoundTrip_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::newRow("winter") << QDateTime(QDate(2009, 1, 15), QTime(8, 5, 9), Qt::LocalTime);
    QTest::newRow("summer") << QDateTime(QDate(2009, 7, 15), QTime(23, 59, 59), Qt::LocalTime);
}

void tst_gxml::dateRoundTrip()
{
    QFETCH(QDateTime, value);
    const QString text = gXmlFromDate(value);
    QCOMPARE(text, value.toString("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(gXmlToDate(text), value);
}

void tst_gxml::zeroDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("zero-text") << "0000-00-00 00:00:00";
    QTest::newRow("empty") << "";
    // One second before the origin of the count, which is the start of 1904. It reads as zero, not
    // as -1.
    QTest::newRow("1903") << "1903-12-31 23:59:59";
    QTest::newRow("month-13") << "2009-13-01 10:00:00";
    // A date of the right shape that the calendar lacks is refused, not carried over into March.
    QTest::newRow("february-30") << "2009-02-30 10:00:00";
}

// Unusable texts have to end in the same two results: a count of 0 and the all-zero text when
// written again. What kind of QDateTime lies between is left open here.
void tst_gxml::zeroDate()
{
    QFETCH(QString, text);
    const QDateTime date = gXmlToDate(text);
    QCOMPARE(TotalSeconds::fromDateTime(date), 0);
    QCOMPARE(gXmlFromDate(date), QString("0000-00-00 00:00:00"));
}

void tst_gxml::totalSeconds()
{
    QCOMPARE(TotalSeconds::fromDateTime(TotalSeconds::origin()), 0);
    // One day and one second after the origin: 86400 + 1 = 86401.
    QCOMPARE(TotalSeconds::fromDateTime(QDateTime(QDate(1904, 1, 2), QTime(0, 0, 1), Qt::LocalTime)), 86401);
    // The count follows the wall clock, so a day across a daylight-saving change is 86400 seconds.
    const QDateTime before(QDate(2009, 3, 28), QTime(12, 0), Qt::LocalTime);
    const QDateTime after(QDate(2009, 3, 29), QTime(12, 0), Qt::LocalTime);
    // Where the clocks go forward on 29 March 2009 only 23 hours, 82800 seconds, pass between
    // these two noons, yet the count must still grow by 86400.
    QCOMPARE(TotalSeconds::fromDateTime(after) - TotalSeconds::fromDateTime(before), 86400);
    const qint64 count = TotalSeconds::fromDateTime(before);
    QCOMPARE(TotalSeconds::toDateTime(count), before);
    // Separators are not looked at.
    QCOMPARE(gXmlToDate("2009/03/28x12.00.00"), before);
}

// A stored time the clock skips (spring forward) reads as the moment it rings, moved forward by the
// gap; a time it shows twice (fall back) as its first occurrence. The text written back is the
// moment's own.
void tst_gxml::clockChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<int>("offset"); // seconds ahead of UTC at that moment
    // Berlin jumps from 02:00 to 03:00 that night, so 02:30 moves on by the hour to 03:30, already
    // two hours ahead of UTC.
    QTest::newRow("berlin-gap") << QByteArray("Europe/Berlin") << "2024-03-31 02:30:00"
                                << "2024-03-31 03:30:00" << 7200;
    // The first second of the gap is itself skipped. The row after it is the last second before
    // the gap, still at 3600.
    QTest::newRow("berlin-gap-start") << QByteArray("Europe/Berlin") << "2024-03-31 02:00:00"
                                      << "2024-03-31 03:00:00" << 7200;
    QTest::newRow("berlin-before-gap") << QByteArray("Europe/Berlin") << "2024-03-31 01:59:59"
                                       << "2024-03-31 01:59:59" << 3600;
    // 02:30 comes twice that night, first at 7200 and then at 3600. The offset column tells which
    // of the two was chosen, since the text is the same for both.
    QTest::newRow("berlin-overlap-first") << QByteArray("Europe/Berlin") << "2024-10-27 02:30:00"
                                          << "2024-10-27 02:30:00" << 7200;
    QTest::newRow("berlin-after-overlap") << QByteArray("Europe/Berlin") << "2024-10-27 03:00:00"
                                          << "2024-10-27 03:00:00" << 3600;
    // A zone behind UTC, to catch a gap correction with the wrong sign: the offset goes from
    // -18000 to -14400.
    QTest::newRow("new-york-gap") << QByteArray("America/New_York") << "2024-03-10 02:30:00"
                                  << "2024-03-10 03:30:00" << -14400;
    QTest::newRow("new-york-overlap-first") << QByteArray("America/New_York") << "2024-11-03 01:30:00"
                                            << "2024-11-03 01:30:00" << -14400;
    // The same text as the first row, in a zone without a gap, so it must stay as it is.
    QTest::newRow("utc") << QByteArray("UTC") << "2024-03-31 02:30:00"
                         << "2024-03-31 02:30:00" << 0;
}

void tst_gxml::clockChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, stored);
    QFETCH(QString, readBack);
    QFETCH(int, offset);
    // Pinned before the first conversion, because the offsets in the rows hold only for the row's
    // zone.
    const PinnedZone pinned(zone);
    const QDateTime read = gXmlToDate(stored);
    QVERIFY(read.isValid());
    QCOMPARE(read.offsetFromUtc(), offset);
    QCOMPARE(gXmlFromDate(read), readBack);
    // A second pass must change nothing: 03:30 is no longer in the gap, so it is not moved again.
    QCOMPARE(gXmlToDate(readBack), read);
    // A moment from outside reads the same; so does the same clock in a named zone.
    QCOMPARE(gXmlToMoment(stored), read);
    // Compared as seconds since the epoch, which does not depend on the time spec either value
    // carries.
    const QDateTime inZone = gXmlToDate(stored, QTimeZone(zone));
    QCOMPARE(inZone.toSecsSinceEpoch(), read.toSecsSinceEpoch());
    // The count and the text for the user stand for the same moment.
    const qint64 count = TotalSeconds::fromDateTime(read);
    QCOMPARE(TotalSeconds::toDateTime(count), read);
    QCOMPARE(gWindow::gDate2Local(stored, 99), QString::number(count));
    // The hour comes from the moment, not from the stored text: for berlin-gap it is 3, not 2.
    QCOMPARE(gWindow::gDate2Local(stored, 33), QString::number(read.time().hour()));
}

// gXmlToMoment is stricter than gXmlToDate: it refuses slashes, which gXmlToDate reads past.
void tst_gxml::moments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utc");
    QTest::addColumn<QString>("expected"); // the moment's text on the clock asked for; empty: none
    QTest::newRow("moment") << "2011-05-04 17:30:00" << false << "2011-05-04 17:30:00";
    QTest::newRow("gap-moves-on") << "2024-03-31 02:30:00" << false << "2024-03-31 03:30:00";
    // Berlin skips this time, but on the UTC clock it exists and must not be moved.
    QTest::newRow("utc-clock-in-local-gap") << "2024-03-31 02:30:00" << true << "2024-03-31 02:30:00";
    QTest::newRow("zero-date") << "0000-00-00 00:00:00" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("1903") << "1903-12-31 23:59:59" << false << "";
    QTest::newRow("no-seconds") << "2011-05-04 17:30" << false << "";
    QTest::newRow("slashes") << "2011/05/04 17:30:00" << false << "";
    // The trailing blank brings this text to 19 characters, the length of a correct one, so a
    // check of the length alone would let it through.
    QTest::newRow("one-digit-month") << "2011-5-04 17:30:00 " << false << "";
    QTest::newRow("month-13") << "2011-13-04 17:30:00" << false << "";
    // Hour 24 is refused instead of being taken as midnight of the next day.
    QTest::newRow("hour-24") << "2011-05-04 24:00:00" << false << "";
    QTest::newRow("tomorrow") << "tomorrow" << false << "";
}

void tst_gxml::moments()
{
    QFETCH(QString, text);
    QFETCH(bool, utc);
    QFETCH(QString, expected);
    const PinnedZone pinned("Europe/Berlin");
    // The same clock is used for reading here and for writing below; mixing them would shift the
    // text by Berlin's offset.
    const QDateTime moment = gXmlToMoment(text, utc ? Qt::UTC : Qt::LocalTime);
    QCOMPARE(moment.isValid(), !expected.isEmpty());
    if (moment.isValid())
        QCOMPARE(gXmlFromDate(moment, utc ? Qt::UTC : Qt::LocalTime), expected);
}

// A path with colons gives an empty result, while an absolute path comes back with its ".."
// resolved. An empty path stays empty in both directions.
void tst_gxml::folderItems()
{
    QCOMPARE(gXmlFromFolderItem(QString()), QString());
    QCOMPARE(gXmlToFolderItem(QString()), QString());
    QCOMPARE(gXmlToFolderItem("Macintosh HD:Users:ann:"), QString());
    QCOMPARE(gXmlToFolderItem("/home/ann/../ann/Notes"), QString("/home/ann/Notes"));
}

// gXmlCleanup removes control characters but keeps 9 to 13. gXmlStripInvalid also removes 11 and
// 12, which XML 1.0 does not allow.
void tst_gxml::cleanup()
{
    QCOMPARE(gXmlCleanup(QString("a") + QChar(7) + "b"), QString("ab"));
    const QString kept = QString("\t\n") + QChar(11) + QChar(12) + "\r x";
    QCOMPARE(gXmlCleanup(kept), kept);
    // The null character is built as a QChar because inside a plain string literal it would end
    // the text.
    QCOMPARE(gXmlCleanup(QString(QChar(0)) + "a" + QChar(31)), QString("a"));
    QCOMPARE(gXmlCleanup("plain text"), QString("plain text"));
    QCOMPARE(gXmlStripInvalid(kept), QString("\t\n\r x"));
}

void tst_gxml::writerDropsInvalidCharacters()
{
    pugi::xml_document doc;
    pugi::xml_node root = gXmlAppendElement(doc, "root");
    // Characters 11, 12 and 2 are all invalid in XML. They go into the tree unchanged and are
    // dropped only on the way to the file.
    const QString value = QString("line") + QChar(11) + "feed" + QChar(12) + QChar(2) + "end";
    gXmlAppendTextElement(root, "text", value);
    gXmlSetAttribute(root, "attr", value);
    const QString path = home().path() + "/vtff.xml";
    gXmlSaveFile(doc, path);

    pugi::xml_document back;
    gXmlLoadFile(back, path);
    QCOMPARE(fromPugi(back.document_element().child("text").text().get()), QString("linefeedend"));
    // Asked for in capitals although it was written as "attr": the lookup ignores letter case.
    QCOMPARE(gXmlAttribute(back.document_element(), "ATTR"), QString("linefeedend"));
    // The document in memory is left as it was.
    QCOMPARE(fromPugi(root.child("text").text().get()), value);
}

// A file that cannot be read is a Reader failure, a text that cannot be parsed a Document failure.
// QFAIL ends the slot, so a load that does not throw cannot pass unnoticed.
void tst_gxml::loadFailures()
{
    pugi::xml_document doc;
    try {
        gXmlLoadFile(doc, home().path() + "/missing.xml");
        QFAIL("a missing file loaded");
    } catch (const XmlFailure &failure) {
        QCOMPARE(failure.kind(), XmlFailure::Kind::Reader);
    }
    try {
        gXmlLoadText(doc, "<root><open></root>");
        QFAIL("a broken text loaded");
    } catch (const XmlFailure &failure) {
        QCOMPARE(failure.kind(), XmlFailure::Kind::Document);
        QVERIFY(failure.ErrorNumber() != 0);
        QVERIFY(!failure.Message().isEmpty());
    }
    try {
        // An empty text is a failure too, not an empty document.
        gXmlLoadText(doc, "");
        QFAIL("an empty text loaded");
    } catch (const XmlFailure &failure) {
        QCOMPARE(failure.kind(), XmlFailure::Kind::Document);
    }
}

// Only the exception name at the start of the message depends on the kind; the number and the
// place follow it unchanged. The kind travels as an int and is cast back in alerts.
void tst_gxml::alerts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("document") << int(XmlFailure::Kind::Document) << "XmlException Error 4 cPreferences/Load";
    QTest::newRow("dom") << int(XmlFailure::Kind::Dom) << "XmlDomException Error 4 cPreferences/Load";
    QTest::newRow("reader") << int(XmlFailure::Kind::Reader)
                            << "XmlReaderException Error 4 cPreferences/Load";
}

void tst_gxml::alerts()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    // Set up before the alert is raised, since all the checks read from it.
    AlertSink sink;
    gXmlAlert(XmlFailure(XmlFailure::Kind(kind), 4, "what went wrong"), "cPreferences/Load");
    QCOMPARE(sink.count(), 1);
    QCOMPARE(sink.alerts().at(0).message, message);
    QCOMPARE(sink.alerts().at(0).explanation, QString("what went wrong"));
    QCOMPARE(sink.alerts().at(0).buttons, QStringList{"OK"});
    QCOMPARE(sink.alerts().at(0).icon, gAlert::Icon::Warning);
}

// The class with Q_OBJECT is defined in this .cpp file, so the moc output is included after it.
QUILLET_TEST_MAIN(tst_gxml)
#include "tst_gxml.moc"
