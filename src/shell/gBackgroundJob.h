#pragma once

#include <functional>

class cBackgroundJob;

namespace ConnectionPoints {
class InfoLoader;
}

// Owner of the background scheduler and of the server information loader.
namespace gBackgroundJob {

// The scheduler, or nullptr while it is stopped.
cBackgroundJob *BackgroundJob();
// The server information loader, or nullptr while none is made (or none is connected).
ConnectionPoints::InfoLoader *QLSInfoLoader();

// A fresh loader, not yet armed (the previous one is dropped).
void QLSInfoLoaderInit();
// A fresh scheduler (the previous one stops): first pass after 3000 ms, then every 23456 ms.
void BackgroundInit();
// Stops and drops the scheduler; the loader stays.
void BackgroundQuit();

// The scheduler's clock in seconds: the total seconds at program start plus the steady seconds
// since, so a change of the wall clock (daylight saving) neither stalls nor hurries the jobs. The
// note-fetch timers of the server clients write PastAutoNoteCheck in these seconds too.
double now();
// Replaces the clock (tests); an empty function restores it.
void setClock(std::function<double()> clock);
// Runs the scheduler so many times faster (tests of whole days): its own clock and the periods of
// its passes alike. 1 is real time.
void setTimeScale(double factor);
// A period of the scheduler in milliseconds at the time scale in force.
int periodMs(int milliseconds);

} // namespace gBackgroundJob
