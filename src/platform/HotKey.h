#pragma once

#include <QObject>

#include <memory>

// One global hot key: a key combination that, pressed in any application, is reported to the
// program. On X11 the key is grabbed on the root window; elsewhere nothing is registered and the
// trace log says so once.
class HotKey final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HotKey)

public:
    enum Modifier
    {
        Command = 1,
        Shift = 2,
        Option = 4,
        Control = 8
    };

    explicit HotKey(QObject *parent = nullptr);
    ~HotKey() override;

    static bool available();
    // Grabs the key typing `characterCode` with the modifiers; a key held before is released
    // first. False when the key could not be grabbed.
    bool registerKey(int characterCode, int modifiers);
    void unregisterKey();
    bool isRegistered() const;

signals:
    void pressed();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
