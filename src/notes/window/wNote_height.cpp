// The note's height: the room its header, files and text take, measured before a window opens and
// again in the window, and the screen room it is measured for.
#include "notes/window/wNote.h"

#include "common/gText.h"
#include "common/gXml.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/ScreenFit.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cThemes.h"

#include <QHash>

#include <algorithm>

namespace {

// The height a note needs beside its body text: header, file blocks, bottom margin and the
// Leopard face's foot.
int heightBesideBody(int headerHeight, int fileBlocks, const cTheme &theme)
{
    return headerHeight + 40 * fileBlocks + 16 + (gText::gTextSame(theme.stickytype, "Leopard") ? 18 : 0);
}

// The room a placed note has on the primary screen, the one placement fits notes into, so a note
// as tall as this still ends inside it.
QRect primaryAvailable()
{
    const ScreenFit fit = ScreenFit::current();
    return fit.none() ? QRect(0, 0, 1280, 800) : fit.room(0);
}

} // namespace

wNote::Extent wNote::extentBesideBody(const cTheme &theme, const cNote &note)
{
    Extent extent;
    const QStringList fields = note.Coordinates.split(QLatin1Char(','));
    extent.width = fields.size() > 2 ? gXml::gXmlToInteger(fields.at(2)) : 0;
    if (extent.width < 1)
        extent.width = theme.stickydefwidth;
    if (extent.width < 60)
        extent.width = 60;
    if (note.Collapsed) {
        extent.total = 24;
        return extent;
    }
    extent.width = std::min(extent.width, 2560);
    extent.header = gNoteBuild::gNoteBuild_HeaderHeight(&theme, &note);
    const int fileBlocks = note.Files.isEmpty() ? 0 : int(note.Files.split(QLatin1Char(',')).size());
    extent.total = heightBesideBody(extent.header, fileBlocks, theme);
    return extent;
}

wNote::Extent wNote::extentOf(const cTheme &theme, const cNote &note, int screenHeight)
{
    Extent extent = extentBesideBody(theme, note);
    if (note.Collapsed)
        return extent;
    // The body gets what the screen leaves it; a longer text is laid out only that far and shows
    // that it goes on.
    const gNoteBuild::BodyExtent body =
        gNoteBuild::gNoteBuild_Body(theme, note, extent.width, screenHeight - extent.total);
    extent.body = body.height;
    extent.cut = body.cut;
    extent.total += extent.body;
    return extent;
}

QList<QSize> wNote::openingSizes(const QList<cNote *> &records)
{
    // Each theme loaded once, as a window loads it when it opens: over a theme with nothing set yet.
    QHash<QString, cTheme> themes;
    const int screenHeight = primaryAvailable().height();
    QList<Extent> extents;
    extents.reserve(records.size());
    // The bodies are laid out on worker threads, with the fonts worked out here.
    QList<gNoteBuild::BodyMeasure> bodies;
    QList<qsizetype> bodyOf;
    for (cNote *note : records) {
        const QString &name = themeNameOf(*note);
        auto loaded = themes.find(name);
        if (loaded == themes.end()) {
            loaded = themes.insert(name, cTheme());
            loaded->Load(name);
        }
        const cTheme *theme = &*loaded;
        cTheme own;
        if (note->Manual) {
            own = *loaded;
            ownFont(own, *note);
            theme = &own;
        }
        const Extent extent = extentBesideBody(*theme, *note);
        if (!note->Collapsed) {
            bodies << gNoteBuild::gNoteBuild_BodyMeasure(*theme, *note, extent.width,
                                                         screenHeight - extent.total);
            bodyOf << extents.size();
        }
        extents << extent;
    }
    const QList<gNoteBuild::BodyExtent> measured = gNoteBuild::gNoteBuild_MeasureBodies(bodies);
    for (qsizetype i = 0; i < measured.size(); ++i) {
        Extent &extent = extents[bodyOf.at(i)];
        extent.body = measured.at(i).height;
        extent.total += extent.body;
    }
    QList<QSize> sizes;
    sizes.reserve(extents.size());
    for (const Extent &extent : std::as_const(extents))
        sizes << QSize(extent.width, extent.total);
    return sizes;
}

void wNote::DoCalcHeight()
{
    FileBlocks = Note->Files.isEmpty() ? 0 : int(Note->Files.split(QLatin1Char(',')).size());
    m_measuredRoom = availableScreen().height();
    const Extent extent = extentOf(Theme, *Note, m_measuredRoom);
    m_heightCut = extent.cut;
    CalcHeaderHeight = extent.header;
    CalcMainHeight = extent.body;
    CalcTotalHeight = extent.total;
    // A layout just made for the height is the one the text is drawn from, also when the first
    // paint comes after many other notes were laid out (a height measured before the window
    // opened took none: the first paint lays the body out).
    m_kept.body =
        Note->Collapsed
            ? nullptr
            : gNoteBuild::gNoteBuild_KeptBody(Theme, *Note, extent.width,
                                              availableScreen().height() - (extent.total - extent.body));
    // Left and top stay as written: a "0" there marks a note still waiting to be placed.
    const QStringList fields = Note->Coordinates.split(QLatin1Char(','));
    Note->Coordinates = QStringLiteral("%1,%2,%3,%4")
                            .arg(fields.value(0), fields.value(1))
                            .arg(extent.width)
                            .arg(extent.total);
}

QRect wNote::availableScreen() const
{
    return primaryAvailable();
}

bool wNote::sizedForRoom(int roomHeight) const
{
    // A note that was shorter than its room and still fits was not cut: it stays as it is.
    return !Note || Note->Collapsed || m_measuredRoom == roomHeight ||
           (height() <= roomHeight && !m_heightCut);
}

int wNote::textBodyHeight() const
{
    const int rest = heightBesideBody(CalcHeaderHeight, FileBlocks, Theme);
    return std::max(CalcMainHeight, cvNote->height() - rest);
}
