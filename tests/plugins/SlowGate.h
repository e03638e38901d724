#pragma once

// The slow fixture's entry points wait until the test releases them: each
// release lets one load through. A load not released within
// SLOW_FIXTURE_TIMEOUT throws, so a forgotten release fails the test instead
// of hanging it.
#include <chrono>

#define SLOW_FIXTURE_RELEASE "ReleaseSlowLoads"
#define SLOW_FIXTURE_TIMEOUT std::chrono::seconds(30)

using ReleaseSlowLoadsFunction = void (*)(int count);
