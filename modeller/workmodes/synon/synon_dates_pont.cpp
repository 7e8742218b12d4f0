/*
** modeller/workmodes/synon/synon_dates_pont.cpp  --  Synon/2E bridge dates kept by triggers
**
** The outside tool asks what changed since the last exchange: every table
** and common item carries a bridge date that these update triggers set to
** today when a change that matters to it is made (names, notes, data types,
** the file type, and the relationships that decide how two files relate).
** The date is written once per table and transaction: a date already changed
** in the transaction is left alone.  The triggers stay silent while the
** dictionary import or synchronisation, or an SDF import, runs.
**
** Interface (synon.h):  sdf_import_en_cours, sdf_integration_en_cours, synon_trig_ajouter,
**                       synon_trig_proprietes, synon_trig_direction, synon_trig_comb_dir
** Calls:  repository/api (log reads), modeller/behaviour (registration, guarded writes),
**         modeller/relational (cardinality codes), platform/base (today)
*/
#include "modeller/workmodes/synon/synon_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/relational/edition.h"

#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <cstring>

using namespace syn;

// Both flags are plain globals that silencieux reads. Code that sets one must put it back to 0,
// because no bridge date is written for as long as it stays set.
int sdf_import_en_cours = 0;
int sdf_integration_en_cours = 0;

namespace {

/* "S/2E FILE TYPE", the user field whose value is a table's file type. */
constexpr uint32_t CHAMP_TYPE_FICHIER = 5;

// Each of the three triggers below asks this before it reads anything, so a change made under one
// of these flags leaves no date behind, not even later.
bool silencieux() { return dico_synchro_en_cours || sdf_import_en_cours || sdf_integration_en_cours; }

// A deletion can name a table that went in the same transaction, hence the existence test. The
// change flag comes from the log's view of date_pont and is copied out before the value is
// released. A second call for the same table finds the first call's write and does nothing.
void table_toucher(bd_base* base, const ii& table, uint32_t date)
{
    if (!cpt::existe(base, &table)) return;
    const meta_attr* a = A("table", "date_pont");
    bd_valeur v{};
    bd_log_consulter_pii(base, &table, a, &v);
    const bool deja = (v.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(base->ctx, &v);
    if (!deja) cpt::ecrire_entier(base, &table, a, date);
}

// Unlike table_toucher, this does not look for an earlier write: a second call in the same
// transaction writes the date again.
void item_toucher(bd_base* base, const ii& item, uint32_t date)
{
    if (cpt::existe(base, &item)) cpt::ecrire_entier(base, &item, A("item_commun", "s_date_pont"), date);
}

/* A text attribute as it was before the transaction. */
std::string texte_ancien(bd_base* base, const ii& occ, const meta_attr* a, bool* nul)
{
    bd_valeur v{};
    bd_log_consulter_pii(base, &occ, a, &v);
    /* A view of the value before the transaction: its reference is v's, dropped with it. */
    bd_valeur avant{};
    bd_new_from_old(base->ctx, &avant, &v);
    *nul = (avant.flags & BD_VAL_NUL) != 0;
    std::string t;
    // The value holds a memory handle, not the characters. A zero handle gives an empty text with
    // the null flag false, so callers can tell it from a null value.
    if (!*nul) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&avant), sizeof h);
        if (h) t = static_cast<const char*>(mm_ptr(base->ctx, h));
    }
    // This must come after the characters are copied into t, because avant borrows v's reference.
    bd_log_liberer(base->ctx, &v);
    return t;
}

/* What the rules read of one end of a connector, now or before the transaction. */
struct bout {
    ii direction, table;
    // These defaults are what a null direction reads as. A maximum of 2 fails the tests for a
    // maximum of 1, so a missing opposite end is not taken for a 1 to 1 end.
    int max = 2, min = 0;
    bool enfant = false;
    bool existe = false;
};

// Fills one end from the live base or from the log. A direction that no longer exists is read from
// the log even when `ancien` is false, so a caller asking for the present state of a destroyed one
// gets its state before the transaction.
bout bout_lire(bd_base* base, const ii& d, bool ancien)
{
    bout b;
    b.direction = d;
    b.existe = cpt::existe(base, &d);
    if (ii_est_nul(&d)) return b;
    const meta_attr* cmax = A("direction", "conn_max");
    const meta_attr* cmin = A("direction", "conn_min");
    if (ancien || !b.existe) {
        bool n1 = true, n2 = true;
        const std::string tmax = texte_ancien(base, d, cmax, &n1);
        const std::string tmin = texte_ancien(base, d, cmin, &n2);
        // A null text is passed as a null pointer, which keeps it apart from an empty one.
        b.max = cardinalite_texte_code(n1 ? nullptr : tmax.c_str(), 1);
        b.min = cardinalite_texte_code(n2 ? nullptr : tmin.c_str(), 0);
        bool nul = true;
        // The call fills `nul` before `!nul` is tested, so a null flag does not count as a child.
        b.enfant = cpt::entier_ancien(base, &d, A("direction", "est_enfant"), &nul) == 1 && !nul;
        cpt::lien_ancien(base, &d, A("direction", "le_table"), &b.table);
    } else {
        b.max = cardinalite_attr_code(base, &d, cmax, 1);
        b.min = cardinalite_attr_code(base, &d, cmin, 0);
        bool nul = true;
        b.enfant = entier(base, d, A("direction", "est_enfant"), &nul) == 1 && !nul;
        lien(base, d, A("direction", "le_table"), &b.table);
    }
    return b;
}

// Finds the other end of the connector through le_direction_src. A destroyed direction has no live
// link to follow, so the log supplies the one it had. If o stays null, bout_lire turns it into the
// default end.
ii oppose(bd_base* base, const ii& d, bool ancien)
{
    ii o{};
    if (ancien || !cpt::existe(base, &d)) cpt::lien_ancien(base, &d, A("direction", "le_direction_src"), &o);
    else lien(base, d, A("direction", "le_direction_src"), &o);
    return o;
}

// This looks at the present state, and a destroyed direction gives false. libre therefore reports
// such a direction as free; pk_ancien is the one to ask about the past.
bool pk(bd_base* base, const ii& d) { return cpt::existe(base, &d) && direction_dans_cle_primaire(base, d); }

/* PK of a direction with its key links and their keys as they were before the transaction. */
bool pk_ancien(bd_base* base, const ii& d)
{
    if (ii_est_nul(&d)) return false;
    bool trouve = false;
    ii l{};
    bd_log_join j{};
    bd_log_join_debut(base, &j, &d, A("direction", "les_comb_dir"), &l);
    // A link with no old key is passed over, and the walk stops at the first key whose old
    // category and number are both 0. A key with category 0 and number 1 does not count.
    while (!trouve && bd_log_join_suivant(&j)) {
        ii cle{};
        if (!cpt::lien_ancien(base, &l, A("comb_dir", "le_combinaison"), &cle)) continue;
        bool n1 = true, n2 = true;
        const uint32_t categorie = cpt::entier_ancien(base, &cle, A("combinaison", "categorie"), &n1);
        const uint32_t numero = cpt::entier_ancien(base, &cle, A("combinaison", "no_cle"), &n2);
        trouve = !n1 && !n2 && categorie == 0 && numero == 0;
    }
    bd_log_join_fin(&j);
    return trouve;
}

bool libre(bd_base* base, const ii& d) { return !pk(base, d); }

bool champ_type_fichier(bd_base* base, const ii& caracteristique)
{
    if (!cpt::existe(base, &caracteristique)) return false;
    // The field is recognised by its name in the list. Entry 5 is the third field's name:
    // champs_creer in synon_env.cpp reads names at 1 + 2 * i, and i = 2 gives 5.
    return egaux(texte(base, caracteristique, A("caracter_cplt", "nom")), liste(SYN_LISTE_CHAMPS, CHAMP_TYPE_FICHIER));
}

void items_du_domaine_toucher(bd_base* base, const ii& domaine, uint32_t date)
{
    for (const ii& i : membres(base, domaine, A("domaine", "les_item_commun"))) item_toucher(base, i, date);
}

}  // namespace

void synon_trig_ajouter()
{
    // An attribute listed for synon_trig_proprietes also needs a branch there, since one that
    // matches no branch is ignored silently. The registrations by component reach the handlers
    // with a null attribute.
    cpt::trig_enregistrer(0x5088, &synon_trig_proprietes, {},
                          {"domaine.gabarit", "domaine.longueur", "domaine.nb_decimale", "domaine.nom",
                           "domaine.le_type_base", "item_commun.le_domaine", "item_commun.nom", "item_commun.notice",
                           "type_base.nom", "table.nom", "table.notice", "colonne.nom"});
    cpt::trig_enregistrer(0x5688, &synon_trig_proprietes, {}, {"val_car_cplt.valeur"});
    cpt::trig_enregistrer(0xA081, &synon_trig_proprietes, {"table", "colonne", "item_commun"});
    cpt::trig_enregistrer(0xA082, &synon_trig_proprietes, {"colonne"});
    cpt::trig_enregistrer(0xA083, &synon_trig_direction, {"direction"});
    cpt::trig_enregistrer(0x5088, &synon_trig_direction, {},
                          {"direction.conn_min", "direction.conn_max", "direction.est_enfant", "direction.notice"});
    cpt::trig_enregistrer(0xA083, &synon_trig_comb_dir, {"comb_dir"});
}

void synon_trig_proprietes(trig_appel* t)
{
    if (silencieux()) return;
    bd_base* base = t->base;
    const ii& occ = *t->occurrence;
    const uint32_t date = today_to_pkdate(base->ctx);
    const meta_attr* a = t->attribut;
    // The value's table is reached through le_choix. Once the value is destroyed its links can be
    // read only from the log, so that case is handled first and apart.
    if (a == A("val_car_cplt", "valeur")) {
        ii car{}, choix{};
        if (t->statut == BD_STATUT_DETRUIT) {
            if (!cpt::lien_ancien(base, &occ, A("val_car_cplt", "le_caracter_cplt"), &car) || !champ_type_fichier(base, car))
                return;
            if (cpt::lien_ancien(base, &occ, A("val_car_cplt", "le_choix"), &choix)) table_toucher(base, choix, date);
            return;
        }
        // A value created null gives the table no file type yet, so there is nothing to date.
        if (t->statut == BD_STATUT_CREE && (t->valeur->flags & BD_VAL_NUL)) return;
        if (lien(base, occ, A("val_car_cplt", "le_caracter_cplt"), &car) && champ_type_fichier(base, car) &&
            lien(base, occ, A("val_car_cplt", "le_choix"), &choix))
            table_toucher(base, choix, date);
        return;
    }
    if (a == A("table", "nom") || a == A("table", "notice")) {
        table_toucher(base, occ, date);
    } else if (a == A("colonne", "nom")) {
        ii table{};
        if (lien(base, occ, A("colonne", "le_table"), &table)) table_toucher(base, table, date);
    } else if (a == A("item_commun", "le_domaine") || a == A("item_commun", "nom") || a == A("item_commun", "notice")) {
        item_toucher(base, occ, date);
    } else if (a && a->pmcomp == C("domaine")) {
        items_du_domaine_toucher(base, occ, date);
    } else if (a == A("type_base", "nom")) {
        // The change fans out over two levels: a type used by 2 domains with 3 items each leads to
        // 6 item dates.
        for (const ii& d : membres(base, occ, A("type_base", "les_domaine"))) items_du_domaine_toucher(base, d, date);
    } else if (!a) {
        const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(base, occ.objet);
        if (c == C("colonne")) {
            ii table{};
            // A deleted column no longer links to its table, so the log names it. If the table was
            // deleted too, table_toucher stops at its existence test.
            if (t->statut == BD_STATUT_DETRUIT) cpt::lien_ancien(base, &occ, A("colonne", "le_table"), &table);
            else lien(base, occ, A("colonne", "le_table"), &table);
            table_toucher(base, table, date);
        } else if (c == C("item_commun")) {
            item_toucher(base, occ, date);
        } else if (c == C("table")) {
            table_toucher(base, occ, date);
        }
    }
}

void synon_trig_direction(trig_appel* t)
{
    if (silencieux()) return;
    bd_base* base = t->base;
    const ii& d = *t->occurrence;
    const uint32_t date = today_to_pkdate(base->ctx);
    // A null attribute means the direction itself was created or destroyed. Only the child end
    // dates its table, so a connector that brings both ends does not date the parent here.
    if (!t->attribut) {
        if (t->statut == BD_STATUT_CREE) {
            const bout D = bout_lire(base, d, false);
            if (D.enfant) table_toucher(base, D.table, date);
        } else if (t->statut == BD_STATUT_DETRUIT) {
            const bout D = bout_lire(base, d, true);
            if (D.enfant) table_toucher(base, D.table, date);
        }
        return;
    }
    if (!cpt::existe(base, &d)) return;
    const bout Dn = bout_lire(base, d, false), Da = bout_lire(base, d, true);
    // A maximum of 1 must be present before or after the change. Going from 1 to 2 passes, while a
    // change of minimum on an end that stays at 2 stops here.
    if (Dn.max != 1 && Da.max != 1) return;
    const ii o_n = oppose(base, d, false), o_a = oppose(base, d, true);
    const bout On = bout_lire(base, o_n, false), Oa = bout_lire(base, o_a, true);
    if (Dn.enfant) {
        // The parent's table is dated as well when the child's minimum drops from 2, or its
        // maximum becomes 1, and the parent end is 1 to 1 and in the primary key. With such a
        // parent, a minimum going from 2 to 1 dates both tables, and one going from 1 to 0 dates
        // only the child's.
        const bool min_baisse = Da.min == 2 && Dn.min < 2;
        bool nul = true;
        const bool max_un = texte(base, d, A("direction", "conn_max"), &nul) == "1" && !nul;
        if ((min_baisse || (Da.max != 1 && max_un)) && On.max == 1 && On.min == 1 && pk(base, o_n))
            table_toucher(base, On.table, date);
        table_toucher(base, Dn.table, date);
        return;
    }
    bd_valeur v{};
    bd_log_consulter_pii(base, &Dn.table, A("table", "date_pont"), &v);
    const bool deja = (v.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(base->ctx, &v);
    // This does more than the same test in table_toucher: it also keeps the last branch below from
    // dating the old opposite table.
    if (deja) return;
    if (Da.enfant) {
        table_toucher(base, Dn.table, date);
    } else if (Dn.max == 1) {
        if (On.max == 1 && On.min == 1 && pk(base, o_n)) table_toucher(base, Dn.table, date);
    } else if (Oa.max == 1 && Oa.min == 1 && pk(base, o_a)) {
        table_toucher(base, Oa.table, date);
    }
}

void synon_trig_comb_dir(trig_appel* t)
{
    if (silencieux()) return;
    bd_base* base = t->base;
    const ii& c = *t->occurrence;
    const uint32_t date = today_to_pkdate(base->ctx);
    if (t->statut == BD_STATUT_CREE) {
        ii d{};
        if (!lien(base, c, A("comb_dir", "le_direction"), &d)) return;
        const ii o = oppose(base, d, false);
        const bout D = bout_lire(base, d, false), O = bout_lire(base, o, false);
        if (!D.enfant || O.enfant) return;
        // With D at 1 to 1, an O of minimum 0 and maximum 1 can date both tables, while an O of
        // minimum 1 and maximum 2 falls to the next branch and dates only D's. Both need d outside
        // the primary key and o inside it.
        if (D.max == 1 && D.min == 1 && O.max == 1 && O.min <= 1) {
            if (libre(base, d) && !libre(base, o)) {
                table_toucher(base, O.table, date);
                table_toucher(base, D.table, date);
            }
        } else if (D.max == 1 && D.min == 1 && O.min <= O.max && libre(base, d) && !libre(base, o)) {
            table_toucher(base, D.table, date);
        }
        return;
    }
    if (t->statut != BD_STATUT_DETRUIT) return;
    ii d{}, cle{};
    cpt::lien_ancien(base, &c, A("comb_dir", "le_direction"), &d);
    cpt::lien_ancien(base, &c, A("comb_dir", "le_combinaison"), &cle);
    if (ii_est_nul(&d)) return;
    const bool d_detruite = !cpt::existe(base, &d);
    // The opposite end is looked up in the same state as d: live while d exists, from the log once
    // it is gone.
    const ii o = oppose(base, d, d_detruite);
    const bout D = bout_lire(base, d, d_detruite), O = bout_lire(base, o, !cpt::existe(base, &o));
    const bool t_d = cpt::existe(base, &D.table), t_o = cpt::existe(base, &O.table);
    if (!t_d && !t_o) return;
    bool n1 = true, n2 = true;
    const bool cle_existe = cpt::existe(base, &cle);
    const uint32_t categorie = cle_existe ? entier(base, cle, A("combinaison", "categorie"), &n1)
                                          : cpt::entier_ancien(base, &cle, A("combinaison", "categorie"), &n1);
    const uint32_t numero = cle_existe ? entier(base, cle, A("combinaison", "no_cle"), &n2)
                                       : cpt::entier_ancien(base, &cle, A("combinaison", "no_cle"), &n2);
    // K is true when the removed link led to the key with category 0 and number 0. The key may
    // have been deleted with the link, so its numbers then come from the log.
    const bool K = !ii_est_nul(&cle) && !n1 && !n2 && categorie == 0 && numero == 0;
    if (D.enfant && O.enfant) return;
    if (D.enfant) {
        if (D.max == 1 && D.min == 1 && O.max == 1 && O.min <= 1) {
            // The question is whether o was in the primary key before the transaction, since its
            // own key links may have been removed in it too.
            if (K && !pk_ancien(base, o)) table_toucher(base, D.table, date);
        } else if (t_d && K && !pk_ancien(base, o)) {
            table_toucher(base, D.table, date);
        }
    } else if (O.enfant) {
        // Here D is the parent end. With O at 1 to 1 and still in the primary key, a D of minimum
        // 0 and maximum 1 dates the parent's table, and a D of minimum 1 and maximum 2 dates the
        // child's. These branches need d to be still there.
        if (O.max == 1 && O.min == 1 && D.max == 1 && D.min <= 1) {
            if (K && !d_detruite && pk(base, o)) table_toucher(base, D.table, date);
        } else if (O.max == 1 && O.min == 1 && D.min <= D.max) {
            if (K && !d_detruite && pk(base, o)) table_toucher(base, O.table, date);
        } else if (K && !d_detruite && !pk(base, o)) {
            table_toucher(base, O.table, date);
        }
    }
}
