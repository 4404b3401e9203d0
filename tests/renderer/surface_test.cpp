// tests/renderer/surface_test.cpp: surface limits and generations, and the BMP snapshot
// writer against a byte-exact fixture, its refusals and its failure behaviour.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/fs.h"
#include "support.h"

namespace {

using namespace renderer;

struct Size_Case {
    int64_t w, h;
    bool ok;
};
constexpr Size_Case size_cases[] = {
    {0, 10, false}, {10, 0, false}, {-1, 5, false}, {32769, 10, false}, {10, 32769, false},
    {32768, 1, true}, {1, 1, true},
};

TEST(Surface, SizeLimitsAndPitch) {
    for (const Size_Case& c : size_cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        auto s = rtest::make_surface(c.w, c.h);
        ASSERT_EQ(s != nullptr, c.ok);
        if (!s) continue;
        EXPECT_EQ(s->pitch, c.w * 4);
        EXPECT_NE(s->pixels, nullptr);
        EXPECT_EQ(s->pixels, s->storage);
        EXPECT_EQ(rtest::pixel(*s, c.w - 1, c.h - 1), 0u);
    }
}

TEST(Surface, GenerationsAreUniqueEvenAtAReusedAddress) {
    Surface* a = surface_create(4, 4);
    const uint64_t first = a->generation;
    Surface* b = surface_create(4, 4);
    EXPECT_EQ(b->generation, first + 1);
    surface_destroy(a);
    Surface* c = surface_create(4, 4);  // may well land where a was
    EXPECT_GT(c->generation, b->generation);
    surface_destroy(b);
    surface_destroy(c);
    surface_destroy(nullptr);
}

std::string temp_folder() {
    char pattern[] = "/tmp/renderer-bmp-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

TEST(Surface, BmpMatchesTheFixtureByteForByte) {
    auto s = rtest::make_surface(2, 1);
    s->pixels[0] = 0xff102030;  // opaque, red 0x10, green 0x20, blue 0x30
    s->pixels[1] = 0x80000000;  // black at half alpha
    const std::string dir = temp_folder();
    const std::string path = dir + "/two.bmp";
    ASSERT_EQ(surface_save_bmp(s.get(), path), 0);
    std::string written, expected;
    ASSERT_EQ(base::read_entire_file(path, &written), 0);
    ASSERT_EQ(base::read_entire_file(std::string(VARNEL_FIXTURES) + "/renderer/two-pixels.bmp", &expected), 0);
    EXPECT_EQ(written, expected);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777 & ~0022u, 0644u & ~0022u);
    EXPECT_FALSE(base::path_exists(path + ".tmp"));
    base::remove_tree(dir);
}

TEST(Surface, FreshSurfaceSavesZeroPixels) {
    auto s = rtest::make_surface(3, 2);
    const std::string dir = temp_folder();
    ASSERT_EQ(surface_save_bmp(s.get(), dir + "/zero.bmp"), 0);
    std::string written;
    ASSERT_EQ(base::read_entire_file(dir + "/zero.bmp", &written), 0);
    ASSERT_EQ(written.size(), 54u + 3 * 2 * 4);
    EXPECT_EQ(written.substr(54), std::string(24, '\0'));
    base::remove_tree(dir);
}

TEST(Surface, BmpRefusalsAndFailures) {
    const std::string dir = temp_folder();
    auto s = rtest::make_surface(2, 2);

    // A missing folder is a clear error.
    EXPECT_EQ(surface_save_bmp(s.get(), dir + "/no/such/folder/a.bmp"), ENOENT);

    // Size fields that would overflow 32 bits are refused before any pixel is read.
    uint32_t one = 0;
    Surface huge{&one, 32768, 32768, 32768 * 4, 1, &one};
    EXPECT_EQ(surface_save_bmp(&huge, dir + "/huge.bmp"), EFBIG);
    EXPECT_FALSE(base::path_exists(dir + "/huge.bmp"));

    // Nothing to write.
    Surface empty{};
    EXPECT_EQ(surface_save_bmp(&empty, dir + "/e.bmp"), EINVAL);
    EXPECT_EQ(surface_save_bmp(nullptr, dir + "/e.bmp"), EINVAL);

    // A failed write (here: the target is a folder) leaves neither a partial file nor the
    // temporary behind, and the folder is untouched.
    ASSERT_EQ(base::make_folder(dir + "/taken"), 0);
    EXPECT_NE(surface_save_bmp(s.get(), dir + "/taken"), 0);
    EXPECT_TRUE(base::is_folder(dir + "/taken"));
    EXPECT_FALSE(base::path_exists(dir + "/taken.tmp"));
    base::remove_tree(dir);
}

}  // namespace
