// varnel/store/connections.cpp: building the links between the tasks of a snapshot, and the
// readiness and dependency questions asked of them.
#include "varnel/store/connections.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <span>
#include <unordered_set>

#include "base/fnv.h"
#include "base/fs.h"
#include "base/parallel.h"
#include "base/path.h"
#include "base/thread_name.h"
#include "base/utf8.h"
#include "markdown/markdown.h"
#include "varnel/store/store_state.h"
#include "varnel/store/discovery.h"
#include "varnel/store/id_index.h"
#include "varnel/store/link_target.h"
#include "varnel/store/task.h"

namespace varnel {

namespace {

using markdown::Block_Kind;
using markdown::Inline_Flag;

template <typename List, typename T>
bool contains(const List& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A task file is read only up to a size the parser takes whole.
static_assert(task_file_limit <= markdown::max_source_bytes);

// The link destinations and inline-code texts of a body, in document order: links once per
// link within a block, code spans outside links; nothing from code blocks and front matter.
// The body is parsed into `document`, whose arrays are kept for the next body. The values are
// appended to `packed`.
void named_values(std::string_view body, markdown::Document* document, std::string* out) {
    std::string& packed = *out;
    markdown::parse(body, document);
    const markdown::Document& doc = *document;
    thread_local std::vector<int64_t> taken;
    const auto take = [&](std::string_view text, int64_t span_start, int64_t span_end) {
        taken.clear();
        for (int64_t s = span_start; s < span_end; s++) {
            const markdown::Span& span = doc.spans[size_t(s)];
            if (span.flags & markdown::flag_bit(Inline_Flag::Link)) {
                const int64_t link = markdown::span_link(doc, size_t(s));
                if (link < 1 || link > int64_t(doc.links.size()) || contains(taken, link)) continue;
                taken.push_back(link);
                named_value_append(&packed, markdown::link_destination(doc, size_t(link - 1)), true);
            } else if (span.flags & markdown::flag_bit(Inline_Flag::Code)) {
                named_value_append(&packed, text.substr(size_t(span.start), size_t(span.end - span.start)), false);
            }
        }
    };
    for (size_t b = 1; b < doc.blocks.size(); b++) {
        const markdown::Block& block = doc.blocks[b];
        if (block.kind == Block_Kind::Code || block.kind == Block_Kind::Front_Matter) continue;
        if (block.kind == Block_Kind::Table) {
            const markdown::Table_Rows rows = markdown::table_rows(doc, int64_t(b));
            for (size_t r = 0; r < rows.size(); r++)
                for (const markdown::Row_Cell& cell : rows[r]) take(markdown::cell_text(doc, cell), cell.span_start, cell.span_end);
            continue;
        }
        take(markdown::block_text(doc, block), block.span_start, markdown::span_end(doc, int64_t(b)));
    }
}

bool is_document_key(std::string_view key) {
    return key.size() > 2 && base::ascii_to_lower(key.substr(key.size() - 3)) == ".md";
}

// The first live task of the project with this id other than `self`, and the first archived one.
// Sorted pairs of id and index rather than a map of lists: the index is made at every build of
// a project, and a map's nodes and lists were most of what that cost.
// The first index listed under an id and the one after it (-1 where there is none).
std::pair<int64_t, int64_t> first_two(const std::vector<std::pair<int64_t, int64_t>>& list, int64_t id) {
    auto at = task_ids_first(list, id);
    if (at == list.end() || at->first != id) return {-1, -1};
    const int64_t first = at->second;
    ++at;
    return {first, at != list.end() && at->first == id ? at->second : -1};
}

void resolve_blockers(const Task& task, int64_t p, int64_t t, const Task_Ids& index, Task_Links* links) {
    for (int64_t id : task.fields.blocked_by) {
        const auto [first, second] = first_two(index.live, id);
        const int64_t other = first != t ? first : second;
        if (other >= 0) {
            links->blocked_by.push_back({p, other});
            continue;
        }
        if (const int64_t archived = first_two(index.archived, id).first; archived >= 0) {
            links->archived_blocked_by.push_back({p, archived});
            continue;
        }
        links->missing.push_back(id);
    }
}

// The root with its links resolved, as task paths are; lexically absolute when it cannot be
// resolved; empty without a root.
std::string absolute_root(std::string_view root) {
    if (root.empty()) return {};
    std::string out;
    if (base::real_path(root, &out) == 0) return out;
    if (base::path_is_abs(root)) return base::path_clean(root);
    if (base::current_folder(&out) == 0) return base::path_join(out, root);
    return {};
}

}  // namespace

void named_value_append(std::string* packed, std::string_view text, bool link) {
    const uint32_t size = uint32_t(text.size());
    const uint8_t kind = link ? 1 : 0;
    if (size < named_short) {
        packed->push_back(char(uint8_t(size << 1) | kind));
    } else {
        char head[1 + sizeof size] = {char(uint8_t(2 * named_short) | kind)};
        std::memcpy(head + 1, &size, sizeof size);
        packed->append(head, sizeof head);
    }
    packed->append(text);
}

namespace {

// The key of a path under the root's absolute and cleaned forms (the first tried first).
std::string key_under_roots(std::string_view root_absolute, std::string_view root_clean, std::string_view path) {
    // A clean path, as a task file's mostly is, has its key cut from it with no cleaned copy:
    // one allocation a key.
    std::string owned;
    std::string_view cleaned = path;
    if (!base::path_is_clean(path)) {
        owned = base::path_clean(path);
        cleaned = owned;
    }
    for (std::string_view r : {root_absolute, root_clean}) {
        if (r.empty()) continue;  // no absolute form could be made
        if (r == ".") break;
        if (cleaned == r) return {};
        if (r == "/") return std::string(cleaned.substr(1));
        if (cleaned.size() > r.size() && cleaned[r.size()] == '/' && cleaned.starts_with(r))
            return std::string(cleaned.substr(r.size() + 1));
    }
    if (cleaned == ".") return {};
    return owned.empty() ? std::string(cleaned) : std::move(owned);
}

}  // namespace

std::string connections_key(const Connections& c, std::string_view path) {
    if (!c.root_clean.empty() || c.root.empty()) return key_under_roots(c.root_absolute, c.root_clean, path);
    return key_under_roots(c.root_absolute, base::path_clean(c.root), path);
}

std::string connections_disk_path(const Connections& c, std::string_view key) {
    if (base::path_is_abs(key)) return std::string(key);
    const std::string& root = c.root_absolute.empty() ? c.root : c.root_absolute;
    return root.empty() ? std::string(key) : base::path_join(root, key);
}

namespace {

using Key_Entry = Key_Table::Entry;

// Empties the maps, their buckets included, and gives their memory back in one step.
void release_maps(Connections* c) {
    Key_Map<Task_Ref>(c->memory.get()).swap(c->by_path);
    Key_Map<Task_Ref>(c->memory.get()).swap(c->archived_by_path);
    Key_Map<Link_List<Task_Ref>>(c->memory.get()).swap(c->files);
    c->keys.clear();
    c->asked.clear();
    c->memory->release();
    std::deque<std::string>().swap(c->key_blocks);
}

// What the steps of one build share.
struct Build {
    Connections* c;
    const Snapshot& snapshot;
    uint64_t number = 0;  // this build's count, the mark of the named values it used
    std::string_view tasks_folder;
    // Lists kept in snapshot order that this build appended to out of order: each is sorted
    // once at the build's end, however many references landed in it.
    std::vector<Link_List<Task_Ref>*> unsorted{};
    std::vector<Link_List<Task_Ref>*> unsorted_files{};
};

// Appends a reference to a list kept in snapshot order, noting the list when it lands out of
// order. Putting each reference in its place at once instead costs a list's length each: a
// file that every task of a large project names made that quadratic.
template <typename List>
void append_ordered(List& list, Task_Ref ref, std::vector<List*>& unsorted) {
    const bool in_order = list.empty() || task_ref_less(list.back(), ref);
    list.push_back(ref);
    if (!in_order) unsorted.push_back(&list);
}

// Puts a list of references back in snapshot order. A list that a build after a change
// touched is in order but for a few references (those appended, those of a task that moved):
// they are set aside, each with at most one neighbour, sorted and merged back, which keeps a
// file that every task of a large project names from being sorted whole at each change.
template <typename List>
void refs_sort(List& list) {
    Task_Ref* const begin = list.data();
    Task_Ref* const end = begin + list.size();
    Task_Ref* const until = std::is_sorted_until(begin, end, task_ref_less);
    if (until == end) return;
    // In order but for a few references appended at its end (a rewritten task's, to a file
    // every task names): each is put in its place, where setting aside and merging walked the
    // whole list twice more.
    constexpr ptrdiff_t appended_max = 8;
    if (end - until <= appended_max) {
        for (Task_Ref* at = until; at != end; at++) std::rotate(std::upper_bound(begin, at, *at, task_ref_less), at, at + 1);
        return;
    }
    thread_local std::vector<Task_Ref> aside;
    aside.clear();
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); i++) {
        const Task_Ref ref = list[i];
        const bool after_next = i + 1 < list.size() && task_ref_less(list[i + 1], ref);
        if ((kept > 0 && task_ref_less(ref, list[kept - 1])) || after_next) {
            aside.push_back(ref);
        } else {
            list[kept++] = ref;
        }
    }
    std::sort(aside.begin(), aside.end(), task_ref_less);
    std::copy(aside.begin(), aside.end(), list.begin() + std::ptrdiff_t(kept));
    std::inplace_merge(list.begin(), list.begin() + std::ptrdiff_t(kept), list.end(), task_ref_less);
}

// Drops every entry of `items` whose address (`address_of`) an earlier entry has, keeping the
// first of each in its place: a table of open addressing over the addresses, where sorting
// thousands of them cost more than the lists they name. Only for a work list whose order does
// not matter beyond each entry coming once.
template <typename T, typename Address>
void once_by_address(std::vector<T>& items, Address address_of) {
    if (items.size() < 2) return;
    size_t room = 16;
    while (room < 2 * items.size()) room *= 2;
    thread_local std::vector<const void*> slots;
    slots.assign(room, nullptr);
    size_t kept = 0;
    bool null_seen = false;  // the table's empty slot
    for (size_t i = 0; i < items.size(); i++) {
        const void* address = address_of(items[i]);
        if (address == nullptr) {
            if (!null_seen) items[kept++] = items[i];
            null_seen = true;
            continue;
        }
        size_t at = size_t((uint64_t(uintptr_t(address)) * 0x9E3779B97F4A7C15ull) >> 32) & (room - 1);
        while (slots[at] != nullptr && slots[at] != address) at = (at + 1) & (room - 1);
        if (slots[at] == address) continue;
        slots[at] = address;
        items[kept++] = items[i];
    }
    items.resize(kept);
}

template <typename List>
void sort_lists(std::vector<List*>& unsorted) {
    std::sort(unsorted.begin(), unsorted.end());
    unsorted.erase(std::unique(unsorted.begin(), unsorted.end()), unsorted.end());
    for (List* list : unsorted) refs_sort(*list);
    unsorted.clear();
}

// The entry of a key, made (with the key copied into the arena) when missing.
Key_Entry& key_entry(Connections* c, std::string_view key) {
    const size_t hash = Key_Table::hash(key);
    if (Key_Entry* found = c->keys.find(key, hash)) return *found;
    c->churn += 1;
    return c->keys.insert(c->arena->copy(key), hash);
}

// The same for a key whose text lasts as long as the build's keys (in `key_blocks`): made
// viewing it where it lies.
Key_Entry& key_entry_kept(Connections* c, std::string_view key) {
    const size_t hash = Key_Table::hash(key);
    if (Key_Entry* found = c->keys.find(key, hash)) return *found;
    c->churn += 1;
    return c->keys.insert(key, hash);
}

// Key `i` of a part (Connections_Part::keys), out of `keys`, the part's block wherever it lies.
std::string_view part_key(const Connections_Part& part, std::string_view keys, size_t i) {
    const uint32_t from = i == 0 ? 0 : part.key_ends[i - 1];
    return keys.substr(from, part.key_ends[i] - from);
}

// A part's keys as the build indexes them: its block wherever it lies, where each key ends,
// and how many are its live tasks'.
struct Part_Keys {
    std::string_view keys;
    std::span<const uint32_t> ends;
    size_t live = 0;
    std::string_view key(size_t i) const {
        const uint32_t from = i == 0 ? 0 : ends[i - 1];
        return keys.substr(from, ends[i] - from);
    }
};

Part_Keys part_keys_in(const Connections_Part& part, std::string_view keys) {
    return {keys, part.key_ends, part.live_keys};
}

// What the disk says of a key (links followed), asked at most once a build.
const Key_Info& on_disk(Connections* c, Key_Entry& entry) {
    Key_Info& info = entry.second;
    if (info.exists < 0) {
        base::File_Info status;
        info.exists = base::stat_path(connections_disk_path(*c, entry.first), &status) == 0;
        info.regular = info.exists == 1 && status.kind == base::File_Kind::File;
        c->asked.push_back(&entry);
    }
    return info;
}

// A fresh build over the snapshot's root, giving its number. The per-task lists keep their storage, the keys'
// arena is reset and the named values of unchanged bodies are kept: a reload follows every
// change on disk.
// The maps and the arena given back, for a fresh build to fill.
void build_clear(Connections* c) {
    c->churn = 0;
    release_maps(c);
    if (!c->arena) c->arena = std::make_unique<base::Arena>(size_t(1) << 30, size_t(1) << 20);
    c->arena->reset();
}

// A fresh build counted and given its root, giving its number.
uint64_t build_stamp(Connections* c, const Snapshot& snapshot, std::string root_absolute) {
    c->builds += 1;
    c->built = true;
    c->fresh_builds += 1;
    c->kept_builds = 0;
    c->root = snapshot.root;
    c->root_absolute = std::move(root_absolute);
    c->root_clean = snapshot.root.empty() ? std::string() : base::path_clean(snapshot.root);
    return c->builds;
}

uint64_t build_begin(Connections* c, const Snapshot& snapshot, std::string root_absolute) {
    build_clear(c);
    return build_stamp(c, snapshot, std::move(root_absolute));
}

// The maps sized for the snapshot, and one empty Task_Links per live task.
void links_prepare(Connections* c, const Snapshot& snapshot, std::vector<Connections_Part>* parts) {
    size_t live = 0, archived = 0;
    for (const Project& project : snapshot.projects) {
        live += project.tasks.size();
        archived += project.archived.size();
    }
    c->by_path.reserve(std::max<size_t>(128, live));
    c->archived_by_path.reserve(std::max<size_t>(64, 2 * archived));
    c->keys.reserve(std::max<size_t>(256, 2 * (live + archived)));
    c->tasks.resize(snapshot.projects.size());
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        if (parts) {
            // The part's lists hold the blockers, their references made without the project's index.
            c->tasks[p] = std::move((*parts)[p].links);
            for (Task_Links& l : c->tasks[p])
                for (auto* refs : {&l.blocked_by, &l.archived_blocked_by, &l.unblocks})
                    for (Task_Ref& ref : *refs) ref.project = int64_t(p);
            continue;
        }
        c->tasks[p].resize(snapshot.projects[p].tasks.size());
        for (Task_Links& l : c->tasks[p]) {
            for (auto* refs : {&l.blocked_by, &l.archived_blocked_by, &l.unblocks, &l.links, &l.backlinks,
                               &l.archived_links})
                refs->clear();
            l.missing.clear();
            l.documents.clear();
            l.files.clear();
        }
    }
}

// ---- Regions: which project's folder a key lies in ------------------------------------------

bool key_under(std::string_view key, std::string_view folder) {
    return !folder.empty() && key.size() > folder.size() && key[folder.size()] == '/' && key.starts_with(folder);
}

bool in_region(const Project_Region& region, std::string_view key) {
    return key_under(key, region.named) || key_under(key, region.real);
}

// The regions of every project, and whether they lie apart: no region inside or equal to
// another project's. Only then can a change to one project's files be followed there alone.
void regions_make(Build& b, const std::vector<Connections_Part>* parts) {
    Connections* c = b.c;
    c->regions.assign(b.snapshot.projects.size(), {});
    c->region_of.clear();
    c->regions_apart = true;
    for (size_t p = 0; p < b.snapshot.projects.size(); p++) {
        const Project& project = b.snapshot.projects[p];
        Project_Region& region = c->regions[p];
        region.named = c->arena->copy(base::path_join(c->project_keys[p], b.tasks_folder));
        std::string real;
        if (parts) {
            if (!(*parts)[p].region_real.empty()) region.real = c->arena->copy((*parts)[p].region_real);
        } else if (base::real_path(base::path_join(project.path, b.tasks_folder), &real) == 0) {
            const std::string key = connections_key(*c, real);
            if (key != region.named) region.real = c->arena->copy(key);
        }
        for (std::string_view folder : {region.named, region.real})
            if (!folder.empty() && !c->region_of.try_emplace(folder, int64_t(p)).second) c->regions_apart = false;
    }
    for (size_t p = 0; p < c->regions.size() && c->regions_apart; p++)
        for (std::string_view folder : {c->regions[p].named, c->regions[p].real})
            for (size_t slash = folder.rfind('/'); slash != std::string_view::npos && slash > 0;
                 slash = folder.rfind('/', slash - 1))
                if (c->region_of.contains(folder.substr(0, slash))) c->regions_apart = false;
}

// ---- The keys of one project ----------------------------------------------------------------

// The live tasks of a project by key; the first task of a key owns it. Keys the project
// owned before and no longer names leave the map.
void index_live_of(Connections* c, size_t p, std::span<const Task> tasks, const std::vector<std::string_view>& before,
                   const Part_Keys* part = nullptr) {
    for (std::string_view key : before) {
        Key_Info& info = c->keys.find(key)->second;
        if (info.live.project == int64_t(p)) info.live = {};
    }
    std::vector<std::string_view>& keys = c->task_keys[p];
    keys.clear();
    keys.reserve(tasks.size());
    std::vector<Task_Key_Places>& places = c->task_places[p];
    places.assign(tasks.size(), {});
    c->patchable[p] = 1;
    for (size_t t = 0; t < tasks.size(); t++) {
        auto& entry = part ? key_entry_kept(c, part->key(t))
                           : key_entry(c, connections_key(*c, tasks[t].path));
        keys.push_back(entry.first);
        const Task_Ref ref{int64_t(p), int64_t(t)};
        auto [at, made] = c->by_path.try_emplace(entry.first, ref);
        if (made) c->churn += 1;
        if (made || (at->second.project == int64_t(p) && entry.second.live.project < 0)) {
            at->second = ref;
            entry.second.live = ref;
        } else if (entry.second.live.project == int64_t(p)) {
            // Two tasks of the project under one key: which owns it follows their order, so a
            // change of order is worked out afresh.
            c->patchable[p] = 0;
        }
        places[t] = {&entry, at->second.project == int64_t(p) ? &at->second : nullptr};
    }
    for (std::string_view key : before) {
        const Key_Info& info = c->keys.find(key)->second;
        if (info.live.project >= 0) continue;
        if (auto at = c->by_path.find(key); at != c->by_path.end() && at->second.project == int64_t(p)) c->by_path.erase(at);
    }
}

void index_live(Build& b, size_t p, const std::vector<std::string_view>& before, const Part_Keys* part = nullptr) {
    index_live_of(b.c, p, b.snapshot.projects[p].tasks, before, part);
}

// A project's archived tasks by key, and by the key they had before they were archived, so
// that a link written earlier still finds them. Runs after every project's live tasks.
void index_archived_of(Connections* c, size_t p, std::span<const Task> archived, std::string_view tasks_folder,
                       const std::vector<std::string_view>& before, const Part_Keys* part = nullptr) {
    for (std::string_view key : before) {
        Key_Info& info = c->keys.find(key)->second;
        if (info.archived.project == int64_t(p)) info.archived = {};
    }
    std::vector<std::string_view>& taken = c->archived_keys[p];
    taken.clear();
    const std::string folder_key = base::path_join(c->project_keys[p], tasks_folder);
    const std::string prefix = base::path_join(folder_key, "archive") + "/";
    for (size_t a = 0; a < archived.size(); a++) {
        const Task_Ref ref{int64_t(p), int64_t(a)};
        const auto add = [&](std::string_view key, bool kept) {
            auto& entry = kept ? key_entry_kept(c, key) : key_entry(c, key);
            auto [at, made] = c->archived_by_path.try_emplace(entry.first, ref);
            if (made) c->churn += 1;
            if (made || (at->second.project == int64_t(p) && entry.second.archived.project < 0)) {
                at->second = ref;
                entry.second.archived = ref;
                taken.push_back(entry.first);
            }
        };
        if (part) {
            add(part->key(part->live + 2 * a), true);
            const std::string_view former = part->key(part->live + 2 * a + 1);
            if (!c->by_path.contains(former)) add(former, true);
            continue;
        }
        const std::string key = connections_key(*c, archived[a].path);
        add(key, false);
        const std::string_view rest = key.starts_with(prefix) ? std::string_view(key).substr(prefix.size())
                                                              : base::path_base(key);
        const std::string former = base::path_join(folder_key, rest);
        if (!c->by_path.contains(former)) add(former, false);
    }
    for (std::string_view key : before) {
        const Key_Info& info = c->keys.find(key)->second;
        if (info.archived.project >= 0) continue;
        if (auto at = c->archived_by_path.find(key); at != c->archived_by_path.end() && at->second.project == int64_t(p))
            c->archived_by_path.erase(at);
    }
}

void index_archived(Build& b, size_t p, const std::vector<std::string_view>& before, const Part_Keys* part = nullptr) {
    index_archived_of(b.c, p, b.snapshot.projects[p].archived, b.tasks_folder, before, part);
}

// Whether every key a project's tasks take lies in its region, as a build that follows a
// change in it alone needs.
bool keys_in_region(const Connections& c, const Project& project, size_t p, std::string_view tasks_folder) {
    const Project_Region& region = c.regions[p];
    const std::string folder_key = base::path_join(c.project_keys[p], tasks_folder);
    const std::string prefix = base::path_join(folder_key, "archive") + "/";
    for (const Task& task : project.tasks)
        if (!in_region(region, connections_key(c, task.path))) return false;
    for (const Task& task : project.archived) {
        const std::string key = connections_key(c, task.path);
        const std::string_view rest = key.starts_with(prefix) ? std::string_view(key).substr(prefix.size())
                                                              : base::path_base(key);
        if (!in_region(region, key) || !in_region(region, base::path_join(folder_key, rest))) return false;
    }
    return true;
}

std::string_view body_of(const Task& task) {
    return size_t(task.body) <= task.text.size() ? std::string_view(task.text).substr(size_t(task.body))
                                                 : std::string_view();
}

// A task whose named values a build needs, and the cache entry that keeps them.
struct Named_Job {
    const Task* task;
    Named_Cache_Entry* cached = nullptr;
    bool made = false;  // the entry is new
    uint64_t hash = 0;
    uint64_t values_at = 0;  // its new values, in the build's block
    uint32_t values_size = 0;
};

// ---- The named values' blocks ---------------------------------------------------------------

Named_Range named_entry_values(const Named_Cache& cache, const Named_Cache_Entry& entry) {
    if (entry.values_size == 0) return {};
    return {std::string_view(cache.blocks[entry.block]).substr(size_t(entry.values_at), entry.values_size)};
}

// A block of values, none of them held by an entry yet.
uint32_t named_block_add(Named_Cache* cache, std::string block) {
    uint32_t b = 0;
    if (!cache->blocks_free.empty()) {
        b = cache->blocks_free.back();
        cache->blocks_free.pop_back();
    } else {
        b = uint32_t(cache->blocks.size());
        cache->blocks.emplace_back();
        cache->block_used.push_back(0);
    }
    cache->values_unused += block.size();
    cache->blocks[b] = std::move(block);
    cache->block_used[b] = 0;
    return b;
}

// The entry lets go of its values; a block left without values goes.
void named_entry_release(Named_Cache* cache, Named_Cache_Entry* entry) {
    if (entry->values_size == 0) return;
    const uint32_t b = entry->block;
    cache->block_used[b] -= entry->values_size;
    cache->values_used -= entry->values_size;
    cache->values_unused += entry->values_size;
    if (cache->block_used[b] == 0) {
        cache->values_unused -= cache->blocks[b].size();
        std::string().swap(cache->blocks[b]);
        cache->blocks_free.push_back(b);
    }
    entry->block = 0;
    entry->values_at = 0;
    entry->values_size = 0;
}

// The entry's values become the `size` bytes at `at` in block `b`.
void named_entry_set(Named_Cache* cache, Named_Cache_Entry* entry, uint32_t b, uint64_t at, uint32_t size) {
    named_entry_release(cache, entry);
    if (size == 0) return;
    entry->block = b;
    entry->values_at = at;
    entry->values_size = size;
    cache->block_used[b] += size;
    cache->values_used += size;
    cache->values_unused -= size;
}

// Gives back a block none of whose values an entry took.
void named_block_drop_unused(Named_Cache* cache, uint32_t b) {
    if (cache->block_used[b] != 0) return;
    cache->values_unused -= cache->blocks[b].size();
    std::string().swap(cache->blocks[b]);
    cache->blocks_free.push_back(b);
}

// Once as many bytes of the blocks lie unused as entries hold, the values in use are packed
// into one block again.
void named_blocks_pack(Named_Cache* cache) {
    if (cache->values_unused == 0 || cache->values_unused < cache->values_used) return;
    std::string block;
    block.reserve(cache->values_used);
    for (Named_Cache_Entry& entry : cache->entries) {
        if (entry.values_size == 0) continue;
        const Named_Range values = named_entry_values(*cache, entry);
        entry.values_at = block.size();
        entry.block = 0;
        block += values.packed;
    }
    cache->blocks.clear();
    cache->block_used.clear();
    cache->blocks_free.clear();
    cache->values_unused = 0;
    if (block.empty()) return;
    cache->blocks.push_back(std::move(block));
    cache->block_used.push_back(cache->values_used);
}

// Fills the jobs' cache entries, parsing again only where the body changed. Parsing is most
// of a fresh build's cost, so the bodies are hashed and parsed on a few worker threads, each
// into its own slot; the cache is read and filled here.
void named_values_fill(Named_Cache* cache, std::vector<Named_Job>& jobs) {
    std::vector<size_t> hash;  // the jobs whose text is not the one the cache saw
    for (size_t i = 0; i < jobs.size(); i++) {
        const Named_Job& job = jobs[i];
        if (job.made || job.task->text_number == 0 || job.cached->text_number != job.task->text_number) hash.push_back(i);
    }
    base::parallel_for(hash.size(), 256, [&](size_t k) {
        jobs[hash[k]].hash = std::hash<std::string_view>{}(body_of(*jobs[hash[k]].task));
    });
    std::vector<size_t> parse;
    for (size_t i : hash) {
        Named_Cache_Entry& cached = *jobs[i].cached;
        const size_t size = body_of(*jobs[i].task).size();
        if (jobs[i].made || cached.body_hash != jobs[i].hash || cached.body_size != size) {
            cached.body_hash = jobs[i].hash;
            cached.body_size = size;
            parse.push_back(i);
        }
        cached.text_number = jobs[i].task->text_number;
    }
    // Each slot packs its values in a string of its own, then the strings go into one block.
    std::vector<std::string> packed(parse.size());
    base::parallel_for(parse.size(), 64, [&](size_t k) {
        // Each thread parses into a document of its own, whose arrays serve body after body.
        thread_local markdown::Document document;
        named_values(body_of(*jobs[parse[k]].task), &document, &packed[k]);
    });
    size_t total = 0;
    for (const std::string& values : packed) total += values.size();
    std::string block;
    block.reserve(total);
    for (size_t k = 0; k < parse.size(); k++) {
        jobs[parse[k]].values_at = block.size();
        jobs[parse[k]].values_size = uint32_t(packed[k].size());
        block += packed[k];
        std::string().swap(packed[k]);
    }
    const uint32_t b = total > 0 ? named_block_add(cache, std::move(block)) : 0;
    for (size_t i : parse) named_entry_set(cache, jobs[i].cached, b, jobs[i].values_at, jobs[i].values_size);
    if (total > 0) named_block_drop_unused(cache, b);
}

// ---- The named-value cache ------------------------------------------------------------------

uint32_t named_entry_new(Named_Cache* cache, uint64_t path_hash) {
    uint32_t index = 0;
    if (!cache->free.empty()) {
        index = cache->free.back();
        cache->free.pop_back();
        named_entry_release(cache, &cache->entries[index]);
        cache->entries[index] = {};
    } else {
        index = uint32_t(cache->entries.size());
        cache->entries.emplace_back();
    }
    cache->entries[index].path_hash = path_hash;
    return index;
}

// The table made again with room for `room` entries, its given-back slots dropped. The
// entries stay where they are.
void named_cache_rehash(Named_Cache* cache, size_t room) {
    size_t size = 16;
    while (size < 2 * room) size *= 2;
    std::vector<uint32_t> old(size, 0);
    old.swap(cache->slots);
    const size_t mask = size - 1;
    for (const uint32_t slot : old) {
        if (slot == 0 || slot == named_slot_gone) continue;
        size_t at = size_t(cache->entries[slot - 1].path_hash) & mask;
        while (cache->slots[at] != 0) at = (at + 1) & mask;
        cache->slots[at] = slot;
    }
    cache->gone = 0;
}

// The entry of a path's hash, made when missing; one of its own, outside the table, when
// another path of the same hash took the entry in this build.
uint32_t named_cache_take(Named_Cache* cache, uint64_t path_hash, uint64_t build) {
    if ((cache->used + cache->gone + 1) * 2 > cache->slots.size()) named_cache_rehash(cache, 2 * (cache->used + 1));
    const size_t mask = cache->slots.size() - 1;
    size_t at = size_t(path_hash) & mask;
    size_t grave = SIZE_MAX;
    for (;; at = (at + 1) & mask) {
        const uint32_t slot = cache->slots[at];
        if (slot == 0) break;
        if (slot == named_slot_gone) {
            if (grave == SIZE_MAX) grave = at;
            continue;
        }
        const Named_Cache_Entry& entry = cache->entries[slot - 1];
        if (entry.path_hash != path_hash) continue;
        return entry.build != build ? slot - 1 : named_entry_new(cache, path_hash);
    }
    const uint32_t index = named_entry_new(cache, path_hash);
    if (grave != SIZE_MAX) {
        at = grave;
        cache->gone -= 1;
    }
    cache->slots[at] = index + 1;
    cache->used += 1;
    return index;
}

// Gives an entry back (its values freed), unless this build used it or it is given back already.
void named_cache_forget(Named_Cache* cache, uint32_t index, uint64_t build) {
    Named_Cache_Entry& entry = cache->entries[index];
    if (entry.build == 0 || entry.build == build) return;
    if (!cache->slots.empty()) {
        const size_t mask = cache->slots.size() - 1;
        for (size_t at = size_t(entry.path_hash) & mask; cache->slots[at] != 0; at = (at + 1) & mask) {
            if (cache->slots[at] != index + 1) continue;
            cache->slots[at] = named_slot_gone;
            cache->used -= 1;
            cache->gone += 1;
            break;
        }
    }
    named_entry_release(cache, &entry);
    entry = {};
    cache->free.push_back(index);
}

// The named values of the live tasks of the given projects, each kept in its cache entry
// (by path), which the projects' per-task list then points at.
// With `parts`, the values are the ones each project's part found in its bodies.
void named_values_prepare(Connections* c, const Snapshot& snapshot, const std::vector<size_t>& projects,
                          uint64_t build, std::vector<Connections_Part>* parts = nullptr) {
    // The entries first: making one may move the others. A cache made afresh takes room for
    // them all at once, and its table is made once for them. The paths are hashed on a few
    // threads.
    size_t count = 0;
    for (size_t p : projects) count += snapshot.projects[p].tasks.size();
    Named_Cache& cache = c->named_cache;
    if (cache.entries.empty()) {
        cache.entries.reserve(count);
        if ((cache.used + count) * 2 > cache.slots.size()) named_cache_rehash(&cache, 2 * (cache.used + count));
    }
    // The parts hashed their paths where they were read: threads started here for it cost
    // more than the hashing.
    std::vector<uint64_t> path_hashes(count);
    if (parts) {
        size_t i = 0;
        for (size_t p : projects)
            for (const Connections_Part::Body& body : (*parts)[p].bodies) path_hashes[i++] = body.path_hash;
    } else {
        std::vector<const Task*> tasks_of;
        tasks_of.reserve(count);
        for (size_t p : projects)
            for (const Task& task : snapshot.projects[p].tasks) tasks_of.push_back(&task);
        base::parallel_for(count, 1024, [&](size_t i) { path_hashes[i] = std::hash<std::string_view>{}(tasks_of[i]->path); });
    }
    std::vector<char> made;
    size_t hashed = 0;
    for (size_t p : projects) {
        const auto& tasks = snapshot.projects[p].tasks;
        auto& entries = c->named_entries[p];
        entries.clear();
        entries.reserve(tasks.size());
        for (size_t t = 0; t < tasks.size(); t++) {
            const uint32_t index = named_cache_take(&cache, path_hashes[hashed++], build);
            entries.push_back(index);
            Named_Cache_Entry& cached = c->named_cache.entries[index];
            made.push_back(cached.build == 0);
            cached.build = build;
        }
    }
    std::vector<Named_Job> jobs;
    size_t i = 0;
    for (size_t p : projects) {
        const auto& tasks = snapshot.projects[p].tasks;
        // A part's values become a block as they are, its bodies' entries pointing into it.
        const uint32_t block = parts ? named_block_add(&c->named_cache, std::move((*parts)[p].named)) : 0;
        for (size_t t = 0; t < tasks.size(); t++, i++) {
            const Task& task = tasks[t];
            Named_Cache_Entry& cached = c->named_cache.entries[c->named_entries[p][t]];
            if (parts) {
                Connections_Part::Body& body = (*parts)[p].bodies[t];
                cached.body_hash = body.hash;
                cached.body_size = body.size;
                cached.text_number = task.text_number;
                named_entry_set(&c->named_cache, &cached, block, body.values_at, body.values_size);
                continue;
            }
            jobs.push_back({&task, &cached, made[i] != 0, 0, 0, 0});
        }
        if (parts) named_block_drop_unused(&c->named_cache, block);
    }
    named_values_fill(&c->named_cache, jobs);
}

// One place a named value may point at: the value resolved against one base folder.
// Candidates are resolved only as the rules reach them: a task is mostly found at the first.
struct Link_Candidate {
    std::string key;             // the resolved key; its buffer serves value after value
    bool resolved = false;       // resolving was tried
    bool valid = false;          // and gave a key
    const Key_Entry* found = nullptr;  // the entry of a ".md" key the build knows; only those name tasks
};

bool candidate_valid(const Connections& c, std::string_view base, Named_Value value, Link_Candidate& k) {
    if (!k.resolved) {
        k.resolved = true;
        k.valid = link_target_resolve(base, value.text, value.link, &k.key);
        if (k.valid && k.key.ends_with(".md")) {
            k.found = c.keys.find(k.key);
        }
    }
    return k.valid;
}

// What the mentions of one body come to as far as the keys of the build's tasks decide them:
// each value a live task, an archived one (both go to the task's lists at once), or the files
// its candidates may name (asked of the disk, in order, when the body is put in); and the
// other projects whose folders the mentions looked into. Deciding reads the record and
// writes only the task's own lists, so the bodies of a build are decided on a few threads at
// once. The keys that putting bodies in adds are files, never tasks, so they change no
// decision.
struct Value_Decision {
    enum class Kind : uint8_t { None, Live, Archived, Files };
    Kind kind = Kind::None;
    bool link = false;
    Task_Ref ref;
    uint32_t first = 0, count = 0;  // the file candidates, as indexes into Body_Decision::ends
};

struct Body_Decision {
    std::vector<Value_Decision> values;
    std::string keys;            // the file candidates' keys one after the other
    std::vector<uint32_t> ends;  // where each ends in `keys`
    std::vector<const Key_Entry*> entries;  // each one's entry, null until the build has one
    std::vector<uint32_t> looked;
};

// The project whose region holds a key, -1 for none.
int64_t region_project_of(const Connections& c, std::string_view key) {
    for (;;) {
        const size_t slash = key.rfind('/');
        if (slash == std::string_view::npos || slash == 0) return -1;
        key = key.substr(0, slash);
        if (auto region = c.region_of.find(key); region != c.region_of.end()) return region->second;
    }
}

// The rules in order: a live task at any candidate (in base order), else an archived one,
// else a file: for a link one that exists on disk, for a code text the first candidate.
// Links resolve against the task's own folder, the tasks folder and the project's folder;
// code texts against the project's.
void body_decide(const Connections& c, std::string_view tasks_folder, size_t p, size_t t, Body_Decision* out,
                 Task_Links* links) {
    const Task_Ref self{int64_t(p), int64_t(t)};
    out->values.clear();
    out->keys.clear();
    out->ends.clear();
    out->entries.clear();
    out->looked.clear();
    const std::string_view project_key = c.project_keys[p];
    const std::string task_folder = base::path_dir(c.task_keys[p][t]);
    const std::string folder_key = base::path_join(project_key, tasks_folder);
    const std::string_view bases_link[] = {task_folder, folder_key, project_key};
    const std::string_view bases_code[] = {project_key};
    const Project_Region& own = c.regions[p];
    thread_local Link_Candidate candidates[3];  // their buffers serve body after body
    for (const Named_Value value : named_entry_values(c.named_cache, c.named_cache.entries[c.named_entries[p][t]])) {
        const auto bases = value.link ? std::span<const std::string_view>(bases_link)
                                      : std::span<const std::string_view>(bases_code);
        const size_t count = bases.size();
        for (size_t k = 0; k < count; k++) {
            candidates[k].resolved = candidates[k].valid = false;
            candidates[k].found = nullptr;
        }
        const auto known = [&](size_t k) { return candidates[k].valid ? candidates[k].found : nullptr; };
        Value_Decision decision;
        decision.link = value.link;
        for (size_t k = 0; k < count && decision.kind == Value_Decision::Kind::None; k++) {
            if (!candidate_valid(c, bases[k], value, candidates[k]) || !known(k)) continue;
            if (known(k)->second.live.project < 0) continue;
            decision.kind = Value_Decision::Kind::Live;
            decision.ref = known(k)->second.live;
        }
        for (size_t k = 0; k < count && decision.kind == Value_Decision::Kind::None; k++) {
            if (!known(k) || known(k)->second.archived.project < 0) continue;
            decision.kind = Value_Decision::Kind::Archived;
            decision.ref = known(k)->second.archived;
        }
        if (decision.kind == Value_Decision::Kind::None) {
            decision.first = uint32_t(out->ends.size());
            for (size_t k = 0; k < count; k++) {
                if (!candidates[k].valid) continue;
                out->keys += candidates[k].key;
                out->ends.push_back(uint32_t(out->keys.size()));
                // Found here, on the deciding threads, where the build has the key already.
                const Key_Entry* entry = candidates[k].found;
                if (!entry && !candidates[k].key.ends_with(".md"))
                    entry = c.keys.find(candidates[k].key);
                out->entries.push_back(entry);
            }
            decision.count = uint32_t(out->ends.size()) - decision.first;
            if (decision.count > 0) decision.kind = Value_Decision::Kind::Files;
        }
        if (decision.kind == Value_Decision::Kind::Live) {
            if (decision.ref != self && !contains(links->links, decision.ref)) links->links.push_back(decision.ref);
        } else if (decision.kind == Value_Decision::Kind::Archived) {
            if (!contains(links->archived_links, decision.ref)) links->archived_links.push_back(decision.ref);
        } else if (decision.kind == Value_Decision::Kind::Files) {
            out->values.push_back(decision);
        }
        for (size_t k = 0; k < count; k++) {
            const Link_Candidate& candidate = candidates[k];
            if (!candidate.resolved || !candidate.valid || !candidate.key.ends_with(".md") ||
                in_region(own, candidate.key))
                continue;
            const int64_t other = region_project_of(c, candidate.key);
            if (other >= 0 && other != int64_t(p) && !contains(out->looked, uint32_t(other)))
                out->looked.push_back(uint32_t(other));
        }
    }
    links->files.reserve(out->values.size());
}

// The files a task names, in byte order, each listing the task under its key. The lists are
// in snapshot order: a fresh build comes in that order, a later one sorts the lists it
// appended to out of order at its end.
void index_files(Build& b, Task_Ref self, Task_Links& links) {
    Connections* c = b.c;
    std::sort(links.files.begin(), links.files.end());
    for (std::string_view key : links.files) {
        auto it = c->files.find(key);
        if (it == c->files.end()) {
            it = c->files.emplace(key, Link_List<Task_Ref>()).first;
            c->churn += 1;
        }
        append_ordered(it->second, self, b.unsorted_files);
    }
}

// Takes a task out of the lists of the files it named; a list left empty is noted, to go
// when no task names the file any longer, as it would be missing from a fresh build.
void forget_files(Connections* c, Task_Ref self, const Task_Links& links, std::vector<std::string_view>* emptied) {
    for (std::string_view key : links.files) {
        auto it = c->files.find(key);
        if (it == c->files.end()) continue;
        list_erase(it->second, self);
        if (it->second.empty()) emptied->push_back(key);
    }
}

// What one live task's body names, put in as decided: the files asked of the disk in the
// body's order (the tasks it names went in when it was decided), each key at most once a build (a ".md" file is a document too; a code text's
// only when it is a regular file). The other projects whose regions the mentions looked into
// are noted both ways, so that a change there finds this task again.
// The entry of a body's file candidate, made when the build has none.
Key_Entry& candidate_entry(Connections* c, Body_Decision& decided, uint32_t k) {
    if (!decided.entries[k]) {
        const uint32_t from = k == 0 ? 0 : decided.ends[k - 1];
        decided.entries[k] = &key_entry(c, std::string_view(decided.keys).substr(from, decided.ends[k] - from));
    }
    // The entries are the map's own, which the build may change.
    return *const_cast<Key_Entry*>(decided.entries[k]);
}

void body_put(Build& b, size_t p, size_t t, Body_Decision& decided) {
    Connections* c = b.c;
    const Task_Ref self{int64_t(p), int64_t(t)};
    Task_Links& links = c->tasks[p][t];
    for (const Value_Decision& value : decided.values) {
        Key_Entry* file = nullptr;
        for (uint32_t k = value.first; k < value.first + value.count && !file; k++) {
            Key_Entry& entry = candidate_entry(c, decided, k);
            if (!value.link || on_disk(c, entry).exists == 1) file = &entry;
        }
        if (!file) continue;
        const std::string_view key = file->first;
        if (is_document_key(key) && !contains(links.documents, key) && (value.link || on_disk(c, *file).regular == 1))
            links.documents.push_back(key);
        if (!contains(links.files, key)) links.files.push_back(key);
    }
    Link_List<uint32_t>& looked = c->looked_into[p][t];
    looked.assign(decided.looked.data(), decided.looked.data() + decided.looked.size());
    for (uint32_t other : looked) append_ordered(c->lookers[other], self, b.unsorted);
    index_files(b, self, links);
}

void resolve_body(Build& b, size_t p, size_t t) {
    Body_Decision decided;
    body_decide(*b.c, b.tasks_folder, p, t, &decided, &b.c->tasks[p][t]);
    body_put(b, p, t, decided);
}

// What putting a batch's bodies in will ask of the disk, asked first on a few threads. Each
// file candidate is walked as body_put walks it - a link's candidates in order up to the first
// that exists, a code text's first (asked only whether a document is a regular file) - and
// stops at a status not known yet. The statuses met are asked together, each key once, and the
// walks go on from there until none waits. So the same keys are made and the same statuses
// asked as one by one, and body_put then finds every status known.
void statuses_ask(Build& b, std::vector<Body_Decision>& decided, size_t count) {
    Connections* c = b.c;
    constexpr int8_t asking = -2;
    struct Walk {
        uint32_t body, value, k;
    };
    std::vector<Walk> walks, waiting;
    for (uint32_t i = 0; i < count; i++)
        for (uint32_t v = 0; v < decided[i].values.size(); v++) walks.push_back({i, v, decided[i].values[v].first});
    std::vector<Key_Entry*> ask;
    while (!walks.empty()) {
        for (Walk w : walks) {
            Body_Decision& body = decided[w.body];
            const Value_Decision& value = body.values[w.value];
            for (; w.k < value.first + value.count; w.k++) {
                Key_Entry& entry = candidate_entry(c, body, w.k);
                Key_Info& info = entry.second;
                if (value.link || is_document_key(entry.first)) {
                    if (info.exists == -1) {
                        info.exists = asking;
                        ask.push_back(&entry);
                    }
                    if (info.exists == asking) {
                        waiting.push_back(w);
                        break;
                    }
                }
                if (!value.link || info.exists == 1) break;
            }
        }
        base::parallel_for(ask.size(), 32, [&](size_t i) {
            Key_Info& info = ask[i]->second;
            base::File_Info status;
            info.exists = base::stat_path(connections_disk_path(*c, ask[i]->first), &status) == 0;
            info.regular = info.exists == 1 && status.kind == base::File_Kind::File;
        });
        c->asked.insert(c->asked.end(), ask.begin(), ask.end());
        ask.clear();
        walks.swap(waiting);
        waiting.clear();
    }
}

// What one live task's body names, put in as decided, for a fresh build: as body_put, with
// the statuses asked already, and each named file's entry given beside its key in the task's
// byte order instead of the file's list in `files` (filled after every body, files_fill). It
// writes the task's own lists alone and finds no key in a map: what is left of putting a body
// in is cheap, and on the workers its wait for them cost more than it saved under load.
void body_take(Connections* c, size_t p, size_t t, const Body_Decision& decided,
               std::vector<std::pair<std::string_view, const Key_Entry*>>* named) {
    Task_Links& links = c->tasks[p][t];
    named->clear();
    for (const Value_Decision& value : decided.values) {
        const Key_Entry* file = nullptr;
        for (uint32_t k = value.first; k < value.first + value.count && !file; k++) {
            const Key_Entry* entry = decided.entries[k];
            if (!value.link || entry->second.exists == 1) file = entry;
        }
        if (!file) continue;
        const std::string_view key = file->first;
        // A key's text is the one view its entry holds, so the same key is the same view.
        const auto same = [&](std::string_view other) { return other.data() == key.data(); };
        if (is_document_key(key) && std::none_of(links.documents.begin(), links.documents.end(), same) &&
            (value.link || file->second.regular == 1))
            links.documents.push_back(key);
        if (std::none_of(named->begin(), named->end(), [&](const auto& n) { return n.second == file; }))
            named->push_back({key, file});
    }
    std::sort(named->begin(), named->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    links.files.reserve(named->size());
    for (const auto& n : *named) links.files.push_back(n.first);
    Link_List<uint32_t>& looked = c->looked_into[p][t];
    looked.assign(decided.looked.data(), decided.looked.data() + decided.looked.size());
}

// The files the bodies of a fresh build name, each with its list of the tasks naming it.
// Filled in two passes: the bodies' files are counted as they are put in (each file's list
// numbered by its first mention, `Key_Info::file`), then every list takes its room once and
// the lists are filled on a few threads, each thread a share of the files, walking the
// mentions in snapshot order. The map takes the lists in the order of their first mention,
// the order in which putting the bodies in one by one made them.
struct Files_Fill {
    std::vector<uint32_t> mentions;  // the list of each mention, in snapshot order
    std::vector<uint32_t> ends;      // per task in build order: where its mentions end
    std::vector<uint32_t> counts;    // per list (from 1): its mentions
    std::vector<const Key_Entry*> keys;  // per list (from 1): its key's entry
};

void files_count(Files_Fill* fill, const std::vector<std::pair<std::string_view, const Key_Entry*>>& named) {
    for (const auto& n : named) {
        Key_Info& info = const_cast<Key_Entry*>(n.second)->second;
        if (info.file == 0) {
            info.file = uint32_t(fill->keys.size());
            fill->keys.push_back(n.second);
            fill->counts.push_back(0);
        }
        fill->counts[info.file] += 1;
        fill->mentions.push_back(info.file);
    }
    fill->ends.push_back(uint32_t(fill->mentions.size()));
}

void files_fill(Build& b, const std::vector<Task_Ref>& tasks, Files_Fill& fill) {
    // (b.unsorted_files stays empty: every list is filled in snapshot order.)
    Connections* c = b.c;
    const size_t count = fill.keys.size();
    std::vector<Link_List<Task_Ref>> lists(count);
    std::vector<Link_List<Task_Ref>*> in_map(count);
    // Each thread gives the lists of its share their room and fills them alone; a few mentions
    // are filled on this one. Meanwhile this thread makes the map's entries, which the lists
    // are moved into once filled (a node never moves).
    const size_t shares = fill.mentions.size() >= 4096 ? base::parallel_max_threads : 1;
    base::parallel_for(
        shares, 1,
        [&](size_t share) {
            for (size_t f = 1 + (share + shares - 1) % shares; f < count; f += shares) lists[f].reserve(fill.counts[f]);
            size_t from = 0;
            for (size_t i = 0; i < tasks.size(); i++) {
                for (size_t m = from; m < fill.ends[i]; m++)
                    if (fill.mentions[m] % shares == share) lists[fill.mentions[m]].push_back(tasks[i]);
                from = fill.ends[i];
            }
        },
        [&] {
            // A fresh build's map starts empty.
            c->files.reserve(count);
            for (size_t f = 1; f < count; f++) {
                const_cast<Key_Entry*>(fill.keys[f])->second.file = 0;
                in_map[f] = &c->files.emplace(fill.keys[f]->first, Link_List<Task_Ref>()).first->second;
                c->churn += 1;
            }
        });
    for (size_t f = 1; f < count; f++) *in_map[f] = std::move(lists[f]);
}

// The bodies of a fresh build's tasks, in snapshot order: decided a batch at a time on a few
// threads, what they ask of the disk asked on them too, then put in one by one; then the
// files they name are filled in (files_fill).
void resolve_bodies(Build& b, const std::vector<Task_Ref>& tasks) {
    // A batch's decisions are made on the workers, and their arrays stay in the workers' heaps
    // once freed: 4096 at a time left a megabyte and more resident at 50,000 tasks.
    constexpr size_t batch = 1024;
    std::vector<Body_Decision> decided(std::min(batch, tasks.size()));
    std::vector<std::vector<std::pair<std::string_view, const Key_Entry*>>> named(decided.size());
    Files_Fill fill;
    fill.keys.push_back(nullptr);
    fill.counts.push_back(0);
    fill.ends.reserve(tasks.size());
    for (size_t from = 0; from < tasks.size(); from += batch) {
        const size_t count = std::min(batch, tasks.size() - from);
        base::parallel_for(
            count, 128,
            [&](size_t i) {
                const Task_Ref ref = tasks[from + i];
                body_decide(*b.c, b.tasks_folder, size_t(ref.project), size_t(ref.task), &decided[i],
                            &b.c->tasks[size_t(ref.project)][size_t(ref.task)]);
            },
            {}, base::parallel_wide_threads);
        statuses_ask(b, decided, count);
        // Every entry the bodies name is made now, and its status known.
        for (size_t i = 0; i < count; i++)
            body_take(b.c, size_t(tasks[from + i].project), size_t(tasks[from + i].task), decided[i], &named[i]);
        for (size_t i = 0; i < count; i++) {
            const Task_Ref self = tasks[from + i];
            for (uint32_t other : b.c->looked_into[size_t(self.project)][size_t(self.task)])
                append_ordered(b.c->lookers[other], self, b.unsorted);
            files_count(&fill, named[i]);
        }
    }
    files_fill(b, tasks, fill);
}

// Whether a fresh build may take the parts' bodies as they decided them: no region lies in
// another and every key in its own (`regions_apart` as the build found it), every part decided
// all its bodies, and no ".md" mention outside a project's region lies in another project's,
// so that the project's own keys were all the keys its mentions could meet.
bool decisions_hold(const Connections& c, const std::vector<Connections_Part>& parts) {
    if (!c.regions_apart) return false;
    for (const Connections_Part& part : parts) {
        if (!part.decided) return false;
        size_t tasks = 0;
        for (const Connections_Part::Run& run : part.runs) {
            if (run.first != tasks || run.ends.size() % 4 != 0) return false;
            tasks += run.ends.size() / 4;
        }
        if (tasks != part.bodies.size()) return false;
        for (const std::string& key : part.outside)
            if (region_project_of(c, key) >= 0) return false;
    }
    return true;
}

// One run of a part decided by its worker, taken in snapshot order: its keys made (viewed
// where they lie, in `key_blocks`) and given what the disk said (each key asked once a build),
// appended to `entries`, and its files' mentions counted, as files_count counts a task's named
// files.
void run_keys_take(Connections* c, Connections_Part::Run& run, Files_Fill& fill, std::vector<const Key_Entry*>& entries) {
    const size_t first = entries.size();
    c->key_blocks.push_back(std::move(run.keys));
    const std::string_view keys = c->key_blocks.back();
    for (size_t k = 0; k < run.key_ends.size(); k++) {
        const uint32_t from = k == 0 ? 0 : run.key_ends[k - 1];
        const std::string_view key = keys.substr(from, run.key_ends[k] - from);
        Key_Entry& entry = key_entry_kept(c, key);
        Key_Info& info = entry.second;
        if (run.exists[k] != -1 && info.exists == -1) {
            info.exists = run.exists[k];
            info.regular = run.regular[k];
            c->asked.push_back(&entry);
        }
        entries.push_back(&entry);
    }
    for (size_t i = 0; 4 * i < run.ends.size(); i++) {
        for (uint32_t at = run.ends[4 * i + 2]; at < run.ends[4 * i + 3]; at++) {
            Key_Info& info = const_cast<Key_Entry*>(entries[first + run.uses[at]])->second;
            if (info.file == 0) {
                info.file = uint32_t(fill.keys.size());
                fill.keys.push_back(entries[first + run.uses[at]]);
                fill.counts.push_back(0);
            }
            fill.counts[info.file] += 1;
            fill.mentions.push_back(info.file);
        }
        fill.ends.push_back(uint32_t(fill.mentions.size()));
    }
    // Each run gives back what it no longer needs as soon as it can (some 3 MB at 50,000
    // tasks, which the lists made next then reuse).
    std::vector<uint32_t>().swap(run.key_ends);
    std::vector<int8_t>().swap(run.exists);
    std::vector<int8_t>().swap(run.regular);
}

// The lists of a run's tasks filled from what its worker decided; `keys` are its entries.
void run_lists_fill(Connections* c, size_t project, Connections_Part::Run& run, const Key_Entry* const* keys) {
    const int64_t p = int64_t(project);
    const uint32_t* uses = run.uses.data();
    uint32_t at = 0;
    for (size_t i = 0; 4 * i < run.ends.size(); i++) {
        const size_t t = run.first + i;
        Task_Links& links = c->tasks[size_t(p)][t];
        const uint32_t* ends = &run.ends[4 * i];
        links.links.reserve(ends[0] - at);
        for (; at < ends[0]; at++) links.links.push_back({p, int64_t(uses[at])});
        links.archived_links.reserve(ends[1] - at);
        for (; at < ends[1]; at++) links.archived_links.push_back({p, int64_t(uses[at])});
        links.documents.reserve(ends[2] - at);
        for (; at < ends[2]; at++) links.documents.push_back(keys[uses[at]]->first);
        links.files.reserve(ends[3] - at);
        for (; at < ends[3]; at++) links.files.push_back(keys[uses[at]]->first);
        c->looked_into[size_t(p)][t].clear();
    }
    std::vector<uint32_t>().swap(run.uses);
    std::vector<uint32_t>().swap(run.ends);
}

struct Run_At {
    size_t p;
    Connections_Part::Run* run;
    size_t entries;  // its first entry in the entries its keys were taken into
};

// The runs of `parts`, which are those of the projects from `first` on, taken in snapshot
// order, then their tasks' lists filled on a few threads, a run each.
// Their tasks' lists, the runs' keys taken into `entries`.
void runs_lists_fill(Connections* c, const std::vector<Run_At>& runs, const std::vector<const Key_Entry*>& entries) {
    // Each run's tasks are its own: a large project's are spread as wide as its part was.
    base::parallel_for(
        runs.size(), 4, [&](size_t r) { run_lists_fill(c, runs[r].p, *runs[r].run, entries.data() + runs[r].entries); },
        {}, base::parallel_wide_threads);
}

void parts_runs_take(Connections* c, std::vector<Connections_Part>& parts, size_t first, Files_Fill& fill) {
    std::vector<Run_At> runs;
    std::vector<const Key_Entry*> entries;
    for (size_t p = 0; p < parts.size(); p++)
        for (Connections_Part::Run& run : parts[p].runs) {
            runs.push_back({first + p, &run, entries.size()});
            run_keys_take(c, run, fill, entries);
        }
    runs_lists_fill(c, runs, entries);
    for (Connections_Part& part : parts) std::vector<Connections_Part::Run>().swap(part.runs);
}

// The bodies of a fresh build put in as the parts decided them, in snapshot order: each run's
// keys made and its files' mentions counted, here; then the tasks' lists filled from the runs'
// on a few threads, a run each; then the files they name, as resolve_bodies leaves them.
void decisions_take(Build& b, std::vector<Connections_Part>& parts, const std::vector<Task_Ref>& tasks) {
    Files_Fill fill;
    fill.keys.push_back(nullptr);
    fill.counts.push_back(0);
    fill.ends.reserve(tasks.size());
    parts_runs_take(b.c, parts, 0, fill);
    files_fill(b, tasks, fill);
}

// A project's sorted ids, kept for the views while its tasks stay where they are.
void ids_index_keep(Connections* c, size_t p, Task_Ids ids) {
    if (c->id_index.size() <= p) {
        c->id_index.resize(p + 1);
        c->id_index_kept.resize(p + 1, 0);
    }
    c->id_index[p] = std::move(ids);
    c->id_index_kept[p] = 1;
}

void ids_index_drop(Connections* c, size_t p) {
    if (p >= c->id_index.size()) return;
    c->id_index[p] = {};
    c->id_index_kept[p] = 0;
}

// The ids of a project's live tasks as its blockers are resolved, and whether they are apart.
void ids_take_of(Connections* c, std::span<const Task> tasks, size_t p, const Task_Ids* index = nullptr) {
    std::vector<int64_t>& ids = c->task_ids[p];
    ids.clear();
    ids.reserve(tasks.size());
    for (const Task& task : tasks) ids.push_back(task.fields.id);
    bool apart = true;
    if (index) {
        for (size_t i = 1; i < index->live.size() && apart; i++) apart = index->live[i].first != index->live[i - 1].first;
    } else {
        std::vector<int64_t> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        apart = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }
    c->ids_apart[p] = apart;
}

void ids_take(Connections* c, const Project& project, size_t p, const Task_Ids* index = nullptr) {
    ids_take_of(c, project.tasks, p, index);
}

// The blockers of every live task of a project, and what each unblocks.
void resolve_blockers_of(Build& b, size_t p) {
    const Project& project = b.snapshot.projects[p];
    Task_Ids ids = task_ids_make(project);
    auto& tasks = b.c->tasks[p];
    for (size_t t = 0; t < project.tasks.size(); t++)
        resolve_blockers(project.tasks[t], int64_t(p), int64_t(t), ids, &tasks[t]);
    for (size_t t = 0; t < tasks.size(); t++)
        for (const Task_Ref& blocker : tasks[t].blocked_by)
            tasks[size_t(blocker.task)].unblocks.push_back({int64_t(p), int64_t(t)});
    ids_take(b.c, project, p, &ids);
    ids_index_keep(b.c, p, std::move(ids));
}

// Whether every status the last build asked of the disk is still what it found. Files that
// tasks name may lie in folders nothing watches, so they are asked again.
bool disk_as_asked(const Connections& c) {
    std::vector<char> same(c.asked.size());
    base::parallel_for(c.asked.size(), 256, [&](size_t i) {
        const Key_Info& info = c.asked[i]->second;
        base::File_Info status;
        const bool exists = base::stat_path(connections_disk_path(c, c.asked[i]->first), &status) == 0;
        const bool regular = exists && status.kind == base::File_Kind::File;
        same[i] = exists == (info.exists == 1) && regular == (info.regular == 1);
    });
    return std::find(same.begin(), same.end(), 0) == same.end();
}

void text_numbers_take_of(Connections* c, std::span<const Task> tasks, std::span<const Task> archived, size_t p) {
    std::vector<uint64_t>& numbers = c->text_numbers[p];
    numbers.clear();
    numbers.reserve(tasks.size() + archived.size());
    for (const Task& task : tasks) numbers.push_back(task.text_number);
    for (const Task& task : archived) numbers.push_back(task.text_number);
}

void text_numbers_take(Connections* c, const Project& project, size_t p) {
    text_numbers_take_of(c, project.tasks, project.archived, p);
}

bool texts_same(const std::vector<uint64_t>& numbers, const Project& project) {
    if (numbers.size() != project.tasks.size() + project.archived.size()) return false;
    size_t i = 0;
    for (const Task& task : project.tasks)
        if (task.text_number == 0 || task.text_number != numbers[i++]) return false;
    for (const Task& task : project.archived)
        if (task.text_number == 0 || task.text_number != numbers[i++]) return false;
    return true;
}

// The projects whose task files changed since the last build, when the build may follow them
// there alone; false when it must start afresh. (A project whose files came or went must
// also keep its keys in its region: build_plan.)
bool changed_projects(const Connections& c, const Snapshot& snapshot, std::string_view root_absolute,
                      std::string_view tasks_folder, std::vector<size_t>* changed) {
    if (!c.built || !c.regions_apart || c.root != snapshot.root || c.root_absolute != root_absolute ||
        c.tasks_folder != tasks_folder || c.project_paths.size() != snapshot.projects.size())
        return false;
    // The memory of entries that went is given back only by a fresh build.
    if (c.churn > c.churn_limit) return false;
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        const Project& project = snapshot.projects[p];
        if (project.path != c.project_paths[p]) return false;
        if (texts_same(c.text_numbers[p], project)) continue;
        changed->push_back(p);
    }
    return disk_as_asked(c);
}

void build_fresh_end(Build& b, bool backlinked = false);

// A fresh build: every key, map and list made from the snapshot.
// With `parts`, what each project's part worked out is taken instead of working it out here.
void build_fresh(Build& b, std::string root_absolute, std::vector<Connections_Part>* parts = nullptr) {
    Connections* c = b.c;
    const Snapshot& snapshot = b.snapshot;
    const size_t projects = snapshot.projects.size();
    b.number = build_begin(c, snapshot, std::move(root_absolute));
    links_prepare(c, snapshot, parts);
    c->tasks_folder = b.tasks_folder;
    c->project_paths.resize(projects);
    c->project_keys.resize(projects);
    c->task_keys.assign(projects, {});
    c->task_places.assign(projects, {});
    c->archived_keys.assign(projects, {});
    c->task_ids.assign(projects, {});
    c->ids_apart.assign(projects, 0);
    c->id_index.assign(projects, {});
    c->id_index_kept.assign(projects, 0);
    c->text_numbers.resize(projects);
    c->named_entries.resize(projects);
    c->looked_into.resize(projects);
    c->lookers.assign(projects, {});
    c->patchable.assign(projects, 1);
    std::vector<size_t> all(projects);
    for (size_t p = 0; p < projects; p++) {
        all[p] = p;
        c->project_paths[p] = snapshot.projects[p].path;
        c->project_keys[p] = parts ? std::move((*parts)[p].project_key) : connections_key(*c, snapshot.projects[p].path);
        text_numbers_take(c, snapshot.projects[p], p);
        c->looked_into[p].resize(snapshot.projects[p].tasks.size());
    }
    regions_make(b, parts);
    // The parts' keys, and their runs' (decisions_take), stay where they are for the entries
    // to view. Block p is project p's.
    if (parts)
        for (Connections_Part& part : *parts) c->key_blocks.push_back(std::move(part.keys));
    std::vector<Part_Keys> part_keys;
    if (parts)
        for (size_t p = 0; p < projects; p++) part_keys.push_back(part_keys_in((*parts)[p], c->key_blocks[p]));
    const auto keys_of = [&](size_t p) { return parts ? &part_keys[p] : nullptr; };
    for (size_t p = 0; p < projects; p++) index_live(b, p, {}, keys_of(p));
    for (size_t p = 0; p < projects; p++) index_archived(b, p, {}, keys_of(p));
    if (parts)
        for (Connections_Part& part : *parts) std::vector<uint32_t>().swap(part.key_ends);
    for (size_t p = 0; p < projects && c->regions_apart; p++)
        if (parts ? !(*parts)[p].keys_in_region : !keys_in_region(*c, snapshot.projects[p], p, b.tasks_folder))
            c->regions_apart = false;
    named_values_prepare(c, snapshot, all, b.number, parts);
    std::vector<Task_Ref> bodies;
    for (size_t p = 0; p < projects; p++) {
        if (parts) {
            ids_take(c, snapshot.projects[p], p, &(*parts)[p].ids);
            ids_index_keep(c, p, std::move((*parts)[p].ids));
        } else {
            resolve_blockers_of(b, p);
        }
        for (size_t t = 0; t < snapshot.projects[p].tasks.size(); t++) bodies.push_back({int64_t(p), int64_t(t)});
    }
    if (parts && decisions_hold(*c, *parts)) {
        decisions_take(b, *parts, bodies);
        c->from_decided += 1;
    } else {
        resolve_bodies(b, bodies);
    }
    if (parts) c->from_parts += 1;
    build_fresh_end(b);
}

// A task's lists given back the room past their last entries: they grew by doubling, and a
// fresh build's stay as they are until a change.
void links_fit(Task_Links& l) {
    for (auto* refs : {&l.blocked_by, &l.archived_blocked_by, &l.unblocks, &l.links, &l.backlinks, &l.archived_links})
        refs->fit();
    l.missing.fit();
    l.documents.fit();
    l.files.fit();
}

// What a fresh build does once every body is in: the backlinks and the lists' room, unless
// `backlinked` (a merge did them project by project), then the cache.
void build_fresh_end(Build& b, bool backlinked) {
    Connections* c = b.c;
    const size_t projects = backlinked ? 0 : c->tasks.size();
    // The backlinks, and the tasks' lists' room, on a few threads, a share of the projects
    // each: every share walks all the links in snapshot order and appends only to its own
    // projects' tasks, so that each list comes out as one walk makes it.
    const size_t shares = projects >= 2 * base::parallel_max_threads ? base::parallel_max_threads : 1;
    if (projects > 0) base::parallel_for(shares, 1, [&](size_t share) {
        for (size_t p = 0; p < c->tasks.size(); p++)
            for (size_t t = 0; t < c->tasks[p].size(); t++)
                for (const Task_Ref& target : c->tasks[p][t].links)
                    if (size_t(target.project) % shares == share)
                        c->tasks[size_t(target.project)][size_t(target.task)].backlinks.push_back({int64_t(p), int64_t(t)});
        for (size_t p = share; p < c->tasks.size(); p += shares)
            for (Task_Links& l : c->tasks[p]) links_fit(l);
    });
    sort_lists(b.unsorted);
    sort_lists(b.unsorted_files);
    // Bodies of tasks that are gone are forgotten.
    for (size_t i = 0; i < c->named_cache.entries.size(); i++) named_cache_forget(&c->named_cache, uint32_t(i), b.number);
    for (auto& [key, refs] : c->files) refs.fit();
    c->churn_limit = c->churn + 4096;
    c->churn = 0;
}

// ---- A build after a change -------------------------------------------------------------

// A project whose task files are the same ones as at the last build, some of them rewritten:
// patched in place.
using Patch = Connections_Patch;

// Whether the project can be patched: its archive read the same, and every live task either
// the one of the last build (by its text number) or a new text of a file that was there.
bool patch_plan(const Connections& c, const Project& project, size_t p, Patch* out) {
    const size_t live = c.tasks[p].size();
    const std::vector<uint64_t>& numbers = c.text_numbers[p];
    if (!c.patchable[p] || project.tasks.size() != live || numbers.size() != live + project.archived.size()) return false;
    for (size_t a = 0; a < project.archived.size(); a++)
        if (project.archived[a].text_number == 0 || project.archived[a].text_number != numbers[live + a]) return false;
    // The old tasks by text number, in a table of open addressing: a map's node for each of
    // 10,000 tasks was made and freed again at every change.
    size_t room = 16;
    while (room < 2 * live) room *= 2;
    std::vector<uint64_t> slot_numbers(room, 0);  // 0: empty (no number is 0)
    std::vector<uint32_t> slot_tasks(room);
    const auto slot_of = [&](uint64_t number) {
        size_t at = size_t((number * 0x9E3779B97F4A7C15ull) >> 32) & (room - 1);
        while (slot_numbers[at] != 0 && slot_numbers[at] != number) at = (at + 1) & (room - 1);
        return at;
    };
    for (size_t o = 0; o < live; o++) {
        if (numbers[o] == 0) return false;
        const size_t at = slot_of(numbers[o]);
        if (slot_numbers[at] != 0) return false;  // two old tasks of one number
        slot_numbers[at] = numbers[o];
        slot_tasks[at] = uint32_t(o);
    }
    out->p = p;
    out->to.assign(live, UINT32_MAX);
    std::vector<uint32_t> fresh;  // the new indexes whose text is new
    for (size_t t = 0; t < live; t++) {
        const uint64_t number = project.tasks[t].text_number;
        const size_t at = number == 0 ? 0 : slot_of(number);
        if (number == 0 || slot_numbers[at] == 0 || out->to[slot_tasks[at]] != UINT32_MAX) {
            fresh.push_back(uint32_t(t));
            continue;
        }
        out->to[slot_tasks[at]] = uint32_t(t);
    }
    // Each new text must stand where an old one of the same key was.
    std::unordered_map<std::string_view, uint32_t> left;
    for (size_t o = 0; o < live; o++)
        if (out->to[o] == UINT32_MAX) left.emplace(c.task_keys[p][o], uint32_t(o));
    if (left.size() != fresh.size()) return false;
    for (uint32_t t : fresh) {
        const auto it = left.find(connections_key(c, project.tasks[t].path));
        if (it == left.end()) return false;
        out->to[it->second] = t;
        out->rewritten_old.push_back(it->second);
        out->rewritten.push_back(t);
        left.erase(it);
    }
    for (size_t o = 0; o < live && !out->moved; o++) out->moved = out->to[o] != o;
    return true;
}

// Takes what one task's body named out of the lists of what it names, of the files it
// names and of the projects it looked into, under its old reference; its own lists go empty.
// Projects marked in `again` are being worked out whole, their lists made anew: left alone.
void take_out_body(Connections* c, Task_Ref self, Task_Links& links, Link_List<uint32_t>& looked,
                   std::vector<std::string_view>* emptied, const std::vector<char>* again = nullptr) {
    for (const Task_Ref& target : links.links)
        if (!again || !(*again)[size_t(target.project)])
            list_erase(c->tasks[size_t(target.project)][size_t(target.task)].backlinks, self);
    forget_files(c, self, links, emptied);
    for (uint32_t other : looked) list_erase(c->lookers[other], self);
    looked.clear();
    links.links.clear();
    links.archived_links.clear();
    links.documents.clear();
    links.files.clear();
}

// The moves of a patch: the first and one past the last old index whose task moved. Every
// task outside stays where it was, and every one inside stays inside.
struct Moved_Range {
    size_t from = 0, to = 0;
};

Moved_Range moved_range(const std::vector<uint32_t>& to) {
    Moved_Range range;
    while (range.from < to.size() && to[range.from] == range.from) range.from++;
    range.to = to.size();
    while (range.to > range.from && to[range.to - 1] == range.to - 1) range.to--;
    return range;
}

template <typename T>
void permute_range(std::vector<T>& list, const std::vector<uint32_t>& to, Moved_Range range) {
    std::vector<T> out(range.to - range.from);
    for (size_t o = range.from; o < range.to; o++) out[to[o] - range.from] = std::move(list[o]);
    std::move(out.begin(), out.end(), list.begin() + std::ptrdiff_t(range.from));
}

// Gives every reference to a task of the patched project its new index. Only the lists that
// hold a task whose index changed are touched, each once: what those tasks name and what
// names them, the files they name, the lookers of the projects they looked into, and their
// keys; with `blockers`, also the tasks they block on and those that block on them. A list
// kept in snapshot order holds the moved tasks in one run, which alone is renumbered and put
// back in order: a file every task names is not walked whole for a task that moved.
void renumber(Build& b, const Patch& patch, bool blockers) {
    Connections* c = b.c;
    const size_t p = patch.p;
    const std::vector<uint32_t>& to = patch.to;
    const Moved_Range range = moved_range(to);
    permute_range(c->tasks[p], to, range);
    permute_range(c->looked_into[p], to, range);
    permute_range(c->task_keys[p], to, range);
    permute_range(c->task_places[p], to, range);
    permute_range(c->named_entries[p], to, range);
    permute_range(c->task_ids[p], to, range);

    // Each moved task's own lists are taken once, with it. The lists of the tasks they reach
    // are taken too, found under those tasks' indexes as the lists still hold them: a task
    // that moved is left to its own turn, and one that did not is where the index says. Those
    // may come more than once, and go once each: the lists in mention order are renumbered
    // in place, which twice would do wrong.
    std::vector<Link_List<Task_Ref>*> ordered, in_order_of_mention, own_ordered, own_in_order;
    const auto moved = [&](const Task_Ref& ref) {
        return ref.project == int64_t(p) && to[size_t(ref.task)] != uint32_t(ref.task);
    };
    const auto of = [&](const Task_Ref& ref) -> Task_Links& { return c->tasks[size_t(ref.project)][size_t(ref.task)]; };
    // The keys of the files named: the arena's own views, one a key, so the same key is the same
    // view, taken once each by its bytes' address.
    std::vector<std::string_view> file_keys;
    for (size_t o = range.from; o < range.to; o++) {
        if (to[o] == o) continue;
        const size_t t = to[o];
        Task_Links& links = c->tasks[p][t];
        own_ordered.push_back(&links.backlinks);
        own_in_order.push_back(&links.links);
        for (const Task_Ref& target : links.links)
            if (!moved(target)) ordered.push_back(&of(target).backlinks);
        for (const Task_Ref& source : links.backlinks)
            if (!moved(source)) in_order_of_mention.push_back(&of(source).links);
        if (blockers) {
            own_ordered.push_back(&links.unblocks);
            own_in_order.push_back(&links.blocked_by);
            for (const Task_Ref& blocker : links.blocked_by)
                if (!moved(blocker)) ordered.push_back(&of(blocker).unblocks);
            for (const Task_Ref& waiting : links.unblocks)
                if (!moved(waiting)) in_order_of_mention.push_back(&of(waiting).blocked_by);
        }
        file_keys.insert(file_keys.end(), links.files.begin(), links.files.end());
        for (uint32_t other : c->looked_into[p][t]) ordered.push_back(&c->lookers[other]);
        const Task_Ref ref{int64_t(p), int64_t(t)};
        const Task_Key_Places& places = c->task_places[p][t];
        if (places.entry->second.live.project == int64_t(p)) places.entry->second.live = ref;
        if (places.live && places.live->project == int64_t(p)) *places.live = ref;
    }
    // Each list is renumbered on its own, so the order they come in does not matter.
    const auto once = [](auto& lists) { once_by_address(lists, [](const auto* list) { return (const void*)list; }); };
    const auto renumbered = [&](auto& list) {
        for (Task_Ref& r : list)
            if (r.project == int64_t(p)) r.task = to[size_t(r.task)];
    };
    once_by_address(file_keys, [](std::string_view key) { return (const void*)key.data(); });
    std::vector<Link_List<Task_Ref>*> files;
    for (std::string_view key : file_keys)
        if (auto it = c->files.find(key); it != c->files.end()) files.push_back(&it->second);
    once(ordered);
    once(in_order_of_mention);
    once(files);
    // The run of an ordered list that holds the project's moved range, renumbered and sorted.
    // A list this build appended to out of order (a patch of another project named the task)
    // is renumbered and sorted whole.
    const Task_Ref first{int64_t(p), int64_t(range.from)}, last{int64_t(p), int64_t(range.to)};
    const auto run_renumbered = [&](auto& list) {
        if (!std::is_sorted(list.begin(), list.end(), task_ref_less)) {
            renumbered(list);
            refs_sort(list);
            return;
        }
        Task_Ref* from = std::lower_bound(list.data(), list.data() + list.size(), first, task_ref_less);
        Task_Ref* end = std::lower_bound(from, list.data() + list.size(), last, task_ref_less);
        std::span<Task_Ref> run(from, end);
        renumbered(run);
        refs_sort(run);
    };
    for (auto* list : in_order_of_mention) renumbered(*list);
    for (auto* list : own_in_order) renumbered(*list);
    for (auto* list : ordered) run_renumbered(*list);
    for (auto* list : own_ordered) run_renumbered(*list);
    for (auto* list : files) run_renumbered(*list);
}

// Takes a rewritten task's blockers out under its old index: it leaves the lists of what its
// blockers unblock, and its own lists go empty. What blocks on it stays, its id being the same.
void take_out_blockers(Connections* c, size_t p, uint32_t o) {
    Task_Links& links = c->tasks[p][o];
    const Task_Ref self{int64_t(p), int64_t(o)};
    for (const Task_Ref& blocker : links.blocked_by) list_erase(c->tasks[p][size_t(blocker.task)].unblocks, self);
    links.blocked_by.clear();
    links.missing.clear();
    links.archived_blocked_by.clear();
}

// The index of the ids the given tasks block on, alone: from the kept ids of the live tasks
// and the archive.
Task_Ids index_ids_wanted(const std::vector<int64_t>& live_ids, const Project& project, const std::vector<uint32_t>& tasks) {
    std::vector<int64_t> wanted;
    for (uint32_t t : tasks) wanted.insert(wanted.end(), project.tasks[t].fields.blocked_by.begin(), project.tasks[t].fields.blocked_by.end());
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    Task_Ids index;
    if (wanted.empty()) return index;
    const auto is_wanted = [&](int64_t id) { return std::binary_search(wanted.begin(), wanted.end(), id); };
    for (size_t t = 0; t < live_ids.size(); t++)
        if (is_wanted(live_ids[t])) index.live.push_back({live_ids[t], int64_t(t)});
    std::sort(index.live.begin(), index.live.end());
    for (size_t a = 0; a < project.archived.size(); a++)
        if (is_wanted(project.archived[a].fields.id)) index.archived.push_back({project.archived[a].fields.id, int64_t(a)});
    std::sort(index.archived.begin(), index.archived.end());
    return index;
}

// Patches one project: the rewritten tasks' bodies are taken out under their old references,
// every task moves to its new index, and the rewritten bodies are worked out again. While the
// rewritten tasks keep their ids and no two tasks share one, what blocks on each task is the
// same, and only the rewritten tasks' own blockers are worked out again; else the project's
// blockers, cheap to find, are worked out again whole.
void build_patched(Build& b, const Patch& patch, std::vector<std::string_view>* emptied) {
    Connections* c = b.c;
    const size_t p = patch.p;
    const Project& project = b.snapshot.projects[p];
    bool ids_same = c->ids_apart[p] && c->task_ids[p].size() == project.tasks.size();
    for (size_t i = 0; i < patch.rewritten.size() && ids_same; i++)
        ids_same = c->task_ids[p][patch.rewritten_old[i]] == project.tasks[patch.rewritten[i]].fields.id;
    ids_index_drop(c, p);  // kept again where the blockers are resolved whole
    for (uint32_t o : patch.rewritten_old) {
        take_out_body(c, {int64_t(p), int64_t(o)}, c->tasks[p][o], c->looked_into[p][o], emptied);
        if (ids_same) take_out_blockers(c, p, o);
    }
    if (patch.moved) renumber(b, patch, ids_same);
    if (ids_same) {
        const Task_Ids ids = index_ids_wanted(c->task_ids[p], project, patch.rewritten);
        auto& tasks = c->tasks[p];
        for (uint32_t t : patch.rewritten) {
            resolve_blockers(project.tasks[t], int64_t(p), int64_t(t), ids, &tasks[t]);
            for (const Task_Ref& blocker : tasks[t].blocked_by)
                append_ordered(tasks[size_t(blocker.task)].unblocks, {int64_t(p), int64_t(t)}, b.unsorted);
        }
    } else {
        for (Task_Links& links : c->tasks[p]) {
            links.blocked_by.clear();
            links.missing.clear();
            links.archived_blocked_by.clear();
            links.unblocks.clear();
        }
        resolve_blockers_of(b, p);
    }
    std::vector<Named_Job> jobs;
    for (uint32_t t : patch.rewritten)
        jobs.push_back({&project.tasks[t], &c->named_cache.entries[c->named_entries[p][t]], false, 0, 0, 0});
    named_values_fill(&c->named_cache, jobs);
    for (uint32_t t : patch.rewritten) {
        c->named_cache.entries[c->named_entries[p][t]].build = b.number;
        resolve_body(b, p, t);
        const Task_Ref self{int64_t(p), int64_t(t)};
        for (const Task_Ref& target : c->tasks[p][t].links)
            append_ordered(c->tasks[size_t(target.project)][size_t(target.task)].backlinks, self, b.unsorted);
    }
    // The text numbers follow their tasks, which the plan matched by them, and the rewritten
    // tasks' are the new ones; the archive's are the same (text_numbers_take, without a walk of
    // every task).
    std::vector<uint64_t>& numbers = c->text_numbers[p];
    if (patch.moved) permute_range(numbers, patch.to, moved_range(patch.to));
    for (uint32_t t : patch.rewritten) numbers[t] = project.tasks[t].text_number;
}

// Takes a project worked out again whole out of the lists of other projects, under its old
// references: what its tasks name there, the files they name and the projects they looked
// into. Each list is walked once, however many of the project's tasks it holds.
void take_out_project(Connections* c, size_t p, const std::vector<Task_Links>& old_links,
                      const std::vector<Link_List<uint32_t>>& looked, const std::vector<char>& again,
                      std::vector<std::string_view>* emptied) {
    std::vector<Link_List<Task_Ref>*> targets;
    std::vector<std::string_view> keys;
    std::vector<uint32_t> others;
    for (size_t t = 0; t < old_links.size(); t++) {
        for (const Task_Ref& target : old_links[t].links)
            if (!again[size_t(target.project)])
                targets.push_back(&c->tasks[size_t(target.project)][size_t(target.task)].backlinks);
        keys.insert(keys.end(), old_links[t].files.begin(), old_links[t].files.end());
        others.insert(others.end(), looked[t].begin(), looked[t].end());
    }
    const auto once = [](auto& list) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    };
    once(targets);
    once(keys);
    once(others);
    const auto of_p = [p](const Task_Ref& r) { return r.project == int64_t(p); };
    for (auto* list : targets) list_erase_if(*list, of_p);
    for (std::string_view key : keys) {
        auto it = c->files.find(key);
        if (it == c->files.end()) continue;
        list_erase_if(it->second, of_p);
        if (it->second.empty()) emptied->push_back(key);
    }
    for (uint32_t other : others) list_erase_if(c->lookers[other], of_p);
}

// How a build after a change follows each changed project: patched in place, or worked out
// again whole; false when a project of the second kind has keys outside its region, and the
// build must start afresh.
bool build_plan(const Connections& c, const Snapshot& snapshot, const std::vector<size_t>& changed,
                std::string_view tasks_folder, std::vector<Patch>* patches, std::vector<size_t>* whole) {
    for (size_t p : changed) {
        Patch patch;
        if (patch_plan(c, snapshot.projects[p], p, &patch)) {
            patches->push_back(std::move(patch));
        } else if (keys_in_region(c, snapshot.projects[p], p, tasks_folder)) {
            whole->push_back(p);
        } else {
            return false;
        }
    }
    return true;
}

// A build after a change. A project whose files are the same ones is patched where its texts
// changed (build_patched); one whose files came or went is worked out again whole, and so is
// what the tasks of other projects that looked into it name; the rest of the record stands.
// The patches come first, so that the whole projects' work sees every index as it now is.
void build_changed(Build& b, const std::vector<Patch>& patches, const std::vector<size_t>& whole) {
    Connections* c = b.c;
    const Snapshot& snapshot = b.snapshot;
    c->builds += 1;
    c->kept_builds += 1;
    b.number = c->builds;
    std::vector<std::string_view> emptied;

    for (const Patch& patch : patches) build_patched(b, patch, &emptied);
    c->patched += patches.size();
    std::vector<char> again(snapshot.projects.size(), 0);
    for (size_t p : whole) again[p] = 1;

    // The tasks of other projects whose mentions looked into a project worked out again.
    std::vector<Task_Ref> lookers;
    for (size_t p : whole)
        for (const Task_Ref& ref : c->lookers[size_t(p)])
            if (!again[size_t(ref.project)]) lookers.push_back(ref);
    std::sort(lookers.begin(), lookers.end(), task_ref_less);
    lookers.erase(std::unique(lookers.begin(), lookers.end()), lookers.end());

    // Out, under the old references.
    std::vector<std::vector<Task_Links>> old_links(whole.size());
    std::vector<std::vector<std::string_view>> old_keys(whole.size()), old_archived(whole.size());
    for (size_t i = 0; i < whole.size(); i++) {
        const size_t p = whole[i];
        old_links[i] = std::move(c->tasks[p]);
        take_out_project(c, p, old_links[i], c->looked_into[p], again, &emptied);
        old_keys[i] = c->task_keys[p];
        old_archived[i] = c->archived_keys[p];
    }
    for (const Task_Ref& ref : lookers) {
        Task_Links& links = c->tasks[size_t(ref.project)][size_t(ref.task)];
        take_out_body(c, ref, links, c->looked_into[size_t(ref.project)][size_t(ref.task)], &emptied, &again);
    }

    // In, under the new ones.
    for (size_t i = 0; i < whole.size(); i++) {
        const size_t p = whole[i];
        c->tasks[p].assign(snapshot.projects[p].tasks.size(), {});
        c->looked_into[p].assign(snapshot.projects[p].tasks.size(), {});
        text_numbers_take(c, snapshot.projects[p], p);
        index_live(b, p, old_keys[i]);
    }
    for (size_t i = 0; i < whole.size(); i++) index_archived(b, whole[i], old_archived[i]);
    std::vector<uint32_t> gone;  // the old tasks' entries; they go unless a new task has them
    for (size_t p : whole) gone.insert(gone.end(), c->named_entries[p].begin(), c->named_entries[p].end());
    named_values_prepare(c, snapshot, whole, b.number);
    for (uint32_t entry : gone) named_cache_forget(&c->named_cache, entry, b.number);
    for (size_t p : whole) {
        resolve_blockers_of(b, p);
        for (size_t t = 0; t < snapshot.projects[p].tasks.size(); t++) resolve_body(b, p, t);
    }
    for (const Task_Ref& ref : lookers) resolve_body(b, size_t(ref.project), size_t(ref.task));

    // What links to each task: the whole projects' lists made anew, the others' added to.
    std::vector<Task_Ref> sources = lookers;
    for (size_t p : whole)
        for (size_t t = 0; t < c->tasks[p].size(); t++) sources.push_back({int64_t(p), int64_t(t)});
    std::sort(sources.begin(), sources.end(), task_ref_less);
    for (const Task_Ref& source : sources)
        for (const Task_Ref& target : c->tasks[size_t(source.project)][size_t(source.task)].links)
            append_ordered(c->tasks[size_t(target.project)][size_t(target.task)].backlinks, source, b.unsorted);
    sort_lists(b.unsorted);
    sort_lists(b.unsorted_files);
    for (std::string_view key : emptied)
        if (auto it = c->files.find(key); it != c->files.end() && it->second.empty()) c->files.erase(it);
}

}  // namespace

void connections_destroy(Connections* c) {
    release_maps(c);
    c->arena.reset();
    c->built = false;
    for (std::string* text : {&c->root, &c->root_absolute, &c->root_clean, &c->tasks_folder}) std::string().swap(*text);
    std::vector<std::vector<Task_Links>>().swap(c->tasks);
    c->named_cache = Named_Cache();
    std::vector<std::vector<uint32_t>>().swap(c->named_entries);
    c->builds = 0;
    std::vector<std::string>().swap(c->project_paths);
    std::vector<std::vector<uint64_t>>().swap(c->text_numbers);
    std::vector<std::vector<std::string_view>>().swap(c->task_keys);
    std::vector<std::vector<Task_Key_Places>>().swap(c->task_places);
    std::vector<std::vector<std::string_view>>().swap(c->archived_keys);
    std::vector<std::vector<int64_t>>().swap(c->task_ids);
    std::vector<char>().swap(c->ids_apart);
    std::vector<Task_Ids>().swap(c->id_index);
    std::vector<char>().swap(c->id_index_kept);
    std::vector<std::string>().swap(c->project_keys);
    std::vector<Project_Region>().swap(c->regions);
    c->region_of.clear();
    c->regions_apart = false;
    std::vector<std::vector<Link_List<uint32_t>>>().swap(c->looked_into);
    std::vector<Link_List<Task_Ref>>().swap(c->lookers);
    std::vector<char>().swap(c->patchable);
    c->churn = 0;
    c->kept_builds = 0;
    c->last_patched_only = false;
    std::vector<Connections_Patch>().swap(c->last_patches);
    c->generation = c->generation_before = 0;
}

namespace {

// Whether the parts were made for this snapshot: one a project, against its root and tasks
// folder, each with an entry for every task.
bool parts_fit(const std::vector<Connections_Part>& parts, const Snapshot& snapshot, std::string_view root_absolute,
               std::string_view tasks_folder) {
    if (parts.size() != snapshot.projects.size()) return false;
    for (size_t p = 0; p < parts.size(); p++) {
        const Connections_Part& part = parts[p];
        const Project& project = snapshot.projects[p];
        if (!part.made || part.root != snapshot.root || part.root_absolute != root_absolute ||
            part.tasks_folder != tasks_folder || part.live_keys != project.tasks.size() ||
            part.links.size() != project.tasks.size() || part.bodies.size() != project.tasks.size() ||
            part.key_ends.size() != part.live_keys + 2 * project.archived.size())
            return false;
    }
    return true;
}

// Indexes of texts by open addressing, the texts kept by the caller and read through `text`:
// the sets a worker makes for each project, one allocation each where a map made a node a key.
// A slot holds the hash's high half and the index + 1.
struct Text_Index {
    std::vector<uint64_t> slots;
    size_t size = 0;

    void reserve(size_t count) {
        size_t room = 16;
        while (room < 2 * count) room *= 2;
        if (room > slots.size()) slots.assign(room, 0);
    }
    // Empty, its room kept.
    void clear() {
        if (size > 0) std::fill(slots.begin(), slots.end(), 0);
        size = 0;
    }
    // The index of `key`, or -1; `text(i)` gives the text of index i.
    template <typename Text>
    int64_t find(std::string_view key, size_t hash, const Text& text) const {
        if (slots.empty()) return -1;
        const size_t mask = slots.size() - 1;
        const uint32_t high = uint32_t(uint64_t(hash) >> 32);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const uint64_t slot = slots[at];
            if (slot == 0) return -1;
            if (uint32_t(slot >> 32) == high && text(uint32_t(slot) - 1) == key) return int64_t(uint32_t(slot) - 1);
        }
    }
    // Adds index `i` under `hash` (not there yet); the room doubles at half full.
    template <typename Text>
    void add(uint32_t i, size_t hash, const Text& text) {
        if (2 * (size + 1) > slots.size()) {
            std::vector<uint64_t> old(std::max<size_t>(16, 2 * slots.size()), 0);
            old.swap(slots);
            for (const uint64_t slot : old)
                if (slot != 0) place(uint32_t(slot) - 1, std::hash<std::string_view>{}(text(uint32_t(slot) - 1)));
        }
        place(i, hash);
        size += 1;
    }

private:
    void place(uint32_t i, size_t hash) {
        const size_t mask = slots.size() - 1;
        size_t at = hash & mask;
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = (uint64_t(uint32_t(uint64_t(hash) >> 32)) << 32) | (uint64_t(i) + 1);
    }
};

// The project's own keys, as the build's indexes would give them where no other project's
// keys lie in its region: the first live task of a key owns it, then the archived tasks by
// key and by former key (one that no live task has), the first owning each.
struct Own_Keys {
    const Connections_Part* part = nullptr;
    Text_Index live, archived;  // of the part's keys: the live tasks', the archived tasks' (from 0)
    std::string_view live_key(uint32_t i) const { return part_key(*part, part->keys, i); }
    std::string_view archived_key(uint32_t i) const { return part_key(*part, part->keys, part->live_keys + i); }
    // The task of a key, -1 for none; archived tasks by their index in the project's archive.
    int64_t live_of(std::string_view key, size_t hash) const {
        return live.find(key, hash, [&](uint32_t i) { return live_key(i); });
    }
    int64_t archived_of(std::string_view key, size_t hash) const {
        const int64_t at = archived.find(key, hash, [&](uint32_t i) { return archived_key(i); });
        return at < 0 ? -1 : at / 2;
    }
};

Own_Keys own_keys_make(const Connections_Part& part) {
    Own_Keys own;
    own.part = &part;
    const auto live_key = [&](uint32_t i) { return own.live_key(i); };
    const auto archived_key = [&](uint32_t i) { return own.archived_key(i); };
    own.live.reserve(part.live_keys);
    for (size_t t = 0; t < part.live_keys; t++) {
        const std::string_view key = live_key(uint32_t(t));
        const size_t hash = std::hash<std::string_view>{}(key);
        if (own.live.find(key, hash, live_key) < 0) own.live.add(uint32_t(t), hash, live_key);
    }
    const size_t archived_keys = part.key_ends.size() - part.live_keys;
    own.archived.reserve(archived_keys);
    for (size_t a = 0; 2 * a < archived_keys; a++) {
        // By key and former key, kept as their indexes among the archived keys (2a and 2a + 1).
        for (const size_t k : {2 * a, 2 * a + 1}) {
            const std::string_view key = archived_key(uint32_t(k));
            const size_t hash = std::hash<std::string_view>{}(key);
            if (k % 2 == 1 && own.live_of(key, hash) >= 0) continue;
            if (own.archived.find(key, hash, archived_key) < 0) own.archived.add(uint32_t(k), hash, archived_key);
        }
    }
    return own;
}

// Decides the bodies of tasks [first, end) of a part as body_decide, statuses_ask and
// body_take do against the build's keys, with the project's own keys for the build's: a
// ".md" key outside the region is taken for no task and noted in `outside`, for the build to
// check. `named` holds the values at the bodies' `values_at`. The disk is asked once a key.
// With `remember`, a value met again in the run takes the outcome it had (see below).
void part_run_decide(const Connections_Part& part, const Own_Keys& own, const Project_Region& region,
                     const Connections_Base& base, std::string_view named, size_t first, size_t end,
                     bool remember, Connections_Part::Run* run, std::vector<std::string>* outside) {
    run->first = first;
    Text_Index key_index, outside_seen;  // of the run's keys, and of `outside`
    const size_t outside_before = outside->size();
    const std::string& disk_root = base.root_absolute.empty() ? base.root : base.root_absolute;
    const auto key_text = [&](uint32_t k) {
        const uint32_t from = k == 0 ? 0 : run->key_ends[k - 1];
        return std::string_view(run->keys).substr(from, run->key_ends[k] - from);
    };
    const auto key_of = [&](const std::string& key) {
        const size_t hash = std::hash<std::string_view>{}(key);
        if (const int64_t at = key_index.find(key, hash, key_text); at >= 0) return uint32_t(at);
        const uint32_t k = uint32_t(run->key_ends.size());
        run->keys += key;
        run->key_ends.push_back(uint32_t(run->keys.size()));
        run->exists.push_back(-1);
        run->regular.push_back(-1);
        key_index.add(k, hash, key_text);
        return k;
    };
    const auto outside_text = [&](uint32_t i) { return std::string_view((*outside)[outside_before + i]); };
    const auto ask = [&](uint32_t k) {
        if (run->exists[k] != -1) return;
        const std::string_view key = key_text(k);
        base::File_Info status;
        const std::string path =
            base::path_is_abs(key) || disk_root.empty() ? std::string(key) : base::path_join(disk_root, key);
        run->exists[k] = base::stat_path(path, &status) == 0;
        run->regular[k] = run->exists[k] == 1 && status.kind == base::File_Kind::File;
    };
    const std::string folder_key = base::path_join(part.project_key, base.tasks_folder);
    struct Candidate {
        std::string key;
        bool resolved = false, valid = false;
        int64_t live = -1, archived = -1;
    };
    thread_local Candidate candidates[3];
    // What a value comes to: the task it links, the archived task, the file key it names
    // (and whether as a document), or nothing. The same text under the same folders meets the
    // same keys and the same answers from the disk, so a value met again in the run (a file
    // that many bodies name) takes the outcome it had, instead of resolving its candidates
    // and looking their keys up again; a link's outcome holds while the task folder does.
    enum class Met : uint8_t { Nothing, Live, Archived, File };
    struct Outcome {
        Met met = Met::Nothing;
        bool document = false;
        uint32_t to = 0;  // the task, the archived task or the key
    };
    // The thread's own, kept from run to run. Only a large project's part remembers, on the
    // threads of its own: a small project's run is short, and on its worker's heap, among what
    // the reads left there, the outcomes' room made afresh for each project raised the peak of
    // a start of 500 projects.
    thread_local std::vector<std::string_view> met_texts;
    thread_local std::vector<Outcome> outcomes;
    thread_local Text_Index met_links, met_code;  // of `outcomes`, by their values' texts
    met_texts.clear();
    outcomes.clear();
    met_code.clear();
    const auto met_text = [&](uint32_t i) { return met_texts[i]; };
    std::string links_folder;  // the task folder the links met so far were resolved under
    const auto value_outcome = [&](const Named_Value value, std::span<const std::string_view> bases) {
        Outcome outcome;
        const size_t count = bases.size();
        for (size_t k = 0; k < count; k++) {
            candidates[k].resolved = candidates[k].valid = false;
            candidates[k].live = candidates[k].archived = -1;
        }
        const auto resolve = [&](size_t k) {
            Candidate& c = candidates[k];
            if (c.resolved) return;
            c.resolved = true;
            c.valid = link_target_resolve(bases[k], value.text, value.link, &c.key);
            if (!c.valid || !c.key.ends_with(".md")) return;
            const size_t hash = std::hash<std::string_view>{}(c.key);
            if (!in_region(region, c.key)) {
                if (outside_seen.find(c.key, hash, outside_text) < 0) {
                    outside->push_back(c.key);
                    outside_seen.add(uint32_t(outside->size() - outside_before - 1), hash, outside_text);
                }
                return;
            }
            c.live = own.live_of(c.key, hash);
            c.archived = own.archived_of(c.key, hash);
        };
        for (size_t k = 0; k < count; k++) {
            resolve(k);
            if (candidates[k].valid && candidates[k].live >= 0) return Outcome{Met::Live, false, uint32_t(candidates[k].live)};
        }
        for (size_t k = 0; k < count; k++)
            if (candidates[k].valid && candidates[k].archived >= 0)
                return Outcome{Met::Archived, false, uint32_t(candidates[k].archived)};
        // The file candidates, walked as the build walks them: a link's up to the first
        // that exists, a code text's first (asked only whether a document is a regular file).
        for (size_t k = 0; k < count; k++) {
            if (!candidates[k].valid) continue;
            const uint32_t key = key_of(candidates[k].key);
            const bool document = is_document_key(candidates[k].key);
            if (value.link || document) ask(key);
            if (value.link && run->exists[key] != 1) continue;
            return Outcome{Met::File, document && (value.link || run->regular[key] == 1), key};
        }
        return outcome;
    };
    std::vector<uint32_t> links, archived, documents, files;
    run->ends.reserve(4 * (end - first));
    for (size_t t = first; t < end; t++) {
        links.clear();
        archived.clear();
        documents.clear();
        files.clear();
        const std::string task_folder = base::path_dir(part_key(part, part.keys, t));
        const std::string_view bases_link[] = {task_folder, folder_key, part.project_key};
        const std::string_view bases_code[] = {part.project_key};
        if (t == first || task_folder != links_folder) {
            met_links.clear();
            links_folder = task_folder;
        }
        const Connections_Part::Body& body = part.bodies[t];
        const Named_Range values{named.substr(size_t(body.values_at), body.values_size)};
        for (const Named_Value value : values) {
            Text_Index& met = value.link ? met_links : met_code;
            const size_t hash = remember ? std::hash<std::string_view>{}(value.text) : 0;
            Outcome outcome;
            if (!remember) {
                outcome = value.link ? value_outcome(value, bases_link) : value_outcome(value, bases_code);
            } else if (const int64_t at = met.find(value.text, hash, met_text); at >= 0) {
                outcome = outcomes[size_t(at)];
            } else {
                outcome = value.link ? value_outcome(value, bases_link) : value_outcome(value, bases_code);
                met_texts.push_back(value.text);
                outcomes.push_back(outcome);
                met.add(uint32_t(outcomes.size() - 1), hash, met_text);
            }
            const uint32_t to = outcome.to;
            switch (outcome.met) {
                case Met::Nothing:
                    break;
                case Met::Live:
                    if (to != t && !contains(links, to)) links.push_back(to);
                    break;
                case Met::Archived:
                    if (!contains(archived, to)) archived.push_back(to);
                    break;
                case Met::File:
                    if (outcome.document && !contains(documents, to)) documents.push_back(to);
                    if (!contains(files, to)) files.push_back(to);
                    break;
            }
        }
        std::sort(files.begin(), files.end(), [&](uint32_t a, uint32_t b) { return key_text(a) < key_text(b); });
        for (const std::vector<uint32_t>* list : {&links, &archived, &documents, &files}) {
            run->uses.insert(run->uses.end(), list->begin(), list->end());
            run->ends.push_back(uint32_t(run->uses.size()));
        }
    }
    // Kept until the build: at 50,000 tasks the room the lists grew into was some 3 MB.
    run->keys.shrink_to_fit();
    run->key_ends.shrink_to_fit();
    run->exists.shrink_to_fit();
    run->regular.shrink_to_fit();
    run->uses.shrink_to_fit();
}


// A part's keys, as index_live, index_archived and keys_in_region make them, against its
// project key and real tasks folder.
void part_keys_make(const Connections_Base& base, std::span<const Task> tasks, std::span<const Task> archived,
                    Connections_Part* out) {
    Connections_Part& part = *out;
    const auto key_of = [&](std::string_view path) { return key_under_roots(base.root_absolute, base.root_clean, path); };
    const std::string folder_key = base::path_join(part.project_key, base.tasks_folder);
    const Project_Region region{folder_key, part.region_real};
    part.keys.clear();
    part.key_ends.clear();
    part.keys_in_region = true;
    part.key_ends.reserve(tasks.size() + 2 * archived.size());
    const auto key_add = [&](std::string_view key) {
        part.keys += key;
        part.key_ends.push_back(uint32_t(part.keys.size()));
    };
    for (const Task& task : tasks) {
        const std::string key = key_of(task.path);
        if (!in_region(region, key)) part.keys_in_region = false;
        key_add(key);
    }
    part.live_keys = tasks.size();
    const std::string prefix = base::path_join(folder_key, "archive") + "/";
    for (const Task& task : archived) {
        std::string key = key_of(task.path);
        const std::string_view rest = key.starts_with(prefix) ? std::string_view(key).substr(prefix.size())
                                                              : base::path_base(key);
        std::string former = base::path_join(folder_key, rest);
        if (!in_region(region, key) || !in_region(region, former)) part.keys_in_region = false;
        key_add(key);
        key_add(former);
    }
    part.keys.shrink_to_fit();
}

// ---- A fresh build merged while the projects are read ----------------------------------

// What the merge takes of a project that was read: its part, and where its tasks lie (the
// discovery moves the project into the snapshot, its tasks' arrays with it).
struct Merge_Project {
    Connections_Part part;
    std::string path;
    std::span<const Task> tasks, archived;
};

// What the merge takes of a project's keys alone. A large project hands them in as soon as
// they are made, while its bodies are still parsed: the views are of the part's blocks, which
// stay where they are as the part moves until it is handed in whole.
struct Merge_Keys {
    Part_Keys keys;
    bool in_region = false;
    size_t run_keys = 0;  // how many keys its runs bring, as far as known
    std::string project_key;             // the record takes it
    std::string_view region_real, path;  // the part's and the project's, or the copies below
    std::span<const Task> tasks, archived;
    std::string region_real_kept, path_kept;  // where handed in ahead of the part
    // Its runs, where the part keeps them, each handed in as soon as it is decided (under the
    // merge's lock); the merger takes their keys in order while the later ones are decided.
    Connections_Part::Run* runs = nullptr;
    std::unique_ptr<bool[]> run_decided;
    size_t run_count = 0;
    std::vector<Run_At> runs_taken;
    std::vector<const Key_Entry*> entries;  // the taken runs' keys
};

}  // namespace

struct Connections_Merge {
    Connections* c = nullptr;
    Connections_Base base;
    std::mutex lock;
    std::condition_variable told;
    std::vector<std::unique_ptr<Merge_Project>> handed;  // by project, as they come
    std::vector<std::unique_ptr<Merge_Keys>> keyed;      // by project, a large one's keys ahead of its part
    bool ended = false;  // every part there will be is handed in
    std::thread merger;
    // The merger's own until it is joined.
    std::vector<std::unique_ptr<Merge_Project>> merged;  // in snapshot order
    std::vector<Connections_Part> parts;                 // their parts, what the end still needs
    bool holds = true;  // every project merged as a fresh build from the parts would take it
    size_t consumed = 0;  // the projects whose parts went into the record
    Files_Fill fill;

    ~Connections_Merge() {
        if (!merger.joinable()) return;
        {
            const std::lock_guard<std::mutex> hold(lock);
            ended = true;
        }
        told.notify_all();
        merger.join();
    }
};

namespace {

// Tasks of one project from which a merge makes its backlinks on a few threads.
constexpr size_t merge_shared_tasks = 2048;

// Project p put into the record as build_fresh puts in its part, every step that does not
// wait on the later projects: its lists, keys, region, ids and decided bodies. False where
// the part is not one build_fresh would take as decided.
// Project p's keys put into the record as build_fresh puts in a part's, with the lists the
// record keeps by project, its text numbers and its region: every step of its merge that
// needs only the keys. False where they are not all in its region.
bool merge_keys(Connections_Merge& m, size_t p, Merge_Keys& k) {
    Connections* c = m.c;
    if (!k.in_region || k.keys.live != k.tasks.size() || k.keys.ends.size() != k.keys.live + 2 * k.archived.size() ||
        c->tasks.size() != p)
        return false;
    c->tasks.emplace_back();
    c->project_paths.emplace_back(k.path);
    c->project_keys.push_back(std::move(k.project_key));
    c->task_keys.emplace_back();
    c->task_places.emplace_back();
    c->archived_keys.emplace_back();
    c->task_ids.emplace_back();
    c->ids_apart.push_back(0);
    c->id_index.emplace_back();
    c->id_index_kept.push_back(0);
    c->text_numbers.emplace_back();
    c->named_entries.emplace_back();
    c->looked_into.emplace_back(k.tasks.size());
    c->lookers.emplace_back();
    c->patchable.push_back(1);
    text_numbers_take_of(c, k.tasks, k.archived, p);
    // Its region, as regions_make makes it; whether one lies inside another waits for all.
    Project_Region& region = c->regions.emplace_back();
    region.named = c->arena->copy(base::path_join(c->project_keys[p], m.base.tasks_folder));
    if (!k.region_real.empty()) region.real = c->arena->copy(k.region_real);
    for (std::string_view folder : {region.named, region.real})
        if (!folder.empty() && !c->region_of.try_emplace(folder, int64_t(p)).second) c->regions_apart = false;
    // Its keys. Every one lies in its region, and while the regions lie apart no other
    // project's key lies there: its archive is indexed at once, where build_fresh waits for
    // every project's live tasks.
    // A large project's keys and its runs' get their room in the table first: grown by
    // doubling as they came, it placed every entry before them again at each step (some 1.5 ms
    // of a project of 10,000 tasks, after the last read). The count is the keys the part
    // brings, of which the table may hold a few already (a file that several runs name).
    if (k.tasks.size() >= merge_shared_tasks) c->keys.reserve(c->keys.size() + k.keys.ends.size() + k.run_keys);
    index_live_of(c, p, k.tasks, {}, &k.keys);
    index_archived_of(c, p, k.archived, m.base.tasks_folder, {}, &k.keys);
    return true;
}

// Project p put into the record as build_fresh puts in its part, every step that does not
// wait on the later projects: its lists, keys, region, ids and decided bodies. False where
// the part is not one build_fresh would take as decided. With `keyed`, its keys were put in
// already, out of the blocks the part still holds.
bool merge_project(Connections_Merge& m, size_t p, Merge_Project& project, const Merge_Keys* keyed) {
    Connections* c = m.c;
    Connections_Part& part = project.part;
    if (!part.made || !part.decided || !part.keys_in_region || part.root != m.base.root ||
        part.root_absolute != m.base.root_absolute || part.tasks_folder != m.base.tasks_folder ||
        part.live_keys != project.tasks.size() || part.links.size() != project.tasks.size() ||
        part.bodies.size() != project.tasks.size() ||
        part.key_ends.size() != part.live_keys + 2 * project.archived.size())
        return false;
    if (keyed && (keyed->keys.keys.data() != part.keys.data() || keyed->keys.keys.size() != part.keys.size() ||
                  keyed->runs != part.runs.data() || keyed->run_count != part.runs.size() ||
                  keyed->runs_taken.size() != part.runs.size() ||
                  keyed->keys.ends.data() != part.key_ends.data() || keyed->tasks.data() != project.tasks.data() ||
                  keyed->archived.data() != project.archived.data() || keyed->path != project.path))
        return false;
    size_t covered = 0;
    for (const Connections_Part::Run& run : part.runs) {
        if (run.first != covered || run.ends.size() % 4 != 0) return false;
        covered += run.ends.size() / 4;
    }
    if (covered != part.bodies.size() || c->tasks.size() != (keyed ? p + 1 : p)) return false;
    // From here the part is the record's; parts_give_back takes it back for a build afresh.
    m.consumed += 1;
    size_t run_keys = 0;
    for (const Connections_Part::Run& run : part.runs) run_keys += run.key_ends.size();
    // The block moves as its string does: the entries keyed in view it where it lies.
    const char* const keys_at = part.keys.data();
    c->key_blocks.push_back(std::move(part.keys));
    if (!keyed) {
        Merge_Keys k;
        k.keys = part_keys_in(part, c->key_blocks.back());
        k.in_region = part.keys_in_region;
        k.run_keys = run_keys;
        k.project_key = std::move(part.project_key);
        k.region_real = part.region_real;
        k.path = project.path;
        k.tasks = project.tasks;
        k.archived = project.archived;
        merge_keys(m, p, k);  // its checks are the part's above
    }
    c->tasks[p] = std::move(part.links);
    for (Task_Links& l : c->tasks[p])
        for (auto* refs : {&l.blocked_by, &l.archived_blocked_by, &l.unblocks})
            for (Task_Ref& ref : *refs) ref.project = int64_t(p);
    if (keyed && c->key_blocks.back().data() != keys_at) return false;
    std::vector<uint32_t>().swap(part.key_ends);
    ids_take_of(c, project.tasks, p, &part.ids);
    ids_index_keep(c, p, std::move(part.ids));
    // Its decided bodies; a part handed in ahead had its runs' keys taken as they came.
    if (keyed) {
        runs_lists_fill(c, keyed->runs_taken, keyed->entries);
        std::vector<Connections_Part::Run>().swap(part.runs);
    } else {
        std::vector<Connections_Part> one(1);
        one[0].runs = std::move(part.runs);
        parts_runs_take(c, one, p, m.fill);
    }
    // Its backlinks and its lists' room: a decided body links only tasks of its own project,
    // so that its tasks' backlinks are all here, in the order the build's walk gives them.
    // Each list is counted and given its room first: grown by doubling and cut back, the
    // lists left their room behind on this thread's heap (some 0.3 MB at 50,000 tasks).
    std::vector<Task_Links>& tasks = c->tasks[p];
    for (const Task_Links& l : tasks)
        for (const Task_Ref& target : l.links)
            if (target.project != int64_t(p) || size_t(target.task) >= tasks.size()) return false;
    std::vector<uint32_t> backlinks(tasks.size());
    if (tasks.size() < merge_shared_tasks) {
        for (const Task_Links& l : tasks)
            for (const Task_Ref& target : l.links) backlinks[size_t(target.task)] += 1;
        for (size_t t = 0; t < tasks.size(); t++)
            if (backlinks[t] > 0) tasks[t].backlinks.reserve(backlinks[t]);
        for (size_t t = 0; t < tasks.size(); t++)
            for (const Task_Ref& target : tasks[t].links)
                tasks[size_t(target.task)].backlinks.push_back({int64_t(p), int64_t(t)});
        for (Task_Links& l : tasks) links_fit(l);
        return true;
    }
    // A large project's on a few threads, a share of its tasks each: every share walks all the
    // links in order and takes only those into its own tasks (one project of 10,000 tasks spent
    // some 2 ms here alone, after the last read).
    const size_t shares = base::parallel_wide_threads;
    base::parallel_for(
        shares, 1,
        [&](size_t share) {
            const size_t from = tasks.size() * share / shares, to = tasks.size() * (share + 1) / shares;
            const auto own = [&](const Task_Ref& target) { return size_t(target.task) >= from && size_t(target.task) < to; };
            for (const Task_Links& l : tasks)
                for (const Task_Ref& target : l.links)
                    if (own(target)) backlinks[size_t(target.task)] += 1;
            for (size_t t = from; t < to; t++)
                if (backlinks[t] > 0) tasks[t].backlinks.reserve(backlinks[t]);
            for (size_t t = 0; t < tasks.size(); t++)
                for (const Task_Ref& target : tasks[t].links)
                    if (own(target)) tasks[size_t(target.task)].backlinks.push_back({int64_t(p), int64_t(t)});
            // Every list but the links, which the other shares may still be reading.
            for (size_t t = from; t < to; t++) {
                Task_Links& l = tasks[t];
                for (auto* refs : {&l.blocked_by, &l.archived_blocked_by, &l.unblocks, &l.backlinks, &l.archived_links})
                    refs->fit();
                l.missing.fit();
                l.documents.fit();
                l.files.fit();
            }
        },
        {}, base::parallel_wide_threads);
    for (Task_Links& l : tasks) l.links.fit();
    return true;
}

// The per-project lists a merge appends to, emptied before it and before a build afresh
// after it.
void merge_lists_clear(Connections* c) {
    c->tasks.clear();
    c->project_paths.clear();
    c->project_keys.clear();
    c->task_keys.clear();
    c->task_places.clear();
    c->archived_keys.clear();
    c->task_ids.clear();
    c->ids_apart.clear();
    c->id_index.clear();
    c->id_index_kept.clear();
    c->text_numbers.clear();
    c->named_entries.clear();
    c->looked_into.clear();
    c->lookers.clear();
    c->patchable.clear();
    c->regions.clear();
    c->region_of.clear();
}

// The parts of the consumed projects made whole again from the record, but for their
// decided runs, which are gone: a build from them then decides the bodies itself, as it does
// where the runs do not hold.
void parts_give_back(Connections_Merge& m) {
    Connections* c = m.c;
    for (size_t p = 0; p < m.consumed; p++) {
        Connections_Part& part = m.merged[p]->part;
        part.links = std::move(c->tasks[p]);
        for (Task_Links& l : part.links)
            for (auto* refs : {&l.links, &l.backlinks, &l.archived_links}) refs->clear();
        for (Task_Links& l : part.links) {
            l.documents.clear();
            l.files.clear();
        }
        part.ids = std::move(c->id_index[p]);
        part.project_key = std::move(c->project_keys[p]);
        part_keys_make(m.base, m.merged[p]->tasks, m.merged[p]->archived, &part);
        part.runs.clear();
    }
}

void merge_run(Connections_Merge* m) {
    base::thread_name_set("varnel-merge");
    for (size_t p = 0;; p++) {
        std::unique_ptr<Merge_Keys> keys;
        std::unique_ptr<Merge_Project> project;
        const auto in = [&](const auto& list) { return p < list.size() && list[p]; };
        {
            std::unique_lock<std::mutex> hold(m->lock);
            m->told.wait(hold, [&] { return m->ended || in(m->handed) || in(m->keyed); });
            if (in(m->keyed))
                keys = std::move(m->keyed[p]);
            else if (in(m->handed))
                project = std::move(m->handed[p]);
            else
                return;
        }
        if (keys) {
            // Its keys go in while its bodies are parsed; then its part is waited for.
            if (m->holds) m->holds = merge_keys(*m, p, *keys);
            std::unique_lock<std::mutex> hold(m->lock);
            // Its runs' keys in order, each once it is decided. A part whose runs gave their
            // keys is not one a build could take as decided any more.
            for (size_t r = 0; r < keys->run_count && m->holds; r++) {
                m->told.wait(hold, [&] { return m->ended || in(m->handed) || keys->run_decided[r]; });
                if (!keys->run_decided[r]) break;
                hold.unlock();
                Connections_Part::Run& run = keys->runs[r];
                keys->runs_taken.push_back({p, &run, keys->entries.size()});
                run_keys_take(m->c, run, m->fill, keys->entries);
                hold.lock();
            }
            m->told.wait(hold, [&] { return m->ended || in(m->handed); });
            if (!in(m->handed)) {
                m->holds = false;  // the entries view blocks that are gone
                return;
            }
            project = std::move(m->handed[p]);
        }
        if (m->holds) m->holds = merge_project(*m, p, *project, keys.get());
        if (keys && !keys->runs_taken.empty() && !m->holds) {
            project->part.decided = false;
            project->part.runs.clear();
        }
        m->merged.push_back(std::move(project));
    }
}

// A large project's keys handed to the merge as soon as its part has made them (see
// connections_part).
Merge_Keys* merge_keys_hand(Connections_Merge* m, size_t project, const Project& read, Connections_Part& part) {
    auto keys = std::make_unique<Merge_Keys>();
    keys->runs = part.runs.data();
    keys->run_count = part.runs.size();
    keys->run_decided = std::make_unique<bool[]>(part.runs.size());
    keys->keys = part_keys_in(part, part.keys);
    keys->in_region = part.keys_in_region;
    keys->run_keys = part.key_ends.size();
    keys->project_key = part.project_key;  // which the part's decisions still read
    keys->region_real_kept = part.region_real;
    keys->path_kept = read.path;
    keys->region_real = keys->region_real_kept;
    keys->path = keys->path_kept;
    keys->tasks = read.tasks;
    keys->archived = read.archived;
    Merge_Keys* handed = keys.get();
    {
        const std::lock_guard<std::mutex> hold(m->lock);
        if (m->keyed.size() <= project) m->keyed.resize(project + 1);
        m->keyed[project] = std::move(keys);
    }
    m->told.notify_all();
    return handed;
}

// Run `r` of keys handed in ahead, decided.
void merge_run_hand(Connections_Merge* m, Merge_Keys* keys, size_t r) {
    {
        const std::lock_guard<std::mutex> hold(m->lock);
        keys->run_decided[r] = true;
    }
    m->told.notify_all();
}
}  // namespace

Connections_Base connections_base(std::string_view root, std::string_view tasks_folder) {
    Connections_Base base;
    base.root = root;
    base.root_absolute = absolute_root(root);
    base.root_clean = root.empty() ? std::string() : base::path_clean(root);
    base.tasks_folder = tasks_folder_or_default(tasks_folder);
    return base;
}

Connections_Part connections_part(const Connections_Base& base, const Project& project, Connections_Merge* merge,
                                  size_t index) {
    Connections_Part part;
    part.made = true;
    part.root = base.root;
    part.root_absolute = base.root_absolute;
    part.tasks_folder = base.tasks_folder;
    const auto key_of = [&](std::string_view path) { return key_under_roots(base.root_absolute, base.root_clean, path); };
    part.project_key = key_of(project.path);
    const std::string folder_key = base::path_join(part.project_key, base.tasks_folder);
    std::string real;
    if (base::real_path(base::path_join(project.path, base.tasks_folder), &real) == 0) {
        std::string key = key_of(real);
        if (key != folder_key) part.region_real = std::move(key);
    }
    const Project_Region region{folder_key, part.region_real};

    // The keys and the own keys, which only the decisions need, are made on the calling
    // thread while the others parse the bodies, and the blockers, which nothing here needs,
    // by a job after the parses: for one project of 10,000 tasks they were a third of its
    // part, which every worker waited on before its first parse.
    Own_Keys own;
    std::atomic<bool> own_made{false};
    // A large project's keys go into the merge while the others parse, and each run as it is
    // decided (a long block: a string's move keeps where its text lies).
    Merge_Keys* handed = nullptr;
    const auto prepare = [&] {
        part_keys_make(base, project.tasks, project.archived, &part);
        own = own_keys_make(part);
        if (merge && part.runs.size() > 1 && part.keys.size() >= sizeof(std::string))
            handed = merge_keys_hand(merge, index, project, part);
        own_made.store(true, std::memory_order_release);
        own_made.notify_all();
    };
    // The blockers, under a project index that the build puts in.
    const auto blockers = [&] {
        part.links.resize(project.tasks.size());
        part.ids = task_ids_make(project);
        const Task_Ids& ids = part.ids;
        for (size_t t = 0; t < project.tasks.size(); t++)
            resolve_blockers(project.tasks[t], -1, int64_t(t), ids, &part.links[t]);
        for (size_t t = 0; t < project.tasks.size(); t++)
            for (const Task_Ref& blocker : part.links[t].blocked_by)
                part.links[size_t(blocker.task)].unblocks.push_back({-1, int64_t(t)});
    };

    // What each body names, packed into the part's one string of values; a large project's
    // bodies are parsed on a few threads, a run of them each into a string of its own, joined
    // after (a project's worker does this alone, so at the start one project of many tasks
    // parsed all of them on one thread after its reads).
    constexpr size_t bodies_per_thread = 256;
    part.bodies.resize(project.tasks.size());
    const size_t runs = (project.tasks.size() + bodies_per_thread - 1) / bodies_per_thread;
    std::vector<std::string> named(runs);
    // Each run's bodies are decided against the project's own keys once they are made, by
    // the jobs after the parses: every parse is taken by a thread before any later job, so a
    // job waits only on parses under way and on the calling thread's keys.
    part.runs.resize(runs);
    std::vector<std::vector<std::string>> outside(runs);
    std::vector<std::atomic<bool>> parsed(runs);
    const auto parse = [&](size_t run) {
        thread_local markdown::Document document;
        const size_t end = std::min(project.tasks.size(), (run + 1) * bodies_per_thread);
        for (size_t t = run * bodies_per_thread; t < end; t++) {
            Connections_Part::Body& body = part.bodies[t];
            const std::string_view text = body_of(project.tasks[t]);
            body.hash = std::hash<std::string_view>{}(text);
            body.path_hash = std::hash<std::string_view>{}(project.tasks[t].path);
            body.size = uint32_t(text.size());
            body.values_at = named[run].size();
            named_values(text, &document, &named[run]);
            body.values_size = uint32_t(named[run].size() - body.values_at);
        }
        parsed[run].store(true, std::memory_order_release);
        parsed[run].notify_all();
    };
    const auto decide = [&](size_t run) {
        own_made.wait(false, std::memory_order_acquire);
        parsed[run].wait(false, std::memory_order_acquire);
        const size_t end = std::min(project.tasks.size(), (run + 1) * bodies_per_thread);
        part_run_decide(part, own, region, base, named[run], run * bodies_per_thread, end, runs > 1,
                        &part.runs[run], &outside[run]);
        if (handed) merge_run_hand(merge, handed, run);
    };
    // The runs' values joined into the part's one string, a job after the parses, while the
    // others decide (its fresh pages cost a large project's part some 2 ms that nothing else
    // waited on); where each run's values begin is added to its bodies' at the end, as the
    // decisions read them from the run's own string.
    std::vector<size_t> named_at(runs);
    const auto join = [&] {
        size_t total = 0;
        for (size_t run = 0; run < runs; run++) {
            parsed[run].wait(false, std::memory_order_acquire);
            total += named[run].size();
        }
        part.named.reserve(total);
        for (size_t run = 0; run < runs; run++) {
            named_at[run] = part.named.size();
            part.named += named[run];
        }
    };
    if (runs < 2) {
        prepare();
        blockers();
        for (size_t run = 0; run < runs; run++) {
            parse(run);
            decide(run);
        }
        if (runs == 1) part.named = std::move(named[0]);
    } else {
        base::parallel_for(
            2 * runs + 2, 1,
            [&](size_t job) {
                if (job < runs) return parse(job);
                if (job == runs) return join();
                if (job == runs + 1) return blockers();
                decide(job - runs - 2);
            },
            prepare, base::parallel_wide_threads);
        for (size_t run = 0; run < runs; run++) {
            const size_t end = std::min(project.tasks.size(), (run + 1) * bodies_per_thread);
            for (size_t t = run * bodies_per_thread; t < end; t++) part.bodies[t].values_at += named_at[run];
        }
    }
    part.decided = true;
    if (runs == 1) {
        part.outside = std::move(outside[0]);
    } else {
        std::unordered_set<std::string_view> seen;
        for (const std::vector<std::string>& keys : outside)
            for (const std::string& key : keys)
                if (seen.insert(key).second) part.outside.push_back(key);
    }
    part.named.shrink_to_fit();
    return part;
}

void connections_build(Connections* c, const Snapshot& snapshot, std::vector<Connections_Part>* parts) {
    std::string root_absolute = absolute_root(snapshot.root);
    Build build{c, snapshot, 0, tasks_folder_or_default(snapshot.tasks_folder)};
    std::vector<size_t> changed, whole;
    std::vector<Patch> patches;
    c->last_fresh = !changed_projects(*c, snapshot, root_absolute, build.tasks_folder, &changed) ||
                    !build_plan(*c, snapshot, changed, build.tasks_folder, &patches, &whole);
    if (c->last_fresh) {
        if (parts && !parts_fit(*parts, snapshot, root_absolute, build.tasks_folder)) parts = nullptr;
        build_fresh(build, std::move(root_absolute), parts);
    } else {
        build_changed(build, patches, whole);
    }
    c->last_changed = std::move(changed);
    c->last_patched_only = !c->last_fresh && whole.empty();
    c->last_patches = std::move(patches);
    named_blocks_pack(&c->named_cache);
    c->generation_before = c->generation;
    c->generation = 0;
}

Connections_Merge_Ptr connections_merge_start(Connections* c, const Connections_Base& base) {
    if (c->built || !c->tasks.empty()) return nullptr;
    Connections_Merge_Ptr m(new Connections_Merge);
    m->c = c;
    m->base = base;
    build_clear(c);
    merge_lists_clear(c);
    c->regions_apart = true;
    m->fill.keys.push_back(nullptr);
    m->fill.counts.push_back(0);
    try {
        m->merger = std::thread(merge_run, m.get());
    } catch (const std::system_error&) {
        return nullptr;
    }
    return m;
}

void connections_merge_hand(Connections_Merge* m, size_t project, const Project& read, Connections_Part part) {
    auto handed = std::make_unique<Merge_Project>();
    handed->part = std::move(part);
    handed->path = read.path;
    handed->tasks = read.tasks;
    handed->archived = read.archived;
    {
        const std::lock_guard<std::mutex> hold(m->lock);
        if (m->handed.size() <= project) m->handed.resize(project + 1);
        m->handed[project] = std::move(handed);
    }
    m->told.notify_all();
}

bool connections_merge_finish(Connections_Merge_Ptr m, const Snapshot& snapshot) {
    {
        const std::lock_guard<std::mutex> hold(m->lock);
        m->ended = true;
    }
    m->told.notify_all();
    m->merger.join();
    Connections* c = m->c;
    std::string root_absolute = absolute_root(snapshot.root);
    const std::string_view tasks_folder = tasks_folder_or_default(snapshot.tasks_folder);
    const size_t projects = snapshot.projects.size();
    // What the merge took for granted, checked now that every project is in: the projects are
    // the snapshot's, each merged whole, and the regions lie apart (no region inside
    // another's, no mention outside a project's region in another's).
    bool holds = m->holds && m->merged.size() == projects && c->tasks.size() == projects && m->base.root == snapshot.root &&
                 m->base.root_absolute == root_absolute && m->base.tasks_folder == tasks_folder;
    for (size_t p = 0; p < projects && holds; p++) {
        const Project& project = snapshot.projects[p];
        const Merge_Project& merged = *m->merged[p];
        holds = merged.tasks.data() == project.tasks.data() && merged.tasks.size() == project.tasks.size() &&
                merged.archived.data() == project.archived.data() &&
                merged.archived.size() == project.archived.size() && merged.path == project.path;
    }
    for (size_t p = 0; p < c->regions.size() && holds && c->regions_apart; p++)
        for (std::string_view folder : {c->regions[p].named, c->regions[p].real})
            for (size_t slash = folder.rfind('/'); slash != std::string_view::npos && slash > 0;
                 slash = folder.rfind('/', slash - 1))
                if (c->region_of.contains(folder.substr(0, slash))) c->regions_apart = false;
    holds = holds && c->regions_apart;
    for (size_t p = 0; p < projects && holds; p++)
        for (const std::string& key : m->merged[p]->part.outside)
            if (region_project_of(*c, key) >= 0) holds = false;
    if (!holds) {
        // Built afresh as connections_build builds it from the parts, where every project
        // handed one in (which then decides the bodies itself); else from the snapshot.
        parts_give_back(*m);
        std::vector<Connections_Part> parts;
        const bool whole = m->merged.size() == projects;
        if (whole)
            for (size_t p = 0; p < projects; p++) parts.push_back(std::move(m->merged[p]->part));
        m.reset();
        merge_lists_clear(c);
        connections_build(c, snapshot, whole ? &parts : nullptr);
        return false;
    }
    // The maps of tasks by key grew by doubling as the projects came. One that grew half as
    // large again as a fresh build sizes it before it fills it is sized so now, which gives
    // back the room past that (0.3 MB at 50,000 tasks); below that the rehash would cost the
    // start more than the room is worth (a millisecond at 10,000 tasks).
    size_t live = 0, archived = 0;
    for (const Project& project : snapshot.projects) {
        live += project.tasks.size();
        archived += project.archived.size();
    }
    const auto size_as_fresh = [](Key_Map<Task_Ref>& map, size_t fresh) {
        if (map.bucket_count() > fresh + fresh / 2) map.reserve(fresh);
    };
    size_as_fresh(c->by_path, std::max<size_t>(128, live));
    size_as_fresh(c->archived_by_path, std::max<size_t>(64, 2 * archived));
    Build b{c, snapshot, 0, tasks_folder};
    b.number = build_stamp(c, snapshot, std::move(root_absolute));
    c->tasks_folder = tasks_folder;
    std::vector<size_t> all(projects);
    std::vector<Connections_Part> parts(projects);
    std::vector<Task_Ref> bodies;
    for (size_t p = 0; p < projects; p++) {
        all[p] = p;
        parts[p] = std::move(m->merged[p]->part);
        for (size_t t = 0; t < snapshot.projects[p].tasks.size(); t++) bodies.push_back({int64_t(p), int64_t(t)});
    }
    named_values_prepare(c, snapshot, all, b.number, &parts);
    files_fill(b, bodies, m->fill);
    c->from_decided += 1;
    c->from_parts += 1;
    build_fresh_end(b, true);
    c->last_fresh = true;
    c->last_changed.clear();
    c->last_patched_only = false;
    c->last_patches.clear();
    named_blocks_pack(&c->named_cache);
    c->generation_before = c->generation;
    c->generation = 0;
    return true;
}

void Connections_Merge_Deleter::operator()(Connections_Merge* merge) const { delete merge; }

const Task_Ids* connections_task_ids(const Connections& c, uint64_t generation, int64_t project) {
    if (!c.built || generation == 0 || c.generation != generation || project < 0 ||
        size_t(project) >= c.id_index_kept.size() || !c.id_index_kept[size_t(project)])
        return nullptr;
    return &c.id_index[size_t(project)];
}

const Task_Links* connections_links(const Connections& c, const Snapshot& snapshot, int64_t project, int64_t task) {
    // The links were built for this snapshot only while both have the task.
    if (!c.built || !snapshot_task(snapshot, project, task) || project >= int64_t(c.tasks.size())) return nullptr;
    const auto& links = c.tasks[size_t(project)];
    return task < int64_t(links.size()) ? &links[size_t(task)] : nullptr;
}

Live_Found connections_live_task(const Store_State& store, int64_t project, std::string_view path, int64_t* task) {
    const Connections& c = store.connections;
    const Project* p = snapshot_project(store.snapshot, project);
    if (!c.built || c.generation != store.snapshot_generation || !p || size_t(project) >= c.patchable.size() ||
        !c.patchable[size_t(project)] || c.tasks[size_t(project)].size() != p->tasks.size())
        return Live_Found::Unknown;
    // No two of the project's tasks share a key, and a key is a function of the path: the task
    // of the path, when there is one, holds the key unless another project's task does.
    const auto it = c.by_path.find(connections_key(c, path));
    if (it == c.by_path.end()) return Live_Found::None;
    const Task_Ref ref = it->second;
    if (ref.project != project || ref.task < 0 || size_t(ref.task) >= p->tasks.size()) return Live_Found::Unknown;
    if (p->tasks[size_t(ref.task)].path != path) return Live_Found::None;
    *task = ref.task;
    return Live_Found::Task;
}

namespace {

bool ref_open(const Snapshot& snapshot, Task_Ref ref) {
    const Task* task = snapshot_task(snapshot, ref);
    return task && !status_is_closed(task->fields.status);
}

}  // namespace

bool task_can_start(const Connections& c, const Store_State& store, int64_t project, int64_t task) {
    // The task's own fields first: most tasks are not ready, and their links are not read then.
    const Task* t = snapshot_task(store.snapshot, project, task);
    if (!t || t->is_goal || t->fields.status != "ready" || !t->fields.running.empty()) return false;
    const Task_Links* links = connections_links(c, store.snapshot, project, task);
    if (!links || !links->missing.empty()) return false;
    for (const Task_Ref& ref : links->blocked_by) {
        const Task* blocker = snapshot_task(store.snapshot, ref);
        if (!blocker || !status_is_closed(blocker->fields.status)) return false;
    }
    return true;
}

std::optional<Task_Dependent> connections_dependent(const Connections& c, const Store_State& store, int64_t project,
                                                    int64_t task) {
    const Task_Links* links = connections_links(c, store.snapshot, project, task);
    if (!links) return std::nullopt;
    for (const Task_Ref& ref : links->unblocks)
        if (ref_open(store.snapshot, ref)) return Task_Dependent{ref, true};
    for (const Task_Ref& ref : links->backlinks)
        if (ref_open(store.snapshot, ref)) return Task_Dependent{ref, false};
    return std::nullopt;
}

int64_t connections_unblocks_open(const Connections& c, const Store_State& store, int64_t project, int64_t task) {
    const Task_Links* links = connections_links(c, store.snapshot, project, task);
    if (!links) return 0;
    if (status_is_closed(store.snapshot.projects[size_t(project)].tasks[size_t(task)].fields.status)) return 0;
    int64_t count = 0;
    for (const Task_Ref& ref : links->unblocks)
        if (ref_open(store.snapshot, ref)) count++;
    return count;
}

}  // namespace varnel
