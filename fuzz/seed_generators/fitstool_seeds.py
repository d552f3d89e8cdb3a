#!/usr/bin/env python3
"""Writes the seed inputs of the fitstool_session harness
(fuzz/corpus/fitstool_session): a session of each test on a small FITS file
made by fitstool itself (test 6 on a new file).  Run from the source root
with the path of a built fitstool:

    python3 fuzz/seed_generators/fitstool_seeds.py build/release/bin/fitstool

A seed is the byte (test - 1), the file, a line "%%", the typed answers."""
import os
import subprocess
import sys
import tempfile

fitstool = os.path.abspath(sys.argv[1])
out = "fuzz/corpus/fitstool_session"

# name: maps, columns, rows, format, planes, answers after the planes
# (map and plane when asked, columns, rows, value)
FILES = {
    "i2": (1, 6, 5, "I2", 1, "1,6\n1,5\n3\n"),
    "r4": (2, 4, 3, "R4", 2, "2\n2\n1,4\n2,3\n1.5\n"),
    "r8": (1, 5, 4, "R8", 1, "1,5\n1,4\n-2.25\n"),
    "i1": (1, 8, 2, "I1", 1, "1,8\n1,2\n7\n"),
    "i4": (1, 3, 3, "I4", 1, "1,3\n1,3\n100000\n"),
}


def make_files():
    files = {}
    with tempfile.TemporaryDirectory() as d:
        for name, (maps, cols, rows, fmt, planes, rest) in FILES.items():
            answers = f"6\nN\n{name}.fits\n{maps}\n{cols}\n{rows}\n{fmt}\n{planes}\n{rest}"
            subprocess.run([fitstool], input=answers.encode(), cwd=d, check=True,
                           stdout=subprocess.DEVNULL)
        # More cards: a string, scaling, a comment (tests 14, 15, 13).
        for test, name, rest in PREPARE:
            answers = f"{test}\n{name}.fits\n{rest}"
            subprocess.run([fitstool], input=answers.encode(), cwd=d, check=True,
                           stdout=subprocess.DEVNULL)
        for name in FILES:
            with open(os.path.join(d, name + ".fits"), "rb") as f:
                files[name] = f.read()
    return files


PREPARE = [
    (14, "i2", "OBJECT\nT\nM31\nThe galaxy\n"),
    (15, "i2", "2\n10\n"),
    (13, "r4", "1\nH\nT\nMade for the fuzz seeds\n"),
    (14, "i4", "BUNIT\nT\nJY/BEAM\nunit of the values\n"),
]


# (seed name, test, file, typed answers)
SESSIONS = [
    ("t01_row", 1, "i2", "in.fits\n2\n1,6\n"),
    ("t01_row_two_maps", 1, "r4", "in.fits\n2\n2\n3\n2,4\n"),
    ("t02_row_cut_file", 2, "i2", "R\nin.fits\n2\n1,6\nF\n\nN\n"),
    ("t02_column_cut", 2, "r8", "C\nin.fits\n3\n1,4\nF\n\nN\n"),
    ("t03_area", 3, "r8", "in.fits\n1,5\n1,4\n"),
    ("t03_area_i4", 3, "i4", "in.fits\n2,3\n1,3\n"),
    ("t05_row", 5, "i2", "Y\nin.fits\n3\n2,4\n-7\n"),
    ("t05_row_new_file", 5, "i1", "N\nnew.fits\n1\n4\n2\nI2\n1\n2\n1,4\n9\n"),
    ("t06_area", 6, "r4", "Y\nin.fits\n1\n2\n1,4\n1,3\n2.5\n"),
    ("t06_area_i1", 6, "i1", "Y\nin.fits\n1,8\n2,2\n255\n"),
    ("t07_rotate", 7, "i2", "1\nin.fits\nout.fits\n"),
    ("t07_rotate_two_maps", 7, "r4", "2\nin.fits\n2\n1\nout.fits\n"),
    ("t08_arithmetic", 8, "i2", "in.fits\n1\n2\nS\n"),
    ("t08_arithmetic_save_as", 8, "r8", "in.fits\n0.5\n3\nSA\nout.fits\n"),
    ("t09_crop", 9, "i2", "in.fits\n2,2\n5,4\nS\n"),
    ("t10_copy", 10, "r4", "in.fits\n1,2\nout.fits\n"),
    ("t11_planes", 11, "r4", "in.fits\n1,2\n1\n2\nN\nout.fits\n"),
    ("t12_header", 12, "r4", "in.fits\n2\n"),
    ("t13_comment", 13, "i2", "in.fits\nC\nT\nA comment card\n"),
    ("t13_history", 13, "r4", "in.fits\n2\nH\nT\nHistory of map 2\n"),
    ("t14_string", 14, "i2", "in.fits\nOBJECT\nT\nM31\nThe galaxy\n"),
    ("t14_update", 14, "r8", "in.fits\nOBJECT\nF\nNGC 1\nanother name\n"),
    ("t15_scaling", 15, "i1", "in.fits\n2\n-10\n"),
    ("t16_blank", 16, "i2", "in.fits\nBITPIX\nOBJECT\n"),
    ("t17_quit", 17, "i2", ""),
    # Files the tests must not rewrite: cut inside the data, a header
    # without END.
    ("t05_row_cut_short", 5, "i2_cut", "Y\nin.fits\n3\n2,4\n-7\n"),
    ("t14_string_cut_short", 14, "i2_cut", "in.fits\nOBJECT\nT\nM33\nanother\n"),
    ("t10_copy_no_end", 10, "r4_no_end", "in.fits\n1,2\nout.fits\n"),
]


def main():
    files = make_files()
    files["i2_cut"] = files["i2"][: 2880 + 20]
    files["r4_no_end"] = files["r4"].replace(b"END" + b" " * 77, b" " * 80, 1)
    os.makedirs(out, exist_ok=True)
    for name, test, f, answers in SESSIONS:
        with open(os.path.join(out, name), "wb") as s:
            s.write(bytes([test - 1]) + files[f] + b"\n%%\n" + answers.encode())


main()
