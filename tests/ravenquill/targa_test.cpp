// The TGA reader: every type and depth it decodes, read back byte for byte,
// and the damaged or undecodable files it must refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "TARGA.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TgaSpec {
    uint8_t type = 2;
    uint8_t depth = 24;
    uint16_t w = 2, h = 2;
    uint8_t descriptor = 0;
    Bytes id;
    uint8_t mapType = 0;
    uint8_t mapEntry = 0;
    Bytes map; // raw map bytes
    uint16_t mapLength = 0;
    Bytes data;
};

Bytes Build(const TgaSpec& s) {
    Bytes b = {static_cast<uint8_t>(s.id.size()),
               s.mapType,
               s.type,
               0,
               0,
               static_cast<uint8_t>(s.mapLength),
               static_cast<uint8_t>(s.mapLength >> 8),
               s.mapEntry,
               0,
               0,
               0,
               0,
               static_cast<uint8_t>(s.w),
               static_cast<uint8_t>(s.w >> 8),
               static_cast<uint8_t>(s.h),
               static_cast<uint8_t>(s.h >> 8),
               s.depth,
               s.descriptor};
    b.insert(b.end(), s.id.begin(), s.id.end());
    b.insert(b.end(), s.map.begin(), s.map.end());
    b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

struct DecodeCase {
    std::string name;
    TgaSpec spec;
    uint8_t depthOut;
    Bytes pixels; // top row first
};

// Pixels are stored bottom row first: the stored rows (A B) then (C D) come
// out as (C D) (A B).
std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;
    {
        TgaSpec s;
        s.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        cases.push_back({"type2_24", s, 24, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}});
    }
    {
        TgaSpec s;
        s.depth = 32;
        s.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        cases.push_back(
            {"type2_32", s, 32, {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}});
    }
    {
        // 0x7FFF is white at 5 bits; 0x801F keeps blue only, the top bit dropped.
        TgaSpec s;
        s.depth = 16;
        s.data = {0xFF, 0x7F, 0x1F, 0x80, 0xE0, 0x03, 0x00, 0x7C};
        cases.push_back({"type2_16", s, 24, {0, 248, 0, 0, 0, 248, 248, 248, 248, 248, 0, 0}});
    }
    {
        // A run of 4 covers the whole image.
        TgaSpec s;
        s.type = 10;
        s.data = {0x83, 10, 20, 30};
        cases.push_back({"type10_24_run", s, 24, {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}});
    }
    {
        // A raw packet of 3 values, then a run of 1.
        TgaSpec s;
        s.type = 10;
        s.depth = 32;
        s.data = {0x02, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0x80, 4, 4, 4, 4};
        cases.push_back(
            {"type10_32_raw_then_run", s, 32, {3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2}});
    }
    {
        // A run longer than the image is cut at its end.
        TgaSpec s;
        s.type = 10;
        s.depth = 16;
        s.data = {0xFF, 0xFF, 0x7F};
        cases.push_back({"type10_16_run_cut", s, 24, Bytes(12, 248)});
    }
    {
        // A raw packet of 6 on a 4-pixel image: the file may end after the
        // fourth value.
        TgaSpec s;
        s.type = 11;
        s.depth = 8;
        s.data = {0x05, 1, 2, 3, 4};
        cases.push_back(
            {"type11_raw_cut_at_file_end", s, 24, {3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}});
    }
    {
        TgaSpec s;
        s.type = 1;
        s.depth = 8;
        s.mapType = 1;
        s.mapEntry = 24;
        s.mapLength = 2;
        s.map = {1, 2, 3, 4, 5, 6};
        s.data = {0, 1, 1, 0};
        cases.push_back({"type1_8_mapped", s, 24, {4, 5, 6, 1, 2, 3, 1, 2, 3, 4, 5, 6}});
    }
    {
        TgaSpec s;
        s.type = 9;
        s.depth = 8;
        s.mapType = 1;
        s.mapEntry = 24;
        s.mapLength = 2;
        s.map = {1, 2, 3, 4, 5, 6};
        s.data = {0x81, 1, 0x01, 0, 0};
        cases.push_back({"type9_8_mapped_rle", s, 24, {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}});
    }
    {
        TgaSpec s;
        s.type = 3;
        s.depth = 8;
        s.data = {100, 100, 100, 100};
        cases.push_back({"type3_8_grey", s, 24, Bytes(12, 100)});
    }
    {
        TgaSpec s;
        s.type = 11;
        s.depth = 8;
        s.data = {0x81, 7, 0x01, 9, 8};
        cases.push_back({"type11_8_grey_rle", s, 24, {9, 9, 9, 8, 8, 8, 7, 7, 7, 7, 7, 7}});
    }
    {
        TgaSpec s;
        s.id = Bytes(20, 0xEE);
        s.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        cases.push_back({"id_field_skipped", s, 24, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}});
    }
    {
        // The origin bit is not honoured: a top-left image comes out flipped.
        TgaSpec s;
        s.descriptor = 0x20;
        s.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        cases.push_back({"origin_bit_ignored", s, 24, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}});
    }
    {
        // A colour map in a true-colour image is skipped, not read as pixels.
        TgaSpec s;
        s.mapType = 1;
        s.mapEntry = 16;
        s.mapLength = 3;
        s.map = Bytes(6, 0xAA);
        s.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        cases.push_back(
            {"map_in_truecolour_skipped", s, 24, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}});
    }
    {
        // Odd height: the middle row stays where it is.
        TgaSpec s;
        s.w = 1;
        s.h = 3;
        s.data = {1, 1, 1, 2, 2, 2, 3, 3, 3};
        cases.push_back({"odd_height", s, 24, {3, 3, 3, 2, 2, 2, 1, 1, 1}});
    }
    return cases;
}

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class TgaDecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(TgaDecodeTable, ReadsBackExactly) {
    const DecodeCase& c = GetParam();
    Bytes file = Build(c.spec);
    rq::TgaImage img;
    ASSERT_TRUE(rq::TgaDecode(file.data(), file.size(), img));
    EXPECT_EQ(img.header.pixelDepth, c.depthOut);
    EXPECT_EQ(img.header.width, c.spec.w);
    EXPECT_EQ(img.header.height, c.spec.h);
    EXPECT_EQ(img.pixels, c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Types, TgaDecodeTable, testing::ValuesIn(DecodeCases()),
                         [](const auto& info) { return info.param.name; });

struct FailCase {
    std::string name;
    Bytes file;
};

std::vector<FailCase> FailCases() {
    std::vector<FailCase> cases;
    TgaSpec good;
    good.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes whole = Build(good);
    cases.push_back({"empty", {}});
    cases.push_back({"short_header", Bytes(whole.begin(), whole.begin() + 10)});
    cases.push_back({"short_pixels", Bytes(whole.begin(), whole.end() - 1)});
    {
        TgaSpec s = good;
        s.id = Bytes(5, 0);
        Bytes b = Build(s);
        b.resize(18 + 3);
        cases.push_back({"short_id_field", b});
    }
    {
        TgaSpec s;
        s.type = 10;
        s.data = {0x83, 1, 2}; // the run value is cut off
        cases.push_back({"short_rle_value", Build(s)});
    }
    {
        TgaSpec s;
        s.type = 1;
        s.depth = 8;
        s.data = {0, 0, 0, 0};
        cases.push_back({"mapped_without_map", Build(s)});
    }
    {
        TgaSpec s;
        s.type = 1;
        s.depth = 8;
        s.mapType = 1;
        s.mapEntry = 16;
        s.mapLength = 2;
        s.map = {0, 0, 0, 0};
        s.data = {0, 0, 0, 0};
        cases.push_back({"mapped_16bit_entries", Build(s)});
    }
    {
        TgaSpec s;
        s.type = 1;
        s.depth = 8;
        s.mapType = 1;
        s.mapEntry = 24;
        s.mapLength = 2;
        s.map = {1, 2, 3, 4, 5, 6};
        s.data = {0, 1, 2, 0}; // index 2 lies past the map
        cases.push_back({"index_past_map", Build(s)});
    }
    {
        TgaSpec s;
        s.type = 1;
        s.depth = 32;
        s.mapType = 1;
        s.mapEntry = 24;
        s.mapLength = 1;
        s.map = {1, 2, 3};
        s.data = Bytes(16, 0);
        cases.push_back({"mapped_32bit", Build(s)});
    }
    {
        TgaSpec s;
        s.type = 3;
        s.depth = 32;
        s.data = Bytes(16, 0);
        cases.push_back({"grey_32bit", Build(s)});
    }
    {
        TgaSpec s;
        s.type = 2;
        s.depth = 8;
        s.data = Bytes(4, 0);
        cases.push_back({"truecolour_8bit", Build(s)});
    }
    {
        TgaSpec s;
        s.depth = 15;
        s.data = Bytes(8, 0);
        cases.push_back({"depth_15", Build(s)});
    }
    {
        // A header asking for 60000x60000 pixels backed by a few bytes.
        TgaSpec s;
        s.w = s.h = 60000;
        s.data = Bytes(64, 0);
        cases.push_back({"more_pixels_than_bytes", Build(s)});
        s.type = 10;
        cases.push_back({"more_rle_pixels_than_bytes", Build(s)});
    }
    {
        TgaSpec s;
        s.type = 4;
        cases.push_back({"unknown_type", Build(s)});
    }
    {
        // Sides of 0 leave nothing to decode, with or without data.
        TgaSpec s;
        s.w = 0;
        cases.push_back({"width_0", Build(s)});
        s.w = 2;
        s.h = 0;
        s.type = 10;
        s.data = {0x81, 1, 2, 3};
        cases.push_back({"rle_height_0", Build(s)});
    }
    {
        // One row wider than a texture may be, every byte of it present.
        TgaSpec s;
        s.type = 3;
        s.depth = 8;
        s.w = 16385;
        s.h = 1;
        s.data = Bytes(16385, 7);
        cases.push_back({"wider_than_a_texture", Build(s)});
    }
    return cases;
}

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class TgaFailTable : public testing::TestWithParam<FailCase> {};

TEST_P(TgaFailTable, FailsWithoutPixels) {
    const FailCase& c = GetParam();
    rq::TgaImage img;
    EXPECT_FALSE(rq::TgaDecode(c.file.data(), c.file.size(), img));
    EXPECT_TRUE(img.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(Damaged, TgaFailTable, testing::ValuesIn(FailCases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
