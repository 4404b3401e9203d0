// whats_new/whats_new.cpp: the What's new dialog and the changelog address of a release.
#include "whats_new/whats_new.h"

#include "ui/box.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/link.h"
#include "ui/panel.h"
#include "ui/wrapped_label.h"
#include "update/site.h"

namespace whats_new {

namespace {

constexpr int64_t card_width = 380;
constexpr int64_t highlights_shown = 3;

ui::Panel* fill_panel(ui::Element* parent, std::string_view key, bool horizontal, ui::Spacing_Size gap,
                      ui::Spacing_Size padding = ui::Spacing_Size::None) {
    ui::Panel* p = ui::panel_make(parent, key, horizontal, gap, padding);
    p->flags.add(ui::Element_Flag::H_Fill);
    return p;
}

}  // namespace

std::span<const std::string_view> release_highlights() { return {}; }

// Turns "1.0.1" into "1-0-1"; every other character is kept.
std::string release_anchor(std::string_view version) {
    std::string anchor(version);
    for (char& c : anchor)
        if (c == '.') c = '-';
    return anchor;
}

std::string varnel_changelog_url(std::string_view version) {
    return update::site_url("/varnel/changelog/") + "#" + release_anchor(version);
}

// Runs once per window build. Closing only clears state->open and sets changed; the dialog itself
// goes away in later builds.
Build_Result build(ui::Context* ctx, State* state, const Release& release) {
    Build_Result result;
    // This string dies with the call, so an address handed back in the result has to be a frame
    // copy.
    const std::string changelog = varnel_changelog_url(release.version);
    const ui::Dialog_Result d = ui::dialog_make(ctx, "whats-new-dialog", state->open, ui::Dialog_Style::Centered,
                                                {card_width, 0}, {false, true, true});
    // Testing open as well keeps a dismissal of an already closed dialog from reporting another
    // change.
    if (d.dismissed && state->open) {
        state->open = false;
        result.changed = true;
    }
    // While it fades out after closing, the dialog keeps showing what it showed.
    if (!d.dialog) return result;

    ui::Box* card = ui::box_make(d.dialog, "card", card_width, 0);
    ui::Panel* panel = fill_panel(card, "panel", false, ui::Spacing_Size::MD, ui::Spacing_Size::LG);
    // The product and version are views that need not end in a null byte, hence the explicit
    // lengths.
    ui::wrapped_label_make(panel, "title",
                           ui::frame_format(ctx, "What's new in %.*s %.*s", int(release.product.size()),
                                            release.product.data(), int(release.version.size()), release.version.data()),
                           ui::Text_Style::Heading, true)
        ->flags.add(ui::Element_Flag::H_Fill);
    ui::Panel* highlights = fill_panel(panel, "highlights", false, ui::Spacing_Size::SM);
    // With five highlights, indexes 0 to 2 are built; with none, the panel stays empty. The index
    // in the key keeps sibling labels distinct.
    for (int64_t i = 0; i < int64_t(release.highlights.size()) && i < highlights_shown; i++)
        ui::wrapped_label_make(highlights, ui::frame_format(ctx, "highlight-%lld", (long long)i),
                               ui::frame_copy(ctx, release.highlights[size_t(i)]))
            ->flags.add(ui::Element_Flag::H_Fill);

    ui::Panel* footer = fill_panel(panel, "footer", true, ui::Spacing_Size::MD);
    // Following the link leaves state->open alone, so the dialog stays up while the caller opens
    // the address.
    if (!changelog.empty() && ui::link_make(footer, "changelog", "Full changelog"))
        result.open_url = ui::frame_copy(ctx, changelog);
    // This empty box fills the spare width between the link and Close, pushing the button to the
    // far end of the row.
    ui::box_make(footer, "space", 0, 0, {ui::Element_Flag::H_Fill});
    ui::Button* close = ui::button_make(footer, "close", "Close", ui::Button_Variant::Primary);
    d.dialog->initial_focus = close->id;
    // The event is looked up by the button's id, so the button has to be made first. The dialog is
    // already in this build's tree, and changed asks for another build that sees it closed.
    if (ui::context_event_take(ctx, close->id, ui::Frame_Event_Kind::Activated)) {
        state->open = false;
        result.changed = true;
    }
    return result;
}

}  // namespace whats_new
