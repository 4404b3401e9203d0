#!/usr/bin/env python3
"""Writes the demo projects that `varnel --demo` opens: a folder of software projects,
each with task files in docs/tasks, goal folders, an archive, documents and source files.

    python3 varnel/demo/demo_data.py --fixtures [--date YYYY-MM-DD]
    python3 varnel/demo/demo_data.py --out DIR [--date YYYY-MM-DD]

The same date always gives the same tree, byte for byte and with the same modification
times: every random choice comes from a source seeded with the date, and every file's
time is noon UTC of a date of its own (a task's last finished, started or created date).
The content itself lives in demo_projects.py; this file turns it into files.
"""

import argparse
import datetime as dt
import hashlib
import json
import os
import posixpath
import random
import re
import shutil
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # keep the checkout free of __pycache__ folders
import demo_projects  # noqa: E402

TASKS_FOLDER = "docs/tasks"
MARKER = ".varnel-demo"
HEADER_KEYS = ("id", "title", "status", "hardness", "area", "tags", "order", "blocked_by",
               "created", "started", "finished", "reason", "running", "branch")
CLOSED = ("done", "canceled")
WINDOW_DAYS = 56
STALE_DAYS = 2


class Demo_Error(Exception):
    pass


# ---- random source -------------------------------------------------------------------

class Dice:
    """Uniform choices built on random() alone, whose sequence is fixed for a seed."""

    def __init__(self, day: dt.date):
        digest = hashlib.sha256(("varnel-demo " + day.isoformat()).encode()).digest()
        self.rng = random.Random(int.from_bytes(digest[:8], "big"))

    def between(self, low: int, high: int) -> int:
        if high <= low:
            return low
        return low + min(int(self.rng.random() * (high - low + 1)), high - low)

    def chance(self, p: float) -> bool:
        return self.rng.random() < p


# ---- dates ---------------------------------------------------------------------------

class Clock:
    def __init__(self, today: dt.date):
        self.today = today
        self.first = today - dt.timedelta(days=WINDOW_DAYS)

    def ago(self, days: int) -> dt.date:
        return self.today - dt.timedelta(days=days)

    def clamp(self, day: dt.date) -> dt.date:
        return min(max(day, self.first), self.today)


def noon_utc(day: dt.date) -> int:
    return int(dt.datetime(day.year, day.month, day.day, 12, tzinfo=dt.timezone.utc).timestamp())


def plus(day: dt.date, days: int) -> dt.date:
    return day + dt.timedelta(days=days)


# ---- the task records ------------------------------------------------------------------

class Item:
    """One task of a project as it will be written: its content entry plus what generation adds."""

    def __init__(self, entry: dict, project: str, archived: bool, goal_folder: str | None):
        self.entry = entry
        self.project = project
        self.archived = archived
        self.goal_folder = goal_folder   # the goal folder the task sits in
        self.is_goal = bool(entry.get("members"))
        self.id = 0
        self.created = self.started = self.finished = None
        self.path = ""                   # relative to the project folder

    @property
    def slug(self) -> str:
        return self.entry["slug"]

    @property
    def status(self) -> str:
        return self.entry["status"]

    def folder(self) -> str:
        parts = [TASKS_FOLDER] + (["archive"] if self.archived else []) + [self.goal_folder or ""]
        return "/".join(p for p in parts if p)

    def file_name(self) -> str:
        if self.is_goal:
            return self.entry["folder"] + ".md"
        return "%04d-%s.md" % (self.id, self.slug)

    def last_date(self) -> dt.date:
        return self.finished or self.started or self.created


def collect(project: dict) -> list[Item]:
    """Every task of a project, goals and their members included, in content order."""
    items = []
    for archived, entries in ((False, project["tasks"]), (True, project.get("archive", []))):
        for entry in entries:
            goal = Item(entry, project["name"], archived, None)
            for member in entry.get("members", []):
                items.append(Item(member, project["name"], archived, entry["folder"]))
            items.append(goal)
    seen = set()
    for item in items:
        if item.slug in seen:
            raise Demo_Error("%s: the slug %s is used twice" % (project["name"], item.slug))
        seen.add(item.slug)
    return items


# ---- dates per status ----------------------------------------------------------------

def draw_dates(item: Item, clock: Clock, dice: Dice) -> None:
    status = item.status
    if item.archived:
        created = clock.ago(dice.between(46, WINDOW_DAYS))
        started = plus(created, dice.between(0, 3))
        item.created = created
        item.started = started if status == "done" or dice.chance(0.5) else None
        item.finished = plus(item.started or created, dice.between(1, 6))
        return
    if status == "proposed":
        item.created = clock.ago(dice.between(1, WINDOW_DAYS - 1))
    elif status == "ready":
        item.created = clock.ago(dice.between(1, 50))
    elif status in CLOSED:
        item.created = clock.ago(dice.between(6, WINDOW_DAYS - 1))
        worked = status == "done" or dice.chance(0.4)
        item.started = plus(item.created, dice.between(0, 5)) if worked else None
        item.finished = plus(item.started or item.created, dice.between(0 if worked else 1, 9))
    else:  # in-progress, review and any other open status that has begun
        item.created = clock.ago(dice.between(4, 44))
        item.started = plus(item.created, dice.between(0, 8))


def fit_after_blockers(item: Item, blockers: list[Item], clock: Clock) -> None:
    """A task is written after the tasks it waits on, and work on it begins only once
    its closed blockers have finished."""
    if blockers:
        item.created = max([item.created] + [b.created for b in blockers])
    if item.started:
        ends = [b.finished for b in blockers if b.finished and b.status in CLOSED]
        item.started = clock.clamp(max([item.started, item.created] + ends))
        if item.entry.get("running") and item.entry.get("stale"):
            item.started = max(item.created, min(item.started, clock.ago(STALE_DAYS)))
    if item.finished:
        item.finished = clock.clamp(max(item.finished, item.started or item.created))


def goal_dates(goal: Item, members: list[Item], clock: Clock) -> None:
    goal.created = clock.clamp(plus(min(m.created for m in members), -1))
    begun = [m.started for m in members if m.started]
    if goal.status != "proposed" and goal.status != "ready" and begun:
        goal.started = min(begun)
    if goal.status in CLOSED:
        goal.finished = max(m.finished or m.created for m in members)


def assign_dates(items: list[Item], by_slug: dict, clock: Clock, dice: Dice) -> None:
    for item in items:
        if not item.is_goal:
            draw_dates(item, clock, dice)
    # Blockers first: a task's start depends on its blockers' finish.
    placed, pending = set(), [i for i in items if not i.is_goal]
    while pending:
        progress = []
        for item in pending:
            refs = [by_slug[s] for s in item.entry.get("blocked_by", []) if s in by_slug]
            if all(r.slug in placed or r.is_goal for r in refs):
                fit_after_blockers(item, refs, clock)
                placed.add(item.slug)
                progress.append(item)
        if not progress:
            raise Demo_Error("blocked_by forms a cycle among " + ", ".join(i.slug for i in pending))
        pending = [i for i in pending if i not in progress]
    for goal in (i for i in items if i.is_goal):
        members = [by_slug[m["slug"]] for m in goal.entry["members"]]
        goal_dates(goal, members, clock)


def assign_ids(items: list[Item], gaps: list[int]) -> int:
    """Ids follow creation; the numbers in gaps belong to tasks deleted long ago."""
    ordered = sorted(range(len(items)), key=lambda k: (items[k].created, k))
    next_id = 1
    for k in ordered:
        while next_id in gaps:
            next_id += 1
        items[k].id = next_id
        next_id += 1
    for item in items:
        item.path = item.folder() + "/" + item.file_name()
    return max([next_id] + [g + 1 for g in gaps])


# ---- bodies --------------------------------------------------------------------------

PLACEHOLDER = re.compile(r"⟦([a-zA-Z]):([^⟧|]*)(?:\|([^⟧]*))?⟧")


class Body_Context:
    def __init__(self, project: dict, by_slug: dict, files: dict, gaps: list[int]):
        self.project = project
        self.by_slug = by_slug
        self.files = files       # project-relative path -> text
        self.gaps = gaps

    def task(self, slug: str, where: Item) -> Item:
        target = self.by_slug.get(slug)
        if target is None:
            raise Demo_Error("%s: %s names the unknown task %s" % (self.project["name"], where.slug, slug))
        return target

    def file(self, path: str, where: Item) -> str:
        if path not in self.files:
            raise Demo_Error("%s: %s names the missing file %s" % (self.project["name"], where.slug, path))
        return self.files[path]


def line_of(text: str, needle: str, path: str) -> int:
    for number, line in enumerate(text.split("\n"), 1):
        if needle in line:
            return number
    raise Demo_Error("%s has no line with %r" % (path, needle))


def expand(text: str, item: Item, ctx: Body_Context) -> str:
    """Turns the content's placeholders into Markdown links and inline code:
    ⟦t:slug|text⟧ a link to a task, ⟦n:slug⟧ a task's id, ⟦g:⟧ the id of a deleted task,
    ⟦d:path|text⟧ a link to a document or file, ⟦c:path:needle⟧ inline code naming the
    line of path that holds needle (⟦c:path⟧ the path alone)."""
    here = item.folder()

    def replace(match: re.Match) -> str:
        kind, arg, label = match.group(1), match.group(2), match.group(3)
        if kind == "t":
            target = ctx.task(arg, item)
            link = posixpath.relpath(target.path, here)
            return "[%s](%s)" % (label or target.entry.get("title") or target.slug, link)
        if kind == "n":
            return str(ctx.task(arg, item).id)
        if kind == "g":
            return str(ctx.gaps[0])
        if kind == "d":
            ctx.file(arg, item)
            return "[%s](%s)" % (label or arg, posixpath.relpath(arg, here))
        if kind == "c":
            path, _, needle = arg.partition(":")
            text = ctx.file(path, item)
            return "`%s:%d`" % (path, line_of(text, needle, path)) if needle else "`%s`" % path
        raise Demo_Error("%s: unknown placeholder kind %s" % (item.slug, kind))

    return PLACEHOLDER.sub(replace, text)


def tick_steps(text: str, status: str) -> str:
    """Checks the task items that a task in this status has got through."""
    lines = text.split("\n")
    boxes, fence = [], False
    for k, line in enumerate(lines):
        if line.lstrip().startswith("```"):
            fence = not fence
        elif not fence and line.lstrip().startswith("- [ ] "):
            boxes.append(k)
    if status == "done":
        done = len(boxes)
    elif status == "review":
        done = max(len(boxes) - 1, 0)
    elif status in ("in-progress",):
        done = (len(boxes) + 1) // 2
    elif status == "canceled":
        done = len(boxes) // 3
    else:
        done = 0
    for k in boxes[:done]:
        lines[k] = lines[k].replace("- [ ] ", "- [x] ", 1)
    return "\n".join(lines)


def body_of(item: Item, ctx: Body_Context) -> str:
    text = item.entry.get("body", "").strip("\n")
    text = tick_steps(expand(text, item, ctx), item.status)
    return text + "\n" if text else ""


# ---- headers -------------------------------------------------------------------------

def header_of(item: Item, by_slug: dict, gaps: list[int]) -> str:
    entry = item.entry
    blockers = []
    for ref in entry.get("blocked_by", []):
        if ref == "#gap":
            blockers.append(gaps[0])
        elif ref in by_slug:
            blockers.append(by_slug[ref].id)
        else:
            raise Demo_Error("%s: blocked_by names the unknown task %s" % (item.slug, ref))
    values = {
        "id": item.id,
        "title": entry.get("title"),
        "status": entry["status"],
        "hardness": entry.get("hardness"),
        "area": entry.get("area"),
        "tags": list(entry.get("tags", [])),
        "order": entry.get("order"),
        "blocked_by": blockers,
        "created": item.created and item.created.isoformat(),
        "started": item.started and item.started.isoformat(),
        "finished": item.finished and item.finished.isoformat(),
        "reason": entry.get("reason"),
        "running": entry.get("running"),
        "branch": entry.get("branch"),
    }
    header = {k: values[k] for k in HEADER_KEYS if values[k] not in (None, "", [])}
    for key, value in entry.get("extra", {}).items():
        header[key] = value
    return json.dumps(header, indent=2, ensure_ascii=False)


def task_text(item: Item, ctx: Body_Context) -> str:
    body = body_of(item, ctx)
    return "---\n" + header_of(item, ctx.by_slug, ctx.gaps) + "\n---\n" + ("\n" + body if body else "")


# ---- one project -----------------------------------------------------------------------

def check_entry(item: Item) -> None:
    entry = item.entry
    if entry["status"] == "canceled" and not entry.get("reason"):
        raise Demo_Error("%s is canceled without a reason" % item.slug)
    if entry.get("running") and (entry["status"] in CLOSED or not entry.get("branch")):
        raise Demo_Error("%s runs but is closed or has no branch" % item.slug)
    if item.archived and entry["status"] not in CLOSED:
        raise Demo_Error("%s is archived but open" % item.slug)


def build_project(project: dict, clock: Clock, dice: Dice) -> dict:
    """Gives path -> (bytes, mtime) for one project, paths relative to the demo root."""
    name = project["name"]
    items = collect(project)
    by_slug = {i.slug: i for i in items}
    gaps = list(project.get("gaps", []))
    for item in items:
        check_entry(item)
    assign_dates(items, by_slug, clock, dice)
    next_id = assign_ids(items, gaps)

    files = {}
    texts = {}
    for path, text in sorted(project["files"].items()):
        texts[path] = text
        files[path] = (text, noon_utc(clock.ago(dice.between(3, WINDOW_DAYS))))
    ctx = Body_Context(project, by_slug, texts, gaps)

    for item in items:
        stamp = noon_utc(item.last_date())
        if item.entry.get("running"):
            stamp = noon_utc(clock.ago(STALE_DAYS) if item.entry.get("stale") else clock.today)
        files[item.path] = (task_text(item, ctx), stamp)
        for attach_name, attach_text in sorted(item.entry.get("attachments", {}).items()):
            stem = item.file_name()[:-3]
            files["%s/%s/%s" % (item.folder(), stem, attach_name)] = (attach_text, stamp)

    index = project.get("index")
    if index is not None:
        record = {"next_id": next_id}
        if "statuses" in index:
            record["statuses"] = list(index["statuses"])
        last_created = max(i.created for i in items)
        files[TASKS_FOLDER + "/tasks.json"] = (json.dumps(record, indent=2) + "\n", noon_utc(last_created))

    return {name + "/" + path: (text.encode("utf-8"), stamp) for path, (text, stamp) in files.items()}


def build_tree(today: dt.date) -> dict:
    clock, dice = Clock(today), Dice(today)
    tree = {MARKER: (b"Demo projects written by varnel/demo/demo_data.py; safe to delete.\n",
                     noon_utc(today))}
    names = set()
    for project in demo_projects.PROJECTS:
        if project["name"] in names:
            raise Demo_Error("two projects are named " + project["name"])
        names.add(project["name"])
        tree.update(build_project(project, clock, dice))
    return tree


# ---- writing ---------------------------------------------------------------------------

def replaceable(out: Path) -> None:
    """The output folder may be replaced only when it is missing, empty or ours."""
    if out.is_symlink():
        raise Demo_Error("%s is a symbolic link; not replacing it" % out)
    if not out.exists():
        return
    if not out.is_dir():
        raise Demo_Error("%s exists and is not a folder; not replacing it" % out)
    marker = out / MARKER
    if any(out.iterdir()) and not (marker.is_file() and not marker.is_symlink()):
        raise Demo_Error("%s holds files that this script did not write; not replacing it" % out)


def write_tree(tree: dict, folder: Path) -> None:
    stamps = {}
    for rel in sorted(tree):
        data, stamp = tree[rel]
        path = folder / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o644)
        os.utime(path, (stamp, stamp))
        parent = posixpath.dirname(rel)
        while True:
            stamps[parent] = max(stamps.get(parent, 0), stamp)
            if not parent:
                break
            parent = posixpath.dirname(parent)
    # A folder carries the time of its newest file; deepest folders first.
    for rel in sorted(stamps, key=lambda p: (-p.count("/") - (1 if p else 0), p)):
        path = folder / rel if rel else folder
        os.chmod(path, 0o755)
        os.utime(path, (stamps[rel], stamps[rel]))


def install(tree: dict, out: Path) -> None:
    """Writes the tree beside out, then swaps it in, so out is never half written."""
    replaceable(out)
    out.parent.mkdir(parents=True, exist_ok=True)
    fresh = Path(tempfile.mkdtemp(prefix=".demo-new-", dir=out.parent))
    old = None
    try:
        write_tree(tree, fresh)
        if out.exists():
            old = Path(tempfile.mkdtemp(prefix=".demo-old-", dir=out.parent))
            os.rename(out, old / "tree")
        os.rename(fresh, out)
        fresh = None
        stamp = tree[MARKER][1]
        newest = max(s for _, s in tree.values())
        os.utime(out, (max(stamp, newest), max(stamp, newest)))
    finally:
        if fresh is not None:
            shutil.rmtree(fresh, ignore_errors=True)
        if old is not None:
            shutil.rmtree(old, ignore_errors=True)


def checkout_root() -> Path:
    root = Path(__file__).resolve().parent.parent.parent
    if not (root / "project.json").is_file():
        raise Demo_Error("%s does not look like the Varnel checkout (no project.json)" % root)
    return root


def parse_date(text: str) -> dt.date:
    try:
        if not re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", text):
            raise ValueError
        return dt.date.fromisoformat(text)
    except ValueError:
        raise argparse.ArgumentTypeError("not a date of the form YYYY-MM-DD: %r" % text) from None


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description="Write Varnel's demo projects.")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--fixtures", action="store_true", help="write demo/fixtures in the checkout")
    where.add_argument("--out", metavar="DIR", help="write the projects into DIR instead")
    parser.add_argument("--date", type=parse_date, default=None,
                        help="the day the demo is set on (default: today's local date)")
    args = parser.parse_args(argv)
    today = args.date or dt.date.today()
    try:
        out = checkout_root() / "demo" / "fixtures" if args.fixtures else Path(args.out).absolute()
        tree = build_tree(today)
        install(tree, out)
    except (Demo_Error, OSError) as error:
        print("demo_data: %s" % error, file=sys.stderr)
        return 1
    tasks = sum(1 for p in tree if p.endswith(".md") and "/docs/tasks/" in p)
    print("Wrote %d task files in %d projects to %s (as of %s)"
          % (tasks, len(demo_projects.PROJECTS), out, today.isoformat()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
