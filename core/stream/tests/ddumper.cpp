#include "ddumper.h"

#include <algorithm>
#include <cstdio>

#include "dstrhex.h"

namespace {

constexpr int32_t LINE_BYTES = 16;
// 16 columns of two characters, a two-blank gap after every fourth, "| ".
constexpr size_t LINE_HEAD = 16 * 2 + 4 * 2 + 2;

void AppendLine(std::string& out, const uint8_t* bytes, int32_t count) {
    count = std::clamp(count, 0, LINE_BYTES);
    for (int32_t i = 0; i < LINE_BYTES; ++i) {
        if (i < count)
            out += IntToHex(bytes[i], 2);
        else
            out += "  ";
        if (i % 4 == 3)
            out += "  ";
    }
    out += "| ";
    for (int32_t i = 0; i < count; ++i)
        out += bytes[i] >= 32 ? char(bytes[i]) : '?';
}

// Appends the lines of count bytes (a whole number of lines unless it is the
// end of the data).
void AppendLines(std::string& out, const uint8_t* bytes, int64_t count) {
    while (count > 0) {
        const int32_t n = int32_t(std::min<int64_t>(count, LINE_BYTES));
        AppendLine(out, bytes, n);
        out += '\n';
        bytes += n;
        count -= n;
    }
}

} // namespace

std::string IntToHex(int32_t value, int32_t digits) {
    return UIntToHex(uint32_t(value), digits);
}

std::string DumpLineToStr(const void* data, int32_t count) {
    std::string out;
    AppendLine(out, static_cast<const uint8_t*>(data), count);
    return out;
}

std::string DumpToStr(const void* data, int64_t count) {
    std::string out;
    if (count > 0)
        out.reserve(size_t((count + LINE_BYTES - 1) / LINE_BYTES) * (LINE_HEAD + LINE_BYTES + 1));
    AppendLines(out, static_cast<const uint8_t*>(data), count);
    return out;
}

void Dump(const void* data, int64_t count) {
    // 4096 lines at a time: the text of a large block never sits in memory whole.
    constexpr int64_t PIECE = int64_t(LINE_BYTES) * 4096;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string out;
    for (int64_t done = 0; done < count; done += PIECE) {
        out.clear();
        AppendLines(out, bytes + done, std::min(PIECE, count - done));
        // Once a write has failed the rest would fail too: the caller reports it.
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
            return;
    }
    std::fflush(stdout);
}
