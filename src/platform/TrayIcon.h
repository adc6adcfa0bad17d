#pragma once

#include <QIcon>
#include <QObject>

#include <memory>

class QMenu;

// The program's icon in the desktop's system tray (the status item), with a menu that a left
// click pops up too. Where no tray exists available() is false and the icon shows nothing.
class TrayIcon final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayIcon)

public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    static bool available();
    // Whether there is a desktop at all to have a tray (not so on the offscreen and minimal
    // platforms, which show no window to anyone).
    static bool desktopPresent();
    // Tests build the menu without a tray.
    static void setAvailableForTests(bool on);

    void setIcon(const QIcon &icon);
    void setToolTip(const QString &text);
    QString toolTip() const;
    void setMenu(QMenu *menu);
    void show();
    void hide();
    bool isVisible() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
