// varnel/views/connection_list.cpp: collecting a task's relation rows, the block and row
// elements that draw them, and opening a row's target.
#include "varnel/views/connection_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/fnv.h"
#include "base/format.h"
#include "base/fs.h"
#include "base/path.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "ui/stack_build.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/views/board.h"
#include "varnel/views/events.h"
#include "varnel/views/reference.h"
#include "varnel/views/select.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

using renderer::Face;
using ui::Spacing_Size;

constexpr int64_t block_top = 10, block_bottom = 11, group_gap = 6;

bool contains(const std::vector<Task_Ref>& refs, Task_Ref r) { return std::find(refs.begin(), refs.end(), r) != refs.end(); }

std::string lower_status(std::string_view status) {
    std::string name = status_name(status);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

struct Collect {
    const App_State& app;
    Task_Ref self;
    std::vector<Connection_Item> items;
    std::unordered_set<std::string> seen;  // group and label of every row, for a long body's many links

    // A group holds one row per label: a relation named twice shows once.
    void push(Connection_Item item) {
        if (!seen.insert(item.group + '\n' + item.label).second) return;
        items.push_back(std::move(item));
    }

    std::string project_note(int64_t project, std::string_view note) const {
        if (project == self.project) return std::string(note);
        const Project* p = snapshot_project(app.store.snapshot, project);
        const std::string name = p ? p->name : std::string();
        return note.empty() ? name : base::format("%s \u00b7 %.*s", name.c_str(), int(note.size()), note.data());
    }

    void task_row(const Task& t, Task_Ref ref, bool archived, std::string_view group, std::string note, bool mono) {
        Connection_Item item;
        item.group = group;
        item.label = shown_text_string(t.label);
        if (t.fields.id >= 1) item.number = std::to_string(t.fields.id);
        item.title = shown_text_string(task_display_title_view(t.fields, t.name));
        item.note = project_note(ref.project, note);
        item.note_mono = mono && ref.project == self.project;
        item.dot = true;
        item.tone = status_tone(t.fields.status);
        item.target = {ref, archived, {}};
        push(std::move(item));
    }

    void add_task(Task_Ref ref, std::string_view group, std::string_view note = {}, bool mono = false) {
        if (const Task* t = snapshot_task(app.store.snapshot, ref)) task_row(*t, ref, false, group, std::string(note), mono);
    }

    void add_archived(Task_Ref ref, std::string_view group) {
        const Project* p = snapshot_project(app.store.snapshot, ref.project);
        const Task* t = p ? project_archived(*p, ref.task) : nullptr;
        if (!t) return;
        task_row(*t, ref, true, group, lower_status(t->fields.status) + " \u00b7 archived", false);
    }

    // A document or file key as a path inside the task's project.
    std::string shown_path(std::string_view key) const {
        const Project* p = snapshot_project(app.store.snapshot, self.project);
        const std::string project_key = p ? connections_key(app.store.connections, p->path) : std::string();
        if (!project_key.empty() && key.size() > project_key.size() && key.substr(0, project_key.size()) == project_key &&
            key[project_key.size()] == '/')
            return std::string(key.substr(project_key.size() + 1));
        return std::string(key);
    }
};

// ---- the elements ----

int64_t block_height(ui::Element* e) { return static_cast<Connection_Block*>(e)->height; }

void block_layout(ui::Element* e) {
    const ui::Rect b = e->bounds;
    for (ui::Element* c = e->children.head; c; c = c->node.next) {
        const int64_t y = b.t + static_cast<Connection_Entry*>(c)->y;
        ui::element_layout(c, {b.l, b.r, y, y + connection_entry_height});
    }
}

void block_paint(ui::Element* e, ui::Painter* painter) { rule_paint(painter, e->bounds); }

ui::Inspect_Properties block_inspect(ui::Element*) {
    ui::Inspect_Properties p;
    p.role = "group";
    p.name = "Connections";
    return p;
}

int64_t entry_height(ui::Element*) { return connection_entry_height; }

void entry_paint(ui::Element* e, ui::Painter* painter) {
    auto* entry = static_cast<Connection_Entry*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    const int64_t y = b.t + 13, lw = entry->block->label_width;
    if (entry->first)
        ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::None,
                            fit_text(ctx, Face::Sans, Spacing_Size::None, entry->group, lw - 4), b.l, y, aurora.muted);
    const int64_t c = b.l + lw;
    const ui::Rect area{c, b.r, b.t, b.b};
    if (!entry->inert) {
        const float h = std::min(hover_amount(e), 1.0f);
        if (h > 0) {
            const ui::Color hover = (aurora.hover & 0x00ffffffu) | (uint32_t(std::lround(h * 255)) << 24);
            ui::paint_rect(painter, area, hover, std::min<int64_t>(ui::rect_height(area) / 2, 12));
        }
        if (ctx->focused_id == e->id && ctx->focus_from_keyboard) {
            const ui::Rect ring = ui::rect_inset(area, -2);
            ui::paint_rect_outline(painter, ring, 2, aurora.ink,
                                   std::min<int64_t>(std::min(ui::rect_width(ring), ui::rect_height(ring)) / 2, 14));
        }
    }
    if (entry->dot) status_dot_paint(painter, c + 8, y, entry->tone);
    int64_t x = c + 25;
    const int64_t nw = entry->block->number_width;
    if (nw > 0) {
        const int64_t w = text_width(ctx, Face::Mono, Spacing_Size::XS, entry->number);
        ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::XS, entry->number, x + nw - w, y, aurora.muted);
        x = c + nw + 35;
    }
    int64_t right = b.r - 8;
    if (!entry->note.empty()) {
        const Face face = entry->note_mono ? Face::Mono : Face::Sans;
        const std::string_view note = fit_text(ctx, face, Spacing_Size::XS, entry->note, (right - x) * 2 / 5);
        const int64_t w = text_width(ctx, face, Spacing_Size::XS, note);
        ui::paint_text_line(painter, ctx, face, Spacing_Size::XS, note, right - w, y, aurora.muted);
        if (w > 0) right = b.r - w - 20;
    }
    ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::SM, fit_text(ctx, Face::Sans, Spacing_Size::SM, entry->title, right - x),
                        x, y, entry->inert ? aurora.muted : aurora.ink);
}

ui::Cursor entry_cursor(ui::Element* e) {
    return static_cast<Connection_Entry*>(e)->inert ? ui::Cursor::Arrow : ui::Cursor::Hand;
}

ui::Inspect_Properties entry_inspect(ui::Element* e) {
    auto* entry = static_cast<Connection_Entry*>(e);
    ui::Inspect_Properties p;
    p.role = entry->inert ? "text" : "button";
    p.name = ui::frame_format(e->ctx, "%.*s: %.*s", int(entry->group.size()), entry->group.data(), int(entry->label.size()),
                              entry->label.data());
    p.value = entry->note;
    p.has_value = !entry->note.empty();
    p.activatable = !entry->inert;
    return p;
}

const ui::Element_Type block_type{"Connection_Block", true,
                                  ui::Control_Receiver{.get_height = block_height,
                                                       .layout = block_layout,
                                                       .paint = block_paint,
                                                       .inspect = block_inspect},
                                  {}};

const ui::Element_Type entry_type{"Connection_Entry", true,
                                  ui::Control_Receiver{.get_height = entry_height,
                                                       .paint = entry_paint,
                                                       .get_cursor = entry_cursor,
                                                       .inspect = entry_inspect},
                                  {}};

}  // namespace

std::vector<Shared_Files> connections_shared(const App_State& app, Task_Ref self, const Task_Links& links) {
    // Every (task, file) pair, then grouped by task: sorting the pairs keeps this linear in
    // what is shared, where a search of the tasks found so far for each pair made a file that
    // every task names quadratic.
    struct Pair {
        Task_Ref task;
        std::string_view file;
    };
    std::vector<Pair> pairs;
    const Connections& c = app.store.connections;
    for (std::string_view key : links.files) {
        const auto found = c.files.find(key);
        if (found == c.files.end()) continue;
        for (const Task_Ref& r : found->second) {
            const Task* t = snapshot_task(app.store.snapshot, r);
            if (!t || r == self || status_is_closed(t->fields.status)) continue;
            pairs.push_back({r, key});
        }
    }
    // Stable: a task's files stay in the order the task's own list gives them.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return task_ref_less(a.task, b.task); });
    std::vector<Shared_Files> out;
    for (const Pair& pair : pairs) {
        if (out.empty() || !(out.back().task == pair.task)) out.push_back({pair.task, {}});
        out.back().files.push_back(pair.file);
    }
    return out;
}

std::vector<Connection_Item> connection_items(const App_State& app, Task_Ref self, const Task_Links& links) {
    Collect c{app, self, {}, {}};
    c.items.reserve(16);
    for (const Task_Ref& r : links.blocked_by)
        if (const Task* t = snapshot_task(app.store.snapshot, r)) c.add_task(r, "Blocked by", lower_status(t->fields.status));
    for (const Task_Ref& r : links.archived_blocked_by) c.add_archived(r, "Blocked by");
    const Task* own = snapshot_task(app.store.snapshot, self);
    for (int64_t id : links.missing) {
        Connection_Item item;
        item.group = "Blocked by";
        item.label = item.number = std::to_string(id);
        // Its own id matches no other task, yet its file is there.
        item.title = own && own->fields.id == id ? "Waits on itself" : "No task file";
        item.inert = true;
        c.push(std::move(item));
    }
    for (const Task_Ref& r : links.unblocks) c.add_task(r, "Unblocks");
    for (const Task_Ref& r : links.links) c.add_task(r, "Links", contains(links.backlinks, r) ? "both ways" : "");
    for (const Task_Ref& r : links.archived_links) c.add_archived(r, "Links");
    for (std::string_view key : links.documents) {
        Connection_Item item;
        item.group = "Links";
        item.label = item.title = c.shown_path(key);
        item.target.document = key;
        c.push(std::move(item));
    }
    for (const Task_Ref& r : links.backlinks)
        if (!contains(links.links, r)) c.add_task(r, "Links", "links here");
    for (const Shared_Files& shared : connections_shared(app, self, links)) {
        std::string files;
        for (std::string_view key : shared.files) files += (files.empty() ? "" : ", ") + c.shown_path(key);
        c.add_task(shared.task, "Shared files", files, true);
    }
    return std::move(c.items);
}

Connection_Rows& connection_rows(App_State& app, Task_Ref self, const Task_Links& links, std::string_view path) {
    Connection_Cache& cache = app.views.connection_rows;
    const uint64_t generation = app.store.snapshot_generation, builds = app.store.connections.builds;
    std::erase_if(cache.kept, [&](const Connection_Rows& r) { return r.generation != generation || r.builds != builds; });
    for (Connection_Rows& rows : cache.kept)
        if (rows.path == path) return rows;
    // One entry for each reader that can be open at once, and one to spare.
    constexpr size_t kept_max = 4;
    if (cache.kept.size() >= kept_max) cache.kept.erase(cache.kept.begin());
    Connection_Rows& rows = cache.kept.emplace_back();
    rows.generation = generation;
    rows.builds = builds;
    rows.path = path;
    rows.items = connection_items(app, self, links);
    rows.keys.reserve(rows.items.size());
    rows.opens.reserve(rows.items.size());
    for (size_t i = 0; i < rows.items.size(); i++) {
        const Connection_Item& item = rows.items[i];
        rows.keys.push_back(base::format("%s-%llx", item.group.c_str(), (unsigned long long)base::fnv1a(item.label)));
        rows.opens.push_back(i == 0 || item.group != rows.items[i - 1].group);
    }
    cache.collected++;
    return rows;
}

std::optional<Connection_Target> build_connections(ui::Element* parent, App_State& app, std::string_view path,
                                                   ui::Scroll_View* scroll) {
    const Connections& connections = app.store.connections;
    if (!connections.built) return std::nullopt;
    const auto found = connections.by_path.find(connections_key(connections, path));
    if (found == connections.by_path.end()) return std::nullopt;
    const Task_Ref self = found->second;
    const Task_Links* links = connections_links(connections, app.store.snapshot, self.project, self.task);
    if (!links) return std::nullopt;
    Connection_Rows& rows = connection_rows(app, self, *links, path);
    const std::vector<Connection_Item>& items = rows.items;
    if (items.empty()) return std::nullopt;

    ui::Context* ctx = parent->ctx;
    auto* block = ui::element_make_in_scope<Connection_Block>(ctx, parent, "connections", {ui::Element_Flag::H_Fill}, block_type);
    // The groups come in runs, and numbers are set in the monospaced face: a label is measured
    // once a run and a number only when it is longer than every one before it.
    size_t longest_number = 0;
    for (size_t i = 0; i < items.size(); i++) {
        const Connection_Item& item = items[i];
        if (rows.opens[i]) {
            block->label_width = std::max(block->label_width, text_width(ctx, Face::Sans, Spacing_Size::None, item.group));
        }
        if (item.number.size() > longest_number) {
            longest_number = item.number.size();
            block->number_width = std::max(block->number_width, text_width(ctx, Face::Mono, Spacing_Size::XS, item.number));
        }
    }
    block->label_width += 16;

    // Each row's place, then only those in view are made.
    constexpr int64_t margin = 4 * connection_entry_height;
    const ui::Stack_Window window = scroll ? ui::stack_window(scroll, block, margin) : ui::Stack_Window{INT64_MIN, INT64_MAX, 0};
    if (rows.ids_parent != block->id || rows.ids.size() != items.size()) {
        rows.ids_parent = block->id;
        rows.ids.clear();
        rows.ids.reserve(items.size());
        for (const std::string& key : rows.keys) rows.ids.push_back(ui::element_child_id(block, key));
    }
    std::optional<Connection_Target> activated;
    int64_t y = block_top;
    for (size_t i = 0; i < items.size(); i++) {
        const Connection_Item& item = items[i];
        const std::string& key = rows.keys[i];
        const bool first = rows.opens[i];
        if (first && i > 0) y += group_gap;
        const int64_t top = y;
        y += connection_entry_height;
        if ((top + connection_entry_height <= window.top || top >= window.bottom) && !ui::stack_holds(ctx, rows.ids[i]))
            continue;
        ui::Element_Flags flags{ui::Element_Flag::H_Fill};
        if (!item.inert) flags.add(ui::Element_Flag::Tab_Stop);
        auto* entry = ui::element_make_in_scope<Connection_Entry>(
            ctx, block, ui::element_unique_key(block, ui::frame_copy(ctx, key)), flags, entry_type);
        entry->block = block;
        entry->group = ui::frame_copy(ctx, item.group);
        entry->label = ui::frame_copy(ctx, item.label);
        entry->number = ui::frame_copy(ctx, item.number);
        entry->title = ui::frame_copy(ctx, item.title);
        entry->note = ui::frame_copy(ctx, item.note);
        entry->note_mono = item.note_mono;
        entry->dot = item.dot;
        entry->tone = item.tone;
        entry->inert = item.inert;
        entry->first = first;
        entry->y = top;
        if (item.inert) continue;
        ui::button_receivers_set(entry);
        if (event_take(entry, ui::Frame_Event_Kind::Activated)) activated = item.target;
    }
    block->height = y + block_bottom;
    return activated;
}

void connection_activate(App_State& app, const Connection_Target& target) {
    const Project* selected = selected_project_of(app.store);
    if (!target.document.empty()) {
        if (!selected) return;
        const std::string absolute = base::path_absolute(connections_disk_path(app.store.connections, target.document));
        if (absolute.empty()) {
            set_status(app, "Could not open " + std::string(base::path_base(target.document)));
            return;
        }
        reference_open(app, absolute, selected->path);
        return;
    }
    const Project* project = snapshot_project(app.store.snapshot, target.task.project);
    if (target.archived) {
        const Task* archived = project ? project_archived(*project, target.task.task) : nullptr;
        if (!selected || !archived) return;
        const std::string absolute = base::path_absolute(archived->path);
        if (!absolute.empty()) reference_open(app, absolute, project->path);
        return;
    }
    const Task* task = snapshot_task(app.store.snapshot, target.task);
    if (!task) return;
    // The task is read again after the selection changes: select_* keep the snapshot.
    const std::string path = task->path, project_path = project->path;
    const bool closed = status_is_closed(task->fields.status);
    reference_close(app);
    select_project(app, target.task.project);
    if (!closed) {
        if (!app.store.selection.empty()) {
            app.store.selection.clear();
            app.shell.rebuild = true;
        }
        select_task(app, target.task.task);
    }
    set_status(app, "");
    if (!app.views.board.open_path.empty()) {
        board_open(app, *snapshot_task(app.store.snapshot, target.task));
    } else if (closed) {
        const std::string absolute = base::path_absolute(path);
        if (!absolute.empty()) reference_open(app, absolute, project_path);
    }
}

}  // namespace varnel
