#pragma once

#include "common/SingleWindow.h"
#include "options/cOptionsSheet.h"

#include <QPointer>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class cTrackOverlay;

// The layer editor: a sheet over the options window that adds one layer or changes the layer of
// one row of its Layers list. OK writes the row back and has the window save the layer table.
class wLayerMod final : public cOptionsSheet, public SingleWindow<wLayerMod>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wLayerMod)

public:
    // The open editor, or a new one.
    static wLayerMod *instance();
    static wLayerMod *accessor() { return instance(); }

    // The row of the options window's layer list; -1 for a new layer.
    int selectedRow = 0;
    // The area overlay while a drag-out is under way.
    QPointer<cTrackOverlay> tracking;

    void Init();
    void doScreenPopup(const QString &screen);
    void doPositionPopup(const QString &mode);
    void doSortPopup(const QString &sort);

    // ---- handlers ----
    void pmPosition_Change();
    void efCoordLeft_LostFocus();
    void efCoordTop_LostFocus();
    void efCoordWidth_LostFocus();
    void efCoordHeight_LostFocus();
    void bbTrack_Action();
    void tmTracker_Action();
    void pbOK_Action();
    void pbCancel_Action();

    QLabel *st(int index) const;

    QLineEdit *efDesc = nullptr;
    QComboBox *pmPosition = nullptr;
    QRadioButton *rbFillVer = nullptr;
    QRadioButton *rbFillHor = nullptr;
    QComboBox *pmSort = nullptr;
    QGroupBox *gbCoord = nullptr;
    QLineEdit *efCoordLeft = nullptr;
    QLineEdit *efCoordTop = nullptr;
    QLineEdit *efCoordWidth = nullptr;
    QLineEdit *efCoordHeight = nullptr;
    QPushButton *bbTrack = nullptr;
    QGroupBox *gbBetween = nullptr;
    QLineEdit *efBetweenHor = nullptr;
    QLineEdit *efBetweenVer = nullptr;
    QPushButton *pbCancel = nullptr;
    QPushButton *pbOK = nullptr;
    QComboBox *pmScreen = nullptr;
    QLabel *stScreenSize = nullptr;
    QTimer *tmTracker = nullptr;

    // The decimal text of a field's number: blanks, sign, digits and an optional fraction at the
    // start of the text; nothing of that gives "0". value receives the number.
    static QString normalised(const QString &text, double *value = nullptr);
    // A number as the fields write it: no exponent, no trailing ".0".
    static QString numberText(double value);
    // Whether translucent windows are blended, for the drag overlay (tests force either answer).
    static void setCompositorCheck(std::function<bool()> check);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void sheetClosing() override;

private:
    wLayerMod();
    ~wLayerMod() override;
    void CreateControls();
    void wireControls();
    void stopTracking();
    // The screen the area checks measure against (desktop coordinates).
    QRect checkScreen(double left, double top) const;
    void checkExtent(QLineEdit *start, QLineEdit *extent, bool horizontal, bool clampToEdge);

    QLabel *m_st[13] = {};
    QString m_screenText; // the row's screen text when no attached screen matches it
};
