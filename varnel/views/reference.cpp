// varnel/views/reference.cpp: opening, re-reading and closing the reference document.
#include "varnel/views/reference.h"

#include <cerrno>
#include <vector>

#include "base/fs.h"
#include "base/path.h"
#include "varnel/app_state.h"

namespace varnel {

namespace {

// Runs of slashes and slashes at either end give no empty parts: "/a//b/" becomes "a", "b". The
// parts are views into the path, which has to outlive them.
std::vector<std::string_view> split_parts(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

}  // namespace

// Whenever this returns false the text is empty, also after a read that failed half way; the error
// is written only then.
bool reference_read(std::string_view path, std::string* text, int* error) {
    text->clear();
    base::File_Info info;
    if (base::Error e = base::stat_path(path, &info)) {
        *error = e;
        return false;
    }
    // Checked before reading, so that a folder or a device is refused without being opened here.
    if (info.kind != base::File_Kind::File) {
        *error = info.kind == base::File_Kind::Folder ? EISDIR : EINVAL;
        return false;
    }
    if (info.size > reference_max_bytes) {
        *error = EFBIG;
        return false;
    }
    // The file may grow between the status and the read: read one byte past the limit to see it.
    if (base::Error e = base::read_file_prefix(path, size_t(reference_max_bytes) + 1, text)) {
        text->clear();
        *error = e;
        return false;
    }
    // This test decides, on the bytes really read; the size in the status above merely spares
    // reading a file known to be too large.
    if (int64_t(text->size()) > reference_max_bytes) {
        text->clear();
        *error = EFBIG;
        return false;
    }
    return true;
}

// For root /p/a and path /p/b/c.md one part is common, so one step up and the rest give
// "../b/c.md". On false the output is left as it was.
bool relative_path(std::string_view root, std::string_view path, std::string* out) {
    const std::string from = base::path_clean(root), to = base::path_clean(path);
    if (base::path_is_abs(from) != base::path_is_abs(to)) return false;
    if (from == to) {
        *out = ".";
        return true;
    }
    const std::vector<std::string_view> a = split_parts(from), b = split_parts(to);
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) common++;
    // A ".." left in the root cannot be undone by a step up, because the name of the folder it
    // left is not known: root "../x" and path "y" give false.
    for (size_t i = common; i < a.size(); i++)
        if (a[i] == "..") return false;
    std::string rel;
    for (size_t i = common; i < a.size(); i++) rel += rel.empty() ? ".." : "/..";
    for (size_t i = common; i < b.size(); i++) {
        if (!rel.empty()) rel += '/';
        rel += b[i];
    }
    *out = rel.empty() ? "." : rel;
    return true;
}

// The path must be set before this is called, as parse_task is given it. The old task is destroyed
// first, so a text that is empty or has no header leaves none behind.
void reference_set_text(App_State& app, std::string text) {
    Reference& ref = app.views.reference;
    destroy_task(&ref.task);
    ref.text = std::move(text);
    ref.text_number = text_number_next();
    ref.is_task = false;
    if (ref.text.empty()) return;
    if (!split_frontmatter(ref.text).ok) return;
    ref.task = parse_task(ref.path, ref.text);
    ref.is_task = ref.task.error.empty();
}

void reference_open(App_State& app, std::string_view path, std::string_view root) {
    std::string text;
    int error = 0;
    // Read into a local before anything is closed, which is what keeps the current reference on a
    // failure.
    if (!reference_read(path, &text, &error)) {
        const std::string_view name = path.empty() ? std::string_view(".") : base::path_base(path);
        set_status(app, "Could not open " + std::string(name));
        return;
    }
    reference_close(app);
    Reference& ref = app.views.reference;
    ref.path = path;
    ref.root = root;
    if (!relative_path(base::path_absolute(root), path, &ref.name)) ref.name = base::path_base(path);
    reference_set_text(app, std::move(text));
    ref.focus_pending = true;
    app.views.preview_tab = Preview_Tab::Reference;
    set_status(app, "");
    app.shell.rebuild = true;
}

void reference_close(App_State& app) {
    Reference& ref = app.views.reference;
    // An empty path is the mark of no reference, so closing twice does nothing and asks for no
    // rebuild.
    if (ref.path.empty()) return;
    markdown_reset(&ref.reader);
    reference_set_text(app, {});
    ref.path.clear();
    ref.name.clear();
    ref.root.clear();
    app.views.preview_tab = Preview_Tab::Task;
    app.shell.rebuild = true;
}

void reference_reload(App_State& app) {
    if (app.views.reference.path.empty()) return;
    std::string text;
    int error = 0;
    if (!reference_read(app.views.reference.path, &text, &error)) {
        reference_close(app);
        return;
    }
    // The path, name, root and tab stay; just the reader's state and the text are replaced. The
    // reader is reset before its text goes, as in reference_close.
    markdown_reset(&app.views.reference.reader);
    reference_set_text(app, std::move(text));
}

}  // namespace varnel
