/*
 * Library helpers: a monotonic nanosecond clock with millisecond timers derived from it, a
 * text-to-integer parser for decimal and hex forms, folder creation for a file path, and assembly
 * of the system report. GatherSystemInfo fills a SystemInfo from the host (computer and user name,
 * processor brand, memory, GL strings and limits) and stores the anisotropy limit that
 * MaxAnisotropy returns, which stays 0 until it has run. Its GL queries read whatever context is
 * current. SystemInfoLines turns the filled record into log lines, and the Windows helpers format
 * an OsVersion record.
 */
#include "rqUtils.h"

#include <GL/gl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace rq {

// CLOCK_MONOTONIC is not moved by changes to the wall clock, so differences between two readings
// are real elapsed time in nanoseconds.
uint64_t PerfCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Matches PerfCounter's nanosecond unit, so counter / frequency gives seconds.
uint64_t PerfFrequency() {
    return 1000000000u;
}

// Example: counter 2,500,000,000 gives 2 * 1000 + 500,000,000 * 1000 / 1e9 = 2500 ms.
int64_t CounterMs() {
    uint64_t c = PerfCounter(), f = PerfFrequency();
    // Split so counter * 1000 cannot overflow.
    return static_cast<int64_t>(c / f * 1000 + c % f * 1000 / f);
}

// Truncated to 32 bits, the value wraps after about 49.7 days; elapsed times should be taken as
// unsigned differences.
uint32_t MsTimer() {
    return static_cast<uint32_t>(CounterMs());
}

std::string InitializationTimeText(uint32_t elapsedMs) {
    return "Time For Initialization: " + std::to_string(elapsedMs >> 10) + " sec - " +
           std::to_string((elapsedMs % 1000) / 10) + " ms";
}

const char* OnOff(bool on) {
    return on ? "On" : "Off";
}

// Skips leading spaces and takes an optional sign, then a '$' or 0x/0X prefix for hex. No digits,
// any other character (trailing spaces included) or a value out of range gives 0. Examples: "-$FF"
// gives -255, "$FFFFFFFF" gives -1, "-2147483648" gives INT32_MIN, "2147483648" gives 0.
int32_t StrToInt(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    unsigned base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return 0;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        int d = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
        if (d < 0)
            return 0;
        v = v * base + d;
        // Checked after every digit, so v stays far inside int64. The decimal bound is INT32_MAX +
        // 1 so that the negative minimum can still be parsed.
        if (v > (base == 16 ? int64_t{0xFFFFFFFF} : int64_t{INT32_MAX} + 1))
            return 0;
    }
    if (base == 16) {
        // Hex texts name the 32-bit pattern.
        uint32_t u = static_cast<uint32_t>(v);
        return static_cast<int32_t>(negative ? 0u - u : u);
    }
    // For v = 2147483648 the negation is INT32_MIN, which fits.
    if (negative)
        return static_cast<int32_t>(-v);
    // The one positive value that passed the digit loop but does not fit is refused here.
    return v > INT32_MAX ? 0 : static_cast<int32_t>(v);
}

// Creates every folder on the file's path, one component at a time, with either separator. A path
// without a separator needs no folder. Example: "data/maps/a.pak" makes "data", then "data/maps".
// An existing folder counts as success (EEXIST).
bool CreateFoldersFor(std::string_view filePath) {
    size_t cut = filePath.find_last_of("\\/");
    if (cut == std::string_view::npos)
        return true;
    std::string_view folder = filePath.substr(0, cut);
    std::string path;
    // Keeps an absolute path absolute: "/tmp/x/f" makes "/tmp", then "/tmp/x".
    if (!filePath.empty() && filePath[0] == '/')
        path = "/";
    size_t pos = 0;
    // The <= lets the text after the last separator in folder become the final component. Empty
    // parts from doubled separators are skipped.
    while (pos <= folder.size()) {
        size_t next = folder.find_first_of("\\/", pos);
        if (next == std::string_view::npos)
            next = folder.size();
        std::string_view part = folder.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty())
            continue;
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += part;
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, int* error) {
    return safe_write::WriteFile(path, data, size, {}, error);
}

// Unlisted version pairs, such as 6.2 and later, give an empty edition.
std::string WindowsEdition(const OsVersion& v) {
    constexpr uint16_t kSuitePersonal = 0x0200;
    constexpr uint8_t kWorkstation = 1;
    constexpr uint16_t kAmd64 = 9;
    bool workstation = v.productType == kWorkstation;
    if (v.major == 5 && v.minor == 0)
        return "2000";
    if (v.major == 5 && v.minor == 1)
        return (v.suiteMask & kSuitePersonal) ? "XP Home Edition" : "XP Professional";
    if (v.major == 5 && v.minor == 2)
        return v.architecture == kAmd64 && workstation ? "XP Professional x64 Edition"
                                                       : "Server 2003";
    if (v.major == 6 && v.minor == 0)
        return workstation ? "Vista" : "Server 2008";
    if (v.major == 6 && v.minor == 1)
        return workstation ? "7" : "Server 2008 R2";
    return "";
}

std::string WindowsText(bool queryExists, const OsVersion* v) {
    if (!queryExists)
        return "-";
    if (!v)
        return "Unknown";
    constexpr uint32_t kWin32Nt = 2;
    std::string text = "Windows ";
    if (v->platformId == kWin32Nt && v->major > 4) {
        text += WindowsEdition(*v);
        text += " (build: " + std::to_string(v->build) + ")";
    }
    if (v->major > 5) {
        if (v->architecture == 0)
            text += " 32-bit";
        else if (v->architecture == 9)
            text += " 64-bit";
    }
    if (v->spMajor + v->spMinor > 0)
        text += " SP " + std::to_string(v->spMajor) + "." + std::to_string(v->spMinor);
    return text;
}

// Clamping before rounding caps the result: 0xFFFFFFFF / 1048576 rounds to 4096, so 8 GiB also
// reports 4096.
uint32_t MemoryMb(uint64_t bytes) {
    if (bytes > 0xFFFFFFFFu)
        bytes = 0xFFFFFFFFu;
    return static_cast<uint32_t>(std::nearbyint(static_cast<double>(bytes) / 1048576.0));
}

// CPUID leaves 0x80000002 to 0x80000004 return 16 brand bytes each. The 48 bytes get a terminator,
// and their padding spaces and control bytes are trimmed from both ends. Other CPUs, and x86 CPUs
// without these leaves, get the fixed text.
std::string ProcessorName() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned regs[12];
    unsigned maxExt = __get_cpuid_max(0x80000000u, nullptr);
    if (maxExt >= 0x80000004u) {
        for (unsigned i = 0; i < 3; ++i)
            __cpuid(0x80000002u + i, regs[i * 4], regs[i * 4 + 1], regs[i * 4 + 2],
                    regs[i * 4 + 3]);
        char brand[49];
        std::memcpy(brand, regs, 48);
        brand[48] = 0;
        std::string_view s(brand);
        size_t b = 0, e = s.size();
        while (b < e && static_cast<unsigned char>(s[b]) <= 32)
            ++b;
        while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
            --e;
        return std::string(s.substr(b, e - b));
    }
#endif
    return "Oops! Cannot Define the CPU Name!";
}

// The byte is 1 for top-level entries and 0 for sub-entries and section headers. A "\r\n" on a
// group's last line leaves a blank line before the next header. The Computer and User lines appear
// only when those lookups succeeded.
std::vector<std::pair<uint8_t, std::string>> SystemInfoLines(const SystemInfo& i) {
    using std::to_string;
    std::vector<std::pair<uint8_t, std::string>> l;
    l.reserve(20);
    l.emplace_back(1, "Display Mode: " + to_string(i.width) + "x" + to_string(i.height) + ":" +
                          to_string(i.colorDepth) + " bpp");
    l.emplace_back(0, "  > Frequency: " + (i.frequency == 0 ? std::string("default")
                                                            : to_string(i.frequency) + " Hz"));
    l.emplace_back(0,
                   "  > AntiAliasing: " + (i.antialiasing == 0 ? std::string("Off")
                                                               : to_string(i.antialiasing) + "x"));
    l.emplace_back(0, std::string("  > FullScreen: ") + OnOff(i.fullscreen));
    l.emplace_back(0, std::string("  > VSync: ") + OnOff(i.vsync) + "\r\n");
    l.emplace_back(0, "[SYSTEM]-----------------------------------------");
    l.emplace_back(1, "OS: " + i.osText);
    if (i.hasComputer)
        l.emplace_back(1, "Computer: " + i.computer);
    if (i.hasUser)
        l.emplace_back(1, "User: " + i.user + "\r\n");
    l.emplace_back(0, "[HARDWARE]---------------------------------------");
    l.emplace_back(1, "Video Adapter: " + i.videoAdapter);
    l.emplace_back(1, "Processor: " + i.processor);
    l.emplace_back(1, "Memory:");
    l.emplace_back(0, "  > Total: " + to_string(i.memTotalMb) + " Mb");
    l.emplace_back(0, "  > Free: " + to_string(i.memFreeMb) + " Mb\r\n");
    l.emplace_back(0, "[OPENGL]-----------------------------------------");
    l.emplace_back(1, "Version: " + i.glVersion);
    l.emplace_back(1, "Renderer: " + i.glRenderer);
    l.emplace_back(1, "Max Texture Size: " + to_string(i.maxTextureSize));
    l.emplace_back(1, "Max Anisotropy: " + to_string(i.maxAnisotropy));
    return l;
}

namespace {
// Written only by GatherSystemInfo.
int32_t g_maxAnisotropy = 0;

// A null string (no context, or an error) becomes empty, so the report never builds a std::string
// from null.
std::string GlText(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}
} // namespace

int32_t MaxAnisotropy() {
    return g_maxAnisotropy;
}

void GatherSystemInfo(SystemInfo& info) {
    // There is no Windows version query here: the OS line says so with "-".
    info.osText = WindowsText(false, nullptr);

    char name[256];
    if (gethostname(name, sizeof name) == 0) {
        // gethostname need not terminate a truncated name, so the last byte is forced to 0.
        name[sizeof name - 1] = 0;
        info.hasComputer = true;
        info.computer = name;
    }
    passwd pw;
    passwd* found = nullptr;
    char pwbuf[1024];
    // The reentrant lookup fills pw from pwbuf. A failed lookup, or a buffer too small for the
    // entry, simply omits the user line.
    if (getpwuid_r(geteuid(), &pw, pwbuf, sizeof pwbuf, &found) == 0 && found) {
        info.hasUser = true;
        info.user = std::string(found->pw_name).substr(0, 255);
    }

    info.processor = ProcessorName();

    struct sysinfo si;
    if (sysinfo(&si) == 0) {
        // sysinfo counts in units of mem_unit, where 0 is taken as 1. Free plus buffer memory is
        // only the fallback; a MemAvailable line in /proc/meminfo replaces it.
        uint64_t unit = si.mem_unit ? si.mem_unit : 1;
        info.memTotalMb = MemoryMb(static_cast<uint64_t>(si.totalram) * unit);
        info.memFreeMb = MemoryMb(static_cast<uint64_t>(si.freeram + si.bufferram) * unit);
    }
    // Available memory counts reclaimable caches too, as Windows reports it.
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kb = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                info.memFreeMb = MemoryMb(kb * 1024);
                break;
            }
        std::fclose(f);
    }

    info.glVersion = GlText(GL_VERSION);
    info.glRenderer = GlText(GL_RENDERER);
    // The renderer's description is the nearest this system has to the name
    // of the display adapter (the display itself is only called "screen").
    info.videoAdapter = info.glRenderer;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    info.maxTextureSize = size;
    GLint aniso = 0;
    std::string ext = GlText(GL_EXTENSIONS);
    // The limit is read only when the extension is listed, and the float is truncated (16.0 gives
    // 16). Otherwise both the stored limit and the report stay 0.
    if (ext.find("GL_EXT_texture_filter_anisotropic") != std::string::npos) {
        GLfloat f = 0;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &f);
        aniso = static_cast<GLint>(f);
    }
    g_maxAnisotropy = aniso;
    info.maxAnisotropy = aniso;
}

} // namespace rq
