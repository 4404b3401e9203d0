// varnel/main.cpp: the program's entry point.
#include <string_view>
#include <vector>

#include "varnel/shell/program.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv, argv + argc);
    return varnel::program_main(args);
}
