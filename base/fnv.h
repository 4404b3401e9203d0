// base/fnv.h: 64-bit FNV-1a, the one hash of the program (ids, tile hashes, caches, the
// folder watch signature) but for the renderer's command hash, which reads words
// (renderer/command.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

constexpr uint64_t fnv_basis = 0xcbf29ce484222325ull;
constexpr uint64_t fnv_prime = 0x100000001b3ull;

constexpr uint64_t fnv1a(const void* data, size_t size, uint64_t hash = fnv_basis) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; i++) {
        hash ^= p[i];
        hash *= fnv_prime;
    }
    return hash;
}

constexpr uint64_t fnv1a(std::string_view text, uint64_t hash = fnv_basis) {
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= fnv_prime;
    }
    return hash;
}

// Hashes the bytes of a trivially copyable value in memory order (little-endian here).
template <typename T>
uint64_t fnv1a_value(const T& value, uint64_t hash = fnv_basis) {
    return fnv1a(&value, sizeof value, hash);
}

}  // namespace base
