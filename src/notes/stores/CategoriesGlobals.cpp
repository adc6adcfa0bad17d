// The categories store: its file, its load and save, and look-ups by name.
#include "notes/stores/CategoriesGlobals.h"
#include "common/LogCategories.h"
#include "common/gText.h"

#include "common/BundleResources.h"
#include "common/StoreResult.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "notes/stores/gLayers.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

namespace CategoriesGlobals {
namespace {

struct State
{
    QStringList names;
    QStringList layers;
    QList<bool> sync;
    std::function<void()> menuRebuild;
    std::function<void()> optionsRefresh;
    std::optional<QString> defaultText;
    bool unreadable = false; // the last load could not read the existing file
    // The last row of each name (case folded): what the look-ups by name read, so a received note's
    // category is found without a walk over every category.
    QHash<QString, int> rowOf;
    // Categories added on the way are saved at most once a gap: the first at once, later ones
    // together at the gap's end (and at quit).
    QElapsedTimer lastAddedSave;
    bool addedSavePending = false;
    // Rows of the kind added on the way (on the layer "Default", not synced), and whether the log
    // has said that no more are added.
    int learnt = 0;
    bool learntCapTold = false;
};

constexpr int kAddedSaveGapMs = 1000;

State &state()
{
    static State s;
    return s;
}

QString localizedDefault()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Default"));
}

// The kind of row a received note's category becomes.
bool learntRow(const State &s, qsizetype i)
{
    return !s.sync.value(i) && s.layers.value(i) == localizedDefault();
}

void reindex(State &s)
{
    s.rowOf.clear();
    s.rowOf.reserve(s.names.size());
    s.learnt = 0;
    for (int i = 0; i < s.names.size(); ++i) {
        s.rowOf.insert(s.names.at(i).toCaseFolded(), i);
        s.learnt += learntRow(s, i) ? 1 : 0;
    }
}

void saveAdded()
{
    State &s = state();
    s.addedSavePending = false;
    s.lastAddedSave.start();
    // A failed write is logged, and the next save of the categories, which the user makes, tells of it.
    if (const StoreResult saved = CategoriesSave(); !saved.ok())
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("CategoriesCheckAdd: ") + saved.file +
                                         QStringLiteral(": ") + saved.error);
}

// Many notes bringing new categories would otherwise write the whole categories file, and build
// the category menu again, once each.
void saveAddedSoon()
{
    State &s = state();
    if (s.addedSavePending)
        return;
    if (!s.lastAddedSave.isValid() || s.lastAddedSave.elapsed() >= kAddedSaveGapMs) {
        saveAdded();
        return;
    }
    s.addedSavePending = true;
    static const bool atQuit = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            if (state().addedSavePending)
                gApp::gAppGuard(QStringLiteral("gCategories/M/SaveAdded"), [] { saveAdded(); });
        });
        return true;
    }();
    Q_UNUSED(atQuit);
    QTimer::singleShot(int(kAddedSaveGapMs - s.lastAddedSave.elapsed()), QCoreApplication::instance(), [] {
        if (state().addedSavePending)
            gApp::gAppGuard(QStringLiteral("gCategories/M/SaveAdded"), [] { saveAdded(); });
    });
}

int rowOf(const QString &name)
{
    return state().rowOf.value(name.toCaseFolded(), -1);
}

void rebuildMenu()
{
    if (state().menuRebuild)
        state().menuRebuild();
}

} // namespace

const QStringList &CategoriesName()
{
    return state().names;
}

void CategoriesConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.CategoriesName = [] {
        return CategoriesName();
    };
}

const QStringList &CategoriesLayer()
{
    return state().layers;
}

const QList<bool> &CategoriesSync()
{
    return state().sync;
}

void CategoriesReplaceAll(const QStringList &names, const QStringList &layers, const QList<bool> &sync)
{
    State &s = state();
    s.names = names;
    s.layers.clear();
    s.sync.clear();
    for (int i = 0; i < names.size(); ++i) {
        s.layers << (i < layers.size() ? layers.at(i) : QString());
        s.sync << (i < sync.size() ? sync.at(i) : false);
    }
    reindex(s);
}

void CategoriesSetSync(int row, bool on)
{
    State &s = state();
    if (row >= 0 && row < s.sync.size()) {
        s.learnt -= learntRow(s, row) ? 1 : 0;
        s.sync[row] = on;
        s.learnt += learntRow(s, row) ? 1 : 0;
    }
}

QString CategoriesPath()
{
    return gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletCategories");
}

void CategoriesInit()
{
    State &s = state();
    s.names.clear();
    s.layers.clear();
    s.sync.clear();
    s.rowOf.clear();
    s.learnt = 0;
    s.lastAddedSave.invalidate();
    s.addedSavePending = false;
}

StoreResult CategoriesLoad()
{
    State &s = state();
    // A category added on the way and not yet written goes to the file before it is read afresh.
    if (s.addedSavePending)
        saveAdded();
    StoreXmlFile file;
    file.path = CategoriesPath();
    file.tag = QStringLiteral("gCategories/Note/L");
    file.defaultText = [&s] {
        QString text = s.defaultText ? *s.defaultText : BundleResources::defaultcategories();
        return text.replace(QStringLiteral("Default"), localizedDefault(), Qt::CaseInsensitive);
    };
    file.notStarted =
        "The categories you had before stay in use; the next save of the categories tries again.";
    file.unreadableDone = "The categories you had before stay in use. The file stays as it is until the "
                          "categories are saved; a copy of it is then kept as ^0.";
    const StoreResult result = gStoreLoadXml(file, s.unreadable, [&s](const pugi::xml_document &doc) {
        const pugi::xml_node root = doc.document_element();
        pugi::xml_node list;
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element &&
                gText::gTextSame(gXml::fromPugi(child.name()), QStringLiteral("categories")))
                list = child; // the last one wins
        }
        QStringList names;
        QStringList layers;
        QList<bool> sync;
        for (pugi::xml_node row = list.first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element)
                continue;
            names << gXml::fromPugi(row.attribute("name").value());
            layers << gXml::fromPugi(row.attribute("layer").value());
            sync << gXml::gXmlToBoolean(gXml::fromPugi(row.attribute("sync").value()));
        }
        s.names = names;
        s.layers = layers;
        s.sync = sync;
        reindex(s);
        s.lastAddedSave.invalidate();
        rebuildMenu();
    });
    // A file gone by the time it was read leaves nothing to keep a copy of.
    if (result.status == StoreResult::Status::Unreadable)
        s.unreadable = QFileInfo::exists(file.path);
    return result;
}

StoreResult CategoriesSave()
{
    State &s = state();
    const auto build = [&s](pugi::xml_document &doc) {
        pugi::xml_node root = gXml::gXmlAppendElement(doc, QStringLiteral("root"));
        pugi::xml_node list = gXml::gXmlAppendElement(root, QStringLiteral("categories"));
        for (int i = 0; i < s.names.size(); ++i) {
            pugi::xml_node row = gXml::gXmlAppendElement(list, QStringLiteral("category"));
            gXml::gXmlSetAttribute(row, QStringLiteral("name"), gXml::gXmlCleanup(s.names.at(i)));
            gXml::gXmlSetAttribute(row, QStringLiteral("layer"), gXml::gXmlCleanup(s.layers.value(i)));
            gXml::gXmlSetAttribute(row, QStringLiteral("sync"), gXml::gXmlFromBoolean(s.sync.value(i)));
        }
    };
    const StoreResult written = gStoreSaveXml(
        CategoriesPath(), QStringLiteral("gCategories/Note/S"), s.unreadable, false, build,
        "The categories file was left as it was before; your changes are kept until Quillet quits, "
        "and the next save tries again.");
    if (written.ok())
        rebuildMenu();
    return written;
}

QString CategoriesCleanName(const QString &name)
{
    return gXml::gXmlStripInvalid(gXml::gXmlCleanup(name));
}

QString CategoriesCheckAdd(const QString &name)
{
    const QString clean = CategoriesCleanName(name);
    State &s = state();
    if (rowOf(clean) >= 0)
        return clean;
    if (s.learnt >= kMaxLearntCategories) {
        if (!s.learntCapTold) {
            s.learntCapTold = true;
            gApp::gAppLogInfo(lcNotes(),
                              QStringLiteral("CategoriesCheckAdd: %1 categories from notes are kept "
                                             "already; \"%2\" and other new ones are not added.")
                                  .arg(kMaxLearntCategories)
                                  .arg(clean));
        }
        return clean;
    }
    s.learntCapTold = false;
    s.rowOf.insert(clean.toCaseFolded(), int(s.names.size()));
    s.names << clean;
    s.layers << localizedDefault();
    s.sync << false;
    ++s.learnt;
    // Added on the way (a received note, a contact rule).
    saveAddedSoon();
    if (gWindow::gWinInfoIsWindowOpen(QStringLiteral("wOptions")) && s.optionsRefresh)
        s.optionsRefresh();
    return clean;
}

QString CategoriesGetLayer(const QString &category)
{
    const State &s = state();
    const int row = rowOf(category); // the last matching row wins
    QString answer = row >= 0 ? s.layers.value(row) : QString();
    if (!gLayers::gLayersExists(answer))
        answer = localizedDefault();
    return answer;
}

bool CategoriesExists(const QString &name)
{
    return rowOf(name) >= 0;
}

bool CategoriesGetSync(const QString &name)
{
    const int row = rowOf(name);
    return row >= 0 && state().sync.value(row);
}

void CategoriesSetMenuRebuild(std::function<void()> rebuild)
{
    state().menuRebuild = std::move(rebuild);
}

void CategoriesSetOptionsRefresh(std::function<void()> refresh)
{
    state().optionsRefresh = std::move(refresh);
}

void CategoriesSetDefaultText(std::optional<QString> text)
{
    state().defaultText = std::move(text);
}

} // namespace CategoriesGlobals
