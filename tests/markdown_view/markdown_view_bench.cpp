// tests/markdown_view/markdown_view_bench.cpp: the Markdown view at 720 logical pixels in a
// reader-like pane 760 high, without the raster - the open (measure and first build, parse
// apart) and the frames of scrolling down through the document (build, layout and paint),
// with the peak use of the frame element arena; the open's first frame, and the frames it asks
// for after it until the body is whole (the largest of them and their sum) - for a realistic
// 20 KB task body, the same to 1 MiB, a 1 MiB body of 50,000 list items and a table of 5,000
// rows. Run by hand:
// target/bench/markdown_view_bench [scroll frames]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/clock.h"
#include "ui_fixture.h"
#include "view_fixture.h"

namespace {


double ms_since(int64_t t) { return double(base::monotonic_raw_ns() - t) / 1e6; }

// A task body as agents write them: headings, paragraphs with inline styles and links,
// lists with task boxes, quotes, code and a small table, repeated to about 20 KB.
std::string realistic_body(size_t bytes) {
    std::string s;
    for (int part = 1; s.size() < bytes; part++) {
        const std::string n = std::to_string(part);
        s += "## Step " + n + ": keep the board's column widths\n\n";
        s += "The board forgets the widths a person drags in step " + n + ". Keep them per project in **settings.json** "
             "and restore them on open; see [the layout notes](docs/layout-" + n + ".md \"Layout notes\") and "
             "`ui::scroll_view_make`, then check that *nothing else* moves when the window is resized " + n + " times.\n\n";
        s += "- [x] read the current layout code of part " + n + "\n- [ ] save on drag end, not on every motion event\n"
             "- [ ] restore and clamp to `[120, " + std::to_string(600 + part) + "]` px\n"
             "  - nested detail with a [link](https://example.com/" + n + ")\n\n";
        s += "> Seen with two agents in run " + n + ": the second write lands between `stat` and `read`.\n\n";
        s += "```cpp\nif (!header_complete(text)) return;\nwidths[" + n + "] = std::clamp(width, 120, 640);\n```\n\n";
        s += "| Column | Width | Note |\n|---|---:|---|\n| Ready " + n + " | 240 | default |\n| Done | " +
             std::to_string(180 + part) + " | folded |\n\n";
    }
    return s;
}

std::string long_list() {
    std::string s;
    for (int i = 0; s.size() < 1024 * 1024; i++) s += "- [ ] item " + std::to_string(i) + " of it\n";
    return s;
}

std::string long_table() {
    std::string s = "| Id | Task | Status | Note |\n|---:|---|---|---|\n";
    for (int i = 0; i < 5000; i++)
        s += "| " + std::to_string(i) + " | keep the board's column widths | ready | restore on open |\n";
    return s;
}

constexpr int64_t width = 720, height = 760, step = 60;

constexpr int opens = 5;

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One pane for every document, as a reader pane shows one task after another; the open is
// the median of five, each with a fresh cache.
void run(ui_test::Fixture& f, const char* name, const std::string& text, int frames) {
    ui::Scroll_Session* pane = ui::context_scroll_session(f.ui, ui_test::id_path({"pane"}));
    std::vector<double> open_times, after_worst, after_sum, after_frames;
    for (int i = 0; i < opens; i++) {
        md_view_test::Shown fresh(text);
        pane->scroll_y = pane->target_y = 0;
        const int64_t open = base::monotonic_raw_ns();
        f.step([&](ui::Context* ctx) { fresh.build(ctx); });
        open_times.push_back(ms_since(open));
        double worst = 0, sum = 0;
        int n = 0;
        for (; f.ui->frame_requested && n < 1000; n++) {
            const int64_t t = base::monotonic_raw_ns();
            f.step([&](ui::Context* ctx) { fresh.build(ctx); });
            worst = std::max(worst, ms_since(t));
            sum += ms_since(t);
        }
        after_worst.push_back(worst);
        after_sum.push_back(sum);
        after_frames.push_back(n);
    }
    md_view_test::Shown shown(text);
    auto build = [&](ui::Context* ctx) { shown.build(ctx); };
    pane->scroll_y = pane->target_y = 0;
    f.ui->element_arena_peak = 0;
    f.step(build);
    for (int n = 0; f.ui->frame_requested && n < 1000; n++) f.step(build);
    std::vector<double> times;
    for (int i = 0; i < frames; i++) {
        pane->scroll_y = pane->target_y = double(int64_t(i) * step % std::max<int64_t>(shown.body->total - height, 1));
        const int64_t t = base::monotonic_raw_ns();
        f.step(build);
        times.push_back(ms_since(t));
    }
    std::sort(times.begin(), times.end());
    const double p90 = times.empty() ? 0 : times[times.size() * 9 / 10];
    std::printf("%-22s %8zu B  %8lld px  open %8.2f ms  then %3.0f frames (worst %7.2f ms, sum %8.2f ms)  scroll "
                "median %6.3f ms  p90 %6.3f ms  worst %6.3f ms  arena peak %7.1f KiB\n",
                name, text.size(), (long long)shown.body->total, median_of(open_times), median_of(after_frames),
                median_of(after_worst), median_of(after_sum), median_of(times), p90, times.empty() ? 0 : times.back(),
                double(f.ui->element_arena_peak) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    ui_test::Fixture f(width, height);
    const std::string body = realistic_body(20 * 1024);
    {
        // The fonts and the pane's first layout, as the program has them before any task opens.
        md_view_test::Shown warm(body);
        f.steps(2, [&](ui::Context* ctx) { warm.build(ctx); });
    }
    run(f, "20 KB task body", body, frames);
    run(f, "1 MiB task body", realistic_body(1024 * 1024), frames);
    run(f, "1 MiB of list items", long_list(), frames);
    run(f, "5,000-row table", long_table(), frames);
    return 0;
}
