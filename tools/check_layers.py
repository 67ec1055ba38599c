#!/usr/bin/env python3
"""Checks the layering of the program's libraries.

Every library sits on a layer and may include only its own headers and those
of layers below it:

    platform < platform/ui < res, net < store < studies < pages < chart
    < fullpage < app

and each library links exactly the libraries it includes from (directly;
what those link comes along). Run from anywhere; exit 1 with one line per
fault, 0 when all holds.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# folder -> (library target, rank). Equal ranks may not include each other.
LIBRARIES = {
    "platform": ("kvpda_platform", 0),
    "platform/ui": ("kvpda_platform_ui", 1),
    "res": ("kvpda_res", 2),
    "net": ("kvpda_net", 2),
    "store": ("kvpda_store", 3),
    "studies": ("kvpda_studies", 4),
    "pages": ("kvpda_pages", 5),
    "chart": ("kvpda_chart", 6),
    "fullpage": ("kvpda_fullpage", 7),
    "app": ("kvpda_app", 8),
}
TARGET_FOLDER = {target: folder for folder, (target, _) in LIBRARIES.items()}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of_header(path):
    """The library folder a project include names, or None (system, local)."""
    if path.startswith("platform/ui/"):
        return "platform/ui"
    top = path.split("/", 1)[0]
    if "/" in path and top in LIBRARIES:
        return top
    return None


def sources(folder):
    d = os.path.join(ROOT, folder)
    if not os.path.isdir(d):
        return []
    return [os.path.join(d, f) for f in sorted(os.listdir(d))
            if f.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(d, f))]


def declared_links(folder):
    """The kvpda_* libraries the folder's CMakeLists gives its library."""
    cmake = os.path.join(ROOT, folder, "CMakeLists.txt")
    target = LIBRARIES[folder][0]
    if folder == "platform/ui":
        cmake = os.path.join(ROOT, "platform", "CMakeLists.txt")
    if not os.path.exists(cmake):
        return None
    text = open(cmake, encoding="utf-8").read()
    m = re.search(r"kvpda_library\(\s*" + re.escape(target) + r"\s+\S+([^)]*)\)", text)
    if not m:
        return None
    return {TARGET_FOLDER[t] for t in m.group(1).split() if t in TARGET_FOLDER}


def reachable(folder, seen=None):
    seen = set() if seen is None else seen
    for dep in declared_links(folder) or set():
        if dep not in seen:
            seen.add(dep)
            reachable(dep, seen)
    return seen


def main():
    faults = []
    for folder, (target, rank) in LIBRARIES.items():
        used = set()
        for src in sources(folder):
            rel = os.path.relpath(src, ROOT)
            for inc in INCLUDE.findall(open(src, encoding="utf-8", errors="replace").read()):
                other = folder_of_header(inc)
                if other is None or other == folder:
                    continue
                used.add(other)
                if LIBRARIES[other][1] >= rank:
                    faults.append(f"{rel}: includes {inc}, which is not below {folder}/")
        declared = declared_links(folder)
        if declared is None:
            if sources(folder):
                faults.append(f"{folder}/: no kvpda_library({target} ...) in its CMakeLists.txt")
            continue
        for other in sorted(used - reachable(folder)):
            faults.append(f"{folder}/: includes from {other}/ but does not link {LIBRARIES[other][0]}")
        # A library that has no sources yet links nothing of its own.
        for other in sorted(declared - used) if sources(folder) and any(
                s.endswith(".cpp") for s in sources(folder)) else []:
            faults.append(f"{folder}/: links {LIBRARIES[other][0]} but includes nothing of {other}/")
    # The program links the application alone; the libraries bring the rest.
    app_cmake = open(os.path.join(ROOT, "app", "CMakeLists.txt"), encoding="utf-8").read()
    if "--start-group" in app_cmake:
        faults.append("app/CMakeLists.txt: the program's libraries must link without --start-group")
    for f in faults:
        print(f)
    print(f"{len(LIBRARIES)} libraries checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
