// A fixed 256-bucket hash map with chained nodes. H::Get(key) gives the 32-bit
// hash; a key's bucket is that hash mod 256, taken non-negative. Values live in
// their nodes, so a reference to one stays valid until Clear.
#pragma once

#include <cstdint>

template <class K, class V, class H> class THashMap {
public:
    static constexpr int32_t BUCKETS = 256;

    struct TNode {
        K Key;
        V Value;
        TNode* Next;
    };

    THashMap() = default;
    ~THashMap() { Clear(); }
    THashMap(const THashMap&) = delete;
    THashMap& operator=(const THashMap&) = delete;

    // All buckets empty (nodes held so far are released).
    void Init() { Clear(); }

    void Clear() {
        for (TNode*& b : FBuckets) {
            while (b) {
                TNode* next = b->Next;
                delete b;
                b = next;
            }
        }
    }

    static int32_t BucketOf(const K& key) {
        return int32_t(uint32_t(H::Get(key)) & uint32_t(BUCKETS - 1));
    }

    // A new node at the head of the key's chain; an existing key is not looked for.
    V& Add(const K& key, const V& value) {
        TNode*& head = FBuckets[BucketOf(key)];
        head = new TNode{key, value, head};
        return head->Value;
    }

    // The first node of the key's chain whose key equals key.
    bool FindPlace(const K& key, V*& ref) {
        for (TNode* n = FBuckets[BucketOf(key)]; n; n = n->Next) {
            if (n->Key == key) {
                ref = &n->Value;
                return true;
            }
        }
        return false;
    }

    // FindPlace; a missing key is added with a zero value for the caller to fill
    // in, and the answer is false.
    bool Get(const K& key, V*& ref) {
        if (FindPlace(key, ref))
            return true;
        ref = &Add(key, V{});
        return false;
    }

    // Exchanges the contents of two maps.
    void Swap(THashMap& other) {
        for (int32_t i = 0; i < BUCKETS; ++i) {
            TNode* t = FBuckets[i];
            FBuckets[i] = other.FBuckets[i];
            other.FBuckets[i] = t;
        }
    }

    const TNode* Bucket(int32_t index) const { return FBuckets[index]; }

    // Visits buckets 0 to 255 in order, each chain from its head.
    struct TEnumerator {
        const THashMap* Map = nullptr;
        int32_t Index = -1;
        TNode* Current = nullptr;

        bool MoveNext() {
            if (Current)
                Current = Current->Next;
            while (!Current && ++Index < BUCKETS)
                Current = Map->FBuckets[Index];
            return Current != nullptr;
        }
    };
    TEnumerator GetEnumerator() const { return TEnumerator{this, -1, nullptr}; }

    struct iterator {
        TEnumerator E;
        TNode& operator*() const { return *E.Current; }
        iterator& operator++() {
            E.MoveNext();
            return *this;
        }
        bool operator!=(const iterator& o) const { return E.Current != o.E.Current; }
    };
    iterator begin() const {
        iterator it{GetEnumerator()};
        it.E.MoveNext();
        return it;
    }
    iterator end() const { return iterator{TEnumerator{this, BUCKETS, nullptr}}; }

private:
    TNode* FBuckets[BUCKETS] = {};
};
