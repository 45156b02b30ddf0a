#!/usr/bin/env python3
"""Writes the DLS fixtures of the sonakit tests into this folder.

collection.dls: a small, well-formed level 1/2 collection in canonical order
(root chunks, "lins", "ptbl", "wvpl", "INFO"; chunks before sublists in every
list; a current pool table): two instruments, three regions, three waves.
"""
import os
import struct


def chunk(cid, data):
    pad = b"\0" if len(data) % 2 else b""
    return cid.encode() + struct.pack("<I", len(data)) + data + pad


def lst(ltype, *items):
    body = ltype.encode() + b"".join(items)
    return b"LIST" + struct.pack("<I", len(body)) + body


def info(**texts):
    return lst("INFO", *(chunk(k, v.encode() + b"\0") for k, v in texts.items()))


def wsmp(unity, loops=()):
    data = struct.pack("<IHhiII", 20, unity, 0, 0, 0, len(loops))
    for start, length in loops:
        data += struct.pack("<IIII", 16, 0, start, length)
    return chunk("wsmp", data)


def region(kind, lo, hi, wave, unity):
    rgnh = struct.pack("<HHHHHH", lo, hi, 0, 127, 0, 0)
    wlnk = struct.pack("<HHII", 0, 0, 1, wave)
    return lst(kind, chunk("rgnh", rgnh), wsmp(unity), chunk("wlnk", wlnk))


def art(cid, *connections):
    data = struct.pack("<II", 8, len(connections))
    for source, control, destination, transform, scale in connections:
        data += struct.pack("<HHHHi", source, control, destination, transform, scale)
    return chunk(cid, data)


def instrument(bank, program, regions, articulation, name):
    insh = struct.pack("<III", len(regions[1]), bank, program)
    return lst("ins ", chunk("insh", insh), lst("lrgn", *regions[0]), articulation,
               info(INAM=name))


def wave(bits, samples, name, loops=()):
    channels, rate = 1, 22050
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    if bits == 8:
        data = bytes((128 + (i * 7) % 64) & 0xFF for i in range(samples))
    else:
        data = b"".join(struct.pack("<h", (i * 397) % 20000 - 10000) for i in range(samples))
    return lst("wave", chunk("fmt ", fmt), wsmp(60, loops), chunk("data", data), info(INAM=name))


def collection():
    piano_regions = [region("rgn ", 0, 59, 0, 48), region("rgn ", 60, 127, 1, 72)]
    drum_regions = [region("rgn2", 36, 36, 2, 36)]
    piano = instrument(0, 0, (piano_regions, piano_regions),
                       lst("lart", art("art1", (0, 0, 0x0206, 0, 0x00640000))), "Piano")
    drums = instrument(0x80000000, 0, (drum_regions, drum_regions),
                       lst("lar2", art("art2", (0, 0, 0x0207, 0, -0x00200000))), "Drums")
    waves = [wave(16, 300, "Piano Low", loops=((100, 200),)), wave(8, 101, "Piano High"),
             wave(16, 64, "Kick")]
    offsets, at = [], 0
    for w in waves:
        offsets.append(at)
        at += len(w)
    ptbl = struct.pack("<II", 8, len(waves)) + b"".join(struct.pack("<I", o) for o in offsets)
    body = (b"DLS " + chunk("colh", struct.pack("<I", 2)) +
            chunk("vers", struct.pack("<II", 0x00010002, 0x00030004)) +
            lst("lins", piano, drums) + chunk("ptbl", ptbl) + lst("wvpl", *waves) +
            info(INAM="Test Collection", ICOP="Melvane test data"))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def write(name, data):
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, name)
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    write("collection.dls", collection())
