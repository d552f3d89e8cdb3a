#!/usr/bin/env python3
"""Seed inputs of the plot_devices, plot_records, display_cursor and
graph_inputs harnesses, written to fuzz/corpus/<name>/ in the layouts their
harnesses read (see the comment at the top of each harness).

    python3 fuzz/seed_generators/plot_layers.py
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")


def put(name, index, data):
    folder = os.path.join(ROOT, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"seed-{index:02d}"), "wb") as f:
        f.write(data)


def counted(text):
    data = text.encode("latin-1")
    return bytes([len(data)]) + data


def gin(key, x, y):
    """A crosshair report: key, HiX, LoX, HiY, LoY."""
    return bytes([ord(key), 0x20 | (x >> 5), 0x40 | (x & 31), 0x20 | (y >> 5), 0x60 | (y & 31)])


def plot_devices():
    availability = "! site devices\nXterm\nFile\nSAOimage\nVT100/Retrographics, Visual 550\n"
    cases = [
        (0, "", "", 2, b"X\nq" + gin("A", 100, 200) + b"\r\n"),
        (1, availability, "", 1, b"\nk" + gin("q", 1023, 779)),
        (2, "", "G  F  ", 3, b"a" + gin("B", 0, 0) + b"\r\n" + gin("C", 512, 390) + b"\r\n"),
        (4, "", "", 2, b"G4 F A\nz" + gin("Q", 5, 6) + b"xyz\n"),
        (5, "Graphon\nCodonics\nMicro-term\nVersaterm\nXgterm\n", "", 1, b"Q\nWRONG\nG1\n"),
        (6, "", "XG S -S", 2, b"k" + gin("A", 1, 2)),
        (0, "", "", 0, b"GR -GR TR\n"),
        (2, "", "R  F  ", 3, b"k\nline\n\n"),
        (0, "", "", 1, b""),
        (1, "!" * 90 + "\n" + "Xterm" * 20 + "\n", "", 1, b"X X X X X X X X X X X\n"),
    ]
    for i, (flags, av, named, reads, typed) in enumerate(cases):
        data = bytes([flags]) + counted(av)
        if flags & 2:
            data += counted(named)
        data += bytes([reads]) + typed
        put("plot_devices", i, data)


def record(op, w1=0, w2=0):
    return bytes([op]) + struct.pack(">hh", w1, w2)


def record32(op, value):
    return bytes([op]) + struct.pack(">i", value)


def recordf(op, value):
    return bytes([op]) + struct.pack(">f", value)


def text_record(op, height, n, angle, x, y, text):
    return record(op, height, n) + struct.pack(">hhh", angle, x, y) + counted(text)


def plot_records():
    page = (recordf(5, 1.0) + record(3, -30000, -30000) + record(7, -30000, 0)
            + record(3, 600, 600) + record(2, 1200, 600) + record(2, 1200, 1200)
            + record(2, 40000 - 65536, 3000) + record(14) + record(2, 100, 100)
            + record(11, 3) + record(2, 300, 300) + record32(12, 0xFF0000)
            + record(13, 1) + record(18, 5) + record(9 + 9) + record(19, 30)
            + text_record(4, 84, 5, 0, 600, 600, "HELLO")
            + text_record(4, 84, 12, 90, 1000, 1000, "A\x0b2\x0c\x0ax\x08y\x0fZ")
            + text_record(9, 84, 3, 0, 2000, 2000, "")
            + text_record(8, 60, 7, 45, 2500, 1500, "")
            + text_record(4 + 128, 84, 3, 30, 0, 0, "abc")
            + record(17) + record(2, 800, 800) + record(17) + record(2, 900, 900)
            + record(16) + record(15) + record(1, 0, 0) + record(0))
    for kind in range(8):
        put("plot_records", kind, bytes([kind, kind % 4]) + page)
    long_path = record(3, 0, 0) + b"".join(record(2, i * 7 % 3000, i * 13 % 3000)
                                           for i in range(520))
    put("plot_records", 8, bytes([5, 0]) + long_path[:2000])
    transformed = b""
    for r in (record(3, 100, 100), record(2, 5000, 5000),
              text_record(4, 120, 4, 0, 300, 300, "Tx^2")):
        transformed += r + struct.pack(">hhfff", 10, -10, 1.5, 0.8660254, 0.5)
    put("plot_records", 9, bytes([2, 3]) + transformed)


def reply(x, y, key, v3, v4, fx, fy):
    head = "%10.3f %10.3f     " % (x, y)
    tail = "%10.3f %10.3f %10.3f %10.3f" % (v3, v4, fx, fy)
    return (head + key + " " + tail + "\n").encode()


def display_cursor():
    def chunk(mode, data):
        return bytes([mode]) + struct.pack(">H", len(data)) + data

    frames = [
        # inside, configuration 2 (800 x 800), slot 0, one map, current 1
        bytes([0, 2, 0, 1, 1]) + struct.pack(">HHHHhh", 511, 511, 50, 700, 1, 1),
        bytes([0, 1, 1, 2, 2]) + struct.pack(">HHHHhh", 100, 100, 0, 99, 5, 5)
        + struct.pack(">HHHHhh", 200, 200, 300, 400, 1, 1),
        bytes([1, 3, 0, 1, 1]) + struct.pack(">hhhhhh", 100, 100, -50, 30000, 1, 1),
    ]
    replies = [
        reply(12.0, 34.0, "a", 12.0, 34.0, 100.0, 200.0),
        reply(1.5, 2.5, "\\015", 1.0, 2.0, 60.25, 650.75),
        reply(0.0, 0.0, "q", 0.0, 0.0, -0.5, -0.5),
        reply(0.0, 0.0, "x", 0.0, 0.0, 799.9, 799.9),
        b"   12.000    34.000     a",
        b"",
        b"      nan       inf     k       nan       inf       nan       inf\n",
        reply(1e9, -1e9, "Z", 1e9, -1e9, 1e9, -1e9)[:80],
    ]
    n = 0
    for f, frame in enumerate(frames):
        for start in range(0, len(replies), 3):
            data = frame + bytes([f % 6])
            for k, r in enumerate(replies[start:start + 3]):
                data += chunk((start + k) % 4, r)
            put("display_cursor", n, data)
            n += 1

    # A map from frame column 0 and row 0 (512 x 512 frame); an outside
    # placement from column -50.  A map holds the floors of the frame
    # position: just before column or row 0 (or -50) lies in no map.
    edge = bytes([0, 1, 0, 1, 1]) + struct.pack(">HHHHhh", 511, 511, 0, 0, 1, 1)
    below = bytes([1, 3, 0, 1, 1]) + struct.pack(">hhhhhh", 100, 100, -50, 30000, 1, 1)
    # A placement wholly at negative columns and rows (-150 .. -51, -14 .. -5).
    negative = bytes([1, 3, 0, 1, 1]) + struct.pack(">hhhhhh", 100, 10, -150, -5, 0, 0)
    stale = reply(0.0, 0.0, "a", 0.0, 0.0, 250.0, 250.0)
    ds9 = lambda x, y, key: ("%10.3f %10.3f 100 %s \n" % (x, y, key)).encode()
    floors = [
        (edge, [(1, reply(0, 0, "a", 0, 0, -0.5, 256.0)), (0, reply(0, 0, "a", 0, 0, 256.0, -0.25)),
                (1, reply(0, 0, "a", 0, 0, 0.0, 0.0)), (0, reply(0, 0, "a", 0, 0, 511.99, 511.5)),
                (1, reply(0, 0, "a", 0, 0, 512.0, 10.0)), (0, reply(0, 0, "a", 0, 0, -1.0, -1.0))]),
        (below, [(1, reply(0, 0, "b", 0, 0, -50.5, 29950.0)), (1, reply(0, 0, "b", 0, 0, -49.5, 29950.0)),
                 (0, reply(0, 0, "b", 0, 0, 0.0, 29900.5)), (1, reply(0, 0, "b", 0, 0, 49.999, 29901.0))]),
        (negative, [(1, reply(0, 0, "n", 0, 0, -50.5, -5.5)), (1, reply(0, 0, "n", 0, 0, -150.0, -14.0)),
                    (1, reply(0, 0, "n", 0, 0, -150.25, -10.0)), (0, reply(0, 0, "n", 0, 0, -100.0, -4.5))]),
        # DS9's replies, without a frame position: x = column + 1, y = height
        # - row at a pixel's middle; what follows a line feed or NUL unread.
        (edge, [(1, ds9(1.0, 512.0, "a")), (1, ds9(0.4, 256.0, "a")), (0, ds9(0.0, 0.0, "q")),
                (1, ds9(512.5, 0.6, "\\015")), (0, ds9(207.0, 207.0, "\\015") + stale),
                (1, b"   207.000    207.000 100 \\015 \0" + stale), (2, ds9(300.0, 300.0, "c"))]),
        # "EOF" ends the cursor input as "q"; a reply after it is read as ever.
        (edge, [(1, b"EOF\n"), (0, b"EOF"), (1, b"EOF\0\0 1 2 3"), (0, ds9(10.0, 10.0, "a")),
                (1, b"EOF \n"), (0, b"EOFX\n"), (2, b"EOF\n"), (1, b"\nEOF")]),
        (below, [(0, b"EOF\n" + stale), (1, reply(0, 0, "\\141", 0, 0, -50.25, 30000.5)),
                 (0, b"eof\n")]),
    ]
    for frame, chunks in floors:
        data = frame + bytes([0])
        for mode, r in chunks:
            data += chunk(mode, r)
        put("display_cursor", n, data)
        n += 1


def graph_inputs():
    def value_i16(v, div=1):  # a value k in 96..191: i16 / (1 + byte)
        return bytes([100]) + struct.pack(">h", v) + bytes([div - 1])

    def call(nplot, ndim, xs, ys, npts, modes, prompt, inter, keep, device, typed, labels=("X", "Y", "T")):
        data = bytes([0, nplot, ndim - 4])
        data += b"".join(xs) + b"".join(ys)
        for i in range(nplot):
            data += bytes([npts[i], 0]) + bytes([0, 1, modes[i], 0, 0])
        data += bytes([0, 0, prompt, inter, keep])
        for label in labels:
            data += counted(label)
        data += bytes([device]) + typed
        return data

    nd = 8
    col = [value_i16(v) for v in (1, 2, 3, 4)] + [value_i16(0)] * 4
    coly = [value_i16(v) for v in (5, 1, 4, 2)] + [value_i16(0)] * 4
    put("graph_inputs", 0, call(1, nd, col, coly, [4], [0], 0, 0, 0, 0, b"\n"))
    put("graph_inputs", 1, call(2, nd, col * 2, coly * 2, [4, 4], [0, 2], 1, 1, 0, 1,
                               b"\n\n\n\n\n\n\n\nq"))
    special = [bytes([k]) for k in (14, 12, 13, 15, 11, 0, 0, 0)]
    put("graph_inputs", 2, call(1, nd, special, col, [4], [1], 1, 0, 1, 2, b"N\n0 0\n\n"))
    put("graph_inputs", 3, call(1, nd, col, coly, [4], [20], 0, 1, 0, 3,
                               b"C" + gin("A", 300, 300) + b"\r\nBxq"))
    put("graph_inputs", 4, call(1, nd, col, coly, [4], [30], 2, 0, 0, 5, b"X\n\n\n\n"))
    equal = [value_i16(7)] * 4 + [value_i16(0)] * 4
    put("graph_inputs", 5, call(1, nd, equal, equal, [4], [0], 0, 0, 0, 0, b""))
    # scale_axis, decode_intervals, axis, alogaxis
    put("graph_inputs", 6, bytes([1, 0, 6]) + b"".join(value_i16(v) for v in range(-4, 4))
        + bytes([5, 0, 0, 0, 3]) + value_i16(6) + bytes([1, 0]))
    put("graph_inputs", 7, bytes([2]) + value_i16(1568, 256) + value_i16(3))
    put("graph_inputs", 8, bytes([3, 2, 2, 20, 0]) + value_i16(0) + value_i16(1, 10)
        + value_i16(6) + value_i16(0) + bytes([2, 2, 2, 3, 2]) + counted("Time (s)"))
    put("graph_inputs", 9, bytes([4, 2, 2, 20, 1]) + value_i16(-3) + value_i16(4)
        + bytes([2, 3, 2, 3, 2, 1, 2]) + counted("Flux"))


if __name__ == "__main__":
    plot_devices()
    plot_records()
    display_cursor()
    graph_inputs()
