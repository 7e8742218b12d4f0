#!/usr/bin/env python3
# Writes barre_outils.bmp, the desktop toolbar's strip of 16 x 16 pictures, and barre_depot.bmp,
# the shared repository's three buttons, from the drawings below (one character a pixel; "." is
# the button's face, left transparent-looking grey).
# Run it again after changing a drawing: python3 barre_outils.py
import struct, os

COULEURS = {
    '.': (240, 240, 240), 'k': (32, 32, 32), 'w': (255, 255, 255), 'g': (128, 128, 128),
    'y': (235, 190, 40), 'b': (40, 90, 200), 'r': (200, 40, 40), 'G': (30, 140, 60), 'c': (120, 170, 230),
    'K': (64, 96, 140),
}

DESSINS = [
    # New: a sheet with a folded corner
    ["................", "...kkkkkkkk.....", "...kwwwwwwkk....", "...kwwwwwwkwk...", "...kwwwwwwkkkk..",
     "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kwwwwwwwwwk..",
     "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kwwwwwwwwwk..", "...kkkkkkkkkkk..", "................",
     "................"],
    # Open: a folder
    ["................", "................", "................", "..kkkk..........", ".kyyyyk.........",
     ".kyyyyykkkkkkk..", ".kyyyyyyyyyyyk..", ".kyykkkkkkkkkkkk", ".kyky.yyyyyyyyk.", ".kykyyyyyyyyyk..",
     ".kkyyyyyyyyyyk..", ".kkyyyyyyyyyk...", ".kkkkkkkkkkkk...", "................", "................",
     "................"],
    # Save: a disk
    ["................", "..kkkkkkkkkkkk..", "..kbbwwwwwwbbk..", "..kbbwwwwwwbbk..", "..kbbwwwwwwbbk..",
     "..kbbwwwwwwbbk..", "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kbbggggggbbk..", "..kbbgkkggbbbk..",
     "..kbbgkkggbbbk..", "..kbbggggggbbk..", "..kkkkkkkkkkkk..", "................", "................",
     "................"],
    # Print: a printer
    ["................", "....kkkkkkkk....", "....kwwwwwwk....", "....kwwwwwwk....", "..kkkkkkkkkkkk..",
     ".kggggggggggggk.", ".kggggggggggGgk.", ".kggggggggggggk.", ".kkkkkkkkkkkkkk.", ".kgkwwwwwwwwkgk.",
     "...kwkkkkkkwk...", "...kwwwwwwwwk...", "...kkkkkkkkkk...", "................", "................",
     "................"],
    # Cut: scissors
    ["................", "....k.....k.....", "....k.....k.....", ".....k...k......", ".....k...k......",
     "......k.k.......", ".......k........", "......k.k.......", "....rrr.rrr.....", "...r..r.r..r....",
     "...r..r.r..r....", "...r..r.r..r....", "....rr...rr.....", "................", "................",
     "................"],
    # Copy: two sheets
    ["................", ".kkkkkkk........", ".kwwwwwk........", ".kwkkkwk........", ".kwwwkkkkkkkk...",
     ".kwkkkwwwwwwk...", ".kwwwkwkkkkwk...", ".kkkkkwwwwwwk...", ".....kwkkkkwk...", ".....kwwwwwwk...",
     ".....kwkkkkwk...", ".....kwwwwwwk...", ".....kkkkkkkk...", "................", "................",
     "................"],
    # Paste: a clipboard
    ["................", ".....kkkkk......", "..kkkkgggkkkk...", "..kyykkkkkyyk...", "..kyyyyyyyyyk...",
     "..kyyykkkkkkkkk.", "..kyyykwwwwwwwk.", "..kyyykwkkkkkwk.", "..kyyykwwwwwwwk.", "..kyyykwkkkkkwk.",
     "..kyyykwwwwwwwk.", "..kkkkkwkkkkkwk.", "......kwwwwwwwk.", "......kkkkkkkkk.", "................",
     "................"],
    # Undo: an arrow bending left
    ["................", "................", "................", "....b...........", "...bb...........",
     "..bbbbbbbbb.....", ".bbbbbbbbbbb....", "..bbbbbbbbbbb...", "...bb......bb...", "....b.......bb..",
     "............bb..", "............bb..", "...........bb...", "..........bb....", "................",
     "................"],
    # Redo: an arrow bending right
    ["................", "................", "................", "...........b....", "...........bb...",
     ".....bbbbbbbbb..", "....bbbbbbbbbbb.", "...bbbbbbbbbbb..", "...bb......bb...", "..bb.......b....",
     "..bb............", "..bb............", "...bb...........", "....bb..........", "................",
     "................"],
    # Enlarge: a magnifier with a plus
    ["................", "....kkkkk.......", "...kccccck......", "..kcccGccck.....",
     "..kcccGccck.....", "..kcGGGGGck.....", "..kcccGccck.....", "..kcccGccck.....", "...kcccccck.....",
     "....kkkkkkk.....", "..........kk....", "...........kk...", "............kk..", ".............kk.",
     "................", "................"],
    # Reduce: a magnifier with a minus
    ["................", "....kkkkk.......", "...kccccck......", "..kccccccck.....",
     "..kccccccck.....", "..kcrrrrrck.....", "..kccccccck.....", "..kccccccck.....", "...kcccccck.....",
     "....kkkkkkk.....", "..........kk....", "...........kk...", "............kk..", ".............kk.",
     "................", "................"],
]

# The shared repository's buttons: New On Repository, Open From Repository, Connection.
# The repository is a cylinder ("r" rim, "c" body) beside the sheet or the folder.
DESSINS_DEPOT = [
    # New On Repository: a sheet and a cylinder
    ["................", ".kkkkkk.........", ".kwwwwkk........", ".kwwwwwk........", ".kwwwwwk........",
     ".kwwwwwk.kkkkk..", ".kwwwwwkkcccccK.", ".kwwwwwkkkkkkkk.", ".kwwwwwkkcccccK.", ".kkkkkkkkcccccK.",
     "........kcccccK.", "........kcccccK.", "........kcccccK.", ".........kkkkk..", "................",
     "................"],
    # Open From Repository: a folder and a cylinder
    ["................", "................", "..........kkkkk.", ".........kcccccK", ".kkkk....kkkkkkk",
     "kyyyyk...kcccccK", "kyyyykkkkkcccccK", "kyyyyyyyykcccccK", "kyykkkkkkkcccccK", "kykyyyyyyykkkkk.",
     "kkyyyyyyyyk.....", "kkyyyyyyyk......", "kkkkkkkkkk......", "................", "................",
     "................"],
    # Connection: a plug and its cable
    ["................", "....k.....k.....", "....k.....k.....", "....k.....k.....", "..kkkkkkkkkkk...",
     "..kgggggggggk...", "..kgggggggggk...", "..kgggggggggk...", "...kgggggggk....", "....kgggggk.....",
     ".....kkkkk......", ".......G........", ".......G........", "......GG........", ".....GG.........",
     "................"],
]

def ecrire(chemin, DESSINS=DESSINS):
    largeur, hauteur = 16 * len(DESSINS), 16
    ligne = (largeur * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(hauteur - 1, -1, -1):           # BMP rows run from the bottom
        rangee = bytearray()
        for d in DESSINS:
            texte = (d[y] + '.' * 16)[:16]
            for c in texte:
                r, g, b = COULEURS.get(c, COULEURS['.'])
                rangee += bytes((b, g, r))
        rangee += b'\0' * (ligne - len(rangee))
        pixels += rangee
    entete = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, largeur, hauteur, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(chemin, 'wb') as f:
        f.write(entete + info + pixels)

ici = os.path.dirname(os.path.abspath(__file__))
ecrire(os.path.join(ici, 'barre_outils.bmp'))
ecrire(os.path.join(ici, 'barre_depot.bmp'), DESSINS_DEPOT)
