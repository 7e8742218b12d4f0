/*
** modeller/relational/tools/cles_outil.cpp  --  the key and sort tools
**
** One click adds a column (or a connector end) to a key, the next takes it
** out; the sort tool builds a table's sort order the same way and turns a
** member's direction before taking it out.  Keys are numbered without gaps:
** Alternate Key 3 needs Alternate Key 2 or 3 to exist already.  A key left
** without members or connector ends goes with its last one, so that no
** empty key stays behind a click.
**
** Interface (outils_relationnels.h):  combinaison_outil, colonne_au_point,
**     branche_direction_choisir
*/
#include "modeller/relational/tools/outils_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/boite.h"
#include "modeller/relational/connectors/connecteurs.h"

#include "platform/base/sys_temps.h"

#include <cstring>

namespace {

// A click is turned into one change to one key, made in a single transaction. combinaison_outil
// resolves the point to a column or a connector direction, finds the table that owns it, checks
// the key number, and only then opens the log and calls cle_appliquer. Everything the click
// decided travels in a choix_cle, so nothing is kept between clicks: whether a click adds, turns
// or removes is read from the database each time. The two point-resolving functions are public and
// write nothing to the database.
cpt::ref_attr C_CATEGORIE{"colonne", "categorie"}, C_DERIV_CPY{"colonne", "est_deriv_cpy"},
    C_NULL_POSS{"colonne", "null_poss"};
cpt::ref_attr K_MEMBRES{"combinaison", "les_comb_coln"}, K_LIENS{"combinaison", "les_comb_dir"},
    K_GENRE{"combinaison", "categorie"}, K_NUMERO{"combinaison", "no_cle"}, T_CLES{"table", "les_combinaison"};
cpt::ref_attr M_ASC{"comb_coln", "tri_ascendant"};
cpt::ref_attr RC_CONNECTEUR{"rg_connecteur", "le_connecteur"}, RCONN_OBJET{"rg_conn", "le_choix"};

/* The table a column or a direction belongs to, read by the attribute's name on either concept. */
bool table_de(bd_base* base, const ii* occ, ii* table)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    const meta_attr* a = c ? bd_pmattr_from_nom_tf(base->ctx, c, "le_table", bd_tool_filter(base->ctx)) : nullptr;
    return a && cpt::lien(base, occ, a, table);
}

/* Keys are numbered without gaps: a new number follows an existing one. */
bool numero_accepte(bd_base* base, const ii* table, uint32_t categorie, uint32_t numero)
{
    // The first number needs no predecessor: 0 for the identifying category, 0 or 1 for the
    // others. Beyond it, number 3 passes when a key of the same category has number 2 (2 + 1 == 3)
    // or 3, and is refused when only number 1 exists.
    if (categorie == CLE_IDENTIFIANTE ? numero == 0 : numero <= 1) return true;
    for (const ii& k : ot::membres(base, table, T_CLES())) {
        bool nul = false;
        const uint32_t g = cpt::lire_entier(base, &k, K_GENRE(), &nul);
        // A key with a null category or number cannot vouch for a new number.
        if (nul || g != categorie) continue;
        const uint32_t n = cpt::lire_entier(base, &k, K_NUMERO(), &nul);
        if (!nul && (n == numero || n + 1 == numero)) return true;
    }
    return false;
}

bd_valeur entier(const meta_attr* a, uint32_t n)
{
    bd_valeur v = cpt::nul(a);
    v.flags = 0;
    // The copy is capped at the attribute's stored length, so a shorter attribute is not overrun
    // by the four bytes of n.
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

// Either colonne or direction is set and the other stays null; cle_appliquer tests colonne first.
struct choix_cle {
    ii colonne, direction, table, schema;
    uint32_t categorie, numero, tri;
};

// Runs inside the caller's transaction. The existence checks answer non-zero when the member or
// the end is absent, so non-zero leads to creation and 0 to turning or removal.
void cle_appliquer(bd_base* base, const choix_cle& c)
{
    ii cle{};
    cle_creer_si_absente(&cle, &c.schema, &c.table, nullptr, c.categorie, c.numero);
    if (!ii_est_nul(&c.colonne)) {
        ii membre{};
        if (cle_colonne_existe(&membre, &cle, &c.colonne, nullptr) != 0) {
            bd_valeur asc = entier(M_ASC(), c.tri);
            cle_colonne_creer(&membre, &c.schema, &cle, &c.colonne, nullptr, nullptr, &asc);
            // A column that joins a numbered identifying key (1 and up) may no longer be null; key
            // 0 is not handled at this point.
            if (c.categorie == CLE_IDENTIFIANTE && c.numero > 0) cpt::ecrire_entier(base, &c.colonne, C_NULL_POSS(), 0);
        } else if (c.categorie == CLE_RELATION && c.numero == 1 && cpt::lire_entier(base, &membre, M_ASC()) != c.tri) {
            // Only the sort key turns a member. With tri 1, a member stored as 0 is rewritten to 1
            // and stays; a member already at 1 falls to the next branch and is taken out.
            cpt::ecrire_entier(base, &membre, M_ASC(), c.tri);
        } else {
            bdut_detruire(base, &membre);
        }
    } else {
        ii lien{};
        if (cle_connecteur_existe(&lien, &cle, &c.direction) != 0) cle_connecteur_creer(&lien, &c.schema, &cle, &c.direction, nullptr);
        else bdut_detruire(base, &lien);
    }
    // Counted after the change and on both links: a key that has lost its last column but still
    // holds a connector end must stay.
    uint32_t nb_membres = 0, nb_liens = 0;
    bdut_nb_voisins(base, &cle, K_MEMBRES(), &nb_membres);
    bdut_nb_voisins(base, &cle, K_LIENS(), &nb_liens);
    if (!nb_membres && !nb_liens) bdut_detruire(base, &cle);
}

}  // namespace

int colonne_au_point(ii* colonne, const ii* boite, uint32_t* drapeaux, fen_repres* f, const point& pt)
{
    boite_item item;
    point p = pt;
    if (drapeaux) *drapeaux = 0;
    const int r = boite_contenu_dessiner(f, boite, BOITE_TOUCHER, &p, nullptr, &item);
    // The release call comes before the tests, so that it also runs when nothing was hit. The
    // tests then read what item still holds.
    boite_contenu_dessiner(f, boite, BOITE_LIBERER, nullptr, nullptr, &item);
    if (!r || !item.trouve || !item.attribut_liste || ii_est_nul(&item.occurrence)) return 0;
    if (ot::concept_nom(f->base, &item.occurrence) != "colonne") return 0;
    *colonne = item.occurrence;
    return 1;
}

int branche_direction_choisir(fen_repres* f, const ii* branche, const point& pt, ii* direction)
{
    bd_base* base = f->base;
    ii connecteur{};
    if (!cpt::lien(base, branche, RC_CONNECTEUR(), &connecteur)) return 0;
    const int p = connecteur_clic_pourcent(f, pt, &connecteur);
    // Clicks from 41 to 59 percent are too near the middle to tell the ends apart and are refused;
    // 40 and 60 still count.
    if (p < 0 || (p > 40 && p < 60)) return 0;
    /* The notation that puts the marks at the other end swaps the ends. */
    const notation n = fen_notation(f);
    const bool permuter = (fen_notation_marques(f) ? n.mot[NOT_POS_G] : n.mot[NOT_POS_T]) != 0;
    // At 25 percent the first direction is taken, or the second when the notation swaps; at 75
    // percent it is the reverse.
    const bool premier = (p <= 40) != permuter;
    branche_contexte c{};
    branche_contexte_lire(base, branche, &c);
    *direction = c.id[premier ? BC_DIR_1 : BC_DIR_2];
    return ii_est_nul(direction) ? 0 : 1;
}

int combinaison_outil(fen_repres* f, uint32_t categorie, uint32_t numero, uint32_t tri, const point& pt, int32_t)
{
    bd_base* base = f->base;
    data_base_switch(base);
    const bool tri_outil = categorie == CLE_RELATION && numero == 1;
    ii g{}, role{};
    std::string nom_concept;
    choix_cle c{};
    // Both must start out marked null, because the null test is what later tells a column click
    // from a direction click.
    c.colonne.flags = c.direction.flags = II_NUL;
    c.categorie = categorie;
    c.numero = numero;
    c.tri = tri;
    bool pris = false;
    if (ot::role_au_point(f, pt, &g, &role, &nom_concept)) {
        if (nom_concept == "rg_table") {
            if (colonne_au_point(&c.colonne, &role, nullptr, f, pt)) {
                bool nul = false;
                const bool base_col = cpt::lire_entier(base, &c.colonne, C_CATEGORIE(), &nul) == 0;
                const bool copie = cpt::lire_entier(base, &c.colonne, C_DERIV_CPY()) != 0;
                // The sort tool accepts whichever column was hit; the key tools want category 0
                // and no derived copy.
                pris = tri_outil || (base_col && !copie);
            }
        } else if (!tri_outil) {
            ii d{};
            if (nom_concept == "rg_connecteur") {
                pris = branche_direction_choisir(f, &role, pt, &d) != 0;
            } else if (nom_concept == "rg_conn") {
                pris = cpt::lien(base, &role, RCONN_OBJET(), &d);
            } else if (nom_concept == "rg_libelle") {
                ii ligne{};
                libelle_cible_lire(base, &role, &d, &ligne);
                pris = !ii_est_nul(&d);
            }
            // The object behind the box may be of another concept, so d reaches c.direction only
            // once it is known to be a direction.
            pris = pris && ot::concept_nom(base, &d) == "direction";
            if (pris) c.direction = d;
        }
    }
    const ii* objet = !ii_est_nul(&c.colonne) ? &c.colonne : &c.direction;
    // The order matters: pris guards against reading a null object, and table_de fills c.table
    // before numero_accepte searches that table's keys.
    if (!pris || !table_de(base, objet, &c.table) || !numero_accepte(base, &c.table, categorie, numero)) {
        sys_beep();
        return 0;
    }
    static cpt::ref_attr T_SCHEMA{"table", "le_repres_velq"};
    if (!cpt::lien(base, &c.table, T_SCHEMA(), &c.schema)) c.schema = f->repres;
    ot::attente attente;
    erreur_cadre cadre(qor_ctx());
    try {
        bd_log_debut_nommer(base, nullptr);
        cle_appliquer(base, c);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        // A failure undoes whatever was logged; an error that process_db_error does not take on
        // goes up to the caller.
        if (!bd_log_is_empty(base)) bd_log_rollback(base);
        if (!process_db_error(e.code, nullptr)) throw;
        return 0;
    }
    return 1;
}
