#pragma once

#include <functional>

class QObject;

// Turns the system's requests to end the program (SIGTERM, SIGINT, SIGHUP on Linux) into a call
// on the event loop, so the program quits through its own shut-down order and loses nothing.
namespace QuitSignals {

bool available();
void install(QObject *context, std::function<void()> onQuit);

} // namespace QuitSignals
