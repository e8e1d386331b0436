// Replacing a small file as a whole without ever leaving it half written.
#pragma once

#include <string>
#include <string_view>

namespace drizzlebox {

// Writes bytes to a new file beside path, flushes it to disk and renames it
// over path. A symbolic link is written through to the file it leads to, and
// a replaced file keeps its permission bits. Stop signals are held back
// meanwhile, so no temporary file outlives the call. False (old file
// untouched, no temporary left) when any step fails.
bool replaceFile(const std::string& path, std::string_view bytes);

// Test seam: runs after the bytes are written and before the rename.
extern void (*replaceFileBeforeRename)();

} // namespace drizzlebox
