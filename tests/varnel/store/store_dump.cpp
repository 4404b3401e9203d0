// tests/varnel/store/store_dump.cpp: prints what the task store read, or did, on standard output,
// for golden tests and for looking at a tree by hand. Not part of the program.
//     store_dump ROOT...             the Snapshot of the roots, each classed as a new root is,
//                                    with the watch signature, as one JSON document
//     store_dump --root-kind PATH    how PATH would be classed as a new root
//     store_dump --task FILE         the Task of one file (a whole read)
//     store_dump --edit FILE status=S [hardness=H] [order=N] [reason=R] [clear_running]
//                                    writes one edit with today's date and prints the outcome
//     store_dump --connections ROOT...
//                                    every task's resolved links and whether it can start
//     store_dump --start-connections ROOT...
//                                    the same after the program's start (the projects read
//                                    on the workers, the connections put together from parts)
//     store_dump --search QUERY [--all] [--project NAME] [--root ROOT]...
//                                    the ranked results with their notes and the count line
//     store_dump --list PROJECT [--sort KEY] [--desc] [--area A] [--tag T] [--hardness H]
//                [--state S] [--folded] [--root ROOT]...
//                                    the project's list rows in the order its view gives
//     store_dump --handoff KIND PROJECT ID... [--root ROOT]...
//                                    the exact clipboard text (KIND: list, start, full, prompt);
//                                    the status line goes to standard error
// Without --root the current folder is the root; every root is classed as a new root is.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "tests/varnel/store/links_print.h"
#include "tests/varnel/store/store_print.h"
#include "varnel/app_state.h"
#include "varnel/shell/program.h"
#include "varnel/shell/reload.h"
#include "varnel/store/handoff.h"
#include "varnel/store/reload.h"
#include "varnel/store/search.h"
#include "varnel/views/store_requests.h"
#include "varnel/views/view.h"
#include "varnel/store/dates.h"
#include "varnel/store/discovery.h"
#include "varnel/store/roots.h"
#include "varnel/store/task.h"
#include "varnel/store/task_write.h"
#include "varnel/store/watch.h"

namespace {

using Args = std::vector<std::string_view>;

void put(const std::string& text) { std::fputs(text.c_str(), stdout); }

int dump_roots(const Args& args) {
    std::vector<varnel::Discovery_Root> roots;
    for (std::string_view path : args)
        roots.push_back({std::string(path), varnel::discovery_root_is_project(path, {})});
    base::Json_Value out = base::json_object();
    base::Json_Value& listed = base::json_add(&out, "roots", base::json_array());
    for (const auto& root : roots) {
        base::Json_Value& r = base::json_push(&listed, base::json_object());
        base::json_add(&r, "path", base::json_string(root.path));
        base::json_add(&r, "project", base::json_bool(root.project));
    }
    base::json_add(&out, "snapshot", store_print::snapshot(varnel::discover_roots(roots, {})));
    base::json_add(&out, "watch_signature",
                   base::json_number(std::to_string(varnel::watch_roots_signature(roots, {}))));
    put(store_print::print(out));
    return 0;
}

int dump_root_kind(const Args& args) {
    put(varnel::discovery_root_is_project(args[0], {}) ? "project\n" : "folder of projects\n");
    return 0;
}

int dump_task(const Args& args) {
    put(store_print::print(store_print::task(varnel::read_task(args[0]))));
    return 0;
}

bool parse_order(std::string_view text, int64_t* out) {
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno == ERANGE) return false;
    *out = value;
    return true;
}

int edit_task(const Args& args) {
    varnel::Task_Edit edit;
    edit.path = args[0];
    for (size_t i = 1; i < args.size(); i++) {
        std::string_view arg = args[i];
        const size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const std::string value(eq == std::string_view::npos ? std::string_view{} : arg.substr(eq + 1));
        int64_t order = 0;
        if (arg == "clear_running") {
            edit.clear_running = true;
        } else if (name == "status" && eq != std::string_view::npos) {
            edit.status = value;
        } else if (name == "hardness" && eq != std::string_view::npos) {
            edit.hardness = value;
        } else if (name == "reason" && eq != std::string_view::npos) {
            edit.reason = value;
        } else if (name == "order" && parse_order(value, &order)) {
            edit.order = order;
        } else {
            std::fprintf(stderr, "store_dump: not an edit: %.*s\n", int(arg.size()), arg.data());
            return 2;
        }
    }
    std::string reason;
    const std::string name(base::path_base(edit.path));
    if (!varnel::task_write(edit, varnel::date_today(), &reason)) {
        std::printf("Could not save %s: %s\n", name.c_str(), reason.c_str());
        return 1;
    }
    std::printf("Saved %s\n", name.c_str());
    return 0;
}

int usage();

// The application state over the given roots, as discovery, connections and the selection
// restore leave it at start.
void load(varnel::App_State* app, const std::vector<std::string_view>& roots) {
    for (std::string_view path : roots)
        app->store.discovery_roots.push_back({std::string(path), varnel::discovery_root_is_project(path, {})});
    app->views.moves.skip_next = true;
    varnel::reload_projects(*app);
}

// Splits `--root PATH` options (and named flags) from the other arguments.
struct Options {
    std::vector<std::string_view> roots;
    std::vector<std::string_view> rest;
    std::vector<std::pair<std::string_view, std::string_view>> named;  // --name VALUE
    std::vector<std::string_view> flags;                               // --name
};

bool parse_options(const Args& args, const std::vector<std::string_view>& valued,
                   const std::vector<std::string_view>& flags, Options* out) {
    for (size_t i = 0; i < args.size(); i++) {
        const std::string_view a = args[i];
        if (a == "--root" || std::find(valued.begin(), valued.end(), a) != valued.end()) {
            if (i + 1 >= args.size()) return false;
            if (a == "--root")
                out->roots.push_back(args[++i]);
            else
                out->named.push_back({a, args[++i]});
        } else if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
            out->flags.push_back(a);
        } else if (a.starts_with("--")) {
            return false;
        } else {
            out->rest.push_back(a);
        }
    }
    if (out->roots.empty()) out->roots.push_back(".");
    return true;
}

std::string_view named(const Options& o, std::string_view name) {
    for (const auto& [key, value] : o.named)
        if (key == name) return value;
    return {};
}

bool flag(const Options& o, std::string_view name) {
    return std::find(o.flags.begin(), o.flags.end(), name) != o.flags.end();
}

int64_t project_named(const varnel::App_State& app, std::string_view name) {
    for (size_t p = 0; p < app.store.snapshot.projects.size(); p++)
        if (app.store.snapshot.projects[p].name == name) return int64_t(p);
    std::fprintf(stderr, "store_dump: no project %.*s\n", int(name.size()), name.data());
    return -1;
}

int dump_connections(const Args& args) {
    varnel::App_State app;
    load(&app, args.empty() ? Args{"."} : args);
    put(store_print::print(links_print::connections(app.store)));
    return 0;
}

int dump_start_connections(const Args& args) {
    varnel::App_State app;
    for (std::string_view path : args.empty() ? Args{"."} : args)
        app.store.discovery_roots.push_back({std::string(path), varnel::discovery_root_is_project(path, {})});
    varnel::start_discovery(app);
    put(store_print::print(links_print::connections(app.store)));
    return 0;
}

int dump_search(const Args& args) {
    Options o;
    if (!parse_options(args, {"--project"}, {"--all"}, &o) || o.rest.size() != 1) return usage();
    varnel::App_State app;
    load(&app, o.roots);
    app.store.selected_project = -1;
    if (!named(o, "--project").empty() && (app.store.selected_project = project_named(app, named(o, "--project"))) < 0)
        return 1;
    app.store.search.scope = flag(o, "--all") ? varnel::Search_Scope::All : varnel::Search_Scope::Project;
    varnel::search_refresh(app.store, o.rest[0]);
    base::Json_Value out = base::json_object();
    base::json_add(&out, "count", base::json_string(varnel::search_count_text(o.rest[0], app.store.search.results.size())));
    if (app.store.search.results.empty())
        base::json_add(&out, "message", base::json_string(varnel::search_empty_text(o.rest[0])));
    base::json_add(&out, "results", links_print::search_results(app.store, app.store.search.results));
    put(store_print::print(out));
    return 0;
}

int dump_list(const Args& args) {
    Options o;
    if (!parse_options(args, {"--sort", "--area", "--tag", "--hardness", "--state"}, {"--desc", "--folded"}, &o) ||
        o.rest.size() != 1)
        return usage();
    varnel::App_State app;
    load(&app, o.roots);
    const int64_t p = project_named(app, o.rest[0]);
    if (p < 0) return 1;
    varnel::Project_Task_Selection* entry = varnel::project_selection(app, o.rest[0]);
    entry->sort = named(o, "--sort");
    entry->sort_descending = flag(o, "--desc");
    entry->closed_folded = flag(o, "--folded");
    entry->filter = {std::string(named(o, "--area")), std::string(named(o, "--tag")),
                     std::string(named(o, "--hardness")), std::string(named(o, "--state"))};
    const varnel::Task_View view = varnel::task_view(app, p);
    put(store_print::print(links_print::rows(app.store, p, varnel::list_order(app.store.snapshot.projects[size_t(p)],
                                                                       entry->closed_folded, view))));
    return 0;
}

struct Kind_Word {
    std::string_view word;
    varnel::Handoff_Kind kind;
};
constexpr Kind_Word handoff_kinds[] = {
    {"list", varnel::Handoff_Kind::Task_List},
    {"start", varnel::Handoff_Kind::Start_Command},
    {"full", varnel::Handoff_Kind::Full_Task},
    {"prompt", varnel::Handoff_Kind::Prompt},
};

void clipboard_keep(void* user, std::string_view text) { static_cast<std::string*>(user)->assign(text); }

int dump_handoff(const Args& args) {
    Options o;
    if (!parse_options(args, {}, {}, &o) || o.rest.size() < 2) return usage();
    const Kind_Word* kind = nullptr;
    for (const auto& k : handoff_kinds)
        if (k.word == o.rest[0]) kind = &k;
    if (!kind) return usage();
    varnel::App_State app;
    load(&app, o.roots);
    if ((app.store.selected_project = project_named(app, o.rest[1])) < 0) return 1;
    const auto& tasks = app.store.snapshot.projects[size_t(app.store.selected_project)].tasks;
    std::vector<int64_t> chosen;
    for (size_t i = 2; i < o.rest.size(); i++) {
        int64_t id = 0;
        if (!parse_order(o.rest[i], &id)) return usage();
        int64_t index = -1;
        for (size_t t = 0; t < tasks.size() && index < 0; t++)
            if (tasks[t].fields.id == id) index = int64_t(t);
        chosen.push_back(index);
    }
    std::string clipboard;
    app.shell.status_message = "(unchanged)";
    varnel::handoff_copy(app, {clipboard_keep, &clipboard}, chosen, kind->kind);
    put(clipboard);
    std::fprintf(stderr, "%s\n", app.shell.status_message.c_str());
    return 0;
}

struct Mode {
    std::string_view flag;
    const char* arguments;
    size_t min_args;
    size_t max_args;
    int (*run)(const Args& args);
};

constexpr Mode modes[] = {
    {"--root-kind", "PATH", 1, 1, dump_root_kind},
    {"--task", "FILE", 1, 1, dump_task},
    {"--edit", "FILE status=S [hardness=H] [order=N] [reason=R] [clear_running]", 1, 6, edit_task},
    {"--connections", "ROOT...", 0, 64, dump_connections},
    {"--start-connections", "ROOT...", 0, 64, dump_start_connections},
    {"--search", "QUERY [--all] [--project NAME] [--root ROOT]...", 1, 64, dump_search},
    {"--list", "PROJECT [--sort KEY] [--desc] [--area A] [--tag T] [--hardness H] [--state S] [--folded] [--root ROOT]...",
     1, 64, dump_list},
    {"--handoff", "KIND PROJECT ID... [--root ROOT]...", 2, 64, dump_handoff},
};

int usage() {
    std::fputs("usage:\n  store_dump ROOT...\n", stderr);
    for (const auto& m : modes)
        std::fprintf(stderr, "  store_dump %.*s %s\n", int(m.flag.size()), m.flag.data(), m.arguments);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const Args args(argv + 2, argv + argc);
    for (const auto& m : modes) {
        if (m.flag != argv[1]) continue;
        if (args.size() < m.min_args || args.size() > m.max_args) return usage();
        return m.run(args);
    }
    if (std::string_view(argv[1]).starts_with("--")) return usage();
    return dump_roots(Args(argv + 1, argv + argc));
}
