"""Where a PDF's bytes are: images, fonts, content streams (pages' and forms'), object and xref
streams, other streams, and the rest (objects outside streams, the xref table).

    python3 shares.py file.pdf...

Stream sizes are their stored lengths as qpdf's JSON gives them; nothing is decoded."""
import json
import os
import subprocess
import sys


def is_reference(value):
    return isinstance(value, str) and value.endswith(" R")


def walk(value, visit):
    if isinstance(value, dict):
        for key, item in value.items():
            visit(key, item)
            walk(item, visit)
    elif isinstance(value, list):
        for item in value:
            walk(item, visit)


def shares(path):
    """(file size, {part: bytes}) for the PDF at `path`."""
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=none", path],
                         capture_output=True, text=True).stdout
    objects = json.loads(out)["qpdf"][1]
    fonts, contents, lengths, kinds = set(), set(), {}, {}
    for key, obj in objects.items():
        name = key[4:]
        if "stream" in obj:
            d = obj["stream"]["dict"]
            length = d.get("/Length")
            if is_reference(length):
                length = objects.get("obj:" + length, {}).get("value")
            lengths[name] = length if isinstance(length, int) else 0
            kinds[name] = ("images" if d.get("/Subtype") == "/Image"
                           else "contents" if d.get("/Subtype") == "/Form"
                           else "structure" if d.get("/Type") in ("/ObjStm", "/XRef") else None)
        else:
            d = obj.get("value")
        if not isinstance(d, dict):
            continue
        page = d.get("/Type") == "/Page"

        def visit(k, item):
            if k in ("/FontFile", "/FontFile2", "/FontFile3") and is_reference(item):
                fonts.add(item)
            if k == "/Contents" and page:
                for r in item if isinstance(item, list) else [item]:
                    if is_reference(r):
                        contents.add(r)
        walk(d, visit)
    total = os.path.getsize(path)
    parts = {"images": 0, "fonts": 0, "contents": 0, "structure": 0, "other streams": 0}
    for name, length in lengths.items():
        kind = kinds[name] or ("fonts" if name in fonts
                               else "contents" if name in contents else "other streams")
        parts[kind] += length
    parts["objects"] = total - sum(parts.values())
    return total, parts


if __name__ == "__main__":
    for p in sys.argv[1:]:
        total, parts = shares(p)
        print(f"{os.path.basename(p):30} {total // 1024:7} KiB " +
              " ".join(f"{k} {100 * v / total:3.0f}%" for k, v in parts.items()))
