#!/usr/bin/env python3
# Writes the three markers the SuperView pages draw beside their fields: "DB" (taken from
# the DB schema, bitmap 23506), "SV" (the SuperView's own, 23507) and the default-format
# marker (23508).  16 x 16, one character a pixel; "." is white.
# Run it again after changing a drawing: python3 images.py
import os
import struct

COULEURS = {'.': (255, 255, 255), 'k': (32, 32, 32), 'b': (40, 90, 200), 'v': (30, 140, 60)}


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


def marque(couleur, motif):
    """A 16 x 16 framed square with a 5-row pattern in its middle."""
    d = [['.'] * 16 for _ in range(16)]
    for i in range(1, 15):
        d[1][i] = d[14][i] = d[i][1] = d[i][14] = couleur
    for y, ligne in enumerate(motif):
        for x, c in enumerate(ligne):
            if c == '#':
                d[5 + y][3 + x] = 'k'
    return [''.join(l) for l in d]


ICI = os.path.dirname(os.path.abspath(__file__))
ecrire(os.path.join(ICI, 'db.bmp'), marque('b', ['##..###', '#.#.#.#', '#.#.###', '#.#.#.#', '##..###']))
ecrire(os.path.join(ICI, 'sv.bmp'), marque('v', ['###.#.#', '#...#.#', '###.#.#', '..#.#.#', '###..#.']))
ecrire(os.path.join(ICI, 'defaut.bmp'), marque('k', ['.....#.', '....#..', '#..#...', '.##....', '.#.....']))
