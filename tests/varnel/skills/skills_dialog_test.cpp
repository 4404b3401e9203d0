// tests/varnel/skills/skills_dialog_test.cpp: the skills dialog in the headless shell: its
// texts by phase, the destination select with the folder chooser behind "Other folder…", the
// buttons, dismissal, and its picture (target/test-output/skills-dialog*.bmp).
#include <gtest/gtest.h>

#include <stdlib.h>

#include "base/fs.h"
#include "renderer/surface.h"
#include "tests/update/test_server.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/skills/skills_fixture.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/label.h"
#include "ui/select.h"
#include "ui/wrapped_label.h"
#include "varnel/skills/skills.h"

namespace {

using namespace varnel;

// The dialog's elements by key path below "skills-dialog", and a click on one.
struct Dialog_Shell : ::testing::Test {
    shell_test::Shell shell{false};
    // HOME belongs to the whole process, so its value is kept here for TearDown to put back.
    std::string old_home;

    // HOME and the settings path move into the test's tree before discover(), so the skills
    // folders and the saved choice land there and not in the home of whoever runs the tests.
    void SetUp() override {
        if (const char* h = std::getenv("HOME")) old_home = h;
        shell.tree.folder("home");
        ::setenv("HOME", shell.tree.path("home").c_str(), 1);
        shell.app.settings.preferences_path = shell.tree.path("settings.json");
        shell.runner->ui.motion_mode = ui::Motion_Mode::Off;
        shell.discover();
    }
    void TearDown() override { ::setenv("HOME", old_home.c_str(), 1); }

    // Ids are chained: the id of "skills-dialog" under 0 is the parent for the first key, that id
    // the parent for the second, and so on. {"panel", "buttons", "get"} thus takes three steps
    // below the dialog, and a container added or renamed on the way changes the id that is looked
    // up.
    ui::Element* element(std::initializer_list<std::string_view> path) {
        uint64_t id = ui::id_derive(0, "skills-dialog");
        for (std::string_view key : path) id = ui::id_derive(id, key);
        return ui::context_element(&shell.runner->ui, id);
    }
    // The cast is unchecked, so the path must lead to a Wrapped_Label. A missing element reads as
    // "(none)", which lets a test expect that a text is not shown.
    std::string text(std::initializer_list<std::string_view> path) {
        ui::Element* e = element(path);
        if (!e) return "(none)";
        return std::string(static_cast<ui::Wrapped_Label*>(e)->text);
    }
    std::string button_label(std::string_view key) {
        auto* b = static_cast<ui::Button*>(element({"panel", "buttons", key}));
        return b ? std::string(b->label) : "(none)";
    }
    // A missing element also answers false, so the tests that expect an enabled button check its
    // label as well.
    bool disabled(std::initializer_list<std::string_view> path) {
        ui::Element* e = element(path);
        return e && e->flags.has(ui::Element_Flag::Disabled);
    }
    // Queues a move, a press and a release at the middle of the element: with l = 100 and r = 180
    // they land on x = 140. The bounds come from the last layout, so a frame must have shown the
    // element before. The ASSERT ends only this helper, not the test that called it.
    void click(ui::Element* e) {
        ASSERT_NE(e, nullptr);
        ui::Point at{(e->bounds.l + e->bounds.r) / 2, (e->bounds.t + e->bounds.b) / 2};
        for (ui::Input_Event_Kind kind :
             {ui::Input_Event_Kind::Pointer_Move, ui::Input_Event_Kind::Pointer_Down, ui::Input_Event_Kind::Pointer_Up}) {
            ui::Input_Event event;
            event.kind = kind;
            event.position = at;
            shell.runner->input.push_back(event);
        }
        // Two frames, so that a test reading right after the click sees the dialog drawn from the
        // state the click changed.
        shell.frame();
        shell.frame();
    }
    // The dialog open in Ready with the fixture's index.
    void ready() {
        // Puts the index straight into the state instead of downloading it, so the tests that
        // start here need no server.
        skills_test::Pack pack = skills_test::pack_make();
        Skills_State& s = shell.app.skills;
        ASSERT_EQ(skills_index_read(true, pack.index, "h", &s.index), "");
        s.open = true;
        s.phase = Skills_Phase::Ready;
        shell.frame();
        shell.frame();
    }
};

TEST_F(Dialog_Shell, InARunWithoutDownloadsItSaysSoAndOffersToCheckAgain) {
    // The command is queued as the menu would leave it, and the next frame opens the dialog from
    // it; the frame after that has the texts to read.
    shell.app.shell.menu_pending.push_back(Menu_Command::Get_Skills);
    shell.frame();
    EXPECT_TRUE(shell.app.skills.open);
    shell.frame();
    EXPECT_EQ(text({"panel", "error"}), "The skills download is off in this run.");
    // No index was read, so there is no pack to describe and the line is absent, not empty.
    EXPECT_EQ(text({"panel", "source"}), "(none)");
    EXPECT_EQ(button_label("get"), "Check again");
    EXPECT_FALSE(disabled({"panel", "buttons", "get"}));
    // Only the start of the sentence is compared, as the rest names where the skills come from.
    EXPECT_NE(text({"panel", "intro"}).find("Varnel fetches the varnel-* skills from "), std::string::npos);
}

TEST_F(Dialog_Shell, ReadyShowsThePackAndTheAgentsFolders) {
    ready();
    EXPECT_EQ(text({"panel", "source"}), "varnel-skills 0123456 · 2025-03-01 · 2 skills");
    EXPECT_EQ(button_label("get"), "Get skills");
    EXPECT_FALSE(disabled({"panel", "buttons", "get"}));
    auto* select = static_cast<ui::Select*>(element({"panel", "dest", "dest-choice"}));
    ASSERT_NE(select, nullptr);
    // Six agents' folders and, last at index 6, the entry for a folder of the user's own.
    ASSERT_EQ(select->options.size(), 7u);
    EXPECT_EQ(select->options[0], "Claude Code — ~/.claude/skills");
    EXPECT_EQ(select->options[4], "OpenCode — ~/.config/opencode/skills");
    EXPECT_EQ(select->options[6], "Other folder…");

    // A result message alone is enough to turn "Get skills" into "Get again"; no install runs
    // here.
    shell.app.skills.result.message = "Added 2 skills to ~/.claude/skills.";
    shell.frame();
    EXPECT_EQ(button_label("get"), "Get again");
    EXPECT_EQ(text({"panel", "result"}), "Added 2 skills to ~/.claude/skills.");

    // Without HOME the agents' folders are bare and cannot be had.
    ::unsetenv("HOME");
    shell.frame();
    shell.frame();
    // Looked up again after the frames instead of trusting the earlier pointer to still be the
    // element.
    select = static_cast<ui::Select*>(element({"panel", "dest", "dest-choice"}));
    EXPECT_EQ(select->options[1], "Codex — .codex/skills");
    EXPECT_TRUE(disabled({"panel", "buttons", "get"}));
}

TEST_F(Dialog_Shell, OtherFolderOpensTheChooserAndCancellingKeepsTheChoice) {
    ready();
    Skills_State& s = shell.app.skills;
    // A choice other than the first, so that keeping it can be told from falling back to the
    // default.
    s.choice = 2;
    shell.frame();
    // A pick of "Other folder…" without a folder: the chooser runs after the frame.
    ui::Element* select = element({"panel", "dest", "dest-choice"});
    ASSERT_NE(select, nullptr);
    ui::Frame_Event pick;
    // The event the select would emit is sent directly, without opening its list; `number` is the
    // index of the picked option, 6 for "Other folder…".
    pick.id = select->id;
    pick.kind = ui::Frame_Event_Kind::Value_Changed;
    pick.number = 6;
    ui::context_emit(&shell.runner->ui, pick);
    // An empty answer stands for a cancelled chooser. It is set before the frame, because the
    // chooser runs within that call.
    shell.recorder.chooser_answer = "";
    shell.frame();
    EXPECT_EQ(shell.recorder.chooser_titles, std::vector<std::string>{"Choose a skills folder"});
    // The chooser starts in the folder of the current choice, here index 2, so a cancelled pick
    // must not have changed the choice first.
    EXPECT_EQ(shell.recorder.chooser_starts, std::vector<std::string>{shell.tree.path("home/.cursor/skills")});
    EXPECT_EQ(s.choice, 2);

    // "Choose…" and a folder: the seventh option names it and the settings keep it.
    shell.recorder.chooser_answer = shell.tree.path("mine");
    click(element({"panel", "dest", "choose"}));
    EXPECT_EQ(s.choice, skills_choice_custom);
    EXPECT_EQ(s.custom, shell.tree.path("mine"));
    shell.frame();
    auto* chosen = static_cast<ui::Select*>(element({"panel", "dest", "dest-choice"}));
    EXPECT_EQ(chosen->options[6], "Other — " + shell.tree.path("mine"));
    // The settings file holds the choice as its index, so changing the order of the options
    // changes what a saved number means.
    EXPECT_NE(shell.tree.read("settings.json").find("\"skills_dest\": 6"), std::string::npos);
}

TEST_F(Dialog_Shell, CloseAndEscapeCloseTheDialog) {
    ready();
    click(element({"panel", "buttons", "close"}));
    EXPECT_FALSE(shell.app.skills.open);
    EXPECT_EQ(shell.app.skills.phase, Skills_Phase::Closed);

    // Opened a second time, since the close button has just ended the first dialog and Escape
    // needs one to close.
    ready();
    ui::Input_Event escape;
    escape.kind = ui::Input_Event_Kind::Key_Down;
    escape.key = ui::Key::Escape;
    shell.runner->input.push_back(escape);
    shell.frame();
    shell.frame();
    EXPECT_FALSE(shell.app.skills.open);
}

// The whole road through the dialog: opened, the index read, "Get skills" pressed, the pack
// verified and installed into the first agent's folder under HOME.
TEST_F(Dialog_Shell, GetSkillsInstallsThePackFromTheSite) {
    update_test::Test_Server server;
    ASSERT_TRUE(server.ok()) << "the test HTTPS server did not start";
    // Declared after the server, so it is destroyed before the server it refers to.
    update_test::Trust_Server trust(server);
    skills_test::Pack pack = skills_test::pack_make();
    server.file("varnel-skills/index.json", pack.index);
    server.file("varnel-skills/varnel-skills.zip", pack.zip);
    update_test::Waker waker;
    Skills_State& s = shell.app.skills;
    // Downloads are off unless a test asks for them; the wake function and its argument must be in
    // place before skills_open starts the first job.
    s.fetch_enabled = true;
    s.wake = update_test::Waker::wake;
    s.wake_user = &waker;

    skills_open(shell.app);
    shell.frame();
    EXPECT_EQ(text({"panel", "source"}), "Checking " + server.host() + "…");
    EXPECT_TRUE(disabled({"panel", "buttons", "get"}));
    // The waker counts over the whole test: 1 is the index having arrived, 2 further down is the
    // zip.
    ASSERT_TRUE(update_test::wait_until([&] { return waker.wakes.load() == 1; }));
    // The first frame takes the finished download and moves the phase on; the second shows the new
    // phase in the texts.
    shell.frame();
    shell.frame();
    ASSERT_EQ(s.phase, Skills_Phase::Ready) << s.error;
    // The server keeps the zip back until release(). Without this the download could end within
    // the two frames of click(), and the Fetching phase would be gone before it is checked.
    server.hold("varnel-skills/varnel-skills.zip");
    click(element({"panel", "buttons", "get"}));
    EXPECT_EQ(s.phase, Skills_Phase::Fetching);
    EXPECT_EQ(button_label("get"), "Fetching…");
    server.release("varnel-skills/varnel-skills.zip");
    ASSERT_TRUE(update_test::wait_until([&] { return waker.wakes.load() == 2; }));
    shell.frame();
    shell.frame();
    EXPECT_EQ(s.phase, Skills_Phase::Ready);
    EXPECT_EQ(text({"panel", "result"}),
              "Added 2 skills to ~/.claude/skills.\nRestart or reload your agent,\nthen run /varnel-init in a project.");
    EXPECT_EQ(button_label("get"), "Get again");
    // pack.files[1] is varnel-start/notes/usage.md, a file in a subfolder, so this also shows that
    // nested folders are created.
    EXPECT_EQ(shell.tree.read("home/.claude/skills/varnel-start/notes/usage.md"), pack.files[1].second);
    // The shell outlives the local waker that its state points to, so the dialog is closed while
    // the waker still exists.
    skills_close(shell.app);
}

// Sets the state by hand to draw a finished and a failed dialog. Only the saving is checked; the
// pictures are compared with nothing and are there to be looked at.
TEST_F(Dialog_Shell, Picture) {
    ready();
    Skills_State& s = shell.app.skills;
    s.result.message = "Added 2 skills to ~/.claude/skills.\nRestart or reload your agent,\nthen run /varnel-init in a project.";
    s.replace_existing = true;
    shell.frame();
    shell.frame();
    ASSERT_NE(shell.runner->surface, nullptr);
    EXPECT_EQ(renderer::surface_save_bmp(shell.runner->surface, VARNEL_TEST_OUTPUT "/skills-dialog.bmp"), 0);
    s.result.message.clear();
    s.phase = Skills_Phase::Failed;
    s.error = "Could not reach varnel.example.\nCheck your connection, or download the zip.";
    // The manual appearance is set together with turning follow_system off, so that the second
    // picture is dark whatever the system prefers.
    shell.app.settings.appearance.follow_system = false;
    shell.app.settings.appearance.manual_appearance = ui::System_Appearance::Dark;
    shell.frame();
    shell.frame();
    EXPECT_EQ(renderer::surface_save_bmp(shell.runner->surface, VARNEL_TEST_OUTPUT "/skills-dialog-failed-dark.bmp"), 0);
}

}  // namespace
