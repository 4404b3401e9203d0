// varnel/store/connections.h: how the tasks of a snapshot hang together - what each task waits on
// (its header's blocked_by ids), what it unblocks, which tasks its Markdown body names and
// which name it, the archived tasks involved, and the documents and other files of the
// project it mentions - and the one readiness test built on it. Rebuilt after every discovery
// (only as far as the change reaches); a Task_Ref is valid only for the snapshot the
// connections were built from.
//
//     connections_build(&store.connections, store.snapshot);
//     if (task_can_start(store.connections, app, p, t)) ...
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/arena.h"
#include "markdown/markdown.h"
#include "varnel/store/id_index.h"
#include "varnel/store/link_list.h"
#include "varnel/store/task.h"

namespace varnel {

struct Store_State;

// Everything known about one live task. The path keys are views into the connections' arena.
// Each list is a pointer wide and an empty one holds no memory: most of a task's lists are empty.
struct Task_Links {
    Link_List<Task_Ref> blocked_by;           // live blockers, header order, duplicates kept
    Link_List<int64_t> missing;               // blocker ids no task of the project has
    Link_List<Task_Ref> archived_blocked_by;  // blocker ids only an archived task has
    Link_List<Task_Ref> unblocks;             // live tasks that block on this one
    Link_List<Task_Ref> links;                // live tasks the body names, first mention order
    Link_List<Task_Ref> backlinks;            // live tasks whose body names this one
    Link_List<Task_Ref> archived_links;       // archived tasks the body names
    Link_List<std::string_view> documents;    // keys of named ".md" documents that are not tasks
    Link_List<std::string_view> files;        // keys of every named non-task path, byte order
};

// One thing a body names: a link destination or an inline-code text.
struct Named_Value {
    std::string_view text;
    bool link = false;  // a link destination; false for an inline-code text
};

// What bodies name, packed: each value a head and its text, one after the other. A body names a
// dozen short paths, and a string of its own for each was a dozen allocations a task. The head
// is one byte, the length times two plus the kind, for a text shorter than `named_short`; a
// longer one's byte is 254 plus the kind, its length in the four bytes after it. (A head of
// five bytes for every value was a sixth of the values' memory at 50,000 tasks.)
inline constexpr uint32_t named_short = 127;

struct Named_Range {
    std::string_view packed;  // the values of one body, in document order

    struct Iterator {
        const char* at;
        size_t head() const { return uint8_t(at[0]) < 2 * named_short ? 1 : 1 + sizeof(uint32_t); }
        Named_Value operator*() const {
            const uint8_t first = uint8_t(at[0]);
            uint32_t size = first >> 1;
            if (first >= 2 * named_short) std::memcpy(&size, at + 1, sizeof size);
            return {std::string_view(at + head(), size), (first & 1) != 0};
        }
        Iterator& operator++() {
            at += head() + (**this).text.size();
            return *this;
        }
        bool operator==(const Iterator&) const = default;
    };
    Iterator begin() const { return {packed.data()}; }
    Iterator end() const { return {packed.data() + packed.size()}; }
    bool empty() const { return packed.empty(); }
};

// Appends a value to `packed`, as Named_Range reads them.
void named_value_append(std::string* packed, std::string_view text, bool link);

// The named values of a body that did not change are kept from one build to the next:
// parsing the Markdown is most of a build's cost, and an unchanged text names the same.
struct Named_Cache_Entry {
    uint64_t path_hash = 0;  // the task path's hash: the cache's key
    uint64_t body_hash = 0;  // the body's hash and size stand for it: a copy would double
    size_t body_size = 0;    // what every task costs in memory
    uint64_t text_number = 0;  // the read of the text last seen (Task::text_number): the same
                               // number, the same text, which is then not hashed again
    uint64_t build = 0;  // the last build that used it
    // Its values: `values_size` bytes at `values_at` in the cache's block `block`.
    uint64_t values_at = 0;
    uint32_t block = 0;
    uint32_t values_size = 0;  // 0: the body names nothing (no block then)
};

// A Task_Ref in half the room, for the build's map of every key (a hundred thousand at
// 50,000 tasks).
struct Key_Ref {
    int32_t project = -1;
    int32_t task = -1;
    Key_Ref() = default;
    Key_Ref(Task_Ref ref) : project(int32_t(ref.project)), task(int32_t(ref.task)) {}
    operator Task_Ref() const { return {project, task}; }
};

// What one build knows of a path key: the live and archived task it names, and what one
// status of it said (-1: not asked yet).
struct Key_Info {
    Key_Ref live;
    Key_Ref archived;
    int8_t exists = -1;
    int8_t regular = -1;  // a regular file, links followed
    uint32_t file = 0;    // while a fresh build fills `files`: its list there, counted from 1
};

// The maps' hash of a key. A hasher of our own: for std::hash of a string view the library keeps
// each entry's hash beside it, 8 bytes of every entry (1.7 MB at 50,000 tasks); the maps are
// sized for their keys, so that hashes are worked out again only along a bucket's short chain.
struct Key_Hash {
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

template <typename Value>
using Key_Map = std::pmr::unordered_map<std::string_view, Value, Key_Hash>;
using Key_Entry_Ref = std::pair<const std::string_view, Key_Info>*;

// Where a live task's key is held: its entry of the build's keys and its value in the map of
// live tasks by key.
struct Task_Key_Places {
    std::pair<const std::string_view, Key_Info>* entry = nullptr;
    Task_Ref* live = nullptr;
};

// Every key a build looked at, by open addressing. The entries lie in blocks that never move
// (the build keeps pointers to them) in the order they came; a slot holds an entry's index and
// the high half of its hash, so that a probe reads an entry only where the halves match. Entries
// are never taken out: a fresh build clears the table whole. Against the node map it replaced,
// an entry costs 40 bytes and 8-byte slots at a load between 3/8 and 3/4, where a node was 48
// and its bucket 8, and a lookup walks one array instead of a chain that hashed every node's
// key again.
class Key_Table {
public:
    using Entry = std::pair<const std::string_view, Key_Info>;
    Key_Table() = default;
    Key_Table(const Key_Table&) = delete;
    Key_Table& operator=(const Key_Table&) = delete;
    ~Key_Table() { clear(); }

    static size_t hash(std::string_view key) { return Key_Hash{}(key); }
    Entry* find(std::string_view key) const { return find(key, hash(key)); }
    Entry* find(std::string_view key, size_t hash) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        const uint32_t high = uint32_t(uint64_t(hash) >> 32);
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
            const uint64_t slot = slots_[at];
            if (slot == 0) return nullptr;
            if (uint32_t(slot >> 32) != high) continue;
            Entry* entry = at_index(uint32_t(slot) - 1);
            if (entry->first == key) return entry;
        }
    }
    // A new entry for a key the table does not hold; the key's text must outlive the entry.
    Entry& insert(std::string_view key, size_t hash) {
        if ((size_ + 1) * 4 > slots_.size() * 3) rehash(std::max<size_t>(64, slots_.size() * 2));
        const uint32_t index = uint32_t(size_);
        if (index % block_entries == 0) blocks_.emplace_back(new Storage[block_entries]);
        Entry* entry = new (&blocks_.back()[index % block_entries]) Entry(key, Key_Info{});
        place(hash, index);
        size_ += 1;
        return *entry;
    }
    // Room for `count` entries without a rehash.
    void reserve(size_t count) {
        size_t size = 64;
        while (size * 3 < count * 4) size *= 2;
        if (size > slots_.size()) rehash(size);
    }
    size_t size() const { return size_; }
    // Every entry and slot given back.
    void clear() {
        blocks_.clear();
        std::vector<uint64_t>().swap(slots_);
        size_ = 0;
    }

private:
    static constexpr size_t block_entries = 1024;
    struct Storage {
        alignas(Entry) unsigned char bytes[sizeof(Entry)];
    };
    static_assert(std::is_trivially_destructible_v<Entry>);
    Entry* at_index(uint32_t index) const {
        return std::launder(reinterpret_cast<Entry*>(blocks_[index / block_entries][index % block_entries].bytes));
    }
    void place(size_t hash, uint32_t index) {
        const size_t mask = slots_.size() - 1;
        size_t at = size_t(hash) & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        slots_[at] = (uint64_t(uint32_t(uint64_t(hash) >> 32)) << 32) | (uint64_t(index) + 1);
    }
    void rehash(size_t size) {
        slots_.assign(size, 0);
        for (uint32_t i = 0; i < size_; i++) place(hash(at_index(i)->first), i);
    }
    std::vector<std::unique_ptr<Storage[]>> blocks_;
    std::vector<uint64_t> slots_;  // 0 empty, else the hash's high half and the index + 1
    size_t size_ = 0;
};

// The named-value cache, by task path: its entries in one array, found through an open-addressing
// table of their indexes under the path's 64-bit hash. No copy of the path is kept (a node and a
// path a task were a tenth of the store at 50,000 tasks). The values depend on the body alone,
// which the entry's body hash and text number check; a task that finds its path's entry
// already taken in the build (another path of the same hash) gets an entry of its own outside
// the table.
struct Named_Cache {
    std::vector<Named_Cache_Entry> entries;  // indexes stay while an entry lives
    std::vector<uint32_t> slots;             // 0 empty, named_slot_gone, else an index + 1
    std::vector<uint32_t> free;              // indexes of entries given back
    size_t used = 0;                         // slots holding an index
    size_t gone = 0;                         // slots given back
    // The entries' values, packed in a few blocks: each project's part packs its bodies' values
    // in one, and each build that parses bodies again puts theirs in one more. A block goes when
    // no entry holds values in it, and the values in use are packed into one block again when
    // as many bytes lie unused.
    std::vector<std::string> blocks;
    std::vector<size_t> block_used;     // per block: the bytes entries hold in it
    std::vector<uint32_t> blocks_free;  // indexes of blocks given back
    size_t values_used = 0, values_unused = 0;
    size_t size() const { return entries.size() - free.size(); }
};
inline constexpr uint32_t named_slot_gone = UINT32_MAX;

// The folders whose keys belong to one project: its tasks folder as the project names it
// and where that folder really lies (empty when the same or not known).
struct Project_Region {
    std::string_view named;
    std::string_view real;
};

// A project whose task files are the same ones as at the last build, some of them rewritten,
// as a build after a change patched it: `to` gives each old task's new index; the rewritten
// tasks' old and new indexes are listed.
struct Connections_Patch {
    size_t p = 0;
    std::vector<uint32_t> to;
    std::vector<uint32_t> rewritten_old, rewritten;
    bool moved = false;  // some task's index changed
};

// The memory of a build's maps: their entries from a monotonic resource, given back whole by the
// next build, and their bucket arrays from the heap, each given back as its map outgrows it (in
// the monotonic resource every array a map outgrew stayed, 2 MB at 50,000 tasks).
class Key_Memory final : public std::pmr::memory_resource {
public:
    explicit Key_Memory(size_t first_block) : entries_(first_block) {}
    // Every entry at once; the maps must be empty (their arrays given back) first.
    void release() { entries_.release(); }

private:
    static constexpr size_t array_bytes = 4096;  // no entry is as large
    void* do_allocate(size_t bytes, size_t align) override {
        return bytes >= array_bytes ? std::pmr::new_delete_resource()->allocate(bytes, align)
                                    : entries_.allocate(bytes, align);
    }
    void do_deallocate(void* at, size_t bytes, size_t align) override {
        if (bytes >= array_bytes) std::pmr::new_delete_resource()->deallocate(at, bytes, align);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    std::pmr::monotonic_buffer_resource entries_;
};

struct Connections {
    Connections() = default;
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // A build's keys and maps live in these two, given back whole by the next build. They
    // come first so that they go last.
    std::unique_ptr<Key_Memory> memory = std::make_unique<Key_Memory>(size_t(1) << 20);
    std::unique_ptr<base::Arena> arena;
    // Keys a fresh build's entries view where the parts' workers made them, instead of copies
    // in the arena (Connections_Part::Run::keys); given back with the arena.
    std::deque<std::string> key_blocks;  // a deque: a short block holds its text itself, and never moves

    bool built = false;
    std::string root;           // the snapshot's root as configured
    std::string root_absolute;  // its absolute form; empty when it could not be made
    std::vector<std::vector<Task_Links>> tasks;                 // per project, per live task
    Key_Map<Task_Ref> by_path{memory.get()};                    // live tasks by path key
    Key_Map<Task_Ref> archived_by_path{memory.get()};           // archived, by key and former key
    // A file key, the live tasks naming it. The lists live on the heap, not in `memory`: a list
    // grows by doubling, and every block it outgrew would stay in a monotonic resource.
    Key_Map<Link_List<Task_Ref>> files{memory.get()};

    Key_Table keys;                        // every key the build looked at
    std::string root_clean;                // `root` cleaned, for connections_key

    // kept across builds; not part of what a build gives
    Named_Cache named_cache;  // by task path
    std::vector<std::vector<uint32_t>> named_entries;  // per project and live task: its cache entry
    uint64_t builds = 0;

    // What the next build may stand on. A build after a change works out again only the
    // projects whose task files changed (by their text numbers): where the files are the same
    // ones, only the rewritten tasks' bodies, every index moved to its task's new place;
    // where files came or went, the project whole and the tasks of other projects whose
    // bodies looked into its folders. Everything else stands, and the record is the one a
    // fresh build gives. That holds while the projects are the same
    // folders, every status the last build asked of the disk still holds, and no two
    // projects' tasks folders nest (`regions_apart`); else the build starts afresh.
    std::string tasks_folder;                                 // as the last build used it
    std::vector<std::string> project_paths;                   // per project: its folder
    std::vector<std::vector<uint64_t>> text_numbers;          // per project: live, then archived tasks
    std::vector<std::vector<std::string_view>> task_keys;     // per project and live task: its key
    // Per project and live task: its key's entry in `keys` and, while the project owns the key
    // there, its value in `by_path` (else null). Both stay put while the project stands, so a
    // task that moves gives its new index to them without a lookup.
    std::vector<std::vector<Task_Key_Places>> task_places;
    // Per project and live task: its id as its project's blockers were last resolved; and per
    // project whether no two live tasks share one. While both hold, a patch resolves again
    // only the blockers of the tasks it rewrote.
    std::vector<std::vector<int64_t>> task_ids;
    std::vector<char> ids_apart;
    // Per project: its ids sorted (task_ids_make) as its blockers were last resolved whole,
    // while `id_index_kept` says they still are its tasks' (a patch that resolved only the
    // rewritten tasks' blockers drops them). The List's rows look their waits up in them.
    std::vector<Task_Ids> id_index;
    std::vector<char> id_index_kept;
    std::vector<std::vector<std::string_view>> archived_keys; // per project: the keys its archive took
    std::vector<std::string> project_keys;                    // per project: its folder's key
    std::vector<Project_Region> regions;                      // per project
    std::unordered_map<std::string_view, int64_t> region_of;  // a region's folder key, its project
    bool regions_apart = false;
    // Per project and live task: the other projects whose folders its body's mentions
    // looked into (mostly none); and per project, the tasks of other projects that did, in
    // snapshot order.
    std::vector<std::vector<Link_List<uint32_t>>> looked_into;
    std::vector<Link_List<Task_Ref>> lookers;
    std::vector<Key_Entry_Ref> asked;  // the keys whose status was asked of the disk
    std::vector<char> patchable;       // per project: no two of its tasks share a key
    uint64_t churn = 0;                // map entries made since the maps were made afresh
    uint64_t churn_limit = 0;          // as many as the fresh build made, and some: then afresh
    // What the last build worked out again: everything, or the projects listed (in order).
    bool last_fresh = true;
    std::vector<size_t> last_changed;
    // What the last build changed, for what the views keep of the record between builds: the
    // projects it patched, when it worked out nothing else (no project whole, nothing afresh).
    // Every task the patches do not list as rewritten kept its links, its files and its text.
    bool last_patched_only = false;
    std::vector<Connections_Patch> last_patches;
    // The snapshot generations (Store_State::snapshot_generation) this build was made for and
    // the build before it was, as the snapshot's install stamps them; 0 for a build made apart.
    uint64_t generation = 0, generation_before = 0;
    uint64_t kept_builds = 0;          // builds since the maps were made afresh
    uint64_t fresh_builds = 0;         // builds that made them afresh, for the tests
    uint64_t patched = 0;              // projects a build patched in place, for the tests
    uint64_t from_parts = 0;           // fresh builds put together from projects' parts, for the tests
    uint64_t from_decided = 0;         // and of those, the ones that took the parts' bodies as decided
};

// What a fresh build works out from one project alone, made where the project was read (on a
// discovery worker, right after its files), so that the build itself only puts the projects'
// parts together: the keys of its folder, its tasks and its archive, its tasks folder as it
// lies on disk, the blockers, and what each body names. A part holds for the root and tasks
// folder it was made for.
struct Connections_Part {
    bool made = false;
    std::string root;           // the snapshot's root it was made for
    std::string root_absolute;  // and that root's absolute form
    std::string tasks_folder;
    std::string project_key;
    std::string region_real;              // the real tasks folder's key; empty when the same or unknown
    // The keys of its tasks one after the other, each live task's, then each archived task's
    // key and former key, with where each ends: one block the build's entries view in place
    // (a string of its own a key, and a copy of each in the arena, were 4 MB at 50,000 tasks).
    std::string keys;
    std::vector<uint32_t> key_ends;
    size_t live_keys = 0;
    bool keys_in_region = false;          // every key of its tasks lies in its tasks folder
    std::vector<Task_Links> links;        // per live task: the blockers and what each unblocks
    Task_Ids ids;                         // the ids the blockers were resolved under
    struct Body {
        uint64_t hash = 0;
        uint64_t path_hash = 0;  // its task's path's, the named-value cache's key
        uint64_t values_at = 0;  // its named values in `named`
        uint32_t size = 0;       // a task's text is within task_file_limit
        uint32_t values_size = 0;
    };
    std::vector<Body> bodies;  // per live task
    std::string named;         // what the bodies name, packed one after the other

    // What each body's mentions come to as far as the project's own keys decide them, worked
    // out beside the values, a run of bodies at a time: the tasks they name (by index in the
    // project), and the files, walked and asked of the disk as a build walks them. A build
    // takes it as it stands where no other project's task can be meant: no region lies in
    // another, every project's keys lie in its region, and no ".md" mention outside the
    // project's region (`outside`) lies in another project's. Else it decides the bodies itself.
    struct Run {
        size_t first = 0;                 // its first task
        std::string keys;                 // the keys its walks met, one after the other
        std::vector<uint32_t> key_ends;   // where each ends in `keys`
        std::vector<int8_t> exists, regular;  // per key, as the disk answered (-1: not asked)
        // Per task four lists one after the other: the live tasks it links (first mention
        // order, itself left out), the archived ones, its documents and its files (byte order),
        // the last two as indexes of `keys`; `ends` holds where each list ends.
        std::vector<uint32_t> uses;
        std::vector<uint32_t> ends;
    };
    bool decided = false;
    std::vector<Run> runs;
    std::vector<std::string> outside;  // ".md" keys the mentions met outside the region, once each
};

// Where the roots of a discovery lead: what every part of it is made against.
struct Connections_Base {
    std::string root;           // the first discovery root as configured
    std::string root_absolute;  // its absolute form; empty when it could not be made
    std::string root_clean;
    std::string tasks_folder;   // never empty
};
Connections_Base connections_base(std::string_view root, std::string_view tasks_folder);

// The part of one project; safe on any thread (it reads the project and asks the disk where
// its tasks folder lies). With `merge`, the part of project `index` of that merge, which must
// then be handed to it (connections_merge_hand): a large project's keys go into the merge as
// soon as they are made, while its bodies are parsed.
struct Connections_Merge;
Connections_Part connections_part(const Connections_Base& base, const Project& project,
                                  Connections_Merge* merge = nullptr, size_t index = 0);

// Rebuilds the record from the snapshot. Never fails: what cannot be resolved is left out.
// The lists keep their storage from one build to the next, and what still holds of the last
// build is kept (see `project_paths`). With `parts` (one a project, in the snapshot's order,
// made against the snapshot's root and tasks folder) a fresh build takes what they worked out
// instead of working it out again; the record is the same either way. Parts that do not fit
// the snapshot are not used.
void connections_build(Connections* connections, const Snapshot& snapshot,
                       std::vector<Connections_Part>* parts = nullptr);

// A fresh build put together project by project while the projects are read, so that what
// is left once the last one is read is what needs them all: the named values and the files'
// lists. A thread of its own merges the parts handed in, in snapshot order
// (project p once every project before it is in), into `connections`, which is not touched
// otherwise until the merge is finished. Only for a record never built (the start): null
// otherwise, or when no thread can be had.
struct Connections_Merge;
struct Connections_Merge_Deleter {
    void operator()(Connections_Merge* merge) const;
};
using Connections_Merge_Ptr = std::unique_ptr<Connections_Merge, Connections_Merge_Deleter>;
Connections_Merge_Ptr connections_merge_start(Connections* connections, const Connections_Base& base);

// Hands in project `project`'s part, made against the merge's base from `read`, whose tasks'
// arrays must stay where they are until the merge is finished (a move of the project keeps
// them); safe on any thread.
void connections_merge_hand(Connections_Merge* merge, size_t project, const Project& read, Connections_Part part);

// Ends the merge and builds the record for `snapshot` as connections_build with the parts
// would. Where what the merge took for granted does not hold (a project missing or not the
// snapshot's, regions that nest, a part the build would decide again) it builds afresh from
// the snapshot instead, and says so with false.
bool connections_merge_finish(Connections_Merge_Ptr merge, const Snapshot& snapshot);

// Frees everything and resets the record (the named-value cache too).
void connections_destroy(Connections* connections);

// The key of a path: cleaned and written relative to the root (its absolute form first),
// empty for the root itself; a path outside the root keeps its cleaned form.
std::string connections_key(const Connections& connections, std::string_view path);

// Where a key lies on disk: a key that is not relative to the root (a project under a
// later discovery root) is its own path; every other key lies under the root.
std::string connections_disk_path(const Connections& connections, std::string_view key);

// The sorted ids of a project's tasks (task_ids_make) that the build made, while the build is
// the one of the snapshot of `generation` (Store_State::snapshot_generation) and still holds
// them; none else.
const Task_Ids* connections_task_ids(const Connections& connections, uint64_t generation, int64_t project);

// The links of a live task; none for an index out of range or before a build.
const Task_Links* connections_links(const Connections& connections, const Snapshot& snapshot,
                                    int64_t project, int64_t task);

// How a project's live task is found by its path through the index of live tasks by key.
enum class Live_Found {
    Task,     // the task of that path
    None,     // no live task of the project has the path
    Unknown,  // the index cannot tell: the project's tasks are to be walked
};

// The live task of `project` under `path`, through `by_path`, in the store's snapshot: Unknown
// when the connections were built for another snapshot, two of the project's tasks share a key
// (which of them owns it is not told), or the key is held by another project's task.
Live_Found connections_live_task(const Store_State& store, int64_t project, std::string_view path, int64_t* task);

// Ready to be picked up: not a goal's own task, status exactly "ready", not running, every
// blocker id matched and every live blocker done or canceled.
bool task_can_start(const Connections& connections, const Store_State& store, int64_t project, int64_t task);

// The first open task that still needs a task: one that blocks on it ("waits on"), else one
// whose body names it ("links to").
struct Task_Dependent {
    Task_Ref task;
    bool waits_on = false;  // false: links to
};
std::optional<Task_Dependent> connections_dependent(const Connections& connections, const Store_State& store,
                                                    int64_t project, int64_t task);

// The number of open tasks that block on this one; 0 for a closed task.
int64_t connections_unblocks_open(const Connections& connections, const Store_State& store, int64_t project,
                                  int64_t task);

}  // namespace varnel
