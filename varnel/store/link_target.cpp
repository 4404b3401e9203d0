// varnel/store/link_target.cpp: resolving link destinations and inline-code paths of task bodies.
// It runs for every link and code span of every body after each reload, so it is byte
// scans over the text; only document_link_resolve looks at the disk.
#include "varnel/store/link_target.h"

#include <array>
#include <cstdint>

#include "base/fs.h"
#include "base/path.h"
#include "base/percent.h"
#include "base/text.h"
#include "base/utf8.h"

namespace varnel {

namespace {

std::string_view cut_at(std::string_view text, char c) {
    const size_t at = text.find(c);
    return at == std::string_view::npos ? text : text.substr(0, at);
}

bool ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The bytes a path mention may hold; links also allow a few that file names carry often.
// A table of both, looked up for every byte of every mention: a search of the short lists
// for each "/", "-" and "." cost the connections part more than the rest of a mention's checks.
constexpr uint8_t path_always = 1, path_in_links = 2;
constexpr std::array<uint8_t, 256> path_bytes = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; c++) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alnum || c >= 0x80) table[size_t(c)] = path_always | path_in_links;
    }
    for (char c : std::string_view("+-./@_")) table[uint8_t(c)] = path_always | path_in_links;
    for (char c : std::string_view(" &'(),")) table[uint8_t(c)] = path_in_links;
    return table;
}();

bool digits_and_dashes(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// "src/app.go:12", "src/app.go:12:5" and "src/app.go:12-20" all name src/app.go.
std::string_view drop_line_suffixes(std::string_view text) {
    for (int round = 0; round < 2; round++) {
        const size_t colon = text.rfind(':');
        if (colon == std::string_view::npos || colon + 1 == text.size()) break;
        if (!digits_and_dashes(text.substr(colon + 1))) break;
        text = text.substr(0, colon);
    }
    return text;
}

// The last element (from `last`) has an extension of 1 to 10 letters or digits after a "."
// that is neither its first nor its last byte.
bool has_short_extension(std::string_view text, size_t last) {
    const std::string_view name = text.substr(last);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    const std::string_view ext = name.substr(dot + 1);
    if (ext.size() > 10) return false;
    for (char c : ext)
        if (!ascii_alnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// The path made absolute against the working folder and cleaned, without the disk.
bool absolute_form(std::string_view path, std::string* out) {
    if (base::path_is_abs(path)) {
        *out = base::path_clean(path);
        return true;
    }
    std::string here;
    if (base::current_folder(&here)) return false;
    *out = base::path_join(here, path);
    return true;
}

// Whether the element [from, to) of a path is a plain name (not "", "." or "..").
bool plain_element(std::string_view path, size_t from, size_t to) {
    const size_t size = to - from;
    return size > 2 || (size == 2 && (path[from] != '.' || path[from + 1] != '.')) || (size == 1 && path[from] != '.');
}

// Whether every element of a relative path is a plain name (no "", "." or ".."), so that
// joining it to a clean folder needs no cleaning.
bool plain_elements(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t from = 0;
    for (size_t i = 0; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        if (!plain_element(path, from, i)) return false;
        from = i + 1;
    }
    return true;
}

// A folder as connections_key makes them: "", or a path with only plain elements, absolute
// or not.
bool clean_folder(std::string_view folder) {
    if (folder.empty()) return true;
    if (folder.front() == '/') folder.remove_prefix(1);
    return folder.empty() || plain_elements(folder);
}

// A clean folder and a relative path joined and cleaned into `out`, as path_join does, but
// element by element into one buffer: this runs for every mention after every reload.
void join_clean(std::string_view base, std::string_view path, std::string* out) {
    out->assign(base == "." ? std::string_view() : base);
    const bool absolute = !out->empty() && (*out)[0] == '/';
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (absolute && *out == "/") continue;
            if (!out->empty() && *out != ".." && !out->ends_with("/..")) {
                const size_t slash = out->rfind('/');
                out->resize(slash == std::string::npos ? 0 : slash == 0 ? 1 : slash);
                continue;
            }
        }
        if (!out->empty() && out->back() != '/') out->push_back('/');
        out->append(part);
    }
    if (out->empty()) out->assign(".");
}

}  // namespace

bool link_target_resolve(std::string_view base, std::string_view text, bool from_link, std::string* out) {
    out->clear();
    std::string_view value = cut_at(base::trim_ascii(text), '#');
    std::string decoded;  // only when the link holds a "%"
    if (from_link) {
        if (value.find("://") != std::string_view::npos || value.starts_with("mailto:")) return false;
        value = cut_at(value, '?');
        if (value.find('%') != std::string_view::npos) value = decoded = base::percent_decode(value);
    } else {
        if (value.find('/') == std::string_view::npos) return false;
        value = drop_line_suffixes(value);
    }
    if (value.empty() || value[0] == '/' || value[0] == '~') return false;
    // One pass over the bytes: each allowed, where the last element begins, and whether every
    // element is a plain name, so that a clean folder takes the value as it is.
    const uint8_t allowed = from_link ? path_in_links : path_always;
    size_t last = 0;
    bool plain = true;
    for (size_t i = 0; i < value.size(); i++) {
        const char c = value[i];
        if (!(path_bytes[uint8_t(c)] & allowed)) return false;
        if (c != '/') continue;
        plain = plain && plain_element(value, last, i);
        last = i + 1;
    }
    plain = plain && plain_element(value, last, value.size());
    if (!has_short_extension(value, last)) return false;
    if (!clean_folder(base)) {
        *out = base::path_join(base, value);
    } else if (plain) {
        // What join_clean gives for plain elements: the folder, a "/" and the value.
        if (base != "." && !base.empty()) {
            out->reserve(base.size() + 1 + value.size());
            out->append(base);
            if (out->back() != '/') out->push_back('/');
        }
        out->append(value);
    } else {
        join_clean(base, value, out);
    }
    if (*out == "." || *out == ".." || out->starts_with("../")) {
        out->clear();
        return false;
    }
    return true;
}

bool document_link_resolve(std::string_view root, std::string_view base, std::string_view text, std::string* out) {
    out->clear();
    const std::string value = base::percent_decode(base::trim_ascii(cut_at(text, '#')));
    if (value.empty() || value.find("://") != std::string::npos || value.starts_with("mailto:")) return false;
    if (!base::ascii_to_lower(value).ends_with(".md")) return false;
    std::string root_absolute;
    if (!absolute_form(root.empty() ? std::string_view(".") : root, &root_absolute)) return false;
    std::string candidates[2];
    size_t count = 0;
    if (value[0] == '/') {
        candidates[count++] = value;
    } else {
        candidates[count++] = base::path_join(base.empty() ? std::string_view(".") : base, value);
        candidates[count++] = base::path_join(root.empty() ? std::string_view(".") : root, value);
    }
    const std::string inside = root_absolute == "/" ? root_absolute : root_absolute + "/";
    for (size_t i = 0; i < count; i++) {
        std::string absolute;
        if (!absolute_form(candidates[i], &absolute)) continue;
        if (!absolute.starts_with(inside)) continue;
        base::File_Info info;
        if (base::stat_path(absolute, &info) || info.kind != base::File_Kind::File) continue;
        if (info.size > int64_t(1) << 20) continue;
        *out = std::move(absolute);
        return true;
    }
    return false;
}

}  // namespace varnel
