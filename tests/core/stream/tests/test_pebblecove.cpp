// The hex dump lines and the read-all of the stream test: columns, gaps and
// the printable part, the split into lines, and the reads by block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddumper.h"
#include "dstream.h"

namespace {

// Each line shows up to four groups of four bytes as 8 hex digits, with two spaces after each
// group, padded to 40 columns, then "| " and the bytes themselves. In these cases only bytes below
// 0x20 (tab, 0x00, 0x1F) become '?'; 0x20, 0x7F, 0x80 and 0xFF are copied unchanged.
TEST(DumpLine, PairsGapsAndThePrintableBytes) {
    struct Case {
        std::string bytes;
        std::string line;
    };
    const Case cases[] = {
        {"AB\tCD", "41420943  44                            | AB?CD"},
        {"0123456789abcdef", "30313233  34353637  38396162  63646566  | 0123456789abcdef"},
        {std::string("\x00\x1f\x20\x7f\x80\xff", 6),
         "001F207F  80FF                          | ?? \x7f\x80\xff"},
        {" ", "20                                      |  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DumpLineToStr(c.bytes.data(), int32_t(c.bytes.size())), c.line) << c.line;
}

TEST(DumpLine, IntToHexTakesTheBitsAsUnsigned) {
    EXPECT_EQ(IntToHex(10, 2), "0A");
    // The width is only a minimum, and -1 is printed as its 32-bit unsigned pattern, giving eight
    // F digits rather than two.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
}

// Sixteen bytes per line, each ending in '\n'; zero bytes give an empty string, and 33 bytes give
// 16 + 16 + 1.
TEST(DumpText, SplitsIntoLinesOfSixteen) {
    std::string bytes(33, 'x');
    const std::string full = "78787878  78787878  78787878  78787878  | xxxxxxxxxxxxxxxx\n";
    const std::string one = "78                                      | x\n";
    EXPECT_EQ(DumpToStr(bytes.data(), 0), "");
    EXPECT_EQ(DumpToStr(bytes.data(), 16), full);
    EXPECT_EQ(DumpToStr(bytes.data(), 17), full + one);
    EXPECT_EQ(DumpToStr(bytes.data(), 33), full + full + one);
}

TEST(DumpText, DumpWritesTheSameTextInPieces) {
    // Longer than one piece of output, with a short last line.
    std::vector<uint8_t> bytes(16 * 4096 * 2 + 5);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    testing::internal::CaptureStdout();
    Dump(bytes.data(), int64_t(bytes.size()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, DumpToStr(bytes.data(), int64_t(bytes.size())));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2 * 4096 + 1);
}

// A stream of n bytes that records the size of every read it answers.
struct TRecordingStream : TStream {
    // Size is the total the stream holds, Position how much has been handed out, and Reads every
    // count returned, including a final 0.
    int64_t Size = 0;
    int64_t Position = 0;
    std::vector<int32_t> Reads;

    // Returns min(count, Size - Position), so it returns 0 once the stream is used up; the fill
    // byte is Position % 256 at the start of the read.
    int32_t Read(void* buffer, int32_t count) override {
        const int32_t n = int32_t(std::min<int64_t>(count, Size - Position));
        std::memset(buffer, int(Position % 256), size_t(n));
        Position += n;
        Reads.push_back(n);
        return n;
    }
};

TEST(ReadAll, ReadsInBlocksUntilAShortOne) {
    struct Case {
        int64_t size;
        std::vector<int32_t> reads;
    };
    // Reads go in blocks of 1024 and stop after the first short one. 2500 gives 1024, 1024 and
    // 2500 - 2048 = 452; exactly 1024 needs an extra read that returns 0; an empty stream gives a
    // single 0.
    for (const Case& c :
         {Case{0, {0}}, Case{5, {5}}, Case{1024, {1024, 0}}, Case{2500, {1024, 1024, 452}}}) {
        TRecordingStream s;
        s.Init();
        s.Size = c.size;
        void* data = nullptr;
        // data and size start at values Pebblecove must overwrite, so an empty stream has to
        // report size 0 itself.
        int64_t size = -1;
        s.Pebblecove(data, size);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(s.Reads, c.reads) << c.size;
        // The buffer is released with std::free, so Pebblecove must hand back memory from the
        // malloc family; a null data is also fine here.
        std::free(data);
    }
}

} // namespace
