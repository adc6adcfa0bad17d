#pragma once

#include <functional>

class QObject;

// Turns the system's requests to end the program (SIGTERM, SIGINT, SIGHUP on Linux) into a call
// on the event loop, so the program quits through its own shut-down order and loses nothing.
namespace QuitSignals {

bool available();
void install(QObject *context, std::function<void()> onQuit);
// A long step that keeps the event loop from running (opening thousands of note windows) asks
// here between its items: a request that arrived since is delivered to onQuit at once, and only
// once (the event loop's delivery later finds nothing new). True when one was delivered.
bool deliverPending();
// Whether a request arrived that has not been delivered yet; for code that keeps the event loop
// waiting inside a library (a database query) and can give up at once.
bool pending();

} // namespace QuitSignals
