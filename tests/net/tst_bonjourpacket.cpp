/*
 * Checks the XML packet in which a note travels between peers, in memory and without a network.
 * Packets are built with Load and read out as bytes with Xml2Packet, or filled from received bytes
 * with Packet2Xml and read through the getters; some tests join both directions into a round trip.
 * The static helpers that judge a peer's answer and an alarm text are checked on their own. The
 * table-driven tests take their rows from the matching _data slots, and each test builds its own
 * packets, so no order of calls between tests matters.
 */
#include "QuilletTest.h"

#include "net/cBonjourPacket.h"

using namespace QuilletTest;

namespace {

// Puts the given elements into one root element without adding any white space, because several
// tests compare the result byte for byte.
QByteArray request(const QByteArray &inside)
{
    return "<root>" + inside + "</root>";
}

// A request with all seven elements, in the order Xml2Packet writes them. Its note, aGk=, is "hi"
// in Base64, which is why the rows below expect that text.
const QByteArray kWhole =
    request("<name>alice</name><category>Work</category><theme>Yellow</theme>"
            "<priority>2</priority><note>aGk=</note><themeattributes>PACK</themeattributes>"
            "<alarm>2011-05-04 17:30:00</alarm>");

} // namespace

class tst_BonjourPacket : public QObject
{
    Q_OBJECT

private slots:
    void emptyPacketBytes();
    void loadedTextIsOneBase64Line();
    void loadCleansValues();
    void parses_data();
    void parses();
    void badPackets_data();
    void badPackets();
    void parsedPacketIsLoadedAfresh();
    void answers_data();
    void answers();
    void alarmMoments_data();
    void alarmMoments();
};

// Even a packet that was never loaded writes all seven elements, each as an empty pair of tags.
void tst_BonjourPacket::emptyPacketBytes()
{
    const cBonjourPacket packet;
    QCOMPARE(
        packet.Xml2Packet(),
        QByteArray("<root><name></name><category></category><theme></theme><priority></priority><note></note>"
                   "<themeattributes></themeattributes><alarm></alarm></root>"));
}

void tst_BonjourPacket::loadedTextIsOneBase64Line()
{
    cBonjourPacket packet;
    const QString text = QString::fromUtf8("Grüße\nzwei");
    // Load's arguments stand in another order than the elements: the priority and the text come
    // before the theme. The empty QString here is thus the priority, and it shows up below as an
    // empty priority element.
    packet.Load("alice", "Work", QString(), text, "Yellow", "PACK\nED", "2011-05-04 17:30:00");
    const QByteArray bytes = packet.Xml2Packet();
    // Skips the six characters of the opening note tag; the next line cuts at the closing tag,
    // which leaves the Base64 alone.
    const QByteArray note = bytes.mid(bytes.indexOf("<note>") + 6);
    const QByteArray base64 = note.left(note.indexOf("</note>"));
    QVERIFY(!base64.contains('\n'));
    QCOMPARE(QByteArray::fromBase64(base64), text.toUtf8());
    QVERIFY(bytes.startsWith("<root><name>alice</name><category>Work</category><theme>Yellow</theme>"
                             "<priority></priority><note>"));
    QVERIFY(bytes.endsWith(
        "<themeattributes>PACK\nED</themeattributes><alarm>2011-05-04 17:30:00</alarm></root>"));

    // What was sent reads back the same on the other side.
    cBonjourPacket received;
    QVERIFY(received.Packet2Xml(bytes));
    QCOMPARE(received.text(), text);
    QCOMPARE(received.name(), QString("alice"));
    QCOMPARE(received.themeattributes(), QString("PACK\nED"));
}

void tst_BonjourPacket::loadCleansValues()
{
    cBonjourPacket packet;
    // The characters 2, 3 and 4 must vanish from the values without leaving a gap. The text mixes
    // both line ends: CR LF must become one line feed, not two, and a lone CR must become one as
    // well.
    packet.Load(QString("al") + QChar(4) + "ice", QString("Wo") + QChar(3) + "rk", QString(), "a\r\nb\rc",
                QString("Yel") + QChar(2) + "low", QString(), QString());
    const QByteArray bytes = packet.Xml2Packet();
    QVERIFY(bytes.contains("<name>alice</name><category>Work</category><theme>Yellow</theme>"));
    cBonjourPacket received;
    QVERIFY(received.Packet2Xml(bytes));
    QCOMPARE(received.text(), QString("a\nb\nc"));
}

void tst_BonjourPacket::parses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("values"); // name, category, theme, priority, text, packed, alarm

    const QStringList whole{"alice", "Work", "Yellow", "2", "hi", "PACK", "2011-05-04 17:30:00"};
    QTest::newRow("whole") << kWhole << whole;
    // A self-closing element and elements left out altogether both read as empty values, not as
    // errors.
    QTest::newRow("empty-elements")
        << request("<name>alice</name><category></category><theme>Yellow</theme><priority/><note>aGk=</note>")
        << QStringList{"alice", "", "Yellow", "", "hi", "", ""};
    QTest::newRow("other-order-no-alarm")
        << request("<note>aGk=</note><priority>2</priority><themeattributes>PACK</themeattributes>"
                   "<theme>Yellow</theme><category>Work</category><name>alice</name>")
        << QStringList{"alice", "Work", "Yellow", "2", "hi", "PACK", ""};
    QTest::newRow("upper-case-name") << request("<NAME>alice</NAME><note>aGk=</note>")
                                     << QStringList{"alice", "", "", "", "hi", "", ""};
    QTest::newRow("unknown-element-ignored")
        << request("<sender>mallory</sender><name>alice</name><note>aGk=</note>")
        << QStringList{"alice", "", "", "", "hi", "", ""};
    // The third name is empty and must not clear "bob"; among the names with content the later one
    // replaces the earlier.
    QTest::newRow("last-name-with-content-wins")
        << request("<name>alice</name><name>bob</name><name></name><note>aGk=</note>")
        << QStringList{"bob", "", "", "", "hi", "", ""};
    // The control character arrives as a character reference, so it has to be removed after
    // references are resolved.
    QTest::newRow("control-character-removed")
        << request("<name>alice</name><category>Wo&#4;rk</category><note>aGk=</note>")
        << QStringList{"alice", "Work", "", "", "hi", "", ""};
    // The line feed inside the Base64 is skipped. YQ0K decodes to "a", CR, LF and Yg== to "b"; the
    // CR LF then becomes a single line feed.
    QTest::newRow("base64-lines-and-crlf-text") << request("<name>alice</name><note>YQ0K\nYg==</note>")
                                                << QStringList{"alice", "", "", "", "a\nb", "", ""};
    // The note may be empty, unlike the name, which must have content for the packet to be
    // accepted.
    QTest::newRow("entities-restored") << request("<name>a&amp;b &lt;c&gt;</name><note></note>")
                                       << QStringList{"a&b <c>", "", "", "", "", "", ""};
    // The character 0 of a value ends nothing after it (in the sender's name it refuses the note).
    QTest::newRow("references-and-character-0")
        << request(
               "<name>J&#252;rgen &#x263A;&#xZ; &amp</name><category>Wo&#0;rk</category><note>aGk=</note>")
        << QStringList{"J\u00fcrgen \u263A&#xZ; &amp", "Work", "", "", "hi", "", ""};
    // Inside CDATA the text &amp; is plain characters and stays undecoded.
    QTest::newRow("cdata-as-it-stands") << request("<name><![CDATA[a&amp;b]]></name><note>aGk=</note>")
                                        << QStringList{"a&amp;b", "", "", "", "hi", "", ""};
}

void tst_BonjourPacket::parses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, values);
    cBonjourPacket packet;
    QVERIFY(packet.Packet2Xml(bytes));
    // The getters are listed in the order given at the values column; a new value has to be added
    // in both places and in each row.
    QCOMPARE(QStringList({packet.name(), packet.category(), packet.theme(), packet.priority(), packet.text(),
                          packet.themeattributes(), packet.alarm()}),
             values);
}

void tst_BonjourPacket::badPackets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two-roots") << kWhole + request("<name>bob</name>");
    // The note's closing tag lacks its last character, so the root's closing tag runs into it.
    QTest::newRow("not-well-formed") << request("<name>alice</name><note>aGk=</note");
    QTest::newRow("empty-name") << request("<name></name><note>aGk=</note>");
    // Once the control character is removed only blanks are left, and these do not count as a
    // name.
    QTest::newRow("blank-name") << request("<name> &#4; </name><note>aGk=</note>");
    QTest::newRow("no-name") << request("<note>aGk=</note>");
    // A character outside the Base64 alphabet refuses the whole packet, whereas a line feed
    // between the digits is accepted.
    QTest::newRow("note-not-base64") << request("<name>alice</name><note>aG*k=</note>");
    QTest::newRow("empty-text") << QByteArray();
}

void tst_BonjourPacket::badPackets()
{
    QFETCH(QByteArray, bytes);
    cBonjourPacket packet;
    QVERIFY(!packet.Packet2Xml(bytes));
}

void tst_BonjourPacket::parsedPacketIsLoadedAfresh()
{
    // A packet that holds a request as it arrived (other order, other case) is laid out anew when
    // loaded for sending, and a bad request leaves the empty packet.
    cBonjourPacket packet;
    QVERIFY(packet.Packet2Xml(request("<NOTE>aGk=</NOTE><Name>alice</Name><sender>x</sender>")));
    // After reading, the packet gives back the very bytes it took, including the unknown sender
    // element and the case of the tags.
    QCOMPARE(packet.Xml2Packet(), request("<NOTE>aGk=</NOTE><Name>alice</Name><sender>x</sender>"));
    packet.Load("bob", "Work", "2", "hi", "Yellow", "PACK", QString());
    QCOMPARE(packet.Xml2Packet(), request("<name>bob</name><category>Work</category><theme>Yellow</theme>"
                                          "<priority>2</priority><note>aGk=</note>"
                                          "<themeattributes>PACK</themeattributes><alarm></alarm>"));
    // The request has no name, so it is refused, and nothing of the "bob" loaded before may
    // remain.
    QVERIFY(!packet.Packet2Xml(request("<note>aGk=</note>")));
    QCOMPARE(packet.Xml2Packet(), cBonjourPacket().Xml2Packet());
}

// The expected numbers are 0 for accepted, 3 for blacklisted and -1 for bytes that are no
// complete, exact answer.
void tst_BonjourPacket::answers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("answer");
    QTest::newRow("ok") << QByteArray("<root><result>ok</result></root>") << 0;
    QTest::newRow("OK") << QByteArray("<ROOT><RESULT>OK</RESULT></ROOT>") << 0;
    QTest::newRow("blacklist") << QByteArray("<root><result>blacklist</result></root>") << 3;
    // One extra byte after the root is enough for -1, so the answer has to match as a whole; only
    // the case of its letters is free.
    QTest::newRow("ok-and-line-feed") << QByteArray("<root><result>ok</result></root>\n") << -1;
    QTest::newRow("prefix") << QByteArray("<root><result>ok</result>") << -1;
    QTest::newRow("ok-twice") << QByteArray(
                                     "<root><result>ok</result></root><root><result>ok</result></root>")
                              << -1;
}

void tst_BonjourPacket::answers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, answer);
    QCOMPARE(cBonjourPacket::answerOf(bytes), answer);
}

void tst_BonjourPacket::alarmMoments_data()
{
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<bool>("moment");
    QTest::newRow("moment") << "2011-05-04 17:30:00" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("zero-date") << "0000-00-00 00:00:00" << false;
    QTest::newRow("tomorrow") << "tomorrow" << false;
    QTest::newRow("no-seconds") << "2011-05-04 17:30" << false;
    // Has the right shape but names no real date, so checking the pattern of digits alone would
    // not do.
    QTest::newRow("month-13") << "2011-13-04 17:30:00" << false;
    // Berlin's clock skips the hour: the alarm rings when it has moved on by the gap.
    QTest::newRow("hour-the-clock-skips") << "2024-03-31 02:30:00" << true;
}

void tst_BonjourPacket::alarmMoments()
{
    QFETCH(QString, alarm);
    QFETCH(bool, moment);
    // A named object, so that it lives until the comparison is done. The row with the skipped hour
    // depends on this zone: in Berlin the clock went from 02:00 to 03:00 that night, while
    // elsewhere 02:30 may be an ordinary time.
    const PinnedZone pinned("Europe/Berlin");
    QCOMPARE(cBonjourPacket::isAlarmMoment(alarm), moment);
}

// The test class is declared in a .cpp file, so moc's output for it is included after this line;
// without it the class's meta-object would be missing at link time.
QUILLET_TEST_MAIN(tst_BonjourPacket)
#include "tst_bonjourpacket.moc"
