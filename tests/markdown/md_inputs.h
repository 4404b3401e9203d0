// tests/markdown/md_inputs.h: generated inputs shared by the tests and the benchmark: the
// pathological texts that guard the parser's linear-time promises, and a realistic body made
// by repeating varied task bodies.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace md_test {

struct Generated {
    const char* name;
    std::string text;
};

// Each about `size` bytes: long runs of one marker, unmatched openers, deep nesting.
std::vector<Generated> pathological_inputs(size_t size);
// The one of pathological_inputs named so, made alone; empty for an unknown name.
std::string pathological_input(std::string_view name, size_t size);

// Task bodies of the kind agents write, repeated to about `size` bytes.
std::string realistic_document(size_t size);

}  // namespace md_test
