// varnel/prefs/settings_saver.h: the settings file written off the main thread. Every change of
// a stored value writes the whole file, and a safe replace flushes it and its folder to disk:
// on a busy disk that takes from milliseconds to seconds, which the window's frame must not
// wait for. The window's run hands each encoded text to one worker thread instead; a text
// handed over while an earlier one still waits replaces it (the file only ever holds the whole
// state, so the newest text is all that needs writing), and the writer's end writes whatever
// is still waiting before its thread goes, so that a quit never loses the last change.
//
//     saver.submit(path, text);   // returns at once
//     saver.wait();               // every text handed over is on disk (or failed)
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace varnel {

// Writes `text` as the settings file at `path` the safe way: a file that stopped decoding since
// the start is kept beside it first (settings_keep_unreadable), then the file is replaced whole
// (settings_write_file). Failures and the kept file are said on standard error; the failure's
// error is returned (0: saved).
base::Error settings_save_text(std::string_view path, std::string_view text);

// What the saver's writes came to: how many texts it wrote (or failed to), and the last one's
// error (0: saved).
struct Settings_Save_Result {
    uint64_t written = 0;
    base::Error error = 0;
};

class Settings_Saver {
public:
    Settings_Saver();
    ~Settings_Saver();
    Settings_Saver(const Settings_Saver&) = delete;
    Settings_Saver& operator=(const Settings_Saver&) = delete;

    // Hands the whole text of the file at `path` over; the thread starts with the first one.
    void submit(std::string path, std::string text);
    // Returns once every text handed over is written or has failed.
    void wait();
    // The outcome so far, which the frame reads to show a failure in the window.
    Settings_Save_Result result() const;

    // Tests only, set before the first text: what writes a text (called on the worker) and
    // its error; settings_save_text when empty.
    std::function<base::Error(std::string_view path, std::string_view text)> write;

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

}  // namespace varnel
