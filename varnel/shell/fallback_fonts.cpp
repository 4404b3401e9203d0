// varnel/shell/fallback_fonts.cpp: choosing the system fallback fonts through the fixed list and
// fontconfig.
#include "varnel/shell/fallback_fonts.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>

#include "base/fs.h"

namespace varnel {

namespace {

const std::string places[] = {
    "/System/Library/Fonts/Supplemental/Arial Unicode.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "C:/Windows/Fonts/msyh.ttc",
    "C:/Windows/Fonts/seguisym.ttf",
};

// The characters the first face of the file has (the face the renderer loads), by fontconfig's
// reading of it; none when it cannot read it. The caller destroys the set.
FcCharSet* file_chars(const std::string& file) {
    int count = 0;
    FcPattern* face = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
    if (!face) return nullptr;
    FcCharSet* set = nullptr;
    FcCharSet* copy = FcPatternGetCharSet(face, FC_CHARSET, 0, &set) == FcResultMatch ? FcCharSetCopy(set) : nullptr;
    FcPatternDestroy(face);
    return copy;
}

// The file fontconfig matches for a text of the one character; empty when it finds none.
std::string file_for(FcConfig* config, char32_t c) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcCharSetDestroy(set);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    return file;
}

}  // namespace

std::span<const std::string> fallback_font_places() { return places; }

std::vector<std::string> fallback_font_files(std::span<const std::string> fixed, std::span<const char32_t> samples) {
    std::vector<std::string> chosen;
    for (const std::string& place : fixed)
        if (base::is_regular_file(place) && ::access(place.c_str(), R_OK) == 0) {
            chosen.push_back(place);
            break;
        }
    if (samples.empty()) return chosen;
    // A configuration of its own for this one lookup: nothing of fontconfig outlives it.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return chosen;
    std::vector<FcCharSet*> covers;
    for (const std::string& file : chosen) covers.push_back(file_chars(file));
    const auto covered = [&](char32_t c) {
        return std::any_of(covers.begin(), covers.end(), [&](FcCharSet* set) { return set && FcCharSetHasChar(set, c); });
    };
    for (char32_t c : samples) {
        if (covered(c)) continue;
        const std::string file = file_for(config, c);
        if (file.empty() || std::find(chosen.begin(), chosen.end(), file) != chosen.end()) continue;
        // fontconfig answers with its best font even when none has the character.
        FcCharSet* set = file_chars(file);
        if (!set || !FcCharSetHasChar(set, c)) {
            if (set) FcCharSetDestroy(set);
            continue;
        }
        chosen.push_back(file);
        covers.push_back(set);
    }
    for (FcCharSet* set : covers)
        if (set) FcCharSetDestroy(set);
    FcConfigDestroy(config);
    return chosen;
}

std::vector<std::string> load_fallback_fonts() {
    // The bytes as read, not copied again: every fresh page of a font's copy is a page fault.
    std::vector<std::string> fonts;
    for (const std::string& file : fallback_font_files(fallback_font_places(), fallback_samples)) {
        std::string bytes;
        if (base::read_entire_file(file, &bytes) == 0 && !bytes.empty()) fonts.push_back(std::move(bytes));
    }
    return fonts;
}

}  // namespace varnel
