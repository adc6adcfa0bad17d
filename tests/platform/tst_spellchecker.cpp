#include "QuilletTest.h"

#include "controls/cSpellCheck.h"
#include "platform/SpellChecker.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

using namespace QuilletTest;

namespace {

const QString kSystemDictionaries = QStringLiteral("/usr/share/hunspell");

void makeDictionary(const QString &folder, const QString &name)
{
    writeBytes(QDir(folder).filePath(name + QStringLiteral(".aff")), "SET UTF-8\n");
    writeBytes(QDir(folder).filePath(name + QStringLiteral(".dic")), "1\nword\n");
}

QStringList marked(const QString &text)
{
    QStringList words;
    for (const cSpellCheck::Range &range : cSpellCheck::misspelt(text))
        words << text.mid(range.start, range.length);
    return words;
}

} // namespace

class tst_SpellChecker : public QObject
{
    Q_OBJECT

private slots:
    void findDictionary_data();
    void findDictionary();
    void englishDictionary();
    void suggestionsInContextMenu_data();
    void suggestionsInContextMenu();
    void withoutDictionary();
};

void tst_SpellChecker::findDictionary_data()
{
    QTest::addColumn<QStringList>("user");   // dictionaries in the user's folder
    QTest::addColumn<QStringList>("system"); // and in the system's
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("chosen"); // "user/name" or "system/name"; empty for none
    QTest::newRow("own-language") << QStringList() << QStringList{"de_DE", "en_US"} << "de_DE"
                                  << "system/de_DE";
    QTest::newRow("other-region-of-language") << QStringList() << QStringList{"de_AT", "en_US"} << "de_DE"
                                              << "system/de_AT";
    QTest::newRow("bare-language") << QStringList() << QStringList{"de", "en_US"} << "de_CH"
                                   << "system/de";
    QTest::newRow("english-when-language-missing")
        << QStringList() << QStringList{"de_DE", "en_US"} << "fr_FR"
        << "system/en_US";
    QTest::newRow("any-english") << QStringList() << QStringList{"en_GB", "nl_NL"} << "fr_FR"
                                 << "system/en_GB";
    QTest::newRow("english-for-c-locale") << QStringList() << QStringList{"en_US"} << "C"
                                          << "system/en_US";
    QTest::newRow("users-own-first") << QStringList{"en_US"} << QStringList{"en_US"} << "en_US"
                                     << "user/en_US";
    QTest::newRow("none") << QStringList() << QStringList{"de_DE"} << "fr_FR"
                          << "";
}

void tst_SpellChecker::findDictionary()
{
    QFETCH(QStringList, user);
    QFETCH(QStringList, system);
    QFETCH(QString, language);
    QFETCH(QString, chosen);
    QTemporaryDir root;
    const QString userFolder = root.filePath(QStringLiteral("user"));
    const QString systemFolder = root.filePath(QStringLiteral("system"));
    QDir().mkpath(userFolder);
    QDir().mkpath(systemFolder);
    for (const QString &name : user)
        makeDictionary(userFolder, name);
    for (const QString &name : system)
        makeDictionary(systemFolder, name);
    // A file without its pair is no dictionary.
    writeBytes(QDir(systemFolder).filePath(QStringLiteral("fr_FR.aff")), "SET UTF-8\n");
    const QString found = SpellChecker::findDictionary({userFolder, systemFolder}, language);
    QCOMPARE(found, chosen.isEmpty() ? QString() : root.filePath(chosen));
}

void tst_SpellChecker::englishDictionary()
{
    SpellChecker::setSearch({kSystemDictionaries}, QStringLiteral("en_US"));
    if (!SpellChecker::available())
        QSKIP("No English dictionary (hunspell-en-us) on this machine");
    QCOMPARE(SpellChecker::dictionaryName(), QStringLiteral("en_US"));
    QVERIFY(SpellChecker::check(QStringLiteral("hello")));
    QVERIFY(!SpellChecker::check(QStringLiteral("helo")));
    QVERIFY(SpellChecker::suggest(QStringLiteral("helo")).contains(QStringLiteral("hello")));
    QCOMPARE(marked(QStringLiteral("Don't forgett the 42nd tset, please")), (QStringList{"forgett", "tset"}));

    // A text area marks the word as it is typed.
    QPlainTextEdit area;
    cSpellCheck::attach(&area);
    QTest::keyClicks(&area, QStringLiteral("a wrng word"));
    const QList<QTextLayout::FormatRange> formats = area.document()->firstBlock().layout()->formats();
    QCOMPARE(formats.size(), 1);
    QCOMPARE(formats.first().start, 2);
    QCOMPARE(formats.first().length, 4);
    QCOMPARE(formats.first().format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
}

void tst_SpellChecker::suggestionsInContextMenu_data()
{
    QTest::addColumn<bool>("area");
    QTest::newRow("text-area") << true;
    QTest::newRow("text-field") << false;
}

void tst_SpellChecker::suggestionsInContextMenu()
{
    QFETCH(bool, area);
    SpellChecker::setSearch({kSystemDictionaries}, QStringLiteral("en_US"));
    if (!SpellChecker::available())
        QSKIP("No English dictionary (hunspell-en-us) on this machine");
    QPlainTextEdit textArea;
    QLineEdit textField;
    QWidget *shown = area ? static_cast<QWidget *>(&textArea) : &textField;
    QWidget *target = area ? textArea.viewport() : static_cast<QWidget *>(&textField);
    cSpellCheck::attach(&textArea);
    cSpellCheck::attach(&textField);
    textArea.setPlainText(QStringLiteral("a wrng word"));
    textField.setText(QStringLiteral("a wrng word"));
    shown->resize(300, area ? 100 : 24);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    // The pointer on the "r" of "wrng".
    QPoint at;
    if (area) {
        QTextCursor cursor(textArea.document());
        cursor.setPosition(3);
        at = textArea.cursorRect(cursor).center() + QPoint(2, 0);
    } else {
        textField.setCursorPosition(3);
        at = textField.inputMethodQuery(Qt::ImCursorRectangle).toRect().center() + QPoint(2, 0);
    }
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QStringList offered;
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            break;
        offered << item->text();
    }
    QVERIFY2(offered.contains(QStringLiteral("wrong")), qPrintable(offered.join(QLatin1Char(','))));
    QVERIFY(!offered.contains(QStringLiteral("Add to dictionary")));
    // The usual commands follow.
    QVERIFY(menu->actions().size() > offered.size() + 3);
    menu->actions().at(int(offered.indexOf(QStringLiteral("wrong"))))->trigger();
    menu->close();
    QCOMPARE(area ? textArea.toPlainText() : textField.text(), QStringLiteral("a wrong word"));
}

void tst_SpellChecker::withoutDictionary()
{
    QTemporaryDir empty;
    SpellChecker::setSearch({empty.path()}, QStringLiteral("en_US"));
    QVERIFY(!SpellChecker::available());
    QVERIFY(SpellChecker::check(QStringLiteral("helo")));
    QVERIFY(SpellChecker::suggest(QStringLiteral("helo")).isEmpty());
    QVERIFY(marked(QStringLiteral("helo wrld")).isEmpty());

    // The areas work as ever, with nothing added to them.
    QPlainTextEdit area;
    QLineEdit field;
    cSpellCheck::attach(&area);
    cSpellCheck::attach(&field);
    QVERIFY(!area.document()->findChild<QSyntaxHighlighter *>());
    QVERIFY(!field.findChild<QWidget *>(QStringLiteral("spellMarks")));
    QTest::keyClicks(&area, QStringLiteral("helo wrld"));
    QTest::keyClicks(&field, QStringLiteral("helo wrld"));
    QCOMPARE(area.toPlainText(), QStringLiteral("helo wrld"));
    QCOMPARE(field.text(), QStringLiteral("helo wrld"));
    QVERIFY(area.document()->firstBlock().layout()->formats().isEmpty());
}

QUILLET_TEST_MAIN(tst_SpellChecker)
#include "tst_spellchecker.moc"
