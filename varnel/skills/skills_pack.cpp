// varnel/skills/skills_pack.cpp: the pack's digest, its zip and its comparison with the index.
#include "varnel/skills/skills_pack.h"

#include "base/format.h"
#include "update/transfer.h"
#include "varnel/skills/skills_names.h"

namespace varnel {

namespace {

std::string named(const char* format, std::string_view name) {
    return base::format(format, std::string(name).c_str());
}

// Every listed file is in the pack with its digest, and the pack holds nothing else but the
// two top-level files that are never installed.
std::string pack_compare(const std::vector<Skills_Pack_Entry>& entries, const Skills_Index& index) {
    for (const Skills_Index_File& file : index.files) {
        const Skills_Pack_Entry* entry = nullptr;
        for (const Skills_Pack_Entry& e : entries)
            if (e.path == file.path) entry = &e;
        if (!entry) return named("The pack is missing %s.", file.path);
        if (skills_sha256(entry->data) != file.sha256) return named("%s does not match its checksum.", file.path);
    }
    for (const Skills_Pack_Entry& entry : entries) {
        std::string_view skill;
        if (!skills_path_skill(entry.path, &skill)) {
            if (entry.path != "README.md" && entry.path != "LICENSE")
                return named("The pack has an unexpected file: %s", entry.path);
            continue;
        }
        bool known_skill = false;
        for (const std::string& name : index.skills) known_skill = known_skill || name == skill;
        if (!known_skill) return named("The pack has an unexpected folder: %s", skill);
        bool known_file = false;
        for (const Skills_Index_File& file : index.files) known_file = known_file || file.path == entry.path;
        if (!known_file) return named("The pack has an unlisted file: %s", entry.path);
    }
    return {};
}

}  // namespace

std::string skills_sha256(std::string_view bytes) {
    unsigned char digest[32];
    if (!update::sha256(bytes, digest)) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * sizeof digest);
    for (unsigned char b : digest) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::string skills_pack_check(bool ok, std::string_view body, const Skills_Index& index,
                              std::vector<Skills_Pack_Entry>* entries) {
    entries->clear();
    if (!ok) return "Could not download the skills pack.\nTry again, or download the zip.";
    // The digest comes first, so a damaged or substituted download is never parsed.
    if (skills_sha256(body) != index.sha256) return "The pack does not match the website's checksum.";
    std::vector<Skills_Pack_Entry> read;
    std::string message = skills_zip_read(body, &read);
    if (message.empty()) message = pack_compare(read, index);
    if (message.empty()) *entries = std::move(read);
    return message;
}

}  // namespace varnel
