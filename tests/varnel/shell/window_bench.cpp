// tests/varnel/shell/window_bench.cpp: how the real program's window answers the keyboard over a
// large workspace while an agent rewrites one task file every second; run by hand under an X
// server:
//
//     xvfb-run -a -s "-screen 0 1920x1200x24" target/bench/window_bench TREE [SECONDS]
//
// TREE is a folder of projects (varnel/demo/scale_tree.py writes one). The program is started
// on it in the List view; a key that moves the selection (Down, then Up, by turns) is sent
// every 250 ms or so, and the time from the key to the first changed pixel of the window is
// measured, first for 5 s with nothing written, then for SECONDS (30 by default) while
// another thread rewrites one task file of another project every second, flipping its status
// so that it moves in its project's order.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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
    void print(const char* name) const {
        std::vector<double> sorted = delays;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty()) {
            std::printf("%-44s no probes (%d lost)\n", name, lost);
            return;
        }
        std::printf("%-44s median %6.1f ms, worst %7.1f ms, of %zu keys (%d without an answer in 3 s)\n", name,
                    sorted[sorted.size() / 2], sorted.back(), sorted.size(), lost);
    }
};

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !base::is_folder(argv[1])) {
        std::fprintf(stderr, "usage: window_bench TREE [SECONDS] (under an X server)\n");
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "window_bench: no DISPLAY; run it under xvfb-run\n");
        return 2;
    }
    std::string tree;
    if (base::real_path(argv[1], &tree)) tree = argv[1];
    const int seconds = argc > 2 ? std::max(5, std::atoi(argv[2])) : 30;

    // Every project's task files but the first project's, whose list the window shows.
    std::vector<std::string> files;
    {
        std::vector<base::File_Info> projects;
        base::list_folder(tree, &projects);
        std::sort(projects.begin(), projects.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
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
    }
    if (files.empty()) {
        std::fprintf(stderr, "window_bench: %s has no second project with task files\n", tree.c_str());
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
    if (!shell_test::place_program(program)) {
        std::fprintf(stderr, "window_bench: cannot place the program\n");
        return 1;
    }
    const int64_t started = now_ms();
    const shell_test::Started run = shell_test::start_program(
        program, {}, home, {{"HOME", home + "/home"}, {"XDG_CONFIG_HOME", home + "/config"}});
    Display* d = XOpenDisplay(nullptr);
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
    std::thread writer(agent, std::cref(files), std::cref(stop), &writes);
    for (const int64_t until = now_ms() + int64_t(seconds) * 1000; now_ms() < until;) {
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
    writer.join();

    sending.print("sending the key (included below)");
    idle.print("key to screen, nothing written");
    busy.print(base::format("key to screen, %d files rewritten", writes.count.load()).c_str());
    after_write.print("  of them within 500 ms after a write");

    shell_test::x_window_close(d, w);
    std::string err;
    shell_test::wait_program(run, 10000, &err);
    XCloseDisplay(d);
    base::remove_tree(home);
    return 0;
}
