// ui/id.h: element ids. An id is derived from a key and the id of the nearest id-bearing
// ancestor; every id computed outside the tree (motion tracks, look-ups by key) uses these
// same procedures so that views and the toolkit agree.
#pragma once
#include <cstdint>
#include <string_view>

namespace ui {

constexpr uint64_t id_golden = 0x9e3779b97f4a7c15ull;

// FNV-1a 64 over the code points of the text (an invalid byte counts as U+FFFD); for ASCII
// text this equals byte-wise FNV-1a.
uint64_t element_key_hash(std::string_view text);

// The SplitMix64 finaliser; it maps only 0 to 0.
constexpr uint64_t id_mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

// Never 0: an id of 0 means "no element".
constexpr uint64_t id_nonzero(uint64_t x) { return x == 0 ? 1 : id_mix(x); }

// The parent id of every element without an id-bearing ancestor.
uint64_t id_root_seed();

// The id of `key` under the id-bearing ancestor `parent_id`; 0 stands for the root seed.
uint64_t id_derive(uint64_t parent_id, std::string_view key);
// The same from the key's element_key_hash, for a builder that keeps its items' key hashes
// between frames.
uint64_t id_derive_hashed(uint64_t parent_id, uint64_t key_hash);

}  // namespace ui
