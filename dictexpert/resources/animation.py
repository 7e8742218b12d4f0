#!/usr/bin/env python3
# Writes the progress window's clip, bitmap 2000: eight square frames of 48 x 48 side by side, in
# the palettes' style (dark outline, white body, one blue accent).  A table fills row by row while
# an arrow brings each row in from the left.  Run it again after changing the drawing:
# python3 animation.py
import os, struct

ICI = os.path.dirname(os.path.abspath(__file__))
COTE, NB = 48, 8
C = {'.': (240, 240, 240), 'k': (32, 32, 32), 'b': (40, 90, 200), 'y': (235, 190, 40), 'w': (255, 255, 255),
     'c': (120, 170, 230)}

def rect(t, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1): t[y][x] = c

def cadre(t, x0, y0, x1, y1, c):
    for x in range(x0, x1 + 1): t[y0][x] = t[y1][x] = c
    for y in range(y0, y1 + 1): t[y][x0] = t[y][x1] = c

def image(i):
    t = [['.'] * COTE for _ in range(COTE)]
    # The table: outline, a blue title band, four rows.
    rect(t, 16, 8, 44, 40, 'w'); cadre(t, 16, 8, 44, 40, 'k'); rect(t, 17, 9, 43, 14, 'b')
    courante = i % 4
    for r in range(4):
        y0 = 16 + r * 6
        if r < courante or (i >= 4 and r != courante): rect(t, 18, y0 + 1, 42, y0 + 4, 'c')
        if r == courante: rect(t, 18, y0 + 1, 42, y0 + 4, 'y')
    # The arrow that brings the current row in, a step nearer the table each frame.
    y = 16 + courante * 6 + 2
    x1 = 6 + (i % 2) * 4 + 4
    for x in range(2, x1 + 1): t[y][x] = t[y + 1][x] = 'k'
    for d in range(1, 4):
        t[y - d][x1 - d] = t[y + 1 + d][x1 - d] = 'k'
    return t

def bmp(chemin, images):
    l, h = COTE * len(images), COTE
    pas = (l * 3 + 3) & ~3
    corps = bytearray()
    for y in range(h - 1, -1, -1):
        ligne = bytearray()
        for t in images:
            for x in range(COTE):
                r, g, b = C[t[y][x]]
                ligne += bytes((b, g, r))
        corps += ligne + bytes(pas - len(ligne))
    entete = struct.pack('<2sIHHI', b'BM', 54 + len(corps), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, l, h, 1, 24, 0, len(corps), 3780, 3780, 0, 0)
    with open(chemin, 'wb') as f: f.write(entete + info + corps)

os.makedirs(os.path.join(ICI, 'images'), exist_ok=True)
bmp(os.path.join(ICI, 'images', 'animation_2000.bmp'), [image(i) for i in range(NB)])
