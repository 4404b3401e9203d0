// varnel/skills/skills_index.cpp: reading "index.json" and its rules, checked in a fixed order so
// that each index is refused with the message of its first fault.
#include "varnel/skills/skills_index.h"

#include "base/format.h"
#include "base/json.h"
#include "varnel/skills/skills_names.h"

namespace varnel {

namespace {

// Turns a downloaded index body into a Skills_Index or into the message of its first fault.
// index_parse maps the JSON onto the fields, index_check applies the rules to them, and
// skills_index_read runs both and hands the index over only when both pass. The order of the rules
// matters beyond the choice of message: the counts are limited before the nested searches, and the
// skill names are checked before files are matched against them.
bool index_parse(std::string_view body, Skills_Index* out) {
    auto file_read = [out](const base::Json_Value& item) {
        Skills_Index_File file;
        base::Json_Status st = base::json_read_fields(item, {{"path", &file.path}, {"sha256", &file.sha256}});
        // An entry is added only when its fields were read; otherwise the failed status goes back
        // to the list reader.
        if (st.ok()) out->files.push_back(std::move(file));
        return st;
    };
    base::Json_Reader files = [&](const base::Json_Value& list) { return base::json_read_list(list, file_read); };
    base::Json_Status st = base::json_read(body,
                                           {{"commit", &out->commit},
                                            {"date", &out->date},
                                            {"archive", &out->archive},
                                            {"sha256", &out->sha256},
                                            {"size", &out->size},
                                            {"skills", &out->skills},
                                            {"files", files}},
                                           {.refuse_duplicate_keys = true});
    return st.ok();
}

// Checks the shape and not the calendar: 2024-01-31 passes for its 10 bytes and the hyphens at
// indexes 4 and 7.
bool date_ok(std::string_view date) { return date.size() == 10 && date[4] == '-' && date[7] == '-'; }

// Accepts a bare file name of 4 to 96 bytes that ends in ".zip". Separators and ".." are refused
// so that the name cannot lead to another folder; "a..zip" fails for its two dots.
bool archive_ok(std::string_view name) {
    return !name.empty() && name.size() <= 96 && name.find_first_of("/\\") == std::string_view::npos &&
           name.size() >= 4 && name.find("..") == std::string_view::npos && name.ends_with(".zip");
}

// Looks only at the first `before` names. Passing an element's own index finds an earlier
// duplicate, and passing the size searches the whole list.
bool listed(const std::vector<std::string>& names, std::string_view name, size_t before) {
    for (size_t i = 0; i < before && i < names.size(); i++)
        if (names[i] == name) return true;
    return false;
}

std::string too_many(size_t count, const char* what) {
    return base::format("The skills index lists %zu %s, more than the %zu it may list.", count, what, skills_max_entries);
}

// The rules over the read index, in their order; the empty text when all pass.
std::string index_check(const Skills_Index& index) {
    if (!skills_hex_ok(index.commit, 40)) return "The skills index has no git commit.";
    if (!date_ok(index.date)) return "The skills index has no date.";
    if (!archive_ok(index.archive)) return "The skills index names an unsafe archive.";
    if (!skills_hex_ok(index.sha256, 64)) return "The skills index has no checksum.";
    // Both ends are included: 4194304 passes and 4194305 is refused.
    if (index.size < 1 || index.size > skills_pack_limit) return "The skills index names an empty or oversized pack.";
    if (index.skills.empty()) return "The skills index lists no skills.";
    // This limit and the one on files also bound the pairwise searches below, to at most 512 names
    // for each entry.
    if (index.skills.size() > skills_max_entries) return too_many(index.skills.size(), "skills");
    if (index.files.empty()) return "The skills index lists no files.";
    if (index.files.size() > skills_max_entries) return too_many(index.files.size(), "files");
    for (size_t i = 0; i < index.skills.size(); i++) {
        const std::string& name = index.skills[i];
        if (!skills_name_ok(name)) return base::format("The skills index names an unsafe skill: %s", name.c_str());
        // Compares with earlier names only, so a name does not match itself. In a, b, a the fault
        // is found at index 2.
        if (listed(index.skills, name, i)) return base::format("The skills index repeats %s.", name.c_str());
    }
    for (size_t i = 0; i < index.files.size(); i++) {
        const std::string& path = index.files[i].path;
        if (!skills_path_ok(path)) return base::format("The skills index names an unsafe file: %s", path.c_str());
        if (!skills_hex_ok(index.files[i].sha256, 64))
            return base::format("The skills index has no checksum for %s.", path.c_str());
        std::string_view skill;
        // The file's skill folder must be one of the listed skills, all of which have passed the
        // name rule by now.
        if (!skills_path_skill(path, &skill) || !listed(index.skills, skill, index.skills.size()))
            return base::format("The skills index names a file outside a skill: %s", path.c_str());
        for (size_t j = 0; j < i; j++)
            if (index.files[j].path == path) return base::format("The skills index repeats %s.", path.c_str());
    }
    // Each skill must bring its own SKILL.md, matched by the exact path: varnel-init needs
    // "varnel-init/SKILL.md" among the files.
    for (const std::string& name : index.skills) {
        std::string wanted = name + "/SKILL.md";
        bool found = false;
        for (const Skills_Index_File& file : index.files) found = found || file.path == wanted;
        if (!found) return base::format("The pack has no %s.", wanted.c_str());
    }
    return {};
}

}  // namespace

std::string skills_index_read(bool ok, std::string_view body, std::string_view host, Skills_Index* out,
                              bool too_large) {
    // Tested before `ok`, because a download stopped for its size has failed as well and would
    // otherwise be reported as a connection problem.
    if (too_large)
        return base::format("The website's skills index is too large: it has more than the %lld bytes an index may have.",
                            static_cast<long long>(skills_index_limit));
    if (!ok)
        return base::format("Could not reach %.*s.\nCheck your connection, or download the zip.", int(host.size()),
                            host.data());
    // Read into a local index, so a body that fails halfway leaves `out` untouched.
    Skills_Index index;
    if (!index_parse(body, &index)) return "The website's skills index is not valid JSON.";
    std::string message = index_check(index);
    if (message.empty()) *out = std::move(index);
    return message;
}

// Empties the index and releases what it held; the object itself stays with its owner and can be
// filled again.
void skills_index_destroy(Skills_Index* index) { *index = Skills_Index{}; }

}  // namespace varnel
