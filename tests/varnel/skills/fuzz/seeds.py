#!/usr/bin/env python3
"""tests/varnel/skills/fuzz/seeds.py FOLDER: writes the zip fuzz run's seeds, small stored zips
made with Python's zipfile (one with a comment, one with a directory entry, one deflated), so
the checkout holds no binary files."""
import io
import os
import sys
import zipfile

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)


def write(name, files, compression=zipfile.ZIP_STORED, comment=b""):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as z:
        for path, data in files:
            z.writestr(path, data)
        z.comment = comment
    with open(os.path.join(folder, name), "wb") as f:
        f.write(buffer.getvalue())


pack = [("README.md", b"The skills.\n"), ("varnel-a/SKILL.md", b"# A\n"), ("varnel-a/n/x.md", b"x" * 40)]
write("pack.zip", pack)
write("comment.zip", pack[:1], comment=b"a comment")
write("folder.zip", [("varnel-a/", b""), ("varnel-a/SKILL.md", b"# A\n")])
write("deflated.zip", pack, zipfile.ZIP_DEFLATED)
