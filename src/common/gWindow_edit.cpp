/*
 * Carries out select all, copy, paste and cut on Qt text widgets from a key and its modifiers, and
 * slides a window to a new geometry. The TextFieldCommandKey and TextAreaCommandKey overloads take
 * a key text or a whole event, which letterOf turns into such a text, and commandOf picks the
 * command; the result tells whether the key was used. SmoothMovement shares one on/off switch with
 * its setter and getter, and finds an earlier move by the name of its animation object.
 */
#include "common/gWindow.h"

#include "common/gAppBase.h"
#include "common/gText.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QTextCursor>
#include <QTextEdit>

namespace gWindow {

namespace {

// The letter a Command-key press stands for: with Ctrl held the event's text is a control
// character, so the key code decides.
QString letterOf(const QKeyEvent *event)
{
    if (!event)
        return {};
    const int key = event->key();
    // The key codes A to Z are consecutive, so Qt::Key_C lies 2 past Qt::Key_A and gives 'a' + 2,
    // which is 'c'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    return event->text();
}

enum class Command
{
    None,
    SelectAll,
    Copy,
    Paste,
    Cut
};

// Other modifiers are not looked at, so Ctrl+Shift+C counts as Copy too. None makes the callers
// return false, which leaves the key to others.
Command commandOf(const QString &key, Qt::KeyboardModifiers modifiers)
{
    // DESIGN: Command is Qt's Ctrl modifier (Cmd on macOS).
    if (!(modifiers & Qt::ControlModifier))
        return Command::None;
    if (key.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0)
        return Command::SelectAll;
    if (key.compare(QLatin1String("c"), Qt::CaseInsensitive) == 0)
        return Command::Copy;
    if (key.compare(QLatin1String("v"), Qt::CaseInsensitive) == 0)
        return Command::Paste;
    if (key.compare(QLatin1String("x"), Qt::CaseInsensitive) == 0)
        return Command::Cut;
    return Command::None;
}

// Text areas of both kinds share one algorithm.
template <typename Area> bool areaCommand(Area *area, const QString &key, Qt::KeyboardModifiers modifiers)
{
    const Command command = commandOf(key, modifiers);
    if (!area || command == Command::None)
        return false;
    switch (command) {
    case Command::SelectAll: area->selectAll(); break;
    case Command::Copy: area->copy(); break;
    case Command::Paste:
        // Goes through the cursor with plain text, so clipboard formatting is left out and a
        // selection is replaced.
        area->textCursor().insertText(gText::gTextLineFeeds(QApplication::clipboard()->text()));
        area->ensureCursorVisible();
        break;
    case Command::Cut:
        area->copy();
        area->textCursor().removeSelectedText();
        break;
    case Command::None: break;
    }
    area->viewport()->update();
    return true;
}

bool &animationsEnabled()
{
    static bool enabled = true;
    return enabled;
}

const char *const kAnimationName = "gWindowSmoothMovement";

} // namespace

bool TextFieldCommandKey(QLineEdit *field, const QString &key, Qt::KeyboardModifiers modifiers)
{
    const Command command = commandOf(key, modifiers);
    if (!field || command == Command::None)
        return false;
    switch (command) {
    case Command::SelectAll: field->selectAll(); break;
    case Command::Copy: field->copy(); break;
    case Command::Paste: field->paste(); break;
    case Command::Cut:
        // Without a selection del() would delete the character right of the cursor, so cut does
        // nothing then, though the key still counts as used.
        if (field->hasSelectedText()) {
            field->copy();
            field->del();
        }
        break;
    case Command::None: break;
    }
    field->update();
    return true;
}

bool TextFieldCommandKey(QLineEdit *field, const QKeyEvent *event)
{
    return event && TextFieldCommandKey(field, letterOf(event), event->modifiers());
}

bool TextAreaCommandKey(QTextEdit *area, const QString &key, Qt::KeyboardModifiers modifiers)
{
    return areaCommand(area, key, modifiers);
}

bool TextAreaCommandKey(QTextEdit *area, const QKeyEvent *event)
{
    return event && areaCommand(area, letterOf(event), event->modifiers());
}

bool TextAreaCommandKey(QPlainTextEdit *area, const QString &key, Qt::KeyboardModifiers modifiers)
{
    return areaCommand(area, key, modifiers);
}

bool TextAreaCommandKey(QPlainTextEdit *area, const QKeyEvent *event)
{
    return event && areaCommand(area, letterOf(event), event->modifiers());
}

void SmoothMovement(QWidget *window, int left, int top, int width, int height, std::function<void()> done)
{
    if (!window)
        return;
    const QRect target(left, top, width, height);
    // A running move of this window gives way to the new one.
    if (auto *running = window->findChild<QPropertyAnimation *>(QLatin1String(kAnimationName),
                                                                Qt::FindDirectChildrenOnly)) {
        // deleteLater leaves the old animation a child of the window until the event loop runs.
        // Clearing the name first keeps a further call from finding it and makes its finished
        // handler return without calling done.
        running->setObjectName(QString());
        running->stop();
        running->deleteLater();
    }
    // Here done runs before this function returns; after an animated move it runs later, from the
    // event loop.
    if (!animationsEnabled() || !window->isVisible() || window->geometry() == target) {
        window->setGeometry(target);
        window->update();
        if (done)
            done();
        return;
    }
    auto *animation = new QPropertyAnimation(window, "geometry", window);
    animation->setObjectName(QLatin1String(kAnimationName));
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(window->geometry());
    animation->setEndValue(target);
    // With the window as context the connection ends when the window is destroyed, so the handler
    // does not touch a dead window.
    QObject::connect(animation, &QPropertyAnimation::finished, window, [window, animation, target, done] {
        animation->deleteLater();
        if (animation->objectName().isEmpty())
            return; // replaced by a newer move
        window->setGeometry(target);
        window->update();
        if (done)
            gApp::gAppGuard(QStringLiteral("gWindow/E/SmoothMovement"), done);
    });
    animation->start();
}

void SmoothMovementSetEnabled(bool enabled)
{
    animationsEnabled() = enabled;
}

bool SmoothMovementEnabled()
{
    return animationsEnabled();
}

} // namespace gWindow
