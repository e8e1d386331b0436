// Small services the engine's families share: the millisecond timer, On/Off
// and number texts, folder creation, safe file replacement, and the
// system-information block that start-up writes to the log.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "safe_write.h"

namespace rq {

// High-resolution counter and its frequency (counts per second). rqStart reads
// the frequency once; the counter is monotonic.
uint64_t PerfCounter();
uint64_t PerfFrequency();
// counter / frequency * 1000, truncated: milliseconds of the counter.
int64_t CounterMs();
// The millisecond timer of the loop, the frame routine, the console caret and
// the sound housekeeping: the low 32 bits of CounterMs(). Compare with
// unsigned differences; it wraps.
uint32_t MsTimer();

// "Time For Initialization: " + elapsed / 1024 + " sec - " + hundredths + " ms":
// the seconds figure shifts by 10 bits, the second counts hundredths of the
// remainder modulo 1000, as the log has always shown them.
std::string InitializationTimeText(uint32_t elapsedMs);

// "On" / "Off".
const char* OnOff(bool on);
// The decimal value of a text (leading spaces, a sign, digits, or $ / 0x and
// hex digits); 0 when the text is not a 32-bit integer.
int32_t StrToInt(std::string_view text);
// Creates every missing folder of a file path's folder part (everything up to
// the last '\' or '/'; parts are split there; ':' is an ordinary character
// of a name here). False when one could not be made. The current folder is
// left as it was.
bool CreateFoldersFor(std::string_view filePath);

// Files written in place of others as one step, so a crash or a failed
// write never leaves a half-written file and no temporary file outlives a
// crash beyond the next write into its folder (safe_write.h): the target's
// permission bits are kept (a new file gets 0666 less the umask), a symbolic
// link is written through to the file it names, and whatever fails, the
// target stays as it was. Paths are system paths (see SystemPath).
using AtomicFile = safe_write::File;

// One whole file through AtomicFile; *error receives the errno value of a
// failure.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, int* error = nullptr);

// The desktop colour depth in bits per pixel (read from the display; 32 when
// there is none).
uint8_t DesktopColorDepth();

// What the Windows version query reports; the OS line is derived from it.
struct OsVersion {
    uint32_t platformId = 0; // 2 = VER_PLATFORM_WIN32_NT
    uint32_t major = 0, minor = 0, build = 0;
    uint16_t spMajor = 0, spMinor = 0;
    uint16_t suiteMask = 0;
    uint8_t productType = 0;   // 1 = VER_NT_WORKSTATION
    uint16_t architecture = 0; // 0 x86, 9 AMD64
};
// The OS text: "-" without a version query (queryExists false), "Unknown"
// when it failed (version nullptr), else "Windows " + edition, build, bits and
// service pack.
std::string WindowsText(bool queryExists, const OsVersion* version);
// The edition of a version, "" for versions the table does not know.
std::string WindowsEdition(const OsVersion& v);

// Bytes of memory as megabytes the way a 32-bit program saw them: counts
// above 4 GiB - 1 stop there, then / 1048576 rounded half to even.
uint32_t MemoryMb(uint64_t bytes);

// The processor's brand text from CPUID, trimmed, or the fallback text.
std::string ProcessorName();

// Everything the system-information block reports.
struct SystemInfo {
    uint16_t width = 0, height = 0;
    uint8_t colorDepth = 0, frequency = 0, antialiasing = 0;
    bool fullscreen = false, vsync = false; // vsync: supported and asked
    std::string osText;
    bool hasComputer = false, hasUser = false;
    std::string computer, user;
    std::string videoAdapter, processor;
    uint32_t memTotalMb = 0, memFreeMb = 0;
    std::string glVersion, glRenderer;
    int32_t maxTextureSize = 0, maxAnisotropy = 0;
};
// The block's lines as (level, text), in order.
std::vector<std::pair<uint8_t, std::string>> SystemInfoLines(const SystemInfo& info);
// Fills the machine's part of the block (OS, names, adapter, processor,
// memory, GL figures from the current context) and keeps the anisotropy for
// the texture filters.
void GatherSystemInfo(SystemInfo& info);
// The driver's largest texture anisotropy, 0 until read or without the
// extension.
int32_t MaxAnisotropy();

} // namespace rq
