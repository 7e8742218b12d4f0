/*
** addins/pbuilder/b2_liens.cpp  --  lookup links and foreign-key paths of window fields
**
** A field filled by choosing a row in a lookup window needs to know which
** field of that window supplies its value: usually the column its foreign
** key references, sometimes a column that references the same key.
** lien_recherche_enregistrer works it out from the run's named foreign keys
** (gen_cle_etrangere) and records it in gen_lien.  colonne_reference_resoudre
** walks the other way while the model is read: a field showing a column of
** another table is mapped to the column of the window's own table whose
** keys lead there.  Typical load: a few dozen keys, one call per field.
**
** The key rows' names are lowered on a copy before they are compared; the
** generation tables hold their names in lower case already.  A target that
** cannot be found is 0 in the link, as the generators expect; a target
** field is looked for only when its column was found, and a target column
** only when its table was, since 0 is also a row.
**
** Interface (pb_int.h):  lien_recherche_enregistrer, colonne_reference_resoudre
** Calls:                 platform/base
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cstring>
#include <vector>

namespace {

contexte_module* ctx() { return g_pb.ctx; }

struct cle {
    char referencee[60], referencant[60], colonne_referencee[60], colonne_referencant[60];
};

/* The run's foreign keys, names in lower case. */
std::vector<cle> cles_lire()
{
    std::vector<cle> v;
    for (int32_t i = 0, n = gen_nb(gen_cle_etrangere); i < n; ++i) {
        gen_cle_etrangere_ligne l = gen_lire<gen_cle_etrangere_ligne>(gen_cle_etrangere, i);
        cle k;
        str_lower(ctx(), str_ncpy(ctx(), k.referencee, l.table_referencee, sizeof k.referencee));
        str_lower(ctx(), str_ncpy(ctx(), k.referencant, l.table_referencant, sizeof k.referencant));
        str_lower(ctx(), str_ncpy(ctx(), k.colonne_referencee, l.colonne_referencee, sizeof k.colonne_referencee));
        str_lower(ctx(), str_ncpy(ctx(), k.colonne_referencant, l.colonne_referencant, sizeof k.colonne_referencant));
        v.push_back(k);
    }
    return v;
}

inline bool egal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool indice_valide(hmem table, int32_t i) { return i >= 0 && i < gen_nb(table); }

/* The table and column that supply the value, searched in three passes;
** false when none leads from the source column to the lookup table. */
bool cible_par_cles(const std::vector<cle>& cles, const char* table_source, const char* colonne_source,
                    const char* table_recherche, const char** table_cible, const char** colonne_cible)
{
    /* a. The source column's own key to the lookup table. */
    const cle* parent = nullptr;
    for (const cle& k : cles) {
        if (!egal(k.colonne_referencant, colonne_source) || !egal(k.referencant, table_source)) continue;
        if (egal(k.referencee, table_recherche)) {
            *table_cible = k.referencee;
            *colonne_cible = k.colonne_referencee;
            return true;
        }
        parent = &k;
    }
    /* b. The lookup table references the same parent column. */
    if (parent) {
        for (const cle& k : cles) {
            if (egal(k.colonne_referencee, parent->colonne_referencee) && egal(k.referencee, parent->referencee) &&
                egal(k.referencant, table_recherche)) {
                *table_cible = k.referencant;
                *colonne_cible = k.colonne_referencant;
                return true;
            }
        }
    }
    /* c. Another column of the source table under the same key. */
    if (!egal(table_recherche, table_source)) return false;
    for (size_t i = 0; i < cles.size(); ++i) {
        const cle& a = cles[i];
        if (!egal(a.colonne_referencant, colonne_source) || !egal(a.referencant, table_source)) continue;
        for (size_t j = 0; j < cles.size(); ++j) {
            const cle& b = cles[j];
            if (j != i && egal(b.referencee, a.referencee) && egal(b.colonne_referencee, a.colonne_referencee)) {
                *table_cible = b.referencant;
                *colonne_cible = b.colonne_referencant;
                return true;
            }
        }
    }
    return false;
}

/* Step 4: the rows of the target table, column and field, 0 for each not found. */
void cibles_resoudre(gen_lien_ligne& l, const char* table_nom, const char* colonne_nom)
{
    int32_t table = -1;
    for (int32_t i = 0, n = gen_nb(gen_table); i < n && table < 0; ++i)
        if (egal(gen_lire<gen_table_ligne>(gen_table, i).nom_code, table_nom)) table = i;
    if (table < 0) return;
    l.table_cible = table;
    int32_t colonne = -1;
    for (int32_t i = 0, n = gen_nb(gen_colonne); i < n && colonne < 0; ++i) {
        gen_colonne_ligne c = gen_lire<gen_colonne_ligne>(gen_colonne, i);
        if (c.table == table && egal(c.nom_code, colonne_nom)) colonne = i;
    }
    if (colonne < 0) return;
    l.colonne_cible = colonne;
    for (int32_t i = 0, n = gen_nb(gen_champ); i < n; ++i) {
        gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (c.fenetre == l.fenetre_recherche && c.colonne == colonne) {
            l.champ_cible = i;
            return;
        }
    }
}

}  // namespace

void lien_recherche_enregistrer(int32_t champ, int32_t fenetre, int32_t action)
{
    if (!indice_valide(gen_fenetre, fenetre) || !indice_valide(gen_champ, champ)) return;
    gen_fenetre_ligne w = gen_lire<gen_fenetre_ligne>(gen_fenetre, fenetre);
    gen_champ_ligne f = gen_lire<gen_champ_ligne>(gen_champ, champ);
    /* A window without a table has no key to follow. */
    if (f.fenetre != fenetre || !indice_valide(gen_colonne, f.colonne) || !indice_valide(gen_table, w.table)) return;
    gen_table_ligne table_source = gen_lire<gen_table_ligne>(gen_table, w.table);
    gen_colonne_ligne colonne_source = gen_lire<gen_colonne_ligne>(gen_colonne, f.colonne);

    int32_t recherche = -1;
    for (int32_t i = 0, n = gen_nb(gen_fenetre); i < n && recherche < 0; ++i)
        if (gen_lire<gen_fenetre_ligne>(gen_fenetre, i).action == action) recherche = i;
    if (recherche < 0) return;
    gen_fenetre_ligne wr = gen_lire<gen_fenetre_ligne>(gen_fenetre, recherche);
    /* A lookup window without a table is no key's table. */
    gen_table_ligne table_recherche{};
    if (indice_valide(gen_table, wr.table)) table_recherche = gen_lire<gen_table_ligne>(gen_table, wr.table);

    gen_lien_ligne l{};
    l.champ = champ;
    l.fenetre = fenetre;
    l.action_fenetre = w.action;
    l.action_recherche = action;
    l.fenetre_recherche = recherche;

    std::vector<cle> cles = cles_lire();
    if (colonne_source.est_cle_etrangere == 0) {
        if (wr.table != w.table) return;
        cibles_resoudre(l, table_source.nom_code, colonne_source.nom_code);
    } else if (!cles.empty()) {
        const char* table_cible = nullptr;
        const char* colonne_cible = nullptr;
        if (!cible_par_cles(cles, table_source.nom_code, colonne_source.nom_code, table_recherche.nom_code, &table_cible,
                            &colonne_cible))
            return;
        cibles_resoudre(l, table_cible, colonne_cible);
    }
    gen_ajouter(gen_lien, l);
}

void colonne_reference_resoudre(char* colonne, const char* table)
{
    if (!indice_valide(gen_table, gen_table_courante)) return;
    gen_table_ligne courante = gen_lire<gen_table_ligne>(gen_table, gen_table_courante);
    if (egal(courante.nom_code, table)) return;
    std::vector<cle> cles = cles_lire();
    /* The coded names the callers give hold 30 characters, in buffers of 31 bytes. */
    constexpr size_t TAILLE = 31;
    for (const cle& k : cles) {
        if (egal(k.referencant, courante.nom_code) && egal(k.referencee, table) &&
            egal(k.colonne_referencee, colonne)) {
            str_ncpy(ctx(), colonne, k.colonne_referencant, TAILLE);
            return;
        }
    }
    for (const cle& i : cles) {
        if (!egal(i.referencant, courante.nom_code)) continue;
        for (const cle& j : cles) {
            if (egal(j.referencant, i.referencee) && egal(j.referencee, table) && egal(j.colonne_referencee, colonne) &&
                egal(j.colonne_referencant, i.colonne_referencee)) {
                str_ncpy(ctx(), colonne, i.colonne_referencant, TAILLE);
                return;
            }
        }
    }
}
