#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// Draws one picture of the bundle at its top-left corner, the one picture() names when it paints
// (a picture that changes with a state: call update() when it does).
class cBundlePicture final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBundlePicture)

public:
    cBundlePicture(QWidget *parent, std::function<QString()> picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QString()> m_picture;
};
