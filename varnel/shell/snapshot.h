// varnel/shell/snapshot.h: the headless snapshot mode: the main window rendered three times
// without a window, in a chosen view and appearance, and the last picture written as
// "target/varnel-snapshot.bmp" (relative to the working folder, into an existing "target").
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "renderer/renderer.h"
#include "varnel/prefs/settings_values.h"

namespace varnel {

struct App_State;

struct Snapshot_Option {
    std::string_view name;
    View_Mode view;
    bool dark;
    bool empty;     // show the interface with no projects
    int64_t width;  // logical pixels; the height is always 760
};

constexpr int64_t snapshot_height = 760;
constexpr std::string_view snapshot_path = "target/varnel-snapshot.bmp";

std::span<const Snapshot_Option> snapshot_options();
// The option of a command-line argument, or none.
const Snapshot_Option* snapshot_option_find(std::string_view argument);

// The device scale of the optional argument: a number (the whole text) from 0.5 to 8, else 1.
float snapshot_scale_parse(std::optional<std::string_view> argument);

// Renders the option's picture at the scale and writes it to `path`. False after printing
// "Varnel could not write its snapshot" when the renderer or the surface cannot be made or
// the file cannot be written. `fallbacks` are the renderer's fallback fonts.
bool write_snapshot(App_State& app, const Snapshot_Option& option, float scale,
                    std::span<const renderer::Fallback_Font> fallbacks, std::string_view path = snapshot_path);

}  // namespace varnel
