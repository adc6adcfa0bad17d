#pragma once

#include <QToolBar>

class QAction;

// The toolbar of the windows that switch pages from a toolbar. Items are appended left to right;
// Action reports the item the user pressed.
class WindowToolbar final : public QToolBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowToolbar)

public:
    // Item styles the windows use: a toggle button, and the flexible space that ends a toolbar.
    enum Style
    {
        StylePushButton = 0,
        StyleToggleButton = 2,
        StyleFlexibleSpace = 6
    };

    explicit WindowToolbar(QWidget *parent = nullptr);

    // Appends a tool item: objectName = name, text = caption, tool tip = help tag. A flexible
    // space has no action to press; the returned action only places it.
    QAction *Append(const QString &name, const QString &caption, const QIcon &icon, int style,
                    const QString &helpTag = QString());

signals:
    void Open();
    void Action(QAction *item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_opened = false;
};
