#!/usr/bin/env python3
"""Writes a large workspace for measuring the task store: a folder of projects with 100 task
files each (or as many as --per-project says), about 2.4 KB a file, a tenth of them archived.

    python3 varnel/demo/scale_tree.py --tasks 10000 --out DIR
    python3 varnel/demo/scale_tree.py --tasks 10000 --per-project 10000 --out DIR   # one project

DIR must not exist yet or be empty. Each project of 100 has docs/tasks with "tasks.json", 80
top-level tasks, a goal file with its folder of 9 members, and an archive of 10 closed tasks
(half of them in a digit-first sub-folder), plus a README and two documents that every body
links to; a larger project has as many more top-level tasks, and a tenth of it archived.
Bodies read like the ones agents write: a heading, prose, links to neighbouring tasks and
documents, a checklist naming source files in inline code and a fenced block; a fifth of the
tasks block on the task before them. The same arguments always give the same tree, byte for
byte (the modification times are whatever the disk gives).

`store_bench DIR` and `varnel` with DIR as its discovery root are what it is for.
"""

import argparse
import json
import os
import random
import sys

TASKS_PER_PROJECT = 100
ARCHIVED_PER_PROJECT = 10
GOAL_MEMBERS = 9
FILE_BYTES = 2400
STATUSES = ("proposed", "ready", "in-progress", "done", "canceled", "ready")
HARDNESS = ("easy", "medium", "hard")
AREAS = ("ui", "store", "net", "docs", "build")
WORDS = ("parser", "retry", "budget", "cache", "window", "render", "queue", "schema", "token",
         "latency", "batch", "index", "export", "theme", "layout", "sync", "module", "field")


def task_name(i: int) -> str:
    return "%04d-task-number-%d.md" % (i, i)


def header(project: int, i: int, status: str, blocked: list[int]) -> dict:
    h = {
        "id": i,
        "title": "Task %d of the %s work in project %d" % (i, AREAS[i % len(AREAS)], project),
        "status": status,
        "hardness": HARDNESS[i % 3],
        "area": AREAS[i % len(AREAS)],
        "tags": ["t%d" % (i % 7), "common"],
        "order": (i * 7) % 13,
        "blocked_by": blocked,
        "created": "2026-%02d-%02d" % (1 + i % 9, 10 + i % 10),
    }
    if status in ("in-progress", "done", "canceled"):
        h["started"] = "2026-10-%02d" % (1 + i % 28)
    if status in ("done", "canceled"):
        h["finished"] = "2026-11-%02d" % (1 + i % 28)
    if status == "canceled":
        h["reason"] = "superseded"
    if status == "in-progress" and i % 4 == 0:
        h["running"] = "2026-12-01T10:00:00Z"
        h["branch"] = "task/%d" % i
    return h


def body(rng: random.Random, i: int, sibling: str) -> str:
    other = i - 1 if i > 1 else i + 1
    text = (
        "## Outcome\n\n"
        "The %s path handles every case. See [the design notes](../design.md), "
        "[task %d](%s) and [the readme](../../README.md) before starting.\n\n"
        "- [x] read `src/module_%d/file_%d.rs` and `src/module_%d/mod.rs`\n"
        "- [ ] keep [the sibling](%s) in step with `docs/api.md`\n"
        "- [ ] measure with `scripts/bench.sh`\n\n"
        "```sh\ncargo test -p module_%d -- --nocapture\n```\n\n"
        % (WORDS[i % len(WORDS)], other, task_name(other), i % 9, i, i % 9, sibling, i % 9))
    words = []
    while len(text) + sum(len(w) + 1 for w in words) < FILE_BYTES - 270:
        words.append(rng.choice(WORDS))
    for n in range(11, len(words), 12):
        words[n] += ".\n"
    return text + " ".join(words).replace("\n ", "\n") + "\n"


def write(path: str, text: str) -> None:
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def task_text(h: dict, b: str) -> str:
    return "---\n" + json.dumps(h, indent=2, ensure_ascii=False) + "\n---\n" + b


def write_project(root: str, p: int, per_project: int) -> None:
    rng = random.Random(p * 7919 + 17)
    project = os.path.join(root, "project-%05d" % p)
    tasks = os.path.join(project, "docs", "tasks")
    goal = "01-goal"
    for folder in (os.path.join(tasks, goal), os.path.join(tasks, "archive", "02-done")):
        os.makedirs(folder)
    write(os.path.join(project, "README.md"), "# Project %d\n" % p)
    write(os.path.join(project, "docs", "design.md"), "# Design\n")
    write(os.path.join(project, "docs", "api.md"), "# API\n")
    write(os.path.join(tasks, "tasks.json"), json.dumps({"next_id": per_project + 1}) + "\n")
    live = per_project - per_project * ARCHIVED_PER_PROJECT // TASKS_PER_PROJECT
    goal_id = live - GOAL_MEMBERS
    for i in range(1, per_project + 1):
        archived = i > live
        status = ("done", "canceled")[i % 2] if archived else STATUSES[i % len(STATUSES)]
        blocked = [i - 1] if i % 5 == 0 and i > 1 else []
        if archived:
            folder = os.path.join(tasks, "archive", "02-done") if i % 2 else os.path.join(tasks, "archive")
            name = task_name(i)
        elif i == goal_id:
            folder, name = tasks, goal + ".md"
        elif i > goal_id:
            folder, name = os.path.join(tasks, goal), task_name(i)
        else:
            folder, name = tasks, task_name(i)
        sibling = "./" + task_name(i + 1 if i + 1 < goal_id else 1)
        write(os.path.join(folder, name), task_text(header(p, i, status, blocked), body(rng, i, sibling)))


def main() -> int:
    parser = argparse.ArgumentParser(description="Write a large workspace of task files.")
    parser.add_argument("--tasks", type=int, required=True, help="task files in all, a multiple of 100")
    parser.add_argument("--per-project", type=int, default=TASKS_PER_PROJECT,
                        help="task files a project, a multiple of 100 dividing --tasks (100)")
    parser.add_argument("--out", required=True, metavar="DIR", help="the folder to write (missing or empty)")
    args = parser.parse_args()
    per = args.per_project
    if per <= 0 or per % TASKS_PER_PROJECT:
        parser.error("--per-project must be a positive multiple of %d" % TASKS_PER_PROJECT)
    if args.tasks <= 0 or args.tasks % per:
        parser.error("--tasks must be a positive multiple of --per-project")
    if os.path.exists(args.out) and os.listdir(args.out):
        parser.error("%s is not empty" % args.out)
    os.makedirs(args.out, exist_ok=True)
    for p in range(args.tasks // per):
        write_project(args.out, p, per)
    print("%s: %d projects, %d task files" % (args.out, args.tasks // per, args.tasks))
    return 0


if __name__ == "__main__":
    sys.exit(main())
