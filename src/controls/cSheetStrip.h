#pragma once

#include <QWidget>

// The blue strip along a sheet's left edge, blending from a lighter blue on its left to a darker
// one on its right.
class cSheetStrip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cSheetStrip)

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
