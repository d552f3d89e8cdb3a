#!/usr/bin/env python3
"""Writes the seed inputs of the colplot harnesses (fuzz/corpus/colplot_columns
and fuzz/corpus/colplot_setup).  Run from the source root.

colplot_columns: layout, header lines, curves per file, column bytes, then
the data file(s), a second one after a line "%%".
colplot_setup: the number of curves, then the setup file."""
import os

def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)

def columns_seed(name, layout, header, curves, cols, *files):
    head = bytes([layout - 1, header, curves - 1]) + bytes(c - 1 for c in cols)
    put("fuzz/corpus/colplot_columns", name, head + b"\n%%\n".join(files))

C = "fuzz/corpus/colplot_columns"
columns_seed("one_file", 1, 1, 1, [1, 2], b"# x y\n0 1\n5 2\n10 3\n15 4\n20 5\n")
columns_seed("spellings", 1, 0, 4, [1, 2, 3, 4, 5, 6, 7, 8],
             b"1 2.5 -3e4 4D2 +5 .5 5. 1e-50\n"
             b"-0 1.5E+3 2d-2 7-3 1.+2 0.000001 3.4028234e38 -3.4028235e38\n"
             b"1.0000000596046447753906251 1.00000005960464477539 16777217 0.1 3 4 5 6\n")
columns_seed("missing_columns", 1, 2, 3, [1, 2, 3, 4, 5, 6],
             b"title line\nsecond header\n1 2 3 4 5 6\n1 2\n\n1\t2\t3\r\n 7 8 9 10 11 12 13\n1\x012\x7f3 4")
columns_seed("bad_word", 1, 0, 1, [1, 2], b"1 2\n3 4\n5 abc\n6 7\n")
columns_seed("beyond_single", 1, 0, 1, [1, 2], b"1 2\n3 1e39\n")
columns_seed("short_header", 1, 3, 1, [1, 2], b"only\ntwo\n")
columns_seed("two_files", 2, 1, 2, [1, 3, 0 + 1, 2, 1, 1, 2, 2],
             b"x\n1 10\n2 20\n3 30\n4 40\n", b"y\n0.5 5\n1.5 6\n")
columns_seed("many_files", 3, 0, 1, [1, 2, 2, 1],
             b"1 2\n3 4\n5 6\n", b"9 8\n7 6\n5 4\n3 2\n1 0\n")
columns_seed("wide_line", 1, 0, 2, [64, 63, 1, 2],
             b" ".join(str(i).encode() for i in range(1, 70)) + b"\n1 2\n")
columns_seed("long_digits", 1, 0, 1, [1, 2],
             b"0." + b"0" * 60 + b"1e60 123456789012345678901234567890\n"
             b"3.40282356779733661637539395458142568448e38 1.17549435e-38\n")

# Columns beyond a file's own are refused and asked again (a column byte of
# 224 and above names columns up to 64: 232 here is column 40).
columns_seed("beyond_columns", 1, 1, 2, [1, 5, 2, 3], b"x y\n1 2\n3 4\n5\n")
columns_seed("beyond_one_column", 3, 0, 1, [2, 1, 232, 2],
             b"1\n2\n3\n", b"1 2 3\n4 5 6\n")
# Files without data: empty, all header, or lines without a word; layout 3
# skips them while another file holds data.
columns_seed("no_data_empty", 1, 0, 1, [1, 2], b"")
columns_seed("no_data_all_header", 1, 2, 1, [1, 2], b"title\nsecond\n")
columns_seed("no_data_blank_lines", 1, 1, 1, [1, 2], b"title\n\n \t\n\x01\x80\xff\n")
columns_seed("ordinate_file_empty", 2, 0, 1, [1, 1, 1, 1], b"1 2\n3 4\n", b"\n\n")
columns_seed("skipped_first", 3, 1, 1, [1, 2, 1, 2], b"only a header\n", b"h\n1 2\n3 4\n")
columns_seed("skipped_second", 3, 0, 2, [1, 2, 2, 1, 1, 1, 1, 1], b"1 2\n3 4\n", b"")
columns_seed("none_hold_data", 3, 0, 1, [1, 2, 1, 2], b"", b"   \n\t\n")

# One data line holds data; a file's column count keeps growing up to 64.
columns_seed("one_data_line", 1, 1, 1, [1, 2], b"x y\n1 2\n")
columns_seed("columns_grow_to_64", 1, 0, 1, [1, 2],
             b" ".join(str(i).encode() for i in range(1, 64)) + b"\n" +
             b" ".join(str(i).encode() for i in range(1, 71)) + b"\n")
# Column 64, the last a line can have (byte 255), read; a line of 70 words.
columns_seed("column_64", 1, 0, 2, [256, 1, 1, 256],
             b" ".join(str(i).encode() for i in range(1, 71)) + b"\n" +
             b" ".join(str(i * 0.5).encode() for i in range(1, 65)) + b"\n")
# The program's own messages inside header lines, which are echoed cut to
# 132 bytes with control bytes blanked: only what the program says counts.
columns_seed("messages_in_headers", 3, 2, 1, [1, 2, 1, 2],
             b"x" * 100 + b" d1.dat holds no data; it is skipped\n"
             b"= Column\x012 is beyond the 1 column of d1.dat\x80None of the files named holds data\n",
             b"FATAL ERROR:  d2.dat holds no data\n" + b"y" * 118 + b" holds no data\n1 2\n3 4\n")

S = "fuzz/corpus/colplot_setup"
put(S, "empty", b"\x02")
put(S, "documented", b"\x02COLOR\n255\n65280\nTITLE\nMy data\n")
put(S, "all_keys", b"\x04LINE VECTOR STYLE\n1\n2\n3\nPEN WIDTH\n5\n10\nLINE TYPE\n0\n-1\n"
    b"SYMBOL\n3\n4\n65\nSYMBOL HEIGHT\n14\n20\nINVERT X\nYES\nINVERT Y\n.FALSE.\n"
    b"COLOR\n16711680\n65280\n255\n0\nX LABEL\nTime (s)\nY LABEL\nFlux\nTITLE\nA title\n")
put(S, "height_first", b"\x03SYMBOL HEIGHT\n10\n20\nSYMBOL\n5\n6\n7\n")
put(S, "bad_value", b"\x03LINE TYPE\n1\n2x\n3\n")
put(S, "blank_and_signs", b"\x05PEN WIDTH\n\n+7\n -3\n\t12\t\nCOLOR\n999999999\n-99999999\n")
put(S, "keys_at_end", b"\x01TITLE\nINVERT X\nTRUE\nCOLOR\nX LABEL")
put(S, "many_curves", b"\xfcLINE VECTOR STYLE\n1\n2\nPEN WIDTH\n99999999\nSYMBOL\n-5\n"
    b"SYMBOL HEIGHT\n40000\nCOLOR\r\n1\r\n2\r\n")
put(S, "long_lines", b"\x02X LABEL \n" + b"L" * 100 + b"\nTITLE   \n" + b"T" * 90 +
    b"\nLINE TYPE" + b" " * 80 + b"\n3" + b" " * 85 + b"x\n")
# Blanks inside the nine columns of a value are ignored like those around
# it ("1 2" is 12, "+ 7" is 7); tabs and NULs only around; beyond column 9
# nothing is read.
put(S, "blanks_inside_values", b"\x05COLOR\n1 2\n -3 0 0\n 4     5 99\n         \n+ 7\n"
    b"LINE VECTOR STYLE\n\t1 2\t\nPEN WIDTH\n- 4\n9 9 9 9 9x\nSYMBOL\n6 5 5 3 6\n")
put(S, "tab_inside_a_value", b"\x02LINE TYPE\n1 0\n1\t2\n")
put(S, "sign_after_a_blank", b"\x03SYMBOL HEIGHT\n2 0\n3 -\n4\n")
