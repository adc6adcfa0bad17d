#pragma once

#include <QString>
#include <QWidget>

// A small canvas that draws one bundle picture at its top-left corner and reports mouse-downs:
// the send window's insert-menu button and its two text-size buttons.
class cPictureCanvas final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cPictureCanvas)

public:
    cPictureCanvas(const QString &picture, QWidget *parent);
    QString picture() const { return m_picture; }

signals:
    void MouseDown(const QPoint &position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_picture;
};
