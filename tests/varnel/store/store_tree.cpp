// tests/varnel/store/store_tree.cpp: folder trees for tests.
#include "tests/varnel/store/store_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "base/format.h"
#include "base/fs.h"
#include "base/path.h"

namespace store_tree {

namespace {

// Makes real folders, files, links and pipes for tests, and runs commands and checks in the
// surroundings they need. A `Tree` gets a fresh root in its constructor, resolves the relative
// paths it is given against that root and removes the whole root in its destructor. Failed file
// operations come through `check`, which records a test failure and lets the test go on; the
// constructor alone aborts, when it has no root. `Home` works by scope in the same way, for an
// environment variable of the whole process.
void check(base::Error e, const char* what, std::string_view path) {
    if (e) ADD_FAILURE() << what << " " << path << ": " << base::error_name(e);
}

}  // namespace

Tree::Tree() {
    std::string base_folder = VARNEL_TEST_OUTPUT "/store";
    check(base::make_folders(base_folder), "make", base_folder);
    // `mkdtemp` writes the name it chose over the six X's, so the pattern has to be a string of
    // its own that can be changed.
    std::string pattern = base_folder + "/tree-XXXXXX";
    // Nothing may go on without a root of its own: every path is made relative to it.
    if (!mkdtemp(pattern.data()) || base::real_path(pattern, &root_)) {
        std::perror("store_tree: no test folder");
        std::abort();
    }
}

Tree::~Tree() { base::remove_tree(root_); }

std::string Tree::path(std::string_view relative) const {
    return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

void Tree::file(std::string_view relative, std::string_view content) {
    const std::string p = path(relative);
    check(base::make_folders(base::path_dir(p)), "make", p);
    check(base::write_entire_file(p, content), "write", p);
}

void Tree::folder(std::string_view relative) { check(base::make_folders(path(relative)), "make", relative); }

void Tree::link(std::string_view relative, std::string_view target) {
    const std::string p = path(relative);
    check(base::make_folders(base::path_dir(p)), "make", p);
    // The target is stored as written and need not exist. A relative one counts from the link's
    // own folder: "p-link" to "p" names the p beside it.
    if (symlink(std::string(target).c_str(), p.c_str()) != 0) check(errno, "link", p);
}

void Tree::fifo(std::string_view relative) {
    const std::string p = path(relative);
    check(base::make_folders(base::path_dir(p)), "make", p);
    if (mkfifo(p.c_str(), 0644) != 0) check(errno, "fifo", p);
}

void Tree::remove(std::string_view relative) { check(base::remove_tree(path(relative)), "remove", relative); }

void Tree::touch(std::string_view relative, int64_t mtime_ns) {
    // The access time is left alone, and the modification time is split into seconds and the rest:
    // 1500000000 becomes 1 s and 500000000 ns.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {mtime_ns / 1000000000, mtime_ns % 1000000000}};
    // Stamps a link itself, not the file it points to.
    if (utimensat(AT_FDCWD, path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) check(errno, "touch", relative);
}

std::string Tree::read(std::string_view relative) const {
    std::string text;
    check(base::read_entire_file(path(relative), &text), "read", relative);
    return text;
}

std::string task(std::string_view members, std::string_view body) {
    std::string text = "---\n{";
    text.append(members);
    text.append("}\n---\n");
    text.append(body);
    return text;
}

std::string task_text(int64_t id, std::string_view title, std::string_view status, std::string_view extra,
                      std::string_view body) {
    // The precisions are needed because a string_view has no closing zero. Title and status go in
    // unescaped, and `extra` brings its own leading comma: 7, "A" and "ready" give {"id": 7,
    // "title": "A", "status": "ready"}.
    return task(base::format("\"id\": %lld, \"title\": \"%.*s\", \"status\": \"%.*s\"%.*s", (long long)id,
                             int(title.size()), title.data(), int(status.size()), status.data(), int(extra.size()),
                             extra.data()),
                body);
}

bool demo_projects(const Tree& tree, const std::string& relative, const std::string& date) {
    // Stays -1 when the command cannot be started, so that case returns false as well.
    int status = -1;
    run("python3 " VARNEL_SOURCE_DIR "/varnel/demo/demo_data.py --out " + tree.path(relative) + " --date " + date +
            " > /dev/null",
        &status);
    return status == 0;
}

void expect_unprivileged(const std::function<bool()>& check) {
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    // A failure recorded in the child would stay in the child's memory, so its verdict comes back
    // as the exit status: 0 held, 1 did not, 3 could not change user.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        // `_exit` leaves without running the exit handlers or flushing the output buffers that the
        // child copied from the test program.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not give up root";
}

std::string run(const std::string& command, int* status) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "could not run " << command;
        return {};
    }
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int rc = pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, so it cannot pass for a
    // success.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again: "a" to "aa" turns "aba" into "aabaa". `from` must not be empty, as an empty text is
    // found at each position.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

void roots_tree(Tree& tree) {
    tree.file("r/a/docs/tasks/0001-a.md", task(R"("status": "ready")"));
    tree.folder("p/docs/tasks");
    tree.link("p-link", "p");
}

Home::Home(const std::string& path) {
    // The value is copied before `setenv` replaces it, and `had_` keeps an empty HOME apart from
    // one that was not set.
    if (const char* h = std::getenv("HOME")) old_ = h, had_ = true;
    setenv("HOME", path.c_str(), 1);
}

Home::~Home() {
    if (had_) {
        setenv("HOME", old_.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

}  // namespace store_tree
