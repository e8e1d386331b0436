// Replacing a small file as a whole without ever leaving it half written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace drizzlebox {

// Writes bytes to a temporary file beside path, flushes it to disk and
// renames it over path (safe_write.h: a symbolic link is written through to
// the file it leads to, a replaced file keeps its permission bits, and no
// temporary outlives a crash for longer than the next save). Stop signals are
// held back meanwhile. False (old file untouched, no temporary left) when any
// step fails, or when path names a file that cannot be opened for writing.
bool replaceFile(const std::string& path, std::string_view bytes);

// Rewrites path from what it holds now: change gets the file's bytes (nothing
// when there is no file) and returns the new ones, which replaceFile writes.
// Copies of the game sharing a folder take turns: each holds a lock on the
// folder from the read to the rename, so none writes over another's change.
// A file that cannot be replaced (a folder or file we may not write, a FIFO
// in its place) is still read and changed, so the caller knows what it would
// have held; a file that cannot be read is not changed at all. Returns why
// the file was not replaced, in words, or "" when it was.
std::string updateFile(const std::string& path,
                       const std::function<std::string(const std::optional<std::string>&)>& change);

// Test seams: replaceFileBeforeRename runs after the bytes are written and
// synced, before the rename; updateFileLockBusy runs when another holds the
// folder's lock, before waiting for it; updateFileLockWaitMs bounds that
// wait (negative: no bound).
extern void (*replaceFileBeforeRename)();
extern void (*updateFileLockBusy)();
extern int updateFileLockWaitMs;

} // namespace drizzlebox
