/*
 * Keeps the path of one temporary file in static storage, where a signal handler can unlink it
 * without allocating.
 */
#include "platform/signal_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {
char g_path[4096];
std::atomic<bool> g_registered{false};
}  // namespace

void RegisterTempFile(const std::string& path) {
    // The flag is down during the copy, so a signal arriving midway does not unlink a half-copied
    // name.
    g_registered = false;
    std::strncpy(g_path, path.c_str(), sizeof g_path - 1);
    g_path[sizeof g_path - 1] = '\0';
    g_registered = true;
}

void UnregisterTempFile() { g_registered = false; }

void RunSignalCleanup() {
    if (g_registered.exchange(false)) unlink(g_path);
}

}  // namespace platform
