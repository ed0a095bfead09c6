#pragma once
// When the menu movie's player control cannot be created: its silent registration from the
// installation directory, started without waiting ("regsvr32 DLL\flash.ocx -S", only where the file
// exists). Linux has no such control; the player there is the reader's own (DLL\ruffle).

#include "reader/platform/paths.h"

namespace tavorin {

inline constexpr const char* kPlayerControl = "DLL\\flash.ocx";

// True when the registration was started.
bool startPlayerRegistration(const PathResolver& paths);

} // namespace tavorin
