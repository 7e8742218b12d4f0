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
**
** Interface (sdf_import_int.h):  sdf_integrer, modele_temporaire_fermer
** Calls:  modeller/integration (engine, scopes), modeller/diagram (closing the model), repository/api,
**         platform/base (streams)
*/
#include "modeller/workmodes/synon/sdf_import_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/integration/engine/integ.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"

#include <algorithm>
#include <cstring>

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

    void ajouter(const std::vector<ii>& occs, const meta_comp* c, const meta_attr* pont)
    {
        for (const ii& o : occs) {
            const std::string id = texte(base_cible, o, pont);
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

}  // namespace

bool sdf_integrer(bd_base* base, const ii& schema, bd_base* base_cible, const ii& schema_cible, es_flux* messages,
                  bool aucun_fichier, bool note_lue)
{
    const std::string titre = texte(base_cible, schema_cible, A("repres_velq", "nom"));
    es_ecrire_fmt(ctx(), messages, liste(SDF_LISTE_RAPPORT, 0).c_str(), titre.c_str());
    sdf_pont_index x{base, base_cible, schema, schema_cible, {}};
    const ii projet_cible = lien_de(base_cible, schema_cible, "repres_velq", "le_projet");
    x.ajouter(membres(base_cible, schema_cible, A("repres_velq", "les_table")), C("table"), A("table", "id_pont"));
    x.ajouter(membres(base_cible, schema_cible, A("repres_velq", "les_colonne")), C("colonne"), A("colonne", "id_pont"));
    x.ajouter(membres(base_cible, schema_cible, A("repres_velq", "les_direction")), C("direction"), A("direction", "id_pont"));
    x.trier();
    sdf_integration_en_cours = 1;
    integ_requete r;
    try {
        erreur_cadre cadre(ctx());
        data_base_switch(base);
        bd_log_debut_nommer(base, nullptr);
        apparier(&x);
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
    int reussi = 0;
    try {
        erreur_cadre cadre(ctx());
        if (base != base_cible) bd_log_debut_nommer(base, nullptr);
        bd_log_debut_nommer(base_cible, nullptr);
        reussi = integ_executer(&r);
    } catch (const erreur_qor& e) {
        reussi = 0;
        if (e.code != ERR_ANNULE) process_db_error(e.code, nullptr);
    }
    sdf_integration_en_cours = 0;
    if (reussi) es_ecrire_fmt(ctx(), messages, liste(SDF_LISTE_RAPPORT, 1).c_str());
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
