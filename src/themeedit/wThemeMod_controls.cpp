// The theme editor's controls: made on their pages at the places of the design, and wired to their
// handlers.
#include "common/gAppBase.h"
#include "themeedit/wThemeMod.h"

#include "common/gGraph.h"
#include "common/gWindow.h"
#include "controls/cCocoaColorBevel.h"
#include "controls/cCocoaColorPanel.h"
#include "notes/faces/cThemeExample.h"
#include "notes/faces/gNoteBuild.h"
#include "shell/gApp.h"
#include "themeedit/ThemePresetColors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

// Name of the dynamic property in which place() keeps a control's rectangle in window coordinates.
// placePage() reads it back, so a child without this property keeps the geometry it has.
const char *const kDesignRect = "quilletDesignRect";

// A label that reports presses at a point of its own (the percentage labels, the path label and
// the preset strips); the press goes no further.
class ClickLabel final : public QLabel
{
public:
    // Called with the point in the label's own coordinates. While it is empty a press does
    // nothing, yet it is still swallowed.
    std::function<void(const QPoint &)> pressed;

protected:
    // The base class is not called, so QLabel's own press handling, such as text selection, does
    // not take place.
    void mousePressEvent(QMouseEvent *event) override
    {
        // Other buttons do not reach the callback.
        if (pressed && event->button() == Qt::LeftButton)
            pressed(event->position().toPoint());
        // Accepting for whichever button was pressed stops Qt from handing the event on to the
        // parent widget.
        event->accept();
    }
};

// The box around the picture path: takes a dropped JPEG file.
class DropBox final : public QGroupBox
{
public:
    // Receives the absolute path of a file that has passed acceptsDroppedFile. It runs during the
    // drop event, after the drop has been accepted.
    std::function<void(const QString &)> dropped;

    // Qt delivers no drag or drop events to a widget that has not asked for them, so without this
    // the three handlers below would not run.
    DropBox() { setAcceptDrops(true); }

protected:
    // Applies the same test as the drop itself, so the cursor shows a refusal before the user lets
    // go.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (droppedFile(event->mimeData()).isEmpty())
            event->ignore();
        else
            event->acceptProposedAction();
    }
    // Gives the same answer as on entering, so the feedback stays consistent while the pointer
    // moves inside the box.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (droppedFile(event->mimeData()).isEmpty())
            event->ignore();
        else
            event->acceptProposedAction();
    }
    // Works out the path again instead of keeping it from the drag's start, since the file may
    // have been changed or removed in the meantime.
    void dropEvent(QDropEvent *event) override
    {
        const QString file = droppedFile(event->mimeData());
        // An empty path is the one sign of refusal in this class: no data, no URLs and a file of
        // the wrong kind end here alike, and the callback is not run.
        if (file.isEmpty()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        if (dropped)
            dropped(file);
    }

private:
    // Only the first item of a drag counts.
    static QString droppedFile(const QMimeData *data)
    {
        // The list is tested for being empty before constFirst() below, which must not be called
        // on an empty list.
        if (!data || !data->hasUrls() || data->urls().isEmpty())
            return {};
        // If the first item is refused the rest are not tried: a text file dragged together with a
        // JPEG is refused when the text file comes first.
        const QUrl url = data->urls().constFirst();
        return wThemeMod::acceptsDroppedFile(url) ? QFileInfo(url.toLocalFile()).absoluteFilePath()
                                                  : QString();
    }
};

// Starts from the font the widget already has and changes its pixel size, weight and slant. The
// slant is set in both directions, so a call without the last argument also clears an italic font.
void setPixelFont(QWidget *widget, int pixels, bool bold = false, bool italic = false)
{
    QFont font = gWindow::pixelFont(widget->font(), pixels, bold);
    font.setItalic(italic);
    widget->setFont(font);
}

// Puts a control into its container at a rectangle given in window coordinates. Containers that
// lie on the tab panel get their place once the panel has laid its pages out (placePage).
template <typename T>
T *place(T *control, QWidget *container, const char *name, int left, int top, int width, int height,
         int pixels = 11)
{
    // The parent comes first because a child's geometry counts from its parent's corner. It also
    // hands ownership to the container, which deletes the control with itself.
    control->setParent(container);
    // The rectangle is stored as well as applied, because the geometry set on the next line is
    // right only if the container's corner lies at the window's (0, 0). For controls on a tab page
    // placePage() corrects it later from this value.
    control->setProperty(kDesignRect, QRect(left, top, width, height));
    gWindow::placeControl(control, QString::fromLatin1(name), QRect(left, top, width, height));
    // Passing 0 leaves the font alone, for controls without text or with a font set separately.
    if (pixels > 0)
        setPixelFont(control, pixels);
    // Returns the control with its own type, so a call can create, place and assign in one
    // expression.
    return control;
}

} // namespace

// Turns window coordinates into coordinates of the page by subtracting the page's own position in
// m_content. With a page at (0, 30), efName, designed at (176, 44), goes to (176, 14). The result
// depends on where the page lies at that moment, so it must run again if the page moves. The
// stored rectangles are not changed, so running it twice does no harm.
void wThemeMod::placePage(QWidget *page)
{
    const QPoint offset = page->mapTo(m_content, QPoint(0, 0));
    for (QObject *child : page->children()) {
        // children() also returns objects that are not widgets, such as layouts and timers.
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        // A widget without the property yields an invalid variant and so a null rectangle. This
        // skips the inner parts that Qt's own controls are built from.
        const QRect design = widget->property(kDesignRect).toRect();
        if (design.isNull())
            continue;
        // The move has to come before the step into the children, because the nested call measures
        // the widget's new position.
        widget->setGeometry(design.translated(-offset));
        // Needed for gbPath, which holds a placed label. The box starts at (93, 92) and the label
        // is designed at (104, 104), so the nested call puts the label at (11, 12) inside the box.
        if (!widget->children().isEmpty())
            placePage(widget);
    }
}

// Returns null for an index outside 0 to 40 and also for a number inside it that CreateControls
// gives no label, such as 2. Callers have to allow for null.
QLabel *wThemeMod::st(int index) const
{
    return index >= 0 && index < int(std::size(m_st)) ? m_st[index] : nullptr;
}

// Indexes count from 0 while the buttons are captioned from 1, so index 0 is the button that reads
// "1". Outside 0 to 4 the result is null.
QRadioButton *wThemeMod::rbStickyLightEffectType(int index) const
{
    return index >= 0 && index < 5 ? m_rb[index] : nullptr;
}

// Needs m_content to exist and must run before wireControls, which uses the controls made here. As
// the signals are not connected yet, the starting values set here do not run the handlers.
// Rectangles are window coordinates throughout, also for controls on a page or inside the path
// box.
void wThemeMod::CreateControls()
{
    QWidget *c = m_content;
    // From -12 the panel runs to 512, which is 12 pixels past each side of the 500 pixel wide
    // content area.
    tpPrefs = place(new QTabWidget, c, "tpPrefs", -12, 3, 524, 392);
    // The panel reaches past both edges of the window; centred tabs stay whole.
    tpPrefs->setStyleSheet(QStringLiteral("QTabWidget::tab-bar { alignment: center; }"));
    auto *general = new QWidget;
    auto *header = new QWidget;
    auto *picture = new QWidget;
    // The object names stay the same in every language, unlike the tab titles, so code can find a
    // page by name.
    general->setObjectName(QStringLiteral("General"));
    header->setObjectName(QStringLiteral("Header"));
    picture->setObjectName(QStringLiteral("Picture"));
    tpPrefs->addTab(general, gApp::gAppLocalizeGet("General"));
    tpPrefs->addTab(header, gApp::gAppLocalizeGet("Header"));
    tpPrefs->addTab(picture, gApp::gAppLocalizeGet("Picture"));
    tpPrefs->setCurrentIndex(0);
    for (QWidget *page : {general, header, picture})
        page->installEventFilter(this);

    // ---- General ----
    QWidget *g = general;
    efName = place(new QLineEdit, g, "efName", 176, 44, 112, 20);
    // The limit also cuts text set from code, so a longer name put into this field would come out
    // with 20 characters.
    efName->setMaxLength(20);
    pmStickyType = place(new QComboBox, g, "pmStickyType", 176, 70, 112, 20);
    // The rows follow the order of the table and show its names untranslated, so a row's text is
    // the very name in the table.
    for (const gNoteBuild::StickyType &type : gNoteBuild::kStickyTypes)
        pmStickyType->addItem(QString::fromLatin1(type.name));
    pmStickyType->setCurrentIndex(0);
    cbStickyResizable = place(new QCheckBox, g, "cbStickyResizable", 176, 94, 20, 20);
    efStickyDefWidth = place(new QLineEdit(QStringLiteral("160")), g, "efStickyDefWidth", 176, 119, 40, 20);
    // Gets no rows here, and neither does pmStickySound below. Both have to be filled before a
    // choice can be shown in them.
    pmBodyFont = place(new QComboBox, g, "pmBodyFont", 176, 145, 164, 20);
    efBodyFontSize = place(new QLineEdit(QStringLiteral("13")), g, "efBodyFontSize", 352, 144, 28, 20);
    efBodyFontSize->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Size 0 keeps place() from setting a plain font, since the letter gets its own bold or italic
    // font just after.
    bbBodyFontBold = place(new QToolButton, g, "bbBodyFontBold", 388, 144, 20, 20, 0);
    bbBodyFontBold->setText(QStringLiteral("B"));
    setPixelFont(bbBodyFontBold, 11, true);
    bbBodyFontItalic = place(new QToolButton, g, "bbBodyFontItalic", 407, 144, 20, 20, 0);
    bbBodyFontItalic->setText(QStringLiteral("I"));
    setPixelFont(bbBodyFontItalic, 11, false, true);
    for (QToolButton *toggle : {bbBodyFontBold, bbBodyFontItalic}) {
        // Without this the buttons would not hold a state, and the toggled signal that
        // wireControls connects would not be sent.
        toggle->setCheckable(true);
        toggle->setAutoRaise(false);
    }
    cvBodyFontColor = place(new cCocoaColorBevel, g, "cvBodyFontColor", 434, 146, 30, 15, 0);
    cvStickyColor = place(new cCocoaColorBevel, g, "cvStickyColor", 176, 188, 30, 15, 0);
    cvStickyColorBottom = place(new cCocoaColorBevel, g, "cvStickyColorBottom", 210, 188, 30, 15, 0);
    // The local variables keep the ClickLabel type, because the members are plain QLabel pointers
    // and have no callback. The second strip starts at 185 + 12 = 197, directly below the first.
    auto *strip1 = place(new ClickLabel, g, "cvPresetColor1", 246, 185, 123, 12, 0);
    auto *strip2 = place(new ClickLabel, g, "cvPresetColor2", 246, 197, 123, 12, 0);
    cvPresetColor1 = strip1;
    cvPresetColor2 = strip2;
    strip1->setPixmap(
        QPixmap::fromImage(gGraph::gGraphBundlePNG2Picture(QStringLiteral("presetcolor1.png"), 0)));
    strip2->setPixmap(
        QPixmap::fromImage(gGraph::gGraphBundlePNG2Picture(QStringLiteral("presetcolor2.png"), 0)));
    for (QLabel *strip : {cvPresetColor1, cvPresetColor2}) {
        // QLabel centres its picture vertically by default. With the picture in the top left
        // corner, a point in the label is the same point in the picture, which matters because the
        // handler gets label coordinates.
        strip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        strip->setFocusPolicy(Qt::NoFocus);
    }
    // The first number passed on tells the shared handler which strip was pressed. The inner
    // lambda holds the point by reference, so it must be run before this callback returns.
    strip1->pressed = [this](const QPoint &at) {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                        [&] { cvPresetColor_MouseDown(1, at.x(), at.y()); });
    };
    strip2->pressed = [this](const QPoint &at) {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                        [&] { cvPresetColor_MouseDown(2, at.x(), at.y()); });
    };
    cbStickyBorder = place(new QCheckBox, g, "cbStickyBorder", 176, 210, 20, 20);
    cvStickyBorderColor = place(new cCocoaColorBevel, g, "cvStickyBorderColor", 200, 212, 30, 15, 0);
    slStickyTransparency =
        place(new QSlider(Qt::Horizontal), g, "slStickyTransparency", 176, 256, 220, 20, 0);
    // The top value is 90, so a theme cannot be made fully transparent with this slider.
    slStickyTransparency->setRange(0, 90);
    slStickyTransparency->setValue(30);
    slStickyTransparency->setSingleStep(1);
    slStickyTransparency->setPageStep(5);
    // The value is reported during a drag and not just at its end, so the handler may run many
    // times in one movement and has to stay cheap.
    slStickyTransparency->setTracking(true);
    auto *transparencyLabel = place(new ClickLabel, g, "stStickyTransparency", 404, 254, 30, 18);
    stStickyTransparency = transparencyLabel;
    stStickyTransparency->setText(QStringLiteral("0%"));
    transparencyLabel->pressed = [this](const QPoint &) {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                        [this] { stStickyTransparency_MouseDown(); });
    };
    cbStickyPlaySound = place(new QCheckBox, g, "cbStickyPlaySound", 176, 278, 20, 20);
    pmStickySound = place(new QComboBox, g, "pmStickySound", 201, 279, 139, 20);
    cbStickyShadow = place(new QCheckBox, g, "cbStickyShadow", 176, 303, 20, 20);
    cbStickyTornEdges = place(new QCheckBox, g, "cbStickyTornEdges", 176, 328, 20, 20);
    cbStickyLightEffect = place(new QCheckBox, g, "cbStickyLightEffect", 176, 353, 20, 20);
    // The group gives the five buttons numeric ids and one common signal. It does not own the
    // buttons; they belong to the page.
    rbStickyLightEffectTypeGroup = new QButtonGroup(this);
    rbStickyLightEffectTypeGroup->setExclusive(true);
    const int radioLeft[5] = {204, 237, 270, 303, 336};
    // The index serves as array position, as button id and as the end of the object name, while
    // the caption is one higher. The third button is m_rb[2], has id 2 and reads "3".
    for (int i = 0; i < 5; ++i) {
        const QByteArray name = "rbStickyLightEffectType_" + QByteArray::number(i);
        m_rb[i] = place(new QRadioButton(QString::number(i + 1)), g, name.constData(), radioLeft[i],
                        i == 4 ? 352 : 351, 32, 22);
        // The id must equal the index, because wireControls passes it straight to
        // rbStickyLightEffectType_Action.
        rbStickyLightEffectTypeGroup->addButton(m_rb[i], i);
    }
    // An exclusive group begins with no button checked, so one has to be chosen here. After that
    // the user can change the choice but not clear it.
    m_rb[0]->setChecked(true);
    // cbStickyTornEdges is left out and so starts unchecked.
    for (QCheckBox *box :
         {cbStickyResizable, cbStickyBorder, cbStickyPlaySound, cbStickyShadow, cbStickyLightEffect})
        box->setChecked(true);

    struct Label
    {
        // Position in m_st, which other code uses through st(). The numbers do not follow the
        // order of the rows, so a row can be moved but its number must stay.
        int index;
        // The text to look up for translation, not necessarily the one shown.
        const char *text;
        int left;
        int top;
    };
    const Label generalLabels[] = {
        {29, "Name", 26, 44},           {0, "Type", 26, 69},           {16, "Rezisable", 26, 94},
        {22, "Default width", 26, 119}, {17, "Font", 26, 144},         {20, "Background", 26, 185},
        {30, "Border", 26, 210},        {14, "Transparency", 26, 253}, {15, "Sound", 26, 278},
        {1, "Shadow", 26, 303},         {23, "Torn edges", 26, 328},   {31, "Light effect", 26, 353}};
    const Label headerLabels[] = {{40, "Show", -6, 54},           {27, "Icon", 20, 92},
                                  {21, "Recipient", 20, 117},     {24, "Date created", 20, 142},
                                  {25, "Date modified", 20, 167}, {26, "Alarm", 20, 192},
                                  {28, "Separator", 20, 217}};
    // Must be called once for each index, since a second label with the same number would replace
    // the first in m_st while both stayed on the page.
    auto makeLabel = [this](const Label &l, QWidget *parent) {
        const QByteArray name = "st_" + QByteArray::number(l.index);
        m_st[l.index] = place(new QLabel(gApp::gAppLocalizeGet(l.text)), parent, name.constData(), l.left,
                              l.top, 140, 20);
        // Right alignment makes captions end in one line beside their controls. On the General
        // page that is 26 + 140 = 166, 10 pixels before the controls at 176; on the Header page 20
        // + 140 = 160, before the boxes at 170.
        m_st[l.index]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };

    // ---- Header ----
    QWidget *h = header;
    cbHeaderShow = place(new QCheckBox, h, "cbHeaderShow", 144, 54, 20, 20);
    cbHeaderIconShow = place(new QCheckBox, h, "cbHeaderIconShow", 170, 92, 20, 20);
    cbHeaderRecipientShow = place(new QCheckBox, h, "cbHeaderRecipientShow", 170, 117, 20, 20);
    cvHeaderRecipientColor = place(new cCocoaColorBevel, h, "cvHeaderRecipientColor", 195, 119, 30, 15, 0);
    cbHeaderDateCreatedShow = place(new QCheckBox, h, "cbHeaderDateCreatedShow", 170, 142, 20, 20);
    cvHeaderDateCreatedColor =
        place(new cCocoaColorBevel, h, "cvHeaderDateCreatedColor", 195, 144, 30, 15, 0);
    cbHeaderDateModifiedShow = place(new QCheckBox, h, "cbHeaderDateModifiedShow", 170, 167, 20, 20);
    cvHeaderDateModifiedColor =
        place(new cCocoaColorBevel, h, "cvHeaderDateModifiedColor", 195, 169, 30, 15, 0);
    cbHeaderAlarmShow = place(new QCheckBox, h, "cbHeaderAlarmShow", 170, 192, 20, 20);
    cbHeaderSeparatorShow = place(new QCheckBox, h, "cbHeaderSeparatorShow", 170, 217, 20, 20);
    pmHeaderSeparatorType = place(new QComboBox, h, "pmHeaderSeparatorType", 195, 218, 143, 20);
    // The stored words are what the face builders know; the rows show their translations.
    pmHeaderSeparatorType->addItem(gApp::gAppLocalizeGet("Line"), QStringLiteral("Line"));
    pmHeaderSeparatorType->addItem(gApp::gAppLocalizeGet("Dots"), QStringLiteral("Dots"));
    pmHeaderSeparatorType->setCurrentIndex(0);
    for (QCheckBox *box : {cbHeaderShow, cbHeaderIconShow, cbHeaderRecipientShow, cbHeaderDateCreatedShow,
                           cbHeaderDateModifiedShow, cbHeaderAlarmShow, cbHeaderSeparatorShow})
        box->setChecked(true);

    // ---- Picture ----
    QWidget *p = picture;
    bbStickyPictureSelect =
        place(new QPushButton(gApp::gAppLocalizeGet(QStringLiteral("Select"), QStringLiteral("thema"))), p,
              "bbStickyPictureSelect", 34, 62, 99, 20);
    auto *pathBox = place(new DropBox, p, "gbPath", 93, 92, 271, 104);
    gbPath = pathBox;
    pathBox->dropped = [this](const QString &file) {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [&] { gbPath_DropObject(file); });
    };
    // The parent is the box, yet the rectangle is in window coordinates like the others. Until
    // placePage() has run, the label sits 104 pixels down in a box 104 pixels high, and so out of
    // sight.
    auto *pathLabel = place(new ClickLabel, gbPath, "stStickyPicturePath", 104, 104, 250, 80);
    stStickyPicturePath = pathLabel;
    // A path longer than the 250 pixels of the label goes on to further lines where it can be
    // broken.
    stStickyPicturePath->setWordWrap(true);
    stStickyPicturePath->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // By default QLabel guesses the format, and a path that contains something like a tag could be
    // drawn as rich text. Plain text shows the path exactly as it is.
    stStickyPicturePath->setTextFormat(Qt::PlainText);
    pathLabel->pressed = [this](const QPoint &) {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                        [this] { stStickyPicturePath_MouseDown(); });
    };
    cbStickyPuzzleEffect = place(new QCheckBox, p, "cbStickyPuzzleEffect", 93, 217, 20, 20);
    cbStickyScaleWidth = place(new QCheckBox, p, "cbStickyScaleWidth", 93, 242, 20, 20);
    cbStickyScaleHeight = place(new QCheckBox, p, "cbStickyScaleHeight", 93, 267, 20, 20);
    // The captions of this page stand to the right of their boxes and have members of their own,
    // so they are not found through st().
    stStickyPuzzleeffect = place(new QLabel(gApp::gAppLocalizeGet("Puzzle effect")), p,
                                 "stStickyPuzzleeffect", 116, 217, 140, 20);
    stStickyScaleWidth =
        place(new QLabel(gApp::gAppLocalizeGet("Scale width")), p, "stStickyScaleWidth", 116, 242, 140, 20);
    stStickyScaleHeight =
        place(new QLabel(gApp::gAppLocalizeGet("Scale height")), p, "stStickyScaleHeight", 116, 267, 140, 20);

    // These loops must come before the accessible names and buddies below, which read m_st entries
    // that are null until now.
    for (const Label &l : generalLabels)
        makeLabel(l, general);
    for (const Label &l : headerLabels)
        makeLabel(l, header);

    // Bare boxes and swatches are named by their row labels.
    const std::pair<QWidget *, int> named[] = {{efName, 29},
                                               {pmStickyType, 0},
                                               {cbStickyResizable, 16},
                                               {efStickyDefWidth, 22},
                                               {pmBodyFont, 17},
                                               {cvStickyColor, 20},
                                               {cbStickyBorder, 30},
                                               {slStickyTransparency, 14},
                                               {cbStickyPlaySound, 15},
                                               {cbStickyShadow, 1},
                                               {cbStickyTornEdges, 23},
                                               {cbStickyLightEffect, 31},
                                               {cbHeaderShow, 40},
                                               {cbHeaderIconShow, 27},
                                               {cbHeaderRecipientShow, 21},
                                               {cvHeaderRecipientColor, 21},
                                               {cbHeaderDateCreatedShow, 24},
                                               {cvHeaderDateCreatedColor, 24},
                                               {cbHeaderDateModifiedShow, 25},
                                               {cvHeaderDateModifiedColor, 25},
                                               {cbHeaderAlarmShow, 26},
                                               {cbHeaderSeparatorShow, 28},
                                               {pmHeaderSeparatorType, 28}};
    // Each number in the list needs an entry in one of the two label tables, as the pointer is
    // used without a test. A swatch shares the name of the check box in its row.
    for (const auto &[control, label] : named)
        control->setAccessibleName(m_st[label]->text());
    cvStickyColorBottom->setAccessibleName(m_st[20]->text());
    cvStickyBorderColor->setAccessibleName(m_st[30]->text());
    cvBodyFontColor->setAccessibleName(m_st[17]->text());
    efBodyFontSize->setAccessibleName(m_st[17]->text());
    cbStickyPuzzleEffect->setAccessibleName(stStickyPuzzleeffect->text());
    cbStickyScaleWidth->setAccessibleName(stStickyScaleWidth->text());
    cbStickyScaleHeight->setAccessibleName(stStickyScaleHeight->text());
    // Combines the row's caption with the button's, giving "Light effect 1" to "Light effect 5"
    // when untranslated, because a number alone would tell a screen reader's user nothing.
    for (int i = 0; i < 5; ++i)
        m_rb[i]->setAccessibleName(m_st[31]->text() + QLatin1Char(' ') + m_rb[i]->text());
    // A buddy receives the focus when a mnemonic in the label's text is used, and links label and
    // field for accessibility tools.
    m_st[29]->setBuddy(efName);
    m_st[0]->setBuddy(pmStickyType);
    m_st[22]->setBuddy(efStickyDefWidth);
    m_st[17]->setBuddy(pmBodyFont);

    // ---- below the panel, and outside the visible area ----
    iwExample = place(new QLabel, c, "iwExample", 20, 407, 460, 201, 0);
    iwExample->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    iwExample->setAlignment(Qt::AlignCenter);
    // Made without place(), so it has no stored rectangle, and its geometry is relative to
    // iwExample.
    cvExample = new cThemeExample(iwExample);
    cvExample->setObjectName(QStringLiteral("cvExample"));
    // The subtractions turn the window position (74, 460) into (54, 53) inside the frame, whose
    // corner is at (20, 407). If the frame is moved, these numbers have to change too. The canvas
    // is centred sideways: (460 - 352) / 2 = 54.
    cvExample->setGeometry(74 - 20, 460 - 407, 352, 120);
    // Stays hidden until a build has loaded something to show; buildExampleNow shows it.
    cvExample->hide();
    // The dialog's eventFilter sees the canvas's events before the canvas does and can answer them
    // in its place.
    cvExample->installEventFilter(this);
    // Lies to the right of the 500 pixel wide area and above its top edge, and is hidden further
    // down. It still exists and is wired, so code may read and set it without testing for null.
    slBrightness = place(new QSlider(Qt::Horizontal), c, "slBrightness", 584, -38, 120, 20, 0);
    slBrightness->setRange(0, 100);
    slBrightness->setValue(100);
    slBrightness->setSingleStep(1);
    slBrightness->setPageStep(5);
    stBrightness = place(new ClickLabel, c, "stBrightness", 712, -40, 30, 18);
    stBrightness->setText(QStringLiteral("0%"));
    // The cast is valid because the object was created as a ClickLabel just above. qobject_cast is
    // no choice here, as that class has no Q_OBJECT macro.
    static_cast<ClickLabel *>(stBrightness)->pressed = [this](const QPoint &) {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [this] { stBrightness_MouseDown(); });
    };
    pgbReset = place(new QProgressBar, c, "pgbReset", 20, 625, 80, 12, 0);
    // Equal minimum and maximum make Qt show a busy indicator without a percentage.
    pgbReset->setRange(0, 0);
    pgbReset->setValue(0);
    pgbReset->setTextVisible(false);
    pgbReset->hide();
    pbCancel = place(new QPushButton(gApp::gAppLocalizeGet("Cancel")), c, "pbCancel", 268, 620, 100, 20, 0);
    pbSave = place(new QPushButton(gApp::gAppLocalizeGet("Save")), c, "pbSave", 380, 620, 100, 20, 0);
    pbApply = place(new QPushButton(gApp::gAppLocalizeGet("Apply")), c, "pbApply", 156, 620, 100, 20, 0);
    // A disabled button sends no clicked signal, so pbApply_Action cannot be reached from it until
    // the button is enabled.
    pbApply->setEnabled(false);
    pbSave->setDefault(true);
    pbSave->setAutoDefault(true);
    // In a dialog push buttons are auto-default unless told otherwise, and would take over the
    // default role from Save as soon as they had the focus.
    pbCancel->setAutoDefault(false);
    pbApply->setAutoDefault(false);
    tmExample = new QTimer(this);
    tmExample->setObjectName(QStringLiteral("tmExample"));
    // Fires once per start, so whoever wants another round has to start it again. Starting it
    // while it runs begins the 10 milliseconds anew.
    tmExample->setSingleShot(true);
    tmExample->setInterval(10);
    // Made apart from the tables because its parent is the content area and not a page. It belongs
    // to the hidden slider.
    m_st[32] = place(new QLabel(gApp::gAppLocalizeGet("Brightness")), c, "st_32", 434, -41, 140, 20);
    m_st[32]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    laBodyFont = place(new QWidget, c, "laBodyFont", 74, -41, 13, 23, 0);
    auto *up = new QToolButton(laBodyFont);
    // wireControls looks up both arrow buttons by these names. If a name changes in one place
    // alone, the lookup gives null and the arrow is not connected.
    up->setObjectName(QStringLiteral("laBodyFontUp"));
    up->setArrowType(Qt::UpArrow);
    up->setGeometry(0, 0, 13, 11);
    auto *down = new QToolButton(laBodyFont);
    down->setObjectName(QStringLiteral("laBodyFontDown"));
    down->setArrowType(Qt::DownArrow);
    // The upper button covers rows 0 to 10 and this one 12 to 22, which leaves a gap of one row in
    // the height of 23.
    down->setGeometry(0, 12, 13, 11);
    // The casts give the list a single element type, which a loop over a braced list needs. An
    // explicit hide() lasts when the parent is shown, and hidden controls are passed over by the
    // Tab key.
    for (QWidget *unseen : {static_cast<QWidget *>(slBrightness), static_cast<QWidget *>(stBrightness),
                            static_cast<QWidget *>(m_st[32]), laBodyFont})
        unseen->hide();

    // An interval of 0 fires as soon as control is back in the event loop. Starting the timer
    // again before that does not add a second timeout, so several changes made in one handler lead
    // to a single buildExampleNow.
    m_buildTimer = new QTimer(this);
    m_buildTimer->setObjectName(QStringLiteral("tmExampleBuild"));
    m_buildTimer->setSingleShot(true);
    m_buildTimer->setInterval(0);

    // Focus: swatches take it; the strips and the preview do not.
    for (cCocoaColorBevel *swatch :
         {cvBodyFontColor, cvStickyColor, cvStickyColorBottom, cvStickyBorderColor, cvHeaderRecipientColor,
          cvHeaderDateCreatedColor, cvHeaderDateModifiedColor})
        swatch->setFocusPolicy(Qt::StrongFocus);
    for (QToolButton *toggle : {bbBodyFontBold, bbBodyFontItalic})
        toggle->setFocusPolicy(Qt::StrongFocus);
    // Follows the rows from top to bottom, page by page. The bottom buttons come as Cancel, Save,
    // Apply, although Apply stands leftmost in the window. A new control that takes the focus has
    // to be added at its place here.
    const QList<QWidget *> order = {efName,
                                    pmStickyType,
                                    cbStickyResizable,
                                    efStickyDefWidth,
                                    pmBodyFont,
                                    efBodyFontSize,
                                    bbBodyFontBold,
                                    bbBodyFontItalic,
                                    cvBodyFontColor,
                                    cvStickyColor,
                                    cvStickyColorBottom,
                                    cbStickyBorder,
                                    cvStickyBorderColor,
                                    slStickyTransparency,
                                    cbStickyPlaySound,
                                    pmStickySound,
                                    cbStickyShadow,
                                    cbStickyTornEdges,
                                    cbStickyLightEffect,
                                    m_rb[0],
                                    m_rb[1],
                                    m_rb[2],
                                    m_rb[3],
                                    m_rb[4],
                                    cbHeaderShow,
                                    cbHeaderIconShow,
                                    cbHeaderRecipientShow,
                                    cvHeaderRecipientColor,
                                    cbHeaderDateCreatedShow,
                                    cvHeaderDateCreatedColor,
                                    cbHeaderDateModifiedShow,
                                    cvHeaderDateModifiedColor,
                                    cbHeaderAlarmShow,
                                    cbHeaderSeparatorShow,
                                    pmHeaderSeparatorType,
                                    bbStickyPictureSelect,
                                    cbStickyPuzzleEffect,
                                    cbStickyScaleWidth,
                                    cbStickyScaleHeight,
                                    pbCancel,
                                    pbSave,
                                    pbApply};
    // Both widgets of a pair must already be in the same window, so this has to wait until the
    // pages and controls have their parents.
    QWidget::setTabOrder(tpPrefs, efName);
    // The pairs have to be linked from first to last, since each call moves the second widget
    // behind the first; in another sequence earlier links would be broken. Starting at 1 gives
    // order[i - 1] a valid index.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // wireControls connects just the text changes of these two fields. Other events, such as the
    // loss of focus, can be noticed through the dialog's eventFilter.
    for (QLineEdit *field : {efStickyDefWidth, efBodyFontSize})
        field->installEventFilter(this);
}

// Must run once, after CreateControls. A second run would connect the lambdas again, and handlers
// would then run twice for one signal.
void wThemeMod::wireControls()
{
    // Wraps a handler without parameters in gAppGuard. The name passed first is not used and
    // serves as a note at the place of the call. The lambda takes no arguments, so Qt drops those
    // of the signal and the handler has to read the new value from the control. Its captures are
    // copies, so it stays valid after this function has returned.
    auto guard = [this](const char *, void (wThemeMod::*handler)()) {
        return [this, handler] {
            gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                            [this, handler] { (this->*handler)(); });
        };
    };
    connect(tpPrefs, &QTabWidget::currentChanged, this, guard("tpPrefs", &wThemeMod::tpPrefs_Change));
    connect(efName, &QLineEdit::textChanged, this, guard("efName", &wThemeMod::efName_TextChange));
    // Sent for changes made by code too, as are textChanged, toggled and valueChanged, so filling
    // the controls from a theme runs the handlers. An empty box that gets its first row also sends
    // it, because that row becomes current.
    connect(pmStickyType, &QComboBox::currentIndexChanged, this,
            guard("pmStickyType", &wThemeMod::pmStickyType_Change));
    connect(cbStickyResizable, &QCheckBox::toggled, this,
            guard("cbStickyResizable", &wThemeMod::cbStickyResizable_Action));
    connect(efStickyDefWidth, &QLineEdit::textChanged, this,
            guard("efStickyDefWidth", &wThemeMod::efStickyDefWidth_TextChange));
    connect(pmBodyFont, &QComboBox::currentIndexChanged, this,
            guard("pmBodyFont", &wThemeMod::pmBodyFont_Change));
    connect(efBodyFontSize, &QLineEdit::textChanged, this,
            guard("efBodyFontSize", &wThemeMod::efBodyFontSize_TextChange));
    connect(bbBodyFontBold, &QToolButton::toggled, this,
            guard("bbBodyFontBold", &wThemeMod::bbBodyFontBold_Action));
    connect(bbBodyFontItalic, &QToolButton::toggled, this,
            guard("bbBodyFontItalic", &wThemeMod::bbBodyFontItalic_Action));
    // The seven swatches share one handler, which is not told by argument which of them changed.
    for (cCocoaColorBevel *swatch :
         {cvBodyFontColor, cvStickyColor, cvStickyColorBottom, cvStickyBorderColor, cvHeaderRecipientColor,
          cvHeaderDateCreatedColor, cvHeaderDateModifiedColor})
        connect(swatch, &cCocoaColorBevel::Modified, this, guard("cv", &wThemeMod::cvColor_Modified));
    connect(cbStickyBorder, &QCheckBox::toggled, this,
            guard("cbStickyBorder", &wThemeMod::cbStickyBorder_Action));
    connect(slStickyTransparency, &QSlider::valueChanged, this,
            guard("slStickyTransparency", &wThemeMod::slStickyTransparency_ValueChanged));
    connect(cbStickyPlaySound, &QCheckBox::toggled, this,
            guard("cbStickyPlaySound", &wThemeMod::cbStickyPlaySound_Action));
    connect(pmStickySound, &QComboBox::currentIndexChanged, this,
            guard("pmStickySound", &wThemeMod::pmStickySound_Change));
    // Unlike the signal above, activated is sent when the user picks a row and not when code sets
    // it, so loading a theme plays nothing. It also comes when the current row is picked again.
    connect(pmStickySound, &QComboBox::activated, this,
            guard("pmStickySound", &wThemeMod::pmStickySound_Activated));
    connect(cbStickyShadow, &QCheckBox::toggled, this,
            guard("cbStickyShadow", &wThemeMod::cbStickyShadow_Action));
    connect(cbStickyTornEdges, &QCheckBox::toggled, this,
            guard("cbStickyTornEdges", &wThemeMod::cbStickyTornEdges_Action));
    connect(cbStickyLightEffect, &QCheckBox::toggled, this,
            guard("cbStickyLightEffect", &wThemeMod::cbStickyLightEffect_Action));
    // A switch sends two signals, one for the button that goes off and one for the one that goes
    // on. Going from id 0 to id 2 gives (0, false) and (2, true), and the test lets just the
    // second through, so the handler runs once with 2.
    connect(rbStickyLightEffectTypeGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                            [&] { rbStickyLightEffectType_Action(id); });
    });
    // Six boxes share a handler. The separator box has its own, connected below.
    for (QCheckBox *box : {cbHeaderShow, cbHeaderIconShow, cbHeaderRecipientShow, cbHeaderDateCreatedShow,
                           cbHeaderDateModifiedShow, cbHeaderAlarmShow})
        connect(box, &QCheckBox::toggled, this, guard("cbHeader", &wThemeMod::cbHeader_Action));
    connect(cbHeaderSeparatorShow, &QCheckBox::toggled, this,
            guard("cbHeaderSeparatorShow", &wThemeMod::cbHeaderSeparatorShow_Action));
    connect(pmHeaderSeparatorType, &QComboBox::currentIndexChanged, this,
            guard("pmHeaderSeparatorType", &wThemeMod::pmHeaderSeparatorType_Change));
    connect(bbStickyPictureSelect, &QPushButton::clicked, this,
            guard("bbStickyPictureSelect", &wThemeMod::bbStickyPictureSelect_Action));
    connect(cbStickyPuzzleEffect, &QCheckBox::toggled, this,
            guard("cbStickyPuzzleEffect", &wThemeMod::cbStickyPuzzleEffect_Action));
    for (QCheckBox *box : {cbStickyScaleWidth, cbStickyScaleHeight})
        connect(box, &QCheckBox::toggled, this, guard("cbStickyScale", &wThemeMod::cbStickyScale_Action));
    // The slider is hidden, so its signal comes from code that sets a different value.
    connect(slBrightness, &QSlider::valueChanged, this,
            guard("slBrightness", &wThemeMod::slBrightness_ValueChanged));
    // laBodyFont is a plain QWidget without members for its arrows, hence the lookup by the names
    // set in CreateControls.
    connect(laBodyFont->findChild<QToolButton *>(QStringLiteral("laBodyFontUp")), &QToolButton::clicked, this,
            guard("laBodyFont", &wThemeMod::laBodyFont_Up));
    connect(laBodyFont->findChild<QToolButton *>(QStringLiteral("laBodyFontDown")), &QToolButton::clicked,
            this, guard("laBodyFont", &wThemeMod::laBodyFont_Down));
    connect(pbCancel, &QPushButton::clicked, this, guard("pbCancel", &wThemeMod::pbCancel_Action));
    connect(pbSave, &QPushButton::clicked, this, guard("pbSave", &wThemeMod::pbSave_Action));
    connect(pbApply, &QPushButton::clicked, this, guard("pbApply", &wThemeMod::pbApply_Action));
    // Connecting does not start the timer; nothing happens until start() is called on it.
    connect(tmExample, &QTimer::timeout, this, guard("tmExample", &wThemeMod::tmExample_Action));
    // Started by the timer the build runs inside gAppGuard, whereas a direct call of
    // buildExampleNow has no such wrapper of its own from here.
    connect(m_buildTimer, &QTimer::timeout, this, guard("cvExample", &wThemeMod::buildExampleNow));
}
