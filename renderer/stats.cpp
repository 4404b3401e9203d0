// renderer/stats.cpp: the names of the frame results and full-raster reasons.
#include "renderer/stats.h"

namespace renderer {

namespace {

// The value of a Full_Raster_Reason is the index here, so this order must follow the enum:
// Too_Many_Tiles = 4 picks the fifth name.
constexpr std::string_view reason_names[] = {
    "None", "First_Frame", "Invalid_Cache", "No_Opaque_Base", "Too_Many_Tiles", "Too_Many_Regions",
};
constexpr std::string_view result_names[] = {"Success", "No_Changes", "Invalid_Replay"};

}  // namespace

std::string_view full_raster_reason_name(Full_Raster_Reason reason) {
    auto i = size_t(reason);
    // A value past the table, such as 6, gives "Unknown" instead of a read beyond it.
    return i < std::size(reason_names) ? reason_names[i] : "Unknown";
}

std::string_view renderer_result_name(Renderer_Result result) {
    auto i = size_t(result);
    return i < std::size(result_names) ? result_names[i] : "Unknown";
}

}  // namespace renderer
