#!/usr/bin/env python3
"""Turns the exports of bench/run.sh into one Markdown report: the machine,
the medians with the ratios qn/peer, and the targets. Prints it and writes it
to --results."""

import argparse
import csv
import json
import os
import statistics
import sys

# (text, numerator, denominator, limit): each a ratio of medians from one run.
# "scale" entries compare the time per file of a group with that of
# empty_small; a limit of None marks a row shown for reference only.
TARGETS = [
    ("1 GiB SECure: qn / dd", ("big", "qn_sec"), ("big", "dd"), 1.15),
    ("1 GiB SECure: qn / (dd then rm)", ("big", "qn_sec"), ("big", "dd_rm"), 0.90),
    ("1 GiB SECure, cold: qn / (dd then rm), cold", ("big_cold", "qn_sec"), ("big_cold", "dd_rm"), 0.80),
    ("1 GiB SECure: qn / shred", ("big", "qn_sec"), ("big", "shred"), 1.00),
    ("10,000 x 4 KiB SECure: qn / shred", ("data", "qn_sec"), ("data", "shred"), 0.40),
    ("10,000 x 4 KiB SECure: qn / floor", ("data", "qn_sec"), ("data", "floor_sec"), 0.65),
    ("10,000 x 4 KiB SECure, cold: qn / floor", ("data_cold", "qn_sec"), ("data_cold", "floor_sec"), 0.65),
    ("10,000 x 64 KiB SECure: qn / floor", ("data64", "qn_sec"), ("data64", "floor_sec"), 0.75),
    ("10,000 x 64 KiB SECure, cold: qn / floor", ("data64_cold", "qn_sec"), ("data64_cold", "floor_sec"), 0.75),
    ("100,000 empty: qn / floor", ("empty_large", "qn"), ("empty_large", "floor"), 1.05),
    ("100,000 empty: qn / find -delete", ("empty_large", "qn"), ("empty_large", "find"), 2.00),
    ("time per file, 100,000 / 10,000 empty", ("scale", "qn", "empty_large"), None, 1.20),
    ("time per file, 100,000 / 10,000 empty, VERify", ("scale", "qn_ver", "empty_large"), None, 1.20),
    ("time per file, 300,000 / 10,000 empty", ("scale", "qn", "empty_huge"), None, 1.20),
    ("result lines to a file / NOType to a file", ("empty_large", "qn_lines"), ("empty_large", "qn_not_file"), 1.10),
]
# The groups whose qn rows count for the peak memory.
MEMORY_GROUPS = ("empty_large", "empty_huge")
MEMORY_LIMIT_MIB = 64


def read_manifest(out):
    groups = {}
    order = []
    with open(os.path.join(out, "manifest.tsv"), newline="") as f:
        for gid, title, count, size, rounds, rid, label, ref in csv.reader(f, delimiter="\t"):
            if gid not in groups:
                groups[gid] = {"title": title, "count": int(count), "size": int(size),
                               "rounds": int(rounds), "rows": {}, "order": []}
                order.append(gid)
            groups[gid]["rows"][rid] = {"label": label, "ref": ref}
            groups[gid]["order"].append(rid)
    return groups, order


def peak_rss_mib(path):
    try:
        with open(path) as f:
            for line in f:
                if "Maximum resident set size" in line:
                    return int(line.rsplit(":", 1)[1]) / 1024
    except OSError:
        pass
    return None


def round_times(out, gid, rounds):
    """Times by row label over the group's rounds, one hyperfine export each."""
    times = {}
    for number in range(1, rounds + 1):
        with open(os.path.join(out, f"{gid}.{number}.json")) as f:
            for result in json.load(f)["results"]:
                times.setdefault(result["command"], []).extend(result["times"])
    return times


def load(out):
    groups, order = read_manifest(out)
    for gid in order:
        group = groups[gid]
        times = round_times(out, gid, group["rounds"])
        merged = []
        for rid in group["order"]:
            row = group["rows"][rid]
            row["times"] = times[row["label"]]
            row["median"] = statistics.median(row["times"])
            row["stddev"] = statistics.stdev(row["times"]) if len(row["times"]) > 1 else None
            row["rss"] = peak_rss_mib(os.path.join(out, f"{gid}.{rid}.time"))
            lines_path = os.path.join(out, f"{gid}.{rid}.lines")
            if os.path.exists(lines_path):
                with open(lines_path) as f:
                    row["lines"] = [int(v) for v in f.read().split()]
            merged.append({"command": row["label"], "median": row["median"], "stddev": row["stddev"],
                           "min": min(row["times"]), "max": max(row["times"]), "times": row["times"]})
        # The rounds merged, in hyperfine's export forms.
        with open(os.path.join(out, gid + ".json"), "w") as f:
            json.dump({"title": group["title"], "results": merged}, f, indent=2)
        with open(os.path.join(out, gid + ".md"), "w") as f:
            f.write("| Command | Median [s] | Min [s] | Max [s] | Runs |\n|:---|---:|---:|---:|---:|\n")
            for result in merged:
                f.write(f"| `{result['command']}` | {result['median']:.3f} | {result['min']:.3f} | "
                        f"{result['max']:.3f} | {len(result['times'])} |\n")
    return groups, order


def median_of(groups, key):
    gid, rid = key
    row = groups.get(gid, {}).get("rows", {}).get(rid)
    return None if row is None else row["median"]


def per_file(groups, gid, rid):
    value = median_of(groups, (gid, rid))
    return None if value is None else value / groups[gid]["count"]


def seconds(value):
    if value is None:
        return "-"
    if value >= 1:
        return f"{value:.3f} s"
    return f"{value * 1000:.1f} ms"


def micro(value):
    return "-" if value is None else f"{value * 1e6:.1f} µs"


def medians_table(groups, order):
    lines = ["| data set | row | median | ± stddev | per file | peak RSS | qn / peer |",
             "| --- | --- | ---: | ---: | ---: | ---: | ---: |"]
    for gid in order:
        group = groups[gid]
        for rid in group["order"]:
            row = group["rows"][rid]
            ratio = "-"
            if row["ref"]:
                qn = group["rows"].get(row["ref"])
                value = None if qn is None else paired_ratio(qn, row)
                if value is not None:
                    ratio = shown_value(value)
            rss = "-" if row["rss"] is None else f"{row['rss']:.1f} MiB"
            lines.append(f"| {group['title']} | {row['label']} | {seconds(row['median'])} | "
                         f"{seconds(row['stddev'])} | {micro(row['median'] / group['count'])} | {rss} | {ratio} |")
    return lines


# Both rows ran, but the yardstick took less time than hyperfine's correction
# for the shell's start (tiny smoke data sets on a busy machine).
TOO_SHORT = "too short to time"


def shown_value(value, name=""):
    """A ratio as the tables show it: two decimals, or why there is none."""
    if value is None:
        return "-"
    if value == TOO_SHORT:
        return value
    return f"{name} {value:.2f}" if name else f"{value:.2f}"


def scale(groups, rid, large_gid):
    large = per_file(groups, large_gid, rid) if large_gid in groups else None
    small = per_file(groups, "empty_small", rid) if "empty_small" in groups else None
    if large is None or small is None:
        return None
    return TOO_SHORT if small == 0 else large / small


def row_of(groups, key):
    gid, rid = key
    return groups.get(gid, {}).get("rows", {}).get(rid)


def paired_ratio(top, bottom):
    """The median over the rounds of one row's time over the other's in the
    same round: a slow spell of the machine then cancels out, where a ratio
    of two medians would keep it."""
    pairs = [a / b for a, b in zip(top["times"], bottom["times"]) if b > 0]
    return statistics.median(pairs) if pairs else TOO_SHORT


def ratio(groups, numerator, denominator):
    top = row_of(groups, numerator)
    bottom = row_of(groups, denominator)
    if top is None or bottom is None:
        return None
    if numerator[0] == denominator[0]:
        return paired_ratio(top, bottom)
    return TOO_SHORT if bottom["median"] == 0 else top["median"] / bottom["median"]


def targets_table(groups):
    """The last column shows a yardstick's figure for the same target: the
    floor program's (a cost that the floor pays too belongs to the system,
    not to qn), or, against the floor itself, the batched floor's (the least
    a batched erase reaches)."""
    lines = ["| target | measured | limit | met | yardstick's own |", "| --- | ---: | ---: | --- | ---: |"]

    for text, numerator, denominator, limit in TARGETS:
        reference = ""
        if numerator[0] == "scale":
            value = scale(groups, numerator[1], numerator[2])
            reference = shown_value(scale(groups, numerator[1].replace("qn", "floor"), numerator[2]), "floor")
        else:
            value = ratio(groups, numerator, denominator)
            rows = groups.get(numerator[0], {}).get("rows", {})
            floor_row = numerator[1].replace("qn", "floor")
            if denominator[1].startswith("floor"):
                if "batch_sec" in rows:
                    reference = shown_value(ratio(groups, (numerator[0], "batch_sec"), denominator), "batched")
            elif floor_row in rows:
                reference = shown_value(ratio(groups, (numerator[0], floor_row), denominator), "floor")
        shown = shown_value(value)
        if limit is None or value == TOO_SHORT:
            lines.append(f"| {text} | {shown} | - | - | {reference} |")
        elif value is None:
            lines.append(f"| {text} | n/a | {limit:.2f} | not measured | {reference} |")
        else:
            met = "yes" if value <= limit else "NO"
            lines.append(f"| {text} | {shown} | {limit:.2f} | {met} | {reference} |")

    peaks = {}
    for gid in MEMORY_GROUPS:
        for rid, row in groups.get(gid, {}).get("rows", {}).items():
            if rid.startswith("qn") and row["rss"] is not None:
                peaks[gid] = max(peaks.get(gid, 0), row["rss"])
    limit = f"< {MEMORY_LIMIT_MIB} MiB"
    if peaks:
        largest = max(peaks, key=lambda gid: groups[gid]["count"])
        peak = max(peaks.values())
        met = "yes" if peak < MEMORY_LIMIT_MIB else "NO"
        text = f"peak memory of qn, up to {groups[largest]['count']:,} files"
        lines.append(f"| {text} | {peak:.1f} MiB | {limit} | {met} | |")
    else:
        lines.append(f"| peak memory of qn | n/a | {limit} | not measured | |")
    return lines


def syscalls_table(out):
    """System calls per file of qn SEC and the floor, from run.sh's strace
    counts; calls made less than once a file (start, folder, mount facts) show
    as fractions, those under 0.005 a file not at all."""
    path = os.path.join(out, "syscalls.tsv")
    if not os.path.exists(path):
        return []
    per_file = {}
    with open(path, newline="") as f:
        for who, name, calls in csv.reader(f, delimiter="\t"):
            per_file.setdefault(name, {})[who] = float(calls)
    names = sorted(per_file, key=lambda name: (-per_file[name].get("qn", 0), name))
    lines = ["| system call | qn SEC | floor --secure |", "| --- | ---: | ---: |"]
    for name in names:
        if name == "total":
            continue
        counts = per_file[name]
        if max(counts.values()) < 0.005:
            continue  # once a run: the start, the folder, the mount facts
        lines.append(f"| {name} | {counts.get('qn', 0):.2f} | {counts.get('floor', 0):.2f} |")
    total = per_file.get("total", {})
    lines.append(f"| total | {total.get('qn', 0):.2f} | {total.get('floor', 0):.2f} |")
    return lines


def read_machine(out):
    facts = []
    with open(os.path.join(out, "machine.txt")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            facts.append((key, value))
    return facts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--results", required=True)
    args = parser.parse_args()

    groups, order = load(args.out)
    facts = read_machine(args.out)
    smoke = ("smoke", "1") in facts

    text = ["# Benchmark results", ""]
    if smoke:
        text += ["Smoke run on tiny data sets: the figures show only that the suite works.", ""]
    text += ["Made by `bench/run.sh`. Medians over interleaved rounds of hyperfine runs, each run on a "
             "fresh copy of the data set; "
             "peak RSS from one more run under `/usr/bin/time -v`. A ratio of two rows of one data set "
             "(qn / peer, and the targets) is the median over the rounds of the two times from the same "
             "round; the scale targets divide the medians of two data sets.", ""]
    text += ["## Machine", ""]
    text += [f"- {key}: {value}" for key, value in facts if key not in ("smoke", "skipped")]
    text += [f"- left out: {value}" for key, value in facts if key == "skipped"]
    rounds = ", ".join(f"{groups[gid]['title']}: {groups[gid]['rounds']}" for gid in order)
    text += ["", "## Medians", "", f"Rounds: {rounds}.", ""] + medians_table(groups, order)
    text += ["", "## Targets", ""] + targets_table(groups)
    calls = syscalls_table(args.out)
    if calls:
        text += ["", "## System calls per file, 4 KiB files with SECure", "",
                 "Counted with `strace -f -c` outside the timed runs. qn's reach check before the write is "
                 "`openat` (read-only), `fstat`, `ioctl` FS_IOC_GETFLAGS (ext4, btrfs), `ioctl` FS_IOC_FIEMAP "
                 "and `close`; after the flush one more `ioctl` FS_IOC_FIEMAP. `fstatfs` and the read of "
                 "/proc/self/mountinfo happen once per file system.", ""] + calls
    for gid in order:
        for row in groups[gid]["rows"].values():
            if "lines" in row:
                text += ["", f"The result-line row wrote {row['lines'][0]} lines, {row['lines'][1]} bytes."]
    with open(os.path.join(args.out, "rows.txt")) as f:
        commands = [line.rstrip("\n").split("\t") for line in f]
    text += ["", "## Commands", "", "DIR is the data set's folder, made afresh before every run.", ""]
    text += [f"- {title}, {label}: `{command}`" for title, label, command in commands]

    report = "\n".join(text) + "\n"
    sys.stdout.write(report)
    with open(args.results, "w") as f:
        f.write(report)


if __name__ == "__main__":
    main()
