// base/flags.h: a small set of enumeration values as a bit mask (element flags, modifier
// keys, scroll axes, editing options).
#pragma once
#include <cstdint>
#include <initializer_list>

namespace base {

template <typename E>
struct Set {
    uint32_t bits = 0;

    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> items) {
        for (E e : items) bits |= bit(e);
    }
    static constexpr uint32_t bit(E e) { return uint32_t(1) << uint32_t(e); }
    static constexpr Set from_bits(uint32_t b) {
        Set s;
        s.bits = b;
        return s;
    }

    constexpr bool has(E e) const { return (bits & bit(e)) != 0; }
    constexpr bool empty() const { return bits == 0; }
    constexpr Set& add(E e) {
        bits |= bit(e);
        return *this;
    }
    constexpr Set& remove(E e) {
        bits &= ~bit(e);
        return *this;
    }
    constexpr Set with(E e) const { return from_bits(bits | bit(e)); }
    constexpr Set without(E e) const { return from_bits(bits & ~bit(e)); }
    constexpr bool operator==(const Set&) const = default;
};

}  // namespace base
