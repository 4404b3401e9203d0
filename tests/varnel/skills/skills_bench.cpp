// tests/varnel/skills/skills_bench.cpp: verifying a full-size skills pack (4 MiB in 512 entries):
// the whole file's digest, the zip read and the comparison with the index, as the frame that
// takes the download runs them.
#include <cstdio>

#include "base/clock.h"
#include "tests/varnel/skills/skills_fixture.h"
#include "varnel/skills/skills_pack.h"

// Times skills_pack_check on a pack built in memory and prints the fastest of 20 runs, the one
// least disturbed by the machine. The index is read once before the timing starts, and each run
// checks the same zip against it into a fresh vector. A refused index or pack, or a count other
// than 512, ends the program with status 1, so no time is printed for a check that stopped early.
int main() {
    using namespace varnel;
    skills_test::Pack pack;
    constexpr int skills = 64, files_per_skill = 8;
    std::vector<skills_test::Zip_Entry> entries;
    // 200 bytes per entry are set aside for headers and names: (4194304 - 102400) / 512 gives 7992
    // bytes of content each.
    size_t each = (4194304 - 512 * 200) / (skills * files_per_skill);
    for (int s = 0; s < skills; s++) {
        std::string name = "varnel-skill-" + std::to_string(s);
        pack.skills.push_back(name);
        for (int f = 0; f < files_per_skill; f++) {
            std::string path = name + (f == 0 ? "/SKILL.md" : "/notes/part-" + std::to_string(f) + ".md");
            std::string content(each, char('a' + (s + f) % 26));
            pack.files.push_back({path, content});
            entries.push_back(skills_test::stored(path, content));
        }
    }
    pack.zip = skills_test::zip_build(entries);
    pack.index = skills_test::index_for(pack, pack.zip);
    Skills_Index index;
    if (std::string m = skills_index_read(true, pack.index, "h", &index); !m.empty()) {
        std::fprintf(stderr, "bench: the index was refused: %s\n", m.c_str());
        return 1;
    }
    double best = 1e9;
    for (int run = 0; run < 20; run++) {
        int64_t start = base::monotonic_raw_ns();
        std::vector<Skills_Pack_Entry> read;
        std::string message = skills_pack_check(true, pack.zip, index, &read);
        double ms = double(base::monotonic_raw_ns() - start) / 1e6;
        if (!message.empty() || read.size() != 512) {
            std::fprintf(stderr, "bench: the pack was refused: %s\n", message.c_str());
            return 1;
        }
        if (ms < best) best = ms;
    }
    std::printf("skills pack check: %zu bytes, 512 entries: best %.2f ms of 20\n", pack.zip.size(), best);
    return 0;
}
