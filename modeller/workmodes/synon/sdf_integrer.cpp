/*
** modeller/workmodes/synon/sdf_integrer.cpp  --  integration of an imported schema into a target schema
**
** The temporary schema and the target meet through the bridge identifiers
** the Synon/2E tool keeps on its objects: a temporary table, column or
** direction whose identifier names a target occurrence of the same concept
** takes that occurrence's time stamp as its counterpart, so that the
** integration engine pairs them as if one were derived from the other and
** reports only what really changed.  The index is sorted by identifier
** (byte order): a few thousand entries, looked up once per occurrence.
** Common items and their domains are carried by hand before the run, since
** an item is known to the tool by its bridge identifier where the engine
** would pair it by name; the foreign-key and derived columns are paired
** again by the way they are made.
**
** Interface (sdf_import_int.h):  sdf_integrer, modele_temporaire_fermer
** Calls:  modeller/integration (engine, scopes, global identifiers), modeller/diagram (closing the
**         model), repository/api, platform/base (streams)
*/
#include "modeller/workmodes/synon/sdf_import_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/integration/engine/integ.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <unordered_map>

using namespace syn;

namespace {

enum : uint32_t { PORTEE_SANS_FICHIER = 21647, PORTEE_NOTES = 21645, PORTEE_DEFAUT = 21646 };

/* One entry of the bridge index. */
struct pont_entree {
    std::string id;
    ii occ;
    const meta_comp* comp;
    uint64_t ts;
};

struct sdf_pont_index {
    bd_base* base_tmp;
    bd_base* base_cible;
    ii schema_tmp, schema_cible;
    std::vector<pont_entree> entrees;

    /* The target's occurrences under their global identifiers: what an
    ** export of them wrote as OBJECTID, the stored bridge identifier or one
    ** made of the origin's key stamp. */
    void ajouter(const std::vector<ii>& occs, const meta_comp* c, const meta_attr* pont)
    {
        for (const ii& o : occs) {
            std::string id;
            if (!sch::ident_global_generer(base_cible, &o, &id)) id = texte(base_cible, o, pont);
            if (!id.empty()) entrees.push_back({id, o, c, bd_get_ts(base_cible, &o)});
        }
    }
    void trier()
    {
        std::stable_sort(entrees.begin(), entrees.end(), [](const pont_entree& a, const pont_entree& b) { return a.id < b.id; });
    }
    /* The first entry of the identifier and concept that `accepte` takes;
    ** the ones refused leave the index. */
    template <typename F>
    const pont_entree* trouver(const std::string& id, const meta_comp* c, F accepte)
    {
        for (;;) {
            auto it = std::lower_bound(entrees.begin(), entrees.end(), id,
                                       [](const pont_entree& e, const std::string& v) { return e.id < v; });
            while (it != entrees.end() && it->id == id && it->comp != c) ++it;
            if (it == entrees.end() || it->id != id) return nullptr;
            if (accepte(*it)) return &*it;
            entrees.erase(it);
        }
    }
};

void ts_poser(bd_base* base, const ii& occ, const meta_attr* a, uint64_t ts)
{
    bd_valeur v{};
    v.type = a->pmtype;
    const size_t l = std::min<size_t>(sizeof ts, v.type->longueur);
    std::memcpy(bd_val(&v), &ts, l);
    bdut_modifier(base, &occ, a, &v);
}

/* A copy program over the named attributes of a concept. */
struct programme {
    bdut_prog_copie p{};
    explicit programme(const char* comp, std::initializer_list<const char*> noms)
    {
        std::vector<const meta_attr*> attrs;
        for (const char* n : noms) attrs.push_back(A(comp, n));
        std::vector<const meta_attr* const*> adresses;
        for (const meta_attr* const& a : attrs) adresses.push_back(&a);
        p.comp = C(comp);
        bdut_build_prog2(ctx(), &p, adresses.data(), uint32_t(adresses.size()));
    }
    ~programme() { bdut_free_prog(ctx(), &p); }
    programme(const programme&) = delete;
    programme& operator=(const programme&) = delete;
};

ii nomme(bd_base* base, const std::vector<ii>& occs, const meta_attr* nom, const std::string& voulu)
{
    for (const ii& o : occs)
        if (texte(base, o, nom) == voulu) return o;
    return ii{};
}

ii lien_de(bd_base* base, const ii& occ, const char* comp, const char* nom)
{
    ii r{};
    lien(base, occ, A(comp, nom), &r);
    return r;
}

/* Step 4: the temporary occurrences take their counterparts' time stamps. */
void apparier(sdf_pont_index* x)
{
    bd_base* b = x->base_tmp;
    ts_poser(b, x->schema_tmp, A("repres_velq", "s_ts_super"), bd_get_ts(x->base_cible, &x->schema_cible));
    std::vector<std::pair<ii, ii>> tables;
    for (const ii& t : membres(b, x->schema_tmp, A("repres_velq", "les_table"))) {
        const pont_entree* e = x->trouver(texte(b, t, A("table", "id_pont")), C("table"), [](const pont_entree&) { return true; });
        if (!e) continue;
        ts_poser(b, t, A("table", "ts_super"), e->ts);
        tables.emplace_back(t, e->occ);
        ii k_tmp{}, k_cible{};
        if (cle_primaire(b, t, &k_tmp) && cle_primaire(x->base_cible, e->occ, &k_cible))
            ts_poser(b, k_tmp, A("combinaison", "ts_super"), bd_get_ts(x->base_cible, &k_cible));
    }
    for (const ii& c : membres(b, x->schema_tmp, A("repres_velq", "les_colonne"))) {
        const ii t = lien_de(b, c, "colonne", "le_table");
        ii contrepartie{};
        for (const auto& [tt, tc] : tables)
            if (memes(tt, t)) contrepartie = tc;
        const pont_entree* e = x->trouver(texte(b, c, A("colonne", "id_pont")), C("colonne"), [&](const pont_entree& p) {
            return !ii_est_nul(&contrepartie) && memes(lien_de(x->base_cible, p.occ, "colonne", "le_table"), contrepartie);
        });
        if (e) ts_poser(b, c, A("colonne", "ts_super"), e->ts);
    }
    for (const ii& d : membres(b, x->schema_tmp, A("repres_velq", "les_direction"))) {
        if (!vrai(b, d, A("direction", "est_enfant")) && !vrai(b, d, A("direction", "est_temporaire"))) continue;
        const pont_entree* e = x->trouver(texte(b, d, A("direction", "id_pont")), C("direction"), [](const pont_entree&) { return true; });
        if (!e) continue;
        ts_poser(b, d, A("direction", "ts_super"), e->ts);
        const ii paire = lien_de(b, d, "direction", "le_direction_src");
        if (ii_est_nul(&paire) || vrai(b, paire, A("direction", "est_temporaire"))) continue;
        if (vrai(b, d, A("direction", "est_temporaire")) || vrai(b, d, A("direction", "derive_tout"))) {
            texte_poser(b, d, A("direction", "nom"), texte(x->base_cible, e->occ, A("direction", "nom")));
            entier_poser(b, d, A("direction", "nom_calcule"), vrai(x->base_cible, e->occ, A("direction", "nom_calcule")));
        } else {
            const ii paire_cible = lien_de(x->base_cible, e->occ, "direction", "le_direction_src");
            if (ii_est_nul(&paire_cible)) continue;
            ts_poser(b, paire, A("direction", "ts_super"), bd_get_ts(x->base_cible, &paire_cible));
            texte_poser(b, paire, A("direction", "nom"), texte(x->base_cible, paire_cible, A("direction", "nom")));
            entier_poser(b, paire, A("direction", "nom_calcule"),
                         vrai(x->base_cible, paire_cible, A("direction", "nom_calcule")));
            texte_poser(b, paire, A("direction", "notice"), texte(x->base_cible, paire_cible, A("direction", "notice")));
        }
    }
}

/* Step 5, what the engine does not carry: the replacement character chosen
** for this import becomes the target component set's, the one the next
** import proposes.  Inside the target's transaction. */
void represent_copier(sdf_pont_index* x, const ii& projet, const ii& projet_cible)
{
    synon_caracteristiques ct{}, cc{};
    synon_caracteristiques_trouver(x->base_tmp, &ct, &projet);
    synon_caracteristiques_trouver(x->base_cible, &cc, &projet_cible);
    ii rt{}, rc{};
    if (ii_est_nul(&ct.represent) || ii_est_nul(&cc.represent) ||
        !lien(x->base_tmp, x->schema_tmp, A("repres_velq", "le_represent"), &rt) ||
        !lien(x->base_cible, x->schema_cible, A("repres_velq", "le_represent"), &rc))
        return;
    const std::string t = synon_valeur_lire(x->base_tmp, &ct.represent, &rt);
    if (t.empty() || t == synon_valeur_lire(x->base_cible, &cc.represent, &rc)) return;
    bd_valeur v{};
    valeur_chaine_set(&v, t.c_str());
    v.type = A("val_car_cplt", "valeur")->pmtype;
    occ_index_creer_maj(x->base_cible, &v, &cc.represent, &rc, &projet_cible);
}

/* Step 6: the file's common items reach the target project by their
** bridge identifiers, with the domains that bear their names.  Inside the
** target's transaction.  True when an item's name clashed with another
** target item. */
bool items_copier(sdf_pont_index* x, const ii& projet, const ii& projet_cible, bool note_lue)
{
    bd_base* b = x->base_tmp;
    bd_base* bc = x->base_cible;
    /* Into the same database a new occurrence keeps its own key stamp. */
    const uint32_t nouveau = BDUT_COPIE_CREER | (b != bc ? uint32_t(BDUT_COPIE_TS) : 0u);
    programme p_item("item_commun", note_lue ? std::initializer_list<const char*>{"nom", "s_id_pont", "s_date_pont", "notice"}
                                             : std::initializer_list<const char*>{"nom", "s_id_pont", "s_date_pont"});
    programme p_dom("domaine", {"nom", "longueur", "nb_decimale", "valeur_unif", "gabarit"});
    const meta_attr *i_nom = A("item_commun", "nom"), *i_dom = A("item_commun", "le_domaine"),
                    *i_projet = A("item_commun", "le_projet"), *d_nom = A("domaine", "nom"),
                    *d_sgbd = A("domaine", "le_sgbd"), *d_projet = A("domaine", "le_projet"),
                    *d_type = A("domaine", "le_type_base"), *tb_nom = A("type_base", "nom");
    ii sgbd_cible{};
    lien(bc, x->schema_cible, A("repres_velq", "le_sgbd"), &sgbd_cible);
    bool conflit = false;
    std::vector<std::pair<ii, ii>> items;         /* {temporary item, target item} */
    std::map<db_objet, ii> domaines;              /* temporary domain -> its copy */
    for (const ii& i : membres(b, projet, A("projet", "les_item_commun"))) {
        const std::string nom = texte(b, i, i_nom);
        const pont_entree* e = x->trouver(texte(b, i, A("item_commun", "s_id_pont")), C("item_commun"),
                                          [](const pont_entree&) { return true; });
        ii t{};
        if (e) {
            t = e->occ;
            bdut_copy_occ(b, &i, bc, &t, &p_item.p, 0);
        } else {
            t = nomme(bc, membres(bc, projet_cible, A("projet", "les_item_commun")), i_nom, nom);
            if (!ii_est_nul(&t)) {
                /* Another item of the target bears the name: the integration
                ** pairs the two by name, and the result is not marked valid. */
                conflit = true;
                continue;
            }
            bdut_copy_occ(b, &i, bc, &t, &p_item.p, nouveau);
            lier(bc, t, i_projet, &projet_cible);
        }
        items.emplace_back(i, t);
        ii dom{};
        /* A domain belongs to a target system: without one the target keeps its own. */
        if (ii_est_nul(&sgbd_cible) || !lien(b, i, i_dom, &dom) || texte(b, dom, d_nom) != nom || domaines.count(dom.objet))
            continue;
        ii dc{}, sg{};
        if (lien(bc, t, i_dom, &dc) && texte(bc, dc, d_nom) == nom && lien(bc, dc, d_sgbd, &sg) && memes(sg, sgbd_cible)) {
            bdut_copy_occ(b, &dom, bc, &dc, &p_dom.p, 0);
        } else {
            dc = nomme(bc, membres(bc, sgbd_cible, A("sgbd", "les_domaine")), d_nom, nom);
            if (!ii_est_nul(&dc)) {
                bdut_copy_occ(b, &dom, bc, &dc, &p_dom.p, 0);
            } else {
                bdut_copy_occ(b, &dom, bc, &dc, &p_dom.p, nouveau);
                lier(bc, dc, d_projet, &projet_cible);
                lier(bc, dc, d_sgbd, &sgbd_cible);
                ii type{};
                if (lien(b, dom, d_type, &type)) {
                    const ii tc = nomme(bc, membres(bc, sgbd_cible, A("sgbd", "les_type_base")), tb_nom, texte(b, type, tb_nom));
                    if (!ii_est_nul(&tc)) lier(bc, dc, d_type, &tc);
                }
            }
        }
        domaines[dom.objet] = dc;
    }
    for (const auto& [i, t] : items) {
        ii dom{};
        if (ii_est_nul(&t) || !lien(b, i, i_dom, &dom)) continue;
        auto it = domaines.find(dom.objet);
        ii avant{};
        if (it != domaines.end() && !(lien(bc, t, i_dom, &avant) && memes(avant, it->second))) lier(bc, t, i_dom, &it->second);
    }
    return conflit;
}

/* Step 7, after the columns were paired again: a derived or foreign-key
** column with a comment takes its counterpart's, so that the run does not
** report comments the file cannot carry. */
void notes_reprendre(sdf_pont_index* x)
{
    bd_base* b = x->base_tmp;
    std::unordered_map<uint64_t, ii> cible;
    for (const ii& c : membres(x->base_cible, x->schema_cible, A("repres_velq", "les_colonne")))
        cible.emplace(bd_get_ts(x->base_cible, &c), c);
    const meta_attr* notice = A("colonne", "notice");
    for (const ii& c : membres(b, x->schema_tmp, A("repres_velq", "les_colonne"))) {
        if (!vrai(b, c, A("colonne", "est_deriv_fn")) && !vrai(b, c, A("colonne", "est_deriv_cpy")) &&
            entier(b, c, A("colonne", "categorie")) != 1)
            continue;
        if (texte(b, c, notice).empty()) continue;
        bool nul = true;
        uint64_t ts = 0;
        {
            bd_valeur v{};
            bdut_consulter(b, &c, A("colonne", "ts_super"), &v);
            nul = (v.flags & BD_VAL_NUL) || !v.type;
            if (!nul) std::memcpy(&ts, bd_val(&v), std::min<size_t>(sizeof ts, v.type->longueur));
            bd_mem_incr_decr(ctx(), &v, 0);
        }
        if (nul) continue;
        auto it = cible.find(ts);
        if (it != cible.end()) texte_poser(b, c, notice, texte(x->base_cible, it->second, notice));
    }
}

/* The run's end, before the target's transaction ends: what the run created
** in the target from the file takes the file's bridge identifier, so that the
** next import of the file finds it. */
const sdf_pont_index* g_fin = nullptr;

void ponts_reporter(uint32_t)
{
    if (!g_fin) return;
    bd_base* b = g_fin->base_tmp;
    bd_base* bc = g_fin->base_cible;
    for (const char* comp : {"table", "colonne", "direction"}) {
        const std::string coll = std::string("les_") + comp;
        std::unordered_map<uint64_t, ii> cible;
        for (const ii& o : membres(bc, g_fin->schema_cible, A("repres_velq", coll.c_str())))
            cible.emplace(bd_get_ts(bc, &o), o);
        const meta_attr *pont = A(comp, "id_pont"), *ts_super = A(comp, "ts_super");
        for (const ii& o : membres(b, g_fin->schema_tmp, A("repres_velq", coll.c_str()))) {
            const std::string id = texte(b, o, pont);
            if (id.empty()) continue;
            bd_valeur v{};
            bdut_consulter(b, &o, ts_super, &v);
            uint64_t ts = 0;
            const bool nul = (v.flags & BD_VAL_NUL) || !v.type;
            if (!nul) std::memcpy(&ts, bd_val(&v), std::min<size_t>(sizeof ts, v.type->longueur));
            bd_mem_incr_decr(ctx(), &v, 0);
            auto it = nul ? cible.end() : cible.find(ts);
            if (it == cible.end()) continue;
            bool vide = true;
            texte(bc, it->second, pont, &vide);
            if (vide) texte_poser(bc, it->second, pont, id);
        }
    }
}

}  // namespace

bool sdf_integrer(bd_base* base, const ii& schema, bd_base* base_cible, const ii& schema_cible, es_flux* messages,
                  bool aucun_fichier, bool note_lue, bool* avec_erreurs)
{
    const std::string titre = texte(base_cible, schema_cible, A("repres_velq", "nom"));
    es_ecrire_fmt(ctx(), messages, liste(SDF_LISTE_RAPPORT, 0).c_str(), titre.c_str());
    sdf_pont_index x{base, base_cible, schema, schema_cible, {}};
    const ii projet = lien_de(base, schema, "repres_velq", "le_projet");
    const ii projet_cible = lien_de(base_cible, schema_cible, "repres_velq", "le_projet");
    x.ajouter(membres(base_cible, schema_cible, A("repres_velq", "les_table")), C("table"), A("table", "id_pont"));
    x.ajouter(membres(base_cible, schema_cible, A("repres_velq", "les_colonne")), C("colonne"), A("colonne", "id_pont"));
    x.ajouter(membres(base_cible, schema_cible, A("repres_velq", "les_direction")), C("direction"), A("direction", "id_pont"));
    x.ajouter(membres(base_cible, projet_cible, A("projet", "les_item_commun")), C("item_commun"),
              A("item_commun", "s_id_pont"));
    x.trier();
    sdf_integration_en_cours = 1;
    integ_requete r;
    try {
        erreur_cadre cadre(ctx());
        data_base_switch(base);
        bd_log_debut_nommer(base, nullptr);
        apparier(&x);
        schemas_apparier(base, &schema, base_cible, &schema_cible, 2, 1);
        notes_reprendre(&x);
        bd_log_fin2(base, 0);
        scope_etat_predefini(&r.portee, base_cible, &projet_cible,
                             aucun_fichier ? PORTEE_SANS_FICHIER : note_lue ? PORTEE_NOTES : PORTEE_DEFAUT);
    } catch (const erreur_qor& e) {
        sdf_integration_en_cours = 0;
        bd_log_rollback(base);
        if (e.code != ERR_ANNULE) process_db_error(e.code, nullptr);
        return false;
    }
    r.base_source = base;
    r.base_destination = base_cible;
    r.schema_source = schema;
    r.schema_destination = schema_cible;
    r.options = INTEG_O_SOURCE_DERIVEE | INTEG_O_CLES_ETRANGERES | INTEG_O_APPELANT | INTEG_O_AUTO;
    r.options_rapport = INTEG_R_RAPPORT | INTEG_R_VALEURS;
    r.rapport = messages;
    r.fin = &ponts_reporter;
    g_fin = &x;
    int reussi = 0;
    bool conflit = false;
    try {
        erreur_cadre cadre(ctx());
        if (base != base_cible) bd_log_debut_nommer(base, nullptr);
        data_base_switch(base_cible);
        bd_log_debut_nommer(base_cible, nullptr);
        represent_copier(&x, projet, projet_cible);
        conflit = items_copier(&x, projet, projet_cible, note_lue);
        reussi = integ_executer(&r);
    } catch (const erreur_qor& e) {
        reussi = 0;
        /* What the copy of the items wrote goes with the failed run. */
        if (base_cible->trans_etat >= BD_ETAT_MOTEUR) bd_log_rollback(base_cible);
        if (base != base_cible && base->trans_etat >= BD_ETAT_MOTEUR) bd_log_rollback(base);
        if (e.code != ERR_ANNULE) process_db_error(e.code, nullptr);
    }
    g_fin = nullptr;
    sdf_integration_en_cours = 0;
    if (reussi) es_ecrire_fmt(ctx(), messages, liste(SDF_LISTE_RAPPORT, 1).c_str());
    if (conflit && avec_erreurs) *avec_erreurs = true;
    return reussi != 0;
}

void modele_temporaire_fermer(fen_repres* f)
{
    bd_base* base = f->base;
    data_base_switch(base);
    if (bdut_is_chunk(base, &f->repres_racine)) bd_chunk_has_changed_reset(base, &f->repres_racine);
    if (bdut_is_chunk(base, &f->projet)) bd_chunk_has_changed_reset(base, &f->projet);
    projet_fermer(f);
    fen_repres_relacher(f);
}
