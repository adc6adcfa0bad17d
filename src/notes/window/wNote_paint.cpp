// The note's theme, face and window image, the window paint, and the flip.
#include "common/LogCategories.h"
#include "common/gAppBase.h"
#include "common/gText.h"
#include "notes/window/wNote.h"

#include "common/RecentList.h"
#include "common/cPreferences.h"
#include "common/gGraph.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "controls/cAnimationCanvas.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/ScreenFit.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "shell/NoteServers.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QBitmap>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// A puzzle picture is only read when it is a plain file of a sane size.
constexpr qint64 kMaxPuzzleBytes = 64LL * 1024 * 1024;
constexpr int kFlipMs = 400;

// A theme picture decoded once per path and modification time: every note of a puzzle theme
// shows a piece of the same picture.
QImage puzzlePicture(const QString &path)
{
    struct Entry
    {
        QDateTime modified;
        QImage image;
    };
    static QHash<QString, Entry> cache;
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // A FIFO or device would block or never end; a huge file is not a picture anyone placed.
    if (!info.exists() || !info.isFile() || !info.isReadable() || info.size() > kMaxPuzzleBytes)
        return {};
    const auto it = cache.constFind(info.absoluteFilePath());
    if (it != cache.cend() && it->modified == info.lastModified())
        return it->image;
    QImageReader reader(info.absoluteFilePath());
    reader.setAllocationLimit(256);
    QImage image = reader.read();
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cache.insert(info.absoluteFilePath(), Entry{info.lastModified(), image});
    return image;
}

// The window's shape from the mask's opaque pixels (bits, one bit a pixel of the picture), in the
// window's own units (size): at a pixel ratio each takes the pixel under its middle.
QRegion shapeOf(const QImage &bits, double ratio, const QSize &size)
{
    if (ratio == 1 || bits.size() == size)
        return QRegion(QBitmap::fromImage(bits));
    QImage units(size, QImage::Format_MonoLSB);
    units.setColor(0, qRgb(255, 255, 255));
    units.setColor(1, qRgb(0, 0, 0));
    units.fill(0);
    for (int y = 0; y < size.height(); ++y) {
        const int from = std::min(bits.height() - 1, int((y + 0.5) * ratio));
        const uchar *in = bits.constScanLine(from);
        uchar *out = units.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const int at = std::min(bits.width() - 1, int((x + 0.5) * ratio));
            if (in[at >> 3] & (1 << (at & 7)))
                out[x >> 3] |= uchar(1 << (x & 7));
        }
    }
    return QRegion(QBitmap::fromImage(units));
}

// A face and mask made into what the window shows: the composed overlay, or the face mixed with the
// backdrop and the shape it is cut to.
struct FinishedKey
{
    qint64 face = 0;
    qint64 mask = 0;
    QRgb backdrop = 0;
    bool composited = false;
    bool operator==(const FinishedKey &) const = default;
};

struct Finished
{
    FinishedKey key;
    QImage picture;
    QRegion region; // empty: nothing of the face is kept
};

// The last few, as many as the shared face builds that feed them.
RecentList<Finished> &finishedPictures()
{
    static RecentList<Finished> kept(8);
    return kept;
}

const Finished *finishedFor(const FinishedKey &key)
{
    return finishedPictures().find([&](const Finished &f) { return f.key == key; });
}

// The notes a server client opens in one go (a part of its batch) sound each theme once, not once
// per note.
QSet<QString> &soundedThisTurn()
{
    static QSet<QString> sounded;
    return sounded;
}

bool firstSoundOfTurn(const QString &theme)
{
    QSet<QString> &sounded = soundedThisTurn();
    if (sounded.isEmpty())
        QTimer::singleShot(0, qApp, [] { soundedThisTurn().clear(); });
    const qsizetype before = sounded.size();
    sounded.insert(theme.toCaseFolded());
    return sounded.size() > before;
}

} // namespace

// ---- theme ----

const QString &wNote::themeNameOf(cNote &note)
{
    if (note.Theme.isEmpty()) {
        note.Theme = gContacts::ContactsGetSpecialTheme(note.From);
        if (note.Theme.isEmpty())
            note.Theme = gApp::gAppLocalizeGet("Default");
    }
    if (note.Category.isEmpty())
        note.Category = gApp::gAppLocalizeGet("Default");
    const std::shared_ptr<cThemes> themes = gTheme::Themes();
    if (themes && themes->ThemeNameNotInUse(note.Theme)) {
        if (note.ThemeKept) {
            static QString shownIn;
            shownIn = gApp::gAppLocalizeGet("Default");
            return shownIn;
        }
        note.Theme = gApp::gAppLocalizeGet("Default");
    }
    return note.Theme;
}

void wNote::ownFont(cTheme &theme, const cNote &note)
{
    if (note.Manual) {
        theme.bodyfont = note.ManualFont;
        theme.bodyfontsize = note.ManualFontSize;
        theme.bodyfontbold = note.ManualFontBold;
        theme.bodyfontitalic = note.ManualFontItalic;
        theme.bodyfontcolor = note.ManualFontColor;
    }
}

void wNote::DoLoadTheme()
{
    CalcTotalHeight = 0;
    Layer = CategoriesGlobals::CategoriesGetLayer(Note->Category);
    Theme.Load(themeNameOf(*Note));
    ownFont(Theme, *Note);

    backgroundpicture = QImage();
    if (gText::gTextSame(Theme.stickytype, "Picture") && Theme.stickypuzzleeffect &&
        !Theme.stickypicturepath.isEmpty())
        backgroundpicture = puzzlePicture(Theme.stickypicturepath);

    // The sound of a note that a server client is opening right now.
    if (NoteServers::iServerSoundNewNotes() || NoteServers::gQLSServerSoundNewNotes()) {
        const QString notInUse = gApp::gAppLocalizeGet("Not in use");
        const cPreferences &pref = gPreferences::gPref();
        const bool server = gText::gTextSame(Note->Origin, "S") || gText::gTextSame(Note->Origin, "L");
        const bool local = gText::gTextSame(Note->Origin, "R");
        if ((server && pref.NotifyNewServerSound == notInUse) ||
            (local && pref.NotifyNewBonjourSound == notInUse)) {
            if (firstSoundOfTurn(Note->Theme))
                gTheme::ThemePlaySound(Note->Theme);
        }
    }
}

// ---- face ----

void wNote::buildFace()
{
    // A sticky type outside the seventeen leaves face and mask blank.
    if (wNoteHooks().buildFace)
        wNoteHooks().buildFace(winpic, winpicmask, Theme, *Note, MouseIsEntered);
}

void wNote::DoDrawFrontSide(int dx, int dy)
{
    if (m_building) {
        // Asked again from inside a build: run once more when this one is done.
        m_rebuildPending = true;
        return;
    }
    m_building = true;
    struct Release
    {
        bool &flag;
        ~Release() { flag = false; }
    } release{m_building};

    if (AnimationCanvas && AnimationCanvas->Running)
        AnimationCanvas->show();
    for (wNoteFileBlock *block : cvFileBlock) {
        if (block && block->y() != 0)
            block->show();
    }
    // The canvas keeps the text's extent; what it would draw the window's paint draws, so it stays
    // hidden and showing a note shows no child with it.

    const QStringList fields = Note->Coordinates.split(QLatin1Char(','));
    auto field = [&](int i) {
        return i < fields.size() ? gXml::gXmlToInteger(fields.at(i)) : 0;
    };
    int width = field(2);
    int height = field(3);
    if (Note->Collapsed) {
        height = 24;
        dx = 0;
        dy = 0;
    }
    const QRect avail = availableScreen();
    dw = std::min(std::max(width + dx, 60), avail.width());
    dh = std::min(std::max(height + dy, 24), avail.height());

    buildPictures();
    makeOverlay(true);
    m_pictureLetGo = false;
    m_building = false;

    DoSmoothResize(dw, dh);
    cvNote->setGeometry(0, 0, this->width(), this->height());
    cvNote->lower();
    // Every paint draws the text over the picture. A window not shown yet may have it drawn on a
    // worker meanwhile, ready for its first paint (and for the X server's first look at it).
    if (isVisible()) {
        renderText();
    } else {
        m_textPending = true;
        m_preparedText = gNoteBuild::PreparedText::start([this] {
            if (Note->Locked)
                Note->IsNew = false; // as cvNote_Paint has it
            return gNoteBuild::TextInputs{m_composited ? overlaypic : winpic,
                                          &Theme,
                                          Note.get(),
                                          Alarming,
                                          cvNote->width(),
                                          textBodyHeight(),
                                          &m_kept};
        });
    }
    refresh();

    if (m_rebuildPending) {
        m_rebuildPending = false;
        DoDrawFrontSide(0, 0);
    }
}

bool wNote::windowInOnePass() const
{
    // A face the program builds, shown per pixel as it is (a puzzle is refilled from its face at
    // each move, a collapsed note's mask gets its mark): the window image is made in one pass.
    using Builder = void (*)(QImage &, QImage &, const cTheme &, const cNote &, bool);
    const Builder *builder = wNoteHooks().buildFace.target<Builder>();
    return m_composited && builder && *builder == &wNoteServices::programFace && !Note->Collapsed &&
           !(gText::gTextSame(Theme.stickytype, "Picture") && Theme.stickypuzzleeffect);
}

void wNote::buildPictures()
{
    // In the screen's own pixels, at its device pixel ratio whole or not: a face built at the
    // note's size and stretched by the window system shows soft, doubled edges.
    m_builtRatio = devicePixelRatioF();
    const QSize pixels = gNoteBuild::gNoteBuild_ScaledSize(dw, dh, m_builtRatio);
    if (windowInOnePass()) {
        winpic = QImage();
        winpicmask = QImage();
        m_oneBuild = gNoteBuild::gNoteBuild_WindowShared(Theme, *Note, pixels.width(), pixels.height(),
                                                         m_builtRatio, MouseIsEntered);
        return;
    }
    m_oneBuild = QImage();
    winpic = gNoteBuild::gNoteBuild_NewFace(pixels.width(), pixels.height(), m_builtRatio);
    winpicmask = gNoteBuild::gNoteBuild_NewMask(pixels.width(), pixels.height(), m_builtRatio);
    buildFace();
    if (Note->Collapsed) {
        // The disclosure mark at the left end of the strip, half see-through.
        QPainter p(&winpicmask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(144, 144, 144));
        const QPointF triangle[] = {{16, 10}, {12, 16}, {8, 10}};
        p.drawPolygon(triangle, 3);
    }
}

bool wNote::pictureMayGo() const
{
    // Kept while it is drawn again soon or drawn from: a puzzle refilled at each move, a flip under
    // way, the pointer over the note (grip and hover), a running alarm animation, a build.
    if (m_building || m_rebuildPending || m_textRefreshQueued || MouseIsEntered || !Note)
        return false;
    if (gText::gTextSame(Theme.stickytype, "Picture") && Theme.stickypuzzleeffect)
        return false;
    if (m_flip && m_flip->state() == QAbstractAnimation::Running)
        return false;
    return !(AnimationCanvas && AnimationCanvas->Running) && m_textKey == textKey();
}

void wNote::letPictureGo()
{
    winpic = QImage();
    winpicmask = QImage();
    overlaypic = QImage();
    m_textPicture = QImage();
    m_pictureLetGo = true;
}

void wNote::takePictureBack()
{
    if (!m_pictureLetGo || !Note || dw < 1 || dh < 1)
        return;
    m_pictureLetGo = false;
    m_building = true;
    buildPictures();
    // The same face at the same size: the window's shape stays as it is.
    makeOverlay(false);
    m_building = false;
    renderText();
}

void wNote::makeOverlay(bool shape)
{
    // One picture of the note is kept: the overlay where a compositor shows per-pixel opacity,
    // the face itself where the window is cut to its shape. Only a puzzle face is refilled later.
    const bool puzzle = gText::gTextSame(Theme.stickytype, "Picture") && Theme.stickypuzzleeffect;
    const QRgb backdrop = maskedBackdrop(Theme.bodyfontcolor).rgb();
    // Notes that look alike share one face build, and so one finished picture: looked up by the
    // face and mask pictures themselves (a picture drawn on since has another key).
    const FinishedKey key{winpic.cacheKey(), winpicmask.cacheKey(), m_composited ? 0 : backdrop,
                          m_composited};
    const Finished *done = puzzle || !m_oneBuild.isNull() ? nullptr : finishedFor(key);
    if (m_composited) {
        // The face with the mask's darkness as its opacity: black opaque, white clear.
        if (!m_oneBuild.isNull()) {
            overlaypic = std::exchange(m_oneBuild, QImage());
        } else if (done) {
            overlaypic = done->picture;
        } else {
            overlaypic = gNoteBuild::gNoteBuild_Compose(winpic, winpicmask);
            if (!puzzle)
                finishedPictures().keep({key, overlaypic, {}});
        }
        if (shape) {
            m_maskRegion = QRegion();
            clearMask();
        }
        if (!puzzle) {
            winpic = QImage();
            winpicmask = QImage();
        }
        return;
    }

    // Without a compositor the clear parts are cut away and the rest is painted opaque: a pixel
    // stays where the mask is not white. What the desktop would show through a see-through face
    // is stood in for by a backdrop that the note's text reads on (a faint wash of sand under
    // white text would otherwise turn into white on solid sand, an empty note into white on white).
    overlaypic = QImage();
    const int w = winpic.width();
    const int h = winpic.height();
    QRegion kept;
    if (done) {
        winpic = done->picture;
        kept = done->region;
    } else {
        const QImage mask = winpicmask.convertToFormat(QImage::Format_RGB32);
        if (winpic.format() != QImage::Format_RGB32)
            winpic = winpic.convertToFormat(QImage::Format_RGB32);
        QImage bits(w, h, QImage::Format_MonoLSB);
        bits.setColor(0, qRgb(255, 255, 255));
        bits.setColor(1, qRgb(0, 0, 0));
        bits.fill(0);
        bool any = false;
        const int masked = std::min(w, mask.width());
        for (int y = 0; y < std::min(h, mask.height()); ++y) {
            const QRgb *in = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
            QRgb *face = reinterpret_cast<QRgb *>(winpic.scanLine(y));
            uchar *line = bits.scanLine(y);
            for (int x = 0; x < masked; ++x) {
                const int clear = qGray(in[x]);
                if (clear < 255) {
                    line[x >> 3] |= uchar(1 << (x & 7));
                    any = true;
                }
                if (clear > 0) {
                    const int a = 255 - clear;
                    auto mix = [&](int f, int b) {
                        return (f * a + b * clear + 127) / 255;
                    };
                    face[x] = qRgb(mix(qRed(face[x]), qRed(backdrop)), mix(qGreen(face[x]), qGreen(backdrop)),
                                   mix(qBlue(face[x]), qBlue(backdrop)));
                }
            }
        }
        if (any)
            kept = shapeOf(bits, winpic.devicePixelRatio(), QSize(dw, dh));
        if (!puzzle)
            finishedPictures().keep({key, winpic, kept});
    }
    if (!puzzle)
        winpicmask = QImage();
    if (!shape)
        return;
    if (!kept.isEmpty()) {
        m_maskRegion = kept;
    } else if (gText::gTextSame(Theme.stickytype, "Empty")) {
        // An empty note out of the pointer's reach would vanish, and could never be hovered again:
        // the whole note stays, its header and every line of its text on the backdrop.
        m_maskRegion = QRegion(QRect(0, 0, dw, dh));
    } else {
        m_maskRegion = QRegion();
    }
    if (m_maskRegion.isEmpty())
        setMask(QRegion(-1, -1, 1, 1));
    else
        setMask(m_maskRegion);
}

const QImage &wNote::shownPicture() const
{
    return m_composited ? overlaypic : winpic;
}

QColor wNote::maskedBackdrop(const QColor &text)
{
    // Dark under light text, light under dark text.
    return qGray(text.rgb()) > 128 ? QColor(52, 52, 52) : QColor(242, 242, 238);
}

void wNote::setComposited(bool on)
{
    if (m_composited == on)
        return;
    m_composited = on;
    if (on)
        clearMask();
    if (Note && afterinit)
        DoDrawFrontSide(0, 0);
}

void wNote::DoPuzzlePlace()
{
    if (backgroundpicture.isNull() || winpic.isNull() || winpicmask.isNull())
        return;
    winpic.fill(Qt::black);
    {
        QPainter p(&winpic);
        p.drawImage(QPoint(0, 0), backgroundpicture, QRect(x(), y(), width(), height()));
    }
    applyShadow(Theme.stickyshadow);
    makeOverlay(true);
    renderText();
    refresh();
}

void wNote::DoRedraw()
{
    zOrovGlobals::zOrovDimOverlayOff(true);
    DoLoadTheme();
    if (CalcTotalHeight == 0)
        DoCalcHeight();
    const int before = height();
    DoDrawFrontSide(0, 0);
    // Grown by a longer text: shown as far up as its bottom must to stay on the screen; the note
    // keeps its own place, which a taller screen gives back.
    if (height() > before) {
        const QPoint inside = ScreenFit::current().inside(geometry());
        if (inside.y() < y())
            showFitted(QPoint(x(), inside.y()), ownPlace());
    }
    DoSavePos();
    applyShadow(false);
    refresh();
    applyShadow(Theme.stickyshadow);
    DoPositioningFileBlocks();
    refresh();
}

void wNote::applyShadow(bool on)
{
    // No window system here lets an application switch a window's shadow.
    static bool told = false;
    if (on && !told) {
        told = true;
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("wNote: window shadows are left to the window manager"));
    }
}

void wNote::refresh()
{
    update();
    cvNote->update();
}

quint32 wNote::textKey() const
{
    if (!Note)
        return 0;
    return quint32(Alarming) | quint32(Note->IsNew) << 1 | quint32(Note->Locked) << 2 |
           quint32(Note->Collapsed) << 3 | quint32(Note->AlarmActive) << 4 | 1u << 5;
}

void wNote::renderText()
{
    // The text is drawn over the picture at every paint, from the body and header dates the note
    // keeps: the picture stays the one shared by the notes that look alike, never copied to carry
    // one note's text. Only a text a worker drew ahead into a picture of its own is taken here.
    m_textPending = false;
    m_textPicture = QImage();
    const QImage &picture = shownPicture();
    if (!Note || picture.isNull()) {
        m_preparedText = {};
        return;
    }
    m_textPicture = m_preparedText.take(picture, *Note, Alarming, cvNote->width(), textBodyHeight());
    m_textKey = textKey();
}

void wNote::finishText()
{
    if (m_textPending)
        renderText();
}

QImage wNote::withText(const QImage &picture)
{
    if (picture.isNull())
        return {};
    if (!m_textPicture.isNull())
        return m_textPicture;
    QImage drawn = picture.copy();
    QPainter g(&drawn);
    cvNote_Paint(g);
    return drawn;
}

// ---- back side and flip ----

void wNote::DoDrawBackSide()
{
    // The back side shows the face unchanged.
}

void wNote::tmFlip_Action()
{
    zOrovGlobals::zOrovDimOverlayOff(true);
    refresh();
    m_flipImage = grab().toImage();
    if (displayside == 0)
        DoDrawBackSide();
    else
        DoDrawFrontSide(0, 0);
    if (!m_flip) {
        m_flip = new QVariantAnimation(this);
        m_flip->setStartValue(0.0);
        m_flip->setEndValue(1.0);
        m_flip->setDuration(kFlipMs);
        connect(m_flip, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(m_flip, &QVariantAnimation::finished, this, [this] {
            m_flipImage = QImage();
            refresh();
        });
    }
    m_flip->stop();
    m_flip->start();
    displayside = displayside == 0 ? 1 : 0;
    refresh();
}

// ---- painting ----

double wNote::opacityFor(int transparency)
{
    return 1.0 - std::clamp(transparency, 0, 90) / 100.0;
}

double wNote::themeOpacity() const
{
    if (gText::gTextSame(Theme.stickytype, "Glass") && displayside == 0)
        return 1.0;
    return opacityFor(Theme.stickytransparancy);
}

bool wNote::gripShown() const
{
    if (!Note || Note->Collapsed || Note->Locked || !Theme.stickyresizable || !drawresizer)
        return false;
    return !gPreferences::gPref().WindowCommandDrag ||
           QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

QImage wNote::firstLook()
{
    if (!m_composited || !Note)
        return {};
    // Its text as the first paint would draw it, and the theme's opacity before it shows. The first
    // paint shows this very picture: the text is drawn once, not again for the paint.
    takePictureBack();
    finishText();
    setWindowOpacity(themeOpacity());
    m_textPicture = withText(overlaypic);
    return m_textPicture;
}

void wNote::paintEvent(QPaintEvent *)
{
    gApp::gAppGuard(QStringLiteral("wNote/E/Paint"), [this] {
        // A picture let go after an earlier paint is built again for this one.
        takePictureBack();
        finishText();
        QPainter g(this);
        g.setCompositionMode(QPainter::CompositionMode_Source);
        if (shownPicture().isNull()) {
            g.fillRect(rect(), Qt::transparent);
            return;
        }
        if ((m_textKey != textKey() || m_builtRatio != devicePixelRatioF()) && !m_textRefreshQueued &&
            !m_building) {
            // The note's state changed without a rebuild (its alarm was silenced, say), or it
            // stands on a screen of another pixel ratio now: the picture is built again once this
            // paint is done.
            m_textRefreshQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_textRefreshQueued = false;
                if (Note && !m_building)
                    DoDrawFrontSide(0, 0);
            });
        }
        m_textDrawnAhead = !m_textPicture.isNull();
        if (m_flip && m_flip->state() == QAbstractAnimation::Running && !m_flipImage.isNull()) {
            // The note turns about its vertical middle: the old face narrows, the new one widens.
            const double v = m_flip->currentValue().toDouble();
            const double scale = v < 0.5 ? 1.0 - 2.0 * v : 2.0 * v - 1.0;
            const QImage shown = v < 0.5 ? m_flipImage : withText(shownPicture());
            g.fillRect(rect(), Qt::transparent);
            const int w = std::max(1, int(width() * scale));
            g.drawImage(QRect((width() - w) / 2, 0, w, height()), shown);
        } else {
            if (m_composited) {
                const double ratio = overlaypic.devicePixelRatio();
                if (overlaypic.size() != gNoteBuild::gNoteBuild_ScaledSize(width(), height(), ratio))
                    g.fillRect(rect(), Qt::transparent);
            } else {
                // Opaque under the mask: the face as drawn, or the theme colour for an empty note.
                g.fillRect(rect(), Theme.stickycolor);
            }
            if (m_textDrawnAhead) {
                g.drawImage(QPoint(0, 0), m_textPicture);
            } else {
                g.drawImage(QPoint(0, 0), shownPicture());
                g.setCompositionMode(QPainter::CompositionMode_SourceOver);
                cvNote_Paint(g);
            }
        }
        const double opacity = themeOpacity();
        if (!qFuzzyCompare(windowOpacity(), opacity))
            setWindowOpacity(opacity);

        if (gripShown()) {
            g.setCompositionMode(QPainter::CompositionMode_SourceOver);
            g.setPen(QPen(Theme.bodyfontcolor, 1));
            const int w = width();
            const int h = height();
            for (int d : {16, 13, 10})
                g.drawLine(w - d, h - 2, w - 2, h - d);
        }
        // The window system keeps what was painted; the picture is built again should the note be
        // painted anew (a thousand notes would otherwise keep a second copy of every face).
        if (pictureMayGo())
            letPictureGo();
    });
}

// A note looks the same with and without the keyboard focus. Qt repaints a widget that takes focus
// when it gains or loses it; a note would build its picture again for that, at every note a window
// manager activates as it is shown and at every click from one note to another.
void wNote::focusInEvent(QFocusEvent *) {}

void wNote::focusOutEvent(QFocusEvent *) {}

void wNote::cvNote_Paint(QPainter &g)
{
    if (!Note)
        return;
    if (Note->Locked)
        Note->IsNew = false;
    if (Note->Collapsed) {
        const QFont font = gWindow::pixelFont(QFont(gWindow::gPrefScreenFont()), 11);
        g.setFont(font);
        g.setRenderHint(QPainter::SmoothPixmapTransform, true); // the marks at any pixel ratio
        g.setPen(Theme.bodyfontcolor);
        QString part = Note->Message.left(200);
        const qsizetype lineEnd = part.indexOf(QLatin1Char('\n'));
        if (lineEnd >= 0)
            part = part.left(lineEnd);
        const int n =
            part.isEmpty() ? 0 : gGraph::gGraphMaxCharInWidth(cvNote->width() - 40, part, font.family(), 11);
        // Read in its own direction, as the note's editor shows it.
        const QString title = Note->Message.left(n);
        g.save();
        g.setLayoutDirection(title.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        g.drawText(QPoint(20, 11 + 5), title);
        g.restore();
        if (Note->IsNew)
            g.drawImage(QPoint(cvNote->width() - 20, 4),
                        gGraph::gGraphBundlePNG2Picture(QStringLiteral("dotblue.png"), 0));
        if (Note->Locked)
            g.drawImage(QPoint(cvNote->width() - 20, 4),
                        gGraph::gGraphBundlePNG2Picture(QStringLiteral("lock.png"), 0));
        return;
    }
    gNoteBuild::gNoteBuild_DrawText(g, Theme, *Note, Alarming, cvNote->width(), textBodyHeight(), &m_kept);
}
