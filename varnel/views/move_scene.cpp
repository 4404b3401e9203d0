// varnel/views/move_scene.cpp: the move scene's frame and paints.
#include "varnel/views/move_scene.h"

#include "ui/element.h"
#include "varnel/app_state.h"
#include "varnel/shell/app_paint.h"

namespace varnel {

namespace {

// The scene's paints run after the build, outside any call that could hand them the state.
Moves* scene_moves = nullptr;

}  // namespace

void moves_build_begin(App_State& app, ui::Element* content) {
    scene_moves = &app.views.moves;
    app.views.moves.scene = content;
    content->control.paint = moves_scene_paint;
    content->control.paint_post = moves_scene_paint_post;
}

void moves_scene_paint(ui::Element*, ui::Painter*) {
    if (!scene_moves) return;
    const float t = scene_moves->scene_t;
    if (t < 1) glow_fade = t * t * t;
}

void moves_scene_paint_post(ui::Element*, ui::Painter*) {
    glow_fade = 1;
    if (scene_moves) scene_moves->paints++;
}

}  // namespace varnel
