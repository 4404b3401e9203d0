// varnel/views/move_scene.cpp: the move scene's frame and paints.
#include "varnel/views/move_scene.h"

#include "renderer/renderer.h"
#include "ui/element.h"
#include "ui/paint.h"
#include "varnel/app_state.h"
#include "varnel/shell/app_paint.h"

namespace varnel {

namespace {

// The scene's paints run after the build, outside any call that could hand them the state.
Moves* scene_moves = nullptr;

// The tilt of a lifted card, in radians.
constexpr float lifted_tilt = 0.025f;

// The dragged card once more, undimmed and tilted about its centre, with its top-left corner
// at `lifted_at`, over everything in the scene and unclipped by its column.
void lifted_paint(ui::Element* scene, ui::Painter* painter, Moves& moves) {
    ui::Element* card = moves.lifted;
    if (!card || !card->control.paint || !painter->frame) return;
    renderer::Frame* frame = painter->frame;
    const ui::Rect saved_clip = painter->clip;
    const float ox = frame->offset_x, oy = frame->offset_y, rotation = frame->rotation;
    const renderer::Point pivot = frame->pivot;
    const ui::Rect b = card->bounds;
    painter->clip = scene->clip;
    frame->offset_x = ox + float(moves.lifted_at.x - b.l);
    frame->offset_y = oy + float(moves.lifted_at.y - b.t);
    frame->rotation = lifted_tilt;
    frame->pivot = {float(b.l + b.r) / 2, float(b.t + b.b) / 2};
    if (moves.lifted_dimmed) *moves.lifted_dimmed = false;
    card->control.paint(card, painter);
    if (moves.lifted_dimmed) *moves.lifted_dimmed = true;
    frame->offset_x = ox;
    frame->offset_y = oy;
    frame->rotation = rotation;
    frame->pivot = pivot;
    painter->clip = saved_clip;
}

}  // namespace

void moves_build_ghosts(App_State&, ui::Element*) {}

void moves_build_begin(App_State& app, ui::Element* content) {
    scene_moves = &app.views.moves;
    app.views.moves.lifted = nullptr;
    app.views.moves.lifted_dimmed = nullptr;
    app.views.moves.scene = content;
    content->control.paint = moves_scene_paint;
    content->control.paint_post = moves_scene_paint_post;
}

void moves_scene_paint(ui::Element*, ui::Painter*) {
    if (!scene_moves) return;
    const float t = scene_moves->scene_t;
    if (t < 1) glow_fade = t * t * t;
}

void moves_scene_paint_post(ui::Element* scene, ui::Painter* painter) {
    glow_fade = 1;
    if (!scene_moves) return;
    lifted_paint(scene, painter, *scene_moves);
    if (!scene_moves->hidden) scene_moves->paints++;
}

}  // namespace varnel
