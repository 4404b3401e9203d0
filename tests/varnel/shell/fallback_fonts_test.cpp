// tests/varnel/shell/fallback_fonts_test.cpp: the system fallback fonts - the fixed list's first
// file, and for what it lacks the file fontconfig names - under a font configuration of the
// test's own (FONTCONFIG_FILE) that knows one font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/fs.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/shell/fallback_fonts.h"

namespace {

using namespace varnel;

constexpr const char* system_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char32_t alef = U'\u05D0';            // DejaVu Sans has it, IBM Plex Sans does not
constexpr char32_t unassigned = U'\U0010FFFD';  // no font has it

TEST(Fallback_Fonts, TheFixedFileThenFontconfigsForWhatItLacks) {
    std::string bytes;
    if (base::read_entire_file(system_font, &bytes) != 0) GTEST_SKIP() << "no " << system_font;
    store_tree::Tree tree;
    tree.file("fonts/DejaVuSans.ttf", bytes);
    tree.folder("cache");
    tree.file("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + tree.path("fonts") + "</dir><cachedir>" +
                                tree.path("cache") + "</cachedir></fontconfig>\n");
    const char* kept = std::getenv("FONTCONFIG_FILE");
    const std::string before = kept ? kept : "";
    setenv("FONTCONFIG_FILE", tree.path("fonts.conf").c_str(), 1);

    const std::string known = tree.path("fonts/DejaVuSans.ttf");
    const std::string plex = VARNEL_SOURCE_DIR "/.cache/fonts/IBMPlexSans_400Regular.ttf";
    struct Case {
        const char* name;
        std::vector<std::string> fixed;
        std::vector<char32_t> samples;
        std::vector<std::string> chosen;
    };
    const Case cases[] = {
        {"no fixed file: the font fontconfig knows for the character", {tree.path("missing.ttf")}, {alef}, {known}},
        {"a fixed file without the character: fontconfig's beside it", {tree.path("missing.ttf"), plex}, {alef}, {plex, known}},
        {"a fixed file with the character: nothing more", {known, plex}, {alef}, {known}},
        {"a character no font has: not fontconfig's best guess", {plex}, {unassigned, alef, alef}, {plex, known}},
        {"nothing found at all", {}, {unassigned}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(fallback_font_files(c.fixed, c.samples), c.chosen) << c.name;

    if (kept)
        setenv("FONTCONFIG_FILE", before.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
}

}  // namespace
