// varnel/prefs/settings_saver.cpp: the settings file's safe write and its worker thread.
#include "varnel/prefs/settings_saver.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "base/error.h"
#include "base/thread_name.h"
#include "varnel/prefs/settings_file.h"

namespace varnel {

base::Error settings_save_text(std::string_view path, std::string_view text) {
    base::Error e = 0;
    std::string kept;
    if (!settings_keep_unreadable(path, &kept, &e) || !settings_write_file(path, text, &e)) {
        if (e == 0) e = EIO;  // a failure always has a name to show
        std::string_view name = base::error_name(e);
        std::fprintf(stderr, "Varnel could not save settings: %.*s\n", int(name.size()), name.data());
        return e;
    }
    if (!kept.empty())
        std::fprintf(stderr, "Varnel found %.*s unreadable and kept it as %s\n", int(path.size()), path.data(),
                     kept.c_str());
    return 0;
}

// What the worker and the main thread share, under the mutex.
struct Settings_Saver::Shared {
    struct Text {
        std::string path, text;
    };
    mutable std::mutex mutex;
    std::condition_variable work;  // a text came, or the saver goes
    std::condition_variable done;  // a text is written
    std::optional<Text> waiting;   // handed over, not started: only the newest is kept
    bool writing = false;
    bool stop = false;
    Settings_Save_Result result;
    std::thread thread;
};

Settings_Saver::Settings_Saver() : shared_(std::make_unique<Shared>()) {}

Settings_Saver::~Settings_Saver() {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        s.stop = true;
    }
    s.work.notify_all();
    if (s.thread.joinable()) s.thread.join();
}

void Settings_Saver::submit(std::string path, std::string text) {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        s.waiting = Shared::Text{std::move(path), std::move(text)};
        if (!s.thread.joinable()) {
            s.thread = std::thread([this] {
                base::thread_name_set("settings");
                Shared& w = *shared_;
                std::unique_lock lock(w.mutex);
                for (;;) {
                    // The last text handed over is written even when the saver goes.
                    w.work.wait(lock, [&] { return w.waiting || w.stop; });
                    if (!w.waiting) return;
                    Shared::Text next = std::move(*w.waiting);
                    w.waiting.reset();
                    w.writing = true;
                    lock.unlock();
                    const base::Error e = write ? write(next.path, next.text) : settings_save_text(next.path, next.text);
                    lock.lock();
                    w.result = {w.result.written + 1, e};
                    w.writing = false;
                    w.done.notify_all();
                }
            });
        }
    }
    s.work.notify_one();
}

void Settings_Saver::wait() {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    s.done.wait(lock, [&] { return !s.waiting && !s.writing; });
}

Settings_Save_Result Settings_Saver::result() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->result;
}

}  // namespace varnel
