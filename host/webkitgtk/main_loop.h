#pragma once

#include <functional>

namespace tessaryn::host {

// Runs `fn` on the main loop, from any thread.
void postToMainLoop(std::function<void()> fn);

}  // namespace tessaryn::host
