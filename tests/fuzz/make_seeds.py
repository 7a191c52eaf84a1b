#!/usr/bin/env python3
"""Builds the fuzzer's seed corpus from the reference files in tests/data.

A seed keeps the first 24 pages of a reference file (header, global map, the
system definitions, the catalog's map, data and long-value pages) and appends
one user table's definition, usage-map page, bitmap page and a few of its data
pages, renumbering every pointer to them:
  catalog row   Id (u32 at row offset 2) = TDEF page
  TDEF          u32 (page << 8 | row) at 55 and 59; index maps at offset 34 of
                each 52-byte real-index descriptor
  usage maps    inline: 00, u32 start, bitmap; reference: 01, u32 bitmap pages
  bitmap page   05 01 00 00, then bit k = page k
  data page     u32 owning TDEF at offset 4
  index leaf    u32 owning TDEF at offset 4; entries from 480, their ends
                marked in the mask at 27; each ends with a 3-byte big-endian
                data page and a row number (no prefix compression here)
The write seeds also keep the table's index root pages (a leaf each), so
that an append or an edit gets past the index to the pages it changes.
Run from the repository root: python3 tests/fuzz/make_seeds.py
"""
import struct

PAGE = 4096
KEEP = 24  # through the system tables' long-value pages


def rows(page):
    count = struct.unpack_from('<H', page, 12)[0]
    out = []
    end = PAGE
    for i in range(count):
        slot = struct.unpack_from('<H', page, 14 + 2 * i)[0]
        start = slot & 0x1FFF
        out.append((start, end))
        end = start
    return out


def remap_bits(buf, offset, length, first, mapping):
    bits = []
    for i in range(length):
        for b in range(8):
            if buf[offset + i] & (1 << b):
                bits.append(first + i * 8 + b)
        buf[offset + i] = 0
    for p in bits:
        if p in mapping:
            q = mapping[p] - first
            buf[offset + q // 8] |= 1 << (q % 8)


def mini(src, dst, tdef, keep):
    data = open(src, 'rb').read()
    pages = [bytearray(data[i * PAGE:(i + 1) * PAGE]) for i in range(KEEP)]
    mapping = {old: KEEP + i for i, old in enumerate(keep)}
    mapping.update({p: p for p in range(KEEP)})
    for old in keep:
        pages.append(bytearray(data[old * PAGE:(old + 1) * PAGE]))
    new = lambda old: mapping.get(old, 0)
    prp = lambda v: (new(v >> 8) << 8) | (v & 0xFF) if (v >> 8) in mapping else 0

    for start, _ in rows(pages[14]):  # catalog rows
        if struct.unpack_from('<I', pages[14], start + 2)[0] == tdef:
            struct.pack_into('<I', pages[14], start + 2, new(tdef))
    t = pages[new(tdef)]
    for off in (55, 59):
        struct.pack_into('<I', t, off, prp(struct.unpack_from('<I', t, off)[0]))
    real, cols = struct.unpack_from('<I', t, 51)[0], struct.unpack_from('<H', t, 45)[0]
    pos = 63 + 12 * real + 25 * cols
    for _ in range(cols):
        pos += 2 + struct.unpack_from('<H', t, pos)[0]
    for i in range(real):
        off = pos + 52 * i + 34
        struct.pack_into('<I', t, off, prp(struct.unpack_from('<I', t, off)[0]))
        struct.pack_into('<I', t, off + 4, new(struct.unpack_from('<I', t, off + 4)[0]))  # 0 when not kept
    for p in pages[KEEP:]:
        if p[0] == 1 and struct.unpack_from('<I', p, 4)[0] == tdef:
            struct.pack_into('<I', p, 4, new(tdef))
        if p[0] == 1 and struct.unpack_from('<I', p, 4)[0] == 0:  # usage-map rows
            for start, end in rows(p):
                if p[start] == 0:
                    remap_bits(p, start + 5, end - start - 5, struct.unpack_from('<I', p, start + 1)[0], mapping)
                elif p[start] == 1:
                    for o in range(start + 1, end - 3, 4):
                        struct.pack_into('<I', p, o, new(struct.unpack_from('<I', p, o)[0]))
        if p[0] == 5:
            remap_bits(p, 4, PAGE - 4, 0, mapping)
        if p[0] == 4 and struct.unpack_from('<I', p, 4)[0] == tdef:
            assert struct.unpack_from('<H', p, 24)[0] == 0
            struct.pack_into('<I', p, 4, new(tdef))
            for k in range(1, 453 * 8):
                if p[27 + k // 8] & (1 << (k % 8)):
                    at = 480 + k - 4  # the entry's data page, big-endian
                    old = int.from_bytes(p[at:at + 3], 'big')
                    p[at:at + 3] = new(old).to_bytes(3, 'big')
    open(dst, 'wb').write(b''.join(pages))


mini('tests/data/event-numeric.bws', 'tests/fuzz/corpus/numeric-section.bws', 24, [24, 25, 45, 46])
mini('tests/data/event-text.bws', 'tests/fuzz/corpus/text-playernumbers.bws', 30, [30, 31, 55, 56])
mini('tests/data/event-numeric.bws', 'tests/fuzz/corpus/write-numeric-section.bws', 24, [24, 25, 26, 45, 46])
mini('tests/data/event-numeric.bws', 'tests/fuzz/corpus/write-numeric-rounddata.bws', 30, [30, 31, 32, 49, 50])
mini('tests/data/event-text.bws', 'tests/fuzz/corpus/write-text-playernumbers.bws', 30, [30, 31, 32, 55, 56])
open('tests/fuzz/corpus/header-only.bws', 'wb').write(open('tests/data/event-text.bws', 'rb').read()[:PAGE])
