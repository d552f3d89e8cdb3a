#!/usr/bin/env python3
"""Writes the seed corpora of the support library's harnesses:
fuzz/corpus/keyword_prompt, fuzz/corpus/edit_forms, fuzz/corpus/terminal_reader.
Run from anywhere; it replaces the files it writes (seed-*)."""
import os
import struct

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")


def write(harness, cases):
    folder = os.path.join(root, harness)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.startswith("seed-"):
            os.remove(os.path.join(folder, name))
    for i, data in enumerate(cases):
        with open(os.path.join(folder, "seed-%02d" % i), "wb") as f:
            f.write(data)


def prompt(what, mode, nelem, length, area, flags, text=b"", preset=None):
    head = bytes([what, (mode + 1) % 8, (nelem + 2) % 40, length, area, flags])
    body = (preset + b"\0" if preset is not None else b"") + text
    return head + body


# what: 0 real*4, 1 real*8, 2 integer*2, 3 integer*4, 4 logical, 5 text,
# 6 file name, 7 unknown letter; +8 the typed forms; 0xE0 a do-loop;
# 0xF0 alpha.
keyword = [
    prompt(0, 0, 4, 0, 16, 0, b"1.5 2:4\n"),
    prompt(8, 1, 0, 0, 12, 0, b"\n"),
    prompt(1, 1, 3, 0, 24, 0, b"1e300,-2,0.5\n"),
    prompt(2, 0, 5, 0, 10, 0, b"40000\n-3:3:2\n"),
    prompt(3, 3, 2, 0, 8, 0, b"7\n"),
    prompt(11, 0, 0, 0, 20, 0, b"1:10:0\n1 2 3 4 5 6\n"),
    prompt(4, 0, 1, 4, 4, 0, b"yes\n"),
    prompt(4, 0, 1, 1, 1, 0, b"n\n"),
    prompt(4, 0, 1, 3, 4, 0, b"t\n"),
    prompt(5, 0, 1, 8, 8, 0, b"abc\n"),
    prompt(5, 0, 3, 4, 6, 0, b"abcdefghij\n"),
    prompt(13, 1, 1, 0, 10, 0, b"\n"),
    prompt(6, 0, 1, 0, 12, 0, b"a-name-that-is-far-too-long\nshort\n"),
    prompt(0, 0, 2, 0, 8, 1, b"", b"3 4"),
    prompt(5, 0, 1, 16, 16, 2, b"", b"(V=preset W=2)"),
    prompt(3, 2, 4, 0, 16, 0, b""),
    prompt(3, 4, 4, 0, 16, 4, b"5\n"),
    prompt(0, 0, 1, 0, 4, 0, b"$\nx\n\n"),
    prompt(0, 0, 1, 0, 4, 0, b""),
    prompt(7, 0, 1, 4, 4, 0, b"2\n"),
    prompt(3, 0, 1, 0, 4, 0, b"1::2\n1:2:3:4\n" + b"1:2 " * 11 + b"\n5\n"),
    prompt(0xE0, 0, 2, 0, 8, 0, b"1 2 3\n4 5 6\n$ &\n&\n$\n"),
    prompt(0xE0, 0, 1, 0, 4, 0, b"1 2\n3\n"),
    prompt(0xF0, 0, 2, 4, 8, 0, b"ab  cd\0\0"),
    prompt(0xF0, 3, 4, 3, 12, 0, b"one two three"),
    prompt(0xF0, 2, 3, 5, 15, 0, b"\x02ab\x08c\x0a  "),
    prompt(0xF0, 4, 3, 4, 12, 0, b"a b. c"),
    prompt(0xF0, 1, 2, 3, 6, 0, b"\0a\0b\0c"),
    # A line holding a NUL is refused and asked again, whatever the type;
    # an empty answer after it keeps the default (mode 1), another answers.
    prompt(4, 1, 34, 2, 40, 4, b"y\0es\n\n"),
    prompt(5, 0, 1, 8, 8, 0, b"ab\0cd\nxyz\n"),
    prompt(3, 1, 1, 0, 4, 0, b"5\0\n6\n"),
    prompt(2, 0, 1, 0, 2, 0, b"\0\n3\n"),
    prompt(8, 1, 0, 0, 8, 0, b"1\0\n\n"),
    prompt(13, 3, 0, 0, 20, 0, b"\0\n\0\n\r"),
    prompt(3, 1, 1, 0, 4, 0, b"1\0"),
    # A NUL beyond the 80 characters kept is dropped with them.
    prompt(5, 0, 2, 40, 90, 0, b"y" * 82 + b"\0z\n"),
    # A numeric answer of 80 characters is read; a longer one is refused
    # (a carriage return at its end does not count); a text longer than 80
    # keeps its first 80.
    prompt(0, 3, 1, 0, 4, 0, b" " * 79 + b"7\n"),
    prompt(0, 1, 1, 0, 4, 0, b" " * 80 + b"7\n\n"),
    prompt(0, 1, 1, 0, 4, 0, b" " * 79 + b"7\r\n"),
    prompt(3, 1, 2, 0, 8, 0, b"1" + b",1" * 45 + b"\n-12\n"),
    prompt(1, 0, 3, 0, 24, 0, b"2" * 81 + b"\n2\n"),
    prompt(5, 0, 2, 40, 90, 0, b"x" * 85 + b"\n"),
    # Empty answers where a default is allowed keep the area as it was.
    prompt(2, 1, 3, 0, 6, 0, b" , ,\n"),
    prompt(5, 3, 1, 8, 8, 0, b"\n"),
    prompt(4, 1, 1, 4, 4, 0, b"\r\n"),
]
write("keyword_prompt", keyword)


def form(kind, width, count, value, wide=False, raw=False):
    head = kind | (0x80 if wide else 0) | (0x40 if raw else 0)
    number = struct.pack("<d", value) if kind != 0 else struct.pack("<q", int(value))
    return bytes([head]) + struct.pack("<H", width) + struct.pack("<i", count) + number


edit = []
for v in [0.0, -0.0, 1.0, -1.5, 0.125, 2.5, 1e300, 5e-324, 1.7976931348623157e308,
          123456.789, 0.0009999, 10010000.0, float("nan"), float("inf"), -float("inf")]:
    for kind, width, count in [(1, 10, 3), (2, 12, 4), (3, 13, 6), (4, 0, 2)]:
        edit.append(form(kind, width, count, v))
edit += [form(0, 11, 0, -2**63), form(0, 5, 0, 123456), form(0, 0, 0, 42),
         form(1, 200, 150, 0.1, wide=True), form(2, 11, 2**31 - 1, 3.5, raw=True),
         form(4, 0, -3, 12345.0)]
write("edit_forms", edit)


def reader(plan, sizes, interruptions, text):
    return (struct.pack("<I", plan) + struct.pack("<I", sizes) + bytes([interruptions]) + text)


write("terminal_reader", [
    reader(0, 0, 0, b"one\ntwo\r\nthree"),
    reader(0, 0x11111111, 0xFF, b"ab\r\ncd\r\n\r\n"),
    reader(0b0101, 0x31323132, 0x55, b"kline\nkline\r\n"),
    reader(0xFFFFFFFF, 0x21212121, 0xAA, b"qwerty\x1b[A\r\n"),
    reader(0b1100, 0x00000002, 0x01, b"\r\n\n\r\r\nx\ry"),
    reader(0x0F0F0F0F, 0x87654321, 0x0F, b"line one\nabcdline two\r\nlast\r"),
    reader(0, 0x1F1F1F1F, 0x00, b"\0\0\n\xff\xfe\n"),
    reader(1, 0x00000001, 0x80, b"\n"),
    reader(0, 0, 0, b""),
    # Lines read keeping all, 80 and 3 characters in turn: longer lines cut
    # (their carriage return not counted), the rest of each dropped.
    reader(0, 0x00000007, 0x24, b"a" * 90 + b"\n" + b"b" * 80 + b"\r\n" + b"c" * 81 + b"\r\n"
           + b"d" * 100 + b"\n" + b"e" * 81 + b"\nabcd\r"),
    reader(0b100, 0x0F0F0F0F, 0x00, b"abc\r\nabcd\r\n" + b"x" * 200 + b"\nkxyz\n\0\0\0\0\n"),
    reader(0, 0x10000000, 0x81, b"\n" * 4 + b"q" * 700 + b"\r"),
])
