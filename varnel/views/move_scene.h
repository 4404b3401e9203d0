// varnel/views/move_scene.h: the content panel as the move animation's scene: the window build
// begins the scene's frame on the panel, whose paint receivers then compare the tracked
// elements with their recorded places and draw the moving cards, and which lower the glows
// while the view slides in.
#pragma once

namespace ui {
struct Element;
struct Painter;
}  // namespace ui

namespace varnel {

struct App_State;

// Makes `content` this frame's scene: its paint receivers become the two below, and they
// reach `app.views.moves` until the next call.
void moves_build_begin(App_State& app, ui::Element* content);

// The ghost layer of cards whose own card left the view; the board's cards move in place
// (no ghosts are drawn yet, the layer is kept for the window build's order).
void moves_build_ghosts(App_State& app, ui::Element* content);

// Lowers the glows to the cube of the slide's progress while the view slides in. The
// comparison of tracked places that starts the moves is still to come (board, #21).
void moves_scene_paint(ui::Element* scene, ui::Painter* painter);
// Sets the glows back, draws the card being dragged lifted and tilted under the pointer, and
// counts the completed paint.
void moves_scene_paint_post(ui::Element* scene, ui::Painter* painter);

}  // namespace varnel
