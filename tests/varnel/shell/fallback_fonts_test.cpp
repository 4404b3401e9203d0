// tests/varnel/shell/fallback_fonts_test.cpp: the system fallback faces found for the characters
// a text misses - the fixed list's first file when it has them, then fontconfig's sorted
// fonts, each with its family's bold face - under a font configuration of the test's own
// (FONTCONFIG_FILE) that knows only the fonts the test puts in its folder; and the window's
// worker that hands them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/path.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/shell/fallback_fonts.h"

namespace {

using namespace varnel;

constexpr const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* dejavu_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* symbola = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
constexpr char32_t alef = U'\u05D0';            // DejaVu Sans has it, IBM Plex Sans does not
constexpr char32_t package = U'\U0001F4E6';     // Symbola has it, DejaVu Sans does not
constexpr char32_t unassigned = U'\U0010FFFD';  // no font has it

// A folder of fonts and a fontconfig file that knows only them, in force while it lives.
struct Font_Config {
    store_tree::Tree tree;
    std::string kept;
    bool had = false;
    explicit Font_Config(const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            std::string bytes;
            if (base::read_entire_file(file, &bytes) == 0) tree.file("fonts/" + std::string(base::path_base(file)), bytes);
        }
        tree.folder("cache");
        tree.file("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + tree.path("fonts") + "</dir><cachedir>" +
                                    tree.path("cache") + "</cachedir></fontconfig>\n");
        if (const char* before = std::getenv("FONTCONFIG_FILE")) kept = before, had = true;
        setenv("FONTCONFIG_FILE", tree.path("fonts.conf").c_str(), 1);
    }
    ~Font_Config() {
        if (had) setenv("FONTCONFIG_FILE", kept.c_str(), 1);
        else unsetenv("FONTCONFIG_FILE");
    }
    std::string font(const char* file) const { return tree.path("fonts/" + std::string(base::path_base(file))); }
};

TEST(Fallback_Fonts, TheFixedFileThenFontconfigsSortedFontsForWhatIsMissing) {
    if (!base::is_regular_file(dejavu) || !base::is_regular_file(dejavu_bold)) GTEST_SKIP() << "no " << dejavu;
    Font_Config fonts({dejavu, dejavu_bold});
    const std::string known = fonts.font(dejavu), bold = fonts.font(dejavu_bold);
    const std::string plex = VARNEL_SOURCE_DIR "/.cache/fonts/IBMPlexSans_400Regular.ttf";
    const Fallback_Face dejavu_face{known, 0, bold, 0};
    struct Case {
        const char* name;
        std::vector<std::string> fixed;
        std::vector<char32_t> missing;
        std::vector<Fallback_Face> found;
    };
    const Case cases[] = {
        {"no fixed file: fontconfig's font that has it, with its bold face", {fonts.tree.path("missing.ttf")}, {alef}, {dejavu_face}},
        {"a fixed file without the character: fontconfig's only", {fonts.tree.path("missing.ttf"), plex}, {alef}, {dejavu_face}},
        {"a fixed file with the character: it first, nothing more", {known, plex}, {alef}, {dejavu_face}},
        {"a character no font has: not fontconfig's best guess", {plex}, {unassigned, alef, alef}, {dejavu_face}},
        {"nothing found at all", {}, {unassigned}, {}},
    };
    for (const Case& c : cases) {
        Fallback_Finder finder(c.fixed);
        EXPECT_EQ(finder.find(c.missing), c.found) << c.name;
        // A face is given once: the renderer has it from then on.
        EXPECT_TRUE(finder.find(c.missing).empty()) << c.name;
    }
}

TEST(Fallback_Fonts, EachMissingCharacterFromTheFirstFontThatHasItAndTheFilesMapped) {
    if (!base::is_regular_file(dejavu) || !base::is_regular_file(symbola)) GTEST_SKIP() << "no " << symbola;
    Font_Config fonts({dejavu, symbola});
    Fallback_Finder finder(std::span<const std::string>{});
    // No font has both: each from the font that has it, in fontconfig's order.
    const std::vector<Fallback_Face> found = finder.find(std::vector<char32_t>{alef, package});
    ASSERT_EQ(found.size(), 2u) << (found.empty() ? "" : found[0].file);
    EXPECT_EQ(found[0].file, fonts.font(dejavu));
    EXPECT_EQ(found[1].file, fonts.font(symbola));
    EXPECT_TRUE(found[1].bold_file.empty());  // Symbola has no bold face
    const std::vector<renderer::Fallback_Font> mapped = finder.map(found);
    ASSERT_EQ(mapped.size(), 2u);
    std::string bytes;
    ASSERT_EQ(base::read_entire_file(symbola, &bytes), 0);
    ASSERT_EQ(mapped[1].data.size(), bytes.size());
    EXPECT_TRUE(std::equal(mapped[1].data.begin(), mapped[1].data.end(), bytes.begin(),
                           [](uint8_t a, char b) { return a == uint8_t(b); }));
}

TEST(Fallback_Fonts, TheWorkerWakesWithWhatItFound) {
    if (!base::is_regular_file(dejavu)) GTEST_SKIP() << "no " << dejavu;
    Font_Config fonts({dejavu});
    std::mutex lock;
    std::condition_variable woken;
    int wakes = 0;
    Fallback_Worker worker(
        [&] {
            std::lock_guard hold(lock);
            wakes++;
            woken.notify_all();
        },
        {});
    const char32_t missing[] = {alef};
    worker.ask(missing);
    {
        std::unique_lock hold(lock);
        ASSERT_TRUE(woken.wait_for(hold, std::chrono::seconds(30), [&] { return wakes > 0; }));
    }
    const std::vector<renderer::Fallback_Font> ready = worker.take();
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_FALSE(ready[0].data.empty());
    EXPECT_TRUE(worker.take().empty());
    // Nothing more to find: the worker stays quiet, and it stops at once.
    const char32_t none[] = {unassigned};
    worker.ask(none);
    worker.stop();
    EXPECT_EQ(wakes, 1);
}

}  // namespace
