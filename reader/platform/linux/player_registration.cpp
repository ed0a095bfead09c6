/*
 * Starts nothing on Linux and returns false for any resolver.
 */
#include "reader/platform/player_registration.h"

namespace tavorin {

bool startPlayerRegistration(const PathResolver&) {
    return false;
}

} // namespace tavorin
