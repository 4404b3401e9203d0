// tests/markdown/markdown_bench.cpp: parsing throughput, run by hand, side by side with md4c and
// cmark when their Debian packages (libmd4c-dev, libcmark-dev) were found at configure time.
// Every figure is parse plus release of the result, the median of several runs, in MB/s, for
// each input both repeated in one process and as the first parse of a fresh process (a child
// process of its own for each run, which also reports the peak memory and the page faults the
// parse added):
//   - generated task bodies, about 8 MB;
//   - real documents: the repository's Markdown files and those under the given paths
//     (folders are searched for *.md), one after another, repeated to about 8 MB;
//   - 7,000 bodies of about 600 bytes cut from the task bodies, parsed one by one as the
//     Task store does;
//   - every pathological input of 1 MiB.
// The parser runs twice: "fresh" parses into a new document and destroys it, "reused"
// parses into one document kept from the parse before. Peak memory is what the first parse
// added to the process's peak resident memory, beside the input's size. An engine whose fresh
// process has not parsed an input within 20 s (md4c is quadratic on some) shows "-" there.
//   markdown_bench [PATH...]
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/format.h"
#include "base/fs.h"
#include "markdown/markdown.h"
#include "tests/markdown/md_inputs.h"

#if VARNEL_BENCH_MD4C
#include <md4c.h>
#endif
#if VARNEL_BENCH_CMARK
#include <cmark.h>
#endif

extern char** environ;

namespace {

double now_seconds() { return double(base::monotonic_raw_ns()) / 1e9; }

size_t sink = 0;  // keeps the parses from being optimised away

void parse_fresh(std::string_view text) {
    markdown::Document doc = markdown::parse(text);
    sink += doc.blocks.size() + doc.spans.size();
    markdown::destroy(&doc);
}

markdown::Document reused_document;

void parse_reused(std::string_view text) {
    markdown::parse(text, &reused_document);
    sink += reused_document.blocks.size() + reused_document.spans.size();
}

#if VARNEL_BENCH_MD4C
int md4c_block(MD_BLOCKTYPE, void*, void*) { return 0; }
int md4c_span(MD_SPANTYPE, void*, void*) { return 0; }
int md4c_text(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE size, void*) {
    sink += size;
    return 0;
}

// GitHub's dialect: tables, strikethrough, task lists and bare addresses, as our grammar has.
void parse_md4c(std::string_view text) {
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = md4c_block;
    parser.leave_block = md4c_block;
    parser.enter_span = md4c_span;
    parser.leave_span = md4c_span;
    parser.text = md4c_text;
    md_parse(text.data(), MD_SIZE(text.size()), &parser, nullptr);
}
#endif

#if VARNEL_BENCH_CMARK
void parse_cmark(std::string_view text) {
    cmark_node* doc = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
    sink += size_t(cmark_node_get_type(cmark_node_first_child(doc)));
    cmark_node_free(doc);
}
#endif

struct Engine {
    const char* name;
    void (*parse)(std::string_view text);
    bool in_fresh_process;  // a fresh process has no document to reuse
    // Timed in rounds of its own: cmark allocates and frees a tree of several times the
    // input, after which the next engine's run is measured at half its speed or less.
    bool apart;
};

const Engine engines[] = {
    {"fresh", parse_fresh, true, false},
    {"reused", parse_reused, false, false},
#if VARNEL_BENCH_MD4C
    {"md4c", parse_md4c, true, false},
#endif
#if VARNEL_BENCH_CMARK
    {"cmark", parse_cmark, true, true},
#endif
};
constexpr size_t engine_count = std::size(engines);

const Engine* engine_named(std::string_view name) {
    for (const Engine& e : engines)
        if (name == e.name) return &e;
    return nullptr;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median MB/s of every engine over `bytes`, the engines taking turns run after run so
// that a change in the machine's load falls on all of them alike; those kept apart take
// their turns among themselves afterwards.
// Engines marked in `skip` are not run (they give 0).
template <typename F>
std::vector<double> rates(size_t bytes, F run_one, const std::vector<bool>& skip = {}) {
    std::vector<std::vector<double>> times(engine_count);
    for (bool apart : {false, true}) {
        double spent = 0;
        // A parser that is quadratic on an input is timed once or twice rather than five times.
        for (int round = 0; round < 41 && (round < 5 || spent < 3.0) && (round < 1 || spent < 10.0); round++) {
            for (size_t e = 0; e < engine_count; e++) {
                if (engines[e].apart != apart || (e < skip.size() && skip[e])) continue;
                double t0 = now_seconds();
                run_one(engines[e]);
                double t = now_seconds() - t0;
                times[e].push_back(t);
                spent += t;
            }
        }
    }
    std::vector<double> out;
    for (const std::vector<double>& t : times) out.push_back(t.empty() ? 0 : double(bytes) / 1e6 / median(t));
    return out;
}

// ---- inputs ----

struct Input {
    std::string text;
    std::string what;
};

// About 8 MB of each large input.
constexpr size_t large_size = size_t(8) << 20;

Input generated_input() { return {md_test::realistic_document(large_size), "generated task bodies"}; }

// The Markdown files of the source tree (not its build and cache folders) and of `paths`,
// one after another, repeated until they make large_size bytes.
Input real_input(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    std::error_code ec;
    const std::filesystem::path root = VARNEL_SOURCE_DIR;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename();
        if (it->is_directory(ec) && (name == "target" || name.starts_with("."))) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec) && it->path().extension() == ".md") files.push_back(it->path());
    }
    for (const std::string& p : paths) {
        if (std::filesystem::is_directory(p, ec)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p, ec))
                if (entry.is_regular_file() && entry.path().extension() == ".md") files.push_back(entry.path());
        } else {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    std::string all, one;
    for (const std::string& f : files) {
        if (base::read_entire_file(f, &one) != 0) continue;
        all.append(one);
        if (!one.empty() && one.back() != '\n') all.push_back('\n');
        all.push_back('\n');
    }
    Input in;
    in.what = std::to_string(files.size()) + " files of " + base::format("%.2f", double(all.size()) / 1e6) + " MB";
    if (all.empty()) return in;
    in.text.reserve(large_size + all.size());
    while (in.text.size() < large_size) in.text.append(all);
    return in;
}

// Bodies of about 600 bytes, each cut at the first line end after 560 bytes, taken from the
// document over and over until there are `count` of them.
std::vector<std::string_view> cut_bodies(std::string_view text, size_t count) {
    std::vector<std::string_view> bodies;
    size_t at = 0;
    while (bodies.size() < count && !text.empty()) {
        if (at >= text.size()) at = 0;
        size_t cut = text.find('\n', std::min(text.size(), at + 560));
        size_t end = cut == std::string_view::npos ? text.size() : cut + 1;
        bodies.push_back(text.substr(at, end - at));
        at = end;
    }
    return bodies;
}

// ---- the first parse of a fresh process ----

struct First_Parse {
    double seconds = 0;
    double added_mb = 0;  // peak resident memory the parse added
    long faults = 0;      // page faults the parse took
    bool late = false;    // ended unanswered after child_limit_ms
};

// The process's peak resident memory. Not getrusage: its maximum survives exec, so a child
// would report its parent's.
long peak_kb() {
    std::string status;
    if (base::read_entire_file("/proc/self/status", &status) != 0) return 0;
    size_t at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

// The page faults the process has taken: each first touch of a fresh page is one.
long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// What a child parses: "--generated", "--real PATH...", "--bodies" (every body once) or
// "--pathological NAME". Each is made alone, so that no memory freed by the making of the
// others is there to reuse.
struct Child_Input {
    Input input;
    std::vector<std::string_view> bodies;  // with "--bodies", cut from the input
};

std::vector<std::string_view> cut_bodies(std::string_view text, size_t count);

constexpr size_t body_count = 7000;

void child_input(const std::vector<std::string>& source, Child_Input* out) {
    if (source.size() == 2 && source[0] == "--pathological") {
        out->input = {md_test::pathological_input(source[1], size_t(1) << 20), source[1]};
    } else if (!source.empty() && source[0] == "--real") {
        out->input = real_input(std::vector<std::string>(source.begin() + 1, source.end()));
    } else {
        out->input = generated_input();
        if (!source.empty() && source[0] == "--bodies") out->bodies = cut_bodies(out->input.text, body_count);
    }
}

// The child: makes the input, then times one parse of it.
int first_parse_child(const Engine& engine, const std::vector<std::string>& source) {
    Child_Input in;
    child_input(source, &in);
    long before = peak_kb();
    long faults_before = minor_faults();
    double t0 = now_seconds();
    if (in.bodies.empty()) {
        engine.parse(in.input.text);
    } else {
        for (std::string_view b : in.bodies) engine.parse(b);
    }
    double t = now_seconds() - t0;
    long faults = minor_faults() - faults_before;
    long after = peak_kb();
    std::printf("%.9f %.3f %ld\n", t, double(after - before) * 1024.0 / 1e6, faults);
    return sink == 0;
}

constexpr int child_limit_ms = 20'000;

bool run_child(const char* self, const Engine& engine, const std::vector<std::string>& source,
               First_Parse* out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {self, "--first", engine.name};
    args.insert(args.end(), source.begin(), source.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string reply;
    char buf[256];
    ssize_t got = 0;
    // A child that has not answered within child_limit_ms is ended and gives no figure.
    pollfd ready = {fds[0], POLLIN, 0};
    bool late = false;
    while (!late) {
        if (poll(&ready, 1, child_limit_ms) <= 0) {
            late = true;
            break;
        }
        if ((got = read(fds[0], buf, sizeof buf)) <= 0) break;
        reply.append(buf, size_t(got));
    }
    close(fds[0]);
    if (rc != 0) return false;
    if (late) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (late) {
        out->late = true;
        return false;
    }
    return std::sscanf(reply.c_str(), "%lf %lf %ld", &out->seconds, &out->added_mb, &out->faults) == 3;
}

// The median time and peak memory of the first parse in fresh processes, per engine; engines
// that need a kept document give none.
struct First_Parses {
    std::vector<double> rate, peak_mb, faults;
    std::vector<bool> late;  // an engine ended unanswered: too slow to time repeated too
};

First_Parses first_parses(const std::vector<std::string>& source, size_t bytes, int runs) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<std::vector<double>> times(engine_count), memory(engine_count), faults(engine_count);
    std::vector<double> spent(engine_count, 0);
    std::vector<bool> late(engine_count, false);
    for (int run = 0; run < runs; run++) {
        for (size_t e = 0; e < engine_count; e++) {
            First_Parse f;
            // An engine quadratic on the input is timed once or twice, as in rates().
            if (run > 0 && (spent[e] > 10.0 || late[e])) continue;
            const bool answered = engines[e].in_fresh_process && run_child(self.c_str(), engines[e], source, &f);
            late[e] = late[e] || f.late;
            if (answered) {
                spent[e] += f.seconds;
                times[e].push_back(f.seconds);
                memory[e].push_back(f.added_mb);
                faults[e].push_back(double(f.faults));
            }
        }
    }
    First_Parses out;
    out.late = late;
    for (size_t e = 0; e < engine_count; e++) {
        double t = median(times[e]);
        out.rate.push_back(t > 0 ? double(bytes) / 1e6 / t : 0);
        out.peak_mb.push_back(times[e].empty() ? 0 : median(memory[e]));
        out.faults.push_back(times[e].empty() ? 0 : median(faults[e]));
    }
    return out;
}

// ---- the table ----

void print_header() {
    std::printf("%-36s", "MB/s");
    for (const Engine& e : engines) std::printf(" %8s", e.name);
    for (size_t e = 2; e < engine_count; e++) std::printf("  fresh/%-5s", engines[e].name);
    if (engine_count > 2) std::printf("  reused/%-4s", engines[2].name);
    std::printf("\n");
}

void print_row(const char* name, const std::vector<double>& values, const char* format = "%8.1f") {
    std::printf("%-36s", name);
    for (double v : values) {
        if (v > 0) {
            std::printf(" ");
            std::printf(format, v);
        } else {
            std::printf(" %8s", "-");
        }
    }
    for (size_t e = 2; e < engine_count; e++) std::printf("  %11.2f", values[0] / values[e]);
    if (engine_count > 2) {
        if (values[1] > 0) std::printf("  %11.2f", values[1] / values[2]);
        else std::printf("  %11s", "-");
    }
    std::printf("\n");
}

// Megabytes and page faults per engine, then ours as a multiple of the input's size.
void print_peak(const char* name, const First_Parses& first, size_t input_bytes) {
    std::printf("%-36s", name);
    for (double m : first.peak_mb) {
        if (m > 0) std::printf(" %8.1f", m);
        else std::printf(" %8s", "-");
    }
    std::printf("   (input %.1f MB, fresh %.2fx it; page faults", double(input_bytes) / 1e6,
                first.peak_mb[0] * 1e6 / double(std::max<size_t>(input_bytes, 1)));
    for (size_t e = 0; e < engine_count; e++)
        if (engines[e].in_fresh_process) std::printf(" %s %.0f", engines[e].name, first.faults[e]);
    std::printf(")\n");
}

struct Row {
    std::string name;
    std::vector<double> repeated;
    First_Parses first;
    size_t bytes = 0;
};

void print_rows(const char* title, const std::vector<Row>& rows) {
    std::printf("\n%s, repeated:\n", title);
    for (const Row& r : rows) print_row(r.name.c_str(), r.repeated);
    std::printf("\n%s, first parse of a fresh process:\n", title);
    for (const Row& r : rows) print_row(r.name.c_str(), r.first.rate);
    std::printf("\n%s, peak memory added by the first parse, MB:\n", title);
    for (const Row& r : rows) print_peak(r.name.c_str(), r.first, r.bytes);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows show as they are made
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.size() >= 2 && paths[0] == "--first") {
        const Engine* engine = engine_named(paths[1]);
        if (!engine) return 1;
        return first_parse_child(*engine, std::vector<std::string>(paths.begin() + 2, paths.end()));
    }
    if (engine_count == 2)
        std::printf("md4c and cmark were not found when the build was configured: only our own "
                    "figures (install libmd4c-dev and libcmark-dev, then configure again)\n");

    const Input generated = generated_input();
    std::vector<std::string> real_source = {"--real"};
    real_source.insert(real_source.end(), paths.begin(), paths.end());
    const Input real = real_input(paths);
    std::printf("generated task bodies: %.2f MB; real documents: %.2f MB, %s repeated\n",
                double(generated.text.size()) / 1e6, double(real.text.size()) / 1e6, real.what.c_str());
    print_header();

    std::vector<Row> documents;
    auto add = [&](std::vector<Row>* rows, std::string name, std::string_view text,
                   const std::vector<std::string>& source, int runs) {
        Row r;
        r.name = "  " + name;
        r.bytes = text.size();
        // First parses first: an engine too slow for a fresh process is not timed repeated.
        r.first = first_parses(source, text.size(), runs);
        r.repeated = rates(text.size(), [&](const Engine& e) { e.parse(text); }, r.first.late);
        rows->push_back(std::move(r));
    };
    add(&documents, "generated task bodies", generated.text, {"--generated"}, 7);
    if (!real.text.empty()) add(&documents, "real documents", real.text, real_source, 7);

    std::vector<std::string_view> bodies = cut_bodies(generated.text, body_count);
    Row body_row;
    for (std::string_view b : bodies) body_row.bytes += b.size();
    body_row.name = base::format("  %zu bodies of %zu bytes", bodies.size(),
                                 bodies.empty() ? size_t(0) : body_row.bytes / bodies.size());
    body_row.repeated = rates(body_row.bytes, [&](const Engine& e) {
        for (std::string_view b : bodies) e.parse(b);
    });
    body_row.first = first_parses({"--bodies"}, body_row.bytes, 7);
    documents.push_back(std::move(body_row));
    print_rows("documents", documents);

    std::vector<Row> pathological;
    for (const md_test::Generated& g : md_test::pathological_inputs(size_t(1) << 20))
        add(&pathological, g.name, g.text, {"--pathological", g.name}, 5);
    print_rows("pathological inputs of 1 MiB each", pathological);
    markdown::destroy(&reused_document);
    return sink == 0;
}
