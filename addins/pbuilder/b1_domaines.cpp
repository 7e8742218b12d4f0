/*
** addins/pbuilder/b1_domaines.cpp  --  domain records, value lists and column binding
**
** The domains that the run keeps, each completed with its rule, its range
** or its list of values, and the binding of window fields to them.  The
** completing operations act on the row added last, as the reading order of
** the driver guarantees; with no such row they do nothing rather than
** write into another table's rows.
**
** Interface (pb_int.h):  domaine_ajouter, domaine_completer, champ_domaine_lier
** Calls:                 the generation tables, platform/base
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstring>

namespace {

bool prefixe(const char* texte, const char* debut) { return std::strncmp(texte, debut, std::strlen(debut)) == 0; }

/* The class of a domain's base type; "LONG" alone is a number, a longer
** name that begins with it is text. */
int32_t domaine_classe(const char* type_code, int32_t longueur)
{
    char t[256];
    str_ncpy(g_pb.ctx, t, type_code ? type_code : "", sizeof t);
    str_upper(g_pb.ctx, t);
    if (prefixe(t, "DATETIME") || prefixe(t, "TIMEST")) return 3;
    if (prefixe(t, "DATE")) return 5;
    if (prefixe(t, "TIME")) return 6;
    for (const char* p : {"NUM", "SHO", "INT", "DEC", "SMA"})
        if (prefixe(t, p)) return 1;
    if (std::strcmp(t, "LONG") == 0) return 1;
    for (const char* p : {"BOO", "DOU", "FLO", "REA", "AUT"})
        if (prefixe(t, p)) return 1;
    return longueur <= 255 ? 2 : 4;
}

/* Copies the characters of [debut, fin) but quotes into a field of `taille` bytes. */
void sans_guillemets(const char* debut, const char* fin, char* sortie, size_t taille)
{
    size_t n = 0;
    for (const char* p = debut; p < fin && n + 1 < taille; ++p)
        if (*p != '"' && *p != '\'') sortie[n++] = *p;
    sortie[n] = 0;
}

}  // namespace

void domaine_ajouter(const char* nom, const char* nom_code, const char* type_code, int32_t longueur,
                     int32_t nb_decimale)
{
    contexte_module* ctx = g_pb.ctx;
    gen_domaine_ligne d{};
    str_ncpy(ctx, d.nom, nom ? nom : "", sizeof d.nom);
    str_ncpy(ctx, d.nom_code, nom_code ? nom_code : "", sizeof d.nom_code);
    d.classe_type = domaine_classe(type_code, longueur);
    d.longueur = longueur;
    d.nb_decimale = nb_decimale;
    vec_inserer(ctx, gen_domaine, -1, &d);
}

void domaine_completer(int32_t mode, const char* texte)
{
    contexte_module* ctx = g_pb.ctx;
    const uint32_t n = vec_get_nb(ctx, gen_domaine);
    if (!n) return;
    if (!texte) texte = "";
    gen_domaine_ligne d;
    vec_trf(ctx, gen_domaine, n - 1, &d, VEC_LIRE);
    switch (mode) {
    case 0:
        str_ncpy(ctx, d.regle_valid, texte, sizeof d.regle_valid);
        break;
    case 1:
        str_ncpy(ctx, d.intervalle, texte, sizeof d.intervalle);
        d.genre_valeur = 1;
        break;
    case 2: {
        /* value TAB label slash: a slash inside the value ends it, and what
        ** follows up to the next slash is taken for the label */
        gen_domaine_valeur_ligne v{};
        v.domaine = int32_t(n - 1);
        const char* arret = texte + std::strcspn(texte, "\t/");
        sans_guillemets(texte, arret, v.valeur, sizeof v.valeur);
        if (*arret) {
            const char* debut = arret + 1;
            sans_guillemets(debut, debut + std::strcspn(debut, "/"), v.libelle, sizeof v.libelle);
        }
        vec_inserer(ctx, gen_domaine_valeur, -1, &v);
        d.genre_valeur = 2;
        break;
    }
    default:
        return;
    }
    vec_trf(ctx, gen_domaine, n - 1, &d, VEC_ECRIRE);
}

void champ_domaine_lier(const char* nom)
{
    contexte_module* ctx = g_pb.ctx;
    const uint32_t nb_champs = vec_get_nb(ctx, gen_champ);
    if (!nb_champs || !nom) return;
    const uint32_t n = vec_get_nb(ctx, gen_domaine);
    for (uint32_t i = n; i-- > 0;) {
        gen_domaine_ligne d;
        vec_trf(ctx, gen_domaine, i, &d, VEC_LIRE);
        if (std::strcmp(d.nom, nom) != 0) continue;
        gen_champ_ligne c;
        vec_trf(ctx, gen_champ, nb_champs - 1, &c, VEC_LIRE);
        c.no_domaine = int32_t(i);
        vec_trf(ctx, gen_champ, nb_champs - 1, &c, VEC_ECRIRE);
        return;
    }
}
