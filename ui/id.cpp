// ui/id.cpp: the key hash and the id derivation.
#include "ui/id.h"

#include "base/fnv.h"
#include "base/utf8.h"

namespace ui {

// Hashes key text by code point and mixes it with a parent id into a nonzero element id; the
// string form of the derivation only hashes its key and calls the hashed form, so both agree.
uint64_t element_key_hash(std::string_view text) {
    uint64_t h = base::fnv_basis;
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            h = (h ^ c) * base::fnv_prime;
            i++;
            continue;
        }
        base::Decoded d = base::utf8_decode(text, i);
        h = (h ^ uint64_t(d.code)) * base::fnv_prime;
        i += size_t(d.width);
    }
    return h;
}

uint64_t id_root_seed() {
    static const uint64_t seed = id_nonzero(element_key_hash("ostrel-root") + id_golden);
    return seed;
}

uint64_t id_derive(uint64_t parent_id, std::string_view key) { return id_derive_hashed(parent_id, element_key_hash(key)); }

uint64_t id_derive_hashed(uint64_t parent_id, uint64_t key_hash) {
    // Parent 0 and the root seed itself therefore give the same id for a key.
    const uint64_t p = parent_id ? parent_id : id_root_seed();
    return id_nonzero(p ^ (key_hash + id_golden + (p << 6) + (p >> 2)));
}

}  // namespace ui
