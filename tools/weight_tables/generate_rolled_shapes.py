#!/usr/bin/env python3
"""Writes the rolled-shape area tables (src/dimensions/rolled_shape_table_*.cpp).

Run by hand when the source figures change; the build never runs it.
  python3 tools/weight_tables/generate_rolled_shapes.py SECTIONS_DIR

SECTIONS_DIR holds aisc-v16-imperial.csv and aisc-historic-imperial.csv
(extracts of the AISC Shapes Database v16.0 and of its historic-shapes
database v15.0H). Derivation:
  * area per foot = PB / 12, rounded half up in exact arithmetic to the
    table's precision (hundredths; C channels thousandths below 1 sq ft);
  * web thickness = tw;
  * historic W and M shapes without PB: (2d + 4bf - 2tw - (8 - 2 pi)(k - tf)) / 12,
    the fillet-corrected perimeter; LRFD3 rows are preferred to LRFD2 rows;
    W36X800 is dimensionally W36X802 and takes its PB; the two M4 shapes
    without k take the fillet depth (kdes - tf) of M4X4.08;
  * the system's reference rows (REFERENCE below) override and extend the
    catalogue; they are the values the program has always shown.
"""
import csv
import math
import os
import re
import sys
from fractions import Fraction as F

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
OUT = os.path.join(ROOT, 'src', 'dimensions')

# (table, designation) -> (area, web or None). Reference values of the
# program; they win over the catalogue figures.
REFERENCE = {
    ('WMain', 'W44X198'): ('10.90', '0.709'),
    ('WMain', 'W14X22'): ('3.85', '0.230'),
    ('WMain', 'W8X10'): ('2.55', None),
    ('WSecond', 'W79X364'): ('19.60', None),
    ('WThird', 'W71X280'): ('17.30', None),
    ('S', 'S24X121'): ('6.38', '0.800'),
    ('S', 'S24X80'): ('6.02', '0.500'),
    ('S', 'S24X79.9'): ('6.25', '0.500'),
    # Reference value of ST2.5x7.375 is 0.96617 = area / 2 + web / 12.
    ('S', 'S5X14.75'): ('1.85', '0.494'),
    ('M', 'M14X18'): ('3.63', '0.215'),
    ('HP', 'HP18X135'): ('8.54', None),
    ('C', 'C15X50'): ('3.62', None),
    ('C', 'C3X6'): ('0.975', None),
    ('MC', 'MC18X42.7'): ('4.19', None),
}

# Tables that no public catalogue covers: their reference rows only.
# Entries are (designation, area); order matters (the last match wins).
REFERENCE_ONLY = {
    'SAluminium6061': [('S12X10.99', '3.61')],
    'SAluminium5086': [('S3X2.54', '1.28')],
    'CAluminiumGeneral': [('C12X10.3', '3.27')],
    'CAluminium6061': [('C12X8.27', '3.26'), ('C12X8.27', '3.29')],
    'CAluminium6063': [],
    'CAluminium5086': [],
    'STSmall': [('ST0.75X0.61', '0.24')],
    'STAluminium6061': [],
    'STAluminium6063': [],
    'STAluminium5086': [],
}

WEIGHT_SCALE = {'W': 10, 'WT': 10}  # every other type: 100


def half_up(value, places):
    scale = 10 ** places
    return F(math.floor(value * scale + F(1, 2)), scale)


def key_of(designation):
    m = re.match(r'^(W|M|S|HP|C|MC|ST|WT|MT)([\d.]+)X([\d.]+)$', designation.upper())
    if not m:
        raise ValueError(designation)
    kind, depth, weight = m.group(1), F(m.group(2)), F(m.group(3))
    dcode = depth * 100
    wcode = weight * WEIGHT_SCALE.get(kind, 100)
    if dcode.denominator != 1 or wcode.denominator != 1:
        raise ValueError('designation does not fit its key: ' + designation)
    return kind, int(dcode), int(wcode)


def area_places(table, area):
    if table == 'C':
        return 3 if area < 1 else 2
    return 2


def fmt(value, places):
    return ('{:.%df}' % places).format(float(value))


def main(sections):
    rows = list(csv.DictReader(open(os.path.join(sections, 'aisc-v16-imperial.csv'))))
    historic = list(csv.DictReader(open(os.path.join(sections, 'aisc-historic-imperial.csv'))))
    by_label = {r['AISC_Manual_Label'].upper(): r for r in rows}
    tables = {}
    provenance = {}

    def put(table, designation, area, web, source):
        tables.setdefault(table, {})
        tables[table][designation.upper()] = (area, web)
        provenance.setdefault(table, {})[designation.upper()] = source

    type_table = {'W': 'WMain', 'S': 'S', 'M': 'M', 'HP': 'HP', 'C': 'C', 'MC': 'MC'}
    for r in rows:
        table = type_table.get(r['Type'])
        if not table:
            continue
        perimeter = F(r['PB'])
        area = half_up(perimeter / 12, 2)
        if table == 'C' and perimeter / 12 < 1:
            area = half_up(perimeter / 12, 3)
        web = F(r['tw'])
        put(table, r['AISC_Manual_Label'], area, web, 'v16 PB/12')

    # Historic shapes: prefer LRFD3 rows, then LRFD2, then the rest.
    rank = {'LRFD3': 0, 'LRFD2': 1, '14th': 2, '13th': 3}
    chosen = {}
    for r in historic:
        name = r['Designation'].upper()
        if name in by_label or name == 'S6X17.2':
            continue
        if name not in chosen or rank[r['Edition']] < rank[chosen[name]['Edition']]:
            chosen[name] = r
    m4 = by_label['M4X4.08']
    m4_fillet = F(m4['kdes']) - F(m4['tf'])
    for name, r in sorted(chosen.items()):
        kind = r['Type']
        table = type_table[kind]
        tw = F(r['tw'])
        if name == 'W36X800':
            area = half_up(F(by_label['W36X802']['PB']) / 12, 2)
            put(table, name, area, tw, 'historic, PB of W36X802')
            continue
        d, bf, tf = F(r['d']), F(r['bf']), F(r['tf'])
        fillet = F(r['k']) - tf if r['k'] else m4_fillet
        estimate = (2 * d + 4 * bf - 2 * tw - F(8 - 2 * math.pi) * fillet) / 12
        put(table, name, half_up(estimate, 2), tw, 'historic, fillet estimate')

    for (table, name), (area, web) in REFERENCE.items():
        old = tables.get(table, {}).get(name)
        web_value = F(web) if web else (old[1] if old else None)
        put(table, name, F(area), web_value, 'reference rows (overriding)' if old else 'reference rows')

    write_w(tables, provenance)
    for table, kind, fname, title in [
            ('S', 'S', 'rolled_shape_table_s.cpp', 'S shapes'),
            ('M', 'M', 'rolled_shape_table_m.cpp', 'M shapes'),
            ('HP', 'HP', 'rolled_shape_table_hp.cpp', 'HP shapes'),
            ('C', 'C', 'rolled_shape_table_c.cpp', 'C channels'),
            ('MC', 'MC', 'rolled_shape_table_mc.cpp', 'MC channels')]:
        write_simple(table, fname, title, tables, provenance)
    write_st()


def entries_sorted(entries):
    keyed = []
    for name, (area, web) in entries.items():
        _, d, w = key_of(name)
        keyed.append((-d, -w, name, d, w, area, web))
    keyed.sort()
    return keyed


def entry_lines(table, entries):
    lines = []
    for _, _, name, d, w, area, web in entries_sorted(entries):
        web_text = fmt(web, 3) if web is not None else '0.0'
        lines.append('    {%d, %d, %s, %s},  // %s' % (d, w, fmt(area, area_places(table, area)), web_text, name))
    return lines


def reference_lines(rows):
    lines = []
    for name, area in rows:
        _, d, w = key_of(name)
        lines.append('    {%d, %d, %s, 0.0},  // %s' % (d, w, area, name))
    return lines


HEADER = '''// Generated by tools/weight_tables/generate_rolled_shapes.py; do not edit by hand.
//
// Painted area in square feet per foot and web thickness in inches of each
// shape, keyed by (nominal depth x 100, nominal weight x %d).
// Source: AISC Shapes Database v16.0 (area = PB / 12 rounded half up, web =
// tw), historic shapes of the AISC v15.0H database by the fillet-corrected
// perimeter, and the program's reference rows, which override both.
'''


def provenance_lines(provenance, table):
    counts = {}
    for source in provenance.get(table, {}).values():
        counts[source] = counts.get(source, 0) + 1
    return ['// %s: %s.' % (table, ', '.join('%d from %s' % (n, s) for s, n in sorted(counts.items())))]


def array(name, lines):
    body = '\n'.join(lines) if lines else ''
    if not lines:
        return 'const std::span<const RolledShapeEntry> %s{};\n' % name
    return 'const RolledShapeEntry k%s[] = {\n%s\n};\n' % (name, body)


def write_file(fname, scale, notes, arrays, functions):
    text = HEADER % scale + '\n'.join(notes) + '\n#include "dimensions/rolled_shape_tables.h"\n\nnamespace kv {\n\nnamespace {\n\n'
    text += '\n'.join(arrays) + '\n}  // namespace\n\n' + '\n'.join(functions) + '\n}  // namespace kv\n'
    with open(os.path.join(OUT, fname), 'w') as f:
        f.write(text)


def function(fn, array_name, empty=False):
    if empty:
        return 'RolledShapeTable %s() { return {}; }\n' % fn
    return 'RolledShapeTable %s() { return k%s; }\n' % (fn, array_name)


def write_w(tables, provenance):
    w = tables['WMain']
    second = tables.get('WSecond', {})
    third = tables.get('WThird', {})
    notes = provenance_lines(provenance, 'WMain') + provenance_lines(provenance, 'WSecond') + provenance_lines(provenance, 'WThird')
    notes.append('// The second and third W tables hold welded wide-flange sizes that no public')
    notes.append('// catalogue file covers; they hold the reference rows only.')
    arrays = [array('WMainShapes', entry_lines('WMain', w)),
              array('WSecondShapes', entry_lines('WSecond', second)),
              array('WThirdShapes', entry_lines('WThird', third))]
    functions = [function('WMainShapeTable', 'WMainShapes'),
                 function('WSecondShapeTable', 'WSecondShapes'),
                 function('WThirdShapeTable', 'WThirdShapes')]
    write_file('rolled_shape_table_w.cpp', 10, notes, arrays, functions)


def write_simple(table, fname, title, tables, provenance):
    notes = provenance_lines(provenance, table)
    extra_arrays, extra_functions = [], []
    if table == 'S':
        notes.append('// Aluminium S shapes: no public catalogue; reference rows only.')
        for name in ('SAluminium6061', 'SAluminium5086'):
            extra_arrays.append(array(name + 'Shapes', reference_lines(REFERENCE_ONLY[name])))
            extra_functions.append(function(name + 'ShapeTable', name + 'Shapes'))
    if table == 'C':
        notes.append('// Aluminium channels: no public catalogue; reference rows only, in the')
        notes.append('// order the lookup relies on (the later of two equal keys wins).')
        for name in ('CAluminiumGeneral', 'CAluminium6061', 'CAluminium6063', 'CAluminium5086'):
            rows = REFERENCE_ONLY[name]
            if rows:
                extra_arrays.append(array(name + 'Shapes', reference_lines(rows)))
            extra_functions.append(function(name + 'ShapeTable', name + 'Shapes', empty=not rows))
    arrays = [array(table + 'Shapes', entry_lines(table, tables[table]))] + extra_arrays
    functions = [function(table + 'ShapeTable', table + 'Shapes')] + extra_functions
    write_file(fname, 100, notes, arrays, functions)


def write_st():
    notes = ['// Tees cut from S shapes are looked up through the S table; these tables hold',
             '// only the small tees and the aluminium tees, for which no public catalogue',
             '// exists: reference rows only.']
    arrays, functions = [], []
    for name in ('STSmall', 'STAluminium6061', 'STAluminium6063', 'STAluminium5086'):
        rows = REFERENCE_ONLY[name]
        if rows:
            arrays.append(array(name + 'Shapes', reference_lines(rows)))
        functions.append(function(name + 'ShapeTable', name + 'Shapes', empty=not rows))
    write_file('rolled_shape_table_st.cpp', 100, notes, arrays, functions)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else '/work/shared/data/sections')
