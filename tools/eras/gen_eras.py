#!/usr/bin/env python3
"""Writes calendar/EraTable.cpp, the era-name rows of the calendar, from the shared era reference files.

Usage: gen_eras.py [REF_DIR] [OUT_CPP]     (needs the `opencc` command for traditional -> simplified)

Rows (start, years, offset, dynasty, title, personal, era), era year = y - start + offset + 1:
  - Xia, Shang and Western Zhou from xia_shang_zhou_chronology.csv (Xia-Shang-Zhou Chronology Project);
    kings grouped in the source stay one row, counted from the dynasty's first year;
  - from -771 on every row of ytliu0_era_names.tsv in file order: the Zhou kings with the states of Lu
    and Qin beside them, then the era names of each dynasty and the concurrent courts the file lists;
  - the two modern rows close the table.
A ruler without an era name counts his reign years under his title (周平王3年, 始皇帝26年).
"""
import csv
import os
import re
import subprocess
import sys

NUM = {"一": 1, "二": 2, "三": 3, "四": 4, "五": 5, "六": 6, "七": 7, "八": 8, "九": 9}


def cn_int(s):
    if s == "元":
        return 1
    if s == "十":
        return 10
    if "十" in s:
        a, _, b = s.partition("十")
        return (NUM[a] if a else 1) * 10 + (NUM[b] if b else 0)
    return NUM[s]


def to_simplified(texts):
    # 乾 stays: the converter turns it into 干 in some era names (乾化, 乾祐).
    joined = "\n".join(t.replace("乾", "\uE000") for t in texts) + "\n"
    out = subprocess.run(["opencc", "-c", "t2s.json"], input=joined.encode("utf-8"), capture_output=True, check=True)
    lines = out.stdout.decode("utf-8").split("\n")
    return [line.replace("\uE000", "乾") for line in lines[: len(texts)]]


def strip_paren(s):
    return re.sub(r"[(（].*?[)）]", "", s).strip()


def dynasty_of(section, subsection, first):
    sub = strip_paren(subsection)
    sec = strip_paren(section)
    if sub:
        names = {"東周君王": "東周", "魯國君主": "魯", "秦國君主": "秦", "曹魏": "魏", "孫吳": "吳", "蜀漢": "蜀漢",
                 "武周年號": "武周", "續唐年號": "唐", "南明和明鄭": "明鄭" if first >= 1662 else "南明"}
        if sub in names:
            return names[sub]
        if sec.startswith("南北朝:宋"):
            return "南朝" + sub
        if sec.startswith("五代"):
            return "後" + sub
        return sub
    if sec.startswith("契丹"):
        return "遼"
    if sec.startswith("蒙古"):
        return "元" if first >= 1271 else "蒙古"
    if sec.startswith("滿洲"):
        return "清" if first >= 1636 else "後金"
    return sec


# Rulers before era names, counted under their titles with the state in front.
STATES = {"東周君王": "周", "魯國君主": "魯", "秦國君主": "秦"}


def ancient_rows(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        data = list(csv.DictReader(line for line in f if not line.startswith("#")))
    starts = {}
    for r in data:
        starts.setdefault(r["dynasty"], int(r["first_year"]))
    for r in data:
        first, last = int(r["first_year"]), int(r["last_year"])
        dyn = r["dynasty"]
        ruler = re.sub(r"\(.*?\)", "", r["ruler"])
        if "、" in r["ruler"]:
            names = [strip_paren(x) for x in ruler.split("、")]
            title = names[0] + "至" + names[-1]
            era = dyn
            offset = first - starts[dyn]  # years of the dynasty
            personal = ""
        elif dyn == "西周":
            title = "周" + ruler if ruler != "共和" else "共和行政"
            era = ruler if ruler != "共和" else "共和"
            offset = 0
            personal = ("姬" + r["personal"]) if r["personal"] else ""
        else:
            title = ruler
            era = ruler
            offset = 0
            personal = ""
        rows.append([first, last - first + 1, offset, dyn, title, personal, era])
    return rows


def era_rows(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        reader = csv.DictReader((line for line in f if not line.startswith("#")), delimiter="\t")
        for r in reader:
            first, last = int(r["first_year"]), int(r["last_year"])
            if r["subsection"] == "秦國君主" and first >= -245:
                continue  # King Zheng of Qin: the row of the Qin dynasty covers his reign
            dyn = dynasty_of(r["section"], r["subsection"], first)
            m = re.match(r"^\s*(.*?)\s*[(（](.*?)[)）]\s*$", r["ruler"])
            name, title = (m.group(1), m.group(2)) if m else (r["ruler"].strip(), "")
            name = name.split("/")[0].replace(" ", "").replace("?", "")
            title = title.split("/")[0].replace(" ", "")
            era, offset = r["era"].strip(), 0
            # A row for part of an era: "天福七至九年", "乾化元、二年", "中平六年".
            c = re.match(r"^(.+?)(元|[一二三四五六七八九十]+)(?:(?:至|、)[一二三四五六七八九十]+)?年$", era)
            if c:
                era, offset = c.group(1), cn_int(c.group(2)) - 1
            prefix = STATES.get(r["subsection"], "")
            if prefix:  # Zhou kings and the dukes of Lu and Qin: reign years under the title
                title = title or name
                era = era or prefix + title
            elif not title:
                title, name = name, ""
            if not era:
                era = title
            rows.append([first, last - first + 1, offset, dyn, title, name, era])
    return rows


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(os.path.dirname(here))
    ref = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(repo), "shared", "ref")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(repo, "calendar", "EraTable.cpp")
    rows = ancient_rows(os.path.join(ref, "eras", "xia_shang_zhou_chronology.csv"))
    rows += era_rows(os.path.join(ref, "eras", "ytliu0_era_names.tsv"))
    texts = [t for r in rows for t in r[3:]]
    simple = to_simplified(texts)
    for i, r in enumerate(rows):
        r[3:] = simple[4 * i: 4 * i + 4]
    for r in rows:
        if not (-32768 <= r[0] and r[0] + r[1] <= 32767) or r[1] <= 0:
            sys.exit("bad span %r" % r)
    rows.append([1912, 37, 0, "近、现代", "中华民国", "", "民国"])
    rows.append([1949, 9999, 1948, "当代", "中国", "", "公历纪元"])
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("// Generated by tools/eras/gen_eras.py from the era reference files; do not edit.\n")
        f.write("// {start, years, offset, dynasty, title, personal name, era}: era year = y - start + offset + 1.\n")
        f.write('#include "calendar/Lunar.h"\n\n')
        f.write("const CalendarBase::TEraRow CalendarBase::EraTable[] = {\n")
        for r in rows:
            f.write("    {%d, %d, %d, %s},\n" % (r[0], r[1], r[2], ", ".join(c_str(t) for t in r[3:])))
        f.write("};\n\nconst int CalendarBase::EraTableSize = sizeof(EraTable) / sizeof(EraTable[0]);\n")
    print("%d rows (%d historical)" % (len(rows), len(rows) - 2))


if __name__ == "__main__":
    main()
