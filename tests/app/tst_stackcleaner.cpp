#include "QuilletTest.h"

#include "common/StackCleaner.h"

class tst_StackCleaner : public QObject
{
    Q_OBJECT

private slots:
    void cleanMangledFunction_data();
    void cleanMangledFunction();
    void parseParams_data();
    void parseParams();
    void cleanFrames();
    void malformedFramesNeverCrash();
};

void tst_StackCleaner::cleanMangledFunction_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("line");

    // Worked examples.
    QTest::newRow("event-handler-with-object")
        << "App.Event_UnhandledException%b%o<App>o<RuntimeException>"
        << "Function App.Event_UnhandledException( RuntimeException ) as boolean";
    QTest::newRow("module-function") << "gApp.gAppLocalizeGet%s%ss"
                                     << "Function gApp.gAppLocalizeGet( string, string ) as string";
    QTest::newRow("extension-array-result")
        << "StackCleaner.$CleanStack%A1s%o<RuntimeException>"
        << "Function StackCleaner.CleanStack( extends RuntimeException ) as string()";
    QTest::newRow("assignment") << "MemoryBlock.=UInt8Value%%o<MemoryBlock>i4u1"
                                << "Sub MemoryBlock.UInt8Value( int32, assigns uint8 )";
    QTest::newRow("paramarray") << "Dictionary.*Constructor%%o<Dictionary>A1o<Pair>"
                                << "Sub Dictionary.Constructor( paramarray Pair() )";
    QTest::newRow("array-parameter") << "Window._EnableMenuItems%%o<Window>A1o<MenuItem>"
                                     << "Sub Window._EnableMenuItems( MenuItem() )";
    QTest::newRow("byref") << "KeyChain.FindPassword%s%o<KeyChain>&o<KeyChainItem>"
                           << "Function KeyChain.FindPassword( byref KeyChainItem ) as string";
    QTest::newRow("double-result-no-params") << "Random.Number%f8%o<Random>"
                                             << "Function Random.Number() as double";
    QTest::newRow("window-method-keeps-object")
        << "wSendNote.wSendNote.doSearch%%o<wSendNote.wSendNote>s"
        << "Sub wSendNote.wSendNote.doSearch( wSendNote.wSendNote, string )";
    QTest::newRow("variants-yield-nothing") << "Pair.Constructor%%o<Pair>vv"
                                            << "Sub Pair.Constructor()";
    // Edge cases.
    QTest::newRow("event-marker") << "App.#Open%%o<App>"
                                  << "Event App.Open()";
    QTest::newRow("variant-result-is-sub") << "Foo.Bar%v%o<Foo>"
                                           << "Sub Foo.Bar()";
    QTest::newRow("both-markers") << "Foo.*=Bar%%o<Foo>A1s"
                                  << "Sub Foo.Bar( paramarray assigns string() )";
    QTest::newRow("no-percent") << "just some text"
                                << "";
    QTest::newRow("one-percent") << "Foo.Bar%s"
                                 << "";
    QTest::newRow("startup-main") << "% main"
                                  << "";
    QTest::newRow("startup-Main") << "_Main"
                                  << "";
    QTest::newRow("startup-NewAppInstance") << "_NewAppInstance"
                                            << "";
    QTest::newRow("extra-pieces-ignored") << "gApp.Foo%s%s%junk"
                                          << "Function gApp.Foo( string ) as string";
}

void tst_StackCleaner::cleanMangledFunction()
{
    QFETCH(QString, frame);
    QFETCH(QString, line);
    QCOMPARE(StackCleaner::CleanMangledFunction(frame), line);
}

void tst_StackCleaner::parseParams_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("two-dimensions") << "A2s" << QStringList{"string(,)"};
    QTest::newRow("array-note-skips-nothing-code") << "A1vs" << QStringList{"string()"};
    QTest::newRow("int-with-letter") << "ix" << QStringList{"int0"};
    QTest::newRow("sizes") << "i1i2i8u2" << QStringList{"int8", "int16", "int64", "uint16"};
    QTest::newRow("floats") << "f4f8f2" << QStringList{"single", "double"};
    QTest::newRow("uppercase-codes") << "BSC" << QStringList{"boolean", "string", "color"};
    QTest::newRow("unterminated-class") << "so<Foo" << QStringList{"string"};
    QTest::newRow("trailing-size-adds-nothing") << "si" << QStringList{"string"};
    QTest::newRow("byref-beyond-end-ignored") << "s&" << QStringList{"string"};
    QTest::newRow("annotation-read-as-codes") << "x<bs>" << QStringList{"boolean", "string"};
}

void tst_StackCleaner::parseParams()
{
    QFETCH(QString, codes);
    QFETCH(QStringList, names);
    QCOMPARE(StackCleaner::ParseParams(codes), names);
}

void tst_StackCleaner::cleanFrames()
{
    const QStringList frames = {QStringLiteral("gApp.gAppLocalizeGet%s%ss"), QStringLiteral("_Main"),
                                QStringLiteral("wNote::mousePressEvent(QMouseEvent*)"),
                                QStringLiteral("main"), QStringLiteral("nonsense")};
    QCOMPARE(StackCleaner::CleanFrames(frames),
             (QStringList{"Function gApp.gAppLocalizeGet( string, string ) as string",
                          "wNote::mousePressEvent(QMouseEvent*)", "nonsense"}));
}

void tst_StackCleaner::malformedFramesNeverCrash()
{
    const QStringList inputs = {
        "",         "%",      "%%", "%%%", ".%A%&", "$=*#%%", "a%A%A9", "x.%o<%o<<>>", QString(500, '%'),
        "=%%&&&&&", "$%%o<x>"};
    for (const QString &input : inputs) {
        StackCleaner::CleanMangledFunction(input);
        StackCleaner::ParseParams(input);
    }
    QCOMPARE(StackCleaner::CleanMangledFunction("$.x%%"), QString("Sub .x()"));
}

QUILLET_TEST_MAIN(tst_StackCleaner)
#include "tst_stackcleaner.moc"
