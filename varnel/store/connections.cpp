// varnel/store/connections.cpp: building the links between the tasks of a snapshot, and the
// readiness and dependency questions asked of them.
#include "varnel/store/connections.h"

#include <algorithm>
#include <span>

#include "base/fnv.h"
#include "base/fs.h"
#include "base/parallel.h"
#include "base/path.h"
#include "base/utf8.h"
#include "markdown/markdown.h"
#include "varnel/app_state.h"
#include "varnel/store/discovery.h"
#include "varnel/views/link_target.h"
#include "varnel/store/task.h"

namespace varnel {

namespace {

using markdown::Block_Kind;
using markdown::Inline_Flag;

template <typename T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The link destinations and inline-code texts of a body, in document order: links once per
// link within a block, code spans outside links; nothing from code blocks and front matter.
// The body is parsed into `doc`, whose arrays are kept for the next body.
std::vector<Named_Value> named_values(std::string_view body, markdown::Document* document) {
    std::vector<Named_Value> values;
    markdown::parse(body, document);
    const markdown::Document& doc = *document;
    if (doc.blocks.size() >= 2) {
        std::vector<int64_t> taken;
        for (size_t b = 1; b < doc.blocks.size(); b++) {
            const markdown::Block& block = doc.blocks[b];
            if (block.kind == Block_Kind::Code || block.kind == Block_Kind::Front_Matter) continue;
            taken.clear();
            for (int64_t s = block.span_start; s < block.span_end; s++) {
                const markdown::Span& span = doc.spans[size_t(s)];
                if (span.flags & markdown::flag_bit(Inline_Flag::Link)) {
                    if (span.link < 1 || span.link > int64_t(doc.links.size()) || contains(taken, span.link)) continue;
                    taken.push_back(span.link);
                    values.push_back({std::string(doc.links[size_t(span.link - 1)].destination), true});
                } else if (span.flags & markdown::flag_bit(Inline_Flag::Code)) {
                    const int64_t start = block.text_start + span.start;
                    values.push_back({doc.text.substr(size_t(start), size_t(span.end - span.start)), false});
                }
            }
        }
    }
    return values;
}

bool is_document_key(std::string_view key) {
    return key.size() > 2 && base::ascii_to_lower(key.substr(key.size() - 3)) == ".md";
}

// The first live task of the project with this id other than `self`, and the first archived one.
struct Id_Index {
    std::unordered_map<int64_t, std::vector<int64_t>> live;  // at most two indices per id
    std::unordered_map<int64_t, int64_t> archived;
};

Id_Index index_ids(const Project& project) {
    Id_Index index;
    index.live.reserve(project.tasks.size());
    for (size_t t = 0; t < project.tasks.size(); t++) {
        auto& list = index.live[project.tasks[t].fields.id];
        if (list.size() < 2) list.push_back(int64_t(t));
    }
    for (size_t a = 0; a < project.archived.size(); a++) index.archived.try_emplace(project.archived[a].fields.id, int64_t(a));
    return index;
}

void resolve_blockers(const Task& task, int64_t p, int64_t t, const Id_Index& index, Task_Links* links) {
    for (int64_t id : task.fields.blocked_by) {
        if (auto live = index.live.find(id); live != index.live.end()) {
            const auto& list = live->second;
            const int64_t other = list[0] != t ? list[0] : (list.size() > 1 ? list[1] : -1);
            if (other >= 0) {
                links->blocked_by.push_back({p, other});
                continue;
            }
        }
        if (auto archived = index.archived.find(id); archived != index.archived.end()) {
            links->archived_blocked_by.push_back({p, archived->second});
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

std::string connections_key(const Connections& c, std::string_view path) {
    std::string cleaned = base::path_clean(path);
    const std::string root = c.root_clean.empty() && !c.root.empty() ? base::path_clean(c.root) : std::string();
    const std::string* roots[] = {&c.root_absolute, c.root_clean.empty() ? &root : &c.root_clean};
    for (const std::string* r : roots) {
        if (r->empty()) continue;  // no absolute form could be made
        if (*r == ".") break;
        if (cleaned == *r) return {};
        if (*r == "/") return cleaned.substr(1);
        if (cleaned.size() > r->size() && cleaned[r->size()] == '/' && cleaned.starts_with(*r))
            return cleaned.substr(r->size() + 1);
    }
    if (cleaned == ".") return {};
    return cleaned;
}

std::string connections_disk_path(const Connections& c, std::string_view key) {
    if (base::path_is_abs(key)) return std::string(key);
    const std::string& root = c.root_absolute.empty() ? c.root : c.root_absolute;
    return root.empty() ? std::string(key) : base::path_join(root, key);
}

namespace {

using Key_Entry = std::pair<const std::string_view, Key_Info>;

// Empties the maps, their buckets included, and gives their memory back in one step.
void release_maps(Connections* c) {
    Key_Map<Task_Ref>(c->memory.get()).swap(c->by_path);
    Key_Map<Task_Ref>(c->memory.get()).swap(c->archived_by_path);
    Key_Map<std::pmr::vector<Task_Ref>>(c->memory.get()).swap(c->files);
    Key_Map<Key_Info>(c->memory.get()).swap(c->keys);
    c->memory->release();
}

// What the steps of one build share.
struct Build {
    Connections* c;
    const Snapshot& snapshot;
    uint64_t number = 0;  // this build's count, the mark of the named values it used
    std::string_view tasks_folder;
    std::vector<std::vector<std::string_view>> task_keys;  // per project and live task: its key
    std::vector<std::string> project_keys;                 // per project: its folder's key
};

// The entry of a key, made (with the key copied into the arena) when missing.
Key_Entry& key_entry(Connections* c, std::string_view key) {
    auto found = c->keys.find(key);
    if (found != c->keys.end()) return *found;
    return *c->keys.emplace(c->arena->copy(key), Key_Info{}).first;
}

// What the disk says of a key (links followed), asked at most once a build.
const Key_Info& on_disk(const Connections& c, Key_Entry& entry) {
    Key_Info& info = entry.second;
    if (info.exists < 0) {
        base::File_Info status;
        info.exists = base::stat_path(connections_disk_path(c, entry.first), &status) == 0;
        info.regular = info.exists == 1 && status.kind == base::File_Kind::File;
    }
    return info;
}

// A fresh build over the snapshot's root, giving its number. The per-task lists keep their storage, the keys'
// arena is reset and the named values of unchanged bodies are kept: a reload follows every
// change on disk.
uint64_t build_begin(Connections* c, const Snapshot& snapshot, std::string root_absolute) {
    c->builds += 1;
    c->built = true;
    c->fresh_builds += 1;
    c->kept_builds = 0;
    c->root = snapshot.root;
    c->root_absolute = std::move(root_absolute);
    c->root_clean = snapshot.root.empty() ? std::string() : base::path_clean(snapshot.root);
    release_maps(c);
    if (!c->arena) c->arena = std::make_unique<base::Arena>(size_t(1) << 30, size_t(1) << 20);
    c->arena->reset();
    return c->builds;
}

// The maps sized for the snapshot, and one empty Task_Links per live task.
void links_prepare(Connections* c, const Snapshot& snapshot) {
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

// Live tasks by key; the first task of a key owns it.
void index_live(Build& b) {
    Connections* c = b.c;
    b.task_keys.resize(b.snapshot.projects.size());
    for (size_t p = 0; p < b.snapshot.projects.size(); p++) {
        const auto& tasks = b.snapshot.projects[p].tasks;
        b.task_keys[p].reserve(tasks.size());
        for (size_t t = 0; t < tasks.size(); t++) {
            auto& entry = key_entry(c, connections_key(*c, tasks[t].path));
            b.task_keys[p].push_back(entry.first);
            if (c->by_path.try_emplace(entry.first, Task_Ref{int64_t(p), int64_t(t)}).second)
                entry.second.live = {int64_t(p), int64_t(t)};
        }
    }
}

// Archived tasks by key, and by the key they had before they were archived, so that a link
// written earlier still finds them. Also the key of every project's folder.
void index_archived(Build& b) {
    Connections* c = b.c;
    b.project_keys.resize(b.snapshot.projects.size());
    for (size_t p = 0; p < b.snapshot.projects.size(); p++) {
        const Project& project = b.snapshot.projects[p];
        b.project_keys[p] = connections_key(*c, project.path);
        const std::string folder_key = base::path_join(b.project_keys[p], b.tasks_folder);
        const std::string prefix = base::path_join(folder_key, "archive") + "/";
        for (size_t a = 0; a < project.archived.size(); a++) {
            const Task_Ref ref{int64_t(p), int64_t(a)};
            const auto add = [&](std::string_view key) {
                auto& entry = key_entry(c, key);
                if (c->archived_by_path.try_emplace(entry.first, ref).second) entry.second.archived = ref;
            };
            const std::string key = connections_key(*c, project.archived[a].path);
            add(key);
            const std::string_view rest = key.starts_with(prefix) ? std::string_view(key).substr(prefix.size())
                                                                  : base::path_base(key);
            const std::string former = base::path_join(folder_key, rest);
            if (!c->by_path.contains(former)) add(former);
        }
    }
}

std::string_view body_of(const Task& task) {
    return size_t(task.body) <= task.text.size() ? std::string_view(task.text).substr(size_t(task.body))
                                                 : std::string_view();
}

// The named values of every task's body, parsed again only where the body changed. Parsing
// is most of a build's cost at the start, so the bodies are hashed and parsed on a few
// worker threads, each into its own slot; the cache is read and filled here.
struct Named_All {
    std::vector<std::vector<const std::vector<Named_Value>*>> values;  // per project and live task
    std::vector<std::vector<char>> parsed;                             // the body was parsed anew
};

// A kept build has the last one's paths in the same places, so it finds each task's cache
// entry where the last build left it instead of by path (the map's entries stay put).
Named_All named_values_all(Connections* c, const Snapshot& snapshot, uint64_t build, bool kept) {
    struct Job {
        const Task* task;
        uint32_t project = 0, task_index = 0;
        Named_Cache_Entry* cached = nullptr;
        uint64_t hash = 0;
        std::vector<Named_Value> values;
    };
    std::vector<Job> jobs;
    std::vector<size_t> hash;  // the jobs whose text is not the one the cache saw
    size_t live = 0;
    for (const Project& project : snapshot.projects) live += project.tasks.size();
    const bool placed = kept && c->named_entries.size() == live;
    c->named_entries.resize(live);
    jobs.reserve(live);
    for (size_t p = 0; p < snapshot.projects.size(); p++)
        for (size_t t = 0; t < snapshot.projects[p].tasks.size(); t++) {
            const Task& task = snapshot.projects[p].tasks[t];
            Named_Cache_Entry*& entry = c->named_entries[jobs.size()];
            if (!placed) entry = &c->named_cache[task.path];
            Named_Cache_Entry& cached = *entry;
            if (cached.build == 0 || task.text_number == 0 || cached.text_number != task.text_number)
                hash.push_back(jobs.size());
            jobs.push_back({&task, uint32_t(p), uint32_t(t), &cached, 0, {}});
        }
    base::parallel_for(hash.size(), 256, [&](size_t k) {
        jobs[hash[k]].hash = std::hash<std::string_view>{}(body_of(*jobs[hash[k]].task));
    });
    std::vector<size_t> parse;
    for (size_t i : hash) {
        Named_Cache_Entry& cached = *jobs[i].cached;
        const size_t size = body_of(*jobs[i].task).size();
        if (cached.build == 0 || cached.body_hash != jobs[i].hash || cached.body_size != size) {
            cached.body_hash = jobs[i].hash;
            cached.body_size = size;
            parse.push_back(i);
        }
        cached.text_number = jobs[i].task->text_number;
    }
    for (Job& job : jobs) job.cached->build = build;
    base::parallel_for(parse.size(), 64, [&](size_t k) {
        // Each thread parses into a document of its own, whose arrays serve body after body.
        thread_local markdown::Document document;
        jobs[parse[k]].values = named_values(body_of(*jobs[parse[k]].task), &document);
    });
    for (size_t i : parse) jobs[i].cached->values = std::move(jobs[i].values);
    Named_All out;
    out.values.resize(snapshot.projects.size());
    out.parsed.resize(snapshot.projects.size());
    size_t at = 0;
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        out.parsed[p].assign(snapshot.projects[p].tasks.size(), 0);
        for (size_t t = 0; t < snapshot.projects[p].tasks.size(); t++) out.values[p].push_back(&jobs[at++].cached->values);
    }
    for (size_t i : parse) out.parsed[jobs[i].project][jobs[i].task_index] = 1;
    return out;
}

// One place a named value may point at: the value resolved against one base folder.
// Candidates are resolved only as the rules reach them: a task is mostly found at the first.
struct Link_Candidate {
    std::string key;             // the resolved key; its buffer serves value after value
    bool resolved = false;       // resolving was tried
    bool valid = false;          // and gave a key
    Key_Entry* found = nullptr;  // the entry of a ".md" key the build knows; only those name tasks
};

bool candidate_valid(Connections* c, std::string_view base, const Named_Value& value, Link_Candidate& k) {
    if (!k.resolved) {
        k.resolved = true;
        k.valid = link_target_resolve(base, value.text, value.link, &k.key);
        if (k.valid && k.key.ends_with(".md")) {
            auto it = c->keys.find(k.key);
            if (it != c->keys.end()) k.found = &*it;
        }
    }
    return k.valid;
}

// What one named value names, by the first rule that matches: a live task at any candidate
// (in base order), else an archived one, else a file: for a link one that exists on disk,
// for a code text the first candidate. A ".md" file is a document too (a code text only
// when it is a regular file).
void resolve_named(Connections* c, Task_Ref self, const Named_Value& value,
                   std::span<const std::string_view> bases, Link_Candidate* candidates, Task_Links& links) {
    const size_t count = bases.size();
    for (size_t k = 0; k < count; k++) {
        candidates[k].resolved = candidates[k].valid = false;
        candidates[k].found = nullptr;
    }
    const auto known = [&](size_t k) { return candidates[k].valid ? candidates[k].found : nullptr; };

    for (size_t k = 0; k < count; k++) {
        if (!candidate_valid(c, bases[k], value, candidates[k]) || !known(k)) continue;
        const Key_Info& info = known(k)->second;
        if (info.live.project < 0) continue;
        if (info.live != self && !contains(links.links, info.live)) links.links.push_back(info.live);
        return;
    }
    for (size_t k = 0; k < count; k++) {
        if (!known(k) || known(k)->second.archived.project < 0) continue;
        const Task_Ref archived = known(k)->second.archived;
        if (!contains(links.archived_links, archived)) links.archived_links.push_back(archived);
        return;
    }
    Key_Entry* file = nullptr;
    for (size_t k = 0; k < count && !file; k++) {
        if (!candidates[k].valid) continue;
        Key_Entry& entry = known(k) ? *known(k) : key_entry(c, candidates[k].key);
        if (!value.link || on_disk(*c, entry).exists == 1) file = &entry;
    }
    if (!file) return;
    const std::string_view key = file->first;
    if (is_document_key(key) && !contains(links.documents, key) && (value.link || on_disk(*c, *file).regular == 1))
        links.documents.push_back(key);
    if (!contains(links.files, key)) links.files.push_back(key);
}

// The files a task names, in byte order, each listing the task under its key. The lists are
// in snapshot order: a fresh build comes in that order, a kept one puts the task in its place.
void index_files(Connections* c, Task_Ref self, Task_Links& links) {
    std::sort(links.files.begin(), links.files.end());
    for (std::string_view key : links.files) {
        auto it = c->files.find(key);
        if (it == c->files.end()) it = c->files.emplace(key, std::pmr::vector<Task_Ref>(c->memory.get())).first;
        auto& refs = it->second;
        refs.insert(std::lower_bound(refs.begin(), refs.end(), self, task_ref_less), self);
    }
}

// Takes a task out of the lists of the files it named; a file no task names any longer goes,
// as it would be missing from a fresh build.
void forget_files(Connections* c, Task_Ref self, const Task_Links& links) {
    for (std::string_view key : links.files) {
        auto it = c->files.find(key);
        if (it == c->files.end()) continue;
        std::erase(it->second, self);
        if (it->second.empty()) c->files.erase(it);
    }
}

// Per live task: its blockers, then what its body names. Links resolve against the task's
// own folder, the tasks folder and the project's folder; code texts against the project's.
// With `kept` the keys and maps are the last build's and still hold: a body that was not
// parsed anew names what it named, and only the blockers are worked out again for it.
void resolve_tasks(Build& b, bool kept) {
    Connections* c = b.c;
    const Named_All named = named_values_all(c, b.snapshot, b.number, kept);
    Link_Candidate candidates[3];
    for (size_t p = 0; p < b.snapshot.projects.size(); p++) {
        const Project& project = b.snapshot.projects[p];
        const Id_Index ids = index_ids(project);
        const std::string& project_key = b.project_keys[p];
        const std::string folder_key = base::path_join(project_key, b.tasks_folder);
        for (size_t t = 0; t < project.tasks.size(); t++) {
            const Task& task = project.tasks[t];
            const Task_Ref self{int64_t(p), int64_t(t)};
            Task_Links& links = c->tasks[p][t];
            if (kept) {
                for (auto* refs : {&links.blocked_by, &links.archived_blocked_by, &links.unblocks, &links.backlinks})
                    refs->clear();
                links.missing.clear();
            }
            resolve_blockers(task, self.project, self.task, ids, &links);
            if (kept) {
                if (!named.parsed[p][t]) continue;
                forget_files(c, self, links);
                links.links.clear();
                links.archived_links.clear();
                links.documents.clear();
                links.files.clear();
            }
            const std::string task_folder = base::path_dir(b.task_keys[p][t]);
            const std::string_view bases_link[] = {task_folder, folder_key, project_key};
            const std::string_view bases_code[] = {project_key};
            for (const Named_Value& value : *named.values[p][t])
                resolve_named(c, self, value, value.link ? std::span<const std::string_view>(bases_link)
                                                         : std::span<const std::string_view>(bases_code),
                              candidates, links);
            index_files(c, self, links);
        }
    }
}

// The inverse lists, in snapshot order: what each task unblocks and what links to it.
void invert_links(Connections* c) {
    for (size_t p = 0; p < c->tasks.size(); p++)
        for (size_t t = 0; t < c->tasks[p].size(); t++) {
            const Task_Ref self{int64_t(p), int64_t(t)};
            for (const Task_Ref& blocker : c->tasks[p][t].blocked_by)
                c->tasks[size_t(blocker.project)][size_t(blocker.task)].unblocks.push_back(self);
            for (const Task_Ref& target : c->tasks[p][t].links)
                c->tasks[size_t(target.project)][size_t(target.task)].backlinks.push_back(self);
        }
}

// The paths a build's keys come from, in snapshot order: two snapshots with the same hash
// give the same keys, maps and task references. Lengths are mixed in so that no two lists
// of paths run together.
uint64_t paths_hash(const Snapshot& snapshot, std::string_view root_absolute) {
    uint64_t h = base::fnv_basis;
    const auto mix = [&](std::string_view text) {
        h = (h ^ std::hash<std::string_view>{}(text)) * base::fnv_prime;
        h = (h ^ text.size()) * base::fnv_prime;
    };
    mix(snapshot.root);
    mix(root_absolute);
    mix(tasks_folder_or_default(snapshot.tasks_folder));
    for (const Project& project : snapshot.projects) {
        mix(project.path);
        h = (h ^ project.tasks.size()) * base::fnv_prime;
        for (const Task& task : project.tasks) mix(task.path);
        h = (h ^ project.archived.size()) * base::fnv_prime;
        for (const Task& task : project.archived) mix(task.path);
    }
    return h;
}

// Whether every status the last build asked of the disk is still what it found. Files that
// tasks name may lie in folders nothing watches, so they are asked again.
bool disk_as_asked(const Connections& c) {
    std::vector<const Key_Entry*> asked;
    for (const Key_Entry& entry : c.keys)
        if (entry.second.exists >= 0) asked.push_back(&entry);
    std::vector<char> same(asked.size());
    base::parallel_for(asked.size(), 256, [&](size_t i) {
        const Key_Info& info = asked[i]->second;
        base::File_Info status;
        const bool exists = base::stat_path(connections_disk_path(c, asked[i]->first), &status) == 0;
        const bool regular = exists && status.kind == base::File_Kind::File;
        same[i] = exists == (info.exists == 1) && regular == (info.regular == 1);
    });
    return std::find(same.begin(), same.end(), 0) == same.end();
}

// A build keeps what its maps and the monotonic memory gathered this many times at most, so
// that the memory given to entries that went does not grow without end.
constexpr uint64_t kept_builds_max = 500;

bool build_can_keep(const Connections& c, const Snapshot& snapshot, uint64_t paths) {
    if (!c.built || c.paths_hash != paths || c.kept_builds >= kept_builds_max) return false;
    if (c.tasks.size() != snapshot.projects.size() || c.task_keys.size() != snapshot.projects.size() ||
        c.project_keys.size() != snapshot.projects.size())
        return false;
    for (size_t p = 0; p < snapshot.projects.size(); p++)
        if (c.tasks[p].size() != snapshot.projects[p].tasks.size()) return false;
    return disk_as_asked(c);
}

}  // namespace

void connections_destroy(Connections* c) {
    release_maps(c);
    c->arena.reset();
    c->built = false;
    for (std::string* text : {&c->root, &c->root_absolute, &c->root_clean}) std::string().swap(*text);
    std::vector<std::vector<Task_Links>>().swap(c->tasks);
    std::unordered_map<std::string, Named_Cache_Entry>().swap(c->named_cache);
    std::vector<Named_Cache_Entry*>().swap(c->named_entries);
    c->builds = 0;
    c->paths_hash = 0;
    std::vector<std::vector<std::string_view>>().swap(c->task_keys);
    std::vector<std::string>().swap(c->project_keys);
    c->kept_builds = 0;
}

void connections_build(Connections* c, const Snapshot& snapshot) {
    std::string root_absolute = absolute_root(snapshot.root);
    const uint64_t paths = paths_hash(snapshot, root_absolute);
    Build build{c, snapshot, 0, tasks_folder_or_default(snapshot.tasks_folder), {}, {}};
    const bool kept = build_can_keep(*c, snapshot, paths);
    if (kept) {
        c->builds += 1;
        c->kept_builds += 1;
        build.number = c->builds;
        build.task_keys = std::move(c->task_keys);
        build.project_keys = std::move(c->project_keys);
    } else {
        build.number = build_begin(c, snapshot, std::move(root_absolute));
        links_prepare(c, snapshot);
        index_live(build);
        index_archived(build);
    }
    resolve_tasks(build, kept);
    invert_links(c);
    c->paths_hash = paths;
    c->task_keys = std::move(build.task_keys);
    c->project_keys = std::move(build.project_keys);
    // Bodies of tasks that are gone are forgotten.
    std::erase_if(c->named_cache, [&](const auto& entry) { return entry.second.build != build.number; });
}

const Task_Links* connections_links(const Connections& c, const Snapshot& snapshot, int64_t project, int64_t task) {
    // The links were built for this snapshot only while both have the task.
    if (!c.built || !snapshot_task(snapshot, project, task) || project >= int64_t(c.tasks.size())) return nullptr;
    const auto& links = c.tasks[size_t(project)];
    return task < int64_t(links.size()) ? &links[size_t(task)] : nullptr;
}

namespace {

bool ref_open(const Snapshot& snapshot, Task_Ref ref) {
    const Task* task = snapshot_task(snapshot, ref);
    return task && !status_is_closed(task->fields.status);
}

}  // namespace

bool task_can_start(const Connections& c, const App_State& app, int64_t project, int64_t task) {
    const Task_Links* links = connections_links(c, app.store.snapshot, project, task);
    if (!links) return false;
    const Task& t = app.store.snapshot.projects[size_t(project)].tasks[size_t(task)];
    if (t.is_goal || t.fields.status != "ready" || !t.fields.running.empty() || !links->missing.empty()) return false;
    for (const Task_Ref& ref : links->blocked_by) {
        const Task* blocker = snapshot_task(app.store.snapshot, ref);
        if (!blocker || !status_is_closed(blocker->fields.status)) return false;
    }
    return true;
}

std::optional<Task_Dependent> connections_dependent(const Connections& c, const App_State& app, int64_t project,
                                                    int64_t task) {
    const Task_Links* links = connections_links(c, app.store.snapshot, project, task);
    if (!links) return std::nullopt;
    for (const Task_Ref& ref : links->unblocks)
        if (ref_open(app.store.snapshot, ref)) return Task_Dependent{ref, true};
    for (const Task_Ref& ref : links->backlinks)
        if (ref_open(app.store.snapshot, ref)) return Task_Dependent{ref, false};
    return std::nullopt;
}

int64_t connections_unblocks_open(const Connections& c, const App_State& app, int64_t project, int64_t task) {
    const Task_Links* links = connections_links(c, app.store.snapshot, project, task);
    if (!links) return 0;
    if (status_is_closed(app.store.snapshot.projects[size_t(project)].tasks[size_t(task)].fields.status)) return 0;
    int64_t count = 0;
    for (const Task_Ref& ref : links->unblocks)
        if (ref_open(app.store.snapshot, ref)) count++;
    return count;
}

}  // namespace varnel
