// Replacing a small file as a whole without ever leaving it half written.
#pragma once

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

// Test seam: runs after the bytes are written and synced, before the rename.
extern void (*replaceFileBeforeRename)();

} // namespace drizzlebox
