#pragma once

#include "controls/cPressButton.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QStringList>

// Drives a picture button with the mouse events Qt would send, and records the button's events
// by name in the order they come.
struct ButtonEvents
{
    QStringList names;
    QPointer<QAction> lastMenuItem;

    explicit ButtonEvents(cPressButton *button)
    {
        QObject::connect(button, &cPressButton::PressingStart, button, [this] { names << "PressingStart"; });
        QObject::connect(button, &cPressButton::PressingCancel, button,
                         [this] { names << "PressingCancel"; });
        QObject::connect(button, &cPressButton::Pressed, button, [this] { names << "Pressed"; });
        QObject::connect(button, &cPressButton::MouseEnter, button, [this] { names << "MouseEnter"; });
        QObject::connect(button, &cPressButton::MouseExit, button, [this] { names << "MouseExit"; });
        QObject::connect(button, &cPressButton::Open, button, [this] { names << "Open"; });
        QObject::connect(button, &cPressButton::MenuChanged, button, [this](QAction *item) {
            names << "MenuChanged";
            lastMenuItem = item;
        });
    }
};

inline void sendMouse(QWidget *widget, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)), widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &event);
}

inline void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Gestures by letters: e enter, l leave, p press at (5, 5), r release at (5, 5), W release at x =
// width, X release at x = width + 1, M release at x = -1, o move out to (-5, 5), i move back in,
// O release out at (-5, 5).
inline void gesture(QWidget *widget, const QString &steps)
{
    const qreal w = widget->width();
    for (const QChar step : steps) {
        switch (step.unicode()) {
        case 'e': enter(widget); break;
        case 'l': leave(widget); break;
        case 'p': sendMouse(widget, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton); break;
        case 'r': sendMouse(widget, QEvent::MouseButtonRelease, QPointF(5, 5), Qt::NoButton); break;
        case 'W': sendMouse(widget, QEvent::MouseButtonRelease, QPointF(w, 5), Qt::NoButton); break;
        case 'X': sendMouse(widget, QEvent::MouseButtonRelease, QPointF(w + 1, 5), Qt::NoButton); break;
        case 'M': sendMouse(widget, QEvent::MouseButtonRelease, QPointF(-1, 5), Qt::NoButton); break;
        case 'o': sendMouse(widget, QEvent::MouseMove, QPointF(-5, 5), Qt::LeftButton); break;
        case 'i': sendMouse(widget, QEvent::MouseMove, QPointF(5, 5), Qt::LeftButton); break;
        case 'O': sendMouse(widget, QEvent::MouseButtonRelease, QPointF(-5, 5), Qt::NoButton); break;
        default: break;
        }
    }
}
