// tests/ui/ui_probe.h: a test element that records what the dispatch delivers to it and
// is placed at a fixed rectangle, for scripting input against a known tree.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ui/context.h"
#include "ui/element.h"

namespace ui_test {

// What one probe received, kept outside the frame arena so that it survives frames.
struct Probe_Log {
    int downs = 0, ups = 0, clicks = 0, doubles = 0, moves = 0, wheels = 0;
    std::vector<ui::Key> keys;
    std::string text;
    int compositions = 0;
    ui::Point last_move;
    // answers of the receivers
    bool accept_down = true, accept_wheel = true, accept_keys = true, handle_double = true;
    bool text_target = false;  // reports an active text-input target
};

struct Probe : ui::Element {
    Probe_Log* log = nullptr;
    ui::Rect at;  // where the parent places it, relative to the parent's top-left corner
};

// A probe (a Tab_Stop unless flags say otherwise) placed at `at` inside its parent; its
// own children that are probes are placed at their own `at` inside it.
Probe* probe_make(ui::Element* parent, std::string_view key, Probe_Log* log, ui::Rect at,
                  ui::Element_Flags flags = {ui::Element_Flag::Tab_Stop});
// A plain element with the placing layout, filling its parent.
ui::Element* canvas_make(ui::Element* parent, std::string_view key = "");

}  // namespace ui_test
