// tests/varnel/store/store_tree.h: small folder trees for the task store's tests, made in a fresh
// folder under the test output and removed again; paths are relative to the tree's root.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace store_tree {

class Tree {
public:
    Tree();
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const std::string& root() const { return root_; }  // absolute, links resolved
    std::string path(std::string_view relative) const;

    // Each makes the missing folders above the entry.
    void file(std::string_view relative, std::string_view content = {});
    void folder(std::string_view relative);
    void link(std::string_view relative, std::string_view target);
    void fifo(std::string_view relative);
    void remove(std::string_view relative);  // a file, a link or a whole folder
    // Sets the modification time (nanoseconds since the epoch).
    void touch(std::string_view relative, int64_t mtime_ns);

    std::string read(std::string_view relative) const;

private:
    std::string root_;
};

// A task file: the header object's members (without braces) between "---" lines, then a body.
std::string task(std::string_view members, std::string_view body = "Body.\n");
// A task file of the id, title and status given, followed by the `extra` members as written
// (", \"area\": \"ui\"") and the body.
std::string task_text(int64_t id, std::string_view title, std::string_view status, std::string_view extra = {},
                      std::string_view body = "Body.\n");

// Runs a command and gives what it printed on standard output, and its exit status.
std::string run(const std::string& command, int* status = nullptr);

// Writes the demo projects for a date into the folder `relative` of the tree; false when the
// generator failed.
bool demo_projects(const Tree& tree, const std::string& relative, const std::string& date);

// Expects `check` to hold for a user without privileges: run here, or, as root (whom no
// permission stops), in a child that has given root up for the user nobody.
void expect_unprivileged(const std::function<bool()>& check);

// Two folders to add as discovery roots: r, a folder of projects (its project a has a ready
// task), and p, one project with an empty tasks folder; p-link links to p.
void roots_tree(Tree& tree);

// Sets HOME for one scope and puts back what it was (or unsets it) at the end.
class Home {
public:
    explicit Home(const std::string& path);
    ~Home();
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

private:
    std::string old_;
    bool had_ = false;
};

// Every occurrence of `from` in `text` replaced by `to`.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

}  // namespace store_tree
