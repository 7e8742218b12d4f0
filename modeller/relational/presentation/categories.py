#!/usr/bin/env python3
# Writes the two 16 x 16 pictures a table box shows before the name of a table of category
# Dimension (categorie_dimension.bmp, bitmap 9950) and Fact (categorie_fait.bmp, bitmap 9951),
# from the drawings below (one character a pixel; "." is the box's white).
# Run it again after changing a drawing: python3 categories.py
import struct, os

COULEURS = {'.': (255, 255, 255), 'k': (32, 32, 32), 'b': (40, 90, 200), 'r': (200, 60, 40)}

DIMENSION = ["................", ".kkkkkkkkkkkkkk.", ".kbbbbbbbbbbbbk.", ".kbbkkkkkbbbbbk.", ".kbbkbbbbkbbbbk.",
             ".kbbkbbbbbkbbbk.", ".kbbkbbbbbkbbbk.", ".kbbkbbbbbkbbbk.", ".kbbkbbbbbkbbbk.", ".kbbkbbbbbkbbbk.",
             ".kbbkbbbbkbbbbk.", ".kbbkkkkkbbbbbk.", ".kbbbbbbbbbbbbk.", ".kkkkkkkkkkkkkk.", "................",
             "................"]
FAIT = ["................", ".kkkkkkkkkkkkkk.", ".krrrrrrrrrrrrk.", ".krrkkkkkkkrrrk.", ".krrkrrrrrrrrrk.",
        ".krrkrrrrrrrrrk.", ".krrkrrrrrrrrrk.", ".krrkkkkkkrrrrk.", ".krrkrrrrrrrrrk.", ".krrkrrrrrrrrrk.",
        ".krrkrrrrrrrrrk.", ".krrkrrrrrrrrrk.", ".krrrrrrrrrrrrk.", ".kkkkkkkkkkkkkk.", "................",
        "................"]


def ecrire(chemin, dessin):
    largeur, hauteur = 16, 16
    pixels = b''
    for ligne in reversed(dessin):
        for c in ligne:
            r, g, b = COULEURS[c]
            pixels += bytes((b, g, r))
    entete = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, largeur, hauteur, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(chemin, 'wb') as f:
        f.write(entete + info + pixels)


ici = os.path.dirname(os.path.abspath(__file__))
ecrire(os.path.join(ici, 'categorie_dimension.bmp'), DIMENSION)
ecrire(os.path.join(ici, 'categorie_fait.bmp'), FAIT)
