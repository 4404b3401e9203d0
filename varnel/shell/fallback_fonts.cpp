// varnel/shell/fallback_fonts.cpp: finding the system fallback faces through the fixed list and
// fontconfig's sorted list, mapping their files, and the window's thread that does it.
#include "varnel/shell/fallback_fonts.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/fs.h"
#include "base/thread_name.h"

namespace varnel {

namespace {

// Turns characters that no font covers into mapped font files. The finder narrows a list of
// missing characters face by face, first with the fixed file, then with fontconfig's sorted fonts,
// and remembers what it gave; map then opens each file once. The worker runs this on its own
// thread: ask fills a queue, run empties it without holding the lock during the look-up, and take
// collects the results after a wake. The fonts handed out point into the finder's mappings, so the
// finder must outlive their use.
const std::string places[] = {
    "/System/Library/Fonts/Supplemental/Arial Unicode.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "C:/Windows/Fonts/msyh.ttc",
    "C:/Windows/Fonts/seguisym.ttf",
};

FcConfig* fc(void* config) { return static_cast<FcConfig*>(config); }

std::string pattern_file(FcPattern* p) {
    // The pattern owns this string, so it is copied into the result, which stays good after the
    // pattern is destroyed.
    FcChar8* path = nullptr;
    return FcPatternGetString(p, FC_FILE, 0, &path) == FcResultMatch && path ? reinterpret_cast<const char*>(path)
                                                                             : std::string();
}

// The face within its file: a variable font's named instances share its default face.
int32_t pattern_index(FcPattern* p) {
    // The low 16 bits are the face and the high ones the named instance: 0x00020001 gives face 1.
    int index = 0;
    return FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch ? int32_t(index & 0xFFFF) : 0;
}

// Fonts the renderer loads: outline (TrueType or CFF) data, colour bitmaps included; not the
// bitmap formats FreeType reads but HarfBuzz cannot shape.
bool pattern_loadable(FcPattern* p) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format) return false;
    const std::string_view f = reinterpret_cast<const char*>(format);
    return f == "TrueType" || f == "CFF";
}

// The bold face of the pattern's family as fontconfig matches it; none when the match is of
// another family or not bold.
void bold_of(FcConfig* config, FcPattern* regular, Fallback_Face* face) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(regular, FC_FAMILY, 0, &family) != FcResultMatch || !family) return;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, family);
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // fontconfig expects both substitutions before a match or sort; they apply the configuration's
    // rules and fill in unset properties.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return;
    FcChar8* got = nullptr;
    double weight = 0;
    // FcFontMatch returns the nearest font even when nothing fits, so family and weight are
    // checked: a regular face at weight 80 falls short of the demibold 180 and is refused.
    if (FcPatternGetString(match, FC_FAMILY, 0, &got) == FcResultMatch && got && FcStrCmpIgnoreCase(got, family) == 0 &&
        FcPatternGetDouble(match, FC_WEIGHT, 0, &weight) == FcResultMatch && weight >= FC_WEIGHT_DEMIBOLD &&
        pattern_loadable(match)) {
        face->bold_file = pattern_file(match);
        face->bold_index = pattern_index(match);
        // A family whose default face is already bold matches itself; clearing the file tells map
        // there is no separate bold.
        if (face->bold_file == face->file && face->bold_index == face->index) face->bold_file.clear();
    }
    FcPatternDestroy(match);
}

// The characters of `left` the set has, taken out of `left`.
bool take_covered(FcCharSet* set, std::vector<char32_t>* left) {
    const size_t before = left->size();
    // A null set covers nothing, so the list stays whole and the result is false.
    std::erase_if(*left, [&](char32_t c) { return set && FcCharSetHasChar(set, c); });
    return left->size() != before;
}

}  // namespace

std::span<const std::string> fallback_font_places() { return places; }

Fallback_Finder::Fallback_Finder(std::span<const std::string> fixed) : fixed_(fixed.begin(), fixed.end()) {}

Fallback_Finder::~Fallback_Finder() {
    if (config_) FcConfigDestroy(fc(config_));
}

// When loading fails config_ stays null, find returns nothing, and the next find tries again.
void Fallback_Finder::prepare() {
    // A configuration of the finder's own: nothing of fontconfig's global state is made.
    if (!config_) config_ = FcInitLoadConfigAndFonts();
}

std::vector<Fallback_Face> Fallback_Finder::find(std::span<const char32_t> missing, size_t limit) {
    std::vector<Fallback_Face> found;
    std::vector<char32_t> left(missing.begin(), missing.end());
    // Sorting brings duplicates together for unique, which drops only neighbours.
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    prepare();
    if (left.empty() || !config_) return found;
    FcConfig* config = fc(config_);
    // Looks at earlier calls and at this one, and counts bold faces too, so a face already handed
    // out as a bold is not given again as a regular.
    const auto given = [&](const std::string& file, int32_t index) {
        const auto same = [&](const Fallback_Face& f) {
            return (f.file == file && f.index == index) || (f.bold_file == file && f.bold_index == index);
        };
        return std::any_of(given_.begin(), given_.end(), same) || std::any_of(found.begin(), found.end(), same);
    };
    const auto add = [&](FcPattern* p, const std::string& file, int32_t index) {
        Fallback_Face face{file, index, {}, 0};
        bold_of(config, p, &face);
        found.push_back(face);
    };

    // The fixed list's first readable file, its first face, as fontconfig knows it.
    if (!fixed_tried_) {
        // Set before the search, so the disk is probed once in the finder's life even when no
        // place is readable.
        fixed_tried_ = true;
        for (const std::string& place : fixed_)
            if (base::is_regular_file(place) && ::access(place.c_str(), R_OK) == 0) {
                fixed_first_ = place;
                break;
            }
    }
    // The file is recorded as given only if it covers something, so one that did not help now is
    // queried again for later characters.
    if (!fixed_first_.empty() && !given(fixed_first_, 0)) {
        int count = 0;
        FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(fixed_first_.c_str()), 0, nullptr, &count);
        FcCharSet* set = nullptr;
        if (p && FcPatternGetCharSet(p, FC_CHARSET, 0, &set) == FcResultMatch && take_covered(set, &left))
            add(p, fixed_first_, 0);
        if (p) FcPatternDestroy(p);
    }

    // fontconfig's fonts for what is still missing, best first, each that adds a character.
    if (!left.empty() && found.size() < limit) {
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* chars = FcCharSetCreate();
        for (char32_t c : left) FcCharSetAddChar(chars, c);
        // The pattern keeps its own hold on the set, so the local one can be released at once.
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcCharSetDestroy(chars);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // FcFalse leaves the list untrimmed. Trimming would drop fonts whose characters earlier
        // ones cover, though the loop may refuse those earlier ones as not loadable.
        FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        for (int i = 0; sorted && i < sorted->nfont && !left.empty() && found.size() < limit; i++) {
            FcPattern* p = sorted->fonts[i];
            FcCharSet* set = nullptr;
            if (!pattern_loadable(p) || FcPatternGetCharSet(p, FC_CHARSET, 0, &set) != FcResultMatch) continue;
            const std::string file = pattern_file(p);
            const int32_t index = pattern_index(p);
            // Tested before take_covered, so a face that will not be given cannot strike
            // characters off the list.
            if (file.empty() || given(file, index)) continue;
            if (take_covered(set, &left)) add(p, file, index);
        }
        if (sorted) FcFontSetDestroy(sorted);
    }
    // Recorded before any mapping, so a face whose file later fails to map is not offered again.
    given_.insert(given_.end(), found.begin(), found.end());
    return found;
}

std::vector<renderer::Fallback_Font> Fallback_Finder::map(std::span<const Fallback_Face> faces) {
    // Faces of one collection share a mapping. The files sit behind unique_ptr, so earlier spans
    // stay valid as the vector grows.
    const auto bytes = [&](const std::string& file) -> std::span<const uint8_t> {
        for (size_t i = 0; i < file_names_.size(); i++)
            if (file_names_[i] == file) return files_[i]->bytes();
        auto mapped = std::make_unique<base::Mapped_File>();
        if (mapped->open(file) != 0) return {};
        files_.push_back(std::move(mapped));
        file_names_.push_back(file);
        return files_.back()->bytes();
    };
    std::vector<renderer::Fallback_Font> fonts;
    for (const Fallback_Face& face : faces) {
        renderer::Fallback_Font font;
        font.data = bytes(face.file);
        // Without its regular data the face is dropped; a bold that cannot be mapped only leaves
        // the bold data empty.
        if (font.data.empty()) continue;
        font.index = face.index;
        if (!face.bold_file.empty()) {
            font.bold = bytes(face.bold_file);
            font.bold_index = face.bold_index;
        }
        fonts.push_back(font);
    }
    return fonts;
}

std::vector<renderer::Fallback_Font> fallback_fonts_for_samples(Fallback_Finder& finder) {
    // Each face found takes at least one character off the list, so the default limit of 4 is
    // enough for the four samples.
    return finder.map(finder.find(fallback_samples));
}

Fallback_Worker::Fallback_Worker(std::function<void()> wake, std::span<const std::string> fixed)
    : finder_(fixed), wake_(std::move(wake)) {
    try {
        // Started in the constructor's body, when every member that run uses has been built.
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the window draws with the built-in faces alone.
    }
}

Fallback_Worker::~Fallback_Worker() { stop(); }

void Fallback_Worker::ask(std::span<const char32_t> missing) {
    // An empty request would wake the thread for nothing, as its wait also demands a filled queue.
    if (missing.empty()) return;
    std::lock_guard hold(lock_);
    queue_.insert(queue_.end(), missing.begin(), missing.end());
    asked_.notify_one();
}

std::vector<renderer::Fallback_Font> Fallback_Worker::take() {
    std::lock_guard hold(lock_);
    // Swapping in an empty list hands each font out once.
    return std::exchange(ready_, {});
}

// May be called again, as a joined thread is no longer joinable. It must not be called from wake_,
// which runs on the thread being joined.
void Fallback_Worker::stop() {
    {
        std::lock_guard hold(lock_);
        stopping_ = true;
        asked_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
}

void Fallback_Worker::run() {
    base::thread_name_set("fonts");
    // fontconfig's configuration is read while the window opens, not at the first look-up.
    finder_.prepare();
    std::unique_lock hold(lock_);
    while (true) {
        asked_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
        // Stopping comes before the queue, so characters still waiting are dropped.
        if (stopping_) return;
        std::vector<char32_t> missing = std::exchange(queue_, {});
        // Released for the slow look-up, so ask and take on the window's thread do not wait for
        // it.
        hold.unlock();
        std::vector<renderer::Fallback_Font> fonts = finder_.map(finder_.find(missing));
        hold.lock();
        // Nothing found means no wake; the lock is held again here, as the wait requires.
        if (fonts.empty()) continue;
        ready_.insert(ready_.end(), fonts.begin(), fonts.end());
        // The callback runs unlocked, so it can call take or ask without deadlock.
        hold.unlock();
        if (wake_) wake_();
        hold.lock();
    }
}

}  // namespace varnel
