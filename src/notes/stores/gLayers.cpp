// The layer table: its file, its load and save, and the areas of the layers.
#include "notes/stores/gLayers.h"
#include "common/gText.h"

#include "common/BundleResources.h"
#include "common/StoreResult.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "platform/Screens.h"
#include "shell/gApp.h"

#include <QFile>

namespace gLayers {
namespace {

// Shared by the functions of this namespace. gLayersLoad and gLayersSave both hand the unreadable
// flag to the store helpers, so a save knows whether the last load met a file it could not read.
struct State
{
    LayerTable table;
    std::optional<QString> defaultText; // tests replace the built-in text
    bool unreadable = false;            // the last load could not read the existing file
};

State &state()
{
    static State s;
    return s;
}

const QChar kSeparator = QChar(4);

QString number(qint64 value)
{
    return QString::number(value);
}

// Left and top of the "Default" row and of the fallback row: 20, 40 from the primary screen's
// corner, which is the origin on most desktops.
QStringList defaultRow(const QString &type)
{
    const QRect full = Screens::geometry(0);
    // Ten values in the order of kAttributes without the description; callers put a name in front
    // or join them as they are. A primary screen of 1920 by 1080 at 0, 0 gives left 20, top 40,
    // width 1880 and height 1000, so 20 stay free on each side and 40 above and below. Widening to
    // qint64 first keeps the arithmetic from overflowing int.
    return {QStringLiteral("0"),
            type,
            QStringLiteral("0"),
            number(qint64(full.left()) + 20),
            number(qint64(full.top()) + 40),
            number(qint64(full.width()) - 40),
            number(qint64(full.height()) - 80),
            QStringLiteral("1"),
            QStringLiteral("1"),
            QStringLiteral("V")};
}

// Same ten-value order as defaultRow, but with type 3 and the whole available area, without
// margins.
QStringList freeRow()
{
    const QRect area = Screens::available(0);
    return {QStringLiteral("0"), QStringLiteral("3"),  QStringLiteral("0"),   number(area.left()),
            number(area.top()),  number(area.width()), number(area.height()), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("V")};
}

// This order ties several places together: the load reads the attributes by it, the save pairs
// entry a with row.at(a), and LayerTable::append and row list the columns the same way. A new
// attribute has to go into all of them, and into the count 11 in gLayersSave.
const char *const kAttributes[] = {"description", "screen",     "type",        "sort",
                                   "coordleft",   "coordtop",   "coordwidth",  "coordheight",
                                   "betweenhor",  "betweenver", "sortfilltype"};

} // namespace

void LayerTable::append(const QStringList &row)
{
    // A short row yields empty texts, so all eleven columns grow by one together; size() counts
    // only LayersDesc, and row() relies on the equal lengths.
    const auto at = [&row](int i) {
        return i < row.size() ? row.at(i) : QString();
    };
    LayersDesc << at(0);
    LayersScreen << at(1);
    LayersType << at(2);
    LayersSort << at(3);
    LayersCoordLeft << at(4);
    LayersCoordTop << at(5);
    LayersCoordWidth << at(6);
    LayersCoordHeight << at(7);
    LayersBetweenHor << at(8);
    LayersBetweenVer << at(9);
    LayersSortFillType << at(10);
}

QStringList LayerTable::row(int i) const
{
    return {LayersDesc.at(i),       LayersScreen.at(i),     LayersType.at(i),        LayersSort.at(i),
            LayersCoordLeft.at(i),  LayersCoordTop.at(i),   LayersCoordWidth.at(i),  LayersCoordHeight.at(i),
            LayersBetweenHor.at(i), LayersBetweenVer.at(i), LayersSortFillType.at(i)};
}

const LayerTable &Layers()
{
    return state().table;
}

void gLayersReplaceAll(const LayerTable &table)
{
    // The columns of the passed table may differ in length, and LayersDesc decides the number of
    // rows: with three names and two screens the third row gets an empty screen, while entries
    // beyond the names are dropped. Building a copy first also lets a caller pass Layers() itself.
    LayerTable copy;
    for (int i = 0; i < table.size(); ++i) {
        QStringList row;
        const QList<const QStringList *> columns = {
            &table.LayersDesc,       &table.LayersScreen,      &table.LayersType,
            &table.LayersSort,       &table.LayersCoordLeft,   &table.LayersCoordTop,
            &table.LayersCoordWidth, &table.LayersCoordHeight, &table.LayersBetweenHor,
            &table.LayersBetweenVer, &table.LayersSortFillType};
        for (const QStringList *column : columns)
            row << (i < column->size() ? column->at(i) : QString());
        copy.append(row);
    }
    state().table = copy;
}

QString gLayersPath()
{
    return gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletLayers");
}

// Empties only the table; the unreadable flag and a replaced default text stay.
void gLayersInit()
{
    state().table = LayerTable();
}

void gLayersSetDefaultText(std::optional<QString> text)
{
    state().defaultText = std::move(text);
}

QString gLayersDefaultTextReplaced(const QString &text)
{
    const QRect area = Screens::available(0);
    QString result = text;
    // Each "Default" in the text is replaced, matching case. The token coordwidth=x has no quotes
    // and is not well-formed XML, so it has to be filled in before parsing: an available width of
    // 1920 gives coordwidth="1920".
    result.replace(QStringLiteral("Default"), gApp::gAppLocalizeGet("Default"));
    result.replace(QStringLiteral("coordwidth=x"),
                   QStringLiteral("coordwidth=\"") + number(area.width()) + QLatin1Char('"'));
    result.replace(QStringLiteral("coordheight=y"),
                   QStringLiteral("coordheight=\"") + number(area.height()) + QLatin1Char('"'));
    return result;
}

StoreResult gLayersLoad()
{
    State &s = state();
    StoreXmlFile file;
    file.path = gLayersPath();
    file.tag = QStringLiteral("gLayersLoad");
    file.defaultText = [&s] {
        return gLayersDefaultTextReplaced(s.defaultText ? *s.defaultText : BundleResources::defaultlayers());
    };
    // An unusable default text writes no file and adds no built-ins.
    file.defaultUnparsed = "The built-in layers could not be read, so no layers file was started.";
    file.notStarted = "The built-in layers serve for now; the next save of the layers tries again.";
    file.readOnlyIfThere = true;
    file.unreadableDone =
        "The layers you had before stay in use. The file stays as it is until the layers are "
        "saved; a copy of it is then kept as ^0.";
    const StoreResult result = gStoreLoadXml(file, s.unreadable, [&s](const pugi::xml_document &doc) {
        const pugi::xml_node root = doc.document_element();
        if (!root)
            return;
        // Rows are gathered apart and assigned at the end, so a load replaces the table rather
        // than adding to it. A document without a root element leaves the table as it was.
        LayerTable table;
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            QStringList row;
            // pugixml gives an empty text for an absent attribute, so each row still gets its
            // eleven values.
            for (const char *name : kAttributes)
                row << gXml::fromPugi(child.attribute(name).value());
            table.append(row);
        }
        s.table = table;
    });
    // The built-ins are not added over a file that could not be read.
    if (result.status != StoreResult::Status::Unreadable)
        gLayersCheckDefault();
    return result;
}

StoreResult gLayersSave()
{
    gLayersCheckDefault();
    State &s = state();
    const auto build = [&s](pugi::xml_document &doc) {
        pugi::xml_node root = gXml::gXmlAppendElement(doc, QStringLiteral("layers"));
        const LayerTable &table = s.table;
        for (int i = 0; i < table.size(); ++i) {
            pugi::xml_node layer = gXml::gXmlAppendElement(root, QStringLiteral("layer"));
            const QStringList row = table.row(i);
            for (int a = 0; a < 11; ++a) {
                // Only the description goes through gXmlCleanup; the other ten values are passed
                // on as the table holds them.
                const QString value = a == 0 ? gXml::gXmlCleanup(row.at(0)) : row.at(a);
                gXml::gXmlSetAttribute(layer, QString::fromLatin1(kAttributes[a]), value);
            }
        }
    };
    return gStoreSaveXml(
        gLayersPath(), QStringLiteral("gLayersSave"), s.unreadable, false, build,
        "The layers file was left as it was before; your changes are kept until Quillet quits, "
        "and the next save tries again.");
}

void gLayersCheckDefault()
{
    State &s = state();
    const QString defaultName = gApp::gAppLocalizeGet("Default");
    const QString freeName = gApp::gAppLocalizeGet("Free");
    bool hasDefault = false;
    for (const QString &name : std::as_const(s.table.LayersDesc))
        hasDefault = hasDefault || gText::gTextSame(name, defaultName);
    if (!hasDefault)
        s.table.append(QStringList{defaultName} + defaultRow(QStringLiteral("1")));
    bool hasFree = false;
    for (const QString &name : std::as_const(s.table.LayersDesc))
        hasFree = hasFree || gText::gTextSame(name, freeName);
    if (!hasFree)
        s.table.append(QStringList{freeName} + freeRow());
}

// With duplicate names the first row wins, so later ones are not reached by name. gLayersParam,
// gLayersType and gLayersExists all rest on this lookup.
int gLayersRow(const QString &name)
{
    const QStringList &names = state().table.LayersDesc;
    for (int i = 0; i < names.size(); ++i) {
        if (gText::gTextSame(names.at(i), name))
            return i;
    }
    return -1;
}

QString gLayersFallbackRow()
{
    return defaultRow(QStringLiteral("0")).join(kSeparator);
}

QString gLayersParam(const QString &name)
{
    const int i = gLayersRow(name);
    if (i < 0)
        return gLayersFallbackRow();
    // mid(1) drops the name, leaving the same ten values as the fallback row, so callers can split
    // both alike.
    return state().table.row(i).mid(1).join(kSeparator);
}

QString gLayersType(const QString &name)
{
    const int i = gLayersRow(name);
    // The "0" matches the type in the fallback row, so this and gLayersParam agree on an unknown
    // name.
    return i < 0 ? QStringLiteral("0") : state().table.LayersType.at(i);
}

bool gLayersExists(const QString &name)
{
    return gLayersRow(name) >= 0;
}

} // namespace gLayers
