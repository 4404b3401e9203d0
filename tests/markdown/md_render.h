// tests/markdown/md_render.h: short text forms of a parsed document for table-driven tests.
//   tree:    Quote{P"a {S:b}"} List(- loose){Item{P"x"} Item[x]} Code(js)"x" Table{Row(h){Cell(left)"a"}}
//   markup:  a block's visible text with each span written {FLAGS:text}; the flags are
//            E (emphasis), S (strong), C (code), X (strike), L<link number>, I (image).
//   lines:   "Kind:first-last" for every block in index order.
// Table cells read as the Table_Cell blocks they stand for (md_cells.h); `markup` takes a
// block of the document it is given.
#pragma once
#include <string>

#include "markdown/markdown.h"

namespace md_test {

std::string tree(const markdown::Document& doc);
std::string markup(const markdown::Document& doc, int64_t block);
std::string lines(const markdown::Document& doc);
// Links as "destination|title" joined by "; ".
std::string links(const markdown::Document& doc);

}  // namespace md_test
