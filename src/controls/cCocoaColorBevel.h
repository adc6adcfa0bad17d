#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class cCocoaColorPanel;

// A colour swatch: one colour as a shaded, rounded tile. With a Panel, a click shows the shared
// colour panel and binds it to this swatch, so the colours picked there become the swatch's.
class cCocoaColorBevel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cCocoaColorBevel)

public:
    explicit cCocoaColorBevel(QWidget *parent = nullptr);
    ~cCocoaColorBevel() override;

    // The colour shown, 24-bit; may be read and set directly (setting it directly neither redraws
    // nor raises Modified).
    QColor ProcessingColor = QColor(0, 0, 0);
    // None makes a display-only swatch.
    QPointer<cCocoaColorPanel> Panel;

    QColor GetColor() const;
    void SetColor(const QColor &c);
    void DisplayColorRect();

    static void DarkenColorByPercent(double factor, QColor &c);

signals:
    void Modified();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
