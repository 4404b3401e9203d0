// whats_new/whats_new.h: the What's new dialog - the highlights of the running release and a
// link to its entry in the changelog on the maker's site. Nothing in the program opens it
// yet; the package opens no address itself but hands an activated link back to the caller.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace ui {
struct Context;
}

namespace whats_new {

struct State {
    bool open = false;
};

// The release the dialog presents.
struct Release {
    std::string_view product;                     // "Varnel"
    std::string_view version;                     // "1.0.1"
    std::span<const std::string_view> highlights;  // at most the first three are shown
};

// The highlights of this release: none.
std::span<const std::string_view> release_highlights();

// The version with every "." replaced by "-": the changelog's anchor of that release.
std::string release_anchor(std::string_view version);
// The changelog page on the maker's site, "#" and the release's anchor.
std::string varnel_changelog_url(std::string_view version);

struct Build_Result {
    bool changed = false;       // the application builds the window once more
    std::string_view open_url;  // an address the user asked to open, or empty
};

// Builds the dialog while `state->open` and acts on Close, Escape, a press outside and the
// changelog link.
Build_Result build(ui::Context* ctx, State* state, const Release& release);

}  // namespace whats_new
