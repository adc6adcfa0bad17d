#pragma once

// The program's build number: the data version the upgrade writes into its marker, and the number
// the about box shows after the version.
inline constexpr int kQuilletBuildNumber = 3500;
