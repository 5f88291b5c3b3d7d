// What a fatal signal must still undo: the temporary file of a rewrite in
// progress is removed, so that no half-written file is left beside the
// user's. Async-signal-safe: RunSignalCleanup only calls unlink.
#pragma once

#include <string>

namespace platform {

void RegisterTempFile(const std::string& path);
void UnregisterTempFile();
void RunSignalCleanup();

}  // namespace platform
