/*
 * Edits one layer of the options window's list: its name, note placement, sort key, gaps and
 * screen area. The caller sets selectedRow and calls Init, which fills the fields from the row's
 * columns 0 to 10; OK writes the same columns back and has the window save them. The area can be
 * typed, with each field checked when it loses the focus, or dragged on an overlay whose
 * coordinates a timer copies into the fields. Numbers stay text in the fields and pass through one
 * lenient parser. The placement mode decides which controls can be used.
 */
#include "options/wLayerMod.h"
#include "common/gAppBase.h"

#include "common/gWindow.h"
#include "contacts/gContactsDialogs.h"
#include "controls/cSpellCheck.h"
#include "notes/window/cOverlayWindow.h"
#include "options/cTrackOverlay.h"
#include "options/wOptions.h"
#include "platform/Screens.h"
#include "shell/gApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

using gContactsDialogs::place;

// Kept inside a function so that it exists whenever it is first asked for. While it is empty,
// bbTrack_Action asks cOverlayWindow instead.
std::function<bool()> &compositorCheck()
{
    static std::function<bool()> check;
    return check;
}

QString tagFor(const char *handler)
{
    return QStringLiteral("wLayerMod/E/") + QLatin1String(handler);
}

// Reads a stored column as a combo row, dropping any fraction: "2.7" gives 2, "abc" gives 0 and
// "-1" stays -1, which means no choice.
int comboIndex(const QString &text)
{
    double value = 0;
    wLayerMod::normalised(text, &value);
    return int(value);
}

} // namespace

wLayerMod *wLayerMod::instance()
{
    return openOrMake([] { return new wLayerMod; });
}

void wLayerMod::setCompositorCheck(std::function<bool()> check)
{
    compositorCheck() = std::move(check);
}

wLayerMod::wLayerMod() : cOptionsSheet(QStringLiteral("wLayerMod"), QSize(508, 409))
{
    // The order matters: filling pmPosition already changes its index, and with the signal
    // connected pmPosition_Change would run before the fields it switches exist.
    CreateControls();
    wireControls();
    installMenuBar();
}

wLayerMod::~wLayerMod()
{
    if (tracking)
        delete tracking.data();
}

QLabel *wLayerMod::st(int index) const
{
    // Indexes 1, 8 and 11 are in range, but CreateControls makes no label for them.
    return index >= 0 && index < 13 ? m_st[index] : nullptr;
}

void wLayerMod::CreateControls()
{
    const auto label = [this](int index, const char *text, QWidget *in, int left, int top, int width,
                              Qt::Alignment alignment) {
        auto *l = place(new QLabel(gApp::gAppLocalizeGet(text), in), in, QStringLiteral("st"), left, top,
                        width, 20, 11);
        l->setProperty("index", index);
        l->setAlignment(alignment | Qt::AlignVCenter);
        m_st[index] = l;
        return l;
    };
    const auto field = [](QWidget *in, const char *name, int left, int top, int width) {
        auto *f = place(new QLineEdit(in), in, QLatin1String(name), left, top, width, 20, 11);
        return f;
    };

    efDesc = field(this, "efDesc", 156, 20, 160);
    cSpellCheck::attach(efDesc);
    pmPosition = place(new QComboBox(this), this, QStringLiteral("pmPosition"), 156, 47, 160, 20, 11);
    // The order of these items is the stored format: the row keeps the index, and
    // pmPosition_Change tests for 1 (Fill) and 3 (Free). A new mode can only go at the end without
    // changing what saved layers mean.
    for (const char *mode : {"Random", "Fill", "Stagger", "Free"})
        pmPosition->addItem(gApp::gAppLocalizeGet(mode));
    rbFillVer = place(new QRadioButton(gApp::gAppLocalizeGet("Vertical"), this), this,
                      QStringLiteral("rbFillVer"), 155, 73, 161, 20, 11);
    rbFillHor = place(new QRadioButton(gApp::gAppLocalizeGet("Horizontal"), this), this,
                      QStringLiteral("rbFillHor"), 155, 93, 161, 20, 11);
    // The fill direction counts in Fill mode only; pmPosition_Change enables the two buttons
    // there.
    rbFillVer->setEnabled(false);
    rbFillHor->setEnabled(false);
    pmSort = place(new QComboBox(this), this, QStringLiteral("pmSort"), 156, 129, 160, 20, 11);
    // Sort key 2 sorts by the note's sender.
    for (const char *key : {"Date", "Category", "Sender", "Origin", "Theme"})
        pmSort->addItem(gApp::gAppLocalizeGet(key));

    gbCoord = place(new QGroupBox(gApp::gAppLocalizeGet("Coordinates"), this), this,
                    QStringLiteral("gbCoord"), 156, 164, 160, 178, 11);
    efCoordLeft = field(gbCoord, "efCoordLeft", 253, 195, 46);
    efCoordTop = field(gbCoord, "efCoordTop", 253, 219, 46);
    efCoordWidth = field(gbCoord, "efCoordWidth", 253, 243, 46);
    efCoordHeight = field(gbCoord, "efCoordHeight", 253, 267, 46);
    bbTrack = place(new QPushButton(gApp::gAppLocalizeGet("Drag a region"), gbCoord), gbCoord,
                    QStringLiteral("bbTrack"), 169, 305, 130, 20, 11);
    // A checkable button flips before its clicked signal, so bbTrack_Action sees the new state.
    // Without focus of its own, a click on it leaves the focus in the area field and starts no
    // check there.
    bbTrack->setCheckable(true);
    bbTrack->setFocusPolicy(Qt::NoFocus);
    label(3, "Left", gbCoord, 169, 195, 78, Qt::AlignRight);
    label(4, "Top", gbCoord, 169, 219, 78, Qt::AlignRight);
    label(5, "Width", gbCoord, 169, 243, 78, Qt::AlignRight);
    label(6, "Height", gbCoord, 169, 267, 78, Qt::AlignRight);

    gbBetween = place(new QGroupBox(gApp::gAppLocalizeGet("Pixels between notes"), this), this,
                      QStringLiteral("gbBetween"), 328, 164, 160, 178, 11);
    efBetweenHor = field(gbBetween, "efBetweenHor", 431, 197, 40);
    efBetweenVer = field(gbBetween, "efBetweenVer", 431, 221, 40);
    label(9, "Side", gbBetween, 347, 197, 78, Qt::AlignRight);
    label(10, "Bottom", gbBetween, 347, 221, 78, Qt::AlignRight);

    pbCancel = place(new QPushButton(gApp::gAppLocalizeGet("Cancel"), this), this, QStringLiteral("pbCancel"),
                     276, 369, 100, 20);
    pbOK = place(new QPushButton(gApp::gAppLocalizeGet("OK"), this), this, QStringLiteral("pbOK"), 388, 369,
                 100, 20);
    pbOK->setDefault(true);
    pbOK->setAutoDefault(true);
    pbCancel->setAutoDefault(false);
    // Clicking OK or Cancel runs no area check: they take the focus by Tab only.
    pbOK->setFocusPolicy(Qt::TabFocus);
    pbCancel->setFocusPolicy(Qt::TabFocus);

    // The layer's screen is carried through, never shown.
    pmScreen = place(new QComboBox(this), this, QStringLiteral("pmScreen"), 673, 3, 46, 20, 11);
    pmScreen->addItem(QStringLiteral("0"));
    pmScreen->hide();
    pmScreen->setEnabled(false);
    label(0, "Description", this, 8, 20, 140, Qt::AlignRight);
    label(2, "Screen", this, 673, -18, 46, Qt::AlignLeft)->hide();
    m_st[2]->setEnabled(false);
    stScreenSize = place(new QLabel(this), this, QStringLiteral("stScreenSize"), 673, -29, 33, 20, 9);
    {
        const QRect main = Screens::geometry(0);
        stScreenSize->setText(gApp::fillIn(
            gApp::gAppLocalizeGet("Current monitor supports ^0 pixels horizontally by ^1 pixels vertically."),
            {QString::number(main.width()), QString::number(main.height())}));
    }
    stScreenSize->hide();
    stScreenSize->setEnabled(false);
    label(7, "Positioning", this, 8, 46, 140, Qt::AlignRight);
    label(12, "Order by", this, 8, 128, 140, Qt::AlignRight);

    tmTracker = new QTimer(this);
    tmTracker->setObjectName(QStringLiteral("tmTracker"));
    // In milliseconds: during a drag the fields follow the overlay between four and five times a
    // second.
    tmTracker->setInterval(222);

    setTabOrder(efDesc, pmPosition);
    setTabOrder(pmPosition, rbFillVer);
    setTabOrder(rbFillVer, rbFillHor);
    setTabOrder(rbFillHor, pmSort);
    setTabOrder(pmSort, efCoordLeft);
    setTabOrder(efCoordLeft, efCoordTop);
    setTabOrder(efCoordTop, efCoordWidth);
    setTabOrder(efCoordWidth, efCoordHeight);
    setTabOrder(efCoordHeight, efBetweenHor);
    setTabOrder(efBetweenHor, efBetweenVer);
    setTabOrder(efBetweenVer, pbCancel);
    setTabOrder(pbCancel, pbOK);
}

void wLayerMod::wireControls()
{
    connect(pmPosition, &QComboBox::currentIndexChanged, this,
            [this] { gApp::gAppGuard(tagFor("pmPosition_Change"), [this] { pmPosition_Change(); }); });
    // These four fields are watched for the loss of focus; eventFilter passes each to its own
    // check.
    for (QLineEdit *area : {efCoordLeft, efCoordTop, efCoordWidth, efCoordHeight})
        area->installEventFilter(this);
    connect(bbTrack, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(tagFor("bbTrack_Action"), [this] { bbTrack_Action(); }); });
    connect(tmTracker, &QTimer::timeout, this,
            [this] { gApp::gAppGuard(tagFor("tmTracker_Action"), [this] { tmTracker_Action(); }); });
    connect(pbOK, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(tagFor("pbOK_Action"), [this] { pbOK_Action(); }); });
    connect(pbCancel, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(tagFor("pbCancel_Action"), [this] { pbCancel_Action(); }); });
}

void wLayerMod::sheetClosing()
{
    // A drag under way ends with the sheet.
    stopTracking();
}

// ---- filling ----

void wLayerMod::Init()
{
    wOptions *options = wOptions::openInstance();
    const QTreeWidgetItem *row =
        options && selectedRow >= 0 ? options->lbListLayers->topLevelItem(selectedRow) : nullptr;
    // A new layer starts as Random, sorted by date, with an area of zeros. A width or height of 0
    // is a request for the rest of the screen, filled in when the field is left.
    if (!row) {
        efDesc->clear();
        doScreenPopup(QStringLiteral("0"));
        doPositionPopup(QStringLiteral("0"));
        doSortPopup(QStringLiteral("0"));
        for (QLineEdit *f : {efCoordLeft, efCoordTop, efCoordWidth, efCoordHeight})
            f->setText(QStringLiteral("0"));
        efBetweenHor->setText(QStringLiteral("1"));
        efBetweenVer->setText(QStringLiteral("1"));
        rbFillVer->setChecked(true);
    } else {
        efDesc->setText(row->text(0));
        doScreenPopup(row->text(1));
        // Comes before the coordinates on purpose: choosing Free puts the main screen's free area
        // into the fields, and the row's stored values set below must have the last word.
        doPositionPopup(row->text(2));
        doSortPopup(row->text(3));
        efCoordLeft->setText(row->text(4));
        efCoordTop->setText(row->text(5));
        efCoordWidth->setText(row->text(6));
        efCoordHeight->setText(row->text(7));
        efBetweenHor->setText(row->text(8));
        efBetweenVer->setText(row->text(9));
        // Anything other than H, an empty column included, counts as vertical.
        if (row->text(10).compare(QStringLiteral("H"), Qt::CaseInsensitive) == 0)
            rbFillHor->setChecked(true);
        else
            rbFillVer->setChecked(true);
    }
    // The description field has the focus, so the first field left is one the user chose.
    efDesc->setFocus();
    update();
}

void wLayerMod::doScreenPopup(const QString &screen)
{
    // The list is rebuilt at each filling, since screens may have been attached or removed in
    // between.
    pmScreen->clear();
    for (int i = 0; i < Screens::count(); ++i)
        pmScreen->addItem(QString::number(i));
    pmScreen->setCurrentIndex(-1);
    for (int i = 0; i < pmScreen->count(); ++i) {
        if (pmScreen->itemText(i).compare(screen, Qt::CaseInsensitive) == 0)
            pmScreen->setCurrentIndex(i);
    }
    // Remembered for pbOK_Action. With two screens attached the list holds 0 and 1, so a stored
    // "2" selects nothing, yet it is written back unchanged.
    m_screenText = screen;
}

void wLayerMod::doPositionPopup(const QString &mode)
{
    const int index = comboIndex(mode);
    // The combo signals only a real change of index, so an unchanged one needs the direct call. A
    // number past the last item, such as 7, selects nothing.
    if (pmPosition->currentIndex() == index)
        pmPosition_Change(); // the mode's rules apply even when the row stays
    else
        pmPosition->setCurrentIndex(index < pmPosition->count() ? index : -1);
}

void wLayerMod::doSortPopup(const QString &sort)
{
    const int index = comboIndex(sort);
    pmSort->setCurrentIndex(index < pmSort->count() ? index : -1);
}

// ---- fields ----

QString wLayerMod::numberText(double value)
{
    // Catches negative zero as well, which would otherwise need care with its sign.
    if (value == 0)
        return QStringLiteral("0");
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Six decimals with the tail cut off: 2.5 becomes "2.500000" and then "2.5". The point stops
    // the loop, so zeros of the whole part are never removed.
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString wLayerMod::normalised(const QString &text, double *value)
{
    // Each part is optional, so the pattern matches any text, an empty one too. For " -007.50px"
    // it captures "-", "007" and "50", which end as the text "-7.5" and the value -7.5; ".5"
    // becomes "0.5".
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?"));
    const QRegularExpressionMatch match = leading.match(text);
    QString digits = match.captured(2);
    QString fraction = match.captured(3);
    double number = 0;
    if (!digits.isEmpty() || !fraction.isEmpty()) {
        const QString plain = (digits.isEmpty() ? QStringLiteral("0") : digits) + QLatin1Char('.') +
                              (fraction.isEmpty() ? QStringLiteral("0") : fraction);
        number = plain.toDouble();
        if (match.captured(1) == QLatin1String("-"))
            number = -number;
    }
    if (value)
        *value = number;
    // Covers text without a number and also "-0" or "0.00", so callers can recognise zero by
    // comparing with "0" alone.
    if (number == 0)
        return QStringLiteral("0");
    // Kept as digits, so long fractions are not rounded.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString result = match.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    result += digits;
    if (!fraction.isEmpty())
        result += QLatin1Char('.') + fraction;
    return result;
}

void wLayerMod::pmPosition_Change()
{
    // With no mode chosen the index is -1: the fill direction is disabled and all the other
    // controls stay usable.
    const int mode = pmPosition->currentIndex();
    rbFillHor->setEnabled(mode == 1);
    rbFillVer->setEnabled(mode == 1);
    const bool free = mode == 3;
    for (QWidget *w : std::initializer_list<QWidget *>{pmSort, efCoordLeft, efCoordTop, efCoordWidth,
                                                       efCoordHeight, efBetweenHor, efBetweenVer, bbTrack})
        w->setEnabled(!free);
    if (free) {
        // Free fills the main screen's free area.
        const QRect area = Screens::available(0);
        // The fields are disabled but still hold the values that OK writes. Switching to another
        // mode afterwards keeps this area as the starting point.
        efCoordLeft->setText(QString::number(area.left()));
        efCoordTop->setText(QString::number(area.top()));
        efCoordWidth->setText(QString::number(area.width()));
        efCoordHeight->setText(QString::number(area.height()));
    }
}

QRect wLayerMod::checkScreen(double left, double top) const
{
    // Rounded down, not towards zero: -0.5 becomes -1 and so belongs to a screen on the left,
    // where a plain cast would give 0.
    const QPoint corner(int(std::floor(left)), int(std::floor(top)));
    for (int i = 0; i < Screens::count(); ++i) {
        if (Screens::geometry(i).contains(corner))
            return Screens::geometry(i);
    }
    // The corner lies on no screen: the layer's own screen decides if it is attached, otherwise
    // the main one.
    bool ok = false;
    const int chosen = pmScreen->currentText().toInt(&ok);
    if (ok && chosen >= 0 && chosen < Screens::count())
        return Screens::geometry(chosen);
    return Screens::geometry(0);
}

// Brings a width or height in line with the screen on which the area's corner lies. The flag
// horizontal says which axis start and extent belong to; the other coordinate of the corner is
// read from its own field.
void wLayerMod::checkExtent(QLineEdit *start, QLineEdit *extent, bool horizontal, bool clampToEdge)
{
    double left = 0;
    double top = 0;
    normalised(horizontal ? start->text() : efCoordLeft->text(), &left);
    normalised(horizontal ? efCoordTop->text() : start->text(), &top);
    const QRect screen = checkScreen(left, top);
    // Built from position plus size, because QRect's right() and bottom() are one pixel less than
    // that.
    const double edge = horizontal ? screen.left() + screen.width() : screen.top() + screen.height();
    // The distance to the screen's edge is never below 0.
    const double room = std::max(0.0, edge - (horizontal ? left : top));
    double value = 0;
    extent->setText(normalised(extent->text(), &value));
    // On a screen from 0 to 1920 with left at 1800 the room is 120. A width of 0 becomes 120 in
    // either case; a width of 300 becomes 120 only with clampToEdge and otherwise stays.
    if (extent->text() == QLatin1String("0"))
        extent->setText(numberText(room));
    else if (clampToEdge && room < value)
        extent->setText(numberText(room));
}

void wLayerMod::efCoordLeft_LostFocus()
{
    efCoordLeft->setText(normalised(efCoordLeft->text()));
    // Moving the corner fills in an empty width but does not shorten a given one; only leaving the
    // width field itself does that.
    checkExtent(efCoordLeft, efCoordWidth, true, false);
}

void wLayerMod::efCoordTop_LostFocus()
{
    efCoordTop->setText(normalised(efCoordTop->text()));
    checkExtent(efCoordTop, efCoordHeight, false, false);
}

void wLayerMod::efCoordWidth_LostFocus()
{
    checkExtent(efCoordLeft, efCoordWidth, true, true);
}

void wLayerMod::efCoordHeight_LostFocus()
{
    checkExtent(efCoordTop, efCoordHeight, false, true);
}

bool wLayerMod::eventFilter(QObject *watched, QEvent *event)
{
    // The reason for the focus change is not looked at, so switching to another window runs the
    // check as well.
    if (event->type() == QEvent::FocusOut) {
        if (watched == efCoordLeft)
            gApp::gAppGuard(tagFor("efCoordLeft_LostFocus"), [this] { efCoordLeft_LostFocus(); });
        else if (watched == efCoordTop)
            gApp::gAppGuard(tagFor("efCoordTop_LostFocus"), [this] { efCoordTop_LostFocus(); });
        else if (watched == efCoordWidth)
            gApp::gAppGuard(tagFor("efCoordWidth_LostFocus"), [this] { efCoordWidth_LostFocus(); });
        else if (watched == efCoordHeight)
            gApp::gAppGuard(tagFor("efCoordHeight_LostFocus"), [this] { efCoordHeight_LostFocus(); });
    }
    // The event is passed on after the check, so the field can still do its own work on losing the
    // focus.
    return QDialog::eventFilter(watched, event);
}

// ---- area drag ----

void wLayerMod::bbTrack_Action()
{
    // The click has already flipped the button, and a second overlay must not be opened over the
    // first.
    if (tracking) {
        // A drag is under way: the button stays down.
        bbTrack->setChecked(true);
        return;
    }
    if (!bbTrack->isChecked())
        return;
    const QRect main = Screens::geometry(0);
    const bool composited = compositorCheck() ? compositorCheck()() : cOverlayWindow::compositorRunning();
    QImage grab;
    if (!composited) {
        // Taken before the overlay shows, so the veil lies over the desktop as it was.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            grab = screen->grabWindow(0).toImage();
    }
    auto *overlay = new cTrackOverlay(main, composited, grab, this);
    // Set before the overlay is shown, because stopTracking finds the overlay through it if
    // showing fails.
    tracking = overlay;
    // Ends the drag at once when the area is ready, without waiting for the next tick of the
    // timer.
    connect(overlay, &cTrackOverlay::ready, this,
            [this] { gApp::gAppGuard(tagFor("tmTracker_Action"), [this] { tmTracker_Action(); }); });
    overlay->show();
    if (!overlay->isVisible()) {
        // No overlay on the screen: nothing to drag on.
        stopTracking();
        return;
    }
    overlay->raise();
    tmTracker->start();
}

// Runs on each timer tick and on the overlay's ready signal. Until coordReady is set it only
// copies the coordinates; after that, or when the overlay has gone, it ends the tracking.
void wLayerMod::tmTracker_Action()
{
    if (tracking) {
        efCoordLeft->setText(QString::number(tracking->coordLeft));
        efCoordTop->setText(QString::number(tracking->coordTop));
        efCoordWidth->setText(QString::number(tracking->coordWidth));
        efCoordHeight->setText(QString::number(tracking->coordHeight));
        if (!tracking->coordReady)
            return;
    }
    stopTracking();
}

// Can be called at any time; without an overlay it only stops the timer and releases the button.
void wLayerMod::stopTracking()
{
    tmTracker->stop();
    bbTrack->setChecked(false);
    if (tracking) {
        cTrackOverlay *overlay = tracking;
        // Cleared first, so that anything which closing the overlay sets off finds no drag under
        // way and cannot come through here twice.
        tracking = nullptr;
        overlay->disconnect(this);
        overlay->releaseMouse();
        overlay->close();
        // Not deleted directly, since this may run inside the overlay's own ready signal, and the
        // sender must outlive that call.
        overlay->deleteLater();
    }
}

// ---- OK and Cancel ----

void wLayerMod::pbOK_Action()
{
    wOptions *options = wOptions::openInstance();
    if (options) {
        QTreeWidget *list = options->lbListLayers;
        // Covers a new layer and also a row that has gone meanwhile. selectedRow then points at
        // the appended row, so the lines below serve both cases.
        if (selectedRow == -1 || !list->topLevelItem(selectedRow)) {
            appendRow(list, 18);
            selectedRow = list->topLevelItemCount() - 1;
        }
        QTreeWidgetItem *row = list->topLevelItem(selectedRow);
        row->setText(0, efDesc->text());
        // A screen text that names no attached screen is kept as the row had it.
        row->setText(1, pmScreen->currentIndex() >= 0 ? pmScreen->currentText() : m_screenText);
        // Modes and sort keys are stored as item indexes. No choice is stored as -1, which Init
        // reads back as no choice.
        row->setText(2, QString::number(pmPosition->currentIndex()));
        row->setText(3, QString::number(pmSort->currentIndex()));
        row->setText(4, efCoordLeft->text());
        row->setText(5, efCoordTop->text());
        row->setText(6, efCoordWidth->text());
        row->setText(7, efCoordHeight->text());
        row->setText(8, efBetweenHor->text());
        row->setText(9, efBetweenVer->text());
        row->setText(10, rbFillHor->isChecked() ? QStringLiteral("H") : QStringLiteral("V"));
        options->doLayersSave();
        options->update();
        // The outlines on the desktop are drawn anew only while the options window has them
        // switched on.
        if (options->cbShowLayerRects->isChecked())
            options->doLayersVisualDraw();
    }
    accept();
}

void wLayerMod::pbCancel_Action()
{
    // The row is written by OK alone, so there is nothing to undo here.
    reject();
}
