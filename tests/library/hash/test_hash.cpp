// Jenkins' one-at-a-time hash and the string hash of the resource table.
#include <gtest/gtest.h>

#include <string>

#include "dhash.h"
#include "dhashmap.h"

namespace {

TEST(HashJenkins, KnownValues) {
    struct Case {
        std::string bytes;
        uint32_t want;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 0xCA2E9442u},
        {"The quick brown fox jumps over the lazy dog", 0x519E91F5u},
        // Bytes are unsigned: a high byte must not be sign-extended.
        {std::string("\xff\x00\x80", 3), 0xFB9575FCu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashJenkins(c.bytes.data(), c.bytes.size()), c.want) << c.bytes;
}

TEST(StringHash, FirstFourCharactersLengthAndForLongKeysTheLastFour) {
    struct Case {
        const char* key;
        int32_t want;
    };
    const Case cases[] = {
        {"", 0},          {"abcd", 550},             // ((((a*2)^b)*2^c)*2^d) ^ 4
        {"abcdXYZ", 549},                            // only the length differs from "abcd..."
        {"tex.tga", 749}, {"textures/a.tga", 11247}, // longer than 8: ".tga" folded in as well
    };
    for (const Case& c : cases)
        EXPECT_EQ(TStringHash::Get(c.key), c.want) << c.key;
}

TEST(StringHash, ShortKeysDifferingAfterTheFourthCharacterShareABucket) {
    using TMap = THashMap<std::string, int32_t, TStringHash>;
    TMap m;
    m.Init();
    m.Add("abcdXYZ", 1);
    m.Add("abcdQRS", 2);
    m.Add("abcdQR", 3); // other length: other bucket
    const int32_t b = TMap::BucketOf("abcdXYZ");
    EXPECT_EQ(TMap::BucketOf("abcdQRS"), b);
    EXPECT_NE(TMap::BucketOf("abcdQR"), b);
    int chain = 0;
    for (auto* n = m.Bucket(b); n; n = n->Next)
        ++chain;
    EXPECT_EQ(chain, 2);
    // Keys longer than 8 that differ in their last four characters part.
    EXPECT_NE(TStringHash::Get("abcd12345678"), TStringHash::Get("abcd12340000"));
    // Same bucket, still told apart by the key itself.
    int32_t* v = nullptr;
    ASSERT_TRUE(m.FindPlace("abcdXYZ", v));
    EXPECT_EQ(*v, 1);
    ASSERT_TRUE(m.FindPlace("abcdQRS", v));
    EXPECT_EQ(*v, 2);
    EXPECT_FALSE(m.FindPlace("abcdQRT", v));
}

} // namespace
