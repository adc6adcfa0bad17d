// The theme editor's sample note, built by the face builders.
#pragma once

#include "notes/faces/gNoteBuild.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"

#include <optional>

#include <QImage>
#include <QWidget>

// The theme preview: draws a sample note in a theme exactly as a note window would, at the
// canvas's own size. It takes no clicks, keys or drops of its own.
class cThemeExample final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cThemeExample)

public:
    explicit cThemeExample(QWidget *parent = nullptr);

    std::optional<cTheme> theme;
    std::optional<cNote> note;
    QImage windowImage; // the sample's window image, as last drawn

    // Keeps copies of both and repaints.
    virtual void DoLoad(const cTheme &newTheme, const cNote &newNote);

    // Draws the sample onto g in the pixels of g's device, as the canvas's paints do.
    void DoDraw(QPainter &g);
    // The canvas's picture at a pixel ratio, what DoDraw draws onto a clear one (ARGB32
    // premultiplied, telling the ratio), drawn straight in: the editor keeps it for the canvas's
    // paints (rendering the widget would send it events to get there).
    QImage picture(double ratio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The window image made at the ratio; false without a theme (windowImage is then null).
    bool buildWindow(double ratio);
    // The header and body over it.
    void drawText(QPainter &g);
    // The sample's body and header dates, drawn from again while the note stays (a change of a
    // setting rebuilds the preview, not its dates).
    gNoteBuild::KeptText m_kept;
};
