#!/usr/bin/env python3
# Writes the pictures of the option pages: the seven previews of where the page number
# prints (page_0.bmp .. page_6.bmp, bitmaps 9020 to 9026: a sheet with a dark mark at
# the place) and the three column headers of the Prefixes page ("B", "I", "U", bitmaps
# 9035 to 9037).  One character a pixel; "." is white.
# Run it again after changing a drawing: python3 images.py
import os
import struct

COULEURS = {'.': (255, 255, 255), 'k': (32, 32, 32), 'g': (160, 160, 160), 'b': (40, 90, 200)}


def ecrire(chemin, dessin):
    hauteur, largeur = len(dessin), len(dessin[0])
    ligne_octets = (largeur * 3 + 3) // 4 * 4
    pixels = b''
    for ligne in reversed(dessin):
        rangee = b''.join(bytes(reversed(COULEURS[c])) for c in ligne)
        pixels += rangee + b'\0' * (ligne_octets - len(rangee))
    entete = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, largeur, hauteur, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(chemin, 'wb') as f:
        f.write(entete + info + pixels)


def page(position):
    """A 32 x 40 sheet; position 0 none, 1-3 top left/centre/right, 4-6 bottom."""
    l, h = 32, 40
    d = [['.'] * l for _ in range(h)]
    for x in range(2, l - 2):
        d[1][x] = d[h - 2][x] = 'k'
    for y in range(1, h - 1):
        d[y][2] = d[y][l - 3] = 'k'
    # Lines of text on the sheet, grey.
    for y in range(10, h - 10, 3):
        for x in range(6, l - 6):
            d[y][x] = 'g'
    if position:
        y0 = 4 if position <= 3 else h - 7
        x0 = {0: 5, 1: l // 2 - 3, 2: l - 11}[(position - 1) % 3]
        for y in range(y0, y0 + 3):
            for x in range(x0, x0 + 6):
                d[y][x] = 'b'
    return [''.join(r) for r in d]


LETTRES = {
    'B': ["............", ".kkkkkkk....", ".kkk..kkk...", ".kkk..kkk...", ".kkkkkkk....", ".kkk..kkk...",
          ".kkk...kkk..", ".kkk...kkk..", ".kkk..kkk...", ".kkkkkkk....", "............", "............"],
    'I': ["............", "....kkkkk...", "......k.....", "......k.....", ".....k......", ".....k......",
          ".....k......", "....k.......", "....k.......", "..kkkkk.....", "............", "............"],
    'U': ["............", ".kk.....kk..", ".k......k...", ".k......k...", ".k......k...", ".k......k...",
          ".k......k...", ".k......k...", "..k....k....", "...kkkk.....", "............", ".kkkkkkkkk.."],
}

ici = os.path.dirname(os.path.abspath(__file__))
for i in range(7):
    ecrire(os.path.join(ici, 'page_%d.bmp' % i), page(i))
for nom, lettre in (('gras', 'B'), ('italique', 'I'), ('souligne', 'U')):
    ecrire(os.path.join(ici, nom + '.bmp'), LETTRES[lettre])
