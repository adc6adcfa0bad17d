#pragma once

// Whether the internet answers, as the desktop knows it: NetworkManager's connectivity, read over
// the system bus through Qt's network information, without sending a packet anywhere.
namespace Connectivity {

enum class Internet
{
    Unknown,     // no backend answers (no NetworkManager), or it cannot tell: a connection must tell
    Unreachable, // the desktop has no network, or only this machine's and its link's
    Reachable
};

Internet internet();

} // namespace Connectivity
