/*
 * Writes the engine's log and reads and writes its INI settings. Each log line is built by
 * FormatLogLine and appended by opening the log file again for that line, so a name set through
 * SetLogFileName applies from the next line on; rqLogAddEx first expands its typed arguments with
 * FormatTyped. The INI exports work on the path that rqIniAssign sets beside the program, pass the
 * profile rules to rq::profile, and report write failures through NoteIniWrite. Every export
 * catches all exceptions, so a failure loses only the line or value concerned.
 */
#include "rqFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "regular_file.h"
#include "rqProfile.h"

namespace rq {
namespace {

// The logging switch. While it is false, Log and LogF return before building anything, and
// rqLogAddEx also skips the typed formatting.
bool g_logOn = false;

// A function-local static, so the name is built on first use by whichever caller reaches it first.
// The relative default lands in the process's current folder.
std::string& LogName() {
    static std::string name = "Log.txt";
    return name;
}

// The INI path; empty until rqIniAssign names a file.
std::string& IniPath() {
    static std::string path;
    return path;
}

// Loops because write may accept only part of the buffer. On an error or a zero-byte write it
// gives up, and the rest of the line is lost.
void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t w = write(fd, data, size);
        if (w <= 0)
            return;
        data += w;
        size -= static_cast<size_t>(w);
    }
}

} // namespace

void NoteIniWrite(const std::string& path, int error) {
    // A host that writes its settings every frame gets one line per failure,
    // not one per frame: the same failure again stays quiet until a write
    // succeeds.
    static auto* lastPath = new std::string; // never destroyed: writes may come late
    static int lastError = 0;
    if (error == 0) {
        lastError = 0;
        return;
    }
    if (error == lastError && path == *lastPath)
        return;
    *lastPath = path;
    lastError = error;
    char buf[256];
    // The GNU strerror_r returns a pointer to the message, which may be buf or a string of its
    // own, so the return value is used rather than buf.
    const char* reason = strerror_r(error, buf, sizeof buf);
    Log(LogError, "Ini > Cannot Write File: \"" + path + "\" (" + reason + ")");
}

bool LogEnabled() {
    return g_logOn;
}
void SetLogEnabled(bool on) {
    g_logOn = on;
}
const std::string& LogFileName() {
    return LogName();
}
void SetLogFileName(std::string name) {
    LogName() = std::move(name);
}

// Only swaps separators: "data\\snd\\a.wav" becomes "data/snd/a.wav", and case and every other
// character stay as given.
std::string SystemPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

std::string ProgramFolder() {
    char buf[4096];
    // readlink does not end the text with a NUL, so the count n bounds the string. Any failure
    // falls back to the current folder.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    // Keeps the trailing slash: "/opt/game/bin/run" gives "/opt/game/bin/".
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string FormatLogLine(std::string_view text, uint8_t level) {
    switch (level) {
    case 1:
        return "- " + std::string(text);
    case 2:
        return "-- " + std::string(text);
    case 3:
        // A separator repeats only the first character, so text "=" or "=== x" gives fifty '='
        // characters, and empty text gives an empty line.
        return text.empty() ? std::string() : std::string(50, text[0]);
    default:
        return std::string(text);
    }
}

void Log(uint8_t level, std::string_view text) {
    if (!g_logOn)
        return;
    std::string line = FormatLogLine(text, level);
    line += "\r\n";
    // A FIFO or a device in the log's place loses the line, as a log that
    // cannot be opened does, rather than holding the engine until it is read.
    int fd = regular_file::OpenWrite(SystemPath(LogName()), O_APPEND, 0644);
    if (fd < 0)
        return;
    WriteAll(fd, line.data(), line.size());
    close(fd);
}

void LogF(uint8_t level, const char* format, ...) {
    if (!g_logOn)
        return;
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    // vsnprintf cuts the expanded text at 2047 characters plus the NUL, so a longer line is
    // truncated and not written past buf.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    Log(level, buf);
}

namespace {

void Pad(std::string& out, size_t n, char c) {
    out.append(n, c);
}

// Appends body (digits or text) with its prefix (sign, 0x), padded to width.
void Field(std::string& out, std::string_view prefix, std::string_view body, size_t width,
           bool left, bool zero) {
    // Padding fills only what the prefix and body leave of width. With prefix "-", body "42" and
    // width 6, left gives "-42   ", zero gives "-00042" and neither gives "   -42"; a width at or
    // below the length adds nothing.
    size_t len = prefix.size() + body.size();
    size_t fill = width > len ? width - len : 0;
    if (left) {
        out += prefix;
        out += body;
        Pad(out, fill, ' ');
    } else if (zero) {
        out += prefix;
        Pad(out, fill, '0');
        out += body;
    } else {
        Pad(out, fill, ' ');
        out += prefix;
        out += body;
    }
}

// Writes digits least significant first into tmp, then copies them back reversed after any zero
// padding: 255 in base 16 with precision 4 gives "00ff". The do-while yields "0" for zero even
// with precision 0, and sixteen places cover any 32-bit value in base 10 or 16.
std::string Digits(uint32_t v, unsigned base, bool upper, size_t precision) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[16];
    size_t n = 0;
    do {
        tmp[n++] = set[v % base];
        v /= base;
    } while (v);
    std::string s;
    if (precision > n)
        s.assign(precision - n, '0');
    while (n)
        s += tmp[--n];
    return s;
}

} // namespace

std::string FormatTyped(const char* format, const rqTypedArg* args, int32_t lastIndex) {
    // Bounds the output and, through the clamps below, every width and precision, so a format such
    // as "%99999d" cannot grow the string far past this size.
    constexpr size_t kLimit = 1024;
    std::string out;
    if (!format)
        return out;
    int32_t next = 0;
    // Hands out argument values in order. lastIndex is the index of the last valid entry, so -1
    // means none. Past it, or with no array, each conversion still advances next and reads 0.
    auto arg = [&]() -> intptr_t {
        if (!args || next > lastIndex) {
            ++next;
            return 0;
        }
        return args[next++].value;
    };
    // The size check stops the scan once the limit is reached. A single field may still overshoot
    // it, and the final resize trims that.
    for (const char* p = format; *p && out.size() < kLimit; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            continue;
        }
        bool left = false, alt = false, zero = false;
        for (;; ++p) {
            if (*p == '-')
                left = true;
            else if (*p == '#')
                alt = true;
            else if (*p == '0')
                zero = true;
            else
                break;
        }
        size_t width = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            width = std::min<size_t>(width * 10 + (*p - '0'), kLimit);
        bool hasPrecision = false;
        size_t precision = 0;
        if (*p == '.') {
            hasPrecision = true;
            for (++p; *p >= '0' && *p <= '9'; ++p)
                precision = std::min<size_t>(precision * 10 + (*p - '0'), kLimit);
        }
        // One length letter is skipped and changes nothing, because every integer is taken as 32
        // bits.
        if (*p == 'l' || *p == 'h')
            ++p;
        // A '%' at the very end of the format reaches the NUL here after empty flag and width
        // scans, so the loop ends and the lone '%' is dropped.
        if (!*p)
            break;
        switch (*p) {
        case 'c': {
            char c = static_cast<char>(arg());
            Field(out, "", std::string_view(&c, 1), width, left, zero);
            break;
        }
        case 'd':
        case 'i': {
            // Keeps the low 32 bits of the intptr_t value and reads them as a signed number.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(arg()));
            // Negating in unsigned arithmetic gives the magnitude even for the lowest value:
            // -2147483648 becomes 2147483648u.
            uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            // As in printf, a precision turns the '0' flag off, and the precision pads the digits
            // instead: "%.3d" of 7 gives "007".
            Field(out, v < 0 ? "-" : "", Digits(mag, 10, false, precision), width, left,
                  zero && !hasPrecision);
            break;
        }
        case 'u':
            Field(out, "", Digits(static_cast<uint32_t>(arg()), 10, false, precision), width, left,
                  zero && !hasPrecision);
            break;
        case 'x':
        case 'X': {
            uint32_t v = static_cast<uint32_t>(arg());
            // The '#' flag adds 0x or 0X only to a nonzero value, so "%#x" of 0 prints "0".
            std::string_view prefix = alt && v ? (*p == 'x' ? "0x" : "0X") : "";
            Field(out, prefix, Digits(v, 16, *p == 'X', precision), width, left,
                  zero && !hasPrecision);
            break;
        }
        case 's': {
            // The value is taken as a pointer to NUL-ended text. Precision caps how many
            // characters are used, and '0' never pads text.
            const char* s = reinterpret_cast<const char*>(arg());
            std::string_view body = s ? std::string_view(s) : std::string_view("(null)");
            if (hasPrecision && body.size() > precision)
                body = body.substr(0, precision);
            Field(out, "", body, width, left, false);
            break;
        }
        // An unknown conversion takes no argument, so the next conversion reads the argument this
        // one would have used.
        default:
            out += *p; // unknown conversions print their character
            break;
        }
    }
    if (out.size() > kLimit)
        out.resize(kLimit);
    return out;
}

} // namespace rq

// ---------------------------------------------------------------------------
// Exports. None lets an exception out: a line that cannot be built is lost,
// as one that cannot be written is.

RQ_API void rqLogAdd(const char* text, uint8_t level) {
    try {
        // A null text logs as empty text, so a level-3 separator with null text writes only CR LF.
        rq::Log(level, text ? text : "");
    } catch (...) {
    }
}

RQ_API void rqLogAddEx(const char* format, const rqTypedArg* args, int32_t lastIndex,
                       uint8_t level) {
    try {
        // Checked before formatting, so a disabled log costs no formatting work.
        if (!rq::LogEnabled())
            return;
        rq::Log(level, rq::FormatTyped(format, args, lastIndex));
    } catch (...) {
    }
}

// Truncates the named file rather than the current log file, and leaves the log name unchanged.
// The name goes through SystemPath, as the log's does.
RQ_API void rqLogRewrite(const char* fileName) {
    if (!fileName)
        return;
    try {
        int fd = regular_file::OpenWrite(rq::SystemPath(fileName), O_TRUNC, 0644);
        if (fd >= 0)
            close(fd);
    } catch (...) {
    }
}

RQ_API void rqIniAssign(const char* fileName) {
    try {
        // The name is joined to the program folder, not the current folder: "cfg.ini" becomes the
        // program folder followed by "cfg.ini". A null name clears the path, after which reads
        // return empty text or 0 and writes do nothing.
        rq::IniPath() = fileName ? rq::ProgramFolder() + fileName : std::string();
    } catch (...) {
    }
}

RQ_API void rqIniWriteStr(const char* section, const char* key, const char* value) {
    try {
        if (rq::IniPath().empty())
            return;
        int error = 0;
        // error receives 0 or the errno value of the failure. The report below names the path as
        // it was assigned, backslashes included.
        rq::profile::WriteString(rq::SystemPath(rq::IniPath()), section, key, value, &error);
        rq::NoteIniWrite(rq::IniPath(), error);
    } catch (...) {
    }
}

RQ_API const char* rqIniReadStr(const char* section, const char* key) {
    // One static buffer serves every call. The returned text lasts until the next call, holds at
    // most 64 bytes of the value, and is empty when there is no INI, no key, or an exception.
    static char buffer[65];
    buffer[0] = 0;
    try {
        if (rq::IniPath().empty())
            return buffer;
        if (std::optional<std::string> v =
                rq::profile::ReadString(rq::SystemPath(rq::IniPath()), section, key)) {
            size_t n = std::min<size_t>(v->size(), sizeof buffer - 1);
            std::memcpy(buffer, v->data(), n);
            buffer[n] = 0;
        }
    } catch (...) {
    }
    return buffer;
}

RQ_API void rqIniWriteInt(const char* section, const char* key, int32_t value) {
    char text[16];
    // Sixteen bytes hold the longest value, "-2147483648", and its NUL.
    std::snprintf(text, sizeof text, "%d", value);
    rqIniWriteStr(section, key, text);
}

RQ_API int32_t rqIniReadInt(const char* section, const char* key) {
    try {
        if (rq::IniPath().empty())
            return 0;
        if (std::optional<std::string> v =
                rq::profile::ReadString(rq::SystemPath(rq::IniPath()), section, key))
            return rq::profile::ToInt(*v);
    } catch (...) {
    }
    return 0;
}

RQ_API void rqIniWriteBool(const char* section, const char* key, rqBool value) {
    // Stored as the integer value of the rqBool, so true written as 1 reads back as 1.
    rqIniWriteInt(section, key, value);
}

RQ_API rqBool rqIniReadBool(const char* section, const char* key) {
    // Any nonzero integer in the file reads as true, so a stored 5 gives 1.
    return rqIniReadInt(section, key) != 0 ? 1 : 0;
}
