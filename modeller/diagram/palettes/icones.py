#!/usr/bin/env python3
# Writes the palettes' pictures: one 16 x 16 BMP per tool id and variant, and the pixmaps of the
# grids (9000-9010, 21000-21012), with palettes_images.qrs that names them.  Every picture is
# built from a few shared strokes in one style (dark outline, one accent colour per family) so the
# set stays consistent.  Run it again after changing a drawing: python3 icones.py
import os, struct

ICI = os.path.dirname(os.path.abspath(__file__))
C = {'.': (240, 240, 240), 'k': (32, 32, 32), 'b': (40, 90, 200), 'r': (200, 40, 40), 'g': (30, 140, 60),
     'y': (235, 190, 40), 'w': (255, 255, 255), 'c': (120, 170, 230)}

def vide():
    return [['.'] * 16 for _ in range(16)]

def ligne(t, x0, y0, x1, y1, c='k'):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        x = round(x0 + (x1 - x0) * i / n); y = round(y0 + (y1 - y0) * i / n)
        if 0 <= x < 16 and 0 <= y < 16: t[y][x] = c

def cadre(t, x0, y0, x1, y1, c='k', fond=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if x in (x0, x1) or y in (y0, y1): t[y][x] = c
            elif fond: t[y][x] = fond

def ovale(t, x0, y0, x1, y1, c='k'):
    cx, cy, rx, ry = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    for y in range(16):
        for x in range(16):
            d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
            if 0.75 <= d <= 1.2: t[y][x] = c

def table(t, c='b'):
    cadre(t, 2, 3, 13, 12, 'k', 'w'); ligne(t, 3, 5, 12, 5, c); ligne(t, 3, 4, 12, 4, c)

def fleche(t):
    for i in range(9): ligne(t, 4, 2, 4 + i // 2, 2 + i)
    ligne(t, 4, 2, 4, 12); ligne(t, 4, 12, 7, 9); ligne(t, 7, 9, 10, 14); ligne(t, 4, 2, 11, 9); ligne(t, 11, 9, 8, 9)

def loupe(t, signe):
    ovale(t, 2, 2, 10, 10); ligne(t, 9, 9, 14, 14); ligne(t, 10, 9, 14, 13)
    ligne(t, 4, 6, 8, 6, 'g' if signe == '+' else 'r')
    if signe == '+': ligne(t, 6, 4, 6, 8, 'g')

def texte_T(t, c='k'):
    # A bold "T": the swatch paints it in the text colour, so it has to carry colour.
    for y in (2, 3): ligne(t, 2, y, 13, y, c)
    for x in (7, 8): ligne(t, x, 2, x, 13, c)
    for x in (5, 6, 9, 10): t[13][x] = c

def rangees(t, x0, x1, ys, c='b'):
    for y in ys: ligne(t, x0, y, x1, y, c)

def trait_fleche(t, x0, y0, x1, y1, c='k'):
    # A shaft with a two-stroke head at (x1, y1).
    ligne(t, x0, y0, x1, y1, c)
    dx = (x1 > x0) - (x1 < x0); dy = (y1 > y0) - (y1 < y0)
    if dx == 0: ligne(t, x1 - 2, y1 - 2 * dy, x1, y1, c); ligne(t, x1 + 2, y1 - 2 * dy, x1, y1, c)
    elif dy == 0: ligne(t, x1 - 2 * dx, y1 - 2, x1, y1, c); ligne(t, x1 - 2 * dx, y1 + 2, x1, y1, c)
    else: ligne(t, x1 - 2 * dx, y1, x1, y1, c); ligne(t, x1, y1 - 2 * dy, x1, y1, c)

def cle(t, x, y, c='y'):
    # A small key: ring and bit.
    cadre(t, x, y, x + 3, y + 3, c); ligne(t, x + 4, y + 1, x + 8, y + 1, c); t[y + 2][x + 7] = c

def croix(t, x0, y0, x1, y1, c='r'):
    ligne(t, x0, y0, x1, y1, c); ligne(t, x0, y1, x1, y0, c)

def plus(t, cx, cy, n=2, c='g'):
    ligne(t, cx - n, cy, cx + n, cy, c); ligne(t, cx, cy - n, cx, cy + n, c)

def petite_table(t, x0, y0, x1, y1, c='b'):
    cadre(t, x0, y0, x1, y1, 'k', 'w'); ligne(t, x0 + 1, y0 + 1, x1 - 1, y0 + 1, c)

def dessin(id):
    t = vide()
    famille = {2011: 'fleche', 2208: 'fleche', 2406: 'fleche', 2010: 'moins', 2207: 'moins', 2405: 'moins',
               2021: 'plus', 2215: 'plus', 2411: 'plus'}
    f = famille.get(id)
    if f == 'fleche': fleche(t)
    elif f == 'moins': loupe(t, '-')
    elif f == 'plus': loupe(t, '+')
    elif id in (2000, 2200, 2400): ovale(t, 3, 3, 12, 12, 'b'); ligne(t, 6, 6, 9, 9, 'b')
    elif id in (2001, 2201, 2401): cadre(t, 3, 2, 12, 13, 'k', 'y'); ligne(t, 5, 5, 10, 5); ligne(t, 5, 8, 10, 8)
    elif id in (2009, 2206, 2404): cadre(t, 2, 8, 13, 13, 'k', 'c'); ligne(t, 7, 2, 7, 8); ligne(t, 8, 2, 8, 8)
    elif id == 2013: table(t)
    elif id == 2002: table(t, 'g')
    elif 2120 <= id <= 2125 or id == 2003:
        ovale(t, 2, 5, 7, 10, 'y'); ligne(t, 7, 7, 13, 7, 'y'); ligne(t, 12, 7, 12, 10, 'y')
        n = id - 2120 if id != 2003 else 0
        for i in range(n): t[13][2 + 2 * i] = 'r'
    elif 2130 <= id <= 2135 or id == 2014 or 2300 <= id <= 2302 or id in (2210, 2408):
        base = 2130 if 2130 <= id <= 2135 else 2300
        k = (id - base) % 3 if id not in (2014, 2210, 2408) else 0
        c = 'r' if base == 2300 or id in (2210, 2408) else 'b'
        cadre(t, 1, 1, 4, 4, 'k'); cadre(t, 11, 11, 14, 14, 'k')
        if k == 0: ligne(t, 4, 4, 11, 11, c)
        elif k == 1: ligne(t, 4, 4, 8, 6, c); ligne(t, 8, 6, 9, 9, c); ligne(t, 9, 9, 11, 11, c)
        else: ligne(t, 4, 3, 12, 3, c); ligne(t, 12, 3, 12, 11, c)
        if 2133 <= id <= 2135: t[7][7] = 'g'
    elif id in (2204, 2320, 2321):
        asc = id != 2321
        ligne(t, 4, 2, 4, 13); ligne(t, 2, 11 if asc else 4, 4, 13 if asc else 2); ligne(t, 6, 11 if asc else 4, 4, 13 if asc else 2)
        for i, l in enumerate((4, 7, 10)): ligne(t, 8, 3 + 4 * i, 8 + (l if asc else 12 - l) // 2, 3 + 4 * i, 'b')
    elif 9010 <= id <= 9016:
        if id == 9010: texte_T(t)
        elif id == 9011: cadre(t, 2, 3, 13, 12)
        elif id == 9012: cadre(t, 2, 3, 13, 12); t[3][2] = t[3][13] = t[12][2] = t[12][13] = '.'
        elif id == 9013: ovale(t, 1, 3, 14, 12)
        elif id == 9014: ligne(t, 2, 12, 2, 3); ligne(t, 2, 3, 13, 3)
        elif id == 9015: ligne(t, 2, 12, 7, 3); ligne(t, 7, 3, 13, 10)
        else:
            for x in range(2, 14):
                import math
                t[round(8 + 4 * math.sin((x - 2) / 11 * 2 * math.pi))][x] = 'k'
    elif id == 9002: cadre(t, 3, 2, 8, 9, 'k', 'r'); ligne(t, 6, 9, 6, 14); ligne(t, 5, 9, 5, 14)
    elif id == 9003: ligne(t, 3, 13, 10, 6); ligne(t, 4, 13, 11, 6); cadre(t, 10, 2, 13, 5, 'k', 'b')
    elif id == 2004:
        # Choice: the choice circle with its lines to two tables.
        petite_table(t, 0, 0, 4, 4); petite_table(t, 11, 11, 15, 15); ligne(t, 4, 4, 6, 6); ligne(t, 9, 9, 11, 11)
        for y in range(5, 11):
            d = 2 - abs(y - 7.5) + 0.5
            for x in range(5, 11):
                if abs(x - 7.5) <= d + 0.5: t[y][x] = 'b' 
    elif id in (2005, 2202, 2402):
        # Reorder Columns: rows with an up-and-down arrow.
        cadre(t, 1, 2, 9, 13, 'k', 'w'); rangees(t, 2, 8, (5, 8, 11))
        trait_fleche(t, 12, 8, 12, 2, 'r'); trait_fleche(t, 12, 8, 12, 13, 'r')
    elif id == 2006:
        # Derive a Column by Function: "f" over a column row.
        ligne(t, 5, 3, 5, 11); ligne(t, 5, 3, 8, 3); ligne(t, 3, 6, 7, 6)
        cadre(t, 1, 12, 14, 14, 'k', 'c'); trait_fleche(t, 9, 7, 13, 7, 'b')
    elif id == 2007:
        # Merge Foreign Keys: two keys led into one.
        cle(t, 1, 1); cle(t, 1, 11); trait_fleche(t, 10, 3, 12, 7, 'r'); trait_fleche(t, 10, 12, 12, 8, 'r')
        cadre(t, 12, 6, 15, 9, 'y')
    elif id in (2008, 2205, 2403):
        # Merge Duplicates: a table dragged onto its duplicate.
        petite_table(t, 0, 0, 7, 6); petite_table(t, 8, 9, 15, 15); trait_fleche(t, 5, 8, 9, 12, 'r')
    elif id in (2012, 2209, 2407):
        # Select Neighboring Elements: a table and the tables linked to it.
        petite_table(t, 5, 5, 10, 10, 'r'); petite_table(t, 0, 0, 3, 3); petite_table(t, 12, 0, 15, 3)
        petite_table(t, 0, 12, 3, 15); ligne(t, 3, 3, 5, 5); ligne(t, 12, 3, 10, 5); ligne(t, 3, 12, 5, 10)
    elif id == 2015:
        # Specialization: the generalisation triangle under a table.
        petite_table(t, 4, 0, 11, 4); ligne(t, 7, 5, 3, 11); ligne(t, 8, 5, 12, 11); ligne(t, 3, 11, 12, 11)
        ligne(t, 3, 12, 3, 15); ligne(t, 12, 12, 12, 15)
    elif id == 2016:
        # Move Columns: a row leaving one table for another.
        cadre(t, 0, 2, 5, 13, 'k', 'w'); cadre(t, 10, 2, 15, 13, 'k', 'w'); rangees(t, 1, 4, (5, 8)); rangees(t, 11, 14, (5,))
        trait_fleche(t, 3, 10, 13, 10, 'r')
    elif id in (2017, 2212):
        # Derive a Column by Copy: a row and its copy.
        cadre(t, 0, 2, 6, 13, 'k', 'w'); cadre(t, 9, 2, 15, 13, 'k', 'w'); rangees(t, 1, 5, (6,)); rangees(t, 10, 14, (6,))
        trait_fleche(t, 4, 10, 11, 10, 'g')
    elif id == 2018:
        # Unmerge Foreign Keys: one key split in two.
        cadre(t, 0, 6, 3, 9, 'y'); trait_fleche(t, 5, 7, 8, 3, 'r'); trait_fleche(t, 5, 8, 8, 12, 'r'); cle(t, 7, 0); cle(t, 7, 11)
    elif id in (2019, 2213):
        # Move Up to, Go to the Parent Schema: up out of a schema.
        cadre(t, 1, 7, 14, 14, 'k', 'c'); trait_fleche(t, 7, 12, 7, 1, 'r' if id == 2019 else 'g'); ligne(t, 8, 12, 8, 2, 'r' if id == 2019 else 'g')
    elif id == 2020:
        # Add or View a Sub-Schema: a schema inside a schema.
        cadre(t, 0, 0, 15, 15, 'k', 'c'); cadre(t, 6, 6, 13, 13, 'k', 'w'); plus(t, 3, 3, 2, 'g')
    elif id == 2203:
        # Column Not Used: a crossed row.
        cadre(t, 1, 2, 14, 13, 'k', 'w'); rangees(t, 2, 13, (5, 8, 11)); croix(t, 4, 6, 11, 10)
    elif id == 2211:
        # Master Table: a table with a gold header.
        cadre(t, 1, 3, 14, 13, 'k', 'w'); cadre(t, 1, 3, 14, 6, 'k', 'y'); t[1][5] = t[1][8] = t[1][11] = 'y'; ligne(t, 5, 2, 11, 2, 'y')
    elif id == 2214:
        # Duplicate SuperView: a view and its copy.
        cadre(t, 0, 0, 9, 9, 'k', 'w'); ligne(t, 1, 2, 8, 2, 'g'); cadre(t, 6, 6, 15, 15, 'k', 'w'); ligne(t, 7, 8, 14, 8, 'g')
    elif id == 2409:
        # Go to SuperView: an arrow into a view.
        cadre(t, 6, 3, 15, 12, 'k', 'w'); ligne(t, 7, 5, 14, 5, 'g'); trait_fleche(t, 0, 8, 9, 8, 'r')
    elif id == 2410:
        # Create SuperView: a view with a plus.
        cadre(t, 0, 3, 11, 14, 'k', 'w'); ligne(t, 1, 5, 10, 5, 'g'); plus(t, 12, 3, 3, 'g')
    elif id in (2200, 2400):
        ovale(t, 3, 3, 12, 12, 'b'); ligne(t, 6, 6, 9, 9, 'b')
    else:
        raise SystemExit(f'no drawing for tool {id}')
    return t

def grille(id):
    t = vide()
    if id in (9000, 21000): table(t)
    elif id in (9003, 21001): cadre(t, 2, 2, 13, 13, 'k', 'y'); ligne(t, 4, 6, 11, 6); ligne(t, 4, 9, 11, 9)
    elif id == 9005: ovale(t, 2, 2, 13, 13, 'g')
    elif id == 9010: texte_T(t, 'k')
    elif id == 21010: ovale(t, 3, 3, 12, 12, 'b')
    elif id == 21011: cadre(t, 3, 3, 12, 12, 'k', 'y')
    elif id == 21012: ligne(t, 7, 2, 7, 13, 'g'); ligne(t, 2, 7, 13, 7, 'g')
    else: cadre(t, 2, 2, 13, 13, 'k', 'c')
    return t

def ecrire(chemin, t):
    lignes = bytearray()
    for y in range(15, -1, -1):
        for x in range(16):
            r, g, b = C[t[y][x]]
            lignes += bytes((b, g, r))
    entete = struct.pack('<2sIHHI', b'BM', 54 + len(lignes), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, 16, 16, 1, 24, 0, len(lignes), 2835, 2835, 0, 0)
    with open(chemin, 'wb') as f:
        f.write(entete + info + lignes)

outils = list(range(2000, 2022)) + list(range(2120, 2126)) + list(range(2130, 2136)) + list(range(2200, 2216)) + \
    [2300, 2301, 2302, 2320, 2321] + list(range(2400, 2412)) + [9002, 9003] + list(range(9010, 9017))
grilles = list(range(9000, 9010)) + list(range(21000, 21013))
qrs = ['# The palettes\' pictures, written by icones.py: one per tool id and variant, then the grids\' pixmaps.']
for i in outils:
    ecrire(os.path.join(ICI, 'images', f'outil_{i}.bmp'), dessin(i))
    qrs.append(f'bitmap {i} "images/outil_{i}.bmp"')
for i in grilles:
    if i in outils: continue
    ecrire(os.path.join(ICI, 'images', f'grille_{i}.bmp'), grille(i))
    qrs.append(f'bitmap {i} "images/grille_{i}.bmp"')
with open(os.path.join(ICI, 'palettes_images.qrs'), 'w') as f:
    f.write('\n'.join(qrs) + '\n')
