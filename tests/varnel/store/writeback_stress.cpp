// tests/varnel/store/writeback_stress.cpp: the write-back against agents that write the same task
// files at the same time; run by hand: writeback_stress [SECONDS] [AGENTS] [FILES].
//
// Agent processes rewrite a file through their own temporary file and a rename, toggle a
// checkbox in place, append a line, write the whole file in two pieces through one descriptor,
// and delete or archive a file and later create it again; three saving processes run
// task_write on the same files, each changing a header field of its own. The agents take
// turns on a file among themselves (a lock file beside it) but never with the saves, so
// anything they wrote that goes missing was undone by a save. Every agent write leaves a token
// line; before each operation an agent checks that every token since the file's last
// creation is there, the checkbox is as last set, the file exists exactly when it should and
// its header reads. After a save reported, its process checks (under the agents' lock) that
// its value is in the file, unless an agent rewrote the file whole since the save began.
// A write lost for good is told apart by what the saves did to the file since it was written:
// an exchange undone, an exchange kept, or no exchange at all (then no save undid it).
// STRESS_DEBUG=1 prints each loss and each header that does not read. STRESS_BATCH=1 makes the
// first saving process save four files at a time through task_write_all, as a move of many
// cards does (its exchanges then count for every file of its batch).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/file_replace.h"
#include "base/format.h"
#include "base/fs.h"
#include "base/json.h"
#include "varnel/store/task.h"
#include "varnel/store/task_write.h"

namespace {

constexpr int max_files = 64;
constexpr int max_tokens = 48;

struct File_State {
    std::atomic<uint64_t> rewrites;  // whole-file rewrites by agents
    bool gone;                       // deleted or archived by an agent
    bool checked;                    // the checkbox as an agent last set it
    int tokens;
    int last_op, last_agent;
    uint64_t token[max_tokens];
    // What the saves did to the file: exchanges made, and those of them undone; each token
    // and the checkbox keep the counts from when they were written, so that a loss tells
    // whether a save's exchange came between.
    std::atomic<uint64_t> exchanges, undos;
    uint64_t token_exchanges[max_tokens], token_undos[max_tokens];
    uint64_t check_exchanges, check_undos;
};

struct Counts {
    std::atomic<uint64_t> agent_ops, agent_writes, undone, recreated, lost, invalid, transient;
    std::atomic<uint64_t> undone_by_undo, undone_by_kept, undone_no_save;  // the undone, by what came between
    std::atomic<uint64_t> edits, saved, failed, kept_changing, held_open, missing, ambiguous;
};

struct Shared {
    File_State files[max_files];
    Counts counts;
};

Shared* shared = nullptr;
std::string root;
int file_count = 8;

std::string task_path(int f) { return base::format("%s/docs/tasks/%04d-stress.md", root.c_str(), f + 1); }
std::string archive_path(int f) { return base::format("%s/docs/tasks/archive/%04d-stress.md", root.c_str(), f + 1); }
std::string lock_path(int f) { return base::format("%s/locks/%d.lock", root.c_str(), f); }

std::string token_line(uint64_t token) { return base::format("token %016llx\n", static_cast<unsigned long long>(token)); }

std::string fresh_text(int f) {
    return base::format("---\n{\"id\": %d, \"title\": \"Stress %d\", \"status\": \"ready\"}\n---\n- [ ] check\n", f + 1, f + 1);
}

// The agents' turn on one file.
struct Turn {
    int fd;
    explicit Turn(int f) : fd(::open(lock_path(f).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) { ::flock(fd, LOCK_EX); }
    ~Turn() { ::close(fd); }
};

bool read_text(const std::string& path, std::string* text) { return base::read_entire_file(path, text) == 0; }

bool write_whole(const std::string& path, const std::string& text) { return base::write_entire_file(path, text) == 0; }

constexpr const char* op_names[] = {"", "renamed", "", "appended", "two-piece"};

void token_add(File_State& s, uint64_t token) {
    s.token_exchanges[s.tokens] = s.exchanges.load();
    s.token_undos[s.tokens] = s.undos.load();
    s.token[s.tokens++] = token;
}

// Counts a lost agent write by what the saves did since it was written.
void loss_count(const File_State& s, uint64_t exchanges, uint64_t undos) {
    if (s.undos.load() != undos) {
        shared->counts.undone_by_undo++;
    } else if (s.exchanges.load() != exchanges) {
        shared->counts.undone_by_kept++;
    } else {
        shared->counts.undone_no_save++;
    }
}

// What an agent finds wrong with the file, before it acts: a missing token or checkbox state
// counts as undone, unless it comes back within a few milliseconds (a save undoing its own
// exchange at that moment).
void check_file(int f, int* undone_out, bool* exists_out) {
    File_State& s = shared->files[f];
    std::string text;
    // A save that undoes its exchange may be kept off the processor for a while in between:
    // what is back within a few looks was not lost.
    constexpr int looks = 5;
    for (int look = 0; look < looks; look++) {
        *undone_out = 0;
        *exists_out = read_text(task_path(f), &text);
        if (!*exists_out) return;
        for (int i = 0; i < s.tokens; i++)
            if (text.find(token_line(s.token[i])) == std::string::npos) ++*undone_out;
        const bool checked = text.find("- [x] check\n") != std::string::npos;
        if (checked != s.checked) ++*undone_out;
        if (look == 0 && !varnel::parse_task(task_path(f), text).error.empty()) {
            shared->counts.invalid++;
            if (std::getenv("STRESS_DEBUG"))
                std::fprintf(stderr, "invalid (last op %d by %d): [%s]\n", s.last_op, s.last_agent, text.c_str());
        }
        if (*undone_out == 0) return;
        if (look == 0) shared->counts.transient++;
        if (look + 1 < looks) ::usleep(useconds_t(5000) << look);
    }
    // Each loss counts once: what is missing now is no longer expected.
    int kept = 0;
    const bool debug = std::getenv("STRESS_DEBUG") != nullptr;
    for (int i = 0; i < s.tokens; i++) {
        if (text.find(token_line(s.token[i])) != std::string::npos) {
            s.token_exchanges[kept] = s.token_exchanges[i], s.token_undos[kept] = s.token_undos[i];
            s.token[kept++] = s.token[i];
            continue;
        }
        loss_count(s, s.token_exchanges[i], s.token_undos[i]);
        if (debug)
            std::fprintf(stderr, "lost: %s write, %d of %d, saves since: %llu exchanges, %llu undone\n",
                         op_names[(s.token[i] >> 40) & 0xff], i + 1, s.tokens,
                         (unsigned long long)(s.exchanges.load() - s.token_exchanges[i]),
                         (unsigned long long)(s.undos.load() - s.token_undos[i]));
    }
    if (s.checked != (text.find("- [x] check\n") != std::string::npos)) {
        loss_count(s, s.check_exchanges, s.check_undos);
        if (debug) std::fprintf(stderr, "lost: checkbox\n");
    }
    s.tokens = kept;
    s.checked = text.find("- [x] check\n") != std::string::npos;
}

void agent(int index, double seconds) {
    std::mt19937_64 random(uint64_t(index) * 7919 + uint64_t(getpid()));
    uint64_t serial = 0;
    const int64_t end = base::monotonic_ns() + int64_t(seconds * 1e9);
    while (base::monotonic_ns() < end) {
        const int f = int(random() % uint64_t(file_count));
        File_State& s = shared->files[f];
        Turn turn(f);
        shared->counts.agent_ops++;
        int undone = 0;
        bool exists = false;
        check_file(f, &undone, &exists);
        shared->counts.undone += uint64_t(undone);
        if (s.gone && exists) {
            shared->counts.recreated++;
            ::unlink(task_path(f).c_str());
            exists = false;
        }
        if (!s.gone && !exists) shared->counts.lost++;
        if (!exists) {
            // Created again after a while, as a new task under the old name.
            if (random() % 4 == 0) {
                const std::string tmp = base::format("%s/docs/tasks/.agent-%d.tmp", root.c_str(), index);
                write_whole(tmp, fresh_text(f));
                base::rename_path(tmp, task_path(f));
                s.gone = false, s.checked = false, s.tokens = 0;
                s.rewrites++;
                shared->counts.agent_writes++;
            }
            continue;
        }
        std::string text;
        if (!read_text(task_path(f), &text)) continue;
        // Every token the agents wrote is checked again on the next turn; a file with many
        // starts over.
        int op = int(random() % 100);
        if (s.tokens == max_tokens) {
            const size_t body = size_t(varnel::split_frontmatter(text).body);
            text = text.substr(0, body) + (s.checked ? "- [x] check\n" : "- [ ] check\n");
            s.tokens = 0;
            op = 0;  // the shortened text is written whole
        }
        const uint64_t kind = op < 30 ? 1 : op < 50 ? 2 : op < 75 ? 3 : 4;  // for STRESS_DEBUG
        s.last_op = int(kind), s.last_agent = index;
        const uint64_t token = (uint64_t(index) << 48) | (kind << 40) | ++serial;
        if (op < 30) {  // rewrite through a temporary file and a rename
            const std::string tmp = base::format("%s/docs/tasks/.agent-%d.tmp", root.c_str(), index);
            write_whole(tmp, text + token_line(token));
            base::rename_path(tmp, task_path(f));
            token_add(s, token);
            s.rewrites++;
        } else if (op < 50) {  // toggle the checkbox in place
            // Read and written through one descriptor: an offset found in an earlier read by
            // name may point into another version of the file (a save rewrites the header).
            int fd = ::open(task_path(f).c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) continue;
            std::string now(text.size() + 4096, '\0');
            const ssize_t n = ::pread(fd, now.data(), now.size(), 0);
            now.resize(n > 0 ? size_t(n) : 0);
            const size_t at = now.find(s.checked ? "- [x] check\n" : "- [ ] check\n");
            const char mark = s.checked ? ' ' : 'x';
            if (at != std::string::npos && ::pwrite(fd, &mark, 1, off_t(at + 3)) == 1) {
                s.checked = !s.checked;
                s.check_exchanges = s.exchanges.load(), s.check_undos = s.undos.load();
            }
            ::close(fd);
        } else if (op < 75) {  // append
            int fd = ::open(task_path(f).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd < 0) continue;
            const std::string line = token_line(token);
            if (::write(fd, line.data(), line.size()) == ssize_t(line.size())) token_add(s, token);
            ::close(fd);
        } else if (op < 95) {  // the whole file in two pieces through one descriptor
            const std::string whole = text + token_line(token);
            int fd = ::open(task_path(f).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) continue;
            const size_t half = whole.size() / 2;
            bool ok = ::write(fd, whole.data(), half) == ssize_t(half);
            ::usleep(useconds_t(random() % 300));
            ok = ::write(fd, whole.data() + half, whole.size() - half) == ssize_t(whole.size() - half) && ok;
            ::close(fd);
            if (ok) token_add(s, token);
            s.rewrites++;
        } else {  // delete, or archive
            if (random() % 2) {
                ::unlink(task_path(f).c_str());
            } else {
                base::rename_path(task_path(f), archive_path(f));
            }
            s.gone = true;
            s.rewrites++;
        }
        shared->counts.agent_writes++;
    }
}

// A saving process of batches: four different files at a time, its own field (the order).
void batch_saver(int index, double seconds) {
    std::mt19937_64 random(uint64_t(index) * 104729 + uint64_t(getpid()));
    uint64_t serial = 0;
    const int batch = std::min(4, file_count);
    const int64_t end = base::monotonic_ns() + int64_t(seconds * 1e9);
    while (base::monotonic_ns() < end) {
        std::vector<int> files;
        while (int(files.size()) < batch) {
            const int f = int(random() % uint64_t(file_count));
            if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
        }
        std::vector<varnel::Task_Edit> edits;
        std::vector<uint64_t> rewrites, values;
        for (int f : files) {
            values.push_back(++serial);
            edits.push_back({.path = task_path(f), .order = int64_t(serial)});
            rewrites.push_back(shared->files[f].rewrites.load());
            shared->counts.edits++;
        }
        uint64_t exchanged = 0;
        varnel::Task_Write_Hooks hooks;
        hooks.replace.at_stage = [&](base::Replace_Stage stage) {
            if (stage != base::Replace_Stage::Exchanged) return;
            exchanged++;
            for (int f : files) shared->files[f].exchanges++;
        };
        const std::vector<varnel::Task_Write_Result> results = varnel::task_write_all(edits, "2026-03-04", hooks);
        size_t saved = 0;
        for (const auto& r : results) saved += r.saved;
        for (int f : files) shared->files[f].undos += exchanged > saved ? exchanged - saved : 0;
        for (size_t i = 0; i < files.size(); i++) {
            const int f = files[i];
            if (!results[i].saved) {
                shared->counts.failed++;
                if (results[i].reason == "it kept changing while saving") shared->counts.kept_changing++;
                if (results[i].reason == "another program has it open for writing" ||
                    results[i].reason == "another program is saving it")
                    shared->counts.held_open++;
                continue;
            }
            shared->counts.saved++;
            Turn turn(f);
            if (shared->files[f].rewrites.load() != rewrites[i]) {
                shared->counts.ambiguous++;
                continue;
            }
            if (varnel::read_task(task_path(f)).fields.order != int64_t(values[i])) shared->counts.missing++;
        }
    }
}

// A saving process: its own field, a unique value each time.
void saver(int index, double seconds) {
    std::mt19937_64 random(uint64_t(index) * 104729 + uint64_t(getpid()));
    uint64_t serial = 0;
    const int64_t end = base::monotonic_ns() + int64_t(seconds * 1e9);
    while (base::monotonic_ns() < end) {
        const int f = int(random() % uint64_t(file_count));
        const std::string value = base::format("w%d-%llu", index, static_cast<unsigned long long>(++serial));
        varnel::Task_Edit edit{.path = task_path(f)};
        if (index == 0) edit.order = int64_t(serial);
        if (index == 1) edit.hardness = value;
        if (index == 2) edit.status = value;
        const uint64_t rewrites = shared->files[f].rewrites.load();
        shared->counts.edits++;
        std::string reason;
        // Every exchange but a successful save's last one was undone.
        uint64_t exchanged = 0;
        varnel::Task_Write_Hooks hooks;
        hooks.replace.at_stage = [&](base::Replace_Stage stage) {
            if (stage != base::Replace_Stage::Exchanged) return;
            exchanged++;
            shared->files[f].exchanges++;
        };
        const bool ok = varnel::task_write(edit, "2026-03-04", &reason, hooks);
        shared->files[f].undos += exchanged - (ok && exchanged ? 1 : 0);
        if (!ok) {
            shared->counts.failed++;
            if (reason == "it kept changing while saving") shared->counts.kept_changing++;
            if (reason == "another program has it open for writing" || reason == "another program is saving it")
                shared->counts.held_open++;
            continue;
        }
        shared->counts.saved++;
        Turn turn(f);
        if (shared->files[f].rewrites.load() != rewrites) {
            shared->counts.ambiguous++;  // an agent wrote the whole file over it meanwhile
            continue;
        }
        const varnel::Task t = varnel::read_task(task_path(f));
        const bool there = index == 0   ? t.fields.order == int64_t(serial)
                           : index == 1 ? t.fields.hardness == value
                                        : t.fields.status == value;
        if (!there) shared->counts.missing++;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    const int agents = argc > 2 ? std::atoi(argv[2]) : 6;
    file_count = argc > 3 ? std::max(1, std::min(max_files, std::atoi(argv[3]))) : 8;
    const char* tmp = std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    root = std::string(tmp) + "/writeback-stress-XXXXXX";
    if (!mkdtemp(root.data()) || base::make_folders(root + "/docs/tasks/archive") || base::make_folders(root + "/locks")) {
        std::fprintf(stderr, "writeback_stress: cannot make a folder in %s\n", tmp);
        return 1;
    }
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 1;
    shared = new (memory) Shared{};
    for (int f = 0; f < file_count; f++) write_whole(task_path(f), fresh_text(f));

    std::vector<pid_t> children;
    for (int i = 0; i < agents + 3; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            if (i < agents) {
                agent(i, seconds);
            } else if (i == agents && std::getenv("STRESS_BATCH")) {
                batch_saver(i - agents, seconds);
            } else {
                saver(i - agents, seconds);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);

    size_t strays = 0;
    std::vector<base::File_Info> entries;
    base::list_folder(root + "/docs/tasks", &entries);
    for (const auto& e : entries)
        if (e.name.ends_with(".varnel-tmp")) strays++;
    const Counts& c = shared->counts;
    std::printf("%.0f s, %d agents, 3 saving processes, %d files\n", seconds, agents, file_count);
    std::printf("agent operations %llu, agent writes %llu, edits %llu, saves reported %llu\n",
                (unsigned long long)c.agent_ops, (unsigned long long)c.agent_writes, (unsigned long long)c.edits,
                (unsigned long long)c.saved);
    std::printf("agent writes undone %llu, tasks recreated %llu, saves reported but missing %llu\n",
                (unsigned long long)c.undone, (unsigned long long)c.recreated, (unsigned long long)c.missing);
    std::printf("agent writes lost for good %llu: across a save's undone exchange %llu, under a save kept %llu, with no "
                "save exchanging meanwhile %llu\n",
                (unsigned long long)(c.undone_by_undo + c.undone_by_kept + c.undone_no_save),
                (unsigned long long)c.undone_by_undo, (unsigned long long)c.undone_by_kept,
                (unsigned long long)c.undone_no_save);
    std::printf("files lost %llu, invalid headers %llu, stray temporary files %zu\n", (unsigned long long)c.lost,
                (unsigned long long)c.invalid, strays);
    std::printf("saves refused %llu (kept changing %llu, held by a writer or another save %llu), saves overwritten by an agent's "
                "later rewrite %llu, undone for a moment %llu\n",
                (unsigned long long)c.failed, (unsigned long long)c.kept_changing, (unsigned long long)c.held_open,
                (unsigned long long)c.ambiguous, (unsigned long long)c.transient);
    base::remove_tree(root);
    return c.undone || c.recreated || c.missing || c.lost || c.invalid || strays ? 1 : 0;
}
