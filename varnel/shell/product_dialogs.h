// varnel/shell/product_dialogs.h: the About and What's new dialogs over the program's own
// information - its version, the newer version the update check found, the maker's pages -
// and the addresses they ask to open, which open only when they lie on the maker's site.
#pragma once

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// Each builds its dialog while its state says it is open; both run on every build.
void build_about(ui::Context* ctx, App_State& app);
void build_whats_new(ui::Context* ctx, App_State& app);

}  // namespace varnel
