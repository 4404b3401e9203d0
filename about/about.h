// about/about.h: the About dialog - the program's icon, name, version and build, its one-line
// description, a notice with a download link when a newer version is known, the skills
// pack's repository link that copies itself, and a second page listing the components the
// program contains with their licences in full.
//
// The package opens nothing itself: an activated download link is handed back to the caller,
// which opens only addresses on the maker's site.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/box.h"

namespace ui {
struct Context;
}

namespace about {

// The dialog's state, kept by the application between builds.
struct State {
    bool open = false;
    bool licenses = false;  // the Licenses page instead of the main page
    bool copied = false;    // the repository link was copied since the dialog was opened
};

// What the dialog shows. Empty fields leave their rows out.
struct Info {
    std::string_view name;
    std::string_view description;
    std::string_view version;
    std::string_view build;   // the build identifier
    std::string_view author;
    std::span<const uint8_t> icon;  // a PNG file
    std::string_view link_text;     // the skills repository's address without its scheme
    std::string link_value;         // the same with "https://": what is copied
    std::string latest_version;     // a newer version known from the update check, at most 32 bytes
    std::string download_url;       // the maker's download page
};

// The program's information with the build's settings (build identifier, repository, the
// embedded icon): `version` is the running version, `latest` the newer one the update check
// found (cut to 32 bytes) and `download_url` the maker's download page.
Info about_info(std::string_view version, std::string_view latest, std::string_view download_url);

// The embedded icon file: a 1024 x 1024 RGBA PNG.
std::span<const uint8_t> icon_png();

// One component of the licence list.
struct License_Entry {
    std::string_view name;
    std::string_view license;  // the licence's short name
    std::string_view text;     // the published licence text, shown in full; may be empty
};

// The components this build contains, in the order the Licenses page lists them.
std::span<const License_Entry> about_licenses();

// Opens the dialog on its main page with "Copied" cleared.
void open(State* state);

struct Build_Result {
    bool changed = false;         // the application builds the window once more
    std::string_view open_url;    // an address the user asked to open, or empty
};

// Builds the dialog while `state->open` and acts on its controls: the page switch, Close,
// Escape or a press outside, the download link, the repository link (copied through the
// context's clipboard hook; "Copied" shows even without one).
Build_Result build(ui::Context* ctx, State* state, const Info& info);

// The decoded icon: premultiplied 0xAARRGGBB pixels, row by row, reduced to a quarter of the
// file's size. Empty when the file cannot be decoded or is not 8-bit RGBA.
struct Icon {
    std::vector<uint32_t> pixels;
    int64_t width = 0, height = 0;
};

// Each output pixel is the rounded mean of a 4 x 4 block of premultiplied source pixels.
Icon icon_reduce(std::span<const uint32_t> premultiplied, int64_t width, int64_t height);
// Decodes a PNG file (8 bits per channel, RGBA only) through Cairo and reduces it.
Icon icon_decode(std::span<const uint8_t> png);
// The icon of the embedded file, decoded on first use, once per process.
const Icon& about_icon();

// The icon box's paint procedure: the icon scaled smoothly into the box.
void about_icon_paint(ui::Box* box, ui::Painter* painter);

}  // namespace about
