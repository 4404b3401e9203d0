// tests/ui/demo_tree.h: the demonstration tree of the toolkit core - a header, a long
// scrolled list of rows with labels, a row of buttons and a dialog on top - shared by the
// picture test and the benchmark.
#pragma once
#include <cstdint>

#include "ui/context.h"

namespace ui_test {

struct Demo_Options {
    int64_t rows = 40;
    bool dialog = true;
};

// Builds the tree under ctx->root; returns the list's scroll view.
ui::Element* build_demo(ui::Context* ctx, const Demo_Options& options = {});

}  // namespace ui_test
