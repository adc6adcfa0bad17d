// The header and body text of a face: which header rows show, the header's height, layout and
// separator, the body laid out as far as it shows, measured (on worker threads too) and kept, and
// both drawn.
#include "notes/faces/gNoteBuild.h"

#include "common/RecentList.h"
#include "common/WorkerChunks.h"
#include "common/gGraph.h"
#include "common/gText.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "notes/faces/gNoteBuild_p.h"
#include "notes/faces/gNoteBuild_rows.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace gNoteBuild {

struct BodyKey
{
    QString message;
    QString font;
    int wrapWidth = 0;
    int maxHeight = 0;
    bool operator==(const BodyKey &) const = default;
};

size_t qHash(const BodyKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.message, key.font, key.wrapWidth, key.maxHeight);
}

// The laid-out beginning of a note's body: enough lines to fill the height it was made for, each
// paragraph laid out on its own in its own direction.
struct BodyLayout
{
    struct Paragraph
    {
        QTextLayout layout;
        QString text; // what the layout holds: the paragraph, ready for wrapping
    };
    struct Line
    {
        int paragraph = 0;
        int line = 0; // in its paragraph's layout
    };
    BodyKey key; // what it was laid out for
    std::vector<std::unique_ptr<Paragraph>> paragraphs;
    std::vector<Line> lines; // the lines that fit the height, in order
    int shown = 0;           // how many
    bool cut = false;
    int height = 0;

    QTextLine lineAt(int i) const
    {
        const Line &at = lines[size_t(i)];
        return paragraphs[size_t(at.paragraph)]->layout.lineAt(at.line);
    }
};

namespace {

// Header visibility conditions 2 to 5.
bool senderShown(const cTheme &t, const cNote &n)
{
    return t.headerrecipientshow && !n.From.isEmpty();
}
bool createdShown(const cTheme &t, const cNote &n)
{
    return t.headerdatecreatedshow && n.DateCreated.compare(gXml::kZeroDate, Qt::CaseInsensitive) != 0;
}
bool modifiedShown(const cTheme &t, const cNote &n)
{
    return t.headerdatemodifiedshow && n.DateModified.compare(gXml::kZeroDate, Qt::CaseInsensitive) != 0;
}
bool alarmShown(const cTheme &t, const cNote &n)
{
    return t.headeralarmshow && n.AlarmActive;
}

bool headerShows(const cTheme &t, const cNote &n)
{
    return t.headershow && (t.headericonshow || senderShown(t, n) || createdShown(t, n) ||
                            modifiedShown(t, n) || alarmShown(t, n));
}

QFont bodyFont(const cTheme &theme)
{
    return detail::pixelFont(theme.bodyfont, theme.bodyfontsize, theme.bodyfontbold, theme.bodyfontitalic);
}

// The first beginning of a text that is laid out; it doubles until the height is filled.
constexpr qsizetype kFirstPart = 4096;
// Layouts kept for the next paint: a rebuild draws a note's text twice, and a hover or an alarm
// rebuilds it again.
constexpr qsizetype kCachedLayouts = 16;

// Lays out part (the text's first characters) and counts the lines that fit maxHeight. True when
// those lines are the whole text's own: the part is all of it, or two more lines follow them. A
// paragraph whose first letter is of a right-to-left script reads from the right edge, as the
// note's editor shows it; a paragraph of digits and signs alone reads left to right.
bool layoutPart(BodyLayout &body, const QString &message, qsizetype part, const QFont &font, int wrapWidth,
                int maxHeight)
{
    const bool whole = part >= message.size();
    const QString text = gText::gTextLineFeeds(whole ? message : message.left(part));
    body.paragraphs.clear();
    body.lines.clear();
    qreal top = 0;
    qreal firstTop = 0;
    qreal bottom = 0;
    int fitting = 0;
    int beyond = 0;
    for (qsizetype start = 0; beyond < 2;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        auto paragraph = std::make_unique<BodyLayout::Paragraph>();
        paragraph->text = gText::gTextBreakableRuns(text.mid(start, end - start));
        QTextLayout &layout = paragraph->layout;
        layout.setText(paragraph->text);
        layout.setFont(font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const bool rightToLeft = paragraph->text.isRightToLeft();
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        const int index = int(body.paragraphs.size());
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++n) {
            line.setLineWidth(std::max(1, wrapWidth));
            if (fitting == 0 && beyond == 0) {
                top = -line.ascent();
                firstTop = top;
            }
            line.setPosition(QPointF(0, top));
            top += line.height();
            if (beyond == 0 && (fitting == 0 || top - firstTop <= maxHeight)) {
                ++fitting;
                bottom = top;
                body.lines.push_back({index, n});
            } else if (++beyond == 2) {
                break;
            }
        }
        layout.endLayout();
        body.paragraphs.push_back(std::move(paragraph));
        if (end >= text.size())
            break;
        start = end + 1;
    }
    body.shown = fitting;
    body.cut = beyond > 0;
    body.height = fitting == 0 ? 0 : int(std::ceil(bottom - firstTop));
    return whole || beyond == 2;
}

// The body of a note laid out as far as maxHeight reaches. Only a beginning of the text is laid
// out, twice as long at each try, so the work follows what is shown, never the whole text.
RecentList<std::shared_ptr<const BodyLayout>> &layoutCache()
{
    static RecentList<std::shared_ptr<const BodyLayout>> cache(kCachedLayouts);
    return cache;
}

// Whether a layout draws a body as one made for key would.
bool serves(const BodyLayout &laid, const BodyKey &key)
{
    // A whole text that fitted its height fits any taller one the same way: the note's height
    // is worked out within the screen's height, then the text drawn within the note's.
    const BodyKey &known = laid.key;
    const bool fitsAsWell = !laid.cut && laid.height <= key.maxHeight;
    return known == key || (fitsAsWell && known.wrapWidth == key.wrapWidth && known.font == key.font &&
                            known.message == key.message);
}

std::shared_ptr<const BodyLayout> keptLayout(const BodyKey &key)
{
    const auto *found = layoutCache().find([&](const auto &laid) { return serves(*laid, key); });
    return found ? *found : nullptr;
}

// The body font's key, worked out again only when the theme's body font differs from the last one
// asked for (every note of a theme asks at its height and at its drawing).
QString bodyFontKey(const cTheme &theme)
{
    struct Last
    {
        QString family;
        int size = 0;
        bool bold = false;
        bool italic = false;
        QString key;
    };
    thread_local Last last;
    if (last.key.isEmpty() || last.family != theme.bodyfont || last.size != theme.bodyfontsize ||
        last.bold != theme.bodyfontbold || last.italic != theme.bodyfontitalic)
        last = {theme.bodyfont, theme.bodyfontsize, theme.bodyfontbold, theme.bodyfontitalic,
                bodyFont(theme).key()};
    return last.key;
}

// Lays out as much of message as fills key's height: only a beginning of the text, twice as long
// at each try, so the work follows what is shown, never the whole text. Touches nothing shared:
// worker threads measure with it too.
void layOut(BodyLayout &body, const QString &message, const QFont &font)
{
    for (qsizetype part = kFirstPart;; part *= 2) {
        // A part never ends between the two halves of a character.
        qsizetype end = std::min(part, message.size());
        if (end < message.size() && end > 0 && message.at(end - 1).isHighSurrogate())
            --end;
        if (layoutPart(body, message, end, font, body.key.wrapWidth, body.key.maxHeight))
            break;
    }
}

// A layout kept for key, else a new one, kept for the next paint.
std::shared_ptr<const BodyLayout> bodyLayoutFor(const BodyKey &key, const QFont &font)
{
    if (auto found = keptLayout(key))
        return found;
    auto body = std::make_shared<BodyLayout>();
    body->key = key;
    layOut(*body, key.message, font);
    layoutCache().keep(body);
    return body;
}

std::shared_ptr<const BodyLayout> bodyLayout(const cTheme &theme, const cNote &note, int wrapWidth,
                                             int maxHeight, const BodyHold &held = {})
{
    const BodyKey key{note.Message, bodyFontKey(theme), wrapWidth, std::max(maxHeight, 1)};
    if (held && serves(*held, key))
        return held;
    if (auto found = keptLayout(key))
        return found;
    return bodyLayoutFor(key, bodyFont(theme));
}

// The extents measured, a few numbers each: the sizes worked out for placement before the windows
// open are what the windows work out again, and need no second layout.
QHash<BodyKey, BodyExtent> &measuredBodies()
{
    static QHash<BodyKey, BodyExtent> measured;
    return measured;
}

void keepMeasured(BodyKey key, const BodyExtent &extent)
{
    constexpr qsizetype kMeasured = 8192;
    QHash<BodyKey, BodyExtent> &measured = measuredBodies();
    if (measured.size() >= kMeasured)
        measured.clear();
    measured.insert(std::move(key), extent);
}

BodyKey keyOf(const BodyMeasure &measure)
{
    return {measure.message, measure.fontKey, measure.wrapWidth, measure.maxHeight};
}

// The last shown line of a cut body: its text with "…" at its end, within the wrap width, read in
// its paragraph's direction (a right-to-left one ends at the left, from the right edge).
void drawCutLine(QPainter &g, const BodyLayout &body, int i, const QPointF &origin, const QFont &font,
                 int wrapWidth)
{
    const BodyLayout::Paragraph &paragraph = *body.paragraphs[size_t(body.lines[size_t(i)].paragraph)];
    const QTextLine line = body.lineAt(i);
    const QString text =
        gText::gTextWithoutRunBreaks(paragraph.text.mid(line.textStart(), line.textLength()));
    const bool rightToLeft = paragraph.layout.textOption().textDirection() == Qt::RightToLeft;
    const QString ellipsis(QChar(0x2026));
    const QFontMetricsF metrics(font);
    QString shown = metrics.elidedText(text, Qt::ElideRight, wrapWidth - metrics.horizontalAdvance(ellipsis));
    if (!shown.endsWith(ellipsis))
        shown += ellipsis;
    const qreal x = rightToLeft ? wrapWidth - metrics.horizontalAdvance(shown) : line.x();
    g.save();
    g.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    g.setFont(font);
    g.drawText(origin + QPointF(x, line.y() + line.ascent()), shown);
    g.restore();
}

} // namespace

namespace detail {

QFont pixelFont(const QString &family, int size, bool bold, bool italic)
{
    return gGraph::gGraphFont(family, std::max(1, size), bold, italic, false);
}

QString screenFont()
{
    return gWindow::gPrefScreenFont();
}

QString dateText(const QString &sqlDateTime, const QFont &font, int width)
{
    return gWindow::gDate2LocalFitting(sqlDateTime, font, width);
}

int maxCharInWidth(int width, const QString &text, const QFont &font)
{
    return gGraph::gGraphMaxCharInWidth(width, text, font.family(), font.pixelSize(), font.bold(),
                                        font.italic(), font.underline());
}

int fontHeight(const QFont &font)
{
    // Measured with a text layout: a face that asks at every build (a List face's bands) takes
    // the height measured for its font before.
    struct Measured
    {
        QString family;
        int size;
        bool bold, italic, underline;
        int height;
    };
    thread_local RecentList<Measured> measured(8);
    const QString family = font.family();
    const int size = font.pixelSize();
    const bool bold = font.bold(), italic = font.italic(), underline = font.underline();
    if (const Measured *found = measured.find([&](const Measured &m) {
            return m.size == size && m.bold == bold && m.italic == italic && m.underline == underline &&
                   m.family == family;
        }))
        return found->height;
    return measured
        .keep({family, size, bold, italic, underline,
               gGraph::gGraphFontHeight(family, size, bold, italic, underline)})
        .height;
}

} // namespace detail

// ---- header ----

int gNoteBuild_HeaderHeight(const cTheme *theme, const cNote *note)
{
    if (!theme || !note || !headerShows(*theme, *note))
        return 8;
    int h = 8;
    if (senderShown(*theme, *note))
        h += 16;
    if (createdShown(*theme, *note))
        h += 10;
    if (modifiedShown(*theme, *note))
        h += 10;
    if (alarmShown(*theme, *note))
        h += 10;
    if (theme->headerseparatorshow)
        h += 12;
    if (theme->headericonshow && h < 28)
        h = 28;
    h += theme->headerseparatorshow ? 10 : 6;
    return h;
}

void gNoteBuild_HeaderSeparator(QImage &picture, int headerHeight, const QString &type, bool inset)
{
    if (headerHeight <= 8)
        return;
    const bool line = type.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0;
    const bool dots = type.compare(QLatin1String("Dots"), Qt::CaseInsensitive) == 0;
    if (!line && !dots)
        return;
    // In the note's pixels: the row headerHeight - 10, the line from m to W - 2m (both ends
    // drawn), or a dot at every second pixel from m + 2 to W - 2 - 2m; each pixel of the note the
    // pixels of the picture it covers at the build's scale.
    const int m = inset ? 2 : 0;
    const double width = picture.width() / detail::scale();
    const detail::Band row = detail::band(headerHeight - 10);
    std::vector<std::pair<int, int>> runs; // [from, to) in the picture's pixels
    if (line) {
        runs.emplace_back(detail::pixels(m), std::min(picture.width(), detail::pixels(width - 2 * m + 1)));
    } else {
        for (int x = m + 2; x <= width - 2 - 2 * m; x += 2) {
            const detail::Band dot = detail::band(x);
            runs.emplace_back(dot.top, std::min(picture.width(), dot.bottom));
        }
    }
    const int top = std::max(0, row.top), bottom = std::min(picture.height(), row.bottom);
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied) {
        // White pixels set straight into the picture.
        detail::ownPixels(picture);
        for (int y = top; y < bottom; ++y) {
            auto *pixels = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (const auto &[from, to] : runs)
                for (int x = std::max(0, from); x < to; ++x)
                    pixels[x] = 0xffffffffu;
        }
        return;
    }
    if (top >= bottom)
        return;
    QPainter p(&picture);
    // In the picture's own pixels, whatever ratio it tells.
    p.setWorldTransform(
        QTransform::fromScale(1 / picture.devicePixelRatio(), 1 / picture.devicePixelRatio()));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const auto &[from, to] : runs) {
        if (from < to)
            p.fillRect(QRect(from, top, to - from, bottom - top), Qt::white);
    }
}

namespace {

// The resource name of the icon for where the note came from; empty when none.
QString originIcon(const cNote &note)
{
    static const struct
    {
        const char *origin;
        const char *icon;
    } icons[] = {{"H", "tbicondesktop.png"},
                 {"S", "tbiconserver.png"},
                 {"R", "tbiconbonjour.png"},
                 {"L", "tbiconsubserver.png"}};
    QString found;
    for (const auto &icon : icons) {
        if (note.Origin.compare(QLatin1String(icon.origin), Qt::CaseInsensitive) == 0)
            found = QLatin1String(icon.icon);
    }
    return found;
}

// The date rows end where the body's lines end.
constexpr int kDateRightMargin = 10;

// The room a date row has on a face of a width.
int dateRoom(const cTheme &theme, int width)
{
    return width - (theme.headericonshow ? 30 : 10) - kDateRightMargin;
}

// The room the sender row has on a face of a width.
int senderRoom(const cTheme &theme, int width)
{
    return width - (theme.headericonshow ? 30 : 10) + 10;
}

// The header's rows placed for a width with the given fonts of the sender row and the date rows;
// without fonts only the rows' places, none of their texts measured.
HeaderLayout layoutWith(const cTheme &theme, const cNote &note, int width, const QFont *senderFont,
                        const QFont *small)
{
    HeaderLayout layout;
    layout.x0 = theme.headericonshow ? 30 : 10;
    int y = 8;
    if (headerShows(theme, note)) {
        if (senderShown(theme, note)) {
            y += 14;
            layout.senderBaseline = y;
            if (senderFont)
                layout.senderChars = detail::maxCharInWidth(senderRoom(theme, width),
                                                            note.senderLine().left(200), *senderFont);
            y += 2;
        }
        if (createdShown(theme, note)) {
            y += 10;
            layout.createdBaseline = y;
            if (small)
                layout.created = detail::dateText(note.DateCreated, *small, dateRoom(theme, width));
        }
        if (modifiedShown(theme, note)) {
            y += 10;
            layout.modifiedBaseline = y;
            if (small)
                layout.modified = detail::dateText(note.DateModified, *small, dateRoom(theme, width));
        }
        if (alarmShown(theme, note)) {
            y += 5;
            layout.alarmTop = y;
            y += 5;
        }
        if (theme.headericonshow) {
            layout.originIcon = originIcon(note);
            y = std::max(y, 24);
        }
        y += theme.headerseparatorshow ? 10 : 6;
    }
    if (y > 8)
        y += 6;
    y += theme.bodyfontsize;
    layout.bodyBaseline = y;
    return layout;
}

// The header and body drawn with what look holds, from the body laid out as body; the header's
// rows from rows where the note keeps them laid out.
void drawWith(QPainter &g, const cTheme &theme, const cNote &note, int width, const detail::TextLook &look,
              const BodyLayout &body, const HeaderRows *rows = nullptr)
{
    // The rows' places only: the dates' texts come with look, the sender's cut with rows.
    const HeaderLayout layout = layoutWith(theme, note, width, rows ? nullptr : &look.sender, nullptr);
    const int x0 = layout.x0;
    g.save();
    g.setLayoutDirection(Qt::LeftToRight);
    const auto row = [&](int baseline, const QColor &colour, const QFont &font, const QString &text,
                         const HeaderRows::Row *kept) {
        g.setPen(colour);
        if (kept) {
            kept->draw(g, QPointF(x0, baseline));
            return;
        }
        g.setFont(font);
        detail::drawRow(g, QPointF(x0, baseline), text);
    };
    // The sender on one line only: the cut text never runs over the date rows below it.
    if (layout.senderBaseline >= 0)
        row(layout.senderBaseline, theme.headerrecipientcolor, look.sender,
            rows ? QString() : note.senderLine().left(200).left(layout.senderChars),
            rows ? &rows->sender : nullptr);
    if (layout.createdBaseline >= 0)
        row(layout.createdBaseline, theme.headerdatecreatedcolor, look.small, look.created,
            rows ? &rows->created : nullptr);
    if (layout.modifiedBaseline >= 0)
        row(layout.modifiedBaseline, theme.headerdatemodifiedcolor, look.small, look.modified,
            rows ? &rows->modified : nullptr);
    if (layout.alarmTop >= 0) {
        detail::drawPicture(g, x0 - 7, layout.alarmTop, look.alarmBlack);
        detail::drawPicture(g, x0 - 6, layout.alarmTop, look.alarmWhite);
    }
    if (!layout.originIcon.isEmpty())
        detail::drawPicture(g, 8, 8, look.origin);

    g.setPen(theme.bodyfontcolor);
    const QPointF origin(10, layout.bodyBaseline);
    for (int i = 0; i < body.shown; ++i) {
        if (body.cut && i == body.shown - 1)
            drawCutLine(g, body, i, origin, look.body, width - 20);
        else
            body.lineAt(i).draw(&g, origin);
    }

    if (note.IsNew)
        detail::drawPicture(g, width - 20, 4, look.dot);
    if (note.Locked)
        detail::drawPicture(g, width - 20, 4, look.lock);
    g.restore();
}

// The date rows' texts for a face of a width, in kept: a row shown is made again when its date, the
// font, the room or the local zone's offset changed, and only then.
const HeaderDates &keptDates(HeaderDates &kept, const cTheme &theme, const cNote &note, int width,
                             const QFont &small, const QString &family)
{
    const int room = dateRoom(theme, width);
    const int zone = gWindow::gDateZoneOffset();
    if (kept.room != room || kept.zoneOffset != zone || kept.font != family) {
        kept = HeaderDates();
        kept.room = room;
        kept.zoneOffset = zone;
        kept.font = family;
    }
    const auto keep = [&](HeaderDates::Row &row, const QString &date, bool shown) {
        if (!shown || (row.made && row.date == date))
            return;
        row.made = true;
        row.date = date;
        row.text = detail::dateText(date, small, room);
    };
    keep(kept.created, note.DateCreated, createdShown(theme, note));
    keep(kept.modified, note.DateModified, modifiedShown(theme, note));
    return kept;
}

} // namespace

HeaderLayout gNoteBuild_Layout(const cTheme &theme, const cNote &note, int width)
{
    const QFont sender = detail::pixelFont(detail::screenFont(), 13, false, false);
    const QFont small = detail::pixelFont(detail::screenFont(), 9, false, false);
    return layoutWith(theme, note, width, &sender, &small);
}

namespace detail {

int bodyBaseline(const cTheme &theme, const cNote &note)
{
    return layoutWith(theme, note, 0, nullptr, nullptr).bodyBaseline;
}

TextLook textLook(const cTheme &theme, const cNote &note, bool alarming, int width, HeaderDates *kept)
{
    TextLook look;
    const QString family = screenFont();
    look.sender = pixelFont(family, 13, false, false);
    look.small = pixelFont(family, 9, false, false);
    look.body = bodyFont(theme);
    if (headerShows(theme, note) && (createdShown(theme, note) || modifiedShown(theme, note))) {
        HeaderDates fresh;
        const HeaderDates &dates = keptDates(kept ? *kept : fresh, theme, note, width, look.small, family);
        if (createdShown(theme, note))
            look.created = dates.created.text;
        if (modifiedShown(theme, note))
            look.modified = dates.modified.text;
    }
    // Only the pictures this note shows.
    if (headerShows(theme, note) && alarmShown(theme, note)) {
        look.alarmBlack =
            picture(alarming ? QStringLiteral("alarmblack.png") : QStringLiteral("alarmblackset.png"), 0);
        look.alarmWhite =
            picture(alarming ? QStringLiteral("alarmwhite.png") : QStringLiteral("alarmwhiteset.png"), 0);
    }
    if (headerShows(theme, note) && theme.headericonshow) {
        const QString icon = originIcon(note);
        if (!icon.isEmpty())
            look.origin = picture(icon, 0);
    }
    if (note.IsNew)
        look.dot = picture(QStringLiteral("dotblue.png"), 0);
    if (note.Locked)
        look.lock = picture(QStringLiteral("lock.png"), 0);
    return look;
}

void drawTextAlone(QPainter &g, const cTheme &theme, const cNote &note, int width, int bodyHeight,
                   const TextLook &look)
{
    BodyLayout body;
    body.key = {note.Message, QString(), width - 20, std::max(bodyHeight, 1)};
    layOut(body, note.Message, look.body);
    drawWith(g, theme, note, width, look, body);
}

} // namespace detail

void gNoteBuild_DrawText(QPainter &g, const cTheme &theme, const cNote &note, bool alarming, int width,
                         int bodyHeight, KeptText *kept)
{
    // The device's size in the painter's units: a picture at a pixel ratio is that many times larger.
    const QPaintDevice *device = g.device();
    const qreal ratio = device && device->devType() != QInternal::Widget ? device->devicePixelRatio() : 1.0;
    if (width < 0)
        width = device ? qRound(device->width() / ratio) : 0;
    if (bodyHeight < 0)
        bodyHeight = device ? qRound(device->height() / ratio) : kMaxBodyHeight;
    auto body = bodyLayout(theme, note, width - 20, bodyHeight, kept ? kept->body : BodyHold());
    const detail::TextLook look =
        detail::textLook(theme, note, alarming, width, kept ? &kept->dates : nullptr);
    if (!kept) {
        drawWith(g, theme, note, width, look, *body);
        return;
    }
    if (!kept->rows)
        kept->rows = std::make_shared<HeaderRows>();
    kept->rows->keep(headerShows(theme, note) && senderShown(theme, note) ? note.senderLine().left(200)
                                                                          : QString(),
                     senderRoom(theme, width), look);
    drawWith(g, theme, note, width, look, *body, kept->rows.get());
    kept->body = std::move(body);
}

const HeaderDates &gNoteBuild_HeaderDates(HeaderDates &kept, const cTheme &theme, const cNote &note,
                                          int width)
{
    const QString family = detail::screenFont();
    return keptDates(kept, theme, note, width, detail::pixelFont(family, 9, false, false), family);
}

qreal gNoteBuild_BodyLineHeight(const cTheme &theme)
{
    cNote one;
    one.Message = QStringLiteral("x");
    const auto body = bodyLayout(theme, one, 100, kMaxBodyHeight);
    return body->shown > 0 ? body->lineAt(0).height() : 0;
}

BodyMeasure gNoteBuild_BodyMeasure(const cTheme &theme, const cNote &note, int width, int maxHeight)
{
    return {note.Message, bodyFont(theme), bodyFontKey(theme), width - 20, std::max(maxHeight, 1)};
}

std::optional<BodyExtent> gNoteBuild_KnownBody(const BodyMeasure &measure)
{
    const QHash<BodyKey, BodyExtent> &measured = measuredBodies();
    if (const auto known = measured.constFind(keyOf(measure)); known != measured.cend())
        return *known;
    return std::nullopt;
}

BodyExtent gNoteBuild_MeasureAlone(const BodyMeasure &measure)
{
    // A font of its own: a font's resolved engine is cached in the font's shared data for the thread
    // that used it last, so two threads must not use one copy.
    QFont font = measure.font;
    font.setStyleHint(measure.font.styleHint(), measure.font.styleStrategy());
    BodyLayout body;
    body.key = keyOf(measure);
    layOut(body, measure.message, font);
    return {body.height, body.shown, body.cut};
}

QList<BodyExtent> gNoteBuild_MeasureBodies(const QList<BodyMeasure> &bodies)
{
    // A chunk is a few milliseconds of layout; fewer bodies than two chunks are laid out here, and
    // their layouts kept for the first paints as a window's own measuring keeps them.
    constexpr qsizetype kChunk = 16;
    // Each worker keeps the fonts it used (some hundred KiB): a few do the work of many here.
    constexpr int kHelpers = 3;
    QList<BodyExtent> extents(bodies.size());
    QList<qsizetype> unknown;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        if (const std::optional<BodyExtent> known = gNoteBuild_KnownBody(bodies.at(i)))
            extents[i] = *known;
        else
            unknown << i;
    }
    if (unknown.size() < 2 * kChunk) {
        for (const qsizetype i : std::as_const(unknown)) {
            BodyKey key = keyOf(bodies.at(i));
            const auto body = bodyLayoutFor(key, bodies.at(i).font);
            extents[i] = {body->height, body->shown, body->cut};
            keepMeasured(std::move(key), extents.at(i));
        }
        return extents;
    }
    // Each chunk writes its own slots; the workers read the measures, which nobody changes meanwhile.
    std::vector<BodyExtent> measured(size_t(unknown.size()));
    WorkerChunks::run(
        WorkerChunks::chunksOf(unknown.size(), kChunk),
        [&](qsizetype chunk) {
            const qsizetype end = std::min(unknown.size(), (chunk + 1) * kChunk);
            for (qsizetype j = chunk * kChunk; j < end; ++j)
                measured[size_t(j)] = gNoteBuild_MeasureAlone(bodies.at(unknown.at(j)));
        },
        kHelpers);
    for (qsizetype j = 0; j < unknown.size(); ++j) {
        const qsizetype i = unknown.at(j);
        extents[i] = measured[size_t(j)];
        keepMeasured(keyOf(bodies.at(i)), extents.at(i));
    }
    return extents;
}

void gNoteBuild_ForgetMeasured()
{
    measuredBodies().clear();
    layoutCache() = RecentList<std::shared_ptr<const BodyLayout>>(kCachedLayouts);
}

BodyExtent gNoteBuild_Body(const cTheme &theme, const cNote &note, int width, int maxHeight)
{
    BodyKey key{note.Message, bodyFontKey(theme), width - 20, std::max(maxHeight, 1)};
    const QHash<BodyKey, BodyExtent> &measured = measuredBodies();
    if (const auto known = measured.constFind(key); known != measured.cend())
        return *known;
    const auto body = bodyLayoutFor(key, bodyFont(theme));
    const BodyExtent extent{body->height, body->shown, body->cut};
    keepMeasured(std::move(key), extent);
    return extent;
}

int gNoteBuild_BodyHeight(const cTheme &theme, const cNote &note, int width, int maxHeight)
{
    return gNoteBuild_Body(theme, note, width, maxHeight).height;
}

BodyHold gNoteBuild_KeptBody(const cTheme &theme, const cNote &note, int width, int maxHeight)
{
    return keptLayout(BodyKey{note.Message, bodyFontKey(theme), width - 20, std::max(maxHeight, 1)});
}

} // namespace gNoteBuild
