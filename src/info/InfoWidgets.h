#pragma once

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

// Small pieces the welcome and information windows share: a label that answers a click, a canvas
// that paints a resource picture at its top-left, and the label settings they all use.

class cInfoLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cInfoLabel)

public:
    // A plain-text label at the rect, in the application font at that pixel size.
    cInfoLabel(QWidget *parent, const QString &name, const QString &text, int pixelSize, bool bold,
               const QColor &colour, const QRect &rect, bool multiline);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class cInfoCanvas final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cInfoCanvas)

public:
    // Paints the named resource picture at (0, 0), cut at the canvas's edges.
    cInfoCanvas(QWidget *parent, const QString &name, const QString &picture, const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_picture;
};

namespace gInfo {
// The font of the windows' texts: the application font at a pixel size.
QFont pixelFont(int pixelSize, bool bold = false);
} // namespace gInfo
