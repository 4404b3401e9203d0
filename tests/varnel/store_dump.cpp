// tests/varnel/store_dump.cpp: prints what the task store read, or did, on standard output,
// for golden tests and for looking at a tree by hand. Not part of the program.
//     store_dump ROOT...             the Snapshot of the roots, each classed as a new root is,
//                                    with the watch signature, as one JSON document
//     store_dump --root-kind PATH    how PATH would be classed as a new root
//     store_dump --task FILE         the Task of one file (a whole read)
//     store_dump --edit FILE status=S [hardness=H] [order=N] [reason=R] [clear_running]
//                                    writes one edit with today's date and prints the outcome
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.h"
#include "tests/varnel/store_print.h"
#include "varnel/dates.h"
#include "varnel/discovery.h"
#include "varnel/roots.h"
#include "varnel/task.h"
#include "varnel/task_write.h"
#include "varnel/watch.h"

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
