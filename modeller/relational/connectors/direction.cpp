/*
** modeller/relational/connectors/direction.cpp  --  the direction: defaults, pairing, child rule, non-key
**
** A direction never lives alone: its defaults make the opposite direction
** and the connector when a caller gave neither, so that every path that
** adds one (a tool, a screen, an import) ends with a whole connector.
**
** Interface (connecteurs.h):  zoq_obj_direction, direction_defauts, direction_numero_defaut,
**     direction_attr_vide
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/edition.h"
#include "modeller/relational/relationnel.h"
#include "modeller/screens/ecran.h"

#include "repository/store/meta_image.h"

#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

/* Looked up once a run: the defaults run for every direction an import makes, pass after pass. */
cpt::ref_attr D_CONN_MAX{"direction", "conn_max"},
    D_CONN_MIN{"direction", "conn_min"},
    D_COPIE_EST_TEMP{"direction", "copie_est_temp"},
    D_DERIVE_TOUT{"direction", "derive_tout"},
    D_EST_ENFANT{"direction", "est_enfant"},
    D_EST_NON_CLE{"direction", "est_non_cle"},
    D_EST_TEMPORAIRE{"direction", "est_temporaire"},
    D_EXTREMITE{"direction", "extremite"},
    D_LE_CHOIX{"direction", "le_choix"},
    D_LE_CONNECTEUR{"direction", "le_connecteur"},
    D_LE_DIRECTION_DST{"direction", "le_direction_dst"},
    D_LE_DIRECTION_SRC{"direction", "le_direction_src"},
    D_LE_REPRES_VELQ{"direction", "le_repres_velq"},
    D_LE_TABLE{"direction", "le_table"},
    D_LE_TABLE_ETRAN{"direction", "le_table_etran"},
    D_LES_COMB_DIR{"direction", "les_comb_dir"},
    D_LES_RG_LIBELLE{"direction", "les_rg_libelle"},
    D_NOM{"direction", "nom"},
    D_NOM_CALCULE{"direction", "nom_calcule"},
    D_NUMERO{"direction", "numero"},
    D_PERIODE{"direction", "periode"};
cpt::ref_attr T_NOM{"table", "nom"},
    T_PERIODE{"table", "periode"},
    T_DIRECTIONS{"table", "les_direction"},
    T_SCHEMA{"table", "le_repres_velq"},
    C_SYMBOLES{"connecteur", "les_rg_connecteur"},
    C_LIENS_COLONNES{"connecteur", "les_rel_coln"},
    K_MEMBRES{"combinaison", "les_comb_coln"},
    M_COLONNE{"comb_coln", "le_colonne"},
    M_CLE{"comb_coln", "le_combinaison"},
    K_CATEGORIE{"combinaison", "categorie"},
    COL_MEMBRES{"colonne", "les_comb_coln"},
    COL_CATEGORIE{"colonne", "categorie"},
    KD_CLE{"comb_dir", "le_combinaison"},
    G_POINTILLE{"rep_graphique", "est_pointille"};

void defauts_donner(bd_base* base, const ii* d, bool neuve);
void enfants_deduire(bd_base* base, const ii* d, const ii* o);
bool paire_laissee_de(bd_base* base, const ii* d, ii* o, ii* connecteur);

/* The opposite direction: through le_direction_src, or the one that points here. */
bool opposee(bd_base* base, const ii* d, ii* o)
{
    return cn::lien(base, d, D_LE_DIRECTION_SRC(), o) || cn::lien(base, d, D_LE_DIRECTION_DST(), o);
}

/* The opposite through le_direction_src alone. */
bool opposee_source(bd_base* base, const ii* d, ii* o) { return cn::lien(base, d, D_LE_DIRECTION_SRC(), o); }

/* A new direction fires this for itself and for three of its links, one
** event after another in a pass: the first call leaves nothing for the
** others to default, so it runs once a pass. */
void trig_defauts(trig_appel* t)
{
    static passe_derniere derniere;
    if (passe_deja_traite(&derniere, t->base, t->occurrence->objet) || !evenement_existe(t)) return;
    defauts_donner(t->base, t->occurrence, t->statut == BD_STATUT_CREE && cpt::passe_premiere(t->base));
}

void trig_numero(trig_appel* t)
{
    if (evenement_existe(t)) direction_numero_defaut(t->base, t->occurrence);
}

void trig_nom(trig_appel* t)
{
    bd_base* base = t->base;
    if (!cn::existe(base, t->occurrence)) return;
    if (t->attribut == D_NOM()) {
        if (cpt::passe_premiere(base)) cpt::ecrire_entier(base, t->occurrence, D_NOM_CALCULE(), 0);
        return;
    }
    /* A table renamed: the generated directions arriving at it follow. */
    directions_nommer(base, t->occurrence, cn::texte(base, t->occurrence, T_NOM()));
}

void trig_destruction(trig_appel* t)
{
    bd_base* base = t->base;
    bool nul = false;
    const uint32_t calcule = cpt::entier_ancien(base, t->occurrence, D_NOM_CALCULE(), &nul);
    ii etrangere{};
    if (nul || !calcule || !cpt::lien_ancien(base, t->occurrence, D_LE_TABLE_ETRAN(), &etrangere)) return;
    if (!cn::existe(base, &etrangere)) return;
    directions_nommer(base, &etrangere, cn::texte(base, &etrangere, T_NOM()));
}

/* The pair whose child flags the connectivity rule last deduced in a pass:
** the opposite it expects next, the direction, and the followed destructions
** then. */
struct {
    passe_derniere opposee;
    db_objet d = 0;
    uint64_t destructions = 0;
} g_deduite;

/* A new direction's minimum and maximum come as two events of one pass;
** the rule reads both and writes only the child flags, so the second event
** finds nothing new (a later change of either is an event of the next pass).
** Both flags come from the pair's four cardinalities, which no rule writes,
** so the opposite's events in the same pass find nothing new either, when
** the opposite's own opposite is that direction; no rule writes a child
** flag but this one and the defaults, which give one only while it is null. */
void trig_connectivite(trig_appel* t)
{
    static passe_derniere derniere;
    bd_base* base = t->base;
    const ii* d = t->occurrence;
    if (passe_deja_traite(&derniere, base, d->objet) || !evenement_existe(t)) return;
    ii o{}, connecteur{};
    const bool laissee = paire_laissee_de(base, d, &o, &connecteur);
    const uint64_t destructions = destructions_suivies(base);
    if (laissee && destructions && passe_deja_vu(g_deduite.opposee, base, d->objet) && o.objet == g_deduite.d &&
        g_deduite.destructions == destructions)
        return;
    g_deduite.opposee = passe_derniere{};
    if (!laissee && !opposee(base, d, &o)) {
        direction_defauts(base, d);
        if (!opposee(base, d, &o)) return;
    }
    enfants_deduire(base, d, &o);
    if (destructions && destructions_suivies(base) == destructions && o.objet != d->objet) {
        g_deduite.opposee = passe_derniere{passe_numero(), base, o.objet};
        g_deduite.d = d->objet;
        g_deduite.destructions = destructions;
    }
}

void trig_non_cle(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* d = t->occurrence;
    if (!evenement_existe(t)) return;
    ii o{}, connecteur{};
    const bool laissee = paire_laissee_de(base, d, &o, &connecteur);
    if (!laissee && !opposee(base, d, &o)) return;
    bool nul = false;
    const uint32_t v = cn::entier(base, d, D_EST_NON_CLE(), &nul);
    if (nul) cpt::ecrire_nul(base, &o, D_EST_NON_CLE());
    else cpt::ecrire_entier(base, &o, D_EST_NON_CLE(), v);
    const bool oui = !nul && v;
    if (!laissee) cn::lien(base, d, D_LE_CONNECTEUR(), &connecteur);
    /* A new connector has neither symbols nor column links yet: counting
    ** them costs a third of gathering them. */
    auto aucun = [&](const meta_attr* a) {
        uint32_t n = 0;
        if (!ii_est_nul(&connecteur)) bdut_nb_voisins(base, &connecteur, a, &n);
        return n == 0;
    };
    const meta_attr* symboles = C_SYMBOLES();
    if (!aucun(symboles))
        for (const ii& b : cn::membres(base, &connecteur, symboles)) {
            ii g{};
            if (cn::graphique(base, &b, &g)) cpt::ecrire_entier(base, &g, G_POINTILLE(), oui ? 1 : 0);
        }
    if (!oui) {
        const meta_attr* liens = C_LIENS_COLONNES();
        if (!aucun(liens))
            for (const ii& r : cn::membres(base, &connecteur, liens))
                if (cn::existe(base, &r)) bdut_detruire(base, &r);
        return;
    }
    ii fk{};
    const bool a_fk = cle_get_par_genre(d, CLE_ETRANGERE, &fk) != 0;
    std::vector<ii> colonnes;
    if (a_fk)
        for (const ii& m : cn::membres(base, &fk, K_MEMBRES())) {
            ii c{};
            if (cn::lien(base, &m, M_COLONNE(), &c)) colonnes.push_back(c);
        }
    for (const ii& lien : cn::membres(base, d, D_LES_COMB_DIR())) {
        ii k{};
        cn::lien(base, &lien, KD_CLE(), &k);
        if (cn::existe(base, &lien)) bdut_detruire(base, &lien);
        if (!a_fk || cn::meme(k, fk) || !cn::existe(base, &k)) continue;
        for (const ii& m : cn::membres(base, &k, K_MEMBRES())) {
            ii c{};
            if (!cn::lien(base, &m, M_COLONNE(), &c)) continue;
            for (const ii& x : colonnes)
                if (cn::meme(x, c) && cn::existe(base, &m)) {
                    bdut_detruire(base, &m);
                    break;
                }
        }
    }
    if (a_fk) {
        /* A column another foreign key still holds keeps its category. */
        for (const ii& c : colonnes) {
            bool autre = false;
            for (const ii& m : cn::membres(base, &c, COL_MEMBRES())) {
                ii k{};
                if (!cn::lien(base, &m, M_CLE(), &k) || cn::meme(k, fk)) continue;
                if (cn::entier(base, &k, K_CATEGORIE()) == CLE_ETRANGERE) autre = true;
            }
            if (!autre) cpt::ecrire_entier(base, &c, COL_CATEGORIE(), 0);
        }
        if (cn::existe(base, &fk)) bdut_detruire(base, &fk);
    }
    cpt::ecrire_lien(base, d, D_LE_CHOIX(), nullptr);
}

void trig_choix(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* d = t->occurrence;
    if (!cn::existe(base, d)) return;
    ii choix{}, connecteur{};
    const bool dans = cn::lien(base, d, D_LE_CHOIX(), &choix);
    if (dans && cn::vrai(base, d, D_EST_NON_CLE())) {
        cpt::ecrire_lien(base, d, D_LE_CHOIX(), nullptr);
        return;
    }
    const uint32_t ext = cn::entier(base, d, D_EXTREMITE());
    const meta_attr* bout = cn::a("rg_connecteur", ext == 1 ? "le_choix_b2" : "le_choix_b1");
    ii table{};
    cn::lien(base, d, D_LE_TABLE(), &table);
    cn::lien(base, d, D_LE_CONNECTEUR(), &connecteur);
    for (const ii& b : cn::membres(base, &connecteur, C_SYMBOLES())) {
        ii symbole{}, diagramme{};
        cn::lien(base, &b, bout, &symbole);
        const bool sur_choix = cn::numero_concept(base, &symbole) == TYPE_RG_CHOIX;
        if (sur_choix == dans) {
            ii deja{};
            if (!dans || (cn::lien(base, &symbole, cn::a("rg_choix", "le_choix"), &deja) && cn::meme(deja, choix))) break;
        }
        if (!cn::diagramme_de(base, &b, &diagramme)) continue;
        ii nouveau{};
        bool trouve = false;
        if (dans) {
            for (const ii& s : cn::membres(base, &choix, cn::a("choix", "les_rg_choix"))) {
                ii dd{};
                if (cn::diagramme_de(base, &s, &dd) && cn::meme(dd, diagramme)) {
                    nouveau = s;
                    trouve = true;
                }
            }
            if (!trouve) {
                choix_symbole_placer(base, &choix, &diagramme);
                for (const ii& s : cn::membres(base, &choix, cn::a("choix", "les_rg_choix"))) {
                    ii dd{};
                    if (cn::diagramme_de(base, &s, &dd) && cn::meme(dd, diagramme)) nouveau = s, trouve = true;
                }
            }
        } else {
            /* Back onto the box the former symbol's choice line reached. */
            ii ligne{};
            if (cn::lien(base, &symbole, cn::a("rg_choix", "le_rg_lign_choix"), &ligne))
                trouve = cn::lien(base, &ligne, cn::a("rg_lign_choix", "le_rg_table"), &nouveau);
            if (!trouve) trouve = cn::boite_trouver(base, &table, &diagramme, nullptr, &nouveau, false);
        }
        if (trouve) cpt::ecrire_lien(base, &b, bout, &nouveau);
        else if (cn::existe(base, &b)) bdut_detruire(base, &b);
    }
}

}  // namespace

namespace {

/* The largest number among a table's directions as this pass last found or
** gave it, the direction that got it, and how many directions the table had
** then.  An import numbers every direction of a table in one pass: the
** table's list is walked once, not once for each.  Only this rule numbers
** directions and no rule moves one to another table: a direction made or
** deleted meanwhile changes the count, and one deleted while another came
** leaves the count but not, when it held the largest number, the direction
** that got it; either sends the rule back to the list. */
struct numeros_table {
    uint32_t plus_grand;
    uint32_t nb;
    ii par;
};
cpt::memo_passe<numeros_table> g_numeros;

/* `table` the direction's table when the caller has read it, else null. */
void numero_defaut(bd_base* base, const ii* direction, const ii* table_lue)
{
    if (!cpt::est_nul(base, direction, D_NUMERO())) return;
    ii table{};
    if (table_lue) table = *table_lue;
    else cn::lien(base, direction, D_LE_TABLE(), &table);
    if (ii_est_nul(&table)) return;
    /* Outside the passes the number is that of the last one, whose finds the
    ** changes made since would belie. */
    auto* numeros = base->trans_etat == BD_ETAT_TRIGGERS ? g_numeros.de(base, passe_numero()) : nullptr;
    numeros_table* connu = nullptr;
    uint32_t nb = 0;
    if (numeros)
        if (auto it = numeros->find(table.objet); it != numeros->end()) {
            bdut_nb_voisins(base, &table, T_DIRECTIONS(), &nb);
            const numeros_table& n = it->second;
            ii sa_table{};
            bool nul = false;
            if (nb == n.nb && cn::existe(base, &n.par) && cn::lien(base, &n.par, D_LE_TABLE(), &sa_table) &&
                sa_table.objet == table.objet && cn::entier(base, &n.par, D_NUMERO(), &nul) == n.plus_grand && !nul)
                connu = &it->second;
        }
    /* The next number among the table's directions: the largest plus one, 1 for the first. */
    uint32_t plus_grand = 0;
    if (connu) {
        plus_grand = connu->plus_grand;
    } else {
        const std::vector<ii> directions = cn::membres(base, &table, T_DIRECTIONS());
        for (const ii& d : directions) {
            bool nul = false;
            const uint32_t n = cn::entier(base, &d, D_NUMERO(), &nul);
            if (!nul && n > plus_grand) plus_grand = n;
        }
        nb = uint32_t(directions.size());
    }
    /* Found null above, and the walk only read. */
    cpt::ecrire_entier_lu(base, direction, D_NUMERO(), true, 0, plus_grand + 1);
    if (numeros) (*numeros)[table.objet] = numeros_table{plus_grand + 1, nb, *direction};
}

}  // namespace

void direction_numero_defaut(bd_base* base, const ii* direction) { numero_defaut(base, direction, nullptr); }

void direction_defauts(bd_base* base, const ii* d) { defauts_donner(base, d, true); }

namespace {

/* The links between a direction and its opposite as the last call of
** defauts_donner left them, for the next call if it is the opposite's in
** the same pass, as it is when an import's pairs come one after the other.
** Only this rule writes these links while the passes run, the next call
** of the rule takes the memo whatever its direction, and a destruction
** through the trap drops it. */
struct paire_laissee {
    passe_derniere opposee;       /* the opposite, the memo's only user */
    uint64_t destructions = 0;
    ii d{};
    bool d_source = false;        /* whether d's le_direction_src holds a direction */
    ii o_source{}, d_connecteur{}, o_connecteur{};
} g_paire;

/* The opposite and the connector of each direction as defauts_donner left
** them in the current transaction's passes, by the direction's handle.  That
** rule only completes these links, never changes one in place, and no other
** rule writes them while the passes run. */
struct paire_notee {
    db_objet o = 0;
    db_objet connecteur = 0;
    uint32_t marque = 0;
};
notes_transaction<paire_notee, false> g_paires;

/* The opposite and the connector of `d` as defauts_donner left them in this
** transaction's passes: true with them.  The rules that take them from here
** read `d` next, so its first read in a pass stays where it was. */
bool paire_laissee_de(bd_base* base, const ii* d, ii* o, ii* connecteur)
{
    const paire_notee* e = ii_est_nul(d) ? nullptr : g_paires.trouver(base, d->objet, false);
    if (!e) return false;
    *o = ii{};
    ii_poser(o, e->o);
    *connecteur = ii{};
    ii_poser(connecteur, e->connecteur);
    return true;
}

/* `neuve`: the direction is new and the pass the first, so its defaults are
** mostly still to write; in a later pass the rule finds them all in place. */
void defauts_donner(bd_base* base, const ii* d, bool neuve)
{
    const paire_laissee paire = g_paire;
    g_paire = paire_laissee{};
    const uint64_t destructions = destructions_suivies(base);
    const bool connue = destructions && paire.destructions == destructions &&
                        passe_deja_vu(paire.opposee, base, d->objet);
    /* Most calls find every default in place (the second pass after a
    ** creation, a direction an import gave whole): the tables and the
    ** schema are read only where a default needs them. */
    ii table{}, etrangere{}, schema{};
    bool table_lue = false, etrangere_lue = false, schema_lu = false;
    auto la_table = [&]() -> const ii* {
        if (!table_lue) cn::lien(base, d, D_LE_TABLE(), &table), table_lue = true;
        return &table;
    };
    auto l_etrangere = [&]() -> const ii* {
        if (!etrangere_lue) cn::lien(base, d, D_LE_TABLE_ETRAN(), &etrangere), etrangere_lue = true;
        return &etrangere;
    };
    auto le_schema = [&]() -> const ii* {
        if (!schema_lu && !cn::lien(base, la_table(), T_SCHEMA(), &schema))
            cn::lien(base, d, D_LE_REPRES_VELQ(), &schema);
        schema_lu = true;
        return &schema;
    };
    if (cpt::est_nul(base, d, D_NOM()) && !ii_est_nul(l_etrangere()))
        directions_nommer(base, &etrangere, cn::texte(base, &etrangere, T_NOM()));
    cpt::ecrire_si_nul(base, d, D_NOM_CALCULE(), 0, neuve);
    if (cpt::est_nul(base, d, D_PERIODE()) && !ii_est_nul(la_table())) {
        bool nul = false;
        const std::string p = cn::texte(base, &table, T_PERIODE(), &nul);
        if (!nul) cn::texte_ecrire(base, d, D_PERIODE(), p.c_str());
    }
    cpt::ecrire_si_nul(base, d, D_EST_ENFANT(), 0, neuve);
    cpt::ecrire_si_nul(base, d, D_EST_TEMPORAIRE(), 0, neuve);
    cpt::ecrire_si_nul(base, d, D_DERIVE_TOUT(), 0, neuve);
    cpt::ecrire_si_nul(base, d, D_COPIE_EST_TEMP(), 1, neuve);
    cpt::ecrire_si_nul(base, d, D_EST_NON_CLE(), 0, neuve);
    /* With the pair just completed from the other side, this direction's
    ** source and connector are known, and so are the other's when the source
    ** leads back to it. */
    ii o{};
    bool d_source = connue || opposee_source(base, d, &o);
    if (connue) o = paire.o_source;
    else if (!d_source && !cn::lien(base, d, D_LE_DIRECTION_DST(), &o)) {
        const ii* sc = le_schema();
        direction_creer(&o, sc, l_etrangere(), la_table(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr);
        cpt::ecrire_lien(base, d, D_LE_DIRECTION_SRC(), &o);
        d_source = true;
    }
    /* The other's source, when it has one, leads back here: the other's call
    ** found or gave it this direction. */
    const bool retour_connu = connue && o.objet == paire.d.objet;
    ii retour{};
    const bool a_retour = retour_connu ? paire.d_source : cn::lien(base, &o, D_LE_DIRECTION_SRC(), &retour);
    if (retour_connu && a_retour) retour = *d;
    if (!a_retour) cpt::ecrire_lien(base, &o, D_LE_DIRECTION_SRC(), d);
    if (cpt::est_nul(base, d, D_EXTREMITE())) {
        bool nul = false;
        const uint32_t e = cn::entier(base, &o, D_EXTREMITE(), &nul);
        cpt::ecrire_entier_lu(base, d, D_EXTREMITE(), true, 0, !nul && e == 0 ? 1 : 0);
    }
    ii connecteur{}, autre{};
    if (connue) connecteur = paire.o_connecteur;
    else if (!cn::lien(base, d, D_LE_CONNECTEUR(), &connecteur)) {
        if (!cn::lien(base, &o, D_LE_CONNECTEUR(), &connecteur)) connecteur_creer(&connecteur, le_schema(), nullptr);
        cpt::ecrire_lien(base, d, D_LE_CONNECTEUR(), &connecteur);
    }
    if (retour_connu) autre = paire.d_connecteur;
    else if (!cn::lien(base, &o, D_LE_CONNECTEUR(), &autre)) {
        cpt::ecrire_lien(base, &o, D_LE_CONNECTEUR(), &connecteur);
        autre = connecteur;
    }
    if (destructions && destructions_suivies(base) == destructions && !ii_est_nul(&o) && !ii_est_nul(&connecteur)) {
        g_paire.opposee = passe_derniere{passe_numero(), base, o.objet};
        g_paire.destructions = destructions;
        g_paire.d = *d;
        g_paire.d_source = d_source;
        g_paire.o_source = a_retour ? retour : *d;
        g_paire.d_connecteur = connecteur;
        g_paire.o_connecteur = autre;
        g_paires.noter(g_paires.courante(base), d->objet, paire_notee{o.objet, connecteur.objet});
    }
    /* Nothing above moves this direction to another table. */
    numero_defaut(base, d, table_lue ? &table : nullptr);
}

}  // namespace

namespace {

/* The cardinalities of a direction and its opposite, the minimums read only
** when neither maximum decides. */
struct cardinalites {
    int max_d, max_o, min_d = 0, min_o = 0;

    cardinalites(bd_base* base, const ii* d, const ii* o)
        : max_d(cardinalite_attr_code(base, d, D_CONN_MAX(), 1)), max_o(cardinalite_attr_code(base, o, D_CONN_MAX(), 1))
    {
        if (max_d == 2 || max_o == 2) return;
        min_d = cardinalite_attr_code(base, d, D_CONN_MIN(), 0);
        min_o = cardinalite_attr_code(base, o, D_CONN_MIN(), 0);
    }
};

/* `d`'s child flag from its and its opposite's cardinalities. */
void enfant_ecrire(bd_base* base, const ii* d, int max_d, int max_o, int min_d, int min_o)
{
    const meta_attr* enfant = D_EST_ENFANT();
    if (max_d == 2) cpt::ecrire_entier(base, d, enfant, 0);
    else if (max_o == 2) cpt::ecrire_entier(base, d, enfant, 1);
    else if (min_d != min_o) cpt::ecrire_entier(base, d, enfant, min_d == 1 ? 1 : 0);
    else cpt::ecrire_si_nul(base, d, enfant, 0);
}

/* Both directions' child flags: the cardinalities are read once for the two,
** since the flags' writes change none of them. */
void enfants_deduire(bd_base* base, const ii* d, const ii* o)
{
    const cardinalites c(base, d, o);
    enfant_ecrire(base, d, c.max_d, c.max_o, c.min_d, c.min_o);
    enfant_ecrire(base, o, c.max_o, c.max_d, c.min_o, c.min_d);
}

}  // namespace

int direction_attr_vide(const ii* direction, const meta_attr* a)
{
    bd_base* base = cn::base();
    if (cn::vrai(base, direction, D_EST_NON_CLE())) return 0;
    ii o{};
    if (!cpt::est_nul(base, direction, a)) return 0;
    return !opposee(base, direction, &o) || cpt::est_nul(base, &o, a) ? 1 : 0;
}

namespace {

void triggers_enregistrer()
{
    cpt::trig_enregistrer(0xF289 | BD_TRIG_SANS_VALEUR, &trig_defauts, {"direction"},
                          {"direction.extremite", "direction.le_connecteur", "direction.le_direction_src"});
    cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_numero, {}, {"direction.numero"});
    cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_nom, {}, {"direction.nom", "table.nom"});
    cpt::trig_enregistrer(0xA082, &trig_destruction, {"direction"});
    cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_connectivite, {}, {"direction.conn_min", "direction.conn_max"});
    cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_choix, {}, {"direction.le_choix"});
    cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_non_cle, {}, {"direction.est_non_cle"});
}

}  // namespace


int zoq_obj_direction(const ii* occ, intptr_t* message)
{
    const bool newera = (mode_travail & MODE_NEWERA) != 0;
    switch (message[0]) {
    case 1:
        triggers_enregistrer();
        return 1;
    case 2:
        return 1;
    case 9: {
        const auto* m = reinterpret_cast<const msg_point*>(message);
        if (!newera && occ) edition_rapide_ouvrir(EDITION_DIRECTION, m->fen, m->pt_ecran, occ);
        return 1;
    }
    case 10:
        if (newera) return 1;
        ecran_description_ouvrir(appli()->bureau, "e22direction", "t22direction", occ);
        return 1;
    case 13:
        if (newera) {
            sys_beep();
            return 1;
        }
        ecran_description_ouvrir(appli()->bureau, "e22direction", "t22direction", occ);
        return 1;
    case 14: {
        ii connecteur{};
        if (!occ || !cn::lien(cn::base(), occ, D_LE_CONNECTEUR(), &connecteur)) return 1;
        cn::occ_montrer(cn::base(), occ, D_NOM(), D_LES_RG_LIBELLE(), reinterpret_cast<const fen_repres*>(message[1]));
        return zoq_obj_connecteur(&connecteur, message);
    }
    case COMP_LIEN_N:
        direction_liste_filtrer(message[1]);
        return 0;
    case COMP_PAGE_MENU:
        return 0;
    case 103:
    case 104:
    case 105: {
        ii connecteur{};
        if (!occ || !cn::lien(cn::base(), occ, D_LE_CONNECTEUR(), &connecteur)) return 0;
        return zoq_obj_connecteur(&connecteur, message);
    }
    default:
        return 0;
    }
}
