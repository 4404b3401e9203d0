// tests/varnel/shell/start_bench.cpp: how long the real program takes from exec to the first
// picture that shows the tasks, against the floor of reading the same task files; run by hand
// under an X server:
//
//     xvfb-run -a -s "-screen 0 1920x1200x24" target/bench/start_bench TREE [RUNS] [--home]
//         [--before PROGRAM] [--pictures DIR] [--fonts-conf FILE] [--desktop-fonts DIR]
//         [--size WxH]
//
// The trees the start is measured over: varnel/demo/scale_tree.py with --tasks 1000, 10000
// and 50000 (100 tasks a project), and --tasks 10000 --per-project 10000 (one project). The
// desktop's fallback fonts change what a start costs where they are installed. The program
// itself needs none of them and scripts/setup.sh does not install them; for those figures
// unpack the packages into a folder of the benchmark's own, without installing them:
//
//     mkdir -p /tmp/fonts-bench && cd /tmp/fonts-bench
//     apt-get download fonts-noto-cjk fonts-noto-color-emoji
//     for f in *.deb; do dpkg -x "$f" root; done
//
// and run with --desktop-fonts /tmp/fonts-bench/root: the programs then read a fontconfig file
// the benchmark writes (FONTCONFIG_FILE), which includes the system's configuration, the
// unpacked packages' own configuration files and their fonts, with a cache in that folder that
// fc-cache fills before the first run, as a desktop's is. --fonts-conf runs the programs with
// FONTCONFIG_FILE set to FILE instead (a configuration that knows no fonts stands for a desktop
// without them, but for the fixed font files the program looks for by path).
//
// TREE is a folder of projects (varnel/demo/scale_tree.py writes one). The floor is every
// file under the projects' tasks folders read on 8 threads (open, one read into a buffer the
// thread reuses, close) with a warm cache. Each run measures the floor again (the median of
// five reads), then starts the program on the tree (List view, or Home with --home) and reads
// the window's pixels through shared memory as fast as the server hands them out, until they
// have been still for 1.5 s. The first picture that equals the settled one is "shown"; the
// ratio is shown / floor of the same run. The program's CPU time up to that picture (all its
// threads) and its peak resident memory after the settle are printed beside. With --before,
// another build of the program (say one of main) takes turns with this one, each run with its
// own floor, so that both meet the same load. With --size, the window opens at W x H (its saved
// placement; 1280 x 760 without). With --pictures, every distinct picture of the
// last run is written to DIR as a PPM file named by its number and time. RUNS is 7 unless given;
// the medians are of the runs.
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/fnv.h"
#include "base/format.h"
#include "base/fs.h"
#include "tests/varnel/shell/shell_process.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "tests/varnel/shell/x_window.h"

namespace {

double now_ms_exact() { return double(base::monotonic_ns()) / 1e6; }

// Every file below each project's tasks folder (the live tasks, goal folders, the archive).
void task_files_under(const std::string& folder, int depth, std::vector<std::string>* out) {
    std::vector<base::File_Info> entries;
    if (base::list_folder(folder, &entries)) return;
    for (const auto& e : entries) {
        const std::string path = folder + "/" + e.name;
        if (e.kind == base::File_Kind::File) out->push_back(path);
        else if (e.kind == base::File_Kind::Folder && depth < 3) task_files_under(path, depth + 1, out);
    }
}

// The floor: every file opened, read once into the thread's buffer and closed, on 8 threads.
double floor_ms(const std::vector<std::string>& files, size_t largest) {
    std::atomic<size_t> next{0};
    const double start = now_ms_exact();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            std::vector<char> buffer(largest + 1);
            for (size_t i; (i = next.fetch_add(1)) < files.size();) {
                int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) continue;
                [[maybe_unused]] ssize_t n = ::read(fd, buffer.data(), buffer.size());
                ::close(fd);
            }
        });
    for (auto& t : threads) t.join();
    return now_ms_exact() - start;
}

// The window's pixels through a shared-memory image the size of the window. The segment (as
// large as the screen) is made, attached and written through on both sides before the program
// starts: its fresh pages cost the first grab 15-60 ms here, which the program's start was
// charged with.
struct Grabber {
    Display* d = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm = {};
    size_t room = 0;
    bool attached = false;
    bool prepare(Display* display) {
        d = display;
        if (!XShmQueryExtension(d)) return false;
        const int screen = DefaultScreen(d);
        room = size_t(DisplayWidth(d, screen)) * size_t(DisplayHeight(d, screen)) * 4;
        shm.shmid = shmget(IPC_PRIVATE, room, IPC_CREAT | 0600);
        if (shm.shmid < 0) return false;
        shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (shm.shmaddr == reinterpret_cast<char*>(-1)) return false;
        std::memset(shm.shmaddr, 0, room);
        shm.readOnly = False;
        if (!XShmAttach(d, &shm)) return false;
        attached = true;
        // The server's mapping of it gets its pages too, by a grab of the whole screen.
        XImage* whole = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, nullptr,
                                        &shm, unsigned(DisplayWidth(d, screen)), unsigned(DisplayHeight(d, screen)));
        if (whole) {
            whole->data = shm.shmaddr;
            if (size_t(whole->bytes_per_line) * size_t(whole->height) <= room)
                XShmGetImage(d, DefaultRootWindow(d), whole, 0, 0, AllPlanes);
            whole->data = nullptr;
            XDestroyImage(whole);
        }
        XSync(d, False);
        return true;
    }
    bool open(const XWindowAttributes& attrs) {
        if (!attached) return false;
        image = XShmCreateImage(d, attrs.visual, unsigned(attrs.depth), ZPixmap, nullptr, &shm, unsigned(attrs.width),
                                unsigned(attrs.height));
        if (!image) return false;
        image->data = shm.shmaddr;
        return size_t(image->bytes_per_line) * size_t(image->height) <= room;
    }
    // The picture as a binary PPM file.
    void save(const std::string& path) const {
        std::string out = base::format("P6\n%d %d\n255\n", image->width, image->height);
        for (int y = 0; y < image->height; y++)
            for (int x = 0; x < image->width; x++) {
                const uint32_t p = uint32_t(XGetPixel(image, x, y));
                out.push_back(char(p >> 16));
                out.push_back(char(p >> 8));
                out.push_back(char(p));
            }
        base::write_entire_file(path, out);
    }
    // The hash of the picture, and whether it is one flat colour.
    bool grab(Window w, uint64_t* hash, bool* flat) {
        if (!XShmGetImage(d, w, image, 0, 0, AllPlanes)) return false;
        const size_t bytes = size_t(image->bytes_per_line) * size_t(image->height);
        const auto* words = reinterpret_cast<const uint32_t*>(image->data);
        const uint32_t first = words[0] & 0xFFFFFF;
        *flat = true;
        for (size_t i = 0; i < bytes / 4; i += 7)
            if ((words[i] & 0xFFFFFF) != first) {
                *flat = false;
                break;
            }
        // A word at a time: a byte-wise hash of a 4 MB picture would take longer than a frame.
        uint64_t h = base::fnv_basis;
        const auto* longs = reinterpret_cast<const uint64_t*>(image->data);
        for (size_t i = 0; i < bytes / 8; i++) h = (h ^ longs[i]) * base::fnv_prime;
        *hash = h;
        return true;
    }
    void close() {
        if (image) {
            image->data = nullptr;  // the segment is not XDestroyImage's to free
            XDestroyImage(image);
            image = nullptr;
        }
        if (attached) XShmDetach(d, &shm);
        attached = false;
        if (shm.shmaddr && shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
        shm.shmaddr = nullptr;
    }
};

// The program's CPU time so far (every thread, living or ended), in milliseconds.
double cpu_ms(pid_t pid) {
    std::string stat;
    if (base::read_entire_file(base::format("/proc/%d/stat", int(pid)), &stat)) return -1;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // After the command's ")": state is field 3; utime and stime are fields 14 and 15.
    const char* p = stat.c_str() + close + 2;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// A field of /proc/PID/status in kB ("VmHWM:").
long status_kb(pid_t pid, const char* field) {
    std::string status;
    if (base::read_entire_file(base::format("/proc/%d/status", int(pid)), &status)) return -1;
    const size_t at = status.find(field);
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(field));
}

struct Run {
    double floor = 0, found = 0, mapped = 0, drawn = 0, shown = 0, cpu = 0;
    long peak_kb = 0, rss_kb = 0;  // the high-water mark, and what is resident once settled
    int pictures = 0;  // distinct pictures from the first drawn one to the settled one
    bool ok = false;
};

Run run_once(const std::string& home, const std::string& program, const std::vector<std::string>& files,
             size_t largest, const std::string& pictures, const std::string& fonts_conf) {
    Run run;
    // The floor of this run: the median of five reads, a single one swings with the load.
    std::vector<double> floors;
    for (int i = 0; i < 5; i++) floors.push_back(floor_ms(files, largest));
    std::sort(floors.begin(), floors.end());
    run.floor = floors[2];
    Display* d = shell_test::x_open_display();
    if (!d) return run;
    Grabber grabber;
    grabber.prepare(d);
    const double t0 = now_ms_exact();
    std::vector<std::pair<std::string, std::string>> env = {{"HOME", home + "/home"}, {"XDG_CONFIG_HOME", home + "/config"}};
    if (!fonts_conf.empty()) env.push_back({"FONTCONFIG_FILE", fonts_conf});
    const shell_test::Started started = shell_test::start_program(program, {}, home, env);
    // The window, looked for as fast as the server answers.
    Window w = 0;
    while (!w && now_ms_exact() - t0 < 120000) {
        Window root_return, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count);
        for (unsigned i = 0; i < count && !w; i++) {
            char* title = nullptr;
            if (XFetchName(d, children[i], &title) && title) {
                if (std::strncmp(title, "Varnel", 6) == 0) w = children[i];
                XFree(title);
            }
        }
        if (children) XFree(children);
        if (!w) usleep(500);
    }
    run.found = now_ms_exact() - t0;
    XWindowAttributes attrs = {};
    while (w && now_ms_exact() - t0 < 120000) {
        if (XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable) break;
        usleep(200);
    }
    run.mapped = now_ms_exact() - t0;
    if (w && grabber.open(attrs)) {
        struct Seen {
            double at, cpu;
            uint64_t hash;
        };
        std::vector<Seen> seen;
        double last_change = 0;
        uint64_t last = 0;
        while (now_ms_exact() - t0 < 120000) {
            uint64_t hash = 0;
            bool flat = true;
            if (!grabber.grab(w, &hash, &flat)) break;
            const double at = now_ms_exact() - t0;
            if (!flat && (seen.empty() || hash != last)) {
                seen.push_back({at, cpu_ms(started.pid), hash});
                if (!pictures.empty()) grabber.save(base::format("%s/%03zu-%.0fms.ppm", pictures.c_str(), seen.size(), at));
                last = hash;
                last_change = at;
            }
            if (!seen.empty() && at - last_change > 1500) break;
        }
        if (!seen.empty()) {
            run.drawn = seen.front().at;
            for (const Seen& s : seen)
                if (s.hash == last) {
                    run.shown = s.at;
                    run.cpu = s.cpu;
                    break;
                }
            run.pictures = int(seen.size());
            run.ok = true;
        }
        run.peak_kb = status_kb(started.pid, "VmHWM:");
        run.rss_kb = status_kb(started.pid, "VmRSS:");
    }
    grabber.close();
    if (w) shell_test::x_window_close(d, w);
    std::string err;
    shell_test::wait_program(started, 20000, &err);
    if (!err.empty()) std::fprintf(stderr, "%s", err.c_str());
    XCloseDisplay(d);
    return run;
}

// A fontconfig file for a desktop with the fonts unpacked under `folder` installed: the system's
// configuration, the packages' own files (under `folder`/etc/fonts/conf.d), their fonts, and a
// cache of their own (listed first, so that fontconfig writes there), filled now.
bool write_desktop_fonts_conf(const std::string& folder, const std::string& conf) {
    std::string root;
    if (base::real_path(folder, &root) || !base::is_folder(root)) return false;
    const std::string text = base::format(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
        "  <cachedir>%s/.fontconfig-cache</cachedir>\n"
        "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
        "  <include ignore_missing=\"yes\">%s/etc/fonts/conf.d</include>\n"
        "  <dir>%s/usr/share/fonts</dir>\n"
        "</fontconfig>\n",
        root.c_str(), root.c_str(), root.c_str());
    if (base::write_entire_file(conf, text)) return false;
    const std::string cache = base::format("FONTCONFIG_FILE='%s' fc-cache '%s/usr/share/fonts' >/dev/null 2>&1",
                                           conf.c_str(), root.c_str());
    if (std::system(cache.c_str()) != 0) std::fprintf(stderr, "start_bench: fc-cache failed; the first run builds the cache\n");
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !base::is_folder(argv[1])) {
        std::fprintf(stderr, "usage: start_bench TREE [RUNS] [--home] [--before PROGRAM] [--pictures DIR] [--fonts-conf FILE] [--size WxH] "
                             "(under an X server)\n");
        return 2;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "start_bench: no DISPLAY; run it under xvfb-run\n");
        return 2;
    }
    std::string tree;
    if (base::real_path(argv[1], &tree)) tree = argv[1];
    int runs = 7;
    bool home_view = false;
    std::string pictures;  // every distinct picture of the last run goes there
    std::string before;    // a program to compare with, run in turns with the built one
    std::string fonts_conf;  // FONTCONFIG_FILE of the programs' runs
    std::string desktop_fonts;  // unpacked font packages the runs' fontconfig file adds
    int window_width = 0, window_height = 0;  // the window's saved size; 0: none saved
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--home") == 0) home_view = true;
        else if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc) before = argv[++i];
        else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) pictures = argv[++i];
        else if (std::strcmp(argv[i], "--fonts-conf") == 0 && i + 1 < argc) fonts_conf = argv[++i];
        else if (std::strcmp(argv[i], "--desktop-fonts") == 0 && i + 1 < argc) desktop_fonts = argv[++i];
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &window_width, &window_height);
        else runs = std::max(1, std::atoi(argv[i]));
    }

    // The task files of the tree, read once so that the cache is warm.
    std::vector<std::string> files;
    {
        std::vector<base::File_Info> projects;
        base::list_folder(tree, &projects);
        for (const auto& p : projects)
            if (p.kind == base::File_Kind::Folder) task_files_under(tree + "/" + p.name + "/docs/tasks", 0, &files);
    }
    size_t largest = 0;
    for (const std::string& f : files) {
        base::File_Info info;
        if (base::stat_path(f, &info) == 0) largest = std::max(largest, size_t(info.size));
    }
    floor_ms(files, largest);

    std::string home = "/tmp/start-bench-XXXXXX";
    if (!mkdtemp(home.data())) return 1;
    if (!desktop_fonts.empty()) {
        fonts_conf = home + "/fonts.conf";
        if (!write_desktop_fonts_conf(desktop_fonts, fonts_conf)) {
            std::fprintf(stderr, "start_bench: %s is not a folder of unpacked font packages\n", desktop_fonts.c_str());
            return 1;
        }
    }
    base::make_folders(home + "/config/varnel");
    base::make_folders(home + "/home");
    const std::string placement =
        window_width > 0 && window_height > 0
            ? base::format(", \"window_x\": 0, \"window_y\": 0, \"window_width\": %d, \"window_height\": %d",
                           window_width, window_height)
            : std::string();
    const std::string settings = base::format(
        "{\"discovery_roots\": [{\"path\": \"%s\", \"project\": false}], \"update_check_disabled\": true, "
        "\"view_mode\": \"%s\"%s}",
        tree.c_str(), home_view ? "home" : "list", placement.c_str());
    // The programs run outside any checkout, from a bin/ of their own.
    struct Program {
        std::string name, path;
        std::vector<Run> runs;
    };
    std::vector<Program> programs;
    if (!before.empty()) {
        programs.push_back({"before", home + "/before/varnel", {}});
        base::make_folders(home + "/before");
        std::string bytes;
        if (base::read_entire_file(before, &bytes) || base::write_entire_file(programs.back().path, bytes, 0755)) {
            std::fprintf(stderr, "start_bench: cannot place %s\n", before.c_str());
            return 1;
        }
    }
    programs.push_back({before.empty() ? "run" : "after", home + "/bin/varnel", {}});
    if (!shell_test::place_program(programs.back().path)) {
        std::fprintf(stderr, "start_bench: cannot place the program\n");
        return 1;
    }

    std::printf("%s: %zu task files, %s view; ms from exec\n", tree.c_str(), files.size(), home_view ? "Home" : "List");
    std::printf("%-7s %8s %8s %8s %8s %8s %7s %8s %9s %8s %8s\n", "run", "floor", "found", "mapped", "drawn", "shown",
                "ratio", "cpu", "peak MB", "rss MB", "pictures");
    // The programs take turns, so that both see the same load.
    for (int r = 0; r < runs; r++)
        for (Program& program : programs) {
            // Each run starts from the same settings: the program saves its own at the start.
            base::write_entire_file(home + "/config/varnel/settings.json", settings);
            const Run run = run_once(home, program.path, files, largest, r + 1 == runs ? pictures : std::string(), fonts_conf);
            const std::string name = base::format("%s %d", program.name.c_str(), r + 1);
            if (!run.ok) {
                std::printf("%-7s the window showed nothing\n", name.c_str());
                continue;
            }
            std::printf("%-7s %8.1f %8.1f %8.1f %8.1f %8.1f %7.1f %8.0f %9.1f %8.1f %8d\n", name.c_str(), run.floor,
                        run.found, run.mapped, run.drawn, run.shown, run.shown / run.floor, run.cpu,
                        double(run.peak_kb) / 1024, double(run.rss_kb) / 1024, run.pictures);
            program.runs.push_back(run);
        }
    for (const Program& program : programs) {
        std::vector<double> floors, shown, ratios, cpus, peaks, rss, gaps;
        for (const Run& run : program.runs) {
            floors.push_back(run.floor);
            shown.push_back(run.shown);
            ratios.push_back(run.shown / run.floor);
            cpus.push_back(run.cpu);
            peaks.push_back(double(run.peak_kb) / 1024);
            rss.push_back(double(run.rss_kb) / 1024);
            gaps.push_back(run.shown - run.mapped);
        }
        if (ratios.empty()) continue;
        std::printf("%-7s median: floor %.1f ms, shown %.1f ms, ratio %.1f (worst %.1f), mapped to shown %.1f ms, "
                    "cpu %.0f ms, peak %.1f MB, settled %.1f MB\n",
                    program.name.c_str(), median(floors), median(shown), median(ratios),
                    *std::max_element(ratios.begin(), ratios.end()), median(gaps), median(cpus), median(peaks),
                    median(rss));
    }
    base::remove_tree(home);
    return 0;
}
