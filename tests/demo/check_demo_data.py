#!/usr/bin/env python3
"""Checks the demo projects generator: the same date gives the same tree, it never
replaces a folder it did not write, and what it writes is a valid and varied set of
projects (statuses, goals, archive, blockers, links, dates, headers).

    check_demo_data.py same|safety|content GENERATOR
"""

import datetime as dt
import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

HEADER_KEYS = ["id", "title", "status", "hardness", "area", "tags", "order", "blocked_by",
               "created", "started", "finished", "reason", "running", "branch"]
DEFAULT_STATUSES = ["proposed", "ready", "in-progress", "done", "canceled"]
CLOSED = ("done", "canceled")
# A leap day, a window across a year's end, and an ordinary day.
DATES = ["2024-02-29", "2025-01-20", "2025-06-11"]


def generate(generator: str, out: Path, date: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, generator, "--out", str(out), "--date", date],
                          capture_output=True, text=True)


def generate_ok(generator: str, out: Path, date: str) -> None:
    result = generate(generator, out, date)
    if result.returncode != 0:
        raise SystemExit("generator failed for %s:\n%s" % (date, result.stderr))


def snapshot(root: Path) -> dict:
    """Every entry below root with its kind, mode, modification time and content."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = Path(folder) / name
            info = path.lstat()
            data = path.read_bytes() if path.is_file() else None
            entries[str(path.relative_to(root))] = (info.st_mode, info.st_mtime_ns, data)
    info = root.lstat()
    entries["."] = (info.st_mode, info.st_mtime_ns, None)
    return entries


def differences(a: dict, b: dict) -> list[str]:
    out = ["only in one tree: " + p for p in sorted(set(a) ^ set(b))]
    for path in sorted(set(a) & set(b)):
        for what, x, y in zip(("mode", "mtime", "content"), a[path], b[path]):
            if x != y:
                out.append("%s differs: %s" % (what, path))
    return out


# ---- same: one date, one tree ----------------------------------------------------------

def check_same(generator: str) -> list[str]:
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        first, second = Path(tmp, "first"), Path(tmp, "second")
        generate_ok(generator, first, DATES[1])
        generate_ok(generator, second, DATES[1])
        problems += differences(snapshot(first), snapshot(second))
        # Writing over an earlier tree of another date gives the same tree again.
        generate_ok(generator, first, DATES[0])
        generate_ok(generator, first, DATES[1])
        problems += ["after a rewrite, " + p for p in differences(snapshot(first), snapshot(second))]
        other = Path(tmp, "other")
        generate_ok(generator, other, DATES[2])
        if not differences(snapshot(first), snapshot(other)):
            problems.append("two dates gave the same tree")
        leftovers = sorted(p.name for p in Path(tmp).iterdir() if p.name.startswith("."))
        if leftovers:
            problems.append("temporary folders left behind: %s" % leftovers)
    return problems


# ---- safety: never replace what it did not write ---------------------------------------

def check_safety(generator: str) -> list[str]:
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        foreign = Path(tmp, "foreign")
        foreign.mkdir()
        (foreign / "keep.txt").write_text("mine\n")
        link = Path(tmp, "link")
        link.symlink_to(foreign)
        plain_file = Path(tmp, "file")
        plain_file.write_text("a file\n")
        for target in (foreign, link, plain_file):
            if generate(generator, target, DATES[0]).returncode == 0:
                problems.append("wrote over %s" % target.name)
        if (foreign / "keep.txt").read_text() != "mine\n" or len(list(foreign.iterdir())) != 1:
            problems.append("a foreign folder was changed")
        if not link.is_symlink() or plain_file.read_text() != "a file\n":
            problems.append("a link or a file was replaced")
        empty = Path(tmp, "empty")
        empty.mkdir()
        if generate(generator, empty, DATES[0]).returncode != 0:
            problems.append("refused an empty folder")
        for bad in ("2024-2-29", "2024-02-30", "yesterday"):
            result = subprocess.run([sys.executable, generator, "--out", str(Path(tmp, "bad")),
                                     "--date", bad], capture_output=True, text=True)
            if result.returncode == 0 or Path(tmp, "bad").exists():
                problems.append("accepted the date %r" % bad)
    return problems


# ---- content ---------------------------------------------------------------------------

class Task:
    def __init__(self, project: str, path: Path, tasks_folder: Path, archived: bool):
        self.project, self.path, self.archived = project, path, archived
        self.rel = path.relative_to(tasks_folder)
        self.text = path.read_text(encoding="utf-8")
        self.pairs, self.header_text, self.body = [], "", ""
        match = re.match(r"---\n(.*?\n)---\n", self.text, re.S)
        if match:
            self.header_text = match.group(1)
            self.body = self.text[match.end():]
        self.fields = {}

    @property
    def name(self) -> str:
        return self.path.name


def parse_header(task: Task, problems: list[str]) -> None:
    where = "%s/%s" % (task.project, task.rel)
    if not task.header_text:
        problems.append("%s: no --- header" % where)
        return
    try:
        task.pairs = json.loads(task.header_text, object_pairs_hook=lambda pairs: pairs)
    except ValueError as error:
        problems.append("%s: header is not JSON (%s)" % (where, error))
        return
    keys = [k for k, _ in task.pairs]
    task.fields = dict(task.pairs)
    known = [k for k in keys if k in HEADER_KEYS]
    unknown = [k for k in keys if k not in HEADER_KEYS]
    if len(set(keys)) != len(keys):
        problems.append("%s: a key appears twice" % where)
    if known != [k for k in HEADER_KEYS if k in known] or keys != known + unknown:
        problems.append("%s: keys out of order: %s" % (where, keys))
    if json.dumps(task.fields, indent=2, ensure_ascii=False) + "\n" != task.header_text:
        problems.append("%s: header is not written with two-space indentation" % where)
    for key, value in task.pairs:
        if value in ("", [], None):
            problems.append("%s: empty %s" % (where, key))
    types = {"id": int, "order": int, "tags": list, "blocked_by": list}
    for key in HEADER_KEYS:
        if key in task.fields and not isinstance(task.fields[key], types.get(key, str)):
            problems.append("%s: %s has the wrong type" % (where, key))
    if any(not isinstance(i, int) for i in task.fields.get("blocked_by", [])):
        problems.append("%s: blocked_by holds a non-integer" % where)


def read_project(folder: Path) -> tuple[list[Task], list[Task], dict | None, list[Path]]:
    tasks_folder = folder / "docs" / "tasks"
    live, archived, goals = [], [], []
    index = None
    for entry in sorted(tasks_folder.iterdir()):
        if entry.name == "tasks.json":
            index = json.loads(entry.read_text())
        elif entry.is_file() and entry.name.endswith(".md"):
            live.append(Task(folder.name, entry, tasks_folder, False))
        elif entry.is_dir() and entry.name[0].isdigit():
            goals.append(entry)
            live += [Task(folder.name, p, tasks_folder, False) for p in sorted(entry.glob("*.md"))]
    archive = tasks_folder / "archive"
    if archive.is_dir():
        for entry in sorted(archive.iterdir()):
            if entry.is_file() and entry.name.endswith(".md"):
                archived.append(Task(folder.name, entry, tasks_folder, True))
            elif entry.is_dir() and entry.name[0].isdigit():
                archived += [Task(folder.name, p, tasks_folder, True) for p in sorted(entry.glob("*.md"))]
    return live, archived, index, goals


def outside_code(body: str) -> str:
    return re.sub(r"^```.*?^```[ \t]*$", "", body, flags=re.S | re.M)


def check_links(task: Task, root: Path, problems: list[str], seen: dict) -> None:
    where = "%s/%s" % (task.project, task.rel)
    prose = outside_code(task.body)
    for target in re.findall(r"\]\(([^)\s]+)\)", prose):
        if "://" in target or target.startswith(("#", "mailto:")):
            continue
        resolved = (task.path.parent / target.split("#")[0]).resolve()
        if not resolved.is_file():
            problems.append("%s: the link %s leads nowhere" % (where, target))
            continue
        rel = resolved.relative_to(root.resolve())
        if "docs/tasks" in str(rel.parent):
            seen["task link"] += 1
            if "/archive" in str(rel.parent):
                seen["archived task link"] += 1
        elif rel.suffix == ".md":
            seen["document link"] += 1
        else:
            seen["file link"] += 1
    for code in re.findall(r"`([^`\n]+)`", prose):
        match = re.fullmatch(r"([\w.+@-]+(?:/[\w.+@-]+)+\.\w{1,10})(?::(\d+))?", code)
        if not match:
            continue
        path = root / match.group(1)
        if not path.is_file():
            problems.append("%s: inline code names the missing file %s" % (where, code))
            continue
        seen["inline file"] += 1
        if match.group(2):
            seen["line reference"] += 1
            lines = path.read_text(encoding="utf-8").count("\n")
            if not 1 <= int(match.group(2)) <= lines:
                problems.append("%s: %s points past the end of the file" % (where, code))


def check_dates(task: Task, today: dt.date, problems: list[str]) -> None:
    where = "%s/%s" % (task.project, task.rel)
    f = task.fields
    status = f.get("status", "")
    days = {}
    for key in ("created", "started", "finished"):
        if key in f:
            try:
                days[key] = dt.date.fromisoformat(f[key])
            except ValueError:
                problems.append("%s: %s is not a date" % (where, key))
                return
            if not today - dt.timedelta(days=56) <= days[key] <= today:
                problems.append("%s: %s lies outside the eight weeks" % (where, key))
    wanted = {"proposed": ("created",), "ready": ("created",), "in-progress": ("created", "started"),
              "review": ("created", "started"), "done": ("created", "started", "finished")}
    if status == "canceled":
        if "finished" not in days or "reason" not in f:
            problems.append("%s: canceled without finished date or reason" % where)
    elif tuple(k for k in ("created", "started", "finished") if k in days) != wanted.get(status):
        problems.append("%s: dates %s do not fit the status %s" % (where, sorted(days), status))
    if "reason" in f and status != "canceled":
        problems.append("%s: a reason on a task that is not canceled" % where)
    order = [days[k] for k in ("created", "started", "finished") if k in days]
    if order != sorted(order):
        problems.append("%s: dates out of order" % where)
    if "running" in f and (status in CLOSED or "branch" not in f):
        problems.append("%s: running while closed or without a branch" % where)
    if task.archived and (status not in CLOSED or (today - days.get("finished", today)).days < 31):
        problems.append("%s: archived but open or finished less than 31 days ago" % where)
    if status == "done" and "- [ ] " in task.body or status in ("proposed", "ready") and "- [x] " in task.body:
        problems.append("%s: task items do not match the status" % where)
    noon = lambda d: dt.datetime(d.year, d.month, d.day, 12, tzinfo=dt.timezone.utc).timestamp()
    last = days.get("finished") or days.get("started") or days.get("created")
    expected = {noon(last)}
    if "running" in f:
        expected = {noon(today), noon(today - dt.timedelta(days=2))}
    if last and task.path.stat().st_mtime not in expected:
        problems.append("%s: modification time does not follow its dates" % where)


def check_tree(root: Path, today: dt.date) -> list[str]:
    problems = []
    seen = {k: 0 for k in ("task link", "archived task link", "document link", "file link",
                           "inline file", "line reference")}
    projects = sorted(p for p in root.iterdir() if p.is_dir())
    if not 5 <= len(projects) <= 6:
        problems.append("%d projects" % len(projects))
    all_tasks, statuses_used, blocker_kinds = [], set(), set()
    custom_indexes = plain_indexes = no_index = 0
    companion = goal_pairs = 0
    for folder in projects:
        live, archived, index, goals = read_project(folder)
        tasks = live + archived
        all_tasks += tasks
        for task in tasks:
            parse_header(task, problems)
            if task.fields:
                check_dates(task, today, problems)
            check_links(task, folder, problems, seen)
        ids = [t.fields.get("id") for t in tasks if t.fields]
        if len(ids) != len(set(ids)):
            problems.append("%s: ids are not unique" % folder.name)
        for task in tasks:
            members = task.path.parent / task.name[:-3]
            if members.is_dir() and task.name[0].isdigit():
                # A goal file: named after the goal folder beside it, not after its id.
                goal_pairs += not task.archived and any(members.glob("*.md"))
                continue
            match = re.fullmatch(r"(\d{4})-[a-z0-9]+(?:-[a-z0-9]+)*\.md", task.name)
            if not match or int(match.group(1)) != task.fields.get("id"):
                problems.append("%s/%s: the file name does not match %%04d-slug.md" % (folder.name, task.rel))
        for entry in (folder / "docs/tasks/archive").glob("*"):
            if entry.is_dir() and (entry.parent / (entry.name + ".md")).is_file():
                if any(not p.name.endswith(".md") for p in entry.iterdir()):
                    companion += 1
        statuses = DEFAULT_STATUSES
        if index is None:
            no_index += 1
        else:
            if not isinstance(index.get("next_id"), int) or index["next_id"] <= max(ids):
                problems.append("%s: next_id is not above every id" % folder.name)
            if "statuses" in index:
                statuses = index["statuses"]
                custom_indexes += statuses != DEFAULT_STATUSES
            else:
                plain_indexes += set(index) == {"next_id"}
        by_id = {t.fields.get("id"): t for t in live}
        archived_ids = {t.fields.get("id") for t in archived}
        for task in live:
            status = task.fields.get("status")
            statuses_used.add(status)
            if status not in statuses:
                problems.append("%s/%s: status %s is not one of the project's" % (folder.name, task.rel, status))
            for ref in task.fields.get("blocked_by", []):
                if ref in by_id:
                    blocker_kinds.add("done" if by_id[ref].fields.get("status") == "done" else
                                      "open" if by_id[ref].fields.get("status") not in CLOSED else "closed")
                elif ref in archived_ids:
                    blocker_kinds.add("archived")
                else:
                    blocker_kinds.add("missing")
    live_tasks = [t for t in all_tasks if not t.archived]
    facts = {
        "about 150 tasks": 140 <= len(all_tasks) <= 170,
        "every default status": set(DEFAULT_STATUSES) <= statuses_used,
        "a tasks.json with its own statuses": custom_indexes == 1,
        "a tasks.json with only next_id": plain_indexes >= 1,
        "a project without tasks.json": no_index >= 1,
        "a goal folder beside its goal file": goal_pairs >= 1,
        "an archive": any(t.archived for t in all_tasks),
        "an archived task with a folder holding an attachment": companion >= 1,
        "a done blocker": "done" in blocker_kinds,
        "an open blocker": "open" in blocker_kinds,
        "a missing blocker id": "missing" in blocker_kinds,
        "an archived blocker": "archived" in blocker_kinds,
        "a running task with a branch": any("running" in t.fields and "branch" in t.fields for t in live_tasks),
        "a task without title": any(t.fields and "title" not in t.fields for t in live_tasks),
        "a task without hardness": any(t.fields and "hardness" not in t.fields for t in live_tasks),
        "every hardness": {"easy", "medium", "hard"} <= {t.fields.get("hardness") for t in live_tasks},
        "a header with an unknown key": any(set(t.fields) - set(HEADER_KEYS) for t in live_tasks),
        "order values": sum("order" in t.fields for t in live_tasks) >= 3,
        "areas and tags": len({t.fields.get("area") for t in live_tasks}) >= 10
                          and sum(bool(t.fields.get("tags")) for t in live_tasks) >= 100,
    }
    facts.update({"a " + kind: count >= 1 for kind, count in seen.items()})
    bodies = "\n".join(t.body for t in live_tasks)
    constructs = {"heading": r"(?m)^#{1,6} \S", "open task item": r"(?m)^- \[ \] ",
                  "done task item": r"(?m)^- \[x\] ", "numbered list": r"(?m)^\d+\. ",
                  "table": r"(?m)^\|---", "fenced code with an info string": r"(?m)^```\w+",
                  "block quote": r"(?m)^> ", "emphasis": r"(?<![*\w])\*[^*\s][^*\n]*\*(?!\*)",
                  "strong emphasis": r"\*\*[^*\n]+\*\*", "inline code": r"`[^`\n]+`"}
    facts.update({"bodies with " + name: re.search(rx, bodies) is not None
                  for name, rx in constructs.items()})
    problems += ["missing: " + fact for fact, ok in facts.items() if not ok]
    return problems


def check_content(generator: str) -> list[str]:
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        for date in DATES:
            out = Path(tmp, date)
            generate_ok(generator, out, date)
            problems += ["%s: %s" % (date, p) for p in check_tree(out, dt.date.fromisoformat(date))]
    return problems


def main() -> int:
    checks = {"same": check_same, "safety": check_safety, "content": check_content}
    if len(sys.argv) != 3 or sys.argv[1] not in checks:
        print(__doc__, file=sys.stderr)
        return 2
    problems = checks[sys.argv[1]](sys.argv[2])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
