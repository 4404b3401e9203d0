// varnel/store/link_target.h: turning what a task body mentions - a Markdown link destination or an
// inline-code text such as src/app.go:12 - into a clean relative path, or refusing it. A
// refusal is not an error: the mention stays plain text.
//
//     std::string key;
//     if (link_target_resolve("shop/docs/tasks", "0007-login.md#notes", true, &key)) ...
//     // key == "shop/docs/tasks/0007-login.md"
#pragma once
#include <string>
#include <string_view>

namespace varnel {

// The mention joined to `base` and cleaned, without looking at the disk. Refused: web and
// mail links, absolute and home paths, bytes outside the path set (a blank, "&", "'", "(",
// ")" and "," are allowed in links only), a code text without "/", a last element without
// a short extension, and results that climb out of the base's tree.
bool link_target_resolve(std::string_view base, std::string_view text, bool from_link, std::string* out);

// The absolute path of an existing Markdown document (a regular file of at most 1 MiB)
// inside `root` that a mention in a document in `base` names: the text itself when it is
// absolute, else beside the document, else at the root.
bool document_link_resolve(std::string_view root, std::string_view base, std::string_view text, std::string* out);

}  // namespace varnel
