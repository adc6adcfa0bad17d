/*
 * Tests which dictionaries are chosen, how words are checked against them, and what is added to
 * text widgets. The choice is tested on tiny dictionaries made in temporary folders; the spelling
 * cases use the installed ones and skip when those they need are missing. The search settings of
 * SpellChecker are static and outlive a case, so each spelling case calls setSearch() itself, and
 * does so before attaching any widget.
 */
#include "QuilletTest.h"

#include "controls/cSpellCheck.h"
#include "platform/SpellChecker.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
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
    // This is about the least a dictionary can hold: an affix file that names only the encoding,
    // and a word list whose first line gives the number of entries.
    writeBytes(QDir(folder).filePath(name + QStringLiteral(".aff")), "SET UTF-8\n");
    writeBytes(QDir(folder).filePath(name + QStringLiteral(".dic")), "1\nword\n");
}

// The folders "user" and "system" in root, holding dictionaries of these names ("de_BE>de_DE": a
// link to de_DE) and a lone affix file, which is no dictionary; empty when they cannot be made.
QStringList dictionaryFolders(const QTemporaryDir &root, const QStringList &user, const QStringList &system,
                              const QString &lone)
{
    const QString userFolder = root.filePath(QStringLiteral("user"));
    const QString systemFolder = root.filePath(QStringLiteral("system"));
    QDir().mkpath(userFolder);
    QDir().mkpath(systemFolder);
    for (const QString &name : user)
        makeDictionary(userFolder, name);
    const QDir dir(systemFolder);
    for (const QString &name : system) {
        // For "de_BE>de_DE" the part before the sign is the name of the link and the part after it
        // the target, giving de_BE.aff and de_BE.dic as links.
        if (!name.contains(QLatin1Char('>'))) {
            makeDictionary(systemFolder, name);
            continue;
        }
        for (const char *extension : {".aff", ".dic"}) {
            // The target is a bare file name, so it is resolved in the folder of the link itself.
            // A failed link gives the empty list, which the callers turn into a test failure.
            if (!QFile::link(name.section(QLatin1Char('>'), 1) + QLatin1String(extension),
                             dir.filePath(name.section(QLatin1Char('>'), 0, 0) + QLatin1String(extension))))
                return {};
        }
    }
    // Nothing writes a .dic beside this file, so a search that looked at affix files alone would
    // wrongly find it.
    writeBytes(dir.filePath(lone + QStringLiteral(".aff")), "SET UTF-8\n");
    // The user's folder comes first because the order of the folders decides which of two
    // dictionaries with the same name wins.
    return {userFolder, systemFolder};
}

// A dictionary of the system's, by its name.
bool installed(const QString &name)
{
    return QFileInfo::exists(QDir(kSystemDictionaries).filePath(name + QStringLiteral(".dic")));
}

QStringList marked(const QString &text)
{
    QStringList words;
    // Each range is a start and a length in the text: in "hello wrold" the range 6, 5 gives
    // "wrold".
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
    void findDictionaries_data();
    void findDictionaries();
    void englishDictionary();
    void everyInstalledLanguage_data();
    void everyInstalledLanguage();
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
    // Another region of the same language is preferred to English.
    QTest::newRow("other-region-of-language") << QStringList() << QStringList{"de_AT", "en_US"} << "de_DE"
                                              << "system/de_AT";
    // A dictionary without a region also serves a language that has one.
    QTest::newRow("bare-language") << QStringList() << QStringList{"de", "en_US"} << "de_CH"
                                   << "system/de";
    // English wins although German comes first in the folder. The lone affix file of this test is
    // fr_FR, the very language asked for, so it must not be taken either.
    QTest::newRow("english-when-language-missing")
        << QStringList() << QStringList{"de_DE", "en_US"} << "fr_FR"
        << "system/en_US";
    // Without en_US, English of another region will do.
    QTest::newRow("any-english") << QStringList() << QStringList{"en_GB", "nl_NL"} << "fr_FR"
                                 << "system/en_GB";
    // The C locale names no language, so it falls back to English like a language that is missing.
    QTest::newRow("english-for-c-locale") << QStringList() << QStringList{"en_US"} << "C"
                                          << "system/en_US";
    QTest::newRow("users-own-first") << QStringList{"en_US"} << QStringList{"en_US"} << "en_US"
                                     << "user/en_US";
    // A dictionary in some unrelated language is no substitute: with neither French nor English
    // there is no result.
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
    const QStringList folders = dictionaryFolders(root, user, system, QStringLiteral("fr_FR"));
    QVERIFY(!folders.isEmpty());
    const QString found = SpellChecker::findDictionary(folders, language);
    // The empty case is kept apart because filePath() of an empty name still gives a path inside
    // the root, not an empty string.
    QCOMPARE(found, chosen.isEmpty() ? QString() : root.filePath(chosen));
}

void tst_SpellChecker::findDictionaries_data()
{
    QTest::addColumn<QStringList>("user");   // dictionaries in the user's folder
    QTest::addColumn<QStringList>("system"); // and in the system's ("de_BE>de_DE": a link to de_DE)
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("chosen"); // "user/name" or "system/name", in order
    // The chosen language moves to the front; the others follow sorted by name.
    QTest::newRow("language-first-then-the-others")
        << QStringList() << QStringList{"de_DE", "en_US", "fr_FR"} << "en_US"
        << QStringList{"system/en_US", "system/de_DE", "system/fr_FR"};
    // The same fallback as for a single dictionary decides the first place, and the remaining ones
    // are still listed.
    QTest::newRow("english-first-when-language-missing")
        << QStringList() << QStringList{"de_DE", "en_US"} << "nl_NL"
        << QStringList{"system/en_US", "system/de_DE"};
    // de_BE and de_DE are the same files, so three names give two entries, and the entry carries
    // the name of the target.
    QTest::newRow("link-to-another-once") << QStringList() << QStringList{"de_DE", "de_BE>de_DE", "en_US"}
                                          << "en_US" << QStringList{"system/en_US", "system/de_DE"};
    // Asking for the link by name puts its target first, again without listing it twice.
    QTest::newRow("language-of-a-link") << QStringList() << QStringList{"de_DE", "de_BE>de_DE", "en_US"}
                                        << "de_BE" << QStringList{"system/de_DE", "system/en_US"};
    // Of the two en_US dictionaries only the user's is listed. The system's German still comes
    // first, since the language counts before the folder.
    QTest::newRow("users-own-in-place-of-the-systems")
        << QStringList{"en_US"} << QStringList{"de_DE", "en_US"} << "de_DE"
        << QStringList{"system/de_DE", "user/en_US"};
    QTest::newRow("none") << QStringList() << QStringList() << "de_DE" << QStringList();
}

void tst_SpellChecker::findDictionaries()
{
    QFETCH(QStringList, user);
    QFETCH(QStringList, system);
    QFETCH(QString, language);
    QFETCH(QStringList, chosen);
    QTemporaryDir root;
    // No row asks for or expects it_IT, so taking the lone affix file for a dictionary would show
    // as an extra entry, even in the row with no dictionaries.
    const QStringList folders = dictionaryFolders(root, user, system, QStringLiteral("it_IT"));
    QVERIFY(!folders.isEmpty());
    QStringList expected;
    for (const QString &name : chosen)
        expected << root.filePath(name);
    QCOMPARE(SpellChecker::findDictionaries(folders, language), expected);
}

void tst_SpellChecker::everyInstalledLanguage_data()
{
    // The user writes in US English; German is installed too (hunspell-de-de).
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("suggestion");
    // The language is set to en_US, yet only "Feler" may be marked: the other German words pass
    // because the German dictionary is consulted as well.
    QTest::newRow("german-misspelling") << "ein Feler im Text" << QStringList{"Feler"} << "Feler"
                                        << "Fehler";
    QTest::newRow("english-misspelling") << "hello wrold" << QStringList{"wrold"} << "wrold"
                                         << "world";
    // No single dictionary needs to know the whole text. A word is right as soon as one of them
    // accepts it.
    QTest::newRow("both-languages-right") << "Fehler and world" << QStringList() << ""
                                          << "";
}

void tst_SpellChecker::everyInstalledLanguage()
{
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    QFETCH(QString, word);
    QFETCH(QString, suggestion);
    if (!installed(QStringLiteral("en_US")) || !installed(QStringLiteral("de_DE")))
        QSKIP("No English and German dictionaries (hunspell-en-us, hunspell-de-de) on this machine");
    SpellChecker::setSearch({kSystemDictionaries}, QStringLiteral("en_US"));
    const QStringList names = SpellChecker::dictionaryNames();
    QCOMPARE(SpellChecker::dictionaryName(), QStringLiteral("en_US"));
    // German once, not again for each of its links (de_BE, de_LU).
    QCOMPARE(names.count(QStringLiteral("de_DE")) + names.count(QStringLiteral("de_BE")) +
                 names.count(QStringLiteral("de_LU")),
             1);
    // The fetched variable hides the helper of the same name, so the helper needs the global
    // qualifier.
    QCOMPARE(::marked(text), marked);
    // The row without mistakes has an empty word and therefore no suggestion to look for.
    if (!word.isEmpty()) {
        const QStringList offered = SpellChecker::suggest(word);
        // Among the few a menu shows.
        QVERIFY2(offered.indexOf(suggestion) >= 0 && offered.indexOf(suggestion) < 8,
                 qPrintable(offered.join(QLatin1Char(','))));
    }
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
    // The word with an apostrophe is taken as a whole and the one containing digits is not marked,
    // which leaves just the two real mistakes.
    QCOMPARE(marked(QStringLiteral("Don't forgett the 42nd tset, please")), (QStringList{"forgett", "tset"}));

    // A text area marks the word as it is typed.
    QPlainTextEdit area;
    cSpellCheck::attach(&area);
    QTest::keyClicks(&area, QStringLiteral("a wrng word"));
    // Highlighting is kept in the layout of the text block, not in the character formats of the
    // document, so it has to be read from there.
    const QList<QTextLayout::FormatRange> formats = area.document()->firstBlock().layout()->formats();
    QCOMPARE(formats.size(), 1);
    // In "a wrng word" the wrong word starts at index 2, after the letter and the space, and is
    // four letters long.
    QCOMPARE(formats.first().start, 2);
    QCOMPARE(formats.first().length, 4);
    QCOMPARE(formats.first().format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
}

void tst_SpellChecker::suggestionsInContextMenu_data()
{
    QTest::addColumn<bool>("area");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("dictionary"); // needed besides English
    QTest::newRow("text-area") << true << "wrng"
                               << "wrong"
                               << "";
    QTest::newRow("text-field") << false << "wrng"
                                << "wrong"
                                << "";
    // The search is still set to en_US, so this row shows that suggestions also come from a
    // dictionary other than the first.
    QTest::newRow("text-area-german-word") << true << "Feler"
                                           << "Fehler"
                                           << "de_DE";
}

void tst_SpellChecker::suggestionsInContextMenu()
{
    QFETCH(bool, area);
    QFETCH(QString, wrong);
    QFETCH(QString, right);
    QFETCH(QString, dictionary);
    SpellChecker::setSearch({kSystemDictionaries}, QStringLiteral("en_US"));
    if (!SpellChecker::available())
        QSKIP("No English dictionary (hunspell-en-us) on this machine");
    if (!dictionary.isEmpty() && !installed(dictionary))
        QSKIP("No German dictionary (hunspell-de-de) on this machine");
    const QString text = QStringLiteral("a ") + wrong + QStringLiteral(" word");
    QPlainTextEdit textArea;
    QLineEdit textField;
    QWidget *shown = area ? static_cast<QWidget *>(&textArea) : &textField;
    // A text area is a scroll area, and its viewport is the widget that receives pointer events.
    // The line edit receives them itself.
    QWidget *target = area ? textArea.viewport() : static_cast<QWidget *>(&textField);
    cSpellCheck::attach(&textArea);
    cSpellCheck::attach(&textField);
    textArea.setPlainText(text);
    textField.setText(text);
    shown->resize(300, area ? 100 : 24);
    shown->show();
    // The positions below are computed from the laid out text, so the widget has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    // The pointer on the second letter of the wrong word.
    QPoint at;
    if (area) {
        QTextCursor cursor(textArea.document());
        // In "a wrng word" position 3 lies between w and r. The cursor is a thin line there, and
        // two pixels to the right of it is inside the r.
        cursor.setPosition(3);
        at = textArea.cursorRect(cursor).center() + QPoint(2, 0);
    } else {
        textField.setCursorPosition(3);
        // cursorRect() of QLineEdit is protected, so the rectangle is asked for through the public
        // input method query.
        at = textField.inputMethodQuery(Qt::ImCursorRectangle).toRect().center() + QPoint(2, 0);
    }
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QMenu *menu = nullptr;
    // The test can only get here if the menu opens without blocking inside sendEvent(). It may
    // appear a little later, hence the repeated look.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QStringList offered;
    // Suggestions stand at the top of the menu, and the first separator ends them.
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            break;
        offered << item->text();
    }
    QVERIFY2(offered.contains(right), qPrintable(offered.join(QLatin1Char(','))));
    QVERIFY(!offered.contains(QStringLiteral("Add to dictionary")));
    // The usual commands follow.
    QVERIFY(menu->actions().size() > offered.size() + 3);
    // The suggestions were collected from the first action on without gaps, so an index in the
    // list is also the index of the action.
    menu->actions().at(int(offered.indexOf(right)))->trigger();
    // Triggering an action from code does not close the menu, unlike a click on it.
    menu->close();
    // Just the wrong word is replaced; the words on both sides and the spaces stay.
    QCOMPARE(area ? textArea.toPlainText() : textField.text(),
             QStringLiteral("a ") + right + QStringLiteral(" word"));
}

void tst_SpellChecker::withoutDictionary()
{
    QTemporaryDir empty;
    // The folder exists but holds nothing, so this works the same on machines that do have
    // dictionaries.
    SpellChecker::setSearch({empty.path()}, QStringLiteral("en_US"));
    QVERIFY(!SpellChecker::available());
    // With nothing to check against, every word counts as right. Otherwise all text would be
    // marked as wrong.
    QVERIFY(SpellChecker::check(QStringLiteral("helo")));
    QVERIFY(SpellChecker::suggest(QStringLiteral("helo")).isEmpty());
    QVERIFY(marked(QStringLiteral("helo wrld")).isEmpty());

    // The areas work as ever, with nothing added to them.
    QPlainTextEdit area;
    QLineEdit field;
    cSpellCheck::attach(&area);
    cSpellCheck::attach(&field);
    // Attaching must add neither a highlighter to the document nor the child widget that carries
    // the marks of a field.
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
