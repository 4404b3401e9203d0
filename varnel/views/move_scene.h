// varnel/views/move_scene.h: the content panel as the move animation's scene. The views register
// the elements that show tasks under stable keys (a task's path, a header's key); the scene's
// paint compares each one's place with where it was painted last and starts a move for each
// that changed place, a tint for each task the last change list marked, and ghost cards for
// tasks no longer shown. Tracked elements are painted through a wrapper that draws them at
// their animated place and records it; cards crossing lists fly above the view, drawn by the
// scene's paint_post together with the card being dragged.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/geometry.h"

namespace ui {
struct Element;
struct Painter;
}  // namespace ui

namespace varnel {

struct App_State;

// Seconds of a move inside a list, of a flight across lists, and of a tint.
constexpr float move_seconds = 0.16f;
constexpr float flight_seconds = 0.26f;
constexpr float tint_seconds = 2.0f;
// The tilt of the card being dragged, in radians, and how long it takes to tilt.
constexpr float lifted_tilt = 0.025f;
constexpr float lifted_tilt_seconds = 0.16f;

// Makes `content` this frame's scene: its paint receivers become the scene's, the frame's
// registrations are emptied, and the paints reach `app.views.moves` until the next call.
void moves_build_begin(App_State& app, ui::Element* content);

// Registers an element whose place is animated as a whole, under the FNV-1a hash of `key`
// (a task's path for its row or card); its paint is wrapped. `surface`: it moves by resizing
// edge by edge (a section panel) instead of sliding.
void moves_track(App_State& app, ui::Element* e, std::string_view key, bool surface = false);
// Registers an element whose whole subtree is shifted through its paint offset while it moves.
void moves_track_subtree(App_State& app, ui::Element* e, std::string_view key);
// Declares a task whose element this build leaves out because it lies far out of view: it is
// still shown, so it gets no ghost card.
void moves_declare(App_State& app, std::string_view key);
// moves_declare for an element left out, only while a change or a move can ask for ghosts:
// a frame that only scrolls hashes nothing.
void moves_declare_left_out(App_State& app, std::string_view key);
// Whether the element of `key` takes part in a move (the last change moved it, or it glides
// now): a builder that leaves out what lies far out of view makes it all the same.
bool moves_holds(const App_State& app, std::string_view key);
// The same for a key already hashed (moves_key).
bool moves_holds_key(const App_State& app, uint64_t key);
// Whether moves_holds can hold anything now (a change to show or a move running).
bool moves_busy(const App_State& app);
// The keys moves_holds_key holds now, in no order and perhaps more than once: a builder that
// finds its rows in view without walking the others finds the moving ones from these.
void moves_held_keys(const App_State& app, std::vector<uint64_t>* out);
// Registers a folded board column's strip under the hash of the column key: ghosts of cards
// flying into the column fly to it.
void moves_strip(App_State& app, std::string_view column_key, ui::Element* strip);

// Builds the ghost cards of tasks painted in the previous frame that have no tracked element
// in this one (at most 12), in a hidden container under `parent`. Called once per build after
// the view's content.
void moves_build_ghosts(App_State& app, ui::Element* parent);

// Whether a task's card is still on its way into its column (its move is armed or flying).
bool moves_on_its_way(const App_State& app, std::string_view path);

// Starts the lifted card's tilt from 0 (called when a drag begins).
void moves_lift_start(App_State& app, std::string_view path);

// Where a tracked element is on screen now, its running move included.
ui::Rect moves_rect(ui::Element* e);

// The scene's paint: starts the armed moves and tints, moves the subtrees, and lowers the
// glows and hides the scroll bars while the view slides in.
void moves_scene_paint(ui::Element* scene, ui::Painter* painter);
// Draws the flying cards and the lifted card above the view, sets the glows back and counts
// the completed paint.
void moves_scene_paint_post(ui::Element* scene, ui::Painter* painter);

}  // namespace varnel
