/*
** addins/uniface/cif_ecrire.cpp  --  the CIF record writer: buffer, properties, and the cut into lines
**
** A record is assembled whole in a buffer, then cut into physical lines of
** at most N characters (80 for CIF1, 130 for CIF2).  Continuation lines
** begin with "-"; a cut never parts a "#" from the letter or digit of the
** property code that follows it, since the reader would no longer see the
** code, nor the two halves of a doubled "#".  Lines end with CR LF
** whatever the platform: the file goes to the other tool as it expects it.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"

#include <cctype>

namespace {

const char* const FIN_LIGNE = "\r\n";

bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

struct regle_sorte {
    int ecrite;         /* 0: nothing at all is written */
    int majuscules;
    size_t limite;      /* 0: whole */
};

regle_sorte regle(int sorte)
{
    switch (sorte) {
    case PROP_DANS_BASE: case PROP_DANS_BASE_XB: case PROP_MODIFIABLE: return {1, 1, 240};
    case PROP_SYNTAXE: return {1, 0, 192};
    case PROP_SGBD: return {1, 0, 3};
    case PROP_MISE_EN_PAGE: return {1, 0, 128};
    case PROP_WIDGET: return {1, 1, 16};
    case PROP_INTEGRITE: return {1, 1, 1};
    case PROP_NOM: case PROP_LISTE_CHAMPS: return {1, 1, 240};
    case PROP_FORMAT: return {1, 0, 64};
    case PROP_ALIAS: return {1, 0, 25};
    case PROP_CONNECTEUR: return {1, 0, 32};
    case PROP_PACKING: case PROP_INTERFACE: case PROP_SOUS_TYPES: case PROP_DEFINIT_SOUS_TYPES:
    case PROP_PARENT_ENFANT: case PROP_FK_SOUS_TYPE: case PROP_TYPE_PATRON: case PROP_23: return {0, 0, 0};
    default: return {1, 0, 0};
    }
}

void ligne_ecrire(const cif_ecrivain* w, const std::string& ligne)
{
    es_ecrire(g_uni.ctx, w->flux, ligne.data(), ligne.size());
    es_ecrire(g_uni.ctx, w->flux, FIN_LIGNE, 2);
}

}  // namespace

void cif_ecrivain_init(cif_ecrivain* w, es_flux* flux, int32_t ligne_max)
{
    w->flux = flux;
    w->ligne_max = ligne_max;
    w->codes_udf.assign(20, std::string());
    for (uint32_t i = 0; i < 19; ++i) {
        std::string e = uni_liste(UNI_LISTE_PROPRIETES, i);
        size_t p = e.find(';');
        w->codes_udf[i + 1] = p == std::string::npos ? std::string() : e.substr(p + 1);
    }
    w->codes.assign(34, std::string());
    for (uint32_t i = 0; i < 14; ++i) w->codes[20 + i] = uni_liste(UNI_LISTE_CODES, i);
}

void cif_tampon_init(cif_tampon* t)
{
    t->tp_longueur = 0;
    t->tp_capacite = 0;
    t->tp_pas = 1000;
    std::string().swap(t->tp_texte);
}

uint32_t cif_tampon_ajouter(cif_tampon* t, const char* texte)
{
    if (!texte || !*texte) return t->tp_longueur;
    uint32_t n = uint32_t(std::char_traits<char>::length(texte));
    if (t->tp_longueur + n + 1 > t->tp_capacite) {
        uint32_t manque = t->tp_longueur + n - t->tp_capacite;
        t->tp_capacite += t->tp_pas * (manque / t->tp_pas + 1);
        t->tp_texte.reserve(t->tp_capacite);
    }
    t->tp_texte.append(texte, n);
    t->tp_longueur += n;
    return t->tp_longueur;
}

const char* cif_tampon_texte(const cif_tampon* t) { return t->tp_texte.c_str(); }

void cif_enreg_debut(char lettre, const char* code_modif, cif_tampon* t)
{
    char debut[4] = {lettre, code_modif && *code_modif ? code_modif[0] : char(0), 0, 0};
    cif_tampon_ajouter(t, debut);
    cif_tampon_ajouter(t, " ");
}

void cif_propriete_ecrire(const cif_ecrivain* w, const char* valeur, cif_tampon* t, int sorte)
{
    if (!valeur || sorte < 1 || sorte > PROP_CONNECTEUR) return;
    regle_sorte r = regle(sorte);
    if (!r.ecrite) return;
    if (sorte == PROP_TYPE_DONNEE && !*valeur) return;
    if (sorte < PROP_NOM) cif_tampon_ajouter(t, w->codes_udf[size_t(sorte)].c_str());
    else if (sorte != PROP_NOM && sorte != PROP_TEXTE) cif_tampon_ajouter(t, w->codes[size_t(sorte)].c_str());
    std::string v = valeur;
    if (r.limite) {
        /* Limits count characters: a cut inside one would leave no text. */
        const char* fin = str_car_fin(g_uni.ctx, v.c_str(), r.limite);
        v.resize(size_t(fin - v.c_str()));
    }
    if (r.majuscules)
        for (char& c : v) c = char(std::toupper(static_cast<unsigned char>(c)));
    cif_tampon_ajouter(t, v.c_str());
}

void cif_proprietes_ecrire(const cif_ecrivain* w, cif_tampon* t, std::initializer_list<std::pair<const char*, int>> v)
{
    for (const auto& [valeur, sorte] : v) cif_propriete_ecrire(w, valeur, t, sorte);
}

void cif_nom_ecrire(const cif_ecrivain* w, cif_tampon* t, const char* nom, int avec_entite)
{
    cif_propriete_ecrire(w, nom, t, PROP_NOM);
    if (!avec_entite) return;
    cif_tampon_ajouter(t, "(");
    cif_propriete_ecrire(w, w->entite_courante.c_str(), t, PROP_NOM);
    cif_tampon_ajouter(t, ")");
}

void cif_nom_qualifie_ecrire(const cif_ecrivain* w, cif_tampon* t, const char* premier, const char* second)
{
    cif_propriete_ecrire(w, premier, t, PROP_NOM);
    cif_tampon_ajouter(t, ".");
    cif_propriete_ecrire(w, second, t, PROP_NOM);
}

void cif_ligne_couper(const cif_ecrivain* w, const std::string& piece)
{
    const size_t n = size_t(w->ligne_max);
    bool premiere = true;
    std::string reste = piece;
    while (reste.size() >= n) {
        size_t c = premiere ? n : n - 1;
        std::string ligne = premiere ? std::string() : std::string("-");
        premiere = false;
        size_t suite = c;   /* where the rest continues (index from 0) */
        size_t garde = c;   /* characters of the rest kept on this line */
        bool apres_alnum = c < reste.size() && alnum(reste[c]);
        if (c >= 2 && reste[c - 2] == '#' && alnum(reste[c - 1])) {
            if (apres_alnum) garde = suite = c - 2;
        } else if (reste[c - 1] == '#' && apres_alnum) {
            garde = suite = c - 1;
        }
        /* A text's "#" is doubled, and the reader undoes "##" line by line: a
        ** line ending in a lone "#" (the first of a pair, or a coded name's)
        ** would read as a line break.  That "#" moves to the next line. */
        size_t k = garde;
        while (k > 0 && reste[k - 1] == '#') --k;
        if (garde < reste.size() && (garde - k) % 2) garde = suite = garde - 1;
        ligne.append(reste, 0, garde);
        ligne_ecrire(w, ligne);
        reste.erase(0, suite);
    }
    if (!reste.empty()) ligne_ecrire(w, "-" + reste);
}

void cif_enreg_ecrire(const cif_ecrivain* w, cif_tampon* t)
{
    /* A coded name goes out with its "#" single: one that ends the record
    ** would end its last line in a lone "#", which the reader takes for a
    ** line break, joining the next record to this one.  A blank closes it. */
    size_t dieses = 0;
    while (dieses < t->tp_texte.size() && t->tp_texte[t->tp_texte.size() - 1 - dieses] == '#') ++dieses;
    if (dieses % 2) cif_tampon_ajouter(t, " ");
    const std::string& texte = t->tp_texte;
    size_t i = 0;
    while (i < texte.size()) {
        size_t j = texte.find_first_of("\r\n", i);
        if (j == std::string::npos) j = texte.size();
        if (j > i) {
            std::string piece = texte.substr(i, j - i);
            /* A text's next line that begins with "-" or "*" would read as a
            ** continuation (its "-" dropped) or as a comment (dropped whole):
            ** the continuation mark the reader takes off goes before it. */
            if (i > 0 && (piece[0] == '-' || piece[0] == '*')) piece.insert(0, 1, '-');
            if (piece.size() < size_t(w->ligne_max)) ligne_ecrire(w, piece);
            else cif_ligne_couper(w, piece);
        }
        i = j + 1;
    }
    cif_tampon_init(t);
}
