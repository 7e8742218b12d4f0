/*
** addins/pbuilder/b1_noms.cpp  --  name checks, action-language keywords, application settings
**
** Small services that the driver, the application generator and the
** validation share.  The keyword tables are loaded from template lines at
** every run, so a translated template changes the language the parser
** accepts without touching the code.
**
** Interface (pb_int.h):  mot_reserve_libre, table_su_nom_unique_lire,
**                        mots_cles_charger, application_nom_lire, pb_version_lire
** Calls:                 the reserved-word table, the template lines, the
**                        property list, the settings; repository reads
*/
#include "addins/pbuilder/pb_int.h"

#include "addins/common/depot_lire.h"
#include "platform/base/str.h"

#include <cstdio>
#include <cstring>

/* Until a run loads them, the shipped forms, so that a parse before any run
** still knows its keywords. */
char mots_cles_fenetre[3][10] = {"WINDOW", "FENETRE", "****"};
char mots_cles_aller[3][8] = {"GOTO", "ALLER", "***"};
char mots_cles_aller_module[3][16] = {"GOTOMODULE", "ALLERMODULE", "****"};
char mots_cles_verifier[3][12] = {"CHECK", "VERIFIER", "****"};
char mots_cles_executer[3][12] = {"EXECUTE", "EXECUTER", "****"};

int mot_reserve_libre(const char* nom)
{
    contexte_module* ctx = g_pb.ctx;
    char copie[256];
    str_ncpy(ctx, copie, nom ? nom : "", sizeof copie);
    str_lower(ctx, copie);
    const uint32_t n = vec_get_nb(ctx, mots_reserves);
    for (uint32_t i = 0; i < n; ++i) {
        char mot[18];
        vec_trf(ctx, mots_reserves, i, mot, VEC_LIRE);
        mot[sizeof mot - 1] = 0;
        if (str_compare(ctx, copie, mot, STR_SANS_CASSE, 0) == 0) return 0;
    }
    return 1;
}

/*
** The super table that a table reaches through its temporary directions
** must be one: two different ones make the derived window ambiguous, and a
** foreign table without a super table cannot be generated at all, which is
** why that case answers at once.
*/
int table_su_nom_unique_lire(const ii& table, char resultat[31])
{
    contexte_module* ctx = g_pb.ctx;
    bd_base* b = g_pb.base;
    const meta_attr* les_direction = depot_attr(ctx, "table", "les_direction");
    const meta_attr* est_temporaire = depot_attr(ctx, "direction", "est_temporaire");
    const meta_attr* le_table_etran = depot_attr(ctx, "direction", "le_table_etran");
    const meta_attr* le_table_su = depot_attr(ctx, "table", "le_table_su");
    const meta_attr* nom_code = depot_attr(ctx, "table", "nom_code");
    int r = 1;
    bool copie = false;
    for (const ii& d : depot_voisins(b, table, les_direction)) {
        bool nul = false;
        if (depot_entier(b, d, est_temporaire, &nul) == 0 || nul) continue;
        ii etrangere = depot_joindre(b, d, le_table_etran);
        if (ii_est_nul(&etrangere)) continue;
        ii su = depot_joindre(b, etrangere, le_table_su);
        if (ii_est_nul(&su)) return 2;
        if (copie) return 3;
        if (!depot_nul(b, su, nom_code)) {
            str_ncpy(ctx, resultat, depot_texte(b, su, nom_code).c_str(), 31);
            copie = true;
            r = 0;
        }
    }
    return r;
}

namespace {

/* Cuts a template line at its TABs into the slots of one table; a piece of
** fewer than three characters is no form and stays in front of the next. */
void formes_couper(const char* texte, char* slots, size_t taille_slot, size_t nb_slots)
{
    std::memset(slots, 0, taille_slot * nb_slots);
    size_t slot = 0;
    const char* debut = texte;
    for (const char* p = texte; *p && slot < nb_slots; ++p) {
        if (*p != '\t') continue;
        size_t n = size_t(p - debut);
        if (n < 3) continue;
        if (n > taille_slot - 1) n = taille_slot - 1;
        char* dest = slots + slot * taille_slot;
        std::strncpy(dest, debut, n);
        dest[n] = 0;
        ++slot;
        debut = p + 1;
    }
}

}  // namespace

void mots_cles_charger()
{
    struct table_mots {
        int ligne;
        char* slots;
        size_t taille;
    };
    const table_mots tables[] = {
        {1179, &mots_cles_fenetre[0][0], sizeof mots_cles_fenetre[0]},
        {1180, &mots_cles_aller[0][0], sizeof mots_cles_aller[0]},
        {1181, &mots_cles_aller_module[0][0], sizeof mots_cles_aller_module[0]},
        {1182, &mots_cles_verifier[0][0], sizeof mots_cles_verifier[0]},
        {1183, &mots_cles_executer[0][0], sizeof mots_cles_executer[0]},
    };
    for (const table_mots& t : tables) {
        char texte[1100] = "";
        texte_ligne_ajouter(t.ligne, texte, 1);
        formes_couper(texte, t.slots, t.taille, 3);
    }
}

int application_nom_lire(char* resultat, size_t taille)
{
    contexte_module* ctx = g_pb.ctx;
    str_ncpy(ctx, resultat, nom_application, taille);
    const uint32_t n = vec_get_nb(ctx, gen_propriete);
    for (uint32_t i = 0; i < n; ++i) {
        gen_propriete_ligne p;
        vec_trf(ctx, gen_propriete, i, &p, VEC_LIRE);
        if (p.genre == 6 && p.code == 32) {
            str_ncpy(ctx, resultat, p.valeur, taille);
            return 1;
        }
    }
    return 0;
}

namespace {

/* A decimal number at the head of a text ("%d"), 0 when there is none. */
int decimal_lire(const char* texte)
{
    int n = 0;
    return std::sscanf(texte, "%d", &n) == 1 ? n : 0;
}

}  // namespace

int pb_version_lire()
{
    contexte_module* ctx = g_pb.ctx;
    const uint32_t n = vec_get_nb(ctx, gen_propriete);
    for (uint32_t i = 0; i < n; ++i) {
        gen_propriete_ligne p;
        vec_trf(ctx, gen_propriete, i, &p, VEC_LIRE);
        if (p.genre == 6 && p.code == 35) return decimal_lire(p.valeur);
    }
    return decimal_lire(pb_parametres.powerbuilder_ver[0] ? pb_parametres.powerbuilder_ver : "6");
}
