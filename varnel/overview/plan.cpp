// varnel/overview/plan.cpp: the plan model (steps, chains, the loose tasks, plan order and phases),
// the plan record and the plan's hand-off text.
#include "varnel/overview/plan.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "base/format.h"
#include "base/index.h"
#include "base/utf8.h"
#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/store/connections.h"
#include "varnel/store/goals.h"
#include "varnel/store/handoff.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

// Turns the open tasks of a project and their blocked-by links into an order of work, and writes
// that order as text for the clipboard. The layout comes first: tasks with links get a step, the
// others are loose. The picked ids are then put into layout order, given phases from the blockers
// that are picked too, and matched with the open blockers outside the plan. The text is written
// last from these lists, which share one index per planned task. Tasks are handled as indexes into
// the project's task list, while picks and printed numbers are task ids.
constexpr std::string_view start_command = "/varnel-start";
// Stands in a running task's line for its start command.
constexpr std::string_view already_running = "already running";

// A task's dependency step: the longest path of open blockers beneath it. Walked with a stack
// of its own, so that a chain of any depth needs no recursion. A blocker still being walked
// (a cycle) counts as -1, so every walk ends; what the walk stores is 0 or more.
int64_t step_of(int64_t task, const std::vector<std::vector<int64_t>>& blockers, std::vector<int64_t>& memo,
                std::vector<bool>& visiting) {
    if (memo[size_t(task)] >= 0) return memo[size_t(task)];
    if (visiting[size_t(task)]) return -1;
    struct Frame {
        int64_t task;
        size_t next = 0;   // the next blocker to look at
        int64_t most = -1; // the largest step among the blockers looked at
    };
    std::vector<Frame> stack{{task}};
    visiting[size_t(task)] = true;
    int64_t result = 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const std::vector<int64_t>& below = blockers[size_t(f.task)];
        if (f.next < below.size()) {
            const int64_t b = below[f.next++];
            // A finished blocker gives its step at once, and one not yet seen is walked first. One
            // still on the stack matches neither branch and leaves the maximum alone: if A and B
            // wait on each other and the walk starts at A, B gets step 0 and A step 1.
            if (memo[size_t(b)] >= 0) {
                f.most = std::max(f.most, memo[size_t(b)]);
            } else if (!visiting[size_t(b)]) {
                visiting[size_t(b)] = true;
                stack.push_back({b});
            }
            // The push may have moved the frames, so f must not be used after it; the next round
            // takes the reference anew.
            continue;
        }
        result = below.empty() ? 0 : f.most + 1;
        visiting[size_t(f.task)] = false;
        memo[size_t(f.task)] = result;
        stack.pop_back();
        // The frame below had already moved past this blocker when it pushed it, so the result has
        // to be handed down here.
        if (!stack.empty()) stack.back().most = std::max(stack.back().most, result);
    }
    return result;
}

// Finds the task that stands for t's group. Only tasks that have a parent may be asked for: an
// entry of -1 would be used as an index.
int64_t root_of(std::vector<int64_t>& parent, int64_t t) {
    int64_t root = t;
    while (parent[size_t(root)] != root) root = parent[size_t(root)];
    // Compressing the path changes no grouping and keeps long chains linear.
    while (parent[size_t(t)] != root) {
        const int64_t next = parent[size_t(t)];
        parent[size_t(t)] = root;
        t = next;
    }
    return root;
}

// A status as a line of the text names it: "in-progress" as "in progress".
std::string status_words(std::string_view status) {
    if (status.empty()) return "no status";
    std::string out = base::utf8_to_lower(status);
    std::replace(out.begin(), out.end(), '-', ' ');
    return out;
}

// "waits on 0006 (in progress), which is not in this plan", or with more of them
// "waits on 0006 (in progress), 0007 (ready) and 0009 (proposed), which are not in this plan".
void waits_write(std::string* out, const std::vector<Plan_Wait>& waits) {
    *out += "waits on ";
    for (size_t i = 0; i < waits.size(); i++) {
        // With three waits the second is preceded by a comma and the third by "and".
        if (i > 0) *out += i + 1 == waits.size() ? " and " : ", ";
        base::append_format(out, "%04lld (%s)", (long long)waits[i].id, status_words(waits[i].status).c_str());
    }
    *out += waits.size() == 1 ? ", which is not in this plan" : ", which are not in this plan";
}

// Writes one list line. A running mark wins over outside waits, and these win over the start
// command, so a command is offered only for a task that is neither running nor held up from
// outside the plan.
void line_write(std::string* out, const Handoff_Task& record, const Plan_Step& step,
                const std::vector<Plan_Wait>& waits) {
    *out += "\n- ";
    if (step.running)
        *out += already_running;
    else if (!waits.empty())
        waits_write(out, waits);
    else
        handoff_command_write(out, record);
    const std::string path = handoff_path_text(record.path);
    base::append_format(out, " (%.*s, %s)", int(record.label.size()), record.label.data(), path.c_str());
    if (step.after.empty()) return;
    *out += ", after ";
    // These ids are printed without padding, unlike the four digits of the outside waits.
    for (size_t i = 0; i < step.after.size(); i++) base::append_format(out, "%s%lld", i ? ", " : "", (long long)step.after[i]);
}

}  // namespace

// Replaces the whole pick. The ids are kept in the order given, since plan_ordered sorts them out
// later.
void plan_set(App_State& app, std::string_view project, const std::vector<int64_t>& ids) {
    Plan& plan = app.overview.plan;
    if (plan.project != project) plan.project.assign(project);
    plan.ids = ids;
    app.shell.rebuild = true;
}

// The pick belongs to one project, matched by name; any other project gets the shared empty list,
// so the returned reference is valid in both cases.
const std::vector<int64_t>& plan_ids_of(const App_State& app, const Project& project) {
    static const std::vector<int64_t> none;
    return app.overview.plan.project == project.name ? app.overview.plan.ids : none;
}

void plan_destroy(Plan* plan) { *plan = Plan{}; }

// Places each open task in a step or among the loose ones. Blockers, step and the working arrays
// are indexed by task and cover the whole project, while only open tasks are filled in. The order
// of the open list decides the order inside the first step and breaks ties in later ones.
Plan_Layout plan_layout_of(const Project& project, const std::vector<Task_Links>* links,
                           const std::vector<int64_t>& open) {
    Plan_Layout layout;
    const size_t n = project.tasks.size();
    layout.blockers.resize(n);
    // A step of -1 stays on loose tasks and on those that are not open.
    layout.step.assign(n, -1);
    std::vector<int64_t> position(n, -1);
    for (size_t i = 0; i < open.size(); i++) position[size_t(open[i])] = int64_t(i);
    std::vector<bool> blocks(n, false);
    // Links that do not match the tasks one to one are ignored as a whole, and then every open
    // task is loose.
    if (links && links->size() == n) {
        for (int64_t t : open)
            for (const Task_Ref& b : (*links)[size_t(t)].blocked_by) {
                // A task cannot wait on itself, and a blocker outside the open list holds nothing
                // up here. The range check has to come before the lookup in position.
                if (b.task == t || !base::index_in(position, b.task) || position[size_t(b.task)] < 0) continue;
                layout.blockers[size_t(t)].push_back(b.task);
                blocks[size_t(b.task)] = true;
            }
    }
    std::vector<int64_t> memo(n, -1);
    std::vector<bool> visiting(n, false);
    int64_t count = 0;
    for (int64_t t : open) {
        // Being waited on is enough to leave the loose list: a task without blockers that blocks
        // another one gets step 0.
        if (layout.blockers[size_t(t)].empty() && !blocks[size_t(t)]) {
            layout.loose.push_back(t);
            continue;
        }
        layout.step[size_t(t)] = step_of(t, layout.blockers, memo, visiting);
        // Steps count from 0, so a highest step of 2 makes three lists.
        count = std::max(count, layout.step[size_t(t)] + 1);
    }
    layout.steps.resize(size_t(count));
    for (int64_t t : open)
        if (layout.step[size_t(t)] >= 0) layout.steps[size_t(layout.step[size_t(t)])].push_back(t);

    // Each later step follows the earliest-placed task its tasks wait on, so that a chain's
    // tasks line up across the steps. A rank is the pair (step, place) as one number: the
    // stride is the open count, so any number of tasks fits in a step.
    constexpr int64_t unranked = std::numeric_limits<int64_t>::max();
    // With 4 open tasks the stride is 5: place 3 of step 0 ranks 3 and place 0 of step 1 ranks 5,
    // so ranks of different steps never mix.
    const int64_t stride = int64_t(open.size()) + 1;
    std::vector<int64_t> rank(n, unranked);
    std::vector<std::pair<int64_t, int64_t>> keys;  // (first key, open-list position) by task index
    keys.resize(n);
    for (size_t s = 0; s < layout.steps.size(); s++) {
        std::vector<int64_t>& step = layout.steps[s];
        if (s > 0) {
            for (int64_t t : step) {
                int64_t first = unranked;
                // Inside a cycle a blocker can sit in the same or a later step and has no rank
                // yet; its maximum value then loses to any ranked blocker.
                for (int64_t b : layout.blockers[size_t(t)]) first = std::min(first, rank[size_t(b)]);
                keys[size_t(t)] = {first, position[size_t(t)]};
            }
            std::stable_sort(step.begin(), step.end(), [&](int64_t a, int64_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
        }
        // Ranks are given only after the step is sorted, because the next step sorts by these
        // final places.
        for (size_t i = 0; i < step.size(); i++) rank[size_t(step[i])] = int64_t(s) * stride + int64_t(i);
    }
    return layout;
}

// An unknown project gives an empty layout. Until the connections are built and cover this
// project, the layout has no links and all its open tasks are loose.
Plan_Layout plan_layout(const App_State& app, int64_t project, const Task_View& view) {
    const Project* p = snapshot_project(app.store.snapshot, project);
    if (!p) return {};
    const Connections& c = app.store.connections;
    const std::vector<Task_Links>* links = c.built && project < int64_t(c.tasks.size()) ? &c.tasks[size_t(project)] : nullptr;
    return plan_layout_of(*p, links, list_open(*p, view));
}

// Groups the tasks that are linked directly or through others, whichever way the links point. If
// tasks 1 and 3 both wait on 2, the three form one chain. Loose tasks are in no chain.
std::vector<std::vector<int64_t>> plan_chains(const Plan_Layout& layout) {
    const size_t n = layout.blockers.size();
    std::vector<int64_t> parent(n, -1);
    for (const auto& step : layout.steps)
        for (int64_t t : step) parent[size_t(t)] = t;
    for (const auto& step : layout.steps)
        for (int64_t t : step)
            for (int64_t b : layout.blockers[size_t(t)]) {
                // Both ends of a link have a step, and so a parent, because a task that blocks
                // another is never loose.
                const int64_t rt = root_of(parent, t), rb = root_of(parent, b);
                if (rt != rb) parent[size_t(rt)] = rb;
            }
    std::vector<std::vector<int64_t>> chains;
    std::vector<int64_t> chain_of(n, -1);  // by root
    for (const auto& step : layout.steps)
        for (int64_t t : step) {
            const int64_t root = root_of(parent, t);
            // A chain is opened at its first task in step order, which fixes the order of the
            // chains and of the tasks in them.
            if (chain_of[size_t(root)] < 0) {
                chain_of[size_t(root)] = int64_t(chains.size());
                chains.emplace_back();
            }
            chains[size_t(chain_of[size_t(root)])].push_back(t);
        }
    return chains;
}

// Collects the task and everything it waits on, directly or not, but not the tasks that wait on
// it. An index out of range gives an empty list.
std::vector<int64_t> plan_chain(const Plan_Layout& layout, int64_t task) {
    std::vector<int64_t> visited;
    if (!base::index_in(layout.blockers, task)) return visited;
    std::vector<bool> seen(layout.blockers.size(), false);
    std::vector<int64_t> stack{task};
    while (!stack.empty()) {
        const int64_t x = stack.back();
        stack.pop_back();
        // A task reached by two paths is pushed twice, and a cycle leads back to its start; the
        // mark keeps each in the result once and ends the walk.
        if (seen[size_t(x)]) continue;
        seen[size_t(x)] = true;
        visited.push_back(x);
        for (int64_t b : layout.blockers[size_t(x)]) stack.push_back(b);
    }
    return visited;
}

// Turns picked ids into task indexes in layout order: step by step, then the loose tasks. A pick
// that the layout does not hold, such as a closed task, drops out, and an id picked twice counts
// once.
std::vector<int64_t> plan_ordered(const Plan_Layout& layout, const Project& project, const std::vector<int64_t>& ids) {
    std::vector<int64_t> out;
    if (ids.empty()) return out;
    const std::unordered_set<int64_t> wanted(ids.begin(), ids.end());
    const auto take = [&](int64_t t) {
        if (wanted.count(project.tasks[size_t(t)].fields.id)) out.push_back(t);
    };
    for (const auto& step : layout.steps)
        for (int64_t t : step) take(t);
    for (int64_t t : layout.loose) take(t);
    return out;
}

// Gives each planned task its phase and the planned blockers it comes after. The list must have
// blockers before the tasks that wait on them, as plan_ordered returns it, because a phase is read
// from entries already finished.
std::vector<Plan_Step> plan_steps(const Plan_Layout& layout, const Project& project,
                                  const std::vector<int64_t>& ordered) {
    std::vector<Plan_Step> out(ordered.size());
    std::vector<int64_t> place(layout.blockers.size(), -1);
    for (size_t i = 0; i < ordered.size(); i++) {
        const int64_t t = ordered[i];
        Plan_Step& step = out[i];
        if (t >= 0 && t < int64_t(project.tasks.size())) step.running = !project.tasks[size_t(t)].fields.running.empty();
        if (t >= 0 && t < int64_t(layout.blockers.size())) {
            for (int64_t b : layout.blockers[size_t(t)]) {
                const int64_t m = place[size_t(b)];
                if (m < 0) continue;  // not planned, or planned after this one (inside a cycle)
                step.after.push_back(project.tasks[size_t(b)].fields.id);
                // One phase after the latest planned blocker: if C waits on A in phase 1 and B in
                // phase 2, C lands in phase 3.
                step.phase = std::max(step.phase, out[size_t(m)].phase + 1);
            }
            if (place[size_t(t)] < 0) place[size_t(t)] = int64_t(i);
        }
        // A blocker listed twice in a header is waited on once.
        std::sort(step.after.begin(), step.after.end());
        step.after.erase(std::unique(step.after.begin(), step.after.end()), step.after.end());
    }
    return out;
}

// Lists for each planned task the open blockers that are not planned. It reads the connections and
// not the layout, so a blocker from another project is found as well.
std::vector<std::vector<Plan_Wait>> plan_waits_outside(const App_State& app, int64_t project,
                                                       const std::vector<int64_t>& ordered) {
    std::vector<std::vector<Plan_Wait>> out(ordered.size());
    const Snapshot& snapshot = app.store.snapshot;
    const auto planned = [&](Task_Ref ref) {
        // The planned indexes belong to one project, so the same index in another project must not
        // match.
        return ref.project == project && std::find(ordered.begin(), ordered.end(), ref.task) != ordered.end();
    };
    for (size_t i = 0; i < ordered.size(); i++) {
        const Task_Links* links = connections_links(app.store.connections, snapshot, project, ordered[i]);
        if (!links) continue;
        std::vector<Task_Ref> seen;
        for (const Task_Ref& ref : links->blocked_by) {
            const Task* blocker = snapshot_task(snapshot, ref);
            if (!blocker || status_is_closed(blocker->fields.status) || planned(ref)) continue;
            if (std::find(seen.begin(), seen.end(), ref) != seen.end()) continue;
            seen.push_back(ref);
            out[i].push_back({blocker->fields.id, blocker->fields.status.view()});
        }
    }
    return out;
}

// Chooses among three texts: one task, several tasks that all share phase 1, or a list by phases.
// Records and steps are paired by index, and entries beyond the shorter list are left out.
std::string plan_text_make(const std::vector<Handoff_Task>& records, const std::vector<Plan_Step>& steps,
                           const std::vector<std::vector<Plan_Wait>>& waits) {
    std::string out;
    const size_t n = std::min(records.size(), steps.size());
    if (n == 0) return out;
    static const std::vector<Plan_Wait> no_waits;
    // A task beyond the end of waits is written as having none.
    const auto line = [&](size_t i) { line_write(&out, records[i], steps[i], i < waits.size() ? waits[i] : no_waits); };
    const int command = int(start_command.size());
    if (n == 1) {
        base::append_format(&out, "Run %.*s for this task, then commit:\n", command, start_command.data());
        line(0);
        return out;
    }
    int64_t phases = 1;
    for (size_t i = 0; i < n; i++) phases = std::max(phases, steps[i].phase);
    if (phases == 1) {
        base::append_format(&out,
                            "These %zu tasks do not wait on each other, so they can run in parallel. Run %.*s for "
                            "each, in its own session:\n",
                            n, command, start_command.data());
        for (size_t i = 0; i < n; i++) line(i);
        return out;
    }
    base::append_format(&out,
                        "Work through these %zu tasks in %lld phases with %.*s. Tasks in one phase do not wait on "
                        "each other and can run in parallel; start a phase only when every task before it is done "
                        "and committed.\n",
                        n, (long long)phases, command, start_command.data());
    for (int64_t p = 1; p <= phases; p++) {
        int64_t held = 0;
        // The comparison adds 1 for each task of this phase; a phase without tasks gets no
        // heading, and one with a single task is not called parallel.
        for (size_t i = 0; i < n; i++) held += steps[i].phase == p;
        if (held == 0) continue;
        base::append_format(&out, "\nPhase %lld%s", (long long)p, held >= 2 ? ", in parallel" : "");
        for (size_t i = 0; i < n; i++)
            if (steps[i].phase == p) line(i);
        out += '\n';
    }
    // Each phase ends in a line break that sets it apart from the next; the last one is taken off.
    out.pop_back();
    return out;
}

// Copies the selected project's plan to the clipboard. It returns false, with clipboard and status
// untouched, when there is no project, no clipboard function or no task left to hand off.
bool plan_text(App_State& app, ui::Context* ctx) {
    const Project* project = selected_project_of(app.store);
    if (!project || !ctx || !ctx->clipboard_set) return false;
    const int64_t index = app.store.selected_project;
    const Plan_Layout layout = plan_layout(app, index, task_view(app, index));
    const std::vector<int64_t> chosen = goals_left_out(*project, plan_ordered(layout, *project, plan_ids_of(app, *project)));
    if (chosen.empty()) return false;
    const std::vector<Handoff_Task> records = handoff_tasks(app.store, chosen);
    // Steps and waits are made from the same chosen list as the records, since the text pairs them
    // by index.
    const std::string text =
        plan_text_make(records, plan_steps(layout, *project, chosen), plan_waits_outside(app, index, chosen));
    ctx->clipboard_set(ctx->clipboard_user_data, text);
    set_status(app, records.size() == 1 ? std::string("Copied plan for 1 task")
                                        : base::format("Copied plan for %zu tasks", records.size()));
    app.shell.rebuild = true;
    return true;
}

}  // namespace varnel
