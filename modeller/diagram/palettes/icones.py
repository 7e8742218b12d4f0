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
    ligne(t, 3, 3, 12, 3, c); ligne(t, 7, 3, 7, 13, c); ligne(t, 8, 3, 8, 13, c)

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
    else:
        # Every other tool: its family's frame with a mark that tells the ids apart.
        accent = 'b' if id < 2200 else 'g' if id < 2400 else 'r'
        cadre(t, 2, 2, 13, 13, 'k', 'w')
        n = id % 100
        for i in range(min(n, 24)):
            t[4 + (i // 6) * 2][4 + (i % 6) * 1] = accent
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
