/*
** modeller/workmodes/synon/sdf_completer.cpp  --  completion of the temporary schema, virtual attributes
**
** After the reading, names the file gave are turned into links: the domain of
** a short-form field, the common item of a column, the other side of a
** relation.  A relation may be declared by both files (one side
** "EXTENDEDBY") or by the child alone; both give one connector of two
** directions.  The virtual attributes then rename or redirect the foreign-key
** columns: a row whose column is not derived yet waits for a later pass, so
** that chains of virtual attributes across several files settle in as many
** passes as the chain is long.
**
** Interface (sdf_import_int.h):  sdf_completer, sdf_ventattr_resoudre, sdf_schema_marquer,
**                                sdf_directions_permanentes
** Calls:  repository/api, modeller/tools/foreignkeys, modeller/tools/derivation,
**         modeller/relational (merge of foreign-key columns), modeller/integration/schemas, platform/base
*/
#include "modeller/workmodes/synon/sdf_import_int.h"

#include "modeller/relational/edition.h"
#include "modeller/relational/tools/outils_relationnels.h"
#include "modeller/shell/erreurs.h"
#include "modeller/tools/derivation/derivation.h"
#include "modeller/tools/foreignkeys/cles_etrangeres.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/attente.h"

#include <algorithm>

using namespace syn;

namespace {

// Stands between a common item's name and its s_id_pont in the info_pont text that rediriger
// writes.
constexpr char SEPARATEUR_PONT = 127;

void avancer() { progress_cmd(ctx(), PROGRESS_AVANCER, 1); }

// Exact comparison over the schema's tables: the first match wins, and a null occurrence means
// none, which callers test with ii_est_nul.
ii table_nommee(bd_base* base, const ii& schema, const std::string& nom)
{
    for (const ii& t : membres(base, schema, A("repres_velq", "les_table")))
        if (texte(base, t, A("table", "nom")) == nom) return t;
    return ii{};
}

ii colonne_nommee(bd_base* base, const ii& table, const std::string& nom)
{
    for (const ii& c : membres(base, table, A("table", "les_colonne")))
        if (texte(base, c, A("colonne", "nom")) == nom) return c;
    return ii{};
}

ii item_nomme(bd_base* base, const ii& projet, const std::string& nom)
{
    // deriver passes its target name here even when it is empty; without this test an empty name
    // could match an unnamed item.
    if (nom.empty()) return ii{};
    for (const ii& i : membres(base, projet, A("projet", "les_item_commun")))
        if (texte(base, i, A("item_commun", "nom")) == nom) return i;
    return ii{};
}

// Stays null for a direction with no connector, and seule_dans_connecteur then answers false.
ii connecteur_de(bd_base* base, const ii& d)
{
    ii k{};
    lien(base, d, A("direction", "le_connecteur"), &k);
    return k;
}

// One direction in the connector means the other side is still to be found, two that the relation
// is paired. Both pairing functions rely on this to leave finished relations alone.
bool seule_dans_connecteur(bd_base* base, const ii& d)
{
    const ii k = connecteur_de(base, d);
    return !ii_est_nul(&k) && membres(base, k, A("connecteur", "les_direction")).size() == 1;
}

// Answers null for a direction that this import did not read; callers skip those.
const sdf_relation_info* info_de(const sdf_import_ctx* x, const ii& d)
{
    auto it = x->relations.find(d.objet);
    return it == x->relations.end() ? nullptr : &it->second;
}

/* ---- pairing ---- */

void apparier_declarees(sdf_import_ctx* x, const std::vector<ii>& directions)
{
    bd_base* base = x->base;
    // Takes each parent side (EXTENDEDBY) and looks in the file it names for a child that names
    // the parent's file in return. With A extended by B and B related to A, A's direction joins
    // the connector B's direction already has.
    for (const ii& p : directions) {
        if (vrai(base, p, A("direction", "est_enfant"))) continue;
        const sdf_relation_info* info = info_de(x, p);
        if (!info) continue;
        const ii t = table_nommee(base, x->schema, info->autre_fichier);
        if (ii_est_nul(&t)) continue;
        ii p_table{};
        lien(base, p, A("direction", "le_table"), &p_table);
        const std::string p_nom = texte(base, p_table, A("table", "nom"));
        for (const ii& c : membres(base, t, A("table", "les_direction"))) {
            const sdf_relation_info* ci = info_de(x, c);
            // With the flags direction_assurer sets, the child that passes is a key-dependent one
            // that is not INCLUDES: INCLUDES has derive_tout at 1, and the other types keep
            // copie_est_temp at 1 unless key-dependent.
            if (!ci || !vrai(base, c, A("direction", "est_enfant")) || !seule_dans_connecteur(base, c) ||
                ci->autre_fichier != p_nom || vrai(base, c, A("direction", "derive_tout")) ||
                vrai(base, c, A("direction", "copie_est_temp")))
                continue;
            const ii k = connecteur_de(base, c);
            // Together with the connector's second direction, this keeps a second parent naming
            // the same file from taking this child again; it goes on to the next one that fits.
            entier_poser(base, c, A("direction", "copie_est_temp"), 1);
            lier(base, c, A("direction", "le_table_etran"), &p_table);
            lier(base, c, A("direction", "le_direction_src"), &p);
            lier(base, p, A("direction", "le_direction_src"), &c);
            // The parent was created without a connector of its own, so it takes the child's; the
            // connector then counts two directions and apparier_enfants passes over the child.
            lier(base, p, A("direction", "le_connecteur"), &k);
            lier(base, p, A("direction", "le_table_etran"), &t);
            break;
        }
        avancer();
    }
}

void apparier_enfants(sdf_import_ctx* x, const std::vector<ii>& directions)
{
    bd_base* base = x->base;
    // Handles the children still alone in their connector by creating the missing parent side. The
    // vector was read before any creation, so the new directions are not visited.
    for (const ii& c : directions) {
        if (!vrai(base, c, A("direction", "est_enfant")) || !seule_dans_connecteur(base, c)) continue;
        const sdf_relation_info* info = info_de(x, c);
        if (!info) continue;
        const ii t = table_nommee(base, x->schema, info->autre_fichier);
        // When the file named is not in the schema the child stays alone without le_table_etran,
        // and its virtual attributes find no source table in passe.
        if (ii_est_nul(&t)) continue;
        ii c_table{};
        lien(base, c, A("direction", "le_table"), &c_table);
        const ii k = connecteur_de(base, c);
        bd_valeur mn{}, mx{};
        // The relation's MIN and MAX describe the parent's end, so they go on the new direction.
        // The child's own end was given 0 or 1 as minimum and 1 as maximum by direction_assurer.
        valeur_ident_set(&mn, info->min.c_str());
        mn.type = A("direction", "conn_min")->pmtype;
        valeur_ident_set(&mx, info->max.c_str());
        mx.type = A("direction", "conn_max")->pmtype;
        // A bound the file left out must reach direction_creer as null, not as an empty text.
        if (info->min.empty()) mn.flags = BD_VAL_NUL;
        if (info->max.empty()) mx.flags = BD_VAL_NUL;
        ii p{};
        direction_creer(&p, &x->schema, &t, &c_table, nullptr, &mn, &mx, nullptr, &c, &k, nullptr, nullptr);
        bd_mem_incr_decr(ctx(), &mn, 0);
        bd_mem_incr_decr(ctx(), &mx, 0);
        entier_poser(base, p, A("direction", "est_enfant"), 0);
        entier_poser(base, p, A("direction", "extremite"), 1);
        entier_poser(base, p, A("direction", "derive_tout"), 0);
        entier_poser(base, p, A("direction", "copie_est_temp"), 1);
        // The new side goes last in the parent's table, with a number above those found there.
        uint32_t numero = 0;
        for (const ii& d : membres(base, t, A("table", "les_direction")))
            numero = std::max(numero, entier(base, d, A("direction", "numero")));
        entier_poser(base, p, A("direction", "numero"), numero + 1);
        // An INCLUDES child keeps derive_tout alone. The others get the flag here, the
        // key-dependent ones included, for which direction_assurer had cleared it.
        if (!vrai(base, c, A("direction", "derive_tout"))) entier_poser(base, c, A("direction", "copie_est_temp"), 1);
        lier(base, c, A("direction", "le_table_etran"), &t);
        lier(base, c, A("direction", "le_direction_src"), &p);
        avancer();
    }
}

/* ---- virtual attributes ---- */

struct attente {
    // A copy of the row, whose membre field records progress: null until the column is derived,
    // filled while the row waits only for its source column.
    sdf_ventattr_ligne l;
    ii direction;
};

struct redirection {
    ii membre, item;
    // True when the row gave a name of its own; rediriger writes info_pont only then.
    bool par_nom;
};

/* The foreign-key member of a column derived through the direction, null when none. */
ii membre_de(bd_base* base, const ii& colonne)
{
    // A comb_coln without a combinaison is passed over, and the first one linked to a combinaison
    // is answered.
    for (const ii& m : membres(base, colonne, A("colonne", "les_comb_coln"))) {
        ii k{};
        if (lien(base, m, A("comb_coln", "le_combinaison"), &k)) return m;
    }
    return ii{};
}

/* Derives `source` into the direction's table and answers the new column. */
ii deriver(sdf_import_ctx* x, const attente& a, const ii& source, const std::string& cible)
{
    bd_base* base = x->base;
    ii table{};
    lien(base, a.direction, A("direction", "le_table"), &table);
    // colonne_deriver does not hand back what it made, so the new column is found by comparing the
    // table's columns before and after. If nothing was added the answer is null.
    const std::vector<ii> avant = membres(base, table, A("table", "les_colonne"));
    const bool enfant = vrai(base, a.direction, A("direction", "est_enfant"));
    ii item_source{};
    // A copy that will bear another name is made while its source has no common item; the new
    // column receives the item of its own name further down. The link is put back right after the
    // derivation, and if that throws, the rollback in sdf_ventattr_resoudre undoes the removal.
    const bool item_retire = enfant && !cible.empty() && lien(base, source, A("colonne", "le_item_commun"), &item_source);
    if (item_retire) lier(base, source, A("colonne", "le_item_commun"), nullptr);
    // The child side receives a copy of the column, the parent side a function.
    colonne_deriver(enfant ? DERIVATION_COPIE : DERIVATION_FONCTION, &source, &a.direction);
    if (item_retire) lier(base, source, A("colonne", "le_item_commun"), &item_source);
    ii nouvelle{};
    for (const ii& c : membres(base, table, A("table", "les_colonne")))
        if (std::none_of(avant.begin(), avant.end(), [&](const ii& v) { return memes(v, c); })) nouvelle = c;
    if (ii_est_nul(&nouvelle)) return nouvelle;
    const ii item = item_nomme(base, x->projet, cible);
    if (!cible.empty()) texte_poser(base, nouvelle, A("colonne", "nom"), cible);
    if (!enfant) {
        texte_poser(base, nouvelle, A("colonne", "regle_deriv"), chaine(SYN_CHAINE_EGAL));
        ii dom{};
        // A function column takes its length and decimals from the domain of the item bearing its
        // new name, when there is one.
        if (!ii_est_nul(&item) && lien(base, item, A("item_commun", "le_domaine"), &dom)) {
            texte_poser(base, nouvelle, A("colonne", "longueur"), texte(base, dom, A("domaine", "longueur")));
            texte_poser(base, nouvelle, A("colonne", "nb_decimale"), texte(base, dom, A("domaine", "nb_decimale")));
        }
    }
    // A new name without a matching item clears the link; with no new name the link stays as the
    // derivation left it.
    if (!cible.empty()) lier(base, nouvelle, A("colonne", "le_item_commun"), ii_est_nul(&item) ? nullptr : &item);
    return nouvelle;
}

/* One pass over the pending rows; answers whether a row settled. */
bool passe(sdf_import_ctx* x, std::vector<attente>* rangs, std::vector<redirection>* redirections)
{
    bd_base* base = x->base;
    bool regle = false;
    // A row goes through two stages, derivation and then redirection, and may stop between them.
    // Say C takes X from B, and B takes X from A. If C's row comes first it finds no X in B and
    // waits; B's row then settles, and C's settles in the second pass.
    for (auto it = rangs->begin(); it != rangs->end();) {
        attente& a = *it;
        if (ii_est_nul(&a.l.membre)) {
            ii autre{};
            lien(base, a.direction, A("direction", "le_table_etran"), &autre);
            const ii source = ii_est_nul(&autre) ? ii{} : colonne_nommee(base, autre, a.l.entattr);
            if (ii_est_nul(&source)) {
                ++it;
                continue;
            }
            std::string cible;
            // The target stays empty when the copy may keep its name. CODE renamed CUST gives
            // CUST; CODE named CODE without a source gives nothing; with a source, the row's name
            // is passed on even if it is the same.
            if ((a.l.nom[0] && !egaux(a.l.nom, a.l.entattr)) || a.l.source[0]) cible = a.l.nom;
            const ii derivee = deriver(x, a, source, cible);
            a.l.membre = membre_de(base, derivee);
            // When the new column has no such member, the column itself marks the row as derived,
            // so a later pass does not derive it twice.
            if (ii_est_nul(&a.l.membre)) a.l.membre = derivee;
            // Counts as progress even if the row still waits for its source column, since the
            // column just made may be what another row needs.
            regle = true;
        }
        if (a.l.source[0]) {
            ii table{};
            lien(base, a.direction, A("direction", "le_table"), &table);
            // The source is sought in the direction's own table, not in the other file; it may
            // itself come from a row not settled yet.
            const ii red = colonne_nommee(base, table, a.l.source);
            if (ii_est_nul(&red)) {
                ++it;
                continue;
            }
            lier(base, a.l.membre, A("comb_coln", "le_colonne_red"), &red);
            bool nul = true;
            entier(base, a.l.membre, A("comb_coln", "param_recher"), &nul);
            // A member that already has a param_recher value keeps its redirection link but is not
            // queued for rediriger. The item is that of the row's name, or of the entity attribute
            // when the row has none.
            if (nul) redirections->push_back({a.l.membre, item_nomme(base, x->projet, a.l.nom[0] ? a.l.nom : a.l.entattr),
                                              a.l.nom[0] != 0});
        }
        regle = true;
        it = rangs->erase(it);
    }
    // False means the pass changed nothing, so another would meet the same state; the caller stops
    // there.
    return regle;
}

void non_resolus_ecrire(sdf_import_ctx* x, const std::vector<attente>& rangs, es_flux* messages)
{
    // Without a stream the import still fails in the caller, only without the list of rows.
    if (!messages) return;
    // Twelve blanks take the place of an empty text so that the report's columns stay aligned.
    auto ou_blancs = [](const char* t) { return t[0] ? std::string(t) : std::string(12, ' '); };
    es_ecrire_fmt(ctx(), messages, "$n%0", liste(SDF_LISTE_RAPPORT, 2).c_str());
    const std::string format = liste(SDF_LISTE_RAPPORT, 3);
    for (const attente& a : rangs) {
        const std::string d = texte(x->base, a.direction, A("direction", "nom"));
        es_ecrire_fmt(ctx(), messages, format.c_str(), ou_blancs(d.c_str()).c_str(), ou_blancs(a.l.entattr).c_str(),
                      ou_blancs(a.l.nom).c_str(), ou_blancs(a.l.source).c_str());
    }
}

/* Propagates a redirection that cannot be a merge: the member and the
** members of copies that follow it take the redirection and the item. */
void propager(bd_base* base, const ii& membre, const ii& red, const ii& item, int profondeur)
{
    // Bounds the recursion along copies of copies, should they form a loop.
    if (profondeur > 64) return;
    ii deja{};
    // A redirection already in place is kept, yet the member's column still takes the item.
    if (!lien(base, membre, A("comb_coln", "le_colonne_red"), &deja)) lier(base, membre, A("comb_coln", "le_colonne_red"), &red);
    ii colonne{};
    if (!lien(base, membre, A("comb_coln", "le_colonne"), &colonne)) return;
    lier(base, colonne, A("colonne", "le_item_commun"), &item);
    for (const ii& propre : membres(base, colonne, A("colonne", "les_comb_coln")))
        for (const ii& m : membres(base, propre, A("comb_coln", "les_comb_coln_cv_"))) {
            ii k{}, r{};
            if (!lien(base, m, A("comb_coln", "le_combinaison"), &k) ||
                entier(base, k, A("combinaison", "categorie")) != CLE_ETRANGERE)
                continue;
            // A copy with its own redirection is left alone, and so are the copies reached through
            // it.
            if (lien(base, m, A("comb_coln", "le_colonne_red"), &r)) continue;
            propager(base, m, red, item, profondeur + 1);
        }
}

/* Applies one redirection entry; false when it fails. */
bool rediriger(sdf_import_ctx* x, const redirection& r)
{
    bd_base* base = x->base;
    ii colonne{}, red{};
    // Both links are needed; false makes the caller set avec_erreurs and go on with the next
    // entry.
    if (!lien(base, r.membre, A("comb_coln", "le_colonne"), &colonne) ||
        !lien(base, r.membre, A("comb_coln", "le_colonne_red"), &red))
        return false;
    fk_contexte c{};
    c.colonne = colonne;
    c.cible_colonne.flags = c.cible_cle.flags = c.cible_membre.flags = II_NUL;
    // When both checks pass the two columns are merged; otherwise the redirection stays a link and
    // is propagated to the copies.
    if (colonne_fk_trouver(&colonne, &c.membre, &c.cle, &c.racine, &c.en_primaire) && colonne_fk_verifier(&c, &red)) {
        if (r.par_nom && !ii_est_nul(&r.item)) {
            const std::string pont = texte(base, r.item, A("item_commun", "nom")) + SEPARATEUR_PONT +
                                     texte(base, r.item, A("item_commun", "s_id_pont"));
            texte_poser(base, r.membre, A("comb_coln", "info_pont"), pont);
        }
        // Members redirected to the column about to be merged are moved to the target first, or
        // they would point at the column being merged away.
        for (const ii& m : membres(base, colonne, A("colonne", "les_comb_coln_red")))
            lier(base, m, A("comb_coln", "le_colonne_red"), &red);
        // The merge replaces the link, so the member's own redirection is dropped before it.
        lier(base, r.membre, A("comb_coln", "le_colonne_red"), nullptr);
        // Here nonzero is success, the reverse of fk_generer_schema.
        return fk_reunir(&c.membre, &c.cible_membre, &c, 1) != 0;
    }
    // Without an item there is nothing to propagate; the link set in passe stays and the entry
    // counts as done.
    if (ii_est_nul(&r.item)) return true;
    propager(base, r.membre, red, r.item, 0);
    return true;
}

}  // namespace

void sdf_completer(sdf_import_ctx* x)
{
    bd_base* base = x->base;
    // Items get their domains first because the column loop below copies the domain from the item.
    // Only short-form fields have an entry in item_domaine; champ_finir linked the others
    // directly.
    for (const ii& i : membres(base, x->projet, A("projet", "les_item_commun"))) {
        auto it = x->item_domaine.find(i.objet);
        if (it == x->item_domaine.end()) continue;
        for (const ii& d : membres(base, x->sgbd, A("sgbd", "les_domaine")))
            if (texte(base, d, A("domaine", "nom")) == it->second) {
                lier(base, i, A("item_commun", "le_domaine"), &d);
                break;
            }
    }
    for (const ii& c : membres(base, x->schema, A("repres_velq", "les_colonne"))) {
        const ii item = item_nomme(base, x->projet, texte(base, c, A("colonne", "nom")));
        if (!ii_est_nul(&item)) {
            lier(base, c, A("colonne", "le_item_commun"), &item);
            ii dom{};
            if (lien(base, item, A("item_commun", "le_domaine"), &dom)) lier(base, c, A("colonne", "le_domaine"), &dom);
        }
        avancer();
    }
    // Read once before the pairing, so that both functions walk the directions the files declared.
    const std::vector<ii> directions = membres(base, x->schema, A("repres_velq", "les_direction"));
    // Declared pairs go first: in the other order, apparier_enfants would create a second parent
    // side for children whose parent the file had declared.
    apparier_declarees(x, directions);
    apparier_enfants(x, directions);
}

int sdf_ventattr_resoudre(sdf_import_ctx* x, es_flux* messages)
{
    bd_base* base = x->base;
    // The foreign-key columns are generated before the virtual attributes are applied to them.
    // This comes ahead of the log opened below, so the rollbacks here are not aimed at it.
    if (fk_generer_schema(&x->schema) != 0) return 1;
    std::vector<attente> rangs;
    for (const auto& [objet, info] : x->relations) {
        // The map keeps only the objet number, enough to fetch the list; the loop below replaces d
        // by the full occurrence from the schema.
        ii d{};
        d.objet = objet;
        d.type = bd_type_ii();
        std::vector<sdf_ventattr_ligne>* lignes = synon_info_liste(base, &d);
        if (!lignes) continue;
        for (const ii& vraie : membres(base, x->schema, A("repres_velq", "les_direction")))
            if (vraie.objet == objet) d = vraie;
        // A row that already has its member and asks for no redirection has nothing left to do.
        for (const sdf_ventattr_ligne& l : *lignes)
            if (ii_est_nul(&l.membre) || l.source[0]) rangs.push_back({l, d});
        // The rows were copied into rangs, so the direction lets go of the list, whose storage
        // belongs to x->listes.
        synon_info_liste_poser(base, &d, nullptr);
    }
    std::vector<redirection> redirections;
    bd_log_debut_nommer(base, nullptr);
    try {
        erreur_cadre cadre(ctx());
        while (!rangs.empty() && passe(x, &rangs, &redirections)) {
        }
        // All or nothing: a single unsettled row undoes the derivations of the others as well.
        if (!rangs.empty()) {
            non_resolus_ecrire(x, rangs, messages);
            bd_log_rollback(base);
            return 1;
        }
        // Propagation is off for the redirections, and both ways out of this block must turn it on
        // again, hence the same call in the catch.
        derivation_propagation_set(0);
        // One failed redirection does not stop the rest; it only sets avec_erreurs.
        for (const redirection& r : redirections)
            if (!rediriger(x, r)) x->avec_erreurs = true;
        derivation_propagation_set(1);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        derivation_propagation_set(1);
        bd_log_rollback(base);
        // A cancellation goes up to the caller once the rollback is done; other errors are
        // reported here and answered with 1.
        if (e.code == ERR_ANNULE) throw;
        process_db_error(e.code, nullptr);
        return 1;
    }
    return 0;
}

void sdf_directions_permanentes(bd_base* base, const ii& schema)
{
    // Clears the temporary mark that direction_assurer puts on EXTENDEDBY directions.
    for (const ii& d : membres(base, schema, A("repres_velq", "les_direction")))
        if (vrai(base, d, A("direction", "est_temporaire"))) entier_poser(base, d, A("direction", "est_temporaire"), 0);
}

void sdf_schema_marquer(bd_base* base, const ii& schema, bool avec_erreurs, bool cible)
{
    entier_poser(base, schema, A("repres_velq", "s_est_verifie"), 1);
    if (!avec_erreurs) {
        bool nul = true;
        const uint32_t mot = entier(base, schema, A("repres_velq", "s_est_valide_ga"), &nul);
        // The bit is added to the word and the others are kept, a null word counting as 0: 0x5
        // becomes 0x7. With errors the word is left as it was, not cleared.
        entier_poser(base, schema, A("repres_velq", "s_est_valide_ga"), (nul ? 0 : mot) | 0x2);
    }
    if (cible) entier_poser(base, schema, A("repres_velq", "s_cle_genere"), 1);
}
