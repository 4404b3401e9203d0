// varnel/overview/stats.cpp: the statistics model and the "Statistics" card of the dashboard.
#include "varnel/overview/stats.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "base/arena.h"
#include "base/format.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/select.h"
#include "varnel/app_state.h"
#include "varnel/overview/home.h"
#include "varnel/overview/home_layout.h"
#include "varnel/overview/home_rows.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/store/dates.h"
#include "varnel/views/date_text.h"
#include "varnel/views/events.h"

namespace varnel {

namespace {

using renderer::Face;
using ui::Spacing_Size;

// Turns the snapshot's tasks into figures for one project or for all, and builds the dashboard
// card that shows them. A single pass sends done tasks to weekly counts and durations and the
// remaining ones to tallies and a short list of the oldest; the groups are put in order
// afterwards. The card settles its scope first, because the scope decides which figures it asks
// the home model for. Its bars and rows are elements filled at build time, and their paint
// functions read just those fields and the theme.
constexpr int64_t day_ns = int64_t(86400) * 1000000000;
constexpr size_t oldest_shown = 5;
constexpr size_t areas_listed = 7;

// Elements keep string views, so a text formatted into a local string, such as a std::to_string
// result, is copied to the arena to outlast the statement that made it.
std::string_view temp(std::string_view s) { return base::temp_arena().copy(s); }

// Whole days from a to b, both date texts; false when either is not a date.
bool days_between(std::string_view a, std::string_view b, int64_t* days) {
    // `days` is written only when both texts parse. A finish before the start gives a negative or
    // zero count, so the caller has to check the sign itself.
    int64_t ta = 0, tb = 0;
    if (!date_parse(a, &ta) || !date_parse(b, &tb)) return false;
    *days = (tb - ta) / day_ns;
    return true;
}

// The days the done tasks of one hardness took, in task order; the label is the tasks' own.
struct Hardness_Days {
    // A view into the first task seen with this hardness, so a group must not outlive the snapshot
    // it was gathered from.
    std::string_view label;
    std::vector<int64_t> days;
};

// The days of `label` in `measured`, a group made at its first task.
std::vector<int64_t>& hardness_days(std::vector<Hardness_Days>& measured, std::string_view label) {
    for (Hardness_Days& h : measured)
        if (h.label == label) return h.days;
    // The returned reference points into the vector and holds only until another new group is
    // pushed, so it is used at once and not kept.
    measured.push_back({label, {}});
    return measured.back().days;
}

// Sets the order of the hardness rows: the known labels that occur, from easy to hard, then the
// others sorted, then the empty label. Open tasks under "hard" and "" with measured ones under
// "odd" and "easy" give easy, hard, odd, "".
std::vector<std::string> hardness_labels(const std::vector<Stats_Tally>& open, const std::vector<Hardness_Days>& measured) {
    // Either list is enough: a hardness with only finished tasks still needs its median row, and
    // one with only open tasks its count.
    auto occurs = [&](std::string_view label) {
        return std::any_of(open.begin(), open.end(), [&](const Stats_Tally& t) { return t.label == label; }) ||
               std::any_of(measured.begin(), measured.end(), [&](const Hardness_Days& d) { return d.label == label; });
    };
    static constexpr std::string_view known[] = {"easy", "medium", "hard"};
    std::vector<std::string> labels, others;
    for (std::string_view k : known)
        if (occurs(k)) labels.emplace_back(k);
    auto add_other = [&](std::string_view l) {
        if (l.empty() || std::find(std::begin(known), std::end(known), l) != std::end(known)) return;
        // A label can stand in both lists but must come out once, because stats_compute moves a
        // group's days away at its label and a second visit would find them gone.
        if (std::find(others.begin(), others.end(), l) == others.end()) others.emplace_back(l);
    };
    for (const Stats_Tally& t : open) add_other(t.label);
    for (const Hardness_Days& d : measured) add_other(d.label);
    std::sort(others.begin(), others.end());
    labels.insert(labels.end(), others.begin(), others.end());
    if (occurs("")) labels.emplace_back();
    return labels;
}

}  // namespace

// Builds two parallel lists: the position chosen in the select leads to a project index, with -1
// for all projects. Projects without tasks are passed over, so the two numbers differ: with three
// projects of which the second is empty, the indices are -1, 0, 2.
Stats_Scope stats_scope_options(const App_State& app) {
    Stats_Scope scope;
    scope.labels.push_back("All projects");
    scope.projects.push_back(-1);
    const auto& projects = app.store.snapshot.projects;
    for (size_t p = 0; p < projects.size(); p++)
        if (!projects[p].tasks.empty()) {
            scope.labels.push_back(projects[p].name);
            scope.projects.push_back(int64_t(p));
        }
    return scope;
}

// A new label is appended with a count of 1, so the entries stand in order of first appearance
// until a caller sorts them.
void tally(std::vector<Stats_Tally>* list, std::string_view label) {
    for (Stats_Tally& t : *list)
        if (t.label == label) {
            t.count++;
            return;
        }
    list->push_back({std::string(label), 1});
}

// Larger counts come first and equal counts go by label, so the order does not depend on which
// task was met first.
bool tally_less(const Stats_Tally& a, const Stats_Tally& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.label < b.label;
}

// Taken by value because sorting reorders the list. {9, 1, 4} gives 4 and {1, 4} gives 2.5. An
// empty list gives 0, the same as a list of same-day tasks, so the number of tasks has to be
// looked at to tell them apart.
double stats_median(std::vector<int64_t> days) {
    if (days.empty()) return 0;
    std::sort(days.begin(), days.end());
    const size_t n = days.size();
    return n % 2 == 1 ? double(days[n / 2]) : (double(days[n / 2 - 1]) + double(days[n / 2])) / 2;
}

std::string stats_duration_text(double days) {
    if (days <= 0) return "same day";
    if (days == 1) return "1 day";
    if (days == std::floor(days)) return base::format("%lld days", (long long)days);
    // A median of whole days is either whole or ends in a half, so one decimal shows it exactly,
    // as in "2.5 days".
    return base::format("%.1f days", days);
}

Home_Stats stats_compute(const App_State& app, int64_t project, std::string_view today) {
    Home_Stats s;
    Civil_Date civil;
    int64_t today_ns = 0;
    // When `today` is not a date, the first day stays empty: no week is counted and no oldest task
    // is listed, while the open tallies and the durations are still gathered.
    if (date_parse(today, &today_ns) && date_civil(today, &civil)) {
        const int w = date_weekday(civil);
        // Weeks run from weekday 1 to weekday 0, and the window opens eleven weeks before the
        // current one. Weekday 3 goes back 79 days, 2 to the start of its week and 77 more;
        // weekday 0 goes back 83, 6 and 77. Today thus lies 77 to 83 days after the first day, in
        // the slot with index 11.
        s.first = date_add_days(today, w == 0 ? -83 : -(w + 76));
    }
    std::vector<int64_t> durations;
    std::vector<Hardness_Days> measured;  // by hardness: no record and no label copied a done task
    std::vector<Stats_Tally> hardness, areas;
    // Oldest first, then by project and id, then by task: a total order (no two open tasks
    // share their project and index), so the few kept as they come are those a sort of every
    // open task would put first, and no list of every open task is made.
    const auto older = [](const Stats_Oldest& a, const Stats_Oldest& b) {
        if (a.age != b.age) return a.age > b.age;
        if (a.project != b.project) return a.project < b.project;
        if (a.id != b.id) return a.id < b.id;
        return a.task < b.task;
    };
    // A task is inserted before the surplus one is dropped, so the list briefly holds one more
    // than it shows.
    s.oldest.reserve(oldest_shown + 1);
    const auto oldest_take = [&](const Stats_Oldest& o) {
        // Once the list is full, a task that does not come before the last one kept cannot belong
        // to it.
        if (s.oldest.size() == oldest_shown && !older(o, s.oldest.back())) return;
        // Inserting in place keeps the list sorted at each step. With ages 9, 7, 5, 3, 2 kept, a
        // task aged 6 goes in after the 7 and the 2 falls off the end.
        s.oldest.insert(std::upper_bound(s.oldest.begin(), s.oldest.end(), o, older), o);
        if (s.oldest.size() > oldest_shown) s.oldest.pop_back();
    };
    // The window's first day and today, parsed once for every task's date.
    int64_t first_ns = 0;
    // The first day is set only after `today` has parsed, so this flag also vouches for `today_ns`
    // where ages are worked out below.
    const bool window = !s.first.empty() && date_parse(s.first, &first_ns);
    const auto days_from = [](int64_t from_ns, std::string_view to, int64_t* days) {
        int64_t to_ns = 0;
        if (!date_parse(to, &to_ns)) return false;
        *days = (to_ns - from_ns) / day_ns;
        return true;
    };
    const auto days_to = [](std::string_view from, int64_t to_ns, int64_t* days) {
        int64_t from_ns = 0;
        if (!date_parse(from, &from_ns)) return false;
        *days = (to_ns - from_ns) / day_ns;
        return true;
    };
    const auto& projects = app.store.snapshot.projects;
    for (size_t p = 0; p < projects.size(); p++) {
        // A negative index takes in every project; an index past the end matches none and leaves
        // the figures at zero.
        if (project >= 0 && int64_t(p) != project) continue;
        for (size_t t = 0; t < projects[p].tasks.size(); t++) {
            const Task& task = projects[p].tasks[t];
            const Task_Fields& f = task.fields;
            // Tasks with an error and canceled ones count nowhere, neither as finished nor as
            // open.
            if (!task.error.empty() || f.status == "canceled") continue;
            if (f.status == "done") {
                int64_t d = 0;
                // The lower bound matters because division rounds toward zero: without it a task
                // finished 3 days before the window would land in week 0. A finish 15 days after
                // the first day goes to week 2.
                if (window && days_from(first_ns, f.finished, &d) && d >= 0 &&
                    d < stats_week_count * 7) {
                    s.weeks[size_t(d / 7)]++;
                    s.week_total++;
                }
                int64_t took = 0;
                // The durations are not limited to the weeks shown: a done task counts here
                // whenever both its dates parse and the finish is not before the start.
                if (days_between(f.started, f.finished, &took) && took >= 0) {
                    durations.push_back(took);
                    hardness_days(measured, f.hardness).push_back(took);
                }
                continue;
            }
            // Whatever is neither done nor canceled counts as open, a status unknown to this code
            // included.
            s.open++;
            tally(&hardness, f.hardness);
            tally(&areas, f.area);
            // A task whose creation date does not parse stays in the open tallies but cannot be
            // ranked by age. One created after today is given age 0.
            int64_t age = 0;
            if (window && days_to(f.created, today_ns, &age))
                oldest_take({int64_t(p), int64_t(t), std::max<int64_t>(0, age), f.id});
        }
    }
    const std::vector<std::string> labels = hardness_labels(hardness, measured);
    // Counted before the next line moves the list away.
    s.durations = int64_t(durations.size());
    s.median = stats_median(std::move(durations));
    // Each label once, so each group's days are given up to its median.
    for (const std::string& label : labels) {
        // A hardness that only open tasks have finds no group here and gets no median row.
        for (Hardness_Days& h : measured)
            if (h.label == label) {
                // Read first, since the median takes the days out of the group.
                const int64_t count = int64_t(h.days.size());
                s.by_hardness_median.push_back({label, stats_median(std::move(h.days)), count});
            }
        // Walking the labels on the outside gives the open rows the same order as the medians, not
        // the order in which tasks were met.
        for (const Stats_Tally& t : hardness)
            if (t.label == label) s.by_hardness.push_back(t);
    }
    // Tasks without an area are held aside, so that they neither take a place among the named
    // areas nor vanish into "other".
    Stats_Tally no_area;
    std::vector<Stats_Tally> named;
    for (const Stats_Tally& t : areas) {
        if (t.label.empty())
            no_area = t;
        else
            named.push_back(t);
    }
    std::sort(named.begin(), named.end(), tally_less);
    // Seven or fewer areas are listed in full. With nine, the six largest keep their rows and the
    // last three are summed under "other", which again makes seven; the row for tasks without an
    // area comes on top of that.
    if (named.size() <= areas_listed) {
        s.by_area = named;
    } else {
        s.by_area.assign(named.begin(), named.begin() + (areas_listed - 1));
        Stats_Tally other{"other", 0};
        for (size_t i = areas_listed - 1; i < named.size(); i++) other.count += named[i].count;
        s.by_area.push_back(other);
    }
    if (no_area.count > 0) s.by_area.push_back({"", no_area.count});
    return s;
}

// ---- the card ----

namespace {

struct Stats_Weeks : ui::Element {
    // A copy of the counts, so painting does not reach back into the model.
    int64_t weeks[stats_week_count] = {};
    std::string_view first;
};

struct Stats_Row : ui::Element {
    std::string_view label, value, note;
    // The bar's length as a part of the room left for it, limited to 0 through 1 when painted.
    float share = 0;
    // Mutes the label, for rows that stand for no value of their own. It has no effect on a
    // colored row, whose label is drawn by value_paint instead.
    bool quiet = false;
    bool colored = false;
};

int64_t weeks_height(ui::Element*) { return 78; }

void weeks_paint(ui::Element* e, ui::Painter* painter) {
    Stats_Weeks* w = static_cast<Stats_Weeks*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    int64_t max = 1;
    for (int64_t n : w->weeks) max = std::max(max, n);
    const double slot = double(ui::rect_width(b) - 20) / double(stats_week_count);
    const int64_t base_y = b.t + 56;
    for (int64_t i = 0; i < stats_week_count; i++) {
        // Both edges are rounded from the fractional slot width, so each slot ends where the next
        // begins and the rounding does not add up. A slot of 20.5 puts the edges at 0, 20, 41 and
        // 61.
        const int64_t l = b.l + 10 + int64_t(double(i) * slot), r = b.l + 10 + int64_t(double(i + 1) * slot);
        const int64_t bl = l + 3, br = r - 3;
        const int64_t n = w->weeks[i];
        if (n > 0) {
            // The busiest week is 40 high and the others are in proportion, but none is lower than
            // 4, so that a small week still differs from the thin line of an empty one. With a
            // maximum of 40, a single task would be 1 high and is drawn as 4.
            int64_t h = 40 * n / max;
            if (h < 5) h = 4;
            ui::paint_rect(painter, {bl, br, base_y - h, base_y}, aurora.ink, std::min<int64_t>((br - bl) / 2, 4));
            const std::string_view text = temp(std::to_string(n));
            const float px = ui::theme_font_size(ctx->theme, Spacing_Size::None);
            const int64_t tw = renderer::text_size(ctx->renderer, Face::Mono, text, px).width;
            ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::None, text, (l + r - tw) / 2, base_y - h - 8,
                                aurora.muted);
        } else if (ui::color_alpha(aurora.line) != 0) {
            ui::paint_rect(painter, {bl, br, base_y - 2, base_y}, aurora.line, 1);
        }
    }
    const float px = ui::theme_font_size(ctx->theme, Spacing_Size::None);
    ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::None, w->first, b.l + 10, b.t + 70, aurora.muted);
    const int64_t tw = renderer::text_size(ctx->renderer, Face::Mono, "this week", px).width;
    ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::None, "this week", b.r - 10 - tw, b.t + 70, aurora.muted);
}

// The bars exist only as paint, so the counts are given here as text, oldest week first and
// separated by spaces.
ui::Inspect_Properties weeks_inspect(ui::Element* e) {
    Stats_Weeks* w = static_cast<Stats_Weeks*>(e);
    std::string value;
    for (int64_t i = 0; i < stats_week_count; i++) value += (i ? " " : "") + std::to_string(w->weeks[i]);
    return {.role = "img", .name = "Finished per week", .value = temp(value), .has_value = true};
}

int64_t row_height(ui::Element*) { return 26; }

void row_paint(ui::Element* e, ui::Painter* painter) {
    Stats_Row* row = static_cast<Stats_Row*>(e);
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    // Texts and bar are all placed around this middle line.
    const int64_t y = b.t + (b.b - b.t) / 2;
    if (row->colored)
        value_paint(painter, ctx, Face::Sans, Spacing_Size::XS, row->label, b.l + 10, b.l + 94, y, aurora.ink, aurora.surface);
    else
        ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS, fit_text(ctx, Face::Sans, Spacing_Size::XS, row->label, 84),
                            b.l + 10, y, row->quiet ? aurora.muted : aurora.ink);
    // The right edge for the next text. The note uses it first, then it moves left for the value.
    int64_t right = b.r - 10;
    auto right_text = [&](Face face, Spacing_Size size, std::string_view text, ui::Color color) {
        const int64_t w = renderer::text_size(ctx->renderer, face, text, ui::theme_font_size(ctx->theme, size)).width;
        ui::paint_text_line(painter, ctx, face, size, text, right - w, y, color);
    };
    if (!row->note.empty()) {
        right_text(Face::Mono, Spacing_Size::None, row->note, aurora.muted);
        // A fixed step rather than the note's own width, so that the values of rows with notes
        // line up.
        right = b.r - 74;
    }
    right_text(Face::Mono, Spacing_Size::XS, row->value, aurora.ink);
    // The bar starts 102 from the left and must end 70 before the value's right edge, which leaves
    // space for the value's text. A row 300 wide has 118 for it without a note and 54 with one.
    const int64_t room = right - b.l - 172;
    // In a narrow row the bar is given up and the texts stay.
    if (room <= 15) return;
    int64_t w = int64_t(std::clamp(row->share, 0.0f, 1.0f) * float(room));
    // A small share still gets 6, as wide as the dash of a zero share but three times as high.
    if (row->share > 0 && w < 7) w = 6;
    if (w > 0)
        ui::paint_rect(painter, {b.l + 102, b.l + 102 + w, y - 3, y + 3}, aurora.ink, std::min<int64_t>(w, 6) / 2);
    else if (ui::color_alpha(aurora.line) != 0)
        ui::paint_rect(painter, {b.l + 102, b.l + 108, y - 1, y + 1}, aurora.line, 1);
}

ui::Inspect_Properties row_inspect(ui::Element* e) {
    Stats_Row* row = static_cast<Stats_Row*>(e);
    const std::string_view value =
        row->note.empty() ? row->value : temp(std::string(row->value) + " · " + std::string(row->note));
    return {.role = "text", .name = row->label, .value = value, .has_value = true};
}

const ui::Element_Type weeks_type = {
    .struct_name = "Stats_Weeks",
    .control = {.get_height = weeks_height, .paint = weeks_paint, .inspect = weeks_inspect},
    .input = {},
};
const ui::Element_Type row_type = {
    .struct_name = "Stats_Row",
    .control = {.get_height = row_height, .paint = row_paint, .inspect = row_inspect},
    .input = {},
};

constexpr ui::Text_Font block_font{Face::Sans_Bold, Spacing_Size::XS};

Stats_Row* stats_row_make(ui::Element* parent, std::string_view key, std::string_view label, std::string_view value,
                          std::string_view note, float share, bool quiet, bool colored) {
    // Labels come from the tasks, and an area may itself be named "other" and stand beside the
    // summed row of that name, so the key is made unique within its parent.
    Stats_Row* row = ui::element_make_in_scope<Stats_Row>(parent->ctx, parent, ui::element_unique_key(parent, temp(key)),
                                                          {ui::Element_Flag::H_Fill}, row_type);
    row->label = temp(label);
    row->value = temp(value);
    row->note = temp(note);
    row->share = share;
    row->quiet = quiet;
    row->colored = colored;
    return row;
}

ui::Panel* block_panel(ui::Element* parent, std::string_view key, Spacing_Size padding) {
    ui::Panel* panel = ui::panel_make(parent, key, false, Spacing_Size::None, padding);
    panel->flags.add(ui::Element_Flag::H_Fill);
    return panel;
}

void note_panel(ui::Element* parent, std::string_view key, std::string_view text) {
    ui::label_make(block_panel(parent, key, Spacing_Size::SM), "note", text, ui::Text_Style::Caption, false, true);
}

void stats_rows(ui::Element* card, std::string_view key, std::string_view title, int64_t open,
                const std::vector<Stats_Tally>& entries, std::string_view empty_word) {
    home_header_make(card, temp(std::string(key) + "-header"), title, Home_Dot::None,
                     temp(base::format("%lld open", (long long)open)), "", block_font, 32, 10);
    ui::Panel* panel = block_panel(card, key, Spacing_Size::None);
    // Starting at 1 keeps the division below sound for any counts. Bars are measured against the
    // largest entry, not the total: counts of 8 and 2 give shares of 1 and 0.25.
    int64_t largest = 1;
    for (const Stats_Tally& t : entries) largest = std::max(largest, t.count);
    for (const Stats_Tally& t : entries) {
        const bool quiet = t.label.empty() || t.label == "other";
        stats_row_make(panel, std::string(key) + "-" + t.label, t.label.empty() ? empty_word : std::string_view(t.label),
                       std::to_string(t.count), "", float(t.count) / float(largest), quiet, !quiet);
    }
}

}  // namespace

void build_home_stats(ui::Element* column, App_State& app, std::string_view today, Task_Ref* open,
                      std::vector<ui::Element*>* focus, std::vector<int64_t>* groups) {
    ui::Context* ctx = column->ctx;
    const Stats_Scope scope = stats_scope_options(app);
    Home& home = app.overview.home;
    // The stored choice is a position in a list that shrinks when projects lose their tasks or go
    // away, so it is brought back into range before use. "All projects" is in the list in any
    // case, so the upper limit is at least 0.
    home.stats_scope = std::clamp<int64_t>(home.stats_scope, 0, int64_t(scope.labels.size()) - 1);

    ui::Panel* card = block_panel(column, "stats", Spacing_Size::MD);
    card->control.paint = card_shadow_paint;
    ui::Panel* top = ui::panel_make(card, "top", true, Spacing_Size::MD, Spacing_Size::None);
    top->flags.add(ui::Element_Flag::H_Fill);
    home_header_make(top, "header", "Statistics", Home_Dot::None, "", "", {Face::Sans_Bold, Spacing_Size::SM}, 30, 10);
    // The scope's strings are local to this call, so both the array and its texts go to the arena
    // for the select.
    std::string_view* labels = static_cast<std::string_view*>(
        base::temp_arena().alloc(sizeof(std::string_view) * scope.labels.size(), alignof(std::string_view)));
    for (size_t i = 0; i < scope.labels.size(); i++) labels[i] = temp(scope.labels[i]);
    ui::Select* select = ui::select_make(top, "scope", {labels, scope.labels.size()}, &home.stats_scope);
    select->inspect_name = "Statistics scope";
    if (event_take(select, ui::Frame_Event_Kind::Value_Changed)) app.shell.rebuild = true;

    // The select's position is turned back into a project index here, -1 for all, as projects
    // without tasks have no entry.
    const Home_Stats& s = home_model_stats(app, today, scope.projects[size_t(home.stats_scope)]);
    const auto& projects = app.store.snapshot.projects;

    home_header_make(card, "weeks-header", "Finished per week", Home_Dot::None,
                     temp(base::format("%lld in %lld weeks", (long long)s.week_total, (long long)stats_week_count)), "",
                     block_font, 32, 10);
    Stats_Weeks* weeks = ui::element_make_in_scope<Stats_Weeks>(ctx, card, "weeks", {ui::Element_Flag::H_Fill}, weeks_type);
    // The element's array has stats_week_count places, and the model's weeks must not be more than
    // that.
    std::copy(s.weeks.begin(), s.weeks.end(), weeks->weeks);
    weeks->first = date_text(temp(s.first), app.settings.date_format, Date_Form::Short);

    home_header_make(card, "timing-header", "Started to finished", Home_Dot::None, "median", "", block_font, 32, 10);
    if (s.durations > 0) {
        // The scale is the longest median of any row, since one group can exceed the overall
        // figure: 4 days overall and 10 for hard give shares of 0.4 and 1.
        double m = s.median;
        for (const Stats_Median& h : s.by_hardness_median) m = std::max(m, h.median);
        // When all medians are 0, because the work was done on the same day, the shares are 0 and
        // nothing is divided.
        auto share = [&](double v) { return m <= 0 ? 0.0f : float(v / m); };
        ui::Panel* timing = block_panel(card, "timing", Spacing_Size::None);
        stats_row_make(timing, "all", "All", stats_duration_text(s.median), task_count_text(s.durations), share(s.median),
                       false, false);
        for (const Stats_Median& h : s.by_hardness_median)
            stats_row_make(timing, "hardness-" + h.label, h.label.empty() ? "no hardness" : h.label,
                           stats_duration_text(h.median), task_count_text(h.count), share(h.median), h.label.empty(),
                           !h.label.empty());
    } else {
        note_panel(card, "timing-none", "No finished task has both dates.");
    }

    // Without open tasks the card ends here, and no row is added to the focus lists.
    if (s.open == 0) {
        home_header_make(card, "open-header", "Open", Home_Dot::None, "0", "", block_font, 32, 10);
        note_panel(card, "open-none", "Nothing is open.");
        return;
    }
    stats_rows(card, "by-hardness", "Open by hardness", s.open, s.by_hardness, "no hardness");
    stats_rows(card, "by-area", "Open by area", s.open, s.by_area, "no area");
    // Open tasks may exist without an oldest one, when none of them has a creation date that
    // parses.
    if (s.oldest.empty()) return;
    home_header_make(card, "oldest-header", "Oldest open", Home_Dot::None, "since created", "", block_font, 32, 10);
    ui::Panel* rows = block_panel(card, "oldest", Spacing_Size::None);
    int64_t width = 0;
    // The width is carried through all the tasks before the first row is made, so that the rows
    // share one project column.
    for (const Stats_Oldest& o : s.oldest) width = home_project_column_width(ctx, projects[size_t(o.project)].name, o.id, width);
    for (size_t i = 0; i < s.oldest.size(); i++) {
        const Stats_Oldest& o = s.oldest[i];
        // The row is borrowed from the event list: the words and the tone below replace what its
        // event kind would show, with the age and the task's present status.
        Home_Event_Row* row =
            home_event_row_make(rows, app, o.project, o.task, Home_Event_Kind::Started, width, i + 1 == s.oldest.size());
        row->verb = o.age == 0 ? std::string_view("today") : o.age == 1 ? std::string_view("1 day")
                                                                         : temp(base::format("%lld days", (long long)o.age));
        row->tone = status_tone(projects[size_t(o.project)].tasks[size_t(o.task)].fields.status);
        // Each row adds one entry to both lists, which keeps them in step by index.
        focus->push_back(row);
        groups->push_back(4);
        // Written only when a row was activated; otherwise the caller's value stands.
        if (event_take(row, ui::Frame_Event_Kind::Activated)) *open = {o.project, o.task};
        if (ui::Frame_Event* menu = ui::context_event_take(ctx, row->id, ui::Frame_Event_Kind::Context_Menu_Requested))
            home_task_menu(app, o.project, o.task, menu->point);
    }
}

}  // namespace varnel
