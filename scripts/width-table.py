#!/usr/bin/env python3
# Prints the display-width ranges of src/console/CharacterWidth.cpp from the
# Unicode data of Python's unicodedata: combining marks (Mn, Me) take no
# column, East Asian Wide and Fullwidth characters two. Runs of unassigned
# code points between two ranges of the same width are folded in, and the
# unassigned ones of the CJK blocks and planes count as wide, as the East
# Asian Width data defines them.
import unicodedata

WIDE_BY_DEFAULT = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x2FFFD), (0x30000, 0x3FFFD)]


def width(cp):
    c = chr(cp)
    category = unicodedata.category(c)
    if category == 'Cn':
        return 2 if any(a <= cp <= b for a, b in WIDE_BY_DEFAULT) else None
    if category in ('Mn', 'Me'):
        return 0
    return 2 if unicodedata.east_asian_width(c) in ('W', 'F') else 1


ranges = []
current = None  # [first, last, width]; only unassigned code points lie between two steps
for cp in range(0xA0, 0x110000):
    w = width(cp)
    if w is None:
        continue
    if current and current[2] == w:
        current[1] = cp
        continue
    if current and current[2] != 1:
        ranges.append(current)
    current = [cp, cp, w]
if current and current[2] != 1:
    ranges.append(current)

print(f'// Unicode {unicodedata.unidata_version}, {len(ranges)} ranges.')
cells = [f'{{0x{a:04X}, 0x{b:04X}, {w}}}' for a, b, w in ranges]
for i in range(0, len(cells), 4):
    print('    ' + ', '.join(cells[i:i + 4]) + ',')
