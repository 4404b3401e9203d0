// varnel/shell/app_input.cpp: platform events into toolkit input events.
#include "varnel/shell/app_input.h"

#include <cmath>

#include "varnel/app_state.h"
#include "varnel/shell/menu_commands.h"
#include "varnel/shell/native_runner.h"

namespace varnel {

namespace {

using K = Native_Event_Kind;
using U = ui::Input_Event_Kind;

// The kinds that become toolkit input of the same name.
struct Kind_Row {
    // The row's two columns: the platform kind that is matched and the toolkit kind that replaces
    // it.
    K native;
    U toolkit;
};
// A kind without a row here, such as File_Drop, gives no toolkit input. A new row that carries
// data also needs its own case in input_translate, or only its kind and modifiers get through.
constexpr Kind_Row kind_rows[] = {
    {K::Pointer_Move, U::Pointer_Move}, {K::Pointer_Down, U::Pointer_Down},
    {K::Pointer_Up, U::Pointer_Up},     {K::Wheel, U::Wheel},
    {K::Key_Down, U::Key_Down},         {K::Key_Up, U::Key_Up},
    {K::Focus_Lost, U::Focus_Lost},     {K::Focus_Gained, U::Focus_Gained},
    {K::Pointer_Leave, U::Pointer_Leave}, {K::Text_Input, U::Text_Input},
    {K::Composition, U::Composition},   {K::Modifiers_Changed, U::Modifiers_Changed},
};

// The order is the mapping, as input_button uses the platform's number less one as the index.
constexpr ui::Mouse_Button buttons[] = {
    ui::Mouse_Button::Left, ui::Mouse_Button::Middle, ui::Mouse_Button::Right,
    ui::Mouse_Button::Back, ui::Mouse_Button::Forward,
};

// Truncated toward zero; out-of-range and non-finite values are pinned rather than left to
// an undefined conversion.
int64_t truncate_position(double v) {
    // Infinities give 0 as NaN does, not the limit.
    if (!std::isfinite(v)) return 0;
    // The limit fits both a double's exact integers and int64_t, so the cast is always defined:
    // -12.7 gives -12 and 3e18 gives 1e15.
    constexpr double limit = 1e15;
    return int64_t(std::trunc(std::fmax(-limit, std::fmin(limit, v))));
}

}  // namespace

std::optional<ui::Mouse_Button> input_button(int32_t button) {
    // Tested before the subtraction, because 0 would index before the array and 6 past its end.
    if (button < 1 || button > int32_t(std::size(buttons))) return std::nullopt;
    return buttons[button - 1];
}

std::optional<ui::Input_Event> input_translate(const Native_Event& event, bool menu_bar_drawn) {
    const Kind_Row* row = nullptr;
    for (const auto& r : kind_rows)
        if (r.native == event.kind) row = &r;
    if (!row) return std::nullopt;

    ui::Input_Event out;
    out.kind = row->toolkit;
    // Only the low four bits are passed on, so 0x13 arrives as 0x3.
    out.modifiers = ui::Modifiers::from_bits(event.modifiers & 0xF);
    switch (event.kind) {
        case K::Pointer_Move:
            out.position = {truncate_position(event.x), truncate_position(event.y)};
            break;
        case K::Pointer_Down:
        case K::Pointer_Up: {
            std::optional<ui::Mouse_Button> button = input_button(event.button);
            // The press and the release of an unnamed button are both dropped here, so the toolkit
            // doesn't see one without the other.
            if (!button) return std::nullopt;
            out.position = {truncate_position(event.x), truncate_position(event.y)};
            out.button = *button;
            break;
        }
        case K::Wheel:
            out.position = {truncate_position(event.x), truncate_position(event.y)};
            out.delta_x = float(event.wheel_dx);
            out.delta_y = float(event.wheel_dy);
            break;
        case K::Key_Down:
        case K::Key_Up:
            out.key = native_key_to_ui_key(event.key);
            if (out.key == ui::Key::Unknown) return std::nullopt;
            // A release never counts as a repeat, whatever the platform reports.
            out.repeat = event.kind == K::Key_Down && event.repeat;
            break;
        case K::Text_Input:
            // Null text is not read, but the event is still delivered.
            if (event.text) out.text = event.text;
            break;
        case K::Composition:
            if (event.text) out.text = event.text;
            out.start = event.caret;
            out.length = event.selection_length;
            break;
        case K::Modifiers_Changed:
            // Modifier changes alone matter only to a drawn menu bar; otherwise they queue
            // nothing.
            if (!menu_bar_drawn) return std::nullopt;
            break;
        default:
            break;
    }
    return out;
}

void app_input(void* user, const Native_Event* event) {
    auto* runner = static_cast<Native_Runner*>(user);
    if (!runner || !event) return;
    // The state may be null, so both uses below test it first.
    App_State* app = runner->state;
    switch (event->kind) {
        case K::File_Drop:
            if (event->text) runner->drops.emplace_back(event->text);
            return;
        case K::Close_Requested:
            runner->running = false;
            return;
        case K::Menu_Command: {
            // The key field carries a one-based row number, not a Menu_Command value: 1 picks
            // menu_table()[0]. The table's order must therefore match the native menu's numbering.
            int32_t number = int32_t(event->key);
            if (app && number >= 1 && number <= menu_command_count)
                app->shell.menu_pending.push_back(menu_table()[size_t(number - 1)].command);
            return;
        }
        default:
            break;
    }
    bool menu_bar_drawn = app && app->shell.menu_bar.drawn;
    if (std::optional<ui::Input_Event> input = input_translate(*event, menu_bar_drawn))
        runner->input.push_back(std::move(*input));
}

}  // namespace varnel
