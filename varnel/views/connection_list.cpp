// varnel/views/connection_list.cpp: collecting a task's relation rows and patching the kept ones after
// a build that patched the connections, the block and row elements that draw them, and opening
// a row's target.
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

bool contains(const Link_List<Task_Ref>& refs, Task_Ref r) { return std::find(refs.begin(), refs.end(), r) != refs.end(); }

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

namespace {

// The rows of every group but "Shared files", which may hold every task of a project.
void collect_own(Collect& c, Task_Ref self, const Task_Links& links) {
    const App_State& app = c.app;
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
}

void add_shared(Collect& c, const Shared_Files& shared) {
    std::string files;
    for (std::string_view key : shared.files) files += (files.empty() ? "" : ", ") + c.shown_path(key);
    c.add_task(shared.task, "Shared files", files, true);
}

// The "Shared files" rows; the number of tasks they came from (a row whose label another took
// before it is left out).
size_t collect_shared(Collect& c, Task_Ref self, const Task_Links& links) {
    const std::vector<Shared_Files> shared = connections_shared(c.app, self, links);
    for (const Shared_Files& one : shared) add_shared(c, one);
    return shared.size();
}

}  // namespace

std::vector<Connection_Item> connection_items(const App_State& app, Task_Ref self, const Task_Links& links) {
    Collect c{app, self, {}, {}};
    c.items.reserve(16);
    collect_own(c, self, links);
    collect_shared(c, self, links);
    return std::move(c.items);
}

namespace {

std::string row_key(const Connection_Item& item) {
    return base::format("%s-%llx", item.group.c_str(), (unsigned long long)base::fnv1a(item.label));
}

void rows_finish(Connection_Rows& rows) {
    rows.opens.clear();
    rows.opens.reserve(rows.items.size());
    for (size_t i = 0; i < rows.items.size(); i++)
        rows.opens.push_back(i == 0 || rows.items[i].group != rows.items[i - 1].group);
    rows.ids_parent = 0;
    rows.ids.clear();
}

// The rows collected afresh, with what a patch after the next build needs.
void rows_collect(App_State& app, Connection_Rows& rows, Task_Ref self, const Task_Links& links) {
    Collect c{app, self, {}, {}};
    c.items.reserve(16);
    collect_own(c, self, links);
    rows.shared_from = c.items.size();
    const size_t tasks = collect_shared(c, self, links);
    rows.items = std::move(c.items);
    rows.keys.clear();
    rows.keys.reserve(rows.items.size());
    for (const Connection_Item& item : rows.items) rows.keys.push_back(row_key(item));
    rows.self = self;
    rows.self_files.assign(links.files.begin(), links.files.end());
    rows.shared_tasks.clear();
    rows.shared_labels.clear();
    for (size_t i = rows.shared_from; i < rows.items.size(); i++) {
        rows.shared_tasks.push_back(rows.items[i].target.task);
        rows.shared_labels[base::fnv1a(rows.items[i].label)] += 1;
    }
    rows.patchable = tasks == rows.items.size() - rows.shared_from && rows.shared_labels.size() == tasks;
    rows_finish(rows);
}

// The files of `self` that the task of `other` names too, in the order of self's list, as
// often as each is listed for it (connections_shared for one task).
std::vector<std::string_view> files_shared(const Task_Links& self, const Task_Links& other) {
    std::vector<std::string_view> out;
    for (std::string_view key : self.files) {
        const auto [from, to] = std::equal_range(other.files.begin(), other.files.end(), key);
        for (auto it = from; it != to; ++it) out.push_back(key);
    }
    return out;
}

// After a build that only patched projects in place: the rows of the tasks it rewrote are
// collected again, every other "Shared files" row takes its task's new index (its task, its
// files and its text are the same), and the other groups, a task's own few, are collected
// afresh. False where the rows must be collected afresh: the task itself was rewritten and names
// other files now, or a label now comes twice among the shared rows (the first would hide the
// other).
bool rows_patch(App_State& app, Connection_Rows& rows, Task_Ref self, const Task_Links& links) {
    const Connections& connections = app.store.connections;
    const Snapshot& snapshot = app.store.snapshot;
    std::vector<const Connections_Patch*> patch_of(snapshot.projects.size(), nullptr);
    std::vector<std::vector<uint32_t>> rewritten_old(snapshot.projects.size());
    for (const Connections_Patch& patch : connections.last_patches) {
        if (patch.p >= patch_of.size()) return false;
        patch_of[patch.p] = &patch;
        rewritten_old[patch.p] = patch.rewritten_old;
        std::sort(rewritten_old[patch.p].begin(), rewritten_old[patch.p].end());
    }
    // A task's new place; false for one the build rewrote.
    const auto follow = [&](Task_Ref& ref) {
        if (ref.project < 0 || size_t(ref.project) >= patch_of.size()) return false;
        const Connections_Patch* patch = patch_of[size_t(ref.project)];
        if (!patch) return true;
        if (ref.task < 0 || size_t(ref.task) >= patch->to.size()) return false;
        const auto& gone = rewritten_old[size_t(ref.project)];
        if (std::binary_search(gone.begin(), gone.end(), uint32_t(ref.task))) return false;
        ref.task = patch->to[size_t(ref.task)];
        return true;
    };
    // The task itself, rewritten, keeps its shared rows while it names the same files: what it
    // shares with each other task is the same.
    Task_Ref before = rows.self;
    if (!follow(before)) {
        const Connections_Patch* patch =
            before.project >= 0 && size_t(before.project) < patch_of.size() ? patch_of[size_t(before.project)] : nullptr;
        if (!patch || before.task < 0 || size_t(before.task) >= patch->to.size() ||
            !std::equal(rows.self_files.begin(), rows.self_files.end(), links.files.begin(), links.files.end()))
            return false;
        before.task = patch->to[size_t(before.task)];
    }
    if (before != self) return false;

    Collect c{app, self, {}, {}};
    collect_own(c, self, links);
    const size_t own = c.items.size();
    // The rows kept (by their index in the old list) and those made, each with its task.
    struct Row {
        Task_Ref task;
        size_t old = SIZE_MAX;  // SIZE_MAX: made, at `made` in the collect's items
        size_t made = 0;
    };
    std::vector<Row> shared;
    shared.reserve(rows.shared_tasks.size() + 4);
    std::unordered_map<uint64_t, uint32_t> labels = std::move(rows.shared_labels);
    std::vector<uint64_t> touched;
    for (size_t k = 0; k < rows.shared_tasks.size(); k++) {
        Task_Ref task = rows.shared_tasks[k];
        if (follow(task)) {
            shared.push_back({task, rows.shared_from + k, 0});
            continue;
        }
        const uint64_t hash = base::fnv1a(rows.items[rows.shared_from + k].label);
        if (auto it = labels.find(hash); it != labels.end() && --it->second == 0) labels.erase(it);
    }
    for (const Connections_Patch& patch : connections.last_patches)
        for (uint32_t t : patch.rewritten) {
            const Task_Ref task{int64_t(patch.p), int64_t(t)};
            const Task* record = snapshot_task(snapshot, task);
            const Task_Links* other = connections_links(connections, snapshot, task.project, task.task);
            if (task == self || !record || !other || status_is_closed(record->fields.status)) continue;
            std::vector<std::string_view> files = files_shared(links, *other);
            if (files.empty()) continue;
            const size_t at = c.items.size();
            add_shared(c, {task, std::move(files)});
            if (c.items.size() == at) return false;  // another rewritten task's row has its label
            const uint64_t hash = base::fnv1a(c.items[at].label);
            if (++labels[hash] > 1) return false;
            shared.push_back({task, SIZE_MAX, at});
        }
    const auto less = [](const Row& a, const Row& b) { return task_ref_less(a.task, b.task); };
    if (!std::is_sorted(shared.begin(), shared.end(), less)) std::sort(shared.begin(), shared.end(), less);

    std::vector<Connection_Item> items;
    std::vector<std::string> keys;
    items.reserve(own + shared.size());
    keys.reserve(own + shared.size());
    for (size_t i = 0; i < own; i++) {
        keys.push_back(row_key(c.items[i]));
        items.push_back(std::move(c.items[i]));
    }
    rows.shared_tasks.clear();
    for (const Row& row : shared) {
        if (row.old == SIZE_MAX) {
            keys.push_back(row_key(c.items[row.made]));
            items.push_back(std::move(c.items[row.made]));
        } else {
            keys.push_back(std::move(rows.keys[row.old]));
            items.push_back(std::move(rows.items[row.old]));
            items.back().target.task = row.task;
        }
        rows.shared_tasks.push_back(row.task);
    }
    rows.items = std::move(items);
    rows.keys = std::move(keys);
    rows.shared_from = own;
    rows.shared_labels = std::move(labels);
    rows.self = self;
    rows.self_files.assign(links.files.begin(), links.files.end());
    rows_finish(rows);
    return true;
}

}  // namespace

Connection_Rows& connection_rows(App_State& app, Task_Ref self, const Task_Links& links, std::string_view path) {
    Connection_Cache& cache = app.views.connection_rows;
    const Connections& connections = app.store.connections;
    const uint64_t generation = app.store.snapshot_generation, builds = connections.builds;
    // Rows of the build before a patch that the snapshot's install made right after them.
    const auto follows = [&](const Connection_Rows& r) {
        return r.patchable && connections.last_patched_only && r.builds + 1 == builds && connections.generation == generation &&
               connections.generation_before != 0 && r.generation == connections.generation_before;
    };
    std::erase_if(cache.kept, [&](const Connection_Rows& r) {
        return (r.generation != generation || r.builds != builds) && !follows(r);
    });
    for (Connection_Rows& rows : cache.kept) {
        if (rows.path != path) continue;
        if (rows.generation == generation && rows.builds == builds) return rows;
        if (rows_patch(app, rows, self, links)) {
            cache.patched++;
        } else {
            rows_collect(app, rows, self, links);
            cache.collected++;
        }
        rows.generation = generation;
        rows.builds = builds;
        return rows;
    }
    // One entry for each reader that can be open at once, and one to spare.
    constexpr size_t kept_max = 4;
    if (cache.kept.size() >= kept_max) cache.kept.erase(cache.kept.begin());
    Connection_Rows& rows = cache.kept.emplace_back();
    rows.generation = generation;
    rows.builds = builds;
    rows.path = path;
    rows_collect(app, rows, self, links);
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
