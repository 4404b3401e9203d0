// tests/varnel/shell/fallback_x_test.cpp: the window draws what the built-in faces lack from the
// desktop's fonts as fontconfig knows them: a Chinese title in the bold face of a CJK family
// and emoji from a colour emoji font, under a font configuration of the test's own
// (FONTCONFIG_FILE). Skipped where those fonts are not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "base/fs.h"
#include "base/path.h"
#include "tests/varnel/store/store_tree.h"

#include "tests/varnel/shell/window_test.h"

namespace {

constexpr const char* cjk_regular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* cjk_bold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
constexpr const char* emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

class Fallback_Window : public shell_test::Window_Test {
protected:
    // A fontconfig file that knows the fonts linked into the folder `name`, and its settled picture
    // of the tree's one task.
    std::vector<uint32_t> picture_with(const std::string& name, const std::vector<std::string>& fonts) {
        tree.folder(name + "/fonts");
        tree.folder(name + "/cache");
        for (const std::string& font : fonts)
            EXPECT_EQ(::symlink(font.c_str(), tree.path(name + "/fonts/" + std::string(base::path_base(font))).c_str()), 0);
        tree.file(name + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + tree.path(name + "/fonts") +
                                            "</dir><cachedir>" + tree.path(name + "/cache") + "</cachedir></fontconfig>\n");
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(open_window({.env = {{"FONTCONFIG_FILE", tree.path(name + "/fonts.conf")}}}));
        if (d && w) {
            EXPECT_TRUE(shell_test::x_window_settle(d, w, &pixels, 30000));
        }
        close_window();
        return pixels;
    }
};

// The title stands in the list's row and in the preview's heading, both bold faces; the body
// in the regular face. Without the emoji font and the bold CJK face (the fixed font file still
// draws the regular CJK glyphs) the same window is drawn otherwise.
TEST_F(Fallback_Window, ChineseBoldAndEmojiTitlesAreDrawnFromTheDesktopsFonts) {
    for (const char* font : {cjk_regular, cjk_bold, emoji})
        if (!base::is_regular_file(font)) GTEST_SKIP() << "no " << font;
    tree.file("home/proj/docs/tasks/0001-fonts.md",
              store_tree::task_text(1, "\u4E2D\u6587\u6807\u9898 \U0001F4E6\U0001F525", "todo", {}, "\u6B63\u6587 Body.\n"));
    tree.file("config/varnel/settings.json", "{\"view_mode\": \"list\", \"update_check_disabled\": true}");
    const std::vector<uint32_t> bare = picture_with("bare", {});
    const std::vector<uint32_t> known = picture_with("known", {cjk_regular, cjk_bold, emoji});
    ASSERT_FALSE(bare.empty());
    ASSERT_EQ(bare.size(), known.size());
    EXPECT_NE(bare, known);
}

}  // namespace
