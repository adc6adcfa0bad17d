// The faces of cAquaBevelButton by Type.
#include "controls/cAquaBevelButton.h"

#include "common/gGraph.h"
#include "common/gWindow.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace {

QImage picture(const QString &name)
{
    return gGraph::gGraphBundlePNG2Picture(name, 0);
}

// Picture names for one Type, looked up by paintWholePicture. The fields are filled by position in
// the table, in the order up, down, disabled, mouse-over; up and down have no fallback, so an
// entry has to name both.
struct WholeFaces
{
    const char *up;
    const char *down;
    const char *disabled;  // nullptr: nothing drawn when disabled
    const char *mouseOver; // nullptr: the up picture
};

// Whole-picture faces: an up and a down picture, some with a disabled one, and faces that show one
// picture in every state.
const QHash<int, WholeFaces> &wholeFaces()
{
    // Built on the first call and shared by all buttons afterwards. The entries hold bare
    // pointers, which stay valid because they point at string literals; a name assembled at run
    // time could not be stored here.
    static const QHash<int, WholeFaces> faces = {
        {1, {"aquabuttonfont.png", "aquabuttonfontdark.png", nullptr, nullptr}},
        {2, {"aquabuttonfontsize.png", "aquabuttonfontsizedark.png", nullptr, nullptr}},
        {3, {"aquabuttonfontstyle.png", "aquabuttonfontstyledark.png", nullptr, nullptr}},
        {10, {"aquabuttontheme.png", "aquabuttonthemedark.png", nullptr, nullptr}},
        {12, {"aquabuttongroup.png", "aquabuttongroupdark.png", nullptr, nullptr}},
        {30, {"sendlocalidle.png", "sendlocalpressed.png", nullptr, nullptr}},
        {31, {"sendserverselfidle.png", "sendserverselfpressed.png", nullptr, nullptr}},
        {32, {"sendserveridle.png", "sendserverpressed.png", nullptr, nullptr}},
        {33, {"sendbonjouridle.png", "sendbonjourpressed.png", nullptr, nullptr}},
        {34, {"sendmailidle.png", "sendmailpressed.png", nullptr, nullptr}},
        {35, {"sendsmsidle.png", "sendsmspressed.png", nullptr, nullptr}},
        {50, {"keyshift.png", "keyshiftpressed.png", nullptr, nullptr}},
        {51, {"keycontrol.png", "keycontrolpressed.png", nullptr, nullptr}},
        {52, {"keyoption.png", "keyoptionpressed.png", nullptr, nullptr}},
        {53, {"keycommand.png", "keycommandpressed.png", nullptr, nullptr}},
        {100, {"nsdesktop.png", "nsdesktopsel.png", nullptr, nullptr}},
        {101, {"nslocal.png", "nslocalsel.png", nullptr, nullptr}},
        {102, {"nsqls.png", "nsqlssel.png", nullptr, nullptr}},
        {103, {"nssms.png", "nssmssel.png", nullptr, nullptr}},
        {104, {"nsmail.png", "nsmailsel.png", nullptr, nullptr}},
        {200, {"widgetclosebox.png", "widgetcloseboxpressed.png", nullptr, nullptr}},
        {20,
         {"silverbuttonaddidle.png", "silverbuttonaddpressed.png", "silverbuttonadddisabled.png", nullptr}},
        {21,
         {"silverbuttonremoveidle.png", "silverbuttonremovepressed.png", "silverbuttonremovedisabled.png",
          nullptr}},
        {22,
         {"silverbuttonreloadidle.png", "silverbuttonreloadpressed.png", "silverbuttonreloaddisabled.png",
          nullptr}},
        {23,
         {"silverbuttonactionidle.png", "silverbuttonactionpressed.png", "silverbuttonactiondisabled.png",
          nullptr}},
        {24,
         {"silverbuttongroupidle.png", "silverbuttongrouppressed.png", "silverbuttongroupdisabled.png",
          nullptr}},
        {25,
         {"silverbuttonsortidle.png", "silverbuttonsortpressed.png", "silverbuttonsortdisabled.png",
          nullptr}},
        {26,
         {"silverbuttonduplicateidle.png", "silverbuttonduplicatepressed.png",
          "silverbuttonduplicatedisabled.png", nullptr}},
        {80, {"switchsendnormal.png", "switchsendpressed.png", "switchsenddisabled.png", nullptr}},
        {81, {"switchcancelnormal.png", "switchcancelpressed.png", "switchcanceldisabled.png", nullptr}},
        {91,
         {"silverbuttonstopidle.png", "silverbuttonstoppressed.png", "silverbuttonstopdisabled.png",
          nullptr}},
        {92,
         {"silverbuttonsendidle.png", "silverbuttonsendpressed.png", "silverbuttonsenddisabled.png",
          nullptr}},
        {210,
         {"windowtripleclosenormal.png", "windowtripleclosepressed.png", "windowtripleinactive.png",
          "windowtriplecloseover.png"}},
        {90, {"aquamenurecipient.png", "aquamenurecipient.png", "aquamenurecipient.png", nullptr}},
        {94, {"aquamenucategory.png", "aquamenucategory.png", "aquamenucategory.png", nullptr}},
        {95, {"aquamenutheme.png", "aquamenutheme.png", "aquamenutheme.png", nullptr}},
        {220, {"glasstab.png", "glasstab.png", "glasstab.png", nullptr}},
    };
    return faces;
}

// An icon and the place of its top-left corner, measured inside the segment picture it is painted
// into, not in the control.
struct IconAt
{
    const char *icon;
    QPoint at;
};

// Indexed by SubType + 1, so the order of the names matters: SubType -1 takes the first and
// SubType 5 the seventh. A name added or removed here needs the range check in paintType changed
// with it.
const char *const sendMenuPictures[] = {"aquamenusend.png",           "aquamenusenddesktop.png",
                                        "aquamenusendbonjour.png",    "aquamenusendserver.png",
                                        "aquamenusendserverself.png", "aquamenusendsms.png",
                                        "aquamenusendmail.png"};

} // namespace

// The order of the tests decides which state wins: a disabled button is drawn disabled even if it
// is down, and a button held down keeps its pressed face while the mouse is over it.
void cAquaBevelButton::paintFace(QPainter &painter)
{
    if (!IsEnabled)
        PaintDisabled(painter);
    else if (IsDown)
        PaintEnabledDown(painter);
    else if (MouseOver)
        PaintEnabledMouseOver(painter);
    else
        PaintEnabledUp(painter);
}

void cAquaBevelButton::PaintEnabledUp(QPainter &g)
{
    paintType(g, Face::Up);
}

void cAquaBevelButton::PaintEnabledDown(QPainter &g)
{
    paintType(g, Face::Down);
}

void cAquaBevelButton::PaintEnabledMouseOver(QPainter &g)
{
    paintType(g, Face::MouseOver);
}

void cAquaBevelButton::PaintDisabled(QPainter &g)
{
    paintType(g, Face::Disabled);
}

// Types that need more than one fixed picture are handled in the switch and return there. The rest
// reach the table of whole pictures after it, and a Type found in neither place draws nothing.
void cAquaBevelButton::paintType(QPainter &g, Face face)
{
    switch (Type) {
    case 4:
    case 11: paintSwatchFace(g, face); return;
    case 70:
    case 71:
    case 72:
    case 73: paintFramedIcon(g, face); return;
    // The state is not consulted, so this face looks the same when up, down, under the mouse or
    // disabled.
    case 93:
        // One narrow slice stretched over the whole control.
        g.drawImage(QRect(0, 0, width(), height()), picture(QStringLiteral("silverfill.png")),
                    QRect(0, 0, 1, 21));
        return;
    case 110:
    case 111: paintThreeSlice(g, face); return;
    case 120:
        // Keeps the index inside the seven names: the default SubType 0 reads entry 1,
        // "aquamenusenddesktop.png", while SubType 6 would read past the end and is left undrawn.
        if (SubType >= -1 && SubType <= 5)
            g.drawImage(0, 0, picture(QLatin1String(sendMenuPictures[SubType + 1])));
        return;
    case 160:
        // Any SubType other than 1 and 2 leaves the control empty.
        if (SubType == 1)
            g.drawImage(0, 0, picture(QStringLiteral("tbrowplus.png")));
        else if (SubType == 2)
            g.drawImage(0, 0, picture(QStringLiteral("tbrowminus.png")));
        return;
    case 130:
    case 131:
    case 132:
    case 133:
    case 134:
    case 135:
    case 140:
    case 141:
    case 150: paintSegment(g, face); return;
    default: break;
    }
    // The call on the left does the painting, so it has to stay the first operand: behind the
    // other tests it would run for Type 220 alone. It also puts the picture down before the
    // caption goes on top.
    if (paintWholePicture(g, face) && Type == 220 && face == Face::Up)
        paintSmallCaption(g);
}

// Returns true only if a picture was drawn. False covers both a Type with no table entry and a
// state with no picture, such as Type 1 when disabled.
bool cAquaBevelButton::paintWholePicture(QPainter &g, Face face)
{
    const auto it = wholeFaces().constFind(Type);
    if (it == wholeFaces().constEnd())
        return false;
    const char *name = nullptr;
    switch (face) {
    case Face::Up: name = it->up; break;
    // Type 210 is the one entry with its own mouse-over picture; the others show the up picture
    // again.
    case Face::MouseOver: name = it->mouseOver ? it->mouseOver : it->up; break;
    case Face::Down: name = it->down; break;
    case Face::Disabled: name = it->disabled; break;
    }
    if (!name)
        return false;
    g.drawImage(0, 0, picture(QLatin1String(name)));
    return true;
}

void cAquaBevelButton::paintSwatchFace(QPainter &g, Face face)
{
    if (face == Face::Disabled)
        return;
    // Runs on each paint of an enabled swatch, before Icon is laid over the button picture.
    CreateColorIcon();
    const bool font = Type == 4;
    // The picture name is put together from Type and state: Type 11 held down gives
    // "aquabuttondoccolordark.png", Type 4 in the up or mouse-over state gives
    // "aquabuttonfontcolor.png".
    QString name = font ? QStringLiteral("aquabuttonfontcolor") : QStringLiteral("aquabuttondoccolor");
    if (face == Face::Down)
        name += QStringLiteral("dark");
    g.drawImage(0, 0, picture(name + QStringLiteral(".png")));
    g.drawImage(20, 4, Icon);
}

void cAquaBevelButton::paintFramedIcon(QPainter &g, Face face)
{
    if (face == Face::Disabled)
        return;
    // Indexed by Type - 70. paintType sends only Types 70 to 73 here, which gives 0 to 3; another
    // Type routed here needs its own entry.
    static const char *const icons[] = {"tbiconserver.png", "tbiconbonjour.png", "tbiconsms.png",
                                        "tbiconmail.png"};
    // Smoothing, pen and brush are changed for the tile only; restore() puts them back before the
    // icon is drawn.
    g.save();
    g.setRenderHint(QPainter::Antialiasing, true);
    if (face == Face::Down) {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(255, 255, 255));
        g.drawRoundedRect(QRectF(0, 0, 24, 24), 2.5, 2.5);
        // Without a fill the second rectangle is outline only. Its 2-pixel pen is centred on the
        // edge of a 22-pixel square placed at 1, so the line covers 0 to 2 and 22 to 24 and stays
        // within the 24-pixel tile.
        g.setBrush(Qt::NoBrush);
        g.setPen(QPen(QColor(153, 153, 153), 2));
        g.drawRoundedRect(QRectF(1, 1, 22, 22), 2.5, 2.5);
    } else {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(255, 255, 255));
        // The same white area that is left inside the pressed frame, 2 to 22, so pressing adds a
        // border around it without moving the tile or the icon.
        g.drawRoundedRect(QRectF(2, 2, 20, 20), 2.5, 2.5);
    }
    g.restore();
    g.drawImage(4, 4, picture(QLatin1String(icons[Type - 70])));
}

// Draws a button of any width from two end pieces at their own size and a middle piece stretched
// between them. Type 110 has separate pressed pictures and a centred caption; Type 111 uses one
// set of pictures for every state, disabled included.
void cAquaBevelButton::paintThreeSlice(QPainter &g, Face face)
{
    const int w = width();
    if (Type == 110) {
        if (face == Face::Disabled)
            return;
        const QString suffix = face == Face::Down ? QStringLiteral("clicked.png") : QStringLiteral(".png");
        g.drawImage(0, 0, picture(QStringLiteral("glassbuttonleft") + suffix));
        // The ends take 10 pixels each: at a width of 100 the middle covers 10 to 90 and the right
        // end starts at 90. At 20 or less nothing is left between them, and the stretched
        // rectangle would be empty or negative.
        if (w > 20)
            g.drawImage(QRect(10, 0, w - 20, 23), picture(QStringLiteral("glassbuttonmiddle") + suffix),
                        QRect(0, 0, 10, 23));
        g.drawImage(w - 10, 0, picture(QStringLiteral("glassbuttonright") + suffix));
        const QFont font = gWindow::pixelFont(QFont(QStringLiteral("Helvetica Neue")), 12);
        g.setFont(font);
        g.setPen(QColor(255, 255, 255));
        // Measured with the same font that draws the text, then the start is cut to a whole pixel:
        // width 100 and text 41.5 wide give 29.25, so the caption starts at 29. The 16 is the
        // baseline, not the top of the text.
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(Caption);
        g.drawText(QPointF(int(w / 2.0 - textWidth / 2.0), 16), Caption);
        return;
    }
    g.drawImage(0, 0, picture(QStringLiteral("addressboxleft.png")));
    // Here the left end takes 10 pixels and the right end 20, so a width of 100 leaves a middle of
    // 70, from 10 to 80.
    if (w > 30)
        g.drawImage(QRect(10, 0, w - 30, 18), picture(QStringLiteral("addressboxmiddle.png")),
                    QRect(0, 0, 1, 18));
    g.drawImage(w - 20, 0, picture(QStringLiteral("addressboxrightmenu.png")));
    paintSmallCaption(g);
}

// Draws Caption on one line from x = 10 with its baseline at 13. The margin of 30 is the 10 pixels
// before the text plus 20 kept free at the right, which in Type 111 is the width of the right end.
// At a width of 100, a caption narrower than 70 stays whole.
void cAquaBevelButton::paintSmallCaption(QPainter &g)
{
    const QFont font = gWindow::pixelFont(QFont(gWindow::gPrefScreenFont()), 11);
    g.setFont(font);
    g.setPen(QColor(17, 17, 17));
    g.drawText(QPointF(10, 13), CuttedString(QFontMetrics(font), width(), Caption, 30));
}

// Builds one toolbar segment from a background chosen by state and Type, then an icon clipped to
// that background. The mouse-over state shares the normal background.
void cAquaBevelButton::paintSegment(QPainter &g, Face face)
{
    QString segment;
    switch (Type) {
    case 130: segment = QStringLiteral("left"); break;
    case 135: segment = QStringLiteral("right"); break;
    case 140:
    case 141: segment = QStringLiteral("small"); break;
    case 150: segment = QStringLiteral("smallmenu"); break;
    default: segment = QStringLiteral("middle"); break;
    }
    // State and segment together form the file name: Type 130 held down gives "tbpressleft.png",
    // and Type 132, which falls to the default above, gives "tbnormalmiddle.png" when up.
    const QString state = face == Face::Disabled ? QStringLiteral("tbinactive")
                          : face == Face::Down   ? QStringLiteral("tbpress")
                                                 : QStringLiteral("tbnormal");
    // QImage shares its pixels until one copy is written to, so painting the icon into this one
    // detaches it and leaves other copies of the background unchanged.
    QImage picturePainted = picture(state + segment + QStringLiteral(".png"));

    static const QHash<int, IconAt> typeIcons = {
        {130, {"tbicondesktop.png", {9, 3}}}, {131, {"tbiconbonjour.png", {8, 3}}},
        {132, {"tbiconserver.png", {8, 3}}},  {133, {"tbiconself.png", {7, 3}}},
        {134, {"tbiconsms.png", {8, 3}}},     {135, {"tbiconmail.png", {7, 3}}},
        {141, {"tbiconinfo.png", {12, 3}}},   {150, {"tbiconaccount.png", {9, 3}}},
    };
    static const QHash<int, IconAt> subTypeIcons = {
        {1, {"tbiconsend.png", {6, 0}}},    {2, {"tbiconinfo.png", {12, 0}}},
        {3, {"tbicondesktop.png", {9, 3}}}, {4, {"tbiconbonjour.png", {8, 3}}},
        {5, {"tbiconserver.png", {8, 3}}},  {6, {"tbiconself.png", {7, 3}}},
        {7, {"tbiconsms.png", {8, 3}}},     {8, {"tbiconmail.png", {7, 3}}},
    };
    // Type 140 picks its icon by SubType, the other segments by Type, so 140 has no entry in
    // typeIcons. A SubType without an entry, such as the default 0, gives a bare segment.
    const auto &icons = Type == 140 ? subTypeIcons : typeIcons;
    const auto it = icons.constFind(Type == 140 ? SubType : Type);
    if (it != icons.constEnd()) {
        // The icon goes into the segment's own image and keeps its mask: it shows only where the
        // segment is opaque.
        QPainter into(&picturePainted);
        into.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        into.drawImage(it->at, picture(QLatin1String(it->icon)));
    }
    // Drawn after the block above has closed, because the inner painter has to finish with the
    // image before it is used as a source.
    g.drawImage(0, 0, picturePainted);
}
