#pragma once
// The environment of the reader's HTML engine, set before the toolkit starts: by the reader's entry,
// and by the window tests so that they run the engine as the reader does.

namespace tavorin {

// The variables of engine_environment_core.h, the allocator's thresholds of this process, and the
// engine without its sandbox when run as root (Chromium refuses to run so inside it). Programs the
// reader starts later get the variables of the engine and the allocator as the user had them.
void setUpEngineEnvironment();

} // namespace tavorin
