// varnel/main.cpp: the program's entry point.
#include <string_view>
#include <vector>

#include "base/pages.h"
#include "varnel/shell/program.h"

int main(int argc, char** argv) {
    // 256 MiB of address space: the heap of some 50,000 tasks.
    base::heap_huge_pages(size_t(256) << 20);
    std::vector<std::string_view> args(argv, argv + argc);
    return varnel::program_main(args);
}
