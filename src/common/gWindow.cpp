#include "common/gWindow.h"

#include "common/FileIO.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "platform/Screens.h"

#include <algorithm>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <pugixml.hpp>

namespace gWindow {

namespace {

// Follows the frame of a window placed by gWinCoordGet. What the program does to the frame before
// the window is first shown (its own rules on opening), and what the window system reports while
// the window is not yet on the screen (a window manager taking it into its frame), is its placing.
// The frame at closing is the user's place only where it differs from that.
class PlaceWatch final : public QObject
{
public:
    explicit PlaceWatch(QWidget *window) : QObject(window), m_window(window), m_placed(window->geometry())
    {
        window->installEventFilter(this);
    }
    bool moved() const { return m_window->geometry() != m_placed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show) {
            m_shown = true;
        } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            const QWindow *handle = m_window->windowHandle();
            const bool mapping = event->spontaneous() && (!handle || !handle->isExposed());
            if ((!m_shown && !event->spontaneous()) || mapping)
                m_placed = m_window->geometry();
        }
        return false;
    }

private:
    QWidget *m_window;
    QRect m_placed;
    bool m_shown = false;
};

struct RememberedWindow
{
    QString key;
    QPointer<QWidget> window;
    QPointer<PlaceWatch> watch;
};

struct State
{
    QStringList winType;
    QString screenFont;
    int staggerCounter = 0;
    QStringList coordName;
    QStringList coord;
    QList<RememberedWindow> remembered; // windows that got a frame, in order of opening
    bool coordUnreadable = false;       // the frames file could not be read: kept aside before a save
};

State &state()
{
    static State s;
    return s;
}

qsizetype indexOfName(const QStringList &list, const QString &name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString frameText(const QWidget *window)
{
    const QRect frame = window->geometry();
    return QStringLiteral("%1,%2,%3,%4")
        .arg(frame.left())
        .arg(frame.top())
        .arg(frame.width())
        .arg(frame.height());
}

void record(const QString &key, const QWidget *window)
{
    State &s = state();
    const QString text = frameText(window);
    const qsizetype i = indexOfName(s.coordName, key);
    if (i >= 0) {
        s.coord[i] = text;
    } else {
        s.coordName.append(key);
        s.coord.append(text);
    }
}

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The available area of the screen that holds the frame's centre (or is nearest to it).
QRect availableAreaOf(const QRect &frame)
{
    const QRect area = Screens::available(Screens::screenAt(frame.center()));
    return area.isEmpty() ? availableArea() : area;
}

// The watch of a window placed by gWinCoordGet, the newest when it was placed more than once.
const PlaceWatch *watchOf(const QWidget *window)
{
    const QList<RememberedWindow> &remembered = state().remembered;
    for (qsizetype i = remembered.size() - 1; i >= 0; --i) {
        if (remembered.at(i).window == window)
            return remembered.at(i).watch;
    }
    return nullptr;
}

// A window placed by gWinCoordGet that stands where it was placed keeps the frame remembered before.
bool placedByUser(const QWidget *window)
{
    const PlaceWatch *watch = watchOf(window);
    return !watch || watch->moved();
}

bool onAnyScreen(const QPoint &point)
{
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen->geometry().contains(point))
            return true;
    }
    return screens.isEmpty(); // without screens nothing can be tested
}

QString coordFile()
{
    return gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletWindowCoord");
}

// The historic Mac font names that themes and preferences carry, mapped to fonts found here.
void mapHistoricFonts()
{
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont::insertSubstitutions(QStringLiteral("Lucida Grande"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                                QStringLiteral("Liberation Sans"), general});
    QFont::insertSubstitutions(QStringLiteral("Helvetica Neue"),
                               {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans"), general});
    QFont::insertSubstitutions(QStringLiteral("Osaka"),
                               {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Droid Sans Fallback"),
                                QStringLiteral("DejaVu Sans"), general});
}

} // namespace

// ---- registry ----

void gWinInfoAppend(const QString &name)
{
    state().winType.append(name);
}

bool gWinInfoIsWindowOpen(const QString &name)
{
    return indexOfName(state().winType, name) >= 0;
}

void gWinInfoRemove(const QString &name)
{
    const qsizetype i = indexOfName(state().winType, name);
    if (i >= 0)
        state().winType.removeAt(i);
}

QStringList gWinType()
{
    return state().winType;
}

// ---- start-up ----

void gWinInit()
{
    State &s = state();
    const QString language = gApp::gAppLocalizeGet(QStringLiteral("Language"));
    s.screenFont = language.compare(QLatin1String("JA"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("Osaka")
                       : QStringLiteral("Lucida Grande");
    mapHistoricFonts();
    s.winType.clear();
    s.coordName.clear();
    s.coord.clear();
    s.remembered.clear();
}

QString gPrefScreenFont()
{
    const QString &font = state().screenFont;
    return font.isEmpty() ? QStringLiteral("Lucida Grande") : font;
}

int gPrefStaggerCounter()
{
    return state().staggerCounter;
}

void gPrefSetStaggerCounter(int count)
{
    state().staggerCounter = count;
}

QPoint WinCenterPosition(const QRect &area, const QSize &size, int lift)
{
    const int left = area.left() + std::max(0, (area.width() - size.width()) / 2);
    const int spare = std::max(0, area.height() - size.height());
    const int top = area.top() + std::clamp(spare / 2 - lift, 0, spare);
    return {left, top};
}

void WinCenter(QWidget *window, WinArea area, int lift)
{
    if (!window)
        return;
    QRect rect = availableArea();
    if (area == WinArea::Full) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        rect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    }
    window->move(WinCenterPosition(rect, window->size(), lift));
}

QRect WinOnMainScreen(QRect frame)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return frame;
    const QRect main = screen->geometry();
    if (frame.top() < 110 || frame.top() > main.height() - 110)
        frame.moveTop(110);
    if (frame.left() < 0 || frame.left() > main.width() - 110)
        frame.moveLeft(110);
    return frame;
}

QRect WinInsideArea(QRect frame)
{
    const QRect area = availableAreaOf(frame);
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveTopLeft(Screens::keptInside(frame, area));
    return frame;
}

QRect WinCascade(QRect frame, int step, int count)
{
    frame = WinInsideArea(frame);
    if (step <= 0 || count <= 0)
        return frame;
    const QRect area = availableAreaOf(frame);
    const int room = std::min(area.right() - frame.right(), area.bottom() - frame.bottom());
    const int places = room / step + 1; // the frame itself and each step that still fits
    const int k = count % places;
    return frame.translated(k * step, k * step);
}

// ---- frames ----

QRect gWinCoordFrame(const QString &coord, const QSize &designed)
{
    QRect frame(QPoint(100, 100), designed);
    if (!coord.isEmpty()) {
        const QStringList fields = coord.split(QLatin1Char(','));
        // Farther than any screen, yet a place plus a size stays far inside int.
        static constexpr int kFarthest = 1 << 24;
        const auto field = [&fields](int i) {
            return i < fields.size() ? std::clamp(gXml::gXmlToInteger(fields.at(i)), -kFarthest, kFarthest)
                                     : 0;
        };
        frame.moveTopLeft(QPoint(field(0), field(1)));
        const int width = field(2);
        const int height = field(3);
        // A size of 0 would make the window vanish: keep the designed one.
        frame.setSize(QSize(width > 0 ? width : designed.width(), height > 0 ? height : designed.height()));
    }
    const QRect area = availableArea();
    const auto keepInside = [&area](QRect &f) {
        if (f.top() < area.top())
            f.moveTop(60);
        if (f.left() < area.left())
            f.moveLeft(60);
    };
    keepInside(frame);
    // A frame left on a screen that is gone (or far beyond every edge) comes back where it can be seen.
    if (!onAnyScreen(frame.topLeft())) {
        frame.moveTopLeft(QPoint(100, 100));
        keepInside(frame);
    }
    return frame;
}

void gWinCoordGet(const QString &key, QWidget *window, const std::function<QRect(const QRect &)> &place)
{
    if (!window)
        return;
    State &s = state();
    const qsizetype i = indexOfName(s.coordName, key);
    const QString coord = i >= 0 ? s.coord.at(i) : QString();
    QRect frame = gWinCoordFrame(coord, window->size());
    if (place)
        frame = WinInsideArea(place(frame));
    window->setGeometry(frame);
    s.remembered.removeIf([](const RememberedWindow &entry) { return entry.window.isNull(); });
    s.remembered.append({key, window, new PlaceWatch(window)});
}

void gWinCoordSet(const QString &key, QWidget *window)
{
    if (!window || !placedByUser(window))
        return;
    record(key, window);
}

StoreResult gWinCoordLoad()
{
    gPreferences::gPrefCheckFolder();
    const QString file = coordFile();
    FileIO::removeStaleSaveFiles(file, QStringLiteral("gWinCoordLoad"));
    state().coordUnreadable = false;
    if (!QFile::exists(file))
        return {};
    try {
        pugi::xml_document doc;
        gXml::gXmlLoadFile(doc, file);
        State &s = state();
        for (const pugi::xml_node child : doc.document_element().children()) {
            if (child.type() != pugi::node_element)
                continue;
            s.coordName.append(gXml::fromPugi(child.name()));
            s.coord.append(gXml::fromPugi(child.attribute("coord").value()));
        }
    } catch (const gXml::XmlFailure &failure) {
        state().coordUnreadable = true;
        return StoreResult::failed(StoreResult::Status::Unreadable, failure, QStringLiteral("gWinCoordLoad"),
                                   file)
            .withDone("Windows open at their first places for now. The file stays as it is until Quillet "
                      "saves the window places; a copy of it is then kept as ^0.",
                      gStoreUnreadableCopyPath(file));
    }
    return StoreResult::of(StoreResult::Status::Ok, file, QStringLiteral("gWinCoordLoad"));
}

StoreResult gWinCoordSave()
{
    State &s = state();
    // Windows still open record their frame now; of several with one key the last opened wins.
    for (const RememberedWindow &entry : std::as_const(s.remembered)) {
        if (entry.window && entry.window->isVisible() && placedByUser(entry.window))
            record(entry.key, entry.window);
    }
    s.remembered.removeIf([](const RememberedWindow &entry) { return entry.window.isNull(); });

    gPreferences::gPrefCheckFolder();
    // The file that could not be read goes only once a whole copy of it exists.
    const StoreResult kept =
        gStoreKeepUnreadable(s.coordUnreadable, coordFile(), QStringLiteral("gWinCoordSave"),
                             "The file that could not be read was left as it is, since no copy of it could "
                             "be kept as ^0; the window "
                             "places of this session were not saved.");
    if (!kept.ok())
        return kept;
    const auto build = [&s](pugi::xml_document &doc) {
        pugi::xml_node root = gXml::gXmlAppendElement(doc, QStringLiteral("windowcoord"));
        for (qsizetype i = 0; i < s.coordName.size(); ++i) {
            pugi::xml_node node = gXml::gXmlAppendElement(root, s.coordName.at(i));
            gXml::gXmlSetAttribute(node, QStringLiteral("coord"), s.coord.at(i));
        }
    };
    return gStoreWriteXml(
        coordFile(), QStringLiteral("gWinCoordSave"), build,
        "The file was left as it was before; the window places of this session were not saved.");
}

QStringList gWinCoordName()
{
    return state().coordName;
}

QStringList gWinCoord()
{
    return state().coord;
}

void placeControl(QWidget *control, const QString &name, const QRect &frame)
{
    control->setObjectName(name);
    control->setGeometry(frame);
}

QFont pixelFont(QFont base, int pixels, std::optional<bool> bold)
{
    base.setPixelSize(pixels);
    if (bold)
        base.setBold(*bold);
    return base;
}

QFont pixelFont(int pixels, bool bold)
{
    return pixelFont(QFont(gPrefScreenFont()), pixels, bold);
}

void setPixelSize(QWidget *widget, int pixels, std::optional<bool> bold)
{
    widget->setFont(pixelFont(widget->font(), pixels, bold));
}

} // namespace gWindow
