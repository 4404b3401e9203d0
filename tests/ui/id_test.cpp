// tests/ui/id_test.cpp: element ids from keys, duplicate ids and unique keys from data.
#include <gtest/gtest.h>

#include "base/fnv.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

// The derivation written out once more, independently of the code under test.
uint64_t mix(uint64_t x) {
    // Both the shift steps and the multiplications by odd numbers can be undone modulo 2^64, so
    // different inputs stay different and only 0 gives 0.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}
// Id 0 belongs to the root and to keyless elements, so a keyed element must not get it; a 0
// becomes 1 instead.
uint64_t nz(uint64_t x) { return x ? mix(x) : 1; }
// p is the parent's id, or root_seed at the top level. The shifted copies of p treat it
// differently from the key's hash, so the two cannot simply be swapped.
uint64_t child(uint64_t p, std::string_view key) {
    return nz(p ^ (base::fnv1a(key) + 0x9e3779b97f4a7c15ull + (p << 6) + (p >> 2)));
}
const uint64_t root_seed = nz(base::fnv1a("ostrel-root") + 0x9e3779b97f4a7c15ull);

TEST(Ids, KeyHashOverCodePoints) {
    EXPECT_EQ(element_key_hash("abc"), 0xe71fa2190541574bull);
    EXPECT_EQ(element_key_hash(""), base::fnv_basis);
    // U+00E9 is mixed as the one code point 0xE9, not as its two UTF-8 bytes.
    EXPECT_EQ(element_key_hash("\xC3\xA9"), base::fnv1a("\xE9"));
    EXPECT_NE(element_key_hash("\xC3\xA9"), base::fnv1a("\xC3\xA9"));
    // Every byte of an invalid sequence counts as U+FFFD.
    const uint64_t fffd = (base::fnv_basis ^ 0xFFFD) * base::fnv_prime;
    EXPECT_EQ(element_key_hash("\xFF"), fffd);
    // These are the first two bytes of a three-byte sequence, so U+FFFD goes in twice.
    EXPECT_EQ(element_key_hash("\xE2\x82"), (fffd ^ 0xFFFD) * base::fnv_prime);
}

TEST(Ids, DerivationFollowsTheKeyedAncestors) {
    EXPECT_EQ(id_root_seed(), root_seed);
    EXPECT_EQ(id_derive(0, "list"), child(root_seed, "list"));
    ui_test::Fixture f;
    uint64_t list = 0, row_a = 0, row_b = 0, label = 0, other_label = 0;
    f.step([&](Context* ctx) {
        Element* l = element_make(ctx, ctx->root, "list");
        Element* keyless = element_make(ctx, l, "");
        Element* a = element_make(ctx, keyless, "row");  // through a keyless element
        Element* b = element_make(ctx, ctx->root, "other");
        list = l->id;
        row_a = a->id;
        row_b = element_make(ctx, b, "row")->id;  // same key, other parent
        label = element_make(ctx, a, "label")->id;
        other_label = element_make(ctx, element_make(ctx, ctx->root, "x"), "label")->id;
        EXPECT_EQ(keyless->id, 0u);
        EXPECT_EQ(keyless->state, nullptr);
        EXPECT_EQ(ctx->root->id, 0u);
    });
    EXPECT_EQ(list, child(root_seed, "list"));
    // The keyless element in between leaves no trace: the row derives straight from the list.
    EXPECT_EQ(row_a, child(list, "row"));
    EXPECT_NE(row_a, row_b);
    EXPECT_EQ(label, child(row_a, "label"));
    EXPECT_NE(label, other_label);
    EXPECT_EQ(ui_test::id_path({"list", "row", "label"}), label);
}

TEST(IdsDeathTest, DuplicateFixedKeyStopsNamingTheKey) {
    // In this style the child process starts the test binary afresh instead of going on from a
    // fork, which matters once threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Context ctx;
            context_init(&ctx, nullptr);
            context_begin_frame(&ctx, {0, 100, 0, 100}, {}, 0);
            element_make(&ctx, ctx.root, "settings-dialog");
            element_make(&ctx, ctx.root, "settings-dialog");
        },
        "duplicate element id for key \"settings-dialog\" in the same build");
}

TEST(Ids, KeysFromDataAreMadeUniqueAndStable) {
    // Two tasks with the same name: the second gets "#2", in every frame.
    ui_test::Fixture f;
    std::vector<uint64_t> first, second;
    // Both rounds use one fixture, so the second is a later frame of the same context and would
    // show any numbering carried over from the first.
    for (auto* ids : {&first, &second}) {
        f.step([&](Context* ctx) {
            Element* list = element_make(ctx, ctx->root, "list");
            // The order fixes the keys: "task-a", "task-b", "task-a#2", "task-a#3". The name in
            // between does not affect the count.
            for (std::string_view name : {"task-a", "task-b", "task-a", "task-a"}) {
                Element* e = element_make(ctx, list, element_unique_key(list, name));
                ids->push_back(e->id);
            }
        });
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0], ui_test::id_path({"list", "task-a"}));
    EXPECT_EQ(first[2], ui_test::id_path({"list", "task-a#2"}));
    EXPECT_EQ(first[3], ui_test::id_path({"list", "task-a#3"}));
    EXPECT_EQ(first[1], ui_test::id_path({"list", "task-b"}));
}

}  // namespace
