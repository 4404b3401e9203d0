// tests/varnel/store_dump.cpp: prints what the task store read as one JSON document on
// standard output, for golden tests. Not part of the program.
//     store_dump --task FILE     the Task of one file (a whole read)
#include <cstdio>
#include <string_view>

#include "tests/varnel/store_print.h"
#include "varnel/task.h"

namespace {

int dump_task(const char* path) {
    std::fputs(store_print::print(store_print::task(varnel::read_task(path))).c_str(), stdout);
    return 0;
}

struct Mode {
    std::string_view flag;
    const char* argument;
    int (*run)(const char* argument);
};

constexpr Mode modes[] = {
    {"--task", "FILE", dump_task},
};

int usage() {
    std::fputs("usage:\n", stderr);
    for (const auto& m : modes) std::fprintf(stderr, "  store_dump %.*s %s\n", int(m.flag.size()), m.flag.data(), m.argument);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    for (const auto& m : modes)
        if (m.flag == argv[1]) return m.run(argv[2]);
    return usage();
}
