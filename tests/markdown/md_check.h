// tests/markdown/md_check.h: the structural invariants every parsed document must keep,
// checked after every parse in the tests and the fuzzer.
#pragma once
#include <string>
#include <string_view>

#include "markdown/markdown.h"

namespace md_test {

// An empty string when the document keeps every invariant, else the first broken one.
std::string check_document(const markdown::Document& doc, std::string_view source);

}  // namespace md_test
