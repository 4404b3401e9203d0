// platform/placement.h: where a new window opens and what its WM_CLASS says; pure helpers
// of window creation.
#pragma once
#include <string>
#include <string_view>

#include "platform/platform.h"

constexpr int native_min_width = 760;
constexpr int native_min_height = 520;
// X addresses a window's pixels with 16-bit coordinates; the server makes no larger window.
constexpr int native_max_size = 32767;

struct Window_Placement {
    int x, y, width, height;
};

// The saved placement (has_position) or the default size at (40, 40); the size is raised to
// the minimum and held to X's largest, never reduced to fit the screen, and the position is
// kept on the screen where it can be.
Window_Placement native_window_placement(const Native_Window_Info& wanted, int screen_width,
                                         int screen_height);

struct Wm_Class {
    std::string instance;    // the executable's file name
    std::string class_name;  // the same, at most 255 bytes, first ASCII letter upper-cased
};
// False when the path has no file name.
bool native_wm_class_from_exe(std::string_view exe_path, Wm_Class* out);
