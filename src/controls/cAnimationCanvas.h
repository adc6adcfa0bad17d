#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class cAnimationTimer;

// Plays a small animation cut from a strip of equally sized frames stacked top to bottom: looping
// shows the frames in turn, blinking shows the first frame and nothing in turn. Takes no input.
class cAnimationCanvas final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cAnimationCanvas)

public:
    explicit cAnimationCanvas(QWidget *parent = nullptr);
    ~cAnimationCanvas() override;

    bool Running = false;

    void Run(int left, int top, int width, int height, bool looping, int delay, const QString &pictureName);
    void Stop();
    // One tick: the next frame, or the next blinking phase. The ticker calls it.
    void Repaint();

    // The picture on show, null while nothing shows.
    QImage shownFrame() const;

protected:
    void StartAnimation(int delay);

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    int FrameNumber = 0;
    QImage FramesPict;
    QPointer<cAnimationTimer> Ticker;
    int Delay = 0;
    QImage Frame;
    bool Looping = false;
    int Toggle = 0;

private:
    void copyFrame(int index);
    void dropTicker();

    bool m_backdrop = false;
    QPointer<QWidget> m_watchedWindow;
};
