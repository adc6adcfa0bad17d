// The theme editor's frame: the window, its replaceable screen grab and picture chooser, and the
// window's own events (its controls: wThemeMod_controls.cpp).
#include "themeedit/wThemeMod.h"
#include "common/gAppBase.h"

#include "common/gGraph.h"
#include "common/gSND.h"
#include "common/gWindow.h"
#include "controls/cCocoaColorBevel.h"
#include "controls/cCocoaColorPanel.h"
#include "notes/faces/cThemeExample.h"
#include "notes/faces/gNoteBuild.h"
#include "options/cOptionsThemesHost.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"
#include "themeedit/ThemePresetColors.h"
#include "themeedit/cThemeEditorHost.h"
#include "themeedit/wThemeMod_p.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// The default picture chooser: the window-modal file dialog, JPEG and PNG, local files only.
void chooseWithDialog(QWidget *window, const QString &startFolder, std::function<void(const QString &)> done)
{
    // The dialog frees itself on close through WA_DeleteOnClose, so no caller holds or deletes it.
    auto *dialog = new QFileDialog(window, gApp::gAppLocalizeGet(QStringLiteral("Picture")), startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setMimeTypeFilters({QStringLiteral("image/jpeg"), QStringLiteral("image/png")});
    dialog->setSupportedSchemes({QStringLiteral("file")});
    dialog->setWindowModality(Qt::WindowModal);
    // finished comes for accept and cancel alike, so done is called in both cases, with an empty
    // string when nothing was chosen. done is captured by value because open() returns at once and
    // the answer arrives later.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QList<QUrl> chosen = dialog->selectedUrls();
        QString file;
        // The emptiness test must come before constFirst(), which needs at least one element.
        if (result == QDialog::Accepted && !chosen.isEmpty() && chosen.constFirst().isLocalFile())
            file = chosen.constFirst().toLocalFile();
        done(file);
    });
    dialog->open();
}

QPixmap grabScreen(const QRect &rect)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // grabWindow(0, ...) counts from the screen's own corner, while rect is in desktop
    // coordinates. With the screen at (100, 50), a rect at (300, 200) is grabbed from (200, 150).
    const QRect local = rect.translated(-screen->geometry().topLeft());
    return screen->grabWindow(0, local.x(), local.y(), local.width(), local.height());
}

wThemeMod::ScreenGrab &screenGrab()
{
    // Made on first use and empty until setScreenGrab fills it; grab() takes an empty one as the
    // sign to use grabScreen.
    static wThemeMod::ScreenGrab grab;
    return grab;
}

wThemeMod::PictureChooser &pictureChooser()
{
    static wThemeMod::PictureChooser chooser;
    return chooser;
}

} // namespace

namespace wThemeModDetail {

QPixmap grab(const QRect &rect)
{
    return screenGrab() ? screenGrab()(rect) : grabScreen(rect);
}

void choosePicture(QWidget *window, const QString &startFolder, std::function<void(const QString &)> done)
{
    if (pictureChooser())
        pictureChooser()(window, startFolder, std::move(done));
    else
        chooseWithDialog(window, startFolder, std::move(done));
}

} // namespace wThemeModDetail

wThemeMod::ScreenGrab wThemeMod::setScreenGrab(ScreenGrab grab)
{
    // Returns the grab used so far, so a caller can put it back later; passing an empty one brings
    // back grabScreen.
    ScreenGrab previous = std::move(screenGrab());
    screenGrab() = std::move(grab);
    return previous;
}

wThemeMod::PictureChooser wThemeMod::setPictureChooser(PictureChooser chooser)
{
    PictureChooser previous = std::move(pictureChooser());
    pictureChooser() = std::move(chooser);
    return previous;
}

bool wThemeMod::acceptsDroppedFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    // Only a regular file (a link to one counts) is opened: a folder, a device or a pipe is not.
    std::error_code error;
    const QString path = url.toLocalFile();
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()), error))
        return false;
    // The type comes from the file's bytes, not its name: a PNG named photo.jpg is refused here,
    // although the file dialog does offer PNG.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return type.inherits(QStringLiteral("image/jpeg"));
}

wThemeMod *wThemeMod::instance()
{
    // Event_Open is a separate step after the constructor because it fills and hides controls that
    // CreateControls must have made.
    return openOrMake([] { return new wThemeMod; },
                      [](wThemeMod *editor) {
                          gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                                          [editor] { editor->Event_Open(); });
                      });
}

wThemeMod::wThemeMod() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("wThemeMod"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Layout goes first since it creates m_content; wiring goes last, once the controls exist.
    Layout();
    CreateControls();
    wireControls();
}

// After a normal close, Event_Close has already removed the entry that Event_Open appended, and
// m_closing keeps it from being removed twice.
wThemeMod::~wThemeMod()
{
    // Closed with its opener, without a close of its own.
    if (!m_closing)
        gWindow::gWinInfoRemove(QStringLiteral("wThemeMod"));
}

void wThemeMod::showOn(cThemeEditorHost *host)
{
    // The host is kept but not owned by this overload, so it must outlive its use by the editor.
    // Without a host the editor opens as a window-modal dialog of its own.
    m_host = host;
    m_hostWindow = host ? host->hostWindow() : nullptr;
    if (host) {
        host->showSheet(this);
        return;
    }
    setWindowModality(Qt::WindowModal);
    open();
}

void wThemeMod::showOn(std::unique_ptr<cThemeEditorHost> host)
{
    // Assigning destroys a host owned from an earlier call while m_host may still point to it; the
    // call below replaces that pointer at once.
    m_ownedHost = std::move(host);
    showOn(m_ownedHost.get());
}

void wThemeMod::wThemeModInit()
{
    // Registers how the editor is opened; nothing is opened yet. When called, the function takes
    // the open editor or makes one, and Init runs last, with the host and selectedRow already in
    // place.
    cOptionsThemesHost::setEditorOpener([](std::unique_ptr<cThemeEditorHost> host, int row, bool duplicate) {
        wThemeMod *editor = accessor();
        editor->showOn(std::move(host));
        editor->selectedRow = row;
        editor->Init(duplicate);
    });
}

void wThemeMod::Layout()
{
    setWindowTitle(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MenuEN::instance()->newMenuBar(this));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setFixedSize(kContentWidth, kContentHeight);
    layout->addWidget(m_content);
    // The window takes its size from the fixed content plus the menu bar, and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->activate(); // the fixed size holds before the first show, where the sheet is placed
    setSizeGripEnabled(false);
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
}

void wThemeMod::Event_Open()
{
    gWindow::gWinInfoAppend(QStringLiteral("wThemeMod"));
    cvExample->hide();
    {
        // Filling the lists is no change of the theme.
        const QSignalBlocker quietSounds(pmStickySound);
        const QSignalBlocker quietFonts(pmBodyFont);
        gSND::GetSystemSounds(pmStickySound);
        // The first item added to an empty combo box becomes current and would signal a change;
        // the blockers hold that back until the closing brace.
        pmBodyFont->clear();
        pmBodyFont->addItems(QFontDatabase::families());
    }
    if (Shell *app = Shell::instance()) {
        // The seven swatches share the Shell's one colour panel.
        for (cCocoaColorBevel *swatch :
             {cvBodyFontColor, cvHeaderDateCreatedColor, cvHeaderDateModifiedColor, cvHeaderRecipientColor,
              cvStickyBorderColor, cvStickyColor, cvStickyColorBottom})
            swatch->Panel = app->ColorPanel;
    }
    // The preview is built once shortly after the window is made.
    tmExample->start();
}

void wThemeMod::Event_Close()
{
    gWindow::gWinInfoRemove(QStringLiteral("wThemeMod"));
    if (Shell *app = Shell::instance(); app && app->ColorPanel) {
        // The panel belongs to the Shell and can outlive this window, so it lets go of its swatch
        // before the swatches are destroyed with the editor.
        app->ColorPanel->SetFocusOnColorBevel(nullptr);
        app->ColorPanel->Close();
    }
}

bool wThemeMod::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the paint event, so cvExample does not draw over the built face;
    // when paintBuiltFace returns false, the normal painting goes on.
    if (watched == cvExample && event->type() == QEvent::Paint && paintBuiltFace())
        return true;
    auto *widget = qobject_cast<QWidget *>(watched);
    // QTabWidget keeps its pages inside an inner stacked widget, so a page is recognised by its
    // grandparent being tpPrefs. If placePage changes the page's geometry, the filter is entered
    // again, so repeated calls must settle on one position.
    if (widget && widget->parentWidget() && widget->parentWidget()->parentWidget() == tpPrefs &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placePage(widget);
    // The event is not consumed: after the handler, the field still gets its own FocusOut.
    if (event->type() == QEvent::FocusOut) {
        if (watched == efStickyDefWidth)
            gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                            [this] { efStickyDefWidth_LostFocus(); });
        else if (watched == efBodyFontSize)
            gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                            [this] { efBodyFontSize_LostFocus(); });
    }
    return QDialog::eventFilter(watched, event);
}

void wThemeMod::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Each activation renews the preview's backdrop shortly after.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        tmExample->start();
}

void wThemeMod::keyPressEvent(QKeyEvent *event)
{
    // Escape is Cancel; Return and Enter are Save (the default button).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through the button, so the key takes the same path as a mouse press, and not
        // through QDialog's own Escape handling, which calls reject(). Escape with a modifier is
        // still left to QDialog.
        pbCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void wThemeMod::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        // Set before Event_Close runs, so a second close event during or after it skips the
        // clean-up; the destructor reads the same flag.
        m_closing = true;
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [this] { Event_Close(); });
    }
    QDialog::closeEvent(event);
}

bool wThemeMod::_miCloseWindow_Action()
{
    // close() leads through closeEvent, so the menu command gets the same clean-up as Cancel.
    close();
    return true;
}

void wThemeMod::pbCancel_Action()
{
    // Stores nothing; once the close is accepted, WA_DeleteOnClose deletes the editor, so pointers
    // to it must not be kept past this.
    close();
}

void wThemeMod::tmExample_Action()
{
    // Raised before the call, so the build started here already finds it set.
    m_surroundingsDue = true;
    doBuildExample();
}
