// Files a program opens for itself (its saves, scores, settings, data and
// logs) are used only when they are regular files. A FIFO in their place would
// block the open, or the first read, until some other process comes; a device
// may never end (/dev/zero) or act on being opened; and neither can be
// replaced by a rename. Links are followed to their target, as any open does.
//
// A refused path fails with errno EISDIR for a folder and EINVAL for anything
// else that is no regular file (a FIFO, a device, a socket): the same values
// the safe writer (safe_write.h) gives for such a target. Nothing is opened
// that is seen to be no regular file, and the descriptor itself is checked
// again after a non-blocking open, so a name swapped in between cannot block
// either.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace regular_file {

// A regular file opened with the open flags and mode given (O_CLOEXEC is
// added): a blocking descriptor, or -1 with errno set (as above, or the
// open's own error such as ENOENT).
int Open(const std::string& path, int flags, mode_t mode = 0644);

// Open for reading.
int OpenRead(const std::string& path);

// The same as a stdio stream opened "rb"; nullptr with errno set.
std::FILE* OpenStream(const std::string& path);

// The whole file into *out. False with *error set (OpenRead's error, the
// read's, or EFBIG for a file longer than maxSize; out is then empty).
bool ReadAll(const std::string& path, std::string& out, int* error = nullptr,
             size_t maxSize = SIZE_MAX);

// A file opened for writing in place (a log line appended, a log emptied):
// created with mode when missing; flags adds O_APPEND or O_TRUNC. Refused as
// above when the path names anything but a regular file, so nothing is ever
// written into a FIFO or a device.
int OpenWrite(const std::string& path, int flags, mode_t mode = 0644);

} // namespace regular_file
