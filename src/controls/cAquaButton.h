#pragma once

#include "controls/cPressButton.h"

// A push button drawn from one named picture per state (normal, pressed, mouse-over, disabled),
// with an optional icon laid over the face where the face is opaque. A press on a button that is
// down always puts it up; it draws neither its caption nor the colour swatch.
class cAquaButton final : public cPressButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cAquaButton)

public:
    explicit cAquaButton(QWidget *parent = nullptr);

    bool IsSolid = false;
    bool CanToggle = false; // stored only
    bool TypeLeft = false;  // stored only
    bool TypeMiddle = false;
    bool TypeRight = false;
    QString ImageDisabled;
    QString ImageNormal;
    QString ImagePressed;
    QString ImageMouseOver;
    QString ImageIcon;
    int IconPositionX = 0;
    int IconPositionY = 0;

protected:
    bool staysDown() const override { return IsSolid; }
    bool pressPutsUp() const override { return IsDown; }
    void paintFace(QPainter &painter) override;

private:
    void PaintMousePressed(QPainter &g);
    void PaintNormal(QPainter &g);
    void PaintDisabled(QPainter &g);
    void PaintMouseOver(QPainter &g);
    void compose(QPainter &g, const QString &image);
};
