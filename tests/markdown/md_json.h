// tests/markdown/md_json.h: a Document written as one JSON document: text, every field of every
// block (kinds by name), spans (flags by name) and links.
#pragma once
#include <string>

#include "markdown/markdown.h"

namespace md_test {

std::string document_json(const markdown::Document& doc);

}  // namespace md_test
