// about/about_dialog.cpp: the About dialog's two pages and their controls.
#include <string>

#include "about/about.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/link.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "ui/wrapped_label.h"

namespace about {

namespace {

using ui::Spacing_Size;
using ui::Text_Style;

// Builds the dialog afresh on each call from the caller's State and Info: build() makes the shell,
// licenses_page() or main_page() fills the card, and a footer shared by both pages ends it.
// Controls are polled in the same pass that makes them, so a press changes State at once, and
// Build_Result::changed asks for another build when the tree just made may no longer match State.
// Closing only clears State::open; the content is still built for as long as dialog_make() hands
// back a dialog.
constexpr int64_t main_width = 380, licenses_width = 540;
constexpr int64_t icon_side = 72;
constexpr int64_t licenses_height = 400;

ui::Panel* fill_panel(ui::Element* parent, std::string_view key, bool horizontal, Spacing_Size gap,
                      Spacing_Size padding = Spacing_Size::None) {
    ui::Panel* p = ui::panel_make(parent, key, horizontal, gap, padding);
    p->flags.add(ui::Element_Flag::H_Fill);
    return p;
}

// The box has no size of its own; H_Fill lets it take the free width of its row, which moves
// whatever is made after it to the far end.
void spacer(ui::Element* parent) { ui::box_make(parent, "space", 0, 0, {ui::Element_Flag::H_Fill}); }

// Icon, name, release, description, the newer version and the repository link.
void main_page(ui::Context* ctx, ui::Panel* panel, State* state, const Info& info, Build_Result* result) {
    ui::Panel* top = fill_panel(panel, "top", true, Spacing_Size::LG);
    if (!info.icon.empty()) {
        ui::Box* icon = ui::box_make(top, "icon", icon_side, icon_side, {}, about_icon_paint);
        icon->inspect_props.role = "image";
        // A string_view need not end in a NUL, so its length goes along as the precision, which
        // the format takes as an int.
        icon->inspect_props.name = ui::frame_format(ctx, "%.*s icon", int(info.name.size()), info.name.data());
    }
    ui::Panel* text = fill_panel(top, "text", false, Spacing_Size::SM);
    ui::label_make(text, "name", ui::frame_copy(ctx, info.name), Text_Style::Heading, true);
    if (!info.version.empty() || !info.build.empty()) {
        // The row is made only when at least one of its two labels will be, so that no empty panel
        // takes up a gap in the column.
        ui::Panel* release = ui::panel_make(text, "release", true, Spacing_Size::SM);
        if (!info.version.empty())
            ui::label_make(release, "version",
                           ui::frame_format(ctx, "Version %.*s", int(info.version.size()), info.version.data()),
                           Text_Style::Caption);
        if (!info.build.empty())
            ui::label_make(release, "build", ui::frame_format(ctx, "Build %.*s", int(info.build.size()), info.build.data()),
                           Text_Style::Caption, false, true);
    }
    if (!info.author.empty()) ui::label_make(text, "author", ui::frame_copy(ctx, info.author), Text_Style::Caption, false, true);

    if (!info.description.empty())
        ui::wrapped_label_make(panel, "description", ui::frame_copy(ctx, info.description))
            ->flags.add(ui::Element_Flag::H_Fill);

    if (!info.latest_version.empty()) {
        ui::Panel* update = ui::panel_make(panel, "update", true, Spacing_Size::SM);
        ui::label_make(update, "available",
                       ui::frame_format(ctx, "Version %s is available.", info.latest_version.c_str()));
        // link_make() both makes the link and reports its activation, so the address is tested
        // first: without one no link appears and the sentence stands alone. The address is copied
        // into frame memory because open_url is only a view.
        if (!info.download_url.empty() && ui::link_make(update, "download", "Download"))
            result->open_url = ui::frame_copy(ctx, info.download_url);
    }

    // The row depends on the value to be copied, not on the text shown; about_info() fills both
    // from the same repository setting.
    if (!info.link_value.empty()) {
        ui::Panel* row = ui::panel_make(panel, "link-row", true, Spacing_Size::SM);
        if (ui::link_make(row, "link", ui::frame_copy(ctx, info.link_text))) {
            if (ctx->clipboard_set) ctx->clipboard_set(ctx->clipboard_user_data, info.link_value);
            state->copied = true;
            result->changed = true;
        }
        // Tested after the link was handled, so a press already shows the label in this pass. The
        // flag then stays set from build to build until open() clears it.
        if (state->copied) ui::label_make(row, "copied", "Copied", Text_Style::Body, false, true);
    }
}

void license_name_row(ui::Panel* names, const License_Entry& entry, int64_t* counter) {
    ui::Context* ctx = names->ctx;
    // The counter keeps the keys of sibling rows distinct whatever the entries are called:
    // "notice-0", "notice-1" and so on.
    ui::Panel* row = fill_panel(names, ui::frame_format(ctx, "notice-%lld", (long long)*counter), true, Spacing_Size::SM);
    ui::label_make(row, "name", entry.name, Text_Style::Body, true);
    spacer(row);
    ui::label_make(row, "license", entry.license, Text_Style::Caption, false, true);
    ++*counter;
}

void license_text_section(ui::Panel* list, const License_Entry& entry, int64_t* counter) {
    // Returns before the counter moves, so an entry without text leaves no gap: if the second of
    // three has none, the sections are "text-0" and "text-1".
    if (entry.text.empty()) return;
    ui::Context* ctx = list->ctx;
    ui::Panel* section = fill_panel(list, ui::frame_format(ctx, "text-%lld", (long long)*counter), false, Spacing_Size::XS);
    ui::label_make(section, "name",
                   ui::frame_format(ctx, "%.*s license", int(entry.name.size()), entry.name.data()),
                   Text_Style::Caption, true);
    ui::Wrapped_Label* text = ui::wrapped_label_make(section, "text", entry.text, Text_Style::Caption, false, true);
    text->flags.add(ui::Element_Flag::H_Fill);
    text->lasting_text = true;  // the embedded texts live for the run
    ++*counter;
}

// The components, then each licence in full, in one scrolling list.
void licenses_page(ui::Panel* panel) {
    ui::label_make(panel, "title", "Licenses", Text_Style::Heading, true);
    // The fixed height keeps the dialog from growing with the licence texts; what does not fit is
    // reached by scrolling.
    ui::Scroll_View* scroll = ui::scroll_view_make(panel, "scroll", {ui::Scroll_Axis::Vertical},
                                                   ui::Scroll_Bar_Policy::Overlay, licenses_height);
    scroll->hide_focus_ring = true;
    scroll->flags.add(ui::Element_Flag::H_Fill);
    ui::Panel* list = fill_panel(scroll, "list", false, Spacing_Size::LG);
    ui::Panel* names = fill_panel(list, "names", false, Spacing_Size::XS);
    // Two counters, because the series differ: each entry gets a name row, but only entries with a
    // text get a section.
    int64_t rows = 0, sections = 0;
    for (const License_Entry& entry : about_licenses()) license_name_row(names, entry, &rows);
    for (const License_Entry& entry : about_licenses()) license_text_section(list, entry, &sections);
}

}  // namespace

Build_Result build(ui::Context* ctx, State* state, const Info& info) {
    Build_Result result;
    // Read before the page button is handled, so the pass that takes the press still has the old
    // page at its old width. The next build then goes from 380 to 540, or back.
    const int64_t width = state->licenses ? licenses_width : main_width;
    // Called with the dialog closed as well: the open flag is an argument, and the result tells
    // whether there is still a dialog to fill.
    const ui::Dialog_Result d = ui::dialog_make(ctx, "about-dialog", state->open, ui::Dialog_Style::Centered,
                                                {width, 0}, {false, true, true});
    // A dismissal counts only while the dialog is open, so one reported during the fade does not
    // ask for yet another build.
    if (d.dismissed && state->open) {
        state->open = false;
        result.changed = true;
    }
    // While it fades out after closing, the dialog keeps showing what it showed.
    if (!d.dialog) return result;

    ui::Box* card = ui::box_make(d.dialog, "card", width, 0);
    ui::Panel* panel = fill_panel(card, "panel", false, Spacing_Size::MD, Spacing_Size::LG);
    if (state->licenses) {
        licenses_page(panel);
    } else {
        main_page(ctx, panel, state, info, &result);
    }

    ui::Panel* footer = fill_panel(panel, "footer", true, Spacing_Size::MD);
    ui::Button* page = ui::button_make(footer, "page", state->licenses ? "Back" : "Licenses", ui::Button_Variant::Ghost);
    spacer(footer);
    ui::Button* close = ui::button_make(footer, "close", "Close", ui::Button_Variant::Primary);
    // The focus is given by id, so this has to wait until the button is made.
    d.dialog->initial_focus = close->id;
    if (ui::context_event_take(ctx, page->id, ui::Frame_Event_Kind::Activated)) {
        state->licenses = !state->licenses;
        result.changed = true;
    }
    if (ui::context_event_take(ctx, close->id, ui::Frame_Event_Kind::Activated)) {
        // The page flag is left alone here, so that the page does not switch while the dialog
        // fades out; open() goes back to the main page.
        state->open = false;
        result.changed = true;
    }
    return result;
}

}  // namespace about
