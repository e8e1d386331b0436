// The 256-bucket hash map: chains, look-ups, the zero value of Get and the
// enumeration order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dhashmap.h"

namespace {

// The key is its own hash, so tests choose buckets directly.
struct IdentityHash {
    static int32_t Get(int32_t key) { return key; }
};
using TIntMap = THashMap<int32_t, int32_t, IdentityHash>;

// Walks one bucket's chain from its head through Next, giving the keys in chain order.
std::vector<int32_t> ChainKeys(const TIntMap& m, int32_t bucket) {
    std::vector<int32_t> keys;
    for (auto* n = m.Bucket(bucket); n; n = n->Next)
        keys.push_back(n->Key);
    return keys;
}

TEST(HashMap, BucketIsTheHashModTheBucketCountTakenNonNegative) {
    EXPECT_EQ(TIntMap::BucketOf(5), 5);
    EXPECT_EQ(TIntMap::BucketOf(256 + 5), 5);
    // Negative hashes wrap into 0..255: -1 goes to 255, and both -256 and INT32_MIN go to 0.
    EXPECT_EQ(TIntMap::BucketOf(-1), 255);
    EXPECT_EQ(TIntMap::BucketOf(-256), 0);
    EXPECT_EQ(TIntMap::BucketOf(INT32_MIN), 0);
}

TEST(HashMap, AddPutsNewNodesAtTheHeadAndFindTakesTheFirst) {
    TIntMap m;
    m.Init();
    m.Add(3, 30);
    m.Add(259, 2590);
    m.Add(3, 31); // no check for an existing key
    // Each Add pushes onto the head, so bucket 3 reads newest first: 3 (31), 259, 3 (30).
    EXPECT_EQ(ChainKeys(m, 3), (std::vector<int32_t>{3, 259, 3}));
    int32_t* v = nullptr;
    // FindPlace returns the first match from the head, which is the newer value 31.
    ASSERT_TRUE(m.FindPlace(3, v));
    EXPECT_EQ(*v, 31);
    ASSERT_TRUE(m.FindPlace(259, v));
    EXPECT_EQ(*v, 2590);
    EXPECT_FALSE(m.FindPlace(515, v));
}

TEST(HashMap, GetOfAMissingKeyAddsAZeroValueForTheCallerToFill) {
    TIntMap m;
    m.Init();
    int32_t* v = nullptr;
    // A missing key makes Get return false, but it still adds a node holding zero and hands back
    // that node's address.
    EXPECT_FALSE(m.Get(7, v));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, 0);
    *v = 70;
    int32_t* again = nullptr;
    EXPECT_TRUE(m.Get(7, again));
    // The second Get finds that same node.
    EXPECT_EQ(again, v);
    EXPECT_EQ(*again, 70);
}

TEST(HashMap, EnumerationVisitsBucketsInOrderEachChainFromItsHead) {
    TIntMap m;
    m.Init();
    for (int32_t k : {300, 2, 44, 255, 556, 0})
        m.Add(k, k * 10);
    std::vector<int32_t> seen;
    for (auto& node : m)
        seen.push_back(node.Key);
    // bucket 0: 0; bucket 2: 2; bucket 44: 556 (head), 44, 300; bucket 255: 255
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 2, 556, 44, 300, 255}));
    // The enumerator visits the same six nodes, and once past the end MoveNext keeps returning
    // false.
    auto e = m.GetEnumerator();
    int count = 0;
    while (e.MoveNext())
        ++count;
    EXPECT_EQ(count, 6);
    EXPECT_FALSE(e.MoveNext());
}

TEST(HashMap, ClearEmptiesEveryBucketAndTheMapIsReusable) {
    TIntMap m;
    m.Init();
    for (int32_t k = 0; k < 1000; ++k)
        m.Add(k, k);
    // Clear empties every bucket: nothing is found and begin equals end, yet Add works again
    // without another Init.
    m.Clear();
    int32_t* v = nullptr;
    EXPECT_FALSE(m.FindPlace(5, v));
    EXPECT_FALSE(m.begin() != m.end());
    m.Add(5, 50);
    ASSERT_TRUE(m.FindPlace(5, v));
    EXPECT_EQ(*v, 50);
}

} // namespace
