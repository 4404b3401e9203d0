// tests/markdown/markdown_bench.cpp: parsing throughput, run by hand: a realistic document of a
// few MiB made of repeated task bodies, the same bodies parsed one by one, and every
// pathological input, each in MB/s with its ratio to the realistic figure.
//   markdown_bench [MiB]     (default 4)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "markdown/markdown.h"
#include "tests/markdown/md_inputs.h"

namespace {

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The best of several runs of `parse_all`, as MB/s over `bytes`.
template <typename F>
double best_rate(size_t bytes, F parse_all) {
    double best = 1e30;
    double spent = 0;
    for (int run = 0; run < 20 && (run < 3 || spent < 2.0); run++) {
        double t0 = now_seconds();
        parse_all();
        double t = now_seconds() - t0;
        spent += t;
        best = std::min(best, t);
    }
    return double(bytes) / 1e6 / best;
}

size_t sink = 0;  // keeps the parses from being optimised away

void parse_one(const std::string& text) {
    markdown::Document doc = markdown::parse(text);
    sink += doc.blocks.size() + doc.spans.size();
    markdown::destroy(&doc);
}

}  // namespace

int main(int argc, char** argv) {
    size_t mib = argc > 1 ? size_t(std::max(1, std::atoi(argv[1]))) : 4;
    std::string document = md_test::realistic_document(mib << 20);
    double realistic = best_rate(document.size(), [&] { parse_one(document); });
    std::printf("%-40s %8.1f MB/s  (%.1f MiB)\n", "realistic document", realistic,
                double(document.size()) / (1 << 20));

    // The same text as separate bodies, as the Task store parses them.
    std::vector<std::string> bodies;
    std::string one = md_test::realistic_document(1);
    for (size_t at = 0; at < document.size(); at += one.size()) bodies.push_back(one);
    size_t total = bodies.size() * one.size();
    double separate = best_rate(total, [&] {
        for (const std::string& b : bodies) parse_one(b);
    });
    std::printf("%-40s %8.1f MB/s  (%zu bodies of %zu bytes)\n", "realistic bodies one by one", separate,
                bodies.size(), one.size());

    std::printf("\npathological inputs of 1 MiB each:\n");
    for (const md_test::Generated& g : md_test::pathological_inputs(size_t(1) << 20)) {
        double rate = best_rate(g.text.size(), [&] { parse_one(g.text); });
        double slower = realistic / rate;
        if (slower > 1.0) std::printf("  %-38s %8.1f MB/s  %5.1fx slower\n", g.name, rate, slower);
        else std::printf("  %-38s %8.1f MB/s\n", g.name, rate);
    }
    return sink == 0;
}
