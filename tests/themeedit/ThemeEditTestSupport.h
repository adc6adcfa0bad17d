/*
 * Gives the theme editor tests a host window, a known themes file and ways to read the result
 * back. A test calls startWithThemes to write and load the file, fills a ThemeListHost with
 * doThemesLoad, and opens the editor on a row through openEditor or openTheme. The list has to be
 * filled first, because openTheme finds its row by the text shown there. storedAttribute and
 * storedNames load a new cThemes object, so they don't depend on what the shared store holds in
 * memory.
 */
#pragma once

#include "QuilletTest.h"

#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "themeedit/cThemeEditorHost.h"
#include "themeedit/wThemeMod.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

// A stand-in for the options window's Themes page: a window with the theme list, filled from the
// store as the options window fills it.
class ThemeListHost final : public cThemeEditorHost
{
public:
    // The layout makes the list a child of the window, so the raw list pointer is valid for as
    // long as this host is, and nothing deletes it separately.
    ThemeListHost()
    {
        window.setObjectName(QStringLiteral("wOptions"));
        window.resize(300, 400);
        auto *layout = new QVBoxLayout(&window);
        list = new QListWidget;
        list->setObjectName(QStringLiteral("lbListThemes"));
        layout->addWidget(list);
    }

    QWidget *hostWindow() override { return &window; }
    void showSheet(QDialog *editor) override
    {
        // setParent with flags hides a widget, so open has to come last to show it. Modality is
        // set while the editor is hidden, since it takes effect on showing. open returns at once,
        // which lets the test go on to click in the editor.
        editor->setParent(&window, Qt::Sheet);
        editor->setWindowModality(Qt::WindowModal);
        editor->open();
    }
    QString themeRowName(int row) const override
    {
        // A row outside the list, -1 included, gives an empty name.
        return row >= 0 && row < list->count() ? list->item(row)->text() : QString();
    }
    void doThemesLoad() override
    {
        ++loads;
        // Runs before the names are read, so the list shows the store as this call leaves it. Rows
        // then follow the store's order until themesListSort is called.
        gTheme::Themes()->CreateDefaultTheme();
        list->clear();
        list->addItems(gTheme::Themes()->themeNamesInOrder());
    }
    void themesListSort() override { list->sortItems(Qt::AscendingOrder); }
    // Ignores case, so "blue" finds a row reading "Blue". The first match wins, and -1 means no
    // such row.
    int themesRowOf(const QString &name) const override
    {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    void themesListSelect(int row, int firstVisibleRow) override
    {
        // A negative row means no selection: the current row goes and the highlight is cleared as
        // well. firstVisibleRow is only recorded, the list isn't scrolled to it.
        list->setCurrentRow(row);
        if (row < 0)
            list->clearSelection();
        selected = row;
        firstVisible = firstVisibleRow;
    }
    int rowOf(const QString &name) const { return themesRowOf(name); }

    QWidget window;
    QListWidget *list = nullptr;
    int loads = 0;
    // Starts at -2 because -1 is a row a caller can pass, so a test can tell "never called" from
    // "called with no row".
    int selected = -2;
    int firstVisible = -2;
};

namespace ThemeEditTest {

inline QString themesFile()
{
    return cThemes::themesFilePath();
}

// A file that can't be opened gives the same empty array as an empty file.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A themes file of the given theme elements (each the attribute text after the name), loaded.
inline void startWithThemes(const QList<std::pair<QString, QString>> &themes)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><themes>";
    // Attributes go in as finished XML text, with values already escaped the way themeAttributes
    // does it.
    for (const auto &[name, attributes] : themes)
        text += "<theme name=\"" + name.toUtf8() + "\" " + attributes.toUtf8() + "/>";
    text += "</themes></root>";
    // Opening a file for writing doesn't create its folder, so the path is made first.
    QDir().mkpath(QFileInfo(themesFile()).absolutePath());
    QFile file(themesFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    // Closing flushes the text to disk before ThemeInit runs.
    file.close();
    gTheme::ThemeInit();
}

// A full theme of a type, as the editor writes one; the overrides ("name=\"value\" ...") replace
// or add attributes.
inline QString themeAttributes(const QString &type, const QString &overrides = QString())
{
    // Every attribute except stickytype, which comes from the type argument and is put at the head
    // of the list below.
    static const char *const defaults[][2] = {{"stickyresizable", "True"},
                                              {"stickydefwidth", "180"},
                                              {"stickycolor", "120,180,240"},
                                              {"stickycolortop", "120,180,240"},
                                              {"stickycolorbottom", "60,90,200"},
                                              {"stickybrightness", "100"},
                                              {"stickyplaysound", "False"},
                                              {"stickysound", "Built-in"},
                                              {"stickyshadow", "True"},
                                              {"stickytornedges", "False"},
                                              {"stickytransparancy", "20"},
                                              {"stickyborder", "True"},
                                              {"stickybordercolor", "200,0,0"},
                                              {"stickylighteffect", "True"},
                                              {"stickylighteffecttype", "1"},
                                              {"stickypicturepath", ""},
                                              {"stickyscalewidth", "False"},
                                              {"stickyscaleheight", "False"},
                                              {"stickypuzzleeffect", "False"},
                                              {"bodyfont", ""},
                                              {"bodyfontsize", "12"},
                                              {"bodyfontbold", "False"},
                                              {"bodyfontitalic", "False"},
                                              {"bodyfontcolor", "10,20,30"},
                                              {"headershow", "True"},
                                              {"headericonshow", "True"},
                                              {"headerrecipientshow", "True"},
                                              {"headerrecipientcolor", "0,0,0"},
                                              {"headerdatecreatedshow", "True"},
                                              {"headerdatecreatedcolor", "90,90,90"},
                                              {"headerdatemodifiedshow", "True"},
                                              {"headerdatemodifiedcolor", "90,90,90"},
                                              {"headeralarmshow", "True"},
                                              {"headerseparatorshow", "True"},
                                              {"headerseparatortype", "Line"}};
    QList<std::pair<QString, QString>> values = {{QStringLiteral("stickytype"), type}};
    for (const auto &entry : defaults)
        values.append({QString::fromLatin1(entry[0]), QString::fromLatin1(entry[1])});
    // A value runs up to the next double quote and may be empty. For example, stickydefwidth="250"
    // captures stickydefwidth and 250, and the loop then swaps 250 in for the default 180.
    static const QRegularExpression pair(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    for (auto match = pair.globalMatch(overrides); match.hasNext();) {
        const auto m = match.next();
        bool replaced = false;
        // Bound by reference, so the assignment changes the list itself and the attribute keeps
        // its place. A name that isn't found is appended after the loop, and if the overrides
        // repeat a name, the last value wins.
        for (auto &[name, value] : values) {
            if (name == m.captured(1)) {
                value = m.captured(2);
                replaced = true;
            }
        }
        if (!replaced)
            values.append({m.captured(1), m.captured(2)});
    }
    QStringList parts;
    // Values are escaped here, once, so overrides are passed as plain text; an entity in them
    // would be escaped twice.
    for (const auto &[name, value] : values)
        parts << name + QStringLiteral("=\"") + value.toHtmlEscaped() + QLatin1Char('"');
    return parts.join(QLatin1Char(' '));
}

// What the stored theme holds now, read back from the file.
inline QString storedAttribute(const QString &theme, const QString &attribute)
{
    // typedNameWaitsForSave counts on an unknown theme giving an empty string here.
    cThemes fresh;
    fresh.Load(QStringLiteral("Aqua"));
    return fresh.GetTheme(theme).attribute(attribute);
}

// Sorted so that a comparison doesn't depend on the order in the file. The sort is case-sensitive,
// with capitals before small letters, unlike the lookup in themesRowOf.
inline QStringList storedNames()
{
    cThemes fresh;
    fresh.Load(QStringLiteral("Aqua"));
    QStringList names = fresh.themeNamesInOrder();
    std::sort(names.begin(), names.end());
    return names;
}

// Opens the editor as the options window does: Add (row -1), double-click (a row), Duplicate.
inline wThemeMod *openEditor(ThemeListHost &host, int row, bool duplicate = false)
{
    // Init is given only the duplicate flag, so the host and selectedRow are set before it is
    // called.
    wThemeMod *editor = wThemeMod::accessor();
    editor->showOn(&host);
    editor->selectedRow = row;
    editor->Init(duplicate);
    return editor;
}

// The name must be in the host's list: an unknown one gives row -1, which opens the editor as Add
// does.
inline wThemeMod *openTheme(ThemeListHost &host, const QString &name, bool duplicate = false)
{
    return openEditor(host, host.rowOf(name), duplicate);
}

} // namespace ThemeEditTest
