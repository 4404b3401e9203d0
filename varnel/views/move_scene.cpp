// varnel/views/move_scene.cpp: the move scene: registrations, the scene paint that starts moves
// and tints, the tracked elements' paint wrapper, the flying and lifted cards drawn above the
// view, and the ghost cards of tasks that left it.
#include "varnel/views/move_scene.h"

#include <algorithm>
#include <cmath>

#include "base/fnv.h"
#include "renderer/renderer.h"
#include "ui/context.h"
#include "ui/element.h"
#include "ui/id.h"
#include "ui/motion.h"
#include "ui/paint.h"
#include "ui/scroll.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/store/task.h"
#include "varnel/views/task_row.h"

namespace varnel {

namespace {

// The scene's paints run after the build, outside any call that could hand them the state.
Moves* scene_moves = nullptr;

// At most this many ghost cards in one frame: an archive of many closed tasks would
// otherwise build and draw dozens of cards.
constexpr size_t ghost_limit = 12;
// A tint's strongest alpha over the element, as a share of full ink.
constexpr float tint_strength = 0.09f;
// An entering element rises this far into place while it fades in.
constexpr float enter_rise = 6;
// A ghost flying to a strip stays fully visible for this share of its flight.
constexpr float ghost_solid = 0.7f;
// The ghost cards' number column, as the List view's default.
constexpr int64_t ghost_number_width = 48;

// Derives separate toolkit tracks from one key, so a card's "move", "tint" and "tilt" run side by
// side without disturbing each other.
uint64_t track_id(uint64_t key, std::string_view word) { return ui::id_derive(key, word); }

// Used both when a track is started and when it is read, so the two agree on the curve.
ui::Motion_Curve move_curve(const Move& m) { return m.flying ? ui::Motion_Curve::Ease_In_Out : ui::Motion_Curve::Ease_Out; }

// The move's progress, 0 to 1; a track the toolkit no longer keeps reads as finished.
float move_value(ui::Context* ctx, uint64_t key, const Move& m) {
    return ui::motion_value(ctx, track_id(key, "move"), 1.0f, m.seconds, move_curve(m));
}

// Whether the element was painted in the latest counted paint. place_record stamps paints + 1, and
// moves_scene_paint_post then raises the count: a paint at count 7 stamps 8 and leaves the count
// at 8, so the place is recent. After one more paint without the element the count is 9 and the
// place is stale.
bool recent(const Moves& moves, const Move_Place* place) { return place && place->seen == moves.paints; }

const Move_Place* place_of(const Moves& moves, uint64_t key) {
    const auto found = moves.places.find(key);
    return found == moves.places.end() ? nullptr : &found->second;
}

void place_record(Moves& moves, uint64_t key, ui::Rect rect) {
    // While the scene is hidden neither places nor the paint count change, so the places from
    // before it was hidden still count as recent when it returns.
    if (!moves.hidden) moves.places[key] = {rect, moves.paints + 1};
}

// Null for subtrees, which are registered without an entry in by_element. The map holds indices
// rather than pointers because `rows` grows during the build and may move its entries.
const Move_Tracked* row_of(const Moves& moves, const ui::Element* e) {
    const auto found = moves.by_element.find(e);
    return found == moves.by_element.end() ? nullptr : &moves.rows[found->second];
}

// The nearest scroll view around the element, recognised by its type name; the cast depends on
// that name belonging to ui::Scroll_View alone.
ui::Scroll_View* scroll_ancestor(const ui::Element* e) {
    for (ui::Element* p = e->parent; p; p = p->parent)
        if (p->struct_name == "Scroll_View") return static_cast<ui::Scroll_View*>(p);
    return nullptr;
}

int64_t lerp_round(int64_t a, int64_t b, float t) { return a + ui::round_half_away(double(float(b - a) * t)); }

// Paints through the element's own paint with the frame's offset moved by (dx, dy); the
// painter's clip moves back by the rounded amounts, so what the element may cover stays put
// (the renderer moves a command's clip with its offset).
void paint_with_offset(void (*paint)(ui::Element*, ui::Painter*), ui::Element* e, ui::Painter* painter, float dx,
                       float dy) {
    if (!paint || !painter->frame) return;
    renderer::Frame* frame = painter->frame;
    const float ox = frame->offset_x, oy = frame->offset_y;
    const ui::Rect clip = painter->clip;
    // Offsets stay fractional for smooth motion, while the clip moves by whole pixels the other
    // way. With dx = 10.4 the clip goes back by 10, and the renderer's shift by the offset brings
    // it to where it was. All three values are restored, as later elements paint with the same
    // frame and painter.
    const int64_t rx = ui::round_half_away(dx), ry = ui::round_half_away(dy);
    frame->offset_x = ox + dx;
    frame->offset_y = oy + dy;
    painter->clip = {clip.l - rx, clip.r - rx, clip.t - ry, clip.b - ry};
    paint(e, painter);
    painter->clip = clip;
    frame->offset_x = ox;
    frame->offset_y = oy;
}

ui::Rect shifted(ui::Rect r, int64_t dx, int64_t dy) { return {r.l + dx, r.r + dx, r.t + dy, r.b + dy}; }

// Decides and starts the move of one registration at an armed paint.
void move_start(ui::Context* ctx, Moves& moves, const Move_Tracked& row) {
    // The dragged card follows the pointer through lifted_paint, so it gets no move of its own.
    if (row.element == moves.lifted) return;
    const Move_Place* place = place_of(moves, row.key);
    const ui::Rect b = row.element->bounds;
    const int64_t w = ui::rect_width(b), h = ui::rect_height(b);
    const bool plain = !row.surface && !row.subtree;
    Move m;
    if (row.ghost) {
        // A ghost without a recorded place has nowhere to fly from.
        if (!place) return;
        m = {.from = place->rect, .flying = true, .ghost = true, .seconds = flight_seconds};
    } else if (!recent(moves, place)) {
        // No recent place means the element is new in the view. Plain elements with a size fade
        // in; surfaces and subtrees simply appear.
        if (!plain || w <= 0 || h <= 0) return;
        m = {.from = b, .entering = true, .seconds = move_seconds};
    } else {
        if (place->rect == b) return;
        bool flying = false;
        if (plain) {
            // A plain element flies above the view when its task is marked as changed, or when its
            // old place lies more than a pixel outside its scroll view to the left or right. In
            // the second case it comes from another column, and a glide inside the list would be
            // cut off by the list's clip.
            flying = moves.changed.contains(row.key);
            if (const ui::Scroll_View* view = scroll_ancestor(row.element))
                flying = flying || place->rect.l < view->bounds.l - 1 || place->rect.r > view->bounds.r + 1;
        }
        // An element without width or height is skipped unless it flies: a card that landed in a
        // collapsed or empty area can still be shown on its way there.
        if (w <= 0 ? !flying : (h <= 0 && !flying)) return;
        m = {.from = place->rect, .flying = flying, .surface = row.surface,
             .seconds = flying ? flight_seconds : move_seconds};
    }
    moves.active[row.key] = m;
    ui::motion_start(ctx, track_id(row.key, "move"), 0, 1, m.seconds, move_curve(m));
}

// A subtree moves through its paint offset; its place is the shifted bounds.
void subtree_move(ui::Context* ctx, Moves& moves, const Move_Tracked& row) {
    ui::Element* e = row.element;
    ui::Rect drawn = e->bounds;
    const auto found = moves.active.find(row.key);
    if (found != moves.active.end()) {
        const float t = move_value(ctx, row.key, found->second);
        if (t >= 1) {
            moves.active.erase(found);
        } else {
            const ui::Rect from = found->second.from;
            // The offset starts at the full distance and shrinks to zero: from 50 above, at t =
            // 0.4, it is -30. It is set before the children paint, so they all move along.
            e->paint_offset = {float(from.l - e->bounds.l) * (1 - t), float(from.t - e->bounds.t) * (1 - t)};
            drawn = shifted(e->bounds, ui::round_half_away(e->paint_offset.x), ui::round_half_away(e->paint_offset.y));
        }
    }
    place_record(moves, row.key, drawn);
}

void tint_paint(ui::Context* ctx, Moves& moves, uint64_t key, ui::Rect b, ui::Painter* painter) {
    if (!moves.tinted.contains(key)) return;
    // Read before the size check below, so a tint on an element that has no size at the moment
    // still keeps its track running. A missing track reads 0 and ends the tint.
    const float u = ui::motion_value(ctx, track_id(key, "tint"), 0.0f, tint_seconds, ui::Motion_Curve::Linear);
    if (u <= 0) {
        moves.tinted.erase(key);
        return;
    }
    if (ui::rect_width(b) <= 0 || ui::rect_height(b) <= 0) return;
    // At full strength 0.09 * 255 gives 22 after truncation. Towards the end the value falls to 0,
    // and nothing is drawn although the track is still running.
    const uint32_t alpha = uint32_t(std::clamp(u * tint_strength, 0.0f, 1.0f) * 255);
    if (alpha == 0) return;
    // Half the shorter side, at most 18: an element 24 high gets 12, a tall card 18.
    const int64_t radius = std::min<int64_t>(std::min(ui::rect_width(b), ui::rect_height(b)) / 2, 18);
    ui::paint_rect(painter, b, (aurora.ink & 0x00ffffffu) | (alpha << 24), radius);
}

// The paint every tracked element gets: the element at its animated place, then its tint.
void tracked_paint(ui::Element* e, ui::Painter* painter) {
    if (!scene_moves) return;
    Moves& moves = *scene_moves;
    const Move_Tracked* row = row_of(moves, e);
    if (!row || !row->paint) return;
    if (e == moves.lifted) {
        row->paint(e, painter);  // the scene draws its lifted copy; its place is recorded there
        return;
    }
    ui::Context* ctx = e->ctx;
    ui::Rect drawn = e->bounds;
    bool painted = false;
    if (const auto found = moves.active.find(row->key); found != moves.active.end()) {
        // A copy, since the entry may be erased just below.
        const Move m = found->second;
        const float t = move_value(ctx, row->key, m);
        if (t >= 1) {
            moves.active.erase(found);
        } else if (m.flying) {
            // Returns without recording a place: flying_paint does that for this element later in
            // the same frame.
            return;  // drawn above the view by the scene
        } else if (m.entering) {
            renderer::Frame* frame = painter->frame;
            const float alpha = frame->alpha;
            // The element fades and rises together: at t = 0.5 it has half the alpha and sits 3
            // below its place. The recorded place stays the final one.
            frame->alpha = alpha * t;
            paint_with_offset(row->paint, e, painter, 0, enter_rise * (1 - t));
            frame->alpha = alpha;
            painted = true;
        } else if (m.surface) {
            const ui::Rect b = e->bounds;
            drawn = {lerp_round(m.from.l, b.l, t), lerp_round(m.from.r, b.r, t), lerp_round(m.from.t, b.t, t),
                     lerp_round(m.from.b, b.b, t)};
            // A surface changes size as well as position, so it paints with interpolated bounds.
            // They are put back at once because the laid-out bounds are what the rest of the frame
            // works with.
            e->bounds = drawn;
            row->paint(e, painter);
            e->bounds = b;
            painted = true;
        } else {
            // A glide shifts the element at its final size; unlike a surface it does not stretch.
            const float dx = float(m.from.l - e->bounds.l) * (1 - t), dy = float(m.from.t - e->bounds.t) * (1 - t);
            paint_with_offset(row->paint, e, painter, dx, dy);
            drawn = shifted(e->bounds, ui::round_half_away(dx), ui::round_half_away(dy));
            painted = true;
        }
    }
    if (!painted) row->paint(e, painter);
    // The tint goes on top of the element and uses the place where it was drawn, not its final
    // bounds. The same place is recorded, so a change arriving mid-move starts the next move from
    // where the element is seen.
    tint_paint(ctx, moves, row->key, drawn, painter);
    place_record(moves, row->key, drawn);
}

// One flying row above the view; false when its flight is over.
bool flying_paint(ui::Element* scene, ui::Painter* painter, Moves& moves, const Move_Tracked& row, const Move& m) {
    ui::Context* ctx = scene->ctx;
    ui::Element* e = row.element;
    const float t = move_value(ctx, row.key, m);
    if (t >= 1) return false;
    float alpha = 1;
    ui::Point to{e->bounds.l, e->bounds.t};
    if (row.ghost) {
        // Laid out where it was last painted, at that width.
        const int64_t w = ui::rect_width(m.from);
        // Ghosts sit under a hidden container, so their layout is done here: the width of the last
        // painted place, and a height from the first receiver that gives one, or the old height.
        const int64_t h = e->control.get_height_for_width ? e->control.get_height_for_width(e, w)
                          : e->control.get_height    ? e->control.get_height(e)
                                                     : ui::rect_height(m.from);
        e->bounds = {m.from.l, m.from.l + w, m.from.t, m.from.t + h};
        e->clip = e->bounds;
        if (e->control.layout) e->control.layout(e);
        // Without a strip for its status the ghost fades out where it stood.
        to = {m.from.l, m.from.t};
        alpha = 1 - t;
        if (const auto strip = moves.strips.find(row.strip); strip != moves.strips.end()) {
            to = {strip->second->bounds.l, strip->second->bounds.t};
            // Solid for the first 0.7 of the flight, then down to 0 over the rest: at t = 0.85 the
            // alpha is 0.15 / 0.3 = 0.5.
            alpha = t < ghost_solid ? 1 : (1 - t) / (1 - ghost_solid);
        }
    } else if (ui::rect_empty(e->clip)) {
        // Scrolled out of its list: it flies to the list's edge and fades out.
        if (const ui::Scroll_View* view = scroll_ancestor(e)) {
            const ui::Rect v = view->bounds, b = e->bounds;
            // Moves the target to the nearest spot inside the list. With a list from 100 to 500
            // and a card laid out at 700 to 760, the result is 440, so the card ends at the bottom
            // edge; a card at 20 to 80 gives 100, the top edge.
            to.y = std::min(std::max(v.t, b.t), std::max(v.t, b.t + v.b - b.b));
            to.x = std::min(std::max(v.l, b.l), std::max(v.l, b.l + v.r - b.r));
        }
        alpha = 1 - t * t;
    }
    renderer::Frame* frame = painter->frame;
    const float saved_alpha = frame->alpha;
    frame->alpha = saved_alpha * alpha;
    // The offset is taken from the element's own bounds, because that is where its paint draws: at
    // t = 0 the card appears at `from`, at t = 1 at `to`.
    const float dx = float(m.from.l) + float(to.x - m.from.l) * t - float(e->bounds.l);
    const float dy = float(m.from.t) + float(to.y - m.from.t) * t - float(e->bounds.t);
    // Closed rows get a glowing backing of their own in flight, painted first so that the row lies
    // over it, and shifted by the same offset.
    if (e->struct_name == "Task_Row" && static_cast<const Task_Row*>(e)->closed) {
        renderer::Frame* f = painter->frame;
        const float ox = f->offset_x, oy = f->offset_y;
        f->offset_x = ox + dx;
        f->offset_y = oy + dy;
        paint_glow_rect(painter, e->bounds, 18, aurora.well, 12);
        f->offset_x = ox;
        f->offset_y = oy;
    }
    paint_with_offset(row.paint, e, painter, dx, dy);
    const ui::Rect drawn = shifted(e->bounds, ui::round_half_away(dx), ui::round_half_away(dy));
    // The tint flies with the card (reading it keeps its track alive).
    tint_paint(ctx, moves, row.key, drawn, painter);
    // Restored after the tint, so the tint fades together with the card.
    frame->alpha = saved_alpha;
    place_record(moves, row.key, drawn);
    return true;
}

// The dragged card once more, undimmed and tilted about its centre, with its top-left corner
// at `lifted_at`, over everything in the scene and unclipped by its column.
void lifted_paint(ui::Painter* painter, Moves& moves) {
    ui::Element* card = moves.lifted;
    const Move_Tracked* row = card ? row_of(moves, card) : nullptr;
    // A lifted card that is not tracked is painted through its own receiver. It then has no key,
    // so it takes the full tilt at once and no place is recorded for it.
    void (*paint)(ui::Element*, ui::Painter*) = row ? row->paint : card ? card->control.paint : nullptr;
    if (!paint || !painter->frame) return;
    renderer::Frame* frame = painter->frame;
    const float rotation = frame->rotation;
    const renderer::Point pivot = frame->pivot;
    const ui::Rect b = card->bounds;
    const uint64_t key = row ? row->key : 0;
    frame->rotation = row ? ui::motion_value(card->ctx, track_id(key, "tilt"), lifted_tilt, lifted_tilt_seconds,
                                             ui::Motion_Curve::Ease_Out)
                          : lifted_tilt;
    frame->pivot = {float(b.l + b.r) / 2, float(b.t + b.b) / 2};
    const int64_t dx = moves.lifted_at.x - b.l, dy = moves.lifted_at.y - b.t;
    // The flag is lowered for this copy and raised again afterwards, so the card left in the
    // column stays dimmed while the one under the pointer is not.
    if (moves.lifted_dimmed) *moves.lifted_dimmed = false;
    paint_with_offset(paint, card, painter, float(dx), float(dy));
    if (moves.lifted_dimmed) *moves.lifted_dimmed = true;
    frame->rotation = rotation;
    frame->pivot = pivot;
    // Recorded where the card is held, so that after the drop it moves from there and not from its
    // old column.
    if (row) place_record(moves, key, shifted(b, dx, dy));
}

}  // namespace

// Must run before the build's registrations. What refers to elements is cleared, since those
// belong to the previous build; active moves, tints and places are kept by key and carry over to
// the new elements. The content element gets the scene's two paints, one before its children and
// one after them.
void moves_build_begin(App_State& app, ui::Element* content) {
    Moves& moves = app.views.moves;
    scene_moves = &moves;
    moves.rows.clear();
    moves.by_element.clear();
    moves.declared.clear();
    moves.strips.clear();
    moves.ghosts = nullptr;
    moves.lifted = nullptr;
    moves.lifted_dimmed = nullptr;
    moves.scene = content;
    content->control.paint = moves_scene_paint;
    content->control.paint_post = moves_scene_paint_post;
}

void moves_track(App_State& app, ui::Element* e, std::string_view key, bool surface) {
    Moves& moves = app.views.moves;
    const uint64_t k = moves_key(key);
    // The index is taken before the push, so it is that of the new entry.
    moves.by_element[e] = moves.rows.size();
    // The element's own paint is saved here before the wrapper replaces it. It must therefore be
    // set before tracking, and an element may be tracked once per build: a second call would save
    // the wrapper as the paint and make it call itself.
    moves.rows.push_back({.element = e, .key = k, .paint = e->control.paint, .surface = surface});
    moves.declared.insert(k);
    e->control.paint = tracked_paint;
}

void moves_track_subtree(App_State& app, ui::Element* e, std::string_view key) {
    Moves& moves = app.views.moves;
    const uint64_t k = moves_key(key);
    // The subtree keeps its paint and is not entered in by_element; the scene moves it through its
    // paint offset instead.
    moves.rows.push_back({.element = e, .key = k, .subtree = true});
    moves.declared.insert(k);
}

// Marks a task as still present in the view though no element is registered for it, so
// moves_build_ghosts makes no ghost of it.
void moves_declare(App_State& app, std::string_view key) { app.views.moves.declared.insert(moves_key(key)); }

void moves_declare_left_out(App_State& app, std::string_view key) {
    // Declarations matter just while ghosts may be built, so the key is not hashed for rows left
    // out of a view at rest.
    if (app.views.moves.armed || !app.views.moves.active.empty()) moves_declare(app, key);
}

bool moves_busy(const App_State& app) {
    const Moves& moves = app.views.moves;
    // A change of sort alone arms the scene without changed keys, and then this stays false until
    // the paint has started the moves.
    return (moves.armed && !moves.changed.empty()) || !moves.active.empty();
}

bool moves_holds(const App_State& app, std::string_view key) {
    return moves_busy(app) && moves_holds_key(app, moves_key(key));
}

bool moves_holds_key(const App_State& app, uint64_t key) {
    const Moves& moves = app.views.moves;
    return (moves.armed && moves.changed.contains(key)) || moves.active.contains(key);
}

// Replaces the content of `out`. A key that is changed while its earlier move is still running
// appears twice.
void moves_held_keys(const App_State& app, std::vector<uint64_t>* out) {
    const Moves& moves = app.views.moves;
    out->clear();
    if (moves.armed) out->insert(out->end(), moves.changed.begin(), moves.changed.end());
    for (const auto& [key, move] : moves.active) out->push_back(key);
}

// Ghosts look up their strip by the hashed status of their task, so the column key has to be that
// status text.
void moves_strip(App_State& app, std::string_view column_key, ui::Element* strip) {
    app.views.moves.strips[moves_key(column_key)] = strip;
}

bool moves_on_its_way(const App_State& app, std::string_view path) {
    const Moves& moves = app.views.moves;
    const uint64_t key = moves_key(path);
    if (moves.armed && moves.changed.contains(key)) return true;
    // Narrower than moves_holds_key: a card that merely glides or fades in is not on its way.
    const auto found = moves.active.find(key);
    return found != moves.active.end() && found->second.flying;
}

void moves_lift_start(App_State& app, std::string_view path) {
    const ui::Element* scene = app.views.moves.scene;
    // Without a build there is no scene and no context to start the tilt in.
    if (!scene) return;
    ui::motion_start(scene->ctx, track_id(moves_key(path), "tilt"), 0, lifted_tilt, lifted_tilt_seconds,
                     ui::Motion_Curve::Ease_Out);
}

ui::Rect moves_rect(ui::Element* e) {
    if (!scene_moves) return e->bounds;
    const Move_Tracked* row = row_of(*scene_moves, e);
    if (!row) return e->bounds;
    const auto found = scene_moves->active.find(row->key);
    // An entering element has no earlier place, so its final bounds are the answer.
    if (found == scene_moves->active.end() || found->second.entering) return e->bounds;
    const ui::Motion_Track* track = e->ctx->motion_tracks.find(track_id(row->key, "move"));
    if (!track) return e->bounds;
    // The share of the way still to go. Position alone is animated here; the size is that of the
    // final bounds, also for surfaces.
    const float x = 1 - track->value;
    const ui::Rect from = found->second.from;
    return shifted(e->bounds, ui::round_half_away(double(float(from.l - e->bounds.l) * x)),
                   ui::round_half_away(double(float(from.t - e->bounds.t) * x)));
}

void moves_build_ghosts(App_State& app, ui::Element* parent) {
    Moves& moves = app.views.moves;
    bool ghost_flying = false;
    for (const auto& [key, m] : moves.active) ghost_flying = ghost_flying || m.ghost;
    // Ghosts are needed in the armed build, where departures are found, and in the builds during
    // their flight, since elements are made anew each time.
    if (!moves.armed && !ghost_flying) return;
    const Project* project = selected_project_of(app.store);
    if (!project) return;
    const std::vector<uint64_t>& keys = moves_task_keys(app, app.store.selected_project);
    const int64_t now = ui::context_wall_ns(parent->ctx);
    size_t made = 0;
    for (size_t t = 0; t < project->tasks.size() && made < ghost_limit; t++) {
        const Task& task = project->tasks[t];
        const uint64_t key = keys[t];
        // Few tasks fly or were painted last frame: that test first, the declared ones after.
        const auto found = moves.active.find(key);
        const bool in_flight = found != moves.active.end() && found->second.ghost;
        // A task qualifies if its ghost is already flying, or if the scene is armed and the task
        // was painted last time. If the present view does not declare it, it has left.
        if (!in_flight && !(moves.armed && recent(moves, place_of(moves, key)))) continue;
        if (moves.declared.contains(key)) continue;
        // Made on first need and hidden, so the usual pass does not draw the ghosts; flying_paint
        // does, above the view.
        if (!moves.ghosts) moves.ghosts = ui::element_make(parent->ctx, parent, "moves-ghosts", {ui::Element_Flag::Hidden});
        const bool card = app.views.view_mode == View_Mode::Board || status_is_closed(task.fields.status);
        const std::string_view row_key =
            ui::element_unique_key(moves.ghosts, ui::frame_format(parent->ctx, "task-%s", task.path.c_str()));
        Task_Row* ghost = task_caption(moves.ghosts, row_key, *project, task, false, now, card, ghost_number_width,
                                       false, 0, app.settings.date_format);
        moves.by_element[ghost] = moves.rows.size();
        moves.rows.push_back({.element = ghost, .key = key, .paint = ghost->control.paint, .ghost = true,
                              .strip = moves_key(task.fields.status)});
        made++;
    }
}

void moves_scene_paint(ui::Element* scene, ui::Painter*) {
    if (!scene_moves) return;
    Moves& moves = *scene_moves;
    ui::Context* ctx = scene->ctx;
    // Start the moves and tints the last change armed.
    if (moves.armed && !moves.hidden) {
        // Armed moves wait while the scene is hidden. Clearing the active ones loses no position:
        // the recorded places hold where each was last drawn, and move_start begins from there.
        moves.armed = false;
        moves.active.clear();
        for (const Move_Tracked& row : moves.rows) move_start(ctx, moves, row);
        for (uint64_t key : moves.tint_next) {
            moves.tinted.insert(key);
            ui::motion_start(ctx, track_id(key, "tint"), 1, 0, tint_seconds, ui::Motion_Curve::Linear);
        }
        moves.tint_next.clear();
        moves.changed.clear();
    }
    // Done before the children paint, since their parent's offset must be set by then.
    for (const Move_Tracked& row : moves.rows)
        if (row.subtree) subtree_move(ctx, moves, row);
    // While the view slides in: weaker glows and no scroll bars.
    const float t = moves.scene_t;
    if (t < 1) {
        // The cube keeps glows faint for most of the slide: at t = 0.5 they have 0.125 of their
        // strength. This value is shared by all painting and is set back to 1 in
        // moves_scene_paint_post.
        glow_fade = t * t * t;
        ctx->scroll_sessions.for_each([](uint64_t, std::unique_ptr<ui::Scroll_Session>& s) { s->overlay_t = 0; });
    }
}

void moves_scene_paint_post(ui::Element* scene, ui::Painter* painter) {
    if (!scene_moves) {
        glow_fade = 1;
        return;
    }
    Moves& moves = *scene_moves;
    const ui::Rect saved_clip = painter->clip;
    // Flying and lifted cards are cut by the scene's clip alone, so they can cross columns and
    // lists.
    painter->clip = scene->clip;
    for (const Move_Tracked& row : moves.rows) {
        if (row.element == moves.lifted || row.subtree) continue;
        const auto found = moves.active.find(row.key);
        if (found == moves.active.end() || !found->second.flying) continue;
        // Copied because the entry is erased once the flight is over.
        const Move m = found->second;
        if (!flying_paint(scene, painter, moves, row, m)) {
            moves.active.erase(row.key);
            // The finished ghost is still among this build's elements; another frame lets the next
            // build leave it out.
            if (row.ghost) scene->ctx->frame_requested = true;
        }
    }
    glow_fade = 1;
    // Drawn after the flying cards so that the dragged card lies on top of them.
    lifted_paint(painter, moves);
    painter->clip = saved_clip;
    // Raised last: the places stamped during this paint become the recent ones for the next.
    if (!moves.hidden) moves.paints++;
}

}  // namespace varnel
