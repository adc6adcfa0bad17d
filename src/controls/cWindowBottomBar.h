#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

// The bottom strip of a window, painted from the first column of the footer picture stretched
// over the bar's width; docked to the window's bottom edge at the window's full width.
class cWindowBottomBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cWindowBottomBar)

public:
    explicit cWindowBottomBar(QWidget *parent = nullptr);

    // Takes the footer picture and docks the bar to the window's bottom edge, and keeps it there
    // as the window is resized.
    void Init(QWidget *window);

signals:
    void Open();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dock();

    QImage Footer;
    QPointer<QWidget> m_window;
    bool m_opened = false;
};
