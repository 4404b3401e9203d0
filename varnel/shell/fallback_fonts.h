// varnel/shell/fallback_fonts.h: the system fonts that draw what the built-in faces lack
// (Chinese, Japanese and Korean script, emoji, symbols). They cost nothing until text needs
// them: the renderer notes the characters no font of it has, and the faces for those are
// looked up by fontconfig's sorted list for exactly those characters (after the first file of
// a fixed list, when it has one of them), each with its family's bold face, and mapped, never
// read whole. The window looks them up on a thread of its own; the headless modes at once,
// for a sample of each script.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/mapped_file.h"
#include "renderer/renderer.h"

namespace varnel {

// The characters the headless modes look fonts up for: one of each script the built-in faces
// lack.
constexpr char32_t fallback_samples[] = {U'\u4E2D', U'\u3042', U'\uD55C', U'\U0001F4E6'};

// A face of a font file (its index in a collection) that has some of the characters asked
// for, and the bold face of its family when fontconfig knows one (empty `bold_file` when not).
struct Fallback_Face {
    std::string file;
    int32_t index = 0;
    std::string bold_file;
    int32_t bold_index = 0;
    bool operator==(const Fallback_Face&) const = default;
};

// The fixed list: the files the program has always looked for first.
std::span<const std::string> fallback_font_places();

// Finds and maps fallback faces. fontconfig's configuration is read (as the desktop's, with
// FONTCONFIG_FILE) at the first look-up and kept for the finder's life; the mapped files stay
// until the finder goes, so it must outlive the renderer context that draws with them.
class Fallback_Finder {
public:
    explicit Fallback_Finder(std::span<const std::string> fixed = fallback_font_places());
    ~Fallback_Finder();
    Fallback_Finder(const Fallback_Finder&) = delete;
    Fallback_Finder& operator=(const Fallback_Finder&) = delete;

    // Reads fontconfig's configuration now, when it was not read yet.
    void prepare();
    // The faces not given before that draw some of `missing`: the fixed list's first readable
    // file when it has one of them, then, for the characters still missing, the fonts of
    // fontconfig's sorted list each that has one of them, in that order, at most `limit`.
    // Characters no font has are left out; a face is given once for the finder's life.
    std::vector<Fallback_Face> find(std::span<const char32_t> missing, size_t limit = 4);
    // The faces mapped, those whose files cannot be mapped left out; the bytes live as long as
    // the finder.
    std::vector<renderer::Fallback_Font> map(std::span<const Fallback_Face> faces);

private:
    std::vector<std::string> fixed_;
    void* config_ = nullptr;  // FcConfig
    bool fixed_tried_ = false;
    std::string fixed_first_;  // the fixed list's first readable file, once tried
    std::vector<Fallback_Face> given_;
    std::vector<std::unique_ptr<base::Mapped_File>> files_;
    std::vector<std::string> file_names_;  // of files_, in order
};

// The headless modes' fonts: those the finder gives for fallback_samples, mapped at once.
std::vector<renderer::Fallback_Font> fallback_fonts_for_samples(Fallback_Finder& finder);

// The window's look-ups, on a thread of its own: `ask` hands it characters, `wake` is called
// from that thread when faces for some of them are ready, and `take` (on the asking thread)
// hands those out. The thread reads fontconfig's configuration as soon as it starts.
class Fallback_Worker {
public:
    explicit Fallback_Worker(std::function<void()> wake, std::span<const std::string> fixed = fallback_font_places());
    ~Fallback_Worker();
    Fallback_Worker(const Fallback_Worker&) = delete;
    Fallback_Worker& operator=(const Fallback_Worker&) = delete;

    void ask(std::span<const char32_t> missing);
    std::vector<renderer::Fallback_Font> take();
    // Ends the thread (a look-up under way finishes first); the mapped fonts stay. No wake
    // after it returns.
    void stop();

private:
    void run();

    Fallback_Finder finder_;
    std::function<void()> wake_;
    std::mutex lock_;
    std::condition_variable asked_;
    std::vector<char32_t> queue_;
    std::vector<renderer::Fallback_Font> ready_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace varnel
