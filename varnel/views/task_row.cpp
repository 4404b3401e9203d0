// varnel/views/task_row.cpp: making task rows and cards, their caption texts and their measuring.
#include "varnel/views/task_row.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "base/format.h"
#include "base/text.h"
#include "base/utf8.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/store/dates.h"
#include "varnel/store/task.h"
#include "varnel/views/date_text.h"

namespace varnel {

namespace {

// One character but three bytes in UTF-8; the code below uses its size() as a byte count when it
// strips it from a title or prints it after one.
constexpr std::string_view ellipsis = "\u2026";

// What a row's form contributes to its height. The guess, the height taken from the task and the
// element's own height all get it from row_geometry, so a change to one number moves all three
// together.
struct Row_Geometry {
    int64_t inset;      // the title's width is the row's width minus this
    int64_t max_lines;
    int64_t base;       // the height without title lines and caption
};

// A list row's title loses the id column and 24 more: with an id_width of 40 and a width of 400 it
// has 336. `closed` counts for cards only; callers pass it as `card && status_is_closed(...)`, so
// a closed task in the list keeps the open row's form.
Row_Geometry row_geometry(bool card, bool closed, int64_t id_width) {
    if (!card) return {id_width + 24, 2, 19};
    if (closed) return {8, title_lines_max, 34};
    return {26, title_lines_max, 42};
}
Row_Geometry row_geometry(const Task_Row* row) { return row_geometry(row->card, row->closed, row->id_width); }

// The face changes the width of a title, so measuring and layout both have to take it from here;
// otherwise the counted lines would not match the lines laid out.
renderer::Face title_face(bool closed) { return closed ? renderer::Face::Sans : renderer::Face::Sans_Bold; }
renderer::Face title_face(const Task_Row* row) { return title_face(row->closed); }

int64_t measure(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view text) {
    return renderer::text_size(ctx->renderer, face, text, ui::theme_font_size(ctx->theme, size)).width;
}

using base::trim_space;

// `out` needs room for the form's max_lines entries. A row narrower than its inset still gets a
// room of 1: a width of 20 on an open card would otherwise give 20 - 26 = -6.
int64_t lines_for_width(Task_Row* row, int64_t width, std::string_view* out) {
    const Row_Geometry g = row_geometry(row);
    return title_lines(row->ctx, title_face(row), ui::Spacing_Size::MD, row->title, std::max<int64_t>(width - g.inset, 1),
                       g.max_lines, out);
}

// The title as task_caption shows it when it is cut, else empty (the whole is shown).
std::string title_cut(std::string_view whole) {
    return whole.size() > shown_text_limit ? shown_text_string(whole) : std::string();
}

// Compares the text itself, so an index that has come to stand for another task, or a title edited
// in place, is measured again. A negative width marks an entry not measured yet.
bool entry_holds(const Row_Measures::Entry& entry, renderer::Face face, float px, std::string_view title) {
    return entry.width >= 0 && entry.face == face && entry.px == px && entry.title == title;
}

// The remembered entry of the title (its whole trimmed width measured), made afresh unless it
// was measured for the same title, face and size; none without `measures`.
Row_Measures::Entry* title_remembered(ui::Context* ctx, renderer::Face face, std::string_view title, Row_Measures* measures,
                                      int64_t index) {
    if (!measures || index < 0) return nullptr;
    // Growing the vector can move its entries, so a pointer returned earlier must not be used
    // after a call with a larger index.
    if (size_t(index) >= measures->entries.size()) measures->entries.resize(size_t(index) + 1);
    Row_Measures::Entry& entry = measures->entries[size_t(index)];
    const float px = ui::theme_font_size(ctx->theme, ui::Spacing_Size::MD);
    if (!entry_holds(entry, face, px, title)) {
        entry.title.assign(title);
        entry.face = face;
        entry.px = px;
        entry.width = measure(ctx, face, ui::Spacing_Size::MD, trim_space(title));
        // The line count belonged to the old title. A room is at least 1, so -1 matches none and
        // the lines are counted again.
        entry.lines_room = -1;
    }
    return &entry;
}

// An empty title counts 0 lines but still takes the height of one. An open card with three title
// lines and a caption is 42 plus four times title_line_height.
int64_t height_for(const Row_Geometry& g, int64_t lines, bool caption) {
    return g.base + title_line_height * std::max<int64_t>(lines, 1) + (caption ? title_line_height : 0);
}

// Whether a caption line shows: a closed card's only for its area, a list row's also for its
// hardness; `other` (the error, running, branch, waits, can start, unblocks and goal marks) is
// asked last, as the waits may walk the project.
template <typename Other>
bool caption_shows(bool card, bool closed, bool hardness, bool area, Other other) {
    if (closed) return area;
    // Hardness or area alone gives an open card no caption line; that case falls through to
    // `other`.
    if (!card && (hardness || area)) return true;
    return other();
}

bool row_mouse_down(ui::Element* e, ui::Mouse_Button button) { return ui::input_accept_left_or_menu(e, button); }

ui::Inspect_Properties row_inspect(ui::Element* e) {
    auto* row = static_cast<Task_Row*>(e);
    ui::Inspect_Properties p;
    p.role = "button";
    p.name = row->label;
    p.value = row->caption_text;
    p.has_value = !row->caption_text.empty();
    p.selected = row->selected;
    p.has_selected = true;
    p.activatable = true;
    return p;
}

// get_height is asked without a width and so assumes a single title line; get_height_for_width
// counts the lines at a given width, and layout then splits the title at the width the row really
// got.
const ui::Element_Type task_row_type{
    "Task_Row", true,
    ui::Control_Receiver{.get_height = task_row_height,
                         .get_height_for_width = task_row_height_for_width,
                         .layout = task_row_layout,
                         .paint = task_row_paint,
                         .get_cursor = ui::cursor_hand,
                         .inspect = row_inspect},
    ui::Input_Receiver{.mouse_down = row_mouse_down,
                       .clicked = ui::input_emit_activated,
                       .key_down = ui::input_activate_keys},
};

// The parts of the accessible caption text, joined by " · ".
std::string caption_text_of(const Task_Row* row, const Task& task, int64_t now_ns) {
    // Reads row->caption and row->running, so task_caption has to fill both before it calls this.
    const Task_Caption& c = row->caption;
    std::vector<std::string> parts;
    if (!c.error.empty()) parts.emplace_back(c.error);
    if (c.goal) parts.push_back("goal \u00b7 " + goal_progress_text(c.progress));
    // The branch is named only beside a running stamp. A stamp that does not parse, with no
    // branch, leaves "running " and the trim makes it "running".
    if (row->running) {
        const std::string text =
            running_text(base::text_head(task.fields.running, shown_text_limit), c.branch, now_ns);
        parts.push_back(std::string(trim_space("running " + text)));
    }
    if (!c.waits.empty()) {
        std::string ids;
        for (std::string_view id : c.waits) {
            if (!ids.empty()) ids += ", ";
            ids += id;
        }
        parts.push_back("blocked by " + ids);
    }
    if (c.can_start) parts.emplace_back("can start");
    if (c.unblocks >= 1) parts.push_back(base::format("unblocks %lld", static_cast<long long>(c.unblocks)));
    if (!c.hardness.empty()) parts.emplace_back(c.hardness);
    if (!c.area.empty()) parts.emplace_back(c.area);
    std::string out;
    // The separator goes only between parts that are there, so an area alone stands without one,
    // and two parts read like "can start · unblocks 2".
    for (const std::string& part : parts) {
        if (!out.empty()) out += " \u00b7 ";
        out += part;
    }
    return out;
}

}  // namespace

int64_t wall_clock_ns() { return ui::context_wall_ns(nullptr); }

// The result follows the order of blocked_by and keeps its duplicates. Without `ids` each blocker
// searches the project's tasks from the start; with them it is a lookup by id, which is why
// callers that go through many rows should pass them.
std::vector<std::string> task_waits(const Project& project, const Task& task, const Task_Ids* ids) {
    std::vector<std::string> waits;
    for (int64_t id : task.fields.blocked_by) {
        // As the readiness rule resolves a blocker: the first other live task with the id, else
        // an archived one, which holds nothing back; an id found nowhere is waited on.
        const Task* live = nullptr;
        bool archived = false;
        if (ids) {
            // Tasks can share an id, so the run of entries with this id is walked until one has
            // another path. The task itself is passed over: its own id in blocked_by does not
            // resolve to itself.
            for (auto at = task_ids_first(ids->live, id); at != ids->live.end() && at->first == id && !live; ++at)
                if (const Task& t = project.tasks[size_t(at->second)]; t.path != task.path) live = &t;
            const auto kept = task_ids_first(ids->archived, id);
            archived = !live && kept != ids->archived.end() && kept->first == id;
        } else {
            const auto found = std::find_if(project.tasks.begin(), project.tasks.end(),
                                            [&](const Task& t) { return t.fields.id == id && t.path != task.path; });
            if (found != project.tasks.end()) live = &*found;
            archived = !live && std::any_of(project.archived.begin(), project.archived.end(),
                                            [&](const Task& t) { return t.fields.id == id; });
        }
        // A live task outranks an archived one with the same id: while the live one is open the id
        // is waited on, whatever the archive holds.
        if (live ? status_is_closed(live->fields.status) : archived) continue;
        waits.push_back(base::format("%lld", static_cast<long long>(id)));
    }
    return waits;
}

std::string_view waits_text(ui::Context* ctx, std::span<const std::string_view> ids, int64_t width) {
    if (ids.empty()) return {};
    const int64_t n = int64_t(ids.size());
    std::string text;
    // Drops ids from the end until the text fits: for 3, 7 and 9 it tries "waits on 3, 7, 9", then
    // "waits on 3, 7 +1", then "waits on 3 +2".
    for (int64_t k = n; k >= 1; k--) {
        text = "waits on ";
        for (int64_t i = 0; i < k; i++) {
            if (i > 0) text += ", ";
            text += ids[size_t(i)];
        }
        if (k < n) text += base::format(" +%lld", static_cast<long long>(n - k));
        if (measure(ctx, renderer::Face::Sans, ui::Spacing_Size::XS, text) <= width) return ui::frame_copy(ctx, text);
    }
    // Not even the form with one id fits, so `text` still holds that form and is itself cut to the
    // width.
    return fit_text(ctx, renderer::Face::Sans, ui::Spacing_Size::XS, ui::frame_copy(ctx, text), width);
}

// `measured` must be the width of the trimmed title in the same face at size MD, or negative when
// it is not known; the text is then measured here.
int64_t title_line_count(ui::Context* ctx, renderer::Face face, std::string_view title, int64_t width, int64_t max_lines,
                         int64_t measured) {
    const std::string_view text = trim_space(title);
    if (text.empty() || max_lines < 1) return 0;
    if (max_lines == 1) return 1;
    if ((measured >= 0 ? measured : measure(ctx, face, ui::Spacing_Size::MD, text)) <= width) return 1;
    // Two lines need no split. title_lines puts the first word on a line whatever its width, so a
    // single word too wide stays one line, and any title with a space that does not fit whole
    // leaves something for the second.
    if (max_lines == 2) return text.find(' ') == std::string_view::npos ? 1 : 2;
    std::string_view lines[title_lines_max];
    // With more lines allowed only a real split tells the count; the lines themselves are dropped.
    return title_lines(ctx, face, ui::Spacing_Size::MD, text, width, std::min(max_lines, title_lines_max), lines);
}

namespace {

// The last line title_lines allows: the rest, cut back a word (or, in a single word, a
// character) at a time, until it fits with "…" after it; empty when nothing does.
std::string_view last_title_line(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view rest,
                                 int64_t width) {
    // What fits is kept whole, and a rest under two bytes has nothing to cut.
    if (rest.size() < 2 || measure(ctx, face, size, rest) <= width) return ui::frame_copy(ctx, rest);
    const float px = ui::theme_font_size(ctx->theme, size);
    // The cut is a byte length into `rest`, -1 when nothing fits, so the line can be put together
    // from `rest` afterwards without keeping the tried text.
    const int64_t head = kept_cut(ctx, face, px, width, 1, rest, [&]() -> int64_t {
        const Head_Widths widths(ctx, face, px, rest, width);
        thread_local std::string line;
        std::string_view text = rest;
        // Only the rest's own "…" goes first; the heads tried after it end with the one added.
        if (text.ends_with(ellipsis)) text.remove_suffix(ellipsis.size());
        while (true) {
            // For "Fix the parser now" the heads tried are "Fix the parser", "Fix the", "Fix",
            // then "Fi" and "F", each measured with the ellipsis after it.
            const size_t space = text.rfind(' ');
            if (space != std::string_view::npos) {
                text = text.substr(0, space);
            } else if (!text.empty()) {
                // Removes a whole UTF-8 character, so the cut does not fall inside one.
                text.remove_suffix(size_t(base::utf8_decode_last(text, text.size()).width));
            }
            // `rest` comes in trimmed, so this shortens `text` only at its end; it stays a head of
            // `rest` and its size stays a valid cut.
            text = trim_space(text);
            if (text.empty()) return -1;
            // Heads already known to be too wide skip the exact measuring below, which a long
            // title would otherwise need for each word.
            if (widths.surely_wider(text.size())) continue;
            line.assign(text);
            line.append(ellipsis);
            if (measure(ctx, face, size, line) <= width) return int64_t(text.size());
        }
    });
    if (head < 0) return {};
    return ui::frame_format(ctx, "%.*s%.*s", int(head), rest.data(), int(ellipsis.size()), ellipsis.data());
}

}  // namespace

// Fills lines greedily and returns how many it wrote, at most max_lines. All but the last allowed
// line are views into `title`, which must outlive `out`; the last allowed one is made in frame
// memory.
int64_t title_lines(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view title,
                    int64_t width, int64_t max_lines, std::string_view* out) {
    std::string_view rest = trim_space(title);
    int64_t count = 0;
    const auto fits = [&](std::string_view text) { return measure(ctx, face, size, text) <= width; };
    while (!rest.empty() && count < max_lines) {
        if (count == max_lines - 1) {
            out[count++] = last_title_line(ctx, face, size, rest, width);
            return count;
        }
        // Words separated by single spaces; the first always goes in.
        size_t end = rest.find(' ');
        if (end == std::string_view::npos) end = rest.size();
        size_t taken = end;
        // In "alpha beta gamma" with room for two words, `taken` goes from 5 to 10, the whole 16
        // bytes do not fit, and "gamma" is left for the next line. Each try measures the line from
        // its start, not word by word. The first word is not tested, so every pass takes something
        // and the loop ends.
        while (taken < rest.size()) {
            size_t next = rest.find(' ', taken + 1);
            if (next == std::string_view::npos) next = rest.size();
            if (!fits(rest.substr(0, next))) break;
            taken = next;
        }
        out[count++] = rest.substr(0, taken);
        rest = trim_space(rest.substr(taken));
    }
    return count;
}

std::string elapsed_text(std::string_view stamp, int64_t now_ns) {
    int64_t at = 0;
    // An empty result means that the stamp did not parse; running_text relies on this to leave the
    // time out.
    if (!timestamp_parse(trim_space(stamp), &at)) return {};
    // A stamp later than the clock counts as 0 minutes and shows "<1m". 135 minutes give "2h 15m";
    // 1500 give "1d 1h", with the minutes left out from a day on.
    const int64_t minutes = now_ns > at ? (now_ns - at) / (int64_t(60) * 1000000000) : 0;
    if (minutes < 1) return "<1m";
    if (minutes < 60) return base::format("%lldm", static_cast<long long>(minutes));
    const int64_t hours = minutes / 60;
    if (hours < 24) return base::format("%lldh %lldm", static_cast<long long>(hours), static_cast<long long>(minutes % 60));
    return base::format("%lldd %lldh", static_cast<long long>(hours / 24), static_cast<long long>(hours % 24));
}

// Gives the wall time of the next whole minute after the stamp, INT64_MAX when there is none. 61
// seconds after the stamp one minute has passed, so the answer is the stamp plus two minutes. From
// a day on the text may be the same at that moment.
int64_t elapsed_text_changes(std::string_view stamp, int64_t now_ns) {
    int64_t at = 0;
    if (!timestamp_parse(trim_space(stamp), &at)) return INT64_MAX;
    // The text counts whole minutes since the stamp (none before it).
    constexpr int64_t minute = int64_t(60) * 1000000000;
    const int64_t next = (now_ns > at ? (now_ns - at) / minute : 0) + 1;
    // Compared by subtracting first, as adding to a stamp near the end of the range would
    // overflow.
    return at > INT64_MAX - next * minute ? INT64_MAX : at + next * minute;
}

// Asks for a redraw when the text goes out of date, so a shown time moves on without other input.
// Texts made from the same stamp and `now_ns` are refreshed by the same redraw.
std::string elapsed_text_shown(ui::Context* ctx, std::string_view stamp, int64_t now_ns) {
    ui::context_redraw_at_wall(ctx, elapsed_text_changes(stamp, now_ns), now_ns);
    return elapsed_text(stamp, now_ns);
}

// Either part may be missing: the time alone, "on " and the branch alone, or an empty string when
// both are.
std::string running_text(std::string_view running, std::string_view branch, int64_t now_ns) {
    const std::string elapsed = elapsed_text(running, now_ns);
    if (branch.empty()) return elapsed;
    if (elapsed.empty()) return "on " + std::string(branch);
    return elapsed + " on " + std::string(branch);
}

// Answers from the filled caption what row_caption_shows answers from the task. A mark added to
// one has to be added to the other, or the heights taken from the task would differ from those of
// the made row.
bool task_row_has_caption(const Task_Row* row) {
    const Task_Caption& c = row->caption;
    return caption_shows(row->card, row->closed, !c.hardness.empty(), !c.area.empty(), [&] {
        return !c.error.empty() || !c.running.empty() || !c.branch.empty() || !c.waits.empty() || c.can_start ||
               c.unblocks >= 1 || c.goal;
    });
}

namespace {

// The caption marks that follow from the task's own text and the caller's arguments.
bool own_marks(const Task& task, bool can_start, int64_t unblocks) {
    const Task_Fields& f = task.fields;
    return !task.error.empty() || !f.running.empty() || !f.branch.empty() || can_start || unblocks >= 1;
}

bool row_caption_shows(const Project& project, const Task& task, bool card, bool closed, bool can_start,
                       int64_t unblocks, const Task_Ids* ids) {
    const Task_Fields& f = task.fields;
    return caption_shows(card, closed, !f.hardness.empty(), !f.area.empty(), [&] {
        // The waits come last because finding them may search the project; any earlier mark
        // settles the answer without it.
        return own_marks(task, can_start, unblocks) || task.is_goal || !task_waits(project, task, ids).empty();
    });
}

}  // namespace

// Measures no text and so needs no context. It counts one title line, the least any row has, so
// the true height for the same arguments is equal or larger, by one title_line_height for each
// further line.
int64_t task_row_height_guess(const Project& project, const Task& task, bool card, int64_t id_width, bool can_start,
                              int64_t unblocks, const Task_Ids* ids) {
    const bool closed = card && status_is_closed(task.fields.status);
    return height_for(row_geometry(card, closed, id_width), 1,
                      row_caption_shows(project, task, card, closed, can_start, unblocks, ids));
}

bool task_row_height_own(const Task& task, bool card, bool can_start, int64_t unblocks) {
    const bool closed = card && status_is_closed(task.fields.status);
    // Decided before the goal mark and the waits are asked, or not by the task alone.
    bool others_asked = false;
    // The answer of caption_shows is ignored; what matters is whether the marks had to be asked
    // and did not settle it. A list row with a hardness is decided before the lambda runs, so its
    // height is its own; an open card without own marks depends on the goal mark and the waits.
    caption_shows(card, closed, !task.fields.hardness.empty(), !task.fields.area.empty(), [&] {
        others_asked = !own_marks(task, can_start, unblocks);
        return !others_asked;
    });
    return !others_asked;
}

// Measures the titles of many rows in one call to the renderer, so that task_row_height_of then
// finds their widths remembered. Without `measures` there is nowhere to keep them and nothing is
// done.
void task_row_titles_measure(ui::Context* ctx, const Project& project, std::span<const Title_Ask_Row> rows,
                             Row_Measures* measures) {
    if (!measures || rows.empty()) return;
    const float px = ui::theme_font_size(ctx->theme, ui::Spacing_Size::MD);
    int64_t last = -1;
    for (const Title_Ask_Row& r : rows) last = std::max(last, r.task);
    // Grown once to the largest index before any entry is taken: `fresh` keeps pointers into the
    // vector, and a later resize would leave them dangling.
    if (last >= 0 && size_t(last) >= measures->entries.size()) measures->entries.resize(size_t(last) + 1);
    // The entries made afresh first, so that the asks point into titles that stay put.
    std::vector<Row_Measures::Entry*> fresh;
    std::vector<renderer::Width_Ask> asks;
    for (const Title_Ask_Row& r : rows) {
        if (r.task < 0 || size_t(r.task) >= project.tasks.size()) continue;
        const Task& task = project.tasks[size_t(r.task)];
        const bool closed = r.card && status_is_closed(task.fields.status);
        const std::string_view whole = task_display_title_view(task.fields, task_name(task));
        // `title` may be a view into `cut`, so `cut` has to live as long as `title` is used.
        const std::string cut = title_cut(whole);
        const std::string_view title = cut.empty() ? whole : std::string_view(cut);
        const renderer::Face face = title_face(closed);
        Row_Measures::Entry& entry = measures->entries[size_t(r.task)];
        if (entry_holds(entry, face, px, title)) continue;
        entry.title.assign(title);
        entry.face = face;
        entry.px = px;
        // Still -1 until the widths arrive, so a task given twice is queued twice; both asks then
        // read the same entry and write to it.
        entry.width = -1;
        entry.lines_room = -1;
        fresh.push_back(&entry);
    }
    asks.reserve(fresh.size());
    // Trimmed as title_remembered trims, so a width from either place can stand for the other.
    for (const Row_Measures::Entry* entry : fresh) asks.push_back({entry->face, trim_space(entry->title)});
    std::vector<int64_t> widths(asks.size(), 0);
    renderer::text_widths(ctx->renderer, asks, px, widths);
    // `fresh`, `asks` and `widths` share one order, which ties each width to its entry.
    for (size_t i = 0; i < fresh.size(); i++) fresh[i]->width = widths[i];
}

int64_t task_row_height_of(ui::Context* ctx, const Project& project, const Task& task, bool card, int64_t id_width,
                           bool can_start, int64_t unblocks, int64_t width, Row_Measures* measures, int64_t index,
                           const Task_Ids* ids) {
    const bool closed = card && status_is_closed(task.fields.status);
    const Task_Fields& f = task.fields;
    // Worked out on every call, as it depends on the arguments and on other tasks; only the
    // title's width and line count are remembered.
    const bool caption = row_caption_shows(project, task, card, closed, can_start, unblocks, ids);
    const Row_Geometry g = row_geometry(card, closed, id_width);
    // The title as task_caption shows it, copied only when it is cut.
    const std::string_view whole = task_display_title_view(f, task_name(task));
    const std::string cut = title_cut(whole);
    const std::string_view title = cut.empty() ? whole : std::string_view(cut);
    const renderer::Face face = title_face(closed);
    const int64_t room = std::max<int64_t>(width - g.inset, 1);
    Row_Measures::Entry* entry = title_remembered(ctx, face, title, measures, index);
    // The count holds only for the same room and the same line limit; a list row and a card of one
    // task can differ in both.
    if (entry && entry->lines_room == room && entry->lines_max == g.max_lines) return height_for(g, entry->lines, caption);
    const int64_t lines = title_line_count(ctx, face, title, room, g.max_lines, entry ? entry->width : -1);
    if (entry) {
        entry->lines_room = room;
        entry->lines_max = g.max_lines;
        entry->lines = lines;
    }
    return height_for(g, lines, caption);
}

Task_Row* task_caption(ui::Element* parent, std::string_view key, const Project& project, const Task& task,
                       bool selected, int64_t now_ns, bool card, int64_t id_width, bool can_start, int64_t unblocks,
                       Date_Format date_format, const Task_Ids* ids) {
    ui::Context* ctx = parent->ctx;
    auto* row = ui::element_make_in_scope<Task_Row>(ctx, parent, key, {ui::Element_Flag::Tab_Stop, ui::Element_Flag::H_Fill},
                                                    task_row_type);
    row->label = shown_text(ctx, task.label);
    row->selected = selected;
    row->card = card;
    row->id_width = id_width;
    // A task with an id below 1 shows no number.
    if (task.fields.id >= 1) row->number = ui::frame_format(ctx, "%lld", static_cast<long long>(task.fields.id));
    row->title = shown_text(ctx, task_display_title_view(task.fields, task_name(task)));

    Task_Caption& c = row->caption;
    if (!task.error.empty()) c.error = ui::frame_copy(ctx, task_error_caption(task.error));
    // A stamp is short: the head of a long value is no stamp either.
    const std::string_view running = base::text_head(task.fields.running, shown_text_limit);
    if (!running.empty()) c.running = ui::frame_copy(ctx, trim_space("running " + elapsed_text_shown(ctx, running, now_ns)));
    c.branch = shown_text(ctx, task.fields.branch);
    c.hardness = shown_text(ctx, task.fields.hardness);
    c.area = shown_text(ctx, task.fields.area);
    const std::vector<std::string> waits = task_waits(project, task, ids);
    if (!waits.empty()) {
        // The memory comes raw, so each view is constructed in place. The array and the copied ids
        // live in frame memory because the caption keeps a span of them after `waits` is gone.
        // This `ids` hides the parameter, which task_waits has already used.
        auto* ids = static_cast<std::string_view*>(
            ui::element_alloc(ctx, sizeof(std::string_view) * waits.size(), alignof(std::string_view), "waits"));
        for (size_t i = 0; i < waits.size(); i++) new (&ids[i]) std::string_view(ui::frame_copy(ctx, waits[i]));
        c.waits = {ids, waits.size()};
    }
    c.can_start = can_start;
    c.unblocks = unblocks;
    if (!task.fields.finished.empty())
        c.finished = ui::frame_copy(ctx, date_text(task.fields.finished, date_format, Date_Form::Short));
    c.canceled = task.fields.status == "canceled";
    c.goal = task.is_goal;
    if (task.is_goal && task.fields.id != 0) {
        for (const Task& t : project.tasks) {
            // Canceled tasks leave the total: of five with one canceled and two done, the progress
            // is 2 of 4. A task with a running stamp is counted as running whatever its status.
            if (t.goal != task.fields.id || t.fields.status == "canceled") continue;
            c.progress.total++;
            if (t.fields.status == "done") c.progress.done++;
            if (!t.fields.running.empty()) c.progress.running++;
        }
    }
    row->running = !task.fields.running.empty();
    row->closed = card && status_is_closed(task.fields.status);
    row->tone = status_tone(task.fields.status);
    // Comes last, once the caption and `running` are set, because the text is built from them.
    row->caption_text = ui::frame_copy(ctx, caption_text_of(row, task, now_ns));
    return row;
}

int64_t task_row_height(ui::Element* e) {
    auto* row = static_cast<Task_Row*>(e);
    return height_for(row_geometry(row), 1, task_row_has_caption(row));
}

int64_t task_row_height_for_width(ui::Element* e, int64_t width) {
    auto* row = static_cast<Task_Row*>(e);
    const Row_Geometry g = row_geometry(row);
    return height_for(g, title_line_count(row->ctx, title_face(row), row->title, std::max<int64_t>(width - g.inset, 1), g.max_lines),
                      task_row_has_caption(row));
}

void task_row_layout(ui::Element* e) {
    auto* row = static_cast<Task_Row*>(e);
    // Splits with the same face, inset and line limit as task_row_height_for_width counted with,
    // so the lines fit the height given for that width. An empty title leaves line_count at 0
    // though one line's height is kept for it.
    row->line_count = lines_for_width(row, ui::rect_width(e->bounds), row->lines);
}

}  // namespace varnel
