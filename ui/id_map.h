// ui/id_map.h: a flat hash map from 64-bit ids to values (open addressing, linear probing,
// backward-shift deletion). Used for the id table, which is refilled every frame without
// allocating, and for the persistent per-id maps of the context. Values move when the
// table grows: keep values that others point to behind a std::unique_ptr.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace ui {

template <typename V>
class Id_Map {
public:
    struct Slot {
        uint64_t key = 0;  // 0: empty (the key 0 itself lives in zero_)
        V value{};
    };

    size_t size() const { return count_ + (has_zero_ ? 1 : 0); }
    bool empty() const { return size() == 0; }

    V* find(uint64_t key) {
        if (key == 0) return has_zero_ ? &zero_.value : nullptr;
        if (slots_.empty()) return nullptr;
        for (size_t i = index(key);; i = (i + 1) & mask()) {
            Slot& s = slots_[i];
            if (s.key == key) return &s.value;
            if (s.key == 0) return nullptr;
        }
    }
    const V* find(uint64_t key) const { return const_cast<Id_Map*>(this)->find(key); }
    bool contains(uint64_t key) const { return find(key) != nullptr; }

    // The value of `key`, value-initialised when new; `inserted` tells which.
    V& get_or_insert(uint64_t key, bool* inserted = nullptr) {
        if (key == 0) {
            if (inserted) *inserted = !has_zero_;
            if (!has_zero_) {
                has_zero_ = true;
                zero_.value = V{};
            }
            return zero_.value;
        }
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        for (size_t i = index(key);; i = (i + 1) & mask()) {
            Slot& s = slots_[i];
            if (s.key == key) {
                if (inserted) *inserted = false;
                return s.value;
            }
            if (s.key == 0) {
                s.key = key;
                s.value = V{};
                count_++;
                if (inserted) *inserted = true;
                return s.value;
            }
        }
    }

    bool erase(uint64_t key) {
        if (key == 0) {
            if (!has_zero_) return false;
            has_zero_ = false;
            zero_.value = V{};
            return true;
        }
        if (slots_.empty()) return false;
        size_t i = index(key);
        for (;; i = (i + 1) & mask()) {
            if (slots_[i].key == key) break;
            if (slots_[i].key == 0) return false;
        }
        // Backward shift: pull later members of the probe run into the hole.
        size_t hole = i;
        for (size_t j = (hole + 1) & mask(); slots_[j].key != 0; j = (j + 1) & mask()) {
            const size_t home = index(slots_[j].key);
            const bool between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (between) continue;
            slots_[hole].key = slots_[j].key;
            slots_[hole].value = std::move(slots_[j].value);
            hole = j;
        }
        slots_[hole].key = 0;
        slots_[hole].value = V{};
        count_--;
        return true;
    }

    // Empties the map; its storage stays for reuse.
    void clear() {
        if (count_) {
            for (Slot& s : slots_) {
                if (s.key) {
                    s.key = 0;
                    s.value = V{};
                }
            }
        }
        count_ = 0;
        has_zero_ = false;
        zero_.value = V{};
    }

    // Calls f(key, value) for every entry; f must not insert or erase.
    template <typename F>
    void for_each(F&& f) {
        if (has_zero_) f(uint64_t(0), zero_.value);
        for (Slot& s : slots_)
            if (s.key) f(s.key, s.value);
    }

    // Removes every entry for which pred(key, value) is true; returns how many.
    template <typename P>
    size_t erase_if(P&& pred) {
        std::vector<uint64_t> doomed;
        for_each([&](uint64_t k, V& v) {
            if (pred(k, v)) doomed.push_back(k);
        });
        for (uint64_t k : doomed) erase(k);
        return doomed.size();
    }

private:
    size_t mask() const { return slots_.size() - 1; }
    size_t index(uint64_t key) const {
        // Ids are already well mixed; fold the high half in for keys that are not.
        return size_t(key ^ (key >> 32)) & mask();
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.clear();
        slots_.resize(old.empty() ? 64 : old.size() * 2);
        count_ = 0;
        for (Slot& s : old) {
            if (!s.key) continue;
            get_or_insert(s.key) = std::move(s.value);
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
    bool has_zero_ = false;
    Slot zero_;
};

}  // namespace ui
