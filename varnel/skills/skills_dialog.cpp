// varnel/skills/skills_dialog.cpp: the skills dialog's build.
#include "varnel/skills/skills_dialog.h"

#include <cstdlib>

#include "base/path.h"
#include "ui/box.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/link.h"
#include "ui/panel.h"
#include "ui/select.h"
#include "ui/wrapped_label.h"
#include "update/site.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/skills/skills.h"
#include "varnel/skills/skills_install.h"
#include "varnel/skills/update_glue.h"

namespace varnel {

namespace {

using ui::Spacing_Size;
using ui::Text_Style;

// Builds the skills dialog from app.skills on every call and reacts in that same call to the
// events taken from the context. build_skills_dialog lays out the texts from top to bottom, leaves
// the folder row to destination_build and handles the Close and get buttons last. The work itself
// is handed on: the get button calls skills_get, dismissing and Close both call skills_close, and
// a folder chooser is only requested, through folder_pending. Reactions that alter what is shown
// set app.shell.rebuild.
constexpr int64_t dialog_width = 440;

// A null element counts as not activated, so the result of a make call can be passed straight in.
bool activated(ui::Context* ctx, const ui::Element* e) {
    return e && ui::context_event_take(ctx, e->id, ui::Frame_Event_Kind::Activated) != nullptr;
}

// The seven destinations: each agent's folder as it would be shown, then the user's own.
std::span<const std::string_view> destination_options(ui::Context* ctx, const Skills_State& s) {
    // One slot for each agent and a last one for the user's own folder. The order matters:
    // destination_build takes the picked number as the new choice and compares it with
    // skills_choice_custom.
    constexpr size_t count = std::size(skills_agents) + 1;
    // This is raw memory, so each view is constructed in place below. string_view has a trivial
    // destructor, so nothing has to be destroyed when the memory goes.
    auto* options = static_cast<std::string_view*>(
        ui::element_alloc(ctx, sizeof(std::string_view) * count, alignof(std::string_view), "skills options"));
    const char* home = std::getenv("HOME");
    for (size_t i = 0; i < std::size(skills_agents); i++) {
        const Skills_Agent& agent = skills_agents[i];
        // With HOME unset or empty there is nothing to join, and the agent's relative folder is
        // shown alone.
        std::string folder = home && *home ? skills_path_text(base::path_join(home, agent.folder))
                                           : std::string(agent.folder);
        new (&options[i]) std::string_view(
            ui::frame_format(ctx, "%.*s — %s", int(agent.label.size()), agent.label.data(), folder.c_str()));
    }
    new (&options[count - 1]) std::string_view(
        s.custom.empty() ? std::string_view("Other folder…")
                         : ui::frame_format(ctx, "Other — %s", skills_path_text(s.custom).c_str()));
    return {options, count};
}

// An empty view means that there is nothing to say in this phase, and build_skills_dialog then
// makes no source line.
std::string_view source_text(ui::Context* ctx, const Skills_State& s, const std::string& host) {
    switch (s.phase) {
        case Skills_Phase::Checking:
            return ui::frame_format(ctx, "Checking %s…", host.c_str());
        case Skills_Phase::Ready:
            // The line shows the first 7 characters of the commit, so 0123456789ab would appear as
            // 0123456. A shorter commit gives no line at all.
            if (s.index.commit.size() < 7) return {};
            return ui::frame_format(ctx, "varnel-skills %.7s · %s · %lld skills", s.index.commit.c_str(),
                                    s.index.date.c_str(), (long long)s.index.skills.size());
        case Skills_Phase::Fetching:
            return "Downloading the skills pack…";
        default:
            return {};
    }
}

// The phase is tested before the result, so after a failed check the button reads "Check again"
// even when a message from an earlier install is still held.
std::string_view get_label(const Skills_State& s) {
    if (s.phase == Skills_Phase::Fetching) return "Fetching…";
    if (s.phase == Skills_Phase::Failed) return "Check again";
    return s.result.message.empty() ? "Get skills" : "Get again";
}

// The select writes a pick into a copy of the choice (in the frame's memory), so the choice
// itself only changes here: picking "Other folder…" without a folder keeps it and asks for
// the folder chooser instead.
void destination_build(ui::Context* ctx, App_State& app, ui::Element* panel) {
    Skills_State& s = app.skills;
    ui::label_make(panel, "dest-label", "Skills folder", Text_Style::Body, true);
    ui::Panel* dest = ui::panel_make(panel, "dest", true, Spacing_Size::SM);
    dest->flags.add(ui::Element_Flag::H_Fill);
    auto* shown = static_cast<int64_t*>(ui::element_alloc(ctx, sizeof(int64_t), alignof(int64_t), "skills choice"));
    *shown = s.choice;
    ui::Select* select = ui::select_make(dest, "dest-choice", destination_options(ctx, s), shown);
    select->flags.add(ui::Element_Flag::H_Fill);
    if (ui::Frame_Event* change = ui::context_event_take(ctx, select->id, ui::Frame_Event_Kind::Value_Changed)) {
        int64_t picked = int64_t(change->number);
        if (picked == skills_choice_custom && s.custom.empty()) {
            // The choice in force is recorded before the chooser is asked for, and s.choice itself
            // stays as it was.
            s.folder_return_choice = s.choice;
            s.folder_pending = true;
        } else if (picked != s.choice && picked >= 0 && picked <= skills_choice_custom) {
            // Reached only for a different pick from 0 to skills_choice_custom, so picking the
            // current choice again writes no preferences.
            s.choice = picked;
            preferences_save(app);
        }
        // Set even when the pick was not adopted: the next build copies s.choice into the select's
        // value afresh, which undoes the pick on screen.
        app.shell.rebuild = true;
    }
    // Asks for the chooser whatever the current choice is, so an own folder that is already set
    // can be changed too.
    if (activated(ctx, ui::button_make(dest, "choose", "Choose…"))) {
        s.folder_return_choice = s.choice;
        s.folder_pending = true;
        app.shell.rebuild = true;
    }
}

}  // namespace

void build_skills_dialog(ui::Context* ctx, App_State& app) {
    Skills_State& s = app.skills;
    ui::Dialog_Result dialog = ui::dialog_make(ctx, "skills-dialog", s.open, ui::Dialog_Style::Centered,
                                               {dialog_width, 0}, {true, true, true});
    // Dismissal is handled before any element is made, because skills_close changes the state that
    // the rest of the build reads.
    if (dialog.dismissed) {
        skills_close(app);
        app.shell.rebuild = true;
        return;
    }
    if (!dialog.dialog) return;

    const std::string host = update::web_host();
    ui::Panel* panel = ui::panel_make(dialog.dialog, "panel", false, Spacing_Size::XL, Spacing_Size::MD);
    ui::label_make(panel, "title", "Get the Varnel skills", Text_Style::Body, true);
    ui::wrapped_label_make(
        panel, "intro",
        ui::frame_format(ctx, "Varnel fetches the varnel-* skills from %s\ninto your agent's skills folder.", host.c_str()),
        Text_Style::Body, false, true);
    if (std::string_view source = source_text(ctx, s, host); !source.empty())
        ui::wrapped_label_make(panel, "source", source, Text_Style::Caption, false, true);
    // The label gets a copy in the frame's memory, so it does not depend on s.error staying
    // unchanged after this line.
    if (!s.error.empty()) ui::wrapped_label_make(panel, "error", ui::frame_copy(ctx, s.error), Text_Style::Caption, false, true);

    destination_build(ctx, app, panel);
    // The checkbox is given the address of the state's own field, unlike the select above, which
    // works on a copy.
    ui::checkbox_make(panel, "replace", "Replace existing varnel-* folders", &s.replace_existing);
    ui::wrapped_label_make(panel, "replace-note",
                           "Off, differing folders are kept.\nOn, their copies move into Varnel's data first.",
                           Text_Style::Caption, false, true);
    if (!s.result.message.empty()) ui::wrapped_label_make(panel, "result", ui::frame_copy(ctx, s.result.message));

    ui::Panel* manual = ui::panel_make(panel, "manual", true);
    if (ui::link_make(manual, "site", "Download the zip from the website")) site_url_open(skills_manual_url());

    ui::Panel* buttons = ui::panel_make(panel, "buttons", true, Spacing_Size::SM);
    buttons->flags.add(ui::Element_Flag::H_Fill);
    ui::box_make(buttons, "space", 0, 0, {ui::Element_Flag::H_Fill});
    ui::Button* close = ui::button_make(buttons, "close", "Close");
    ui::Button* get = ui::button_make(buttons, "get", get_label(s), ui::Button_Variant::Primary);
    // Ready also needs a destination folder, while Failed does not, since the button then only
    // offers to check again. In the remaining phases, such as Checking and Fetching, it is
    // disabled.
    bool get_enabled = (s.phase == Skills_Phase::Ready && !skills_dest_path(app).empty()) || s.phase == Skills_Phase::Failed;
    if (!get_enabled) get->flags.add(ui::Element_Flag::Disabled);
    // Close is asked first, so if both buttons were activated in one frame the dialog closes and
    // no download is started. get_enabled is tested again below, so an event that reaches a
    // disabled button starts nothing.
    if (activated(ctx, close)) {
        skills_close(app);
        app.shell.rebuild = true;
    } else if (activated(ctx, get) && get_enabled) {
        skills_get(app);
    }
}

}  // namespace varnel
