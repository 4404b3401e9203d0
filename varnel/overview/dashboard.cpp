// varnel/overview/dashboard.cpp: the Home index and the lists one dashboard build shows.
#include "varnel/overview/dashboard.h"

#include <algorithm>

#include "base/fs.h"
#include "base/format.h"
#include "base/text.h"
#include "varnel/app_state.h"
#include "varnel/store/dates.h"

namespace varnel {

namespace {

// The index and the running list both pick tasks by this test, so the cursor in home_running_of
// finds their entries in step.
bool task_open_running(const Task& task) {
    return !task.fields.running.empty() && !status_is_closed(task.fields.status);
}

// When the task's file was last modified: the time its read was stamped with, which holds
// while the snapshot holds its text (a later change is read again, with a new stamp), else
// asked of the disk. A project of 10,000 tasks has hundreds running, and a stat of each was a
// tenth of a change's cost. False when the file cannot be asked.
bool modified_ns(const Task& task, int64_t* out) {
    if (task.stamp.taken) {
        *out = task.stamp.mtime_ns;
        return true;
    }
    base::File_Info info;
    // A true answer from stat_path means failure here; the result is then left unwritten.
    if (base::stat_path(task.path, &info)) return false;
    *out = info.mtime_ns;
    return true;
}

}  // namespace

// Works from one project alone and lists its tasks in ascending order. A task whose time cannot be
// had is left out, and `made` tells a part with no entries from one never built.
Home_Part home_index_part(const Project& project) {
    Home_Part part;
    part.made = true;
    for (size_t t = 0; t < project.tasks.size(); t++) {
        int64_t mtime = 0;
        if (task_open_running(project.tasks[t]) && modified_ns(project.tasks[t], &mtime))
            part.modified.push_back({int64_t(t), mtime});
    }
    return part;
}

// Fills the index in one of three ways: joining ready parts, carrying over unchanged projects from
// the old index, or scanning every project. Each leaves the entries ascending by project, then
// task, which both the carry-over and the cursor in home_running_of depend on.
void home_index_build(Home* home, const App_State& app, const std::vector<Home_Part>* parts) {
    const Connections& connections = app.store.connections;
    const auto& projects = app.store.snapshot.projects;
    // Old entries are reused only when exactly one connections build has happened since this index
    // was made, because last_changed is then the whole difference. An index made at build 6 can
    // follow build 7, but at build 8 it is scanned anew. This must be worked out before the next
    // line overwrites the number.
    const bool follow = connections.built && !connections.last_fresh && home->connections_build != 0 &&
                        connections.builds == home->connections_build + 1;
    home->connections_build = connections.builds;
    std::vector<Home_Modified> before = std::move(home->modified);
    home->modified.clear();
    if (!follow && parts && parts->size() == projects.size() &&
        std::all_of(parts->begin(), parts->end(), [](const Home_Part& part) { return part.made; })) {
        for (size_t p = 0; p < projects.size(); p++)
            for (const auto& [task, mtime] : (*parts)[p].modified) home->modified.push_back({{int64_t(p), task}, mtime});
        return;
    }
    // Two cursors move forward only: `at` through the old index and `changed` through
    // last_changed, which must therefore be ascending. With three projects and last_changed
    // holding 1, projects 0 and 2 are copied and project 1 is scanned.
    size_t at = 0, changed = 0;
    for (size_t p = 0; p < projects.size(); p++) {
        const bool again = !follow || (changed < connections.last_changed.size() && connections.last_changed[changed] == p);
        if (follow && again) changed++;
        while (at < before.size() && before[at].task.project < int64_t(p)) at++;
        // A changed project's old entries are not copied; the skipping loop above passes over them
        // when the next project comes up.
        if (!again) {
            for (; at < before.size() && before[at].task.project == int64_t(p); at++) home->modified.push_back(before[at]);
            continue;
        }
        const auto& tasks = projects[p].tasks;
        for (size_t t = 0; t < tasks.size(); t++) {
            int64_t mtime = 0;
            if (task_open_running(tasks[t]) && modified_ns(tasks[t], &mtime))
                home->modified.push_back({{int64_t(p), int64_t(t)}, mtime});
        }
    }
}

// A setting below 1 means four hours, 14400 seconds; a setting of 2 gives 7200.
int64_t home_stale_seconds(int64_t stale_hours) { return stale_hours < 1 ? 4 * 3600 : stale_hours * 3600; }

std::vector<Home_Running> home_running(const App_State& app, int64_t now_ns) {
    return home_running_of(app, home_running_tasks(app), now_ns);
}

// Snapshot order, by project and then task, is part of the result: home_running_of walks the index
// alongside it.
std::vector<Task_Ref> home_running_tasks(const App_State& app) {
    std::vector<Task_Ref> out;
    const auto& projects = app.store.snapshot.projects;
    for (size_t p = 0; p < projects.size(); p++)
        for (size_t t = 0; t < projects[p].tasks.size(); t++)
            if (task_open_running(projects[p].tasks[t])) out.push_back({int64_t(p), int64_t(t)});
    return out;
}

// The refs must be valid in the current snapshot and ascending. Each row's `index` is its position
// in `tasks`, kept because the sort at the end moves the rows.
std::vector<Home_Running> home_running_of(const App_State& app, const std::vector<Task_Ref>& tasks, int64_t now_ns) {
    std::vector<Home_Running> out;
    out.reserve(tasks.size());
    const int64_t threshold = home_stale_seconds(app.settings.stale_hours) * 1000000000;
    // The index holds the running tasks in snapshot order, so one cursor walks it alongside.
    const std::vector<Home_Modified>& index = app.overview.home.modified;
    size_t at = 0;
    for (size_t i = 0; i < tasks.size(); i++) {
        const Task_Ref& ref = tasks[i];
        const Task& task = app.store.snapshot.projects[size_t(ref.project)].tasks[size_t(ref.task)];
        Home_Running r{.project = ref.project, .task = ref.task, .index = int64_t(i)};
        // Read as the card's elapsed text reads it.
        timestamp_parse(base::trim_space(task.fields.running), &r.start);
        while (at < index.size() && task_ref_less(index[at].task, ref)) at++;
        // A task without an index entry gets 0, so only its start time can count as its last
        // activity.
        const int64_t modified = at < index.size() && index[at].task == ref ? index[at].mtime_ns : 0;
        // The later of file change and start counts. A task started five hours ago whose file
        // changed two hours ago is quiet for two hours, so not stale at a four-hour threshold.
        // With both at 0, quiet and stale are left as they were.
        const int64_t last = std::max(modified, r.start);
        if (last != 0) {
            // A time ahead of now gives 0 instead of a negative quiet time.
            r.quiet = std::max<int64_t>(0, now_ns - last);
            r.stale = r.quiet >= threshold;
        }
        out.push_back(r);
    }
    // Stale tasks come first, the longest quiet leading; then the others by oldest start, with
    // unknown starts last. Two unknown starts compare as equal, so the stable sort keeps them in
    // snapshot order.
    std::stable_sort(out.begin(), out.end(), [](const Home_Running& a, const Home_Running& b) {
        if (a.stale != b.stale) return a.stale;
        if (a.stale) return a.quiet > b.quiet;
        if ((a.start != 0) != (b.start != 0)) return a.start != 0;
        return a.start != 0 && a.start < b.start;
    });
    return out;
}

std::vector<Home_Ready> home_ready(const App_State& app) {
    std::vector<Home_Ready> out;
    const auto& projects = app.store.snapshot.projects;
    for (size_t p = 0; p < projects.size(); p++) {
        Home_Ready ready{.project = int64_t(p), .tasks = {}};
        for (size_t t = 0; t < projects[p].tasks.size(); t++)
            if (projects[p].tasks[t].error.empty() &&
                task_can_start(app.store.connections, app.store, int64_t(p), int64_t(t)))
                ready.tasks.push_back(int64_t(t));
        // Projects with nothing ready are left out, so a position in the result is not a project
        // index; callers must use the `project` field.
        if (!ready.tasks.empty()) out.push_back(std::move(ready));
    }
    return out;
}

std::vector<Home_Day> home_recent(const App_State& app, std::string_view today) {
    std::vector<Home_Day> days;
    // Today counts as one of the days, hence the one less.
    const std::string since = date_add_days(today, -(home_recent_days - 1));
    // An empty `since` would sort before every date and let all dated tasks through.
    if (since.empty()) return days;
    std::vector<Home_Event> events;
    const auto& projects = app.store.snapshot.projects;
    for (size_t p = 0; p < projects.size(); p++) {
        for (size_t t = 0; t < projects[p].tasks.size(); t++) {
            const Task_Fields& f = projects[p].tasks[t].fields;
            std::string closed;
            // The first ten characters are compared as text, which follows time order only for
            // fixed-width dates with the year first.
            if ((f.status == "done" || f.status == "canceled") && f.finished.size() >= 10 &&
                f.finished.substr(0, 10) >= since) {
                closed = f.finished.substr(0, 10);
                events.push_back({int64_t(p), int64_t(t),
                                  f.status == "done" ? Home_Event_Kind::Finished : Home_Event_Kind::Canceled, closed,
                                  f.id});
            }
            // A task started and closed on the same day shows only its closing. `closed` stays
            // empty when the closing is not listed, so a recent start still appears.
            if (f.started.size() >= 10 && f.started.substr(0, 10) >= since && f.started.substr(0, 10) != closed)
                events.push_back({int64_t(p), int64_t(t), Home_Event_Kind::Started, std::string(f.started.substr(0, 10)), f.id});
        }
    }
    // Newest date first, then by kind in the enumeration's order, project and descending id. The
    // grouping below needs equal dates side by side.
    std::stable_sort(events.begin(), events.end(), [](const Home_Event& a, const Home_Event& b) {
        if (a.date != b.date) return a.date > b.date;
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.project != b.project) return a.project < b.project;
        return a.id > b.id;
    });
    for (Home_Event& e : events) {
        // The date is copied into the new day before the event itself is moved away.
        if (days.empty() || days.back().date != e.date) days.push_back({e.date, {}});
        days.back().events.push_back(std::move(e));
    }
    return days;
}

std::vector<Home_Project> home_projects(const App_State& app, const std::vector<Home_Running>& running,
                                        const std::vector<Home_Ready>& ready) {
    return home_projects_of(app, home_project_counts(app, ready), running);
}

std::vector<Home_Project> home_project_counts(const App_State& app, const std::vector<Home_Ready>& ready) {
    const auto& projects = app.store.snapshot.projects;
    // One row per project, empty ones included, so a project index is also its row index here and
    // in home_projects_of.
    std::vector<Home_Project> counts(projects.size());
    for (size_t p = 0; p < projects.size(); p++) {
        counts[p].project = int64_t(p);
        for (const Task& task : projects[p].tasks) {
            if (task.fields.status == "done")
                counts[p].done++;
            else if (task.fields.status != "canceled")
                counts[p].open++;
        }
    }
    for (const Home_Ready& r : ready) counts[size_t(r.project)].ready = int64_t(r.tasks.size());
    return counts;
}

// `counts` must hold a row for each project in snapshot order. It is taken by value, so the
// caller's own copy gains no running or stale numbers and can be passed again.
std::vector<Home_Project> home_projects_of(const App_State& app, std::vector<Home_Project> counts,
                                           const std::vector<Home_Running>& running) {
    const auto& projects = app.store.snapshot.projects;
    for (const Home_Running& r : running) {
        counts[size_t(r.project)].running++;
        if (r.stale) counts[size_t(r.project)].stale++;
    }
    // A project whose folders could not be read is listed with what was read, so that its row
    // can say so.
    std::vector<Home_Project> shown;
    // Rows are dropped only after the counting, since dropping them earlier would shift the
    // indexes used above.
    for (size_t p = 0; p < projects.size(); p++)
        if (!projects[p].tasks.empty() || !projects[p].error.empty()) shown.push_back(counts[p]);
    return shown;
}

std::string home_quiet_text(int64_t quiet_ns) {
    // Whole minutes, rounded down, so 59 seconds reads "<1m".
    const long long m = (long long)(quiet_ns / 60000000000);
    if (m < 1) return "<1m";
    if (m < 60) return base::format("%lldm", m);
    // 120 minutes read "2h" and 125 read "2h 5m".
    if (m < 1440) return m % 60 == 0 ? base::format("%lldh", m / 60) : base::format("%lldh %lldm", m / 60, m % 60);
    // From a day on the minutes are dropped but zero hours are kept: 1440 minutes read "1d 0h" and
    // 1530 read "1d 1h".
    return base::format("%lldd %lldh", m / 1440, (m / 60) % 24);
}

}  // namespace varnel
