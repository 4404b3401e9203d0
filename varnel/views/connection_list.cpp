// varnel/views/connection_list.cpp: collecting a task's relation rows and patching the kept ones after
// a build that patched the connections, the block and row elements that draw them, and opening
// a row's target.
#include "varnel/views/connection_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "base/fnv.h"
#include "base/format.h"
#include "base/fs.h"
#include "base/path.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/paint.h"
#include "ui/stack_build.h"
#include "ui/virtual_list.h"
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
constexpr std::string_view shared_group = "Shared files";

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

    Connection_Item task_item(const Task& t, Task_Ref ref, bool archived, std::string_view group, std::string_view note,
                              bool mono) const {
        Connection_Item item;
        item.group = group;
        item.label = shown_text_string(t.label);
        if (t.fields.id >= 1) item.number = std::to_string(t.fields.id);
        item.title = shown_text_string(task_display_title_view(t.fields, task_name(t)));
        item.note = project_note(ref.project, note);
        item.note_mono = mono && ref.project == self.project;
        item.dot = true;
        item.tone = status_tone(t.fields.status);
        item.target = {ref, archived, {}};
        return item;
    }

    void task_row(const Task& t, Task_Ref ref, bool archived, std::string_view group, std::string_view note, bool mono) {
        push(task_item(t, ref, archived, group, note, mono));
    }

    // The "Shared files" row of a task, noting the files it shares with `self`.
    Connection_Item shared_item(const Task& t, Task_Ref ref, const std::vector<std::string_view>& files) const {
        std::string note;
        for (std::string_view key : files) note += (note.empty() ? "" : ", ") + shown_path(key);
        return task_item(t, ref, false, shared_group, note, true);
    }

    void add_task(Task_Ref ref, std::string_view group, std::string_view note = {}, bool mono = false) {
        if (const Task* t = snapshot_task(app.store.snapshot, ref)) task_row(*t, ref, false, group, note, mono);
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

// The "Shared files" rows one by one from connections_shared, the plain way that the kept rows
// are made to equal.
void collect_shared(Collect& c, Task_Ref self, const Task_Links& links) {
    for (const Shared_Files& one : connections_shared(c.app, self, links))
        if (const Task* t = snapshot_task(c.app.store.snapshot, one.task)) c.push(c.shared_item(*t, one.task, one.files));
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

// A shared row's key, as row_key makes it from the row's label, into `out`.
std::string_view shared_key(uint64_t label_hash, std::array<char, 48>* out) {
    char* at = std::copy(shared_group.begin(), shared_group.end(), out->data());
    *at++ = '-';
    at = std::to_chars(at, out->data() + out->size(), label_hash, 16).ptr;
    return {out->data(), size_t(at - out->data())};
}

bool opens_group(const std::vector<Connection_Item>& items, size_t i) {
    return i == 0 || items[i].group != items[i - 1].group;
}

// A task's "Shared files" row as kept. The label is hashed as the row shows it.
Shared_Row shared_row(const Task& t, Task_Ref ref) {
    const std::string_view label = t.label;
    const uint64_t hash = label.size() <= shown_text_limit ? task_label_hash(t) : base::fnv1a(shown_text_string(label));
    uint32_t digits = 0;
    for (int64_t id = t.fields.id; id >= 1; id /= 10) digits++;
    return {ref, hash, digits};
}

// Whether no two rows' label hashes are the same: an open-addressed set of them, twice as
// many slots as rows (0 marks an empty slot, so a hash of 0 is counted apart).
bool hashes_apart(const std::vector<Shared_Row>& rows) {
    if (rows.size() < 2) return true;
    int bits = 3;
    while ((size_t(1) << bits) < rows.size() * 2) bits++;
    std::vector<uint64_t> slots(size_t(1) << bits, 0);
    const size_t mask = slots.size() - 1;
    bool zero = false;
    for (const Shared_Row& row : rows) {
        const uint64_t hash = row.label_hash;
        if (hash == 0) {
            if (zero) return false;
            zero = true;
            continue;
        }
        for (size_t at = size_t((hash * ui::id_golden) >> (64 - bits));; at = (at + 1) & mask) {
            if (slots[at] == hash) return false;
            if (slots[at] == 0) {
                slots[at] = hash;
                break;
            }
        }
    }
    return true;
}

// The open tasks other than `self` that share a file with it, in task order, each once: the
// lists of the task's files merged as they are (each is in snapshot order), without a copy of
// them. A label that an earlier row has leaves its row out; false when two labels had one
// hash (the rows can then not follow a patch).
bool shared_collect(const App_State& app, Task_Ref self, const Task_Links& links, std::vector<Shared_Row>* out) {
    const Connections& connections = app.store.connections;
    const Snapshot& snapshot = app.store.snapshot;
    const auto less = [](const Task_Ref& a, const Task_Ref& b) { return task_ref_less(a, b); };
    struct Run {
        const Task_Ref* at;
        const Task_Ref* end;
    };
    std::vector<Run> runs;
    size_t longest = 0, total = 0;
    bool sorted = true;
    for (std::string_view key : links.files) {
        const auto found = connections.files.find(key);
        if (found == connections.files.end() || found->second.empty()) continue;
        const Link_List<Task_Ref>& list = found->second;
        runs.push_back({list.begin(), list.end()});
        longest = std::max(longest, list.size());
        total += list.size();
        sorted = sorted && std::is_sorted(list.begin(), list.end(), less);
    }
    out->clear();
    out->reserve(longest);
    const auto take = [&](const Task_Ref& r) {
        const Task* t = snapshot_task(snapshot, r);
        if (!t || r == self || status_is_closed(t->fields.status)) return;
        out->push_back(shared_row(*t, r));
    };
    // A few runs are merged head by head; many (a task naming dozens of files) are put
    // together and sorted.
    constexpr size_t merged_max = 8;
    if (sorted && runs.size() <= merged_max) {
        Task_Ref last{-1, -1};
        while (true) {
            const Run* low = nullptr;
            for (const Run& run : runs)
                if (run.at != run.end && (!low || task_ref_less(*run.at, *low->at))) low = &run;
            if (!low) break;
            const Task_Ref r = *low->at;
            for (Run& run : runs)
                while (run.at != run.end && *run.at == r) ++run.at;
            if (r == last) continue;
            last = r;
            take(r);
        }
    } else {
        std::vector<Task_Ref> refs;
        refs.reserve(total);
        for (const Run& run : runs) refs.insert(refs.end(), run.at, run.end);
        std::sort(refs.begin(), refs.end(), less);
        refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
        for (const Task_Ref& r : refs) take(r);
    }
    if (hashes_apart(*out)) return true;
    // Some hash repeats: the labels themselves decide, the first of each staying.
    std::unordered_set<std::string> seen;
    size_t kept = 0;
    for (const Shared_Row& row : *out)
        if (seen.insert(shown_text_string(snapshot_task(snapshot, row.task)->label)).second) (*out)[kept++] = row;
    out->resize(kept);
    return false;
}

// Whether the task of `other` names one of the files of `self` (both lists in byte order).
bool files_meet(const Task_Links& self, const Task_Links& other) {
    for (std::string_view key : self.files)
        if (std::binary_search(other.files.begin(), other.files.end(), key)) return true;
    return false;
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

// What the rows' groups and numbers give the block: the rows made so far forgotten, the
// number marks found again, the element ids left to the next build.
void rows_finish(Connection_Rows& rows) {
    rows.own_keys.clear();
    rows.own_keys.reserve(rows.own.size());
    size_t longest = 0;
    for (const Connection_Item& item : rows.own) {
        rows.own_keys.push_back(row_key(item));
        longest = std::max(longest, item.number.size());
    }
    rows.number_marks.clear();
    for (size_t k = 0; k < rows.shared.size(); k++)
        if (rows.shared[k].digits > longest) {
            longest = rows.shared[k].digits;
            rows.number_marks.push_back(uint32_t(k));
        }
    rows.made.clear();
    rows.ids_parent = 0;
    rows.own_ids.clear();
    rows.shared_ids.clear();
}

// The rows collected afresh.
void rows_collect(App_State& app, Connection_Rows& rows, Task_Ref self, const Task_Links& links) {
    Collect c{app, self, {}, {}};
    c.items.reserve(16);
    collect_own(c, self, links);
    rows.own = std::move(c.items);
    rows.patchable = shared_collect(app, self, links, &rows.shared);
    rows.self = self;
    rows.self_files.assign(links.files.begin(), links.files.end());
    rows_finish(rows);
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

    std::vector<Shared_Row> shared;
    shared.reserve(rows.shared.size() + 4);
    for (const Shared_Row& row : rows.shared) {
        Task_Ref task = row.task;
        if (follow(task)) shared.push_back({task, row.label_hash, row.digits});
    }
    const size_t kept = shared.size();
    for (const Connections_Patch& patch : connections.last_patches)
        for (uint32_t t : patch.rewritten) {
            const Task_Ref task{int64_t(patch.p), int64_t(t)};
            const Task* record = snapshot_task(snapshot, task);
            const Task_Links* other = connections_links(connections, snapshot, task.project, task.task);
            if (task == self || !record || !other || status_is_closed(record->fields.status) || !files_meet(links, *other))
                continue;
            shared.push_back(shared_row(*record, task));
        }
    // The kept rows' hashes are apart; a rewritten task's row whose label hash another row has
    // would hide one of them.
    if (shared.size() - kept <= 8) {
        for (size_t i = kept; i < shared.size(); i++)
            for (size_t j = 0; j < i; j++)
                if (shared[j].label_hash == shared[i].label_hash) return false;
    } else if (!hashes_apart(shared)) {
        return false;
    }
    // The kept rows followed their tasks in order, mostly; the rewritten tasks' rows come after
    // them. A few such rows are put in their places, where sorting all of them again was most of
    // a patch in a project whose tasks all name one file.
    const auto less = [](const Shared_Row& a, const Shared_Row& b) { return task_ref_less(a.task, b.task); };
    const auto until = std::is_sorted_until(shared.begin(), shared.end(), less);
    constexpr ptrdiff_t appended_max = 8;
    if (shared.end() - until <= appended_max) {
        for (auto at = until; at != shared.end(); at++) std::rotate(std::upper_bound(shared.begin(), at, *at, less), at, at + 1);
    } else {
        std::sort(shared.begin(), shared.end(), less);
    }

    Collect c{app, self, {}, {}};
    collect_own(c, self, links);
    rows.own = std::move(c.items);
    rows.shared = std::move(shared);
    rows.self = self;
    rows.self_files.assign(links.files.begin(), links.files.end());
    rows_finish(rows);
    return true;
}

// The shared rows made beyond which a build forgets them and makes those it shows again: a
// scroll through thousands keeps no more than this.
constexpr size_t made_max = 512;

// The element ids of every shared row under the rows' block, worked out once the rows ask.
const std::vector<uint64_t>& shared_ids(Connection_Rows& rows) {
    if (rows.shared_ids.size() != rows.shared.size()) {
        rows.shared_ids.clear();
        rows.shared_ids.reserve(rows.shared.size());
        std::array<char, 48> key;
        for (const Shared_Row& row : rows.shared)
            rows.shared_ids.push_back(ui::id_derive(rows.ids_parent, shared_key(row.label_hash, &key)));
    }
    return rows.shared_ids;
}

// The shared rows outside [from, to) that hold the focus, the press or an event, which a
// build makes wherever they lie (ui::stack_holds), in order. An element that held the focus or
// the press in the last build under another parent is not one of them, nor one this build made
// already (the rows are made after this, and an id comes once a build: the first frame's focus
// is the List's row); only an id neither explains has every row's id worked out.
std::vector<uint32_t> shared_held(const ui::Context* ctx, Connection_Rows& rows, size_t from, size_t to) {
    std::vector<uint32_t> out;
    if (rows.shared.empty()) return out;
    const auto ask = [&](uint64_t id) {
        if (id == 0 || std::find(rows.own_ids.begin(), rows.own_ids.end(), id) != rows.own_ids.end()) return;
        if (ctx->id_table.contains(id)) return;
        for (const ui::Virtual_Keepalive& keep : ctx->virtual_keepalive)
            if (keep.parent_id != 0 && keep.parent_id != rows.ids_parent && ui::id_derive(keep.parent_id, keep.key) == id)
                return;
        const std::vector<uint64_t>& ids = shared_ids(rows);
        for (size_t k = 0; k < ids.size(); k++)
            if (ids[k] == id && (k < from || k >= to)) out.push_back(uint32_t(k));
    };
    ask(ctx->focused_id);
    ask(ctx->active_id);
    for (const ui::Frame_Event& event : ctx->events) ask(event.id);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

size_t connection_rows_size(const Connection_Rows& rows) { return rows.own.size() + rows.shared.size(); }

const Connection_Item& connection_row(const App_State& app, Connection_Rows& rows, size_t i) {
    if (i < rows.own.size()) return rows.own[i];
    const size_t k = i - rows.own.size();
    const auto [it, made] = rows.made.try_emplace(uint32_t(k));
    if (made) {
        const Connections& connections = app.store.connections;
        const Snapshot& snapshot = app.store.snapshot;
        const Shared_Row& row = rows.shared[k];
        const Task* t = snapshot_task(snapshot, row.task);
        const Task_Links* self = connections_links(connections, snapshot, rows.self.project, rows.self.task);
        const Task_Links* other = connections_links(connections, snapshot, row.task.project, row.task.task);
        if (t && self && other) it->second = Collect{app, rows.self, {}, {}}.shared_item(*t, row.task, files_shared(*self, *other));
    }
    return it->second;
}

std::string connection_row_key(const Connection_Rows& rows, size_t i) {
    if (i < rows.own.size()) return rows.own_keys[i];
    std::array<char, 48> key;
    return std::string(shared_key(rows.shared[i - rows.own.size()].label_hash, &key));
}

bool connection_row_opens(const Connection_Rows& rows, size_t i) {
    return i < rows.own.size() ? opens_group(rows.own, i) : i == rows.own.size();
}

std::vector<Connection_Item> connection_rows_items(const App_State& app, Connection_Rows& rows) {
    std::vector<Connection_Item> items;
    items.reserve(connection_rows_size(rows));
    for (size_t i = 0; i < connection_rows_size(rows); i++) items.push_back(connection_row(app, rows, i));
    return items;
}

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

namespace {

// The task of `path` and its links in the connections as they stand; none without them.
std::optional<std::pair<Task_Ref, const Task_Links*>> path_links(const App_State& app, std::string_view path) {
    const Connections& connections = app.store.connections;
    if (!connections.built) return std::nullopt;
    const auto found = connections.by_path.find(connections_key(connections, path));
    if (found == connections.by_path.end()) return std::nullopt;
    const Task_Ref self = found->second;
    const Task_Links* links = connections_links(connections, app.store.snapshot, self.project, self.task);
    if (!links) return std::nullopt;
    return std::pair{self, links};
}

}  // namespace

void connection_rows_prepare(App_State& app, std::string_view path) {
    if (const auto task = path_links(app, path)) connection_rows(app, task->first, *task->second, path);
}

std::optional<Connection_Target> build_connections(ui::Element* parent, App_State& app, std::string_view path,
                                                   ui::Scroll_View* scroll) {
    const auto task = path_links(app, path);
    if (!task) return std::nullopt;
    Connection_Rows& rows = connection_rows(app, task->first, *task->second, path);
    const std::vector<Connection_Item>& own = rows.own;
    const size_t shared = rows.shared.size();
    if (own.empty() && shared == 0) return std::nullopt;
    if (rows.made.size() > made_max) rows.made.clear();

    ui::Context* ctx = parent->ctx;
    auto* block = ui::element_make_in_scope<Connection_Block>(ctx, parent, "connections", {ui::Element_Flag::H_Fill}, block_type);
    if (rows.ids_parent != block->id) {
        rows.ids_parent = block->id;
        rows.own_ids.clear();
        rows.shared_ids.clear();
        for (const std::string& key : rows.own_keys) rows.own_ids.push_back(ui::element_child_id(block, key));
    }
    // The groups come in runs, and numbers are set in the monospaced face: a label is measured
    // once a run and a number only when it is longer than every one before it (the shared
    // rows' such numbers are their number marks).
    size_t longest_number = 0;
    for (size_t i = 0; i < own.size(); i++) {
        const Connection_Item& item = own[i];
        if (opens_group(own, i))
            block->label_width = std::max(block->label_width, text_width(ctx, Face::Sans, Spacing_Size::None, item.group));
        if (item.number.size() > longest_number) {
            longest_number = item.number.size();
            block->number_width = std::max(block->number_width, text_width(ctx, Face::Mono, Spacing_Size::XS, item.number));
        }
    }
    if (shared > 0) {
        block->label_width = std::max(block->label_width, text_width(ctx, Face::Sans, Spacing_Size::None, shared_group));
        for (uint32_t k : rows.number_marks) {
            const std::string& number = connection_row(app, rows, own.size() + k).number;
            block->number_width = std::max(block->number_width, text_width(ctx, Face::Mono, Spacing_Size::XS, number));
        }
    }
    block->label_width += 16;

    std::optional<Connection_Target> activated;
    const auto make = [&](const Connection_Item& item, std::string_view key, bool first, int64_t top) {
        ui::Element_Flags flags{ui::Element_Flag::H_Fill};
        if (!item.inert) flags.add(ui::Element_Flag::Tab_Stop);
        auto* entry = ui::element_make_in_scope<Connection_Entry>(ctx, block, ui::element_unique_key(block, key), flags,
                                                                  entry_type);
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
        if (item.inert) return;
        ui::button_receivers_set(entry);
        if (event_take(entry, ui::Frame_Event_Kind::Activated)) activated = item.target;
    };

    // Every row is as high as the next, so only the rows in view (and any that holds the
    // focus, the press or an event) are made, and the rest are counted.
    constexpr int64_t margin = 4 * connection_entry_height, h = connection_entry_height;
    const ui::Stack_Window window = scroll ? ui::stack_window(scroll, block, margin) : ui::Stack_Window{INT64_MIN, INT64_MAX, 0};
    int64_t y = block_top;
    for (size_t i = 0; i < own.size(); i++) {
        const bool first = opens_group(own, i);
        if (first && i > 0) y += group_gap;
        const int64_t top = y;
        y += h;
        if ((top + h <= window.top || top >= window.bottom) && !ui::stack_holds(ctx, rows.own_ids[i])) continue;
        make(own[i], ui::frame_copy(ctx, rows.own_keys[i]), first, top);
    }
    if (shared > 0) {
        const int64_t shared_top = y + (own.empty() ? 0 : group_gap);
        // Row k lies at shared_top + k h: those that meet the window are [from, to).
        const size_t from = window.top <= shared_top ? 0 : std::min(shared, size_t((window.top - shared_top) / h));
        const int64_t below = window.bottom - shared_top;
        const size_t to = below <= 0 ? 0 : std::min(shared, size_t(below / h + (below % h != 0)));
        const std::vector<uint32_t> held = shared_held(ctx, rows, from, std::max(from, to));
        std::array<char, 48> key;
        const auto make_shared = [&](size_t k) {
            make(connection_row(app, rows, own.size() + k), ui::frame_copy(ctx, shared_key(rows.shared[k].label_hash, &key)),
                 k == 0, shared_top + int64_t(k) * h);
        };
        size_t next_held = 0;
        for (; next_held < held.size() && held[next_held] < from; next_held++) make_shared(held[next_held]);
        for (size_t k = from; k < to; k++) make_shared(k);
        for (; next_held < held.size(); next_held++) make_shared(held[next_held]);
        y = shared_top + int64_t(shared) * h;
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
