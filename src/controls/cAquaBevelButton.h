#pragma once

#include "controls/cPressButton.h"

class QFontMetrics;

// The program's own push button, drawn from resource pictures chosen by its numeric Type (and,
// for a few types, its SubType): optional pop-up menu, colour swatch with the colour chooser,
// a button that stays down (Solid) and one a click switches up and down (Toggle).
class cAquaBevelButton final : public cPressButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cAquaBevelButton)

public:
    explicit cAquaBevelButton(QWidget *parent = nullptr);

    bool Solid = false;
    bool Toggle = false;
    int SubType = 0;

    // The caption cut to fit the graphics width less the margin, ending in "..." when cut.
    static QString CuttedString(const QFontMetrics &metrics, int graphicsWidth, const QString &text,
                                int margin);

protected:
    bool staysDown() const override { return Solid; }
    bool pressPutsUp() const override { return Toggle && IsDown; }
    void paintFace(QPainter &painter) override;

private:
    enum class Face
    {
        Up,
        Down,
        MouseOver,
        Disabled
    };
    void PaintEnabledUp(QPainter &g);
    void PaintEnabledDown(QPainter &g);
    void PaintEnabledMouseOver(QPainter &g);
    void PaintDisabled(QPainter &g);
    void paintType(QPainter &g, Face face);
    bool paintWholePicture(QPainter &g, Face face);
    void paintSwatchFace(QPainter &g, Face face);
    void paintFramedIcon(QPainter &g, Face face);
    void paintThreeSlice(QPainter &g, Face face);
    void paintSegment(QPainter &g, Face face);
    void paintSmallCaption(QPainter &g);
};
