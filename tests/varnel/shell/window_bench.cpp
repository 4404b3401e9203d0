// tests/varnel/shell/window_bench.cpp: how the real program's window follows an agent's writes and
// answers the keyboard over a large workspace; run by hand under an X server:
//
//     xvfb-run -a -s "-screen 0 1920x1200x24" target/bench/window_bench TREE [SECONDS] [--idle SECONDS] [--rename]
//         [--idle-only]
//
// TREE is a folder of projects (varnel/demo/scale_tree.py writes one). The program is started
// on it in the List view of its first project, and measured in this order:
// - idle: the CPU time of its main thread and of the whole process over a minute (--idle)
//   with nothing happening, and of each thread by its name, with the times it ran (each a
//   wake, or a turn taken back by the scheduler); --idle-only ends the run there, so that
//   nothing is written to TREE;
// - 30 writes, each an agent's rewrite of a task file the list shows (its status flipped
//   between "proposed" and "ready", so that its row moves; with --rename its title rewritten
//   too, through a new file renamed over the old one), timed from the write to the first
//   changed pixel of the list, with the main thread's CPU time from the write to that pixel
//   (the reload and its first frame) and until the window is still again (the move's frames
//   too);
// - the resident memory after the start and after those 30 changes;
// - a key that moves the selection (Down, then Up, by turns) sent every 250 ms or so, timed
//   from the key to the first changed pixel, first for 5 s with nothing written, then for
//   SECONDS (30 by default) while another thread rewrites one task file of another project
//   every second (when there is one).
// WINDOW_BENCH_PROGRAM=PATH runs that build of the program instead of this one's, for a
// comparison of two builds on one machine.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/format.h"
#include "base/fs.h"
#include "tests/varnel/shell/shell_process.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include <X11/Xutil.h>

#include "tests/varnel/shell/x_window.h"

namespace {

using shell_test::now_ms;

// The bytes of the window's left part below its title bar, where the list and the selected
// row are.
std::string list_pixels(Display* d, Window w, const XWindowAttributes& attrs) {
    const int top = std::min(120, attrs.height / 4), width = attrs.width / 2, height = attrs.height - top;
    XImage* image = XGetImage(d, w, 0, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return {};
    std::string out(image->data, size_t(image->bytes_per_line) * size_t(height));
    XDestroyImage(image);
    return out;
}

// A key pressed and released on the window, sent as xdotool sends keys to a given window.
void key_send(Display* d, Window w, const char* name) {
    XEvent e = {};
    e.xkey.display = d;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.time = CurrentTime;
    e.xkey.x = e.xkey.y = 1;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(d, XStringToKeysym(name));
    for (int type : {KeyPress, KeyRelease}) {
        e.xkey.type = type;
        XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(d);
}

struct Series {
    std::vector<double> delays;
    int lost = 0;  // keys after which nothing changed within 3 s
    void print(const char* name, const char* what = "keys") const {
        std::vector<double> sorted = delays;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty()) {
            std::printf("%-44s no probes (%d lost)\n", name, lost);
            return;
        }
        std::printf("%-44s median %6.1f ms, p90 %6.1f ms, worst %7.1f ms, of %zu %s (%d without an answer in 3 s)\n",
                    name, sorted[sorted.size() / 2], sorted[sorted.size() * 9 / 10], sorted.back(), sorted.size(), what,
                    lost);
    }
};

// The CPU time the program's main thread has run, in nanoseconds (the kernel's schedstat).
int64_t main_thread_cpu_ns(pid_t pid) {
    std::string text;
    if (base::read_entire_file(base::format("/proc/%d/task/%d/schedstat", int(pid), int(pid)), &text)) return 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The CPU time of the whole process, its threads that ended included, in nanoseconds.
int64_t process_cpu_ns(pid_t pid) {
    std::string text;
    if (base::read_entire_file(base::format("/proc/%d/stat", int(pid)), &text)) return 0;
    // After the command's closing parenthesis: the state, then numbers; utime and stime are
    // the 11th and 12th of them.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string_view> fields;
    std::string_view rest = std::string_view(text).substr(close + 2);
    while (!rest.empty() && fields.size() < 13) {
        const size_t blank = rest.find(' ');
        fields.push_back(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    if (fields.size() < 13) return 0;
    const int64_t ticks = std::strtoll(std::string(fields[11]).c_str(), nullptr, 10) +
                          std::strtoll(std::string(fields[12]).c_str(), nullptr, 10);
    return ticks * (1'000'000'000 / sysconf(_SC_CLK_TCK));
}

// One thread's CPU time and the times it was put on a CPU, by the kernel's schedstat, with
// the name it gave itself ("main" for the main thread).
struct Thread_Time {
    std::string name;
    int64_t cpu_ns = 0;
    int64_t runs = 0;
};
std::map<int, Thread_Time> thread_times(pid_t pid) {
    std::map<int, Thread_Time> times;
    std::vector<base::File_Info> tasks;
    base::list_folder(base::format("/proc/%d/task", int(pid)), &tasks);
    for (const base::File_Info& task : tasks) {
        const int tid = std::atoi(task.name.c_str());
        std::string stat, name;
        if (base::read_entire_file(task.full_path + "/schedstat", &stat)) continue;
        base::read_entire_file(task.full_path + "/comm", &name);
        while (!name.empty() && name.back() == '\n') name.pop_back();
        Thread_Time& t = times[tid];
        t.name = tid == int(pid) ? "main" : name;
        char* end = nullptr;
        t.cpu_ns = std::strtoll(stat.c_str(), &end, 10);
        std::strtoll(end, &end, 10);  // the time spent waiting for a CPU
        t.runs = std::strtoll(end, nullptr, 10);
    }
    return times;
}

// The resident memory of the process in kilobytes.
int64_t resident_kb(pid_t pid) {
    std::string text;
    if (base::read_entire_file(base::format("/proc/%d/status", int(pid)), &text)) return 0;
    const size_t at = text.find("VmRSS:");
    return at == std::string::npos ? 0 : std::strtoll(text.c_str() + at + 6, nullptr, 10);
}

// One probe: a key, then the time until the list's pixels differ; afterwards the window is
// let settle so that the next probe starts from a still picture. Negative when nothing changed;
// `sent_ms` is how long sending the key took.
double probe(Display* d, Window w, const XWindowAttributes& attrs, const std::string& cwd, const char* key,
             double* sent_ms) {
    const std::string before = list_pixels(d, w, attrs);
    const int64_t start = now_ms();
    key_send(d, w, key);
    (void)cwd;
    *sent_ms = double(now_ms() - start);
    double delay = -1;
    while (now_ms() - start < 3000) {
        if (list_pixels(d, w, attrs) != before) {
            delay = double(now_ms() - start);
            break;
        }
    }
    std::vector<uint32_t> settled;
    shell_test::x_window_settle(d, w, &settled, 2000);
    return delay;
}

// Rewrites one task file of a project other than the first every second, its status flipped
// between "ready" and "in-progress"; the time of the last write and their count go out.
struct Writes {
    std::atomic<int64_t> last{0};
    std::atomic<int> count{0};
};
void agent(const std::vector<std::string>& files, const std::atomic<bool>& stop, Writes* writes) {
    for (size_t round = 0; !stop.load(); round++) {
        const std::string& path = files[round % files.size()];
        std::string text;
        if (base::read_entire_file(path, &text) == 0) {
            size_t at = text.find("\"status\": \"ready\"");
            if (at != std::string::npos) {
                text.replace(at, 17, "\"status\": \"in-progress\"");
            } else if ((at = text.find("\"status\": \"in-progress\"")) != std::string::npos) {
                text.replace(at, 23, "\"status\": \"ready\"");
            }
            base::write_entire_file(path, text);
            writes->last = now_ms();
            writes->count += 1;
        }
        for (int i = 0; i < 20 && !stop.load(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The task files of the first project that its list shows at the top: "proposed" ones (the
// first status) of the lowest order, lowest ids first, at most `count`.
std::vector<std::string> shown_files(const std::string& project, size_t count) {
    struct Shown {
        int64_t order, id;
        std::string path;
    };
    std::vector<Shown> shown;
    const std::string folder = project + "/docs/tasks";
    std::vector<base::File_Info> entries;
    base::list_folder(folder, &entries);
    for (const auto& e : entries) {
        if (e.kind != base::File_Kind::File || !e.name.ends_with(".md")) continue;
        std::string text;
        if (base::read_entire_file(folder + "/" + e.name, &text)) continue;
        const size_t order = text.find("\"order\": ");
        if (text.find("\"status\": \"proposed\"") == std::string::npos || order == std::string::npos) continue;
        shown.push_back({std::strtoll(text.c_str() + order + 9, nullptr, 10), std::strtoll(e.name.c_str(), nullptr, 10),
                         folder + "/" + e.name});
    }
    std::sort(shown.begin(), shown.end(),
              [](const Shown& a, const Shown& b) { return a.order != b.order ? a.order < b.order : a.id < b.id; });
    std::vector<std::string> out;
    for (size_t i = 0; i < shown.size() && i < count; i++) out.push_back(shown[i].path);
    return out;
}

// Flips a task file's status between "proposed" and "ready", as an agent rewrites it; with
// `by_rename` its title is rewritten too and the text written to a new file renamed over it.
void flip_status(const std::string& path, bool by_rename = false, int round = 0) {
    std::string text;
    if (base::read_entire_file(path, &text)) return;
    if (by_rename) {
        const size_t title = text.find("\"title\": \"");
        if (title != std::string::npos) text.insert(title + 10, base::format("Rewrite %d of ", round));
    }
    size_t at = text.find("\"status\": \"proposed\"");
    if (at != std::string::npos) {
        text.replace(at, 20, "\"status\": \"ready\"");
    } else if ((at = text.find("\"status\": \"ready\"")) != std::string::npos) {
        text.replace(at, 17, "\"status\": \"proposed\"");
    }
    if (!by_rename) {
        base::write_entire_file(path, text);
        return;
    }
    base::write_entire_file(path + ".tmp", text);
    base::rename_path(path + ".tmp", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !base::is_folder(argv[1])) {
        std::fprintf(stderr, "usage: window_bench TREE [SECONDS] [--idle SECONDS] [--rename] [--idle-only] (under an X "
                             "server)\n");
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "window_bench: no DISPLAY; run it under xvfb-run\n");
        return 2;
    }
    std::string tree;
    if (base::real_path(argv[1], &tree)) tree = argv[1];
    int seconds = 30, idle_seconds = 60;
    bool by_rename = false, idle_only = false;
    for (int i = 2; i < argc; i++) {
        if (std::string_view(argv[i]) == "--rename") {
            by_rename = true;
        } else if (std::string_view(argv[i]) == "--idle-only") {
            idle_only = true;
        } else if (std::string_view(argv[i]) == "--idle" && i + 1 < argc) {
            idle_seconds = std::max(0, std::atoi(argv[++i]));
        } else {
            seconds = std::max(5, std::atoi(argv[i]));
        }
    }

    // The first project, whose list the window shows, and one task file of every other.
    std::vector<base::File_Info> projects;
    base::list_folder(tree, &projects);
    std::erase_if(projects, [](const base::File_Info& p) { return p.kind != base::File_Kind::Folder; });
    std::sort(projects.begin(), projects.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (projects.empty()) {
        std::fprintf(stderr, "window_bench: %s has no project\n", tree.c_str());
        return 2;
    }
    const std::vector<std::string> shown = shown_files(tree + "/" + projects[0].name, 3);
    std::vector<std::string> files;
    for (size_t p = 1; p < projects.size() && files.size() < 200; p++) {
        const std::string folder = tree + "/" + projects[p].name + "/docs/tasks";
        std::vector<base::File_Info> entries;
        if (base::list_folder(folder, &entries)) continue;
        for (const auto& e : entries)
            if (e.kind == base::File_Kind::File && e.name.ends_with(".md")) {
                files.push_back(folder + "/" + e.name);
                break;
            }
    }
    if (shown.empty()) {
        std::fprintf(stderr, "window_bench: %s's first project has no proposed task\n", tree.c_str());
        return 2;
    }

    std::string home = "/tmp/window-bench-XXXXXX";
    if (!mkdtemp(home.data())) return 1;
    base::make_folders(home + "/config/varnel");
    base::make_folders(home + "/home");
    base::write_entire_file(home + "/config/varnel/settings.json",
                            base::format("{\"discovery_roots\": [{\"path\": \"%s\", \"project\": false}], "
                                         "\"update_check_disabled\": true, \"view_mode\": \"list\"}",
                                         tree.c_str()));
    const std::string program = home + "/bin/varnel";
    const char* other = std::getenv("WINDOW_BENCH_PROGRAM");
    const bool placed = other && *other ? shell_test::place_program(program, other) : shell_test::place_program(program);
    if (!placed) {
        std::fprintf(stderr, "window_bench: cannot place the program\n");
        return 1;
    }
    const int64_t started = now_ms();
    const shell_test::Started run = shell_test::start_program(
        program, {}, home, {{"HOME", home + "/home"}, {"XDG_CONFIG_HOME", home + "/config"}});
    Display* d = shell_test::x_open_display();
    const Window w = d ? shell_test::x_window_find(d, "Varnel", 180000) : 0;
    XWindowAttributes attrs = {};
    if (!w || !shell_test::x_window_shown(d, w, &attrs)) {
        std::fprintf(stderr, "window_bench: the window did not show\n");
        shell_test::wait_program(run, 1000);
        return 1;
    }
    std::vector<uint32_t> pixels;
    shell_test::x_window_settle(d, w, &pixels, 30000);
    std::printf("%s: window %dx%d shown and settled after %.1f s\n", tree.c_str(), attrs.width, attrs.height,
                double(now_ms() - started) / 1000);
    const int64_t start_kb = resident_kb(run.pid);

    // Idle: nothing happens.
    if (idle_seconds > 0) {
        const std::map<int, Thread_Time> threads0 = thread_times(run.pid);
        const int64_t main0 = main_thread_cpu_ns(run.pid), all0 = process_cpu_ns(run.pid), at0 = now_ms();
        std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
        const double wall = double(now_ms() - at0) * 1e6;
        const std::map<int, Thread_Time> threads1 = thread_times(run.pid);
        std::printf("%-44s main thread %.3f %% of a core, process %.3f %% (over %d s)\n", "idle",
                    100.0 * double(main_thread_cpu_ns(run.pid) - main0) / wall,
                    100.0 * double(process_cpu_ns(run.pid) - all0) / wall, idle_seconds);
        // The process's figure counts whole clock ticks; the threads' are exact, but miss
        // those that ended within the minute.
        int64_t together = 0;
        for (const auto& [tid, t] : threads1) {
            const auto before = threads0.find(tid);
            const int64_t cpu = t.cpu_ns - (before == threads0.end() ? 0 : before->second.cpu_ns);
            const int64_t runs = t.runs - (before == threads0.end() ? 0 : before->second.runs);
            together += cpu;
            if (cpu == 0 && runs == 0) continue;
            std::printf("%-44s %.4f %% of a core, ran %" PRId64 " times%s\n",
                        base::format("  thread %s (%d)", t.name.c_str(), tid).c_str(), 100.0 * double(cpu) / wall,
                        runs, before == threads0.end() ? " (started within it)" : "");
        }
        std::printf("%-44s %.4f %% of a core, %zu threads\n", "  threads together", 100.0 * double(together) / wall,
                    threads1.size());
    }
    // The window closed and the program's home removed: the end of every run.
    const auto finish = [&] {
        shell_test::x_window_close(d, w);
        std::string err;
        shell_test::wait_program(run, 10000, &err);
        XCloseDisplay(d);
        base::remove_tree(home);
        return 0;
    };
    if (idle_only) return finish();

    // Writes to the list's own rows: the time to the first changed pixel, and the main
    // thread's CPU from the write until the window is still again.
    Series written;
    std::vector<double> change_cpu, first_cpu;
    for (int round = 0; round < 30; round++) {
        const std::string before = list_pixels(d, w, attrs);
        const int64_t cpu0 = main_thread_cpu_ns(run.pid), at = now_ms();
        flip_status(shown[size_t(round) % shown.size()], by_rename, round);
        double delay = -1;
        while (now_ms() - at < 3000)
            if (list_pixels(d, w, attrs) != before) {
                delay = double(now_ms() - at);
                first_cpu.push_back(double(main_thread_cpu_ns(run.pid) - cpu0) / 1e6);
                break;
            }
        std::vector<uint32_t> settled;
        shell_test::x_window_settle(d, w, &settled, 5000);
        change_cpu.push_back(double(main_thread_cpu_ns(run.pid) - cpu0) / 1e6);
        if (delay < 0) written.lost++; else written.delays.push_back(delay);
    }
    written.print("write to screen, the list's own rows", "writes");
    for (auto [list, what] : {std::pair{&first_cpu, "write to first pixel"}, std::pair{&change_cpu, "write until still"}}) {
        std::sort(list->begin(), list->end());
        if (list->empty()) continue;
        std::printf("%-44s median %6.1f ms, p90 %6.1f ms, worst %7.1f ms (%s)\n", "  main thread cpu a change",
                    (*list)[list->size() / 2], (*list)[list->size() * 9 / 10], list->back(), what);
    }
    const int64_t after_kb = resident_kb(run.pid);
    std::printf("%-44s %.1f MB after the start, %.1f MB after 30 changes (%+.1f %%)\n", "resident memory",
                double(start_kb) / 1024, double(after_kb) / 1024,
                100.0 * double(after_kb - start_kb) / double(std::max<int64_t>(start_kb, 1)));

    const char* keys[] = {"Down", "Up"};
    size_t turn = 0;
    Series idle, busy, after_write, sending;
    double sent = 0;
    for (const int64_t until = now_ms() + 5000; now_ms() < until;) {
        const double delay = probe(d, w, attrs, home, keys[turn++ % 2], &sent);
        sending.delays.push_back(sent);
        if (delay < 0) idle.lost++; else idle.delays.push_back(delay);
    }

    std::atomic<bool> stop = false;
    Writes writes;
    std::thread writer;
    if (!files.empty()) writer = std::thread(agent, std::cref(files), std::cref(stop), &writes);
    for (const int64_t until = now_ms() + (files.empty() ? 0 : int64_t(seconds) * 1000); now_ms() < until;) {
        const int64_t at = now_ms(), last = writes.last.load();
        const double delay = probe(d, w, attrs, home, keys[turn++ % 2], &sent);
        sending.delays.push_back(sent);
        const bool near = last != 0 && at - last < 500;
        if (delay < 0) {
            busy.lost++;
            if (near) after_write.lost++;
            continue;
        }
        busy.delays.push_back(delay);
        if (near) after_write.delays.push_back(delay);
    }
    stop = true;
    if (writer.joinable()) writer.join();

    sending.print("sending the key (included below)");
    idle.print("key to screen, nothing written");
    if (!files.empty()) {
        busy.print(base::format("key to screen, %d files rewritten", writes.count.load()).c_str());
        after_write.print("  of them within 500 ms after a write");
    }

    return finish();
}
