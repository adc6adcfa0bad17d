// Attached files: the drop that attaches one, the blocks under the text that show, open and
// detach them, the "Files" submenu, and the stored form of a reference.
#include "common/gText.h"
#include "notes/window/wNote.h"

#include "common/gGraph.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/gLayers.h"
#include "shell/gApp.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QUrl>

namespace {

constexpr int kMaxFiles = 8;
constexpr int kNameHeight = 35; // a file block's name wraps to less than this

QString fieldOf(const QString &files, int index)
{
    const QStringList fields = files.split(QLatin1Char(','));
    return index >= 0 && index < fields.size() ? fields.at(index) : QString();
}

QFont bodyFont(const cTheme &theme)
{
    QFont font(theme.bodyfont);
    font.setPixelSize(std::max(theme.bodyfontsize, 1));
    font.setBold(theme.bodyfontbold);
    font.setItalic(theme.bodyfontitalic);
    return font;
}

int wrappedHeight(const QString &text, const QFont &font, int width)
{
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWrapAnywhere, text)
        .height();
}

// Whether the first file of a drag may be attached: local files only, the first one only.
QString firstLocalFile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    const QUrl first = data->urls().constFirst();
    return first.isLocalFile() ? QFileInfo(first.toLocalFile()).absoluteFilePath() : QString();
}

} // namespace

// ---- references ----

QString wNote::makeReference(const QString &absolutePath)
{
    return QString::fromLatin1(absolutePath.toUtf8().toBase64());
}

QString wNote::resolveReference(const QString &reference)
{
    if (reference.isEmpty())
        return {};
    const QByteArray bytes = QByteArray::fromBase64(reference.toLatin1());
    // Save information of another system (an old alias record) names no path here.
    if (bytes.isEmpty() || !bytes.startsWith('/') || bytes.contains('\0'))
        return {};
    const QString path = QString::fromUtf8(bytes);
    if (path.toUtf8() != bytes)
        return {};
    return path;
}

bool wNote::isApplication(const QString &path)
{
    if (path.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
        return true;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    // The desktop's opener would run these rather than show them.
    static const char *const programs[] = {
        "application/x-executable", "application/x-sharedlib",  "application/x-pie-executable",
        "application/x-desktop",    "application/vnd.appimage", "application/x-iso9660-appimage",
        "application/x-elf"};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    for (const char *program : programs) {
        if (type.inherits(QString::fromLatin1(program)))
            return true;
    }
    if (info.isExecutable()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.read(2) == "#!")
            return true;
        if (type.inherits(QStringLiteral("application/x-shellscript")) ||
            type.inherits(QStringLiteral("text/plain")))
            return true;
    }
    return false;
}

QString wNote::shortenPath(const QString &path, const QFont &font, int width)
{
    QString name = path;
    if (wrappedHeight(name, font, width) > kNameHeight)
        name = QStringLiteral("...") + name.mid(1);
    // Ends at the bare ellipsis even when that does not fit either.
    while (name.size() > 3 && wrappedHeight(name, font, width) >= kNameHeight)
        name = QStringLiteral("...") + name.mid(4);
    return name;
}

// ---- the drop ----

void wNote::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void wNote::dropEvent(QDropEvent *event)
{
    gApp::gAppGuard(QStringLiteral("wNote/E/DropObject"), [&] { Event_DropObject(event->mimeData()); });
    event->acceptProposedAction();
}

void wNote::Event_DropObject(const QMimeData *mime)
{
    if (FileBlocks >= kMaxFiles) {
        if (wNoteHooks().beep)
            wNoteHooks().beep();
        return;
    }
    const QString path = firstLocalFile(mime);
    if (path.isEmpty() || isApplication(path))
        return;
    if (!Note->Files.isEmpty())
        Note->Files += QLatin1Char(',');
    Note->Files += makeReference(path);
    CalcTotalHeight = 0;
    DoRedraw();
    zOrovGlobals::zOrovSave();
    DoRepos();
}

// ---- the blocks ----

void wNote::DoPositioningFileBlocks()
{
    for (int i = 0; i < int(cvFileBlock.size()); ++i) {
        wNoteFileBlock *block = cvFileBlock[i];
        if (i >= FileBlocks) {
            if (block) {
                block->hide();
                block->setGeometry(0, 0, 0, 0);
            }
            continue;
        }
        if (!block)
            block = cvFileBlock[i] = new wNoteFileBlock(this, i);
        block->hide();
        block->setGeometry(10, CalcHeaderHeight + CalcMainHeight + 10 + 40 * i, width() - 20, 40);
        block->update();
        block->show();
    }
}

void wNote::DoRemoveFileBlock(int index)
{
    const QStringList fields = Note->Files.split(QLatin1Char(','));
    QString result;
    for (int i = 0; i < fields.size(); ++i) {
        if (i == index)
            continue;
        if (!result.isEmpty())
            result += QLatin1Char(',');
        result += fields.at(i);
    }
    Note->Files = result;
}

void wNote::DoOpenFileBlock(int index)
{
    const QString path = resolveReference(fieldOf(Note->Files, index));
    if (path.isEmpty())
        return;
    // The file may have become a program since it was attached.
    if (isApplication(path)) {
        if (wNoteHooks().beep)
            wNoteHooks().beep();
        return;
    }
    if (wNoteHooks().openUrl)
        wNoteHooks().openUrl(QUrl::fromLocalFile(path));
}

QMenu *wNote::DoBuildMenuFB(QWidget *parent)
{
    auto *menu =
        new QMenu(gApp::gAppLocalizeGet(QStringLiteral("Files"), QStringLiteral("localizable")), parent);
    for (const QString &field : Note->Files.split(QLatin1Char(','))) {
        const QString path = resolveReference(field);
        if (!path.isEmpty())
            menu->addAction(gApp::gAppNewMenuItem(path, QStringLiteral("CMFB"), menu));
    }
    return menu;
}

void wNote::cvFileBlock_Paint(wNoteFileBlock *block, QPainter &g)
{
    const QString reference = fieldOf(Note->Files, block->Index());
    const QFont font = bodyFont(Theme);
    if (reference.isEmpty() || QByteArray::fromBase64(reference.toLatin1()).isEmpty() || Note->Collapsed)
        return;
    const int w = block->width();
    const QString path = resolveReference(reference);
    if (gText::gTextSame(Theme.stickytype, "Aqua")) {
        QLinearGradient blend(0, 0, 0, block->height());
        blend.setColorAt(0, Theme.stickycolortop);
        blend.setColorAt(1, Theme.stickycolorbottom);
        g.fillRect(block->rect(), blend);
    }
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        g.drawPixmap(13, 3, QFileIconProvider().icon(QFileInfo(path)).pixmap(32, 32));
    } else {
        g.drawImage(QRect(13, 3, 32, 32),
                    gGraph::gGraphBundlePNG2Picture(QStringLiteral("notfound128.png"), 0));
    }
    const QString name = shortenPath(path.isEmpty() ? QStringLiteral("?") : path, font, w - 56);
    g.setFont(font);
    g.setPen(Theme.bodyfontcolor);
    const int ascent = QFontMetrics(font).ascent();
    g.drawText(QRect(51, Theme.bodyfontsize + 3 - ascent, std::max(w - 56, 1), 40), Qt::TextWrapAnywhere,
               name);
    g.drawImage(QPoint(-2, -2), gGraph::gGraphBundlePNG2Picture(QStringLiteral("dotwhite.png"), 0));
}

bool wNote::cvFileBlock_MouseDown(wNoteFileBlock *block, int x, int y)
{
    if (x >= 0 && x <= 12 && y >= 0 && y <= 12) {
        DoRemoveFileBlock(block->Index());
        CalcTotalHeight = 0;
        DoRedraw();
        const QString type = gLayers::gLayersType(Layer);
        if (type == QLatin1String("1") || type == QLatin1String("2"))
            zOrovGlobals::zOrovReposition();
        return false;
    }
    return true;
}

void wNote::cvFileBlock_MouseUp(wNoteFileBlock *block, int, int)
{
    DoOpenFileBlock(block->Index());
}
