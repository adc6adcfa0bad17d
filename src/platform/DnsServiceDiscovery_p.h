// What the back-ends of DnsServiceDiscovery share (DnsServiceDiscovery.cpp).
#pragma once

namespace DnsSd {

// The text travels as one character-string of the TXT record. Daemons do not keep the order of
// several strings (Avahi reverses them), so a longer text cannot be split and is refused.
constexpr int kMaxTextBytes = 255;

// Records whether the daemon answers, from any thread; a lost daemon is written once, not at every
// retry, and again only after it answered in between.
void noteReachable(bool reachable, int error);
// The daemon was found gone and has not answered since.
bool daemonGone();

// What an object's operation is.
enum class Mode
{
    Idle,
    Registering,
    Browsing,
    Resolving
};

} // namespace DnsSd
