/*
 * Draws a fixed set of note faces side by side on one sheet and reduces that sheet to text that a
 * later run can be checked against. The cells come from the bundled themes and one sample note,
 * are laid out over a backdrop, and are then measured as an opaque share plus a grid of average
 * colours. Those figures are either written out as a signature or set against an earlier one.
 * Drawing, measuring and marking all locate a cell through cellRect, and cells are matched by
 * position, so their order is part of the signature.
 */
#include "FaceSheet.h"

#include "common/BundleResources.h"
#include "notes/faces/cThemeExample.h"
#include "notes/faces/gNoteBuild.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <pugixml.hpp>

namespace FaceSheet {

namespace {

// Pixels. kLabel is the strip above each cell that holds its name, and kBlock the side of the
// squares whose colours are averaged. Changing kBlock makes signatures written before useless.
constexpr int kMargin = 8;
constexpr int kLabel = 16;
constexpr int kColumns = 6;
constexpr int kBlock = 10;

// Cells fill the sheet row by row. Index 8 gives column 2, row 1: two cells and three margins from
// the left, below the first row and its own label strip.
QRect cellRect(int index)
{
    const int col = index % kColumns, row = index / kColumns;
    return QRect(kMargin + col * (kCellWidth + kMargin),
                 kMargin + kLabel + row * (kCellHeight + kMargin + kLabel), kCellWidth, kCellHeight);
}

QSize sheetSize(int cells)
{
    // Rounds up, so a last row that is not full still gets its height: 13 cells give (13 + 5) / 6
    // = 3 rows.
    const int rows = (cells + kColumns - 1) / kColumns;
    return QSize(kMargin + kColumns * (kCellWidth + kMargin),
                 kMargin + rows * (kCellHeight + kMargin + kLabel));
}

// The face drawn through the dispatch, as a note window composes it, with header and text.
QImage dispatchFace(const cTheme &theme, const cNote &note, bool hovered, int height = kCellHeight)
{
    QImage face = gNoteBuild::gNoteBuild_NewFace(kCellWidth, height);
    QImage mask = gNoteBuild::gNoteBuild_NewMask(kCellWidth, height);
    gNoteBuild::gNoteBuildFace(face, mask, theme, note, hovered);
    // The result has the full cell size even when the face is lower, as a collapsed one is; what
    // lies below the face stays transparent.
    QImage out(kCellWidth, kCellHeight, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, gNoteBuild::gNoteBuild_Compose(std::move(face), mask));
    if (!note.Collapsed)
        gNoteBuild::gNoteBuild_DrawText(p, theme, note, true, kCellWidth);
    return out;
}

// The face as the theme example widget draws it, rendered without being shown. It creates a
// widget, so a QApplication must exist before renderCells is called.
QImage previewFace(const cTheme &theme, const cNote &note)
{
    cThemeExample example;
    example.resize(kCellWidth, kCellHeight);
    example.DoLoad(theme, note);
    QImage out(kCellWidth, kCellHeight, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the transparency around the face
    // survives and counts in the coverage.
    example.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

// A picture for the picture theme, drawn from constants so that each run gets the same one.
QImage generatedPicture()
{
    QImage picture(320, 220, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, 220);
    sky.setColorAt(0, QColor(250, 170, 90));
    sky.setColorAt(0.55, QColor(230, 110, 120));
    sky.setColorAt(1, QColor(60, 50, 110));
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 235, 170));
    p.drawEllipse(QPointF(220, 120), 38, 38);
    p.setBrush(QColor(40, 35, 70));
    QPolygonF hills;
    hills << QPointF(0, 220) << QPointF(0, 160) << QPointF(90, 120) << QPointF(170, 165) << QPointF(250, 130)
          << QPointF(320, 170) << QPointF(320, 220);
    p.drawPolygon(hills);
    return picture;
}

} // namespace

// The themes of a bundled XML resource with their names, in document order. The list is empty when
// the text does not parse; an attribute that a theme lacks is set from an empty string.
QList<QPair<QString, cTheme>> setThemes(const QString &resource)
{
    QList<QPair<QString, cTheme>> themes;
    const QByteArray text = BundleResources::bytes(resource);
    pugi::xml_document doc;
    if (!doc.load_buffer(text.constData(), size_t(text.size())))
        return themes;
    for (pugi::xml_node node : doc.document_element().child("themes").children("theme")) {
        cTheme theme;
        for (const QString &attribute : cTheme::attributeNames())
            theme.setField(attribute,
                           QString::fromUtf8(node.attribute(attribute.toUtf8().constData()).value()));
        themes.append({QString::fromUtf8(node.attribute("name").value()), theme});
    }
    return themes;
}

// Dates and text are constants, because anything taken from the clock or the user would change the
// signature from run to run.
cNote sampleNote()
{
    cNote note;
    note.From = QStringLiteral("Alice Example");
    note.DateCreated = QStringLiteral("2026-03-14 09:26:53");
    note.DateModified = QStringLiteral("2026-03-15 17:02:10");
    note.AlarmActive = true;
    note.Origin = QStringLiteral("H");
    note.Message =
        QStringLiteral("Bring the blue folder to the meeting, and call Sam about Friday's train times.");
    note.IsNew = true;
    note.Locked = true;
    return note;
}

QImage backdrop(int width, int height)
{
    // A calm landscape wallpaper: a sky from light to deep blue, two soft hills, a faint sun.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(118, 156, 196));
    sky.setColorAt(0.6, QColor(72, 104, 146));
    sky.setColorAt(1, QColor(38, 58, 88));
    p.fillRect(image.rect(), sky);
    QRadialGradient sun(QPointF(width * 0.78, height * 0.18), height * 0.5);
    sun.setColorAt(0, QColor(255, 240, 210, 90));
    sun.setColorAt(1, QColor(255, 240, 210, 0));
    p.fillRect(image.rect(), sun);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(46, 84, 92, 150));
    // The centre lies below the image, so only the cap of the ellipse shows: 1.15 - 0.45 puts its
    // top at 0.7 of the height.
    p.drawEllipse(QPointF(width * 0.25, height * 1.15), width * 0.55, height * 0.45);
    p.setBrush(QColor(30, 62, 70, 160));
    p.drawEllipse(QPointF(width * 0.85, height * 1.2), width * 0.5, height * 0.42);
    return image;
}

QList<Cell> renderCells(const QString &pictureFolder)
{
    QList<Cell> cells;
    const QList<QPair<QString, cTheme>> themes = setThemes(QStringLiteral("defaultthemesaqua.txt"));
    QHash<QString, cTheme> byType;
    for (const auto &entry : themes) {
        const QString type = entry.second.stickytype.toLower();
        // The first theme of a type stands for it; later ones of the same type are passed over.
        // Keys are lower case, so lookups must be too.
        if (!byType.contains(type))
            byType.insert(type, entry.second);
    }
    const cTheme aqua = byType.value(QStringLiteral("aqua"));
    cTheme picture = aqua;
    picture.stickytype = QStringLiteral("Picture");
    picture.stickypicturepath = pictureFolder + QStringLiteral("/facesheet-picture.png");
    picture.stickyscalewidth = true;
    picture.stickyscaleheight = true;
    picture.stickylighteffecttype = 2;
    picture.bodyfontcolor = QColor(255, 255, 255);
    // The theme carries only the path, so the file has to be written before a face is drawn from
    // it. The folder must exist, since save creates none.
    generatedPicture().save(picture.stickypicturepath);
    byType.insert(QStringLiteral("picture"), picture);

    const cNote note = sampleNote();
    for (const gNoteBuild::StickyType &type : gNoteBuild::kStickyTypes)
        cells.append({QString::fromLatin1(type.name),
                      previewFace(byType.value(QString::fromLatin1(type.name).toLower()), note)});

    cells.append(
        {QStringLiteral("Empty hovered"), dispatchFace(byType.value(QStringLiteral("empty")), note, true)});
    // Each variant changes a copy, so aqua is still the plain theme when the collapsed cell is
    // drawn further down.
    cTheme torn = aqua;
    torn.stickytornedges = true;
    cells.append({QStringLiteral("Aqua torn"), dispatchFace(torn, note, false)});
    for (int light = 0; light <= 4; ++light) {
        cTheme lit = aqua;
        lit.stickylighteffecttype = light;
        cells.append({QStringLiteral("Aqua light %1").arg(light), dispatchFace(lit, note, false)});
    }
    cNote collapsed = note;
    collapsed.Collapsed = true;
    // The last argument is the height of the collapsed face in pixels, not of the cell. New cells
    // belong at the end: one put in between shifts all that follow against an existing signature.
    cells.append({QStringLiteral("Aqua collapsed"), dispatchFace(aqua, collapsed, false, 24)});
    cells.append({QStringLiteral("List collapsed"),
                  dispatchFace(byType.value(QStringLiteral("list")), collapsed, false, 25)});
    cells.append({QStringLiteral("Leopard collapsed"),
                  dispatchFace(byType.value(QStringLiteral("leopard")), collapsed, false, 24)});
    return cells;
}

QImage composeSheet(const QList<Cell> &cells, bool lightDesktop)
{
    const QSize size = sheetSize(int(cells.size()));
    QImage sheet = backdrop(size.width(), size.height());
    if (lightDesktop)
        sheet.fill(QColor(236, 236, 232));
    QPainter p(&sheet);
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(11);
    p.setFont(label);
    for (int i = 0; i < cells.size(); ++i) {
        const QRect r = cellRect(i);
        p.setPen(lightDesktop ? QColor(40, 40, 40) : QColor(255, 255, 255, 230));
        // The name goes into the strip above the cell's rectangle, so the label's font has no
        // effect on the measured blocks.
        p.drawText(QRect(r.x(), r.y() - kLabel, r.width(), kLabel), Qt::AlignLeft | Qt::AlignVCenter,
                   cells.at(i).name);
        p.drawImage(r.topLeft(), cells.at(i).face);
    }
    return sheet;
}

namespace {

// What is kept of a cell: its name, the percentage of opaque pixels, and the average block colours
// row by row from the top left.
struct CellSignature
{
    QString name;
    double coverage = 0;
    QList<QRgb> blocks;
};

QList<CellSignature> measure(const QList<Cell> &cells, const QImage &sheet)
{
    QList<CellSignature> result;
    for (int i = 0; i < cells.size(); ++i) {
        CellSignature s;
        s.name = cells.at(i).name;
        const QImage &face = cells.at(i).face;
        qint64 opaque = 0;
        for (int y = 0; y < face.height(); ++y) {
            for (int x = 0; x < face.width(); ++x)
                opaque += qAlpha(face.pixel(x, y)) >= 128 ? 1 : 0;
        }
        s.coverage = 100.0 * double(opaque) / double(face.width() * face.height());
        const QRect r = cellRect(i);
        for (int by = 0; by < kCellHeight; by += kBlock) {
            for (int bx = 0; bx < kCellWidth; bx += kBlock) {
                int sr = 0, sg = 0, sb = 0, n = 0;
                // The lowest row of blocks is cut at the cell's edge, hence the division by the
                // counted n. Across there is no such cut: kCellWidth has to be a multiple of
                // kBlock, and perRow in compare relies on that as well.
                for (int y = by; y < std::min(by + kBlock, kCellHeight); ++y) {
                    for (int x = bx; x < bx + kBlock; ++x) {
                        // Taken from the composed sheet, so translucent parts count as they look
                        // over the backdrop.
                        const QRgb c = sheet.pixel(r.x() + x, r.y() + y);
                        sr += qRed(c), sg += qGreen(c), sb += qBlue(c), ++n;
                    }
                }
                s.blocks << qRgb(sr / n, sg / n, sb / n);
            }
        }
        result << s;
    }
    return result;
}

// Reads back what signature wrote. A line without exactly three parts is dropped, so a cell name
// must not contain the separator.
QList<CellSignature> parse(const QString &text)
{
    QList<CellSignature> result;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() != 3)
            continue;
        CellSignature s;
        s.name = parts.at(0);
        s.coverage = parts.at(1).toDouble();
        // The text holds no alpha, so it is put back here: 0a141e becomes ff0a141e, the same value
        // qRgb(10, 20, 30) gives.
        for (const QString &hex : parts.at(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            s.blocks << (hex.toUInt(nullptr, 16) | 0xff000000u);
        result << s;
    }
    return result;
}

} // namespace

// One line per cell: name, coverage with one decimal, and the blocks as six hex digits each,
// separated by spaces.
QString signature(const QList<Cell> &cells)
{
    QString text;
    for (const CellSignature &s : measure(cells, composeSheet(cells))) {
        text += s.name + QLatin1Char('|') + QString::number(s.coverage, 'f', 1) + QLatin1Char('|');
        QStringList hex;
        for (QRgb c : s.blocks)
            hex << QStringLiteral("%1").arg(c & 0xffffffu, 6, 16, QLatin1Char('0'));
        text += hex.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    return text;
}

Comparison compare(const QString &expected, const QList<Cell> &cells)
{
    Comparison comparison;
    const QImage sheet = composeSheet(cells);
    const QList<CellSignature> now = measure(cells, sheet);
    const QList<CellSignature> before = parse(expected);
    comparison.difference = sheet;
    // Painting detaches this image from sheet, so the marks do not reach the sheet itself.
    QPainter p(&comparison.difference);
    if (before.size() != now.size())
        comparison.problems
            << QStringLiteral("the sheet has %1 cells, the signature %2").arg(now.size()).arg(before.size());
    for (int i = 0; i < std::min(before.size(), now.size()); ++i) {
        const CellSignature &a = before.at(i), &b = now.at(i);
        // Figures of two different faces say nothing about each other, so only the names are
        // reported.
        if (a.name != b.name) {
            comparison.problems
                << QStringLiteral("cell %1 is %2, the signature has %3").arg(i).arg(b.name, a.name);
            continue;
        }
        // Percentage points: 80 against 85 passes, 80 against 85.1 is a problem.
        if (std::abs(a.coverage - b.coverage) > 5)
            comparison.problems << QStringLiteral("%1: coverage %2 % instead of %3 %")
                                       .arg(b.name)
                                       .arg(b.coverage)
                                       .arg(a.coverage);
        int moved = 0;
        const QRect r = cellRect(i);
        const int perRow = kCellWidth / kBlock;
        for (int k = 0; k < std::min(a.blocks.size(), b.blocks.size()); ++k) {
            const QRgb x = a.blocks.at(k), y = b.blocks.at(k);
            // The channel that differs most decides. A difference of 24 is tolerated, 25 marks the
            // block red, even if the cell as a whole passes.
            const int delta = std::max({std::abs(qRed(x) - qRed(y)), std::abs(qGreen(x) - qGreen(y)),
                                        std::abs(qBlue(x) - qBlue(y))});
            if (delta > 24) {
                ++moved;
                p.fillRect(
                    QRect(r.x() + (k % perRow) * kBlock, r.y() + (k / perRow) * kBlock, kBlock, kBlock),
                    QColor(255, 0, 0, 150));
            }
        }
        // More than a tenth of the blocks must have moved: of 200, 20 still pass and 21 are
        // reported.
        if (moved * 10 > b.blocks.size())
            comparison.problems
                << QStringLiteral("%1: %2 of %3 blocks moved").arg(b.name).arg(moved).arg(b.blocks.size());
    }
    return comparison;
}

} // namespace FaceSheet
