#!/usr/bin/python3
"""Text recognition benchmark: character error rate, reading order and time of ocrtxt.exe with each
engine choice, against the tesseract command on the same pages with the same threads.

    run.py [BUILD_FOLDER] [WORK_FOLDER]

The pages come from make_pages.py (English, Chinese, mixed, a ruled table, two columns in each
language; 300 dpi, noise, a small turn). Every run is pinned to one core (taskset -c 0), with
OpenMP held to one thread and the recogniser's ONNX Runtime at one thread, so each engine has the
same single thread. Two timings:
- per image: one ocrtxt.exe (or tesseract) process per page, start and model loading included;
- one PDF of all pages: one process for the whole document (tesseract reads the same pages as a
  list of images in one process).
Times are processor seconds (user and system, the recogniser's included): on one pinned core they
are what the wall clock shows on an idle machine, and other work on a shared machine hardly
changes them.
"""
import json
import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import time
import unicodedata

HERE = pathlib.Path(__file__).resolve().parent
ENGINES = ["tesseract", "ppocr", "automatic"]
PINNED = ["taskset", "-c", "0"]


def normalised(text, language):
    text = unicodedata.normalize("NFKC", text)
    if language == "zh":
        return "".join(text.split())
    return " ".join(text.split())


def edits(expected, found):
    row = list(range(len(found) + 1))
    for i in range(1, len(expected) + 1):
        diagonal, row[0] = row[0], i
        for j in range(1, len(found) + 1):
            above = row[j]
            row[j] = min(row[j] + 1, row[j - 1] + 1,
                         diagonal + (expected[i - 1] != found[j - 1]))
            diagonal = above
    return row[len(found)]


def expected_text(meta):
    joiner = "" if meta["language"] == "zh" else " "
    return joiner.join(line["text"] for line in meta["lines"])


def order_kept(meta, found):
    """Whether the starts of the expected lines appear in the output in the expected order."""
    language = meta["language"]
    text = normalised(found, language)
    positions = []
    for line in meta["lines"]:
        key = normalised(line["text"], language)[:8]
        at = text.find(key) if len(key) >= 4 else -1
        if at >= 0:
            positions.append(at)
    in_order = all(a < b for a, b in zip(positions, positions[1:]))
    return in_order and len(positions) >= 0.8 * len(meta["lines"]), len(positions)


def timed(command, env):
    """Seconds of processor time the run took (its own and its children's: the recogniser's),
    which other work on the machine hardly changes, and its exit code and error output."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, result.returncode, result.stderr.decode(errors="replace")


def engine_env(engine):
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    if engine:
        env["KALPORA_OCR_ENGINE"] = engine
    return env


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else HERE.parent.parent / "build")
    work = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="ocr-bench-"))
    ocrtxt = build / "bin" / "ocrtxt.exe"
    subprocess.run([sys.executable, HERE / "make_pages.py", work], check=True)
    names = sorted(p.stem for p in work.glob("*.json"))
    metas = {n: json.loads((work / f"{n}.json").read_text()) for n in names}

    results = {}  # (engine, page) -> (seconds, text)
    for name in names:
        png = work / f"{name}.png"
        out = work / f"{name}.tesseract-cli"
        seconds, code, err = timed(PINNED + ["tesseract", png, out, "-l", "chi_sim+eng"],
                                   engine_env(None))
        if code != 0:
            sys.exit(f"tesseract failed on {name}: {err}")
        results[("tesseract-cli", name)] = (seconds, out.with_suffix(".tesseract-cli.txt")
                                            .read_text())
        for engine in ENGINES:
            out = work / f"{name}.{engine}.txt"
            seconds, code, err = timed(PINNED + [ocrtxt, png, out, work / "zoom", "null", "1"],
                                       engine_env(engine))
            if code != 0:
                sys.exit(f"ocrtxt ({engine}) failed on {name} with code {code}: {err}")
            results[(engine, name)] = (seconds, out.read_text())

    # One document of all pages.
    pdf = work / "all.pdf"
    subprocess.run(["img2pdf", *[work / f"{n}.png" for n in names], "-o", pdf], check=True)
    (work / "all.list").write_text("".join(f"{work / n}.png\n" for n in names))
    whole = {}
    whole["tesseract-cli"], code, err = timed(
        PINNED + ["tesseract", work / "all.list", work / "all.tesseract-cli", "-l", "chi_sim+eng"],
        engine_env(None))
    if code != 0:
        sys.exit(f"tesseract failed on the list: {err}")
    for engine in ENGINES:
        whole[engine], code, err = timed(
            PINNED + [ocrtxt, pdf, work / f"all.{engine}.txt", work / "zoom", "null", "0"],
            engine_env(engine))
        if code != 0:
            sys.exit(f"ocrtxt ({engine}) failed on the PDF with code {code}: {err}")

    report(names, metas, results, whole)


def report(names, metas, results, whole):
    engines = ["tesseract-cli"] + ENGINES
    print("| page | language | " + " | ".join(f"{e} CER" for e in engines) + " | " +
          " | ".join(f"{e} s" for e in engines) + " |")
    print("|---|---|" + "---|" * (2 * len(engines)))
    totals = {}
    for name in names:
        meta = metas[name]
        language = meta["language"]
        expected = normalised(expected_text(meta), language)
        cers, times = [], []
        for engine in engines:
            seconds, text = results[(engine, name)]
            found = normalised(text, language)
            e = edits(expected, found)
            total = totals.setdefault((engine, language), [0, 0, 0.0])
            total[0] += e
            total[1] += len(expected)
            total[2] += seconds
            totals.setdefault((engine, "all"), [0, 0, 0.0])[2] += seconds
            cers.append(f"{100 * e / len(expected):.2f}%")
            times.append(f"{seconds:.2f}")
        print(f"| {name} | {language} | " + " | ".join(cers) + " | " + " | ".join(times) + " |")
    print()
    print("| engine | CER en | CER zh | s, en pages | s, zh pages | s, all (per image) | "
          "s, one PDF of all | reading order (columns) |")
    print("|---|---|---|---|---|---|---|---|")
    for engine in engines:
        en, zh = totals[(engine, "en")], totals[(engine, "zh")]
        kept = []
        for name in names:
            if name.startswith("columns"):
                ok, found = order_kept(metas[name], results[(engine, name)][1])
                kept.append(f"{name} {'kept' if ok else 'LOST'} ({found}/{len(metas[name]['lines'])})")
        print(f"| {engine} | {100 * en[0] / en[1]:.2f}% | {100 * zh[0] / zh[1]:.2f}% | "
              f"{en[2]:.2f} | {zh[2]:.2f} | {totals[(engine, 'all')][2]:.2f} | "
              f"{whole[engine]:.2f} | {'; '.join(kept)} |")


if __name__ == "__main__":
    main()
