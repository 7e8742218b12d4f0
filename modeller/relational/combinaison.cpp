/*
** modeller/relational/combinaison.cpp  --  combinations, key members and key-direction links
**
** New combinations get their number and default name when the transaction
** ends, members and links their order, and a combination that cannot stand
** (on a view, a foreign key of a non-key relationship) goes at once.  The
** column category rule reads every key a column belongs to through the
** prepared key query.
**
** Interface (relationnel.h):  zoq_obj_combinaison, zoq_obj_comb_coln, zoq_obj_comb_dir,
**     colonne_marque_cle, numeros_vider, numeros_ajouter, numeros_contient
*/
#include "modeller/relational/edition_int.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>

namespace {

// Each reference is called, as in K_TABLE(), to get the attribute it names; K_ ones belong to
// combinations, M_ ones to members and L_ ones to links.
cpt::ref_attr K_TABLE{"combinaison", "le_table"}, K_GENRE{"combinaison", "categorie"}, K_NUMERO{"combinaison", "no_cle"},
    K_NOM{"combinaison", "nom"}, K_DIRECTION{"combinaison", "le_direction"}, K_CHOIX{"combinaison", "le_choix"},
    K_SCHEMA{"combinaison", "le_repres_velq"}, K_MEMBRES{"combinaison", "les_comb_coln"},
    K_LIENS{"combinaison", "les_comb_dir"};
cpt::ref_attr M_CLE{"comb_coln", "le_combinaison"}, M_ASC{"comb_coln", "tri_ascendant"},
    M_SCHEMA{"comb_coln", "le_repres_velq"}, M_SEQUENCE{"comb_coln", "sequence"}, M_ORIGINE{"comb_coln", "le_comb_coln_cv"};
cpt::ref_attr L_CLE{"comb_dir", "le_combinaison"}, L_DIRECTION{"comb_dir", "le_direction"},
    L_SCHEMA{"comb_dir", "le_repres_velq"}, L_SEQUENCE{"comb_dir", "sequence"};
cpt::ref_attr T_VUE{"table", "est_vue"}, T_CLES{"table", "les_combinaison"}, DIR_NON_CLE{"direction", "est_non_cle"},
    CH_SPEC{"choix", "est_spec"};

// A null flag reads as false, so a table or direction whose flag was never set does not bring on
// the deletions below.
bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bool nul = false;
    uint32_t v = cpt::lire_entier(base, occ, a, &nul);
    return !nul && v != 0;
}

/* The next number of the kind on the table: the highest plus 1, 1 when none. */
uint32_t numero_suivant(bd_base* base, const ii* table, const ii* cle, uint32_t genre)
{
    uint32_t plus_haut = 0;
    bool un = false;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, table, T_CLES(), &x);
    while (ii_enum_suivant(&e)) {
        // The combination being numbered is left out, so a number it may hold already cannot raise
        // its own next one.
        if (x.objet == cle->objet) continue;
        bool gn = false, nn = false;
        uint32_t g = cpt::lire_entier(base, &x, K_GENRE(), &gn);
        uint32_t n = cpt::lire_entier(base, &x, K_NUMERO(), &nn);
        if (gn || nn || g != genre) continue;
        // Gaps are not filled: numbers 1, 2 and 5 give 6. With no other combination of the kind,
        // or only one numbered 0, the answer is 1, so a new identifying key does not become
        // primary by default.
        plus_haut = un ? std::max(plus_haut, n) : n;
        un = true;
    }
    ii_enum_fin(&e);
    return un ? plus_haut + 1 : 1;
}

// The text comes from entry 0 of the name list for a primary key, otherwise from entry genre + 1
// with the number appended, so number 2 ends the name in "2". If another combination of the table
// has that name already, a free variant is asked for.
void cle_nommer(bd_base* base, const ii* cle, const ii* table, uint32_t genre, uint32_t numero)
{
    bool primaire = genre == CLE_IDENTIFIANTE && numero == 0;
    std::string nom = cpt::liste_texte(LISTE_NOMS_CLES, primaire ? 0 : genre + 1);
    if (!primaire) nom += std::to_string(numero);
    if (ed::membre_avec(base, table, T_CLES(), K_NOM(), nom, cle))
        nom = ed::nom_libre(base, table, T_CLES(), K_NOM(), nom, "-", 1, cle);
    bd_valeur v = cpt::nul(K_NOM());
    // cpt::nul supplies a value of the right type but flagged null; the flag has to go before
    // from_str fills it, or the name would be written as null. When the conversion fails nothing
    // is written and the name stays null.
    v.flags = 0;
    if (from_str(base->ctx, bd_val(&v), v.type, nom.c_str()) == 0) cpt::ecrire(base, cle, K_NOM(), &v);
}

/* C1: a combination was deleted; its kind is numbered again on its table. */
void trig_cle_detruite(trig_appel* t)
{
    ii table{};
    bool nul = false;
    // The combination is gone when this runs, so its kind and table are read from the old values.
    // If the table went with it, there is nothing left to number again.
    uint32_t genre = cpt::entier_ancien(t->base, t->occurrence, K_GENRE(), &nul);
    if (nul || !cpt::lien_ancien(t->base, t->occurrence, K_TABLE(), &table) || !cpt::existe(t->base, &table)) return;
    cles_renumeroter(&table, genre, nullptr, 1);
}

/* C2: a combination was added, or its kind, number or name changed. */
void trig_cle(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* cle = t->occurrence;
    if (!cpt::existe(base, cle)) return;
    ii table{};
    bool a_table = cpt::lien(base, cle, K_TABLE(), &table);
    // Both deletions come before any numbering or naming and return at once, since the occurrence
    // can no longer be read or written afterwards.
    if (a_table && vrai(base, &table, T_VUE())) {
        bdut_detruire(base, cle);
        sys_beep();
        return;
    }
    bool nul = false;
    uint32_t genre = cpt::lire_entier(base, cle, K_GENRE(), &nul);
    if (nul) return;
    ii direction{};
    if (genre == CLE_ETRANGERE && cpt::lien(base, cle, K_DIRECTION(), &direction) &&
        vrai(base, &direction, DIR_NON_CLE())) {
        bdut_detruire(base, cle);
        return;
    }
    // Without a table a combination still had to pass the non-key test above, but it gets neither
    // number nor name, as both depend on its siblings.
    if (!a_table) return;
    uint32_t numero = cpt::lire_entier(base, cle, K_NUMERO(), &nul);
    if (nul) {
        numero = numero_suivant(base, &table, cle, genre);
        cpt::ecrire_entier(base, cle, K_NUMERO(), numero);
    }
    // 0 and 0xFFFF are requests for a place rather than plain numbers: the kind is numbered again
    // around this combination, with 0 or -1 telling which was asked. The number is then read back,
    // because the renumbering may have changed it.
    if (numero == 0 || numero == 0xFFFF) {
        cles_renumeroter(&table, genre, cle, numero == 0 ? 0 : -1);
        numero = cpt::lire_entier(base, cle, K_NUMERO());
    }
    // Naming comes last so that the text carries the final number. A name already present is kept,
    // even when the number has changed; one that was emptied is given again, as the trigger also
    // watches the name.
    if (cpt::est_nul(base, cle, K_NOM())) cle_nommer(base, cle, &table, genre, numero);
}

/* The order rule of members and links: the next `sequence` of the combination. */
void ordre_donner(bd_base* base, const ii* occ, const meta_attr* vers_cle, const meta_attr* sequence,
                  const meta_attr* collection)
{
    ii cle{};
    // A sequence already set is kept, so this can run on additions and on changes alike. Without a
    // combination there are no siblings to order against, and the value stays null.
    if (!cpt::est_nul(base, occ, sequence) || !cpt::lien(base, occ, vers_cle, &cle)) return;
    bd_valeur v{};
    sequence_suivante(base, &cle, collection, nullptr, nullptr, sequence, 10, 10, &v);
    cpt::ecrire(base, occ, sequence, &v);
}

/* The model of a member or link, from its combination, when it has none. */
void schema_donner(bd_base* base, const ii* occ, const meta_attr* vers_cle, const meta_attr* schema)
{
    // A combination that has no model itself leaves the occurrence's model null.
    ii cle{}, s{};
    if (!cpt::est_nul(base, occ, schema) || !cpt::lien(base, occ, vers_cle, &cle)) return;
    if (cpt::lien(base, &cle, K_SCHEMA(), &s)) cpt::ecrire_lien(base, occ, schema, &s);
}

// Each step fills only what is still null, so a creator that sets its own sort direction, model or
// sequence keeps it.
void trig_membre_ajoute(trig_appel* t)
{
    if (!cpt::existe(t->base, t->occurrence)) return;
    cpt::ecrire_si_nul(t->base, t->occurrence, M_ASC(), 1);
    schema_donner(t->base, t->occurrence, M_CLE(), M_SCHEMA());
    ordre_donner(t->base, t->occurrence, M_CLE(), M_SEQUENCE(), K_MEMBRES());
}

// Runs on changes of the sequence; a value that is set passes through untouched, and only an
// emptied one is replaced.
void trig_membre_ordre(trig_appel* t)
{
    if (!cpt::existe(t->base, t->occurrence)) return;
    ordre_donner(t->base, t->occurrence, M_CLE(), M_SEQUENCE(), K_MEMBRES());
}

void trig_lien_ajoute(trig_appel* t)
{
    bd_base* base = t->base;
    if (!cpt::existe(base, t->occurrence)) return;
    ii direction{};
    // The test mirrors the one on foreign keys in trig_cle: a link to a non-key direction is
    // deleted before it gets a model or an order, and nothing may touch it after that.
    if (cpt::lien(base, t->occurrence, L_DIRECTION(), &direction) && vrai(base, &direction, DIR_NON_CLE())) {
        bdut_detruire(base, t->occurrence);
        return;
    }
    schema_donner(base, t->occurrence, L_CLE(), L_SCHEMA());
    ordre_donner(base, t->occurrence, L_CLE(), L_SEQUENCE(), K_LIENS());
}

void trig_lien_ordre(trig_appel* t)
{
    if (!cpt::existe(t->base, t->occurrence)) return;
    ordre_donner(t->base, t->occurrence, L_CLE(), L_SEQUENCE(), K_LIENS());
}

/* The kind index of a composition page, -1 for another page. */
int indice_de_page(int32_t page)
{
    // These indices must stay in step with those of indice_de_cle, since message 82 compares the
    // two. No page maps to 3.
    switch (page) {
    case 11061: return 0;
    case 11059: return 1;
    case 11068: return 2;
    case 11058: return 4;
    case 11069: return 5;
    case 11063: return 6;
    case 11064: return 7;
    case 11065: return 8;
    default: return -1;
    }
}

// Identifying keys split on their number, 0 for the primary and 1 for the others; CLE_RELATION and
// CLE_AUTRE share index 4, and the remaining kinds take genre + 1.
int indice_de_cle(bd_base* base, const ii* cle)
{
    uint32_t genre = cpt::lire_entier(base, cle, K_GENRE());
    if (genre == CLE_IDENTIFIANTE) return cpt::lire_entier(base, cle, K_NUMERO()) == 0 ? 0 : 1;
    if (genre == CLE_RELATION || genre == CLE_AUTRE) return 4;
    return int(genre) + 1;
}

}  // namespace

// Message 1 has to come first, as it registers the triggers that number, name and delete
// combinations; the other messages only answer questions about one occurrence.
int zoq_obj_combinaison(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case 1:
        cpt::trig_enregistrer(0xA082, &trig_cle_detruite, {"combinaison"});
        cpt::trig_enregistrer(0xF089 | BD_TRIG_SANS_VALEUR, &trig_cle, {"combinaison"},
                              {"combinaison.categorie", "combinaison.no_cle", "combinaison.nom"});
        return 1;
    case 2:
        return 1;
    case 80:
        // For a foreign key one bit is cleared in the caller's flags, and the others are left as
        // they came.
        if (occ && !ii_est_nul(occ) && cpt::lire_entier(base_courante(), occ, K_GENRE()) == CLE_ETRANGERE)
            message[1] &= ~intptr_t(0x20);
        return 1;
    case 82: {
        const auto* page = reinterpret_cast<const meta_page*>(message[1]);
        int p = page ? indice_de_page(int32_t(page->no_ressource)) : -1;
        if (p < 0 || !occ || ii_est_nul(occ)) return 0;
        // Answers 1 when the page is for another kind of key: page 11061 has index 0, so an
        // identifying key numbered 2, of index 1, gives 1. An unlisted page or a null occurrence
        // gives 0.
        return p != indice_de_cle(base_courante(), occ) ? 1 : 0;
    }
    case 87: {
        const auto* page = reinterpret_cast<const meta_page*>(message[1]);
        return cmd_cible_valide(base_courante(), page ? int32_t(page->no_ressource) : 0, occ);
    }
    default:
        return 0;
    }
}

int zoq_obj_comb_coln(const ii*, intptr_t* message)
{
    if (message[0] == 1) {
        cpt::trig_enregistrer(0xA081, &trig_membre_ajoute, {"comb_coln"});
        cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_membre_ordre, {}, {"comb_coln.sequence"});
        return 1;
    }
    return message[0] == 2 ? 1 : 0;
}

int zoq_obj_comb_dir(const ii*, intptr_t* message)
{
    if (message[0] != 1) return 0;
    cpt::trig_enregistrer(0xA081, &trig_lien_ajoute, {"comb_dir"});
    cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_lien_ordre, {}, {"comb_dir.sequence"});
    return 1;
}

// The result is 0 for a primary key column or one with no marking key, 1 for a foreign key, 2 for
// a choice and 3 for a choice whose est_spec is set. Primary wins over the rest whatever the row
// order; between foreign keys and choices the last row read decides.
uint16_t colonne_marque_cle(bd_base* base, const ii* colonne)
{
    bd_programme* requete = prog_prepare_get(0);
    ii col = *colonne, membre{}, cle{};
    bd_valeur genre{}, numero{};
    uint16_t candidat = 0;
    bool primaire = false;
    bd_run_garde run(bd_exec(base, requete, &col, &membre, &cle, &genre, &numero));
    while (bd_suivant(run.get())) {
        if (genre.flags & BD_VAL_NUL) continue;
        uint32_t g = 0, n = 0;
        // At most four bytes are copied into zeroed integers, whatever the length of the stored
        // type, so a longer value cannot overrun them. A number without a type leaves n at 0, and
        // the null flag is tested below so that a null number is not taken for the primary's 0.
        std::memcpy(&g, bd_val(&genre), std::min<size_t>(4, genre.type->longueur));
        std::memcpy(&n, bd_val(&numero), std::min<size_t>(4, numero.type ? numero.type->longueur : 0));
        if (genre.type->longueur == 2) g &= 0xFFFF;
        if (numero.type && numero.type->longueur == 2) n &= 0xFFFF;
        if (g == CLE_ETRANGERE) {
            candidat = 1;
        } else if (g == CLE_CHOIX) {
            ii choix{};
            candidat = cpt::lien(base, &cle, K_CHOIX(), &choix) && vrai(base, &choix, CH_SPEC()) ? 3 : 2;
        } else if (g == CLE_IDENTIFIANTE && !(numero.flags & BD_VAL_NUL) && n == 0) {
            ii origine{};
            // A member with an origin in another member does not make the column primary, so a
            // column that is also in a foreign key then keeps mark 1 instead of 0.
            if (!cpt::lien(base, &membre, M_ORIGINE(), &origine)) primaire = true;
        }
    }
    return primaire ? 0 : candidat;
}

void numeros_vider(numeros_ensemble* e)
{
    // All zero is the empty set, so a set must pass through here before its first use.
    std::memset(e, 0, sizeof *e);
}

void numeros_ajouter(numeros_ensemble* e, uint32_t numero)
{
    // Numbers from 256 up are dropped silently, and numeros_contient answers 0 for them. Number 37
    // sets bit 5 of word 1. The count goes up at each accepted call, even for a number already
    // present.
    if (numero >= 256) return;
    ++e->nb;
    e->bits[numero / 32] |= 1u << (numero % 32);
}

int numeros_contient(const numeros_ensemble* e, uint32_t numero)
{
    // The range test must stay first, as it keeps the index inside the bit array.
    return numero < 256 && (e->bits[numero / 32] & (1u << (numero % 32))) ? 1 : 0;
}
