/*
** modeller/targethost/commands/rev_services.cpp  --  the host's reverse-engineering services to the target libraries
**
** While rev_exec turns catalogue rows into occurrences, the libraries call
** these to turn catalogue facts into model structure: owners, keys and the
** relationships between them, texts cut after a keyword.  All of them work
** on the reverse destination held in the descriptor's physical side
** (phys_db, phys_project_ii, phys_schema_ii, phys_target_ii).  A catalogue
** reversed has thousands of tables: names are found through the concepts'
** key indexes, never by walking collections.
**
** Interface (cible_reverse.h):  rev_attr_defaut, rev_texte_extraire2, rev_proprietaire_creer,
**     rev_occ_trouver_nom, rev_membre_ordonner, rev_cle_remplacer, rev_lien_cle_creer,
**     rev_membre_creer, rev_texte_apres_mot, rev_texte_apres, rev_cle_membres_apparier,
**     rev_cle_etrangere_finir
** Calls:  bdut_find_in_index_indirect, rev_trouvee_verifier, rev_membre_trouver, bdut_add_hier,
**         bdut_modifier, cles_renumeroter, texte_mot_chercher
*/
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"

#include "modeller/relational/edition.h"
#include "repository/api/rev.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace {

constexpr size_t TEXTE_MAX = 32767;
constexpr uint32_t CATEGORIE_CANDIDATE = 0, CATEGORIE_ETRANGERE = 1, CATEGORIE_INDEX = 3;

const meta_attr* A(const char* c, const char* a) { return hote::attr(c, a); }

using hote::ecrire_texte;
using hote::ecrire_entier;
using hote::lier;

/* The semantic key of a concept (owner link, then the name). */
const meta_coll* cle_nom(const meta_comp* c)
{
    return c ? bd_find_pmcoll_type_ordre(hote::ctx(), c, 1, 2) : nullptr;
}

/* What a reverse found by key: a catalogue names the same owner, table or
** domain on every row it gives, and a look-up in the owner's index costs
** several times a hash and a check.  An entry is taken again under the rule
** the engine's own finds follow (rev_trouvee_verifier): while its
** occurrence lives with the name and its owner's collection keeps the
** member count it had (an occurrence of that name that joins it would be
** the index's answer: the newest of equal keys).  A miss always asks the
** index, and nothing is remembered outside a run. */
struct cle_trouvee {
    db_objet proprietaire;
    const meta_comp* comp;
    std::string nom;
    bool operator==(const cle_trouvee& o) const
    {
        return proprietaire == o.proprietaire && comp == o.comp && nom == o.nom;
    }
};
struct cle_trouvee_hachage {
    size_t operator()(const cle_trouvee& c) const
    {
        return std::hash<std::string>()(c.nom) ^ (size_t(c.proprietaire) * 0x9E3779B97F4A7C15ull)
               ^ std::hash<const void*>()(c.comp);
    }
};
struct reponse_cle {
    db_objet indexe;    /* the member of the key's collection the index gave */
    ii occ;             /* its most specialised level, the answer */
    uint32_t nb;        /* members under the owner then */
};
struct cles_trouvees {
    bd_base* db = nullptr;
    std::unordered_map<cle_trouvee, reponse_cle, cle_trouvee_hachage> t;
};
cles_trouvees g_trouvees;

/* The reverse run of the descriptor while one is on, null otherwise. */
rev_etat* run_de(const cible_descripteur* d)
{
    return static_cast<rev_etat*>(d->rev.lecteur);
}

/* Finds by key: `proprietaire` the key's owner, `nom` its one name member.
** While a run is on, its own record of what it put under the owner answers
** first (a new table's columns and keys), without reading the index. */
bool par_cle(bd_base* db, rev_etat* run, const ii& proprietaire, const meta_comp* comp, const char* nom, ii* sortie)
{
    ii_poser(sortie, 0);
    const meta_coll* coll = cle_nom(comp);
    if (!coll || ii_est_nul(&proprietaire) || !nom || !*nom || coll->ppmattr_coll.nb() != 2) return false;
    const meta_attr* a = coll->ppmattr_coll[1]->pmattr;
    /* A name the run put under the owner itself is answered from its text. */
    if (int connu = rev_membre_trouver_texte(run, &proprietaire, coll, a->pmtype, nom, sortie); connu >= 0)
        return connu != 0;
    bd_valeur v{};
    v.type = a->pmtype;
    if (from_str(db->ctx, bd_val(&v), a->pmtype, nom) != 0) return false;
    const void* cles[] = {bd_val(&v)};
    if (int connu = rev_membre_trouver(run, &proprietaire, coll, bd_val(&v), sortie); connu >= 0) {
        bd_mem_incr_decr(db->ctx, &v, 0);
        return connu != 0;
    }
    const bool memoire = g_trouvees.db == db;
    cle_trouvee cle{proprietaire.objet, comp, memoire ? std::string(nom) : std::string()};
    if (memoire) {
        auto it = g_trouvees.t.find(cle);
        if (it != g_trouvees.t.end()) {
            uint32_t nb = it->second.nb;
            if (rev_trouvee_verifier(db, &proprietaire, coll, it->second.indexe, cles, &nb)) {
                bd_mem_incr_decr(db->ctx, &v, 0);
                *sortie = it->second.occ;
                return true;
            }
            g_trouvees.t.erase(it);
        }
    }
    bool trouve = bdut_find_in_index_indirect(db, &proprietaire, coll, sortie, cles) != 0;
    bd_mem_incr_decr(db->ctx, &v, 0);
    if (!trouve) return false;
    const db_objet indexe = sortie->objet;
    bd_get_ii_leaf(db, sortie, sortie);
    if (memoire) {
        uint32_t nb = 0;
        rev_trouvee_verifier(db, &proprietaire, coll, 0, nullptr, &nb);
        g_trouvees.t.insert_or_assign(std::move(cle), reponse_cle{indexe, *sortie, nb});
    }
    return true;
}

/* The concepts and attributes the key services name on every foreign key
** and its members: found by name again only when the names may answer
** otherwise (hote::attrs_epoque), not a dozen times a key. */
struct noms_cles {
    uint64_t epoque = 0;
    const meta_comp *table, *connecteur, *direction, *user;
    const meta_attr *k_schema, *k_table, *k_nom, *k_categorie, *k_no_cle, *k_cv, *k_direction, *k_membres, *k_index;
    const meta_attr *t_nom, *t_cles, *c_est_par_trig, *c_nom, *c_schema;
    const meta_attr *d_schema, *d_est_enfant, *d_nom, *d_connecteur, *d_table, *d_etrangere, *d_source, *d_conn_min,
        *d_conn_max;
    const meta_attr *m_sequence, *m_colonne, *m_cv, *col_categorie, *col_null_poss, *i_unique;
};

const noms_cles& noms()
{
    static noms_cles n;
    const uint64_t epoque = hote::attrs_epoque();
    if (n.epoque == epoque) return n;
    n.table = hote::comp("table");
    n.connecteur = hote::comp("connecteur");
    n.direction = hote::comp("direction");
    n.user = hote::comp("user");
    n.k_schema = A("combinaison", "le_repres_velq");
    n.k_table = A("combinaison", "le_table");
    n.k_nom = A("combinaison", "nom");
    n.k_categorie = A("combinaison", "categorie");
    n.k_no_cle = A("combinaison", "no_cle");
    n.k_cv = A("combinaison", "le_combinaison_cv");
    n.k_direction = A("combinaison", "le_direction");
    n.k_membres = A("combinaison", "les_comb_coln");
    n.k_index = A("combinaison", "le_index");
    n.t_nom = A("table", "nom");
    n.t_cles = A("table", "les_combinaison");
    n.c_est_par_trig = A("connecteur", "est_par_trig");
    n.c_nom = A("connecteur", "nom");
    n.c_schema = A("connecteur", "le_repres_velq");
    n.d_schema = A("direction", "le_repres_velq");
    n.d_est_enfant = A("direction", "est_enfant");
    n.d_nom = A("direction", "nom");
    n.d_connecteur = A("direction", "le_connecteur");
    n.d_table = A("direction", "le_table");
    n.d_etrangere = A("direction", "le_table_etran");
    n.d_source = A("direction", "le_direction_src");
    n.d_conn_min = A("direction", "conn_min");
    n.d_conn_max = A("direction", "conn_max");
    n.m_sequence = A("comb_coln", "sequence");
    n.m_colonne = A("comb_coln", "le_colonne");
    n.m_cv = A("comb_coln", "le_comb_coln_cv");
    n.col_categorie = A("colonne", "categorie");
    n.col_null_poss = A("colonne", "null_poss");
    n.i_unique = A("index", "unique");
    n.epoque = epoque;
    return n;
}

/* The next free key number of a category among the table's keys. */
uint32_t numero_libre(bd_base* db, const ii& table, uint32_t categorie, uint32_t debut, const ii& sauf)
{
    const noms_cles& x = noms();
    const meta_attr* cat = x.k_categorie;
    const meta_attr* no = x.k_no_cle;
    uint32_t n = debut;
    for (const ii& k : hote::voisins(db, &table, x.t_cles)) {
        bool nul;
        if (k.objet == sauf.objet || hote::entier(db, &k, cat, &nul) != categorie || nul) continue;
        uint32_t numero = hote::entier(db, &k, no, &nul);
        if (!nul) n = std::max(n, numero + 1);
    }
    return n;
}

/* A new occurrence of `c` under `parent` that links to it through `lien`:
** the creation writes the concept's owner link itself, and writing it again
** would only read it back. */
ii creer_lie(bd_base* db, const meta_comp* k, const meta_attr* lien, const ii& parent)
{
    ii o{};
    bdut_add_hier(db, &o, k, ii_est_nul(&parent) ? nullptr : &parent);
    if (!k || k->pmetoile != lien || ii_est_nul(&parent)) lier(db, o, lien, parent);
    return o;
}

ii creer_lie(bd_base* db, const char* c, const meta_attr* lien, const ii& parent)
{
    return creer_lie(db, hote::comp(c), lien, parent);
}

std::string couper_fin(std::string t)
{
    size_t p = t.rfind(';');
    if (p != std::string::npos && t.find_first_not_of(" \t\r\n", p + 1) == std::string::npos) t.erase(p);
    if (t.size() > TEXTE_MAX) t.resize(TEXTE_MAX);
    return t;
}

}  // namespace

void rev_cles_memoriser(bd_base* db)
{
    g_trouvees.t.clear();
    g_trouvees.db = db;
}

void rev_cles_oublier()
{
    g_trouvees.t.clear();
    g_trouvees.db = nullptr;
}

std::string rev_texte_apres(const char* texte, const char* mot)
{
    if (!texte) return {};
    const char* debut = texte;
    if (mot && *mot) {
        const char* p = texte_mot_chercher(texte, std::strlen(texte), mot);
        if (p) {
            debut = p + std::strlen(mot);
            while (*debut && std::isspace(static_cast<unsigned char>(*debut))) debut++;
        }
    }
    return couper_fin(debut);
}

int32_t rev_attr_defaut(bd_base* db, ii* occ, int32_t valeur, uint32_t, void*)
{
    if (valeur == 1 && occ && !ii_est_nul(occ)) ecrire_entier(db, *occ, A("table", "est_vue"), 1);
    return 1;
}

int32_t rev_texte_extraire2(bd_base* db, ii* occ, const char* valeur, uint32_t, void*)
{
    if (!occ || ii_est_nul(occ) || !valeur || !*valeur) return 1;
    std::string nom = hote::texte(db, occ, A("table", "nom"));
    ecrire_texte(db, *occ, A("table", "regle_select"), rev_texte_apres(valeur, nom.c_str()));
    return 1;
}

void rev_proprietaire_creer(cible_descripteur* d, ii* sortie, const char* nom)
{
    ii_poser(sortie, 0);
    if (!nom || !*nom) return;
    bd_base* db = d->phys_db;
    if (par_cle(db, run_de(d), d->phys_project_ii, noms().user, nom, sortie)) return;
    *sortie = creer_lie(db, "user", A("user", "le_projet"), d->phys_project_ii);
    ecrire_texte(db, *sortie, A("user", "nom"), nom);
    ecrire_texte(db, *sortie, A("user", "nom_code"), nom);
    if (d->options & CIBLE_OPT_REV_ALIAS) ecrire_texte(db, *sortie, A("user", "alias"), nom);
}

int32_t rev_occ_trouver_nom(cible_descripteur* d, const ii* proprietaire, const meta_comp* comp, const char* nom,
                            ii* sortie)
{
    bd_base* db = d->phys_db;
    const char* c = comp ? comp->nom : "";
    bool du_schema = !std::strcmp(c, "table") || !std::strcmp(c, "index") || !std::strcmp(c, "procedure")
                     || !std::strcmp(c, "sequence");
    if (du_schema) {
        if (!par_cle(db, run_de(d), d->phys_schema_ii, comp, nom, sortie)) return 0;
        /* Names are unique in the schema; an owner given must be the occurrence's. */
        const meta_attr* user = hote::attr(c, "le_user");
        ii u{};
        if (proprietaire && !ii_est_nul(proprietaire) && user && hote::joindre(db, sortie, user, &u)
            && u.objet != proprietaire->objet) {
            ii_poser(sortie, 0);
            return 0;
        }
        return 1;
    }
    if (!std::strcmp(c, "domaine")) {
        /* Domains are keyed by project; the one asked for belongs to the target system. */
        if (!par_cle(db, run_de(d), d->phys_project_ii, comp, nom, sortie)) return 0;
        ii s{};
        if (hote::joindre(db, sortie, A("domaine", "le_sgbd"), &s) && s.objet != d->phys_target_ii.objet) {
            ii_poser(sortie, 0);
            return 0;
        }
        return 1;
    }
    return proprietaire && par_cle(db, run_de(d), *proprietaire, comp, nom, sortie) ? 1 : 0;
}

void rev_membre_ordonner(bd_base* db, const ii* cle, int32_t premiere)
{
    const noms_cles& x = noms();
    ecrire_entier(db, *cle, x.k_categorie, CATEGORIE_CANDIDATE);
    ii table{};
    /* A record whose key joins its table at its end (REV_ENREG_LIENS_A_LA_FIN) calls here before:
    ** the key is numbered among the table's others before it goes among them, ordered by number. */
    const meta_attr* le_table = x.k_table;
    if (!rev_lien_attendu(rev_en_cours(), cle, le_table, &table) && !hote::joindre(db, cle, le_table, &table)) return;
    /* The renumbering gives the first key its number itself and passes over it among the others. */
    if (premiere) {
        cles_renumeroter(&table, CATEGORIE_CANDIDATE, cle, 0);
    } else {
        ecrire_entier(db, *cle, x.k_no_cle, numero_libre(db, table, CATEGORIE_CANDIDATE, 0, *cle));
    }
}

namespace {

/* The relationship of `cle_etrangere`, a key of the table `enfant`, to the
** key it references. */
void lien_cle_creer(bd_base* db, const ii* cle_referencee, const ii* cle_etrangere, const ii& enfant);

}  // namespace

int32_t rev_cle_remplacer(cible_descripteur* d, ii* cle, const char* proprietaire, const char* table)
{
    bd_base* db = d->phys_db;
    ii user{}, t{}, primaire{};
    rev_proprietaire_creer(d, &user, proprietaire);
    if (rev_occ_trouver_nom(d, ii_est_nul(&user) ? nullptr : &user, noms().table, table, &t)
        && bd_log_get_statut(db, &t) == BD_STATUT_CREE && cle_trouver_index(db, &t, 0, 0, &primaire)) {
        /* Called before the run links the key to its table, the key's
        ** category and number go in before it joins the table's keys,
        ** which order by them. */
        ii enfant{};
        if (!rev_lien_attendu(run_de(d), cle, noms().k_table, &enfant)) hote::joindre(db, cle, noms().k_table, &enfant);
        lien_cle_creer(db, &primaire, cle, enfant);
        return 1;
    }
    bdut_detruire(db, cle);
    ii_poser(cle, 0);
    return 0;
}

void rev_lien_cle_creer(bd_base* db, const ii* cle_referencee, const ii* cle_etrangere)
{
    ii enfant{};
    hote::joindre(db, cle_etrangere, noms().k_table, &enfant);
    lien_cle_creer(db, cle_referencee, cle_etrangere, enfant);
}

namespace {

void lien_cle_creer(bd_base* db, const ii* cle_referencee, const ii* cle_etrangere, const ii& enfant)
{
    /* A catalogue's thousands of foreign keys each come here. */
    const noms_cles& x = noms();
    ii schema{}, parent{};
    hote::joindre(db, cle_etrangere, x.k_schema, &schema);
    hote::joindre(db, cle_referencee, x.k_table, &parent);
    /* Connectors and directions are keyed by name: the child table and the key's name make one that
    ** no other relationship of the schema has, whichever parent it reaches. */
    std::string nom = hote::texte(db, &enfant, x.t_nom) + "." + hote::texte(db, cle_etrangere, x.k_nom);
    /* Values before links: a link puts the new occurrence in the orders of what it reaches under
    ** its whole key at once, where a name written after it would move it. */
    /* The connector too: its schema keys it by its name, so the schema link comes after the name,
    ** where the name's write would otherwise move it in the schema's index. */
    ii conn{};
    bdut_add_hier(db, &conn, x.connecteur, nullptr);
    ecrire_entier(db, conn, x.c_est_par_trig, 0);
    ecrire_texte(db, conn, x.c_nom, nom);
    lier(db, conn, x.c_schema, schema);
    ii fille = creer_lie(db, x.direction, x.d_schema, schema), mere = creer_lie(db, x.direction, x.d_schema, schema);
    struct {
        ii d, de, vers;
        uint32_t est_enfant;
    } cotes[] = {{fille, enfant, parent, 1}, {mere, parent, enfant, 0}};
    for (auto& c : cotes) {
        ecrire_entier(db, c.d, x.d_est_enfant, c.est_enfant);
        ecrire_texte(db, c.d, x.d_nom, nom + (c.est_enfant ? "+" : "-"));
        lier(db, c.d, x.d_connecteur, conn);
        lier(db, c.d, x.d_table, c.de);
        lier(db, c.d, x.d_etrangere, c.vers);
    }
    lier(db, fille, x.d_source, mere);
    lier(db, mere, x.d_source, fille);
    ecrire_entier(db, *cle_etrangere, x.k_categorie, CATEGORIE_ETRANGERE);
    ecrire_entier(db, *cle_etrangere, x.k_no_cle, numero_libre(db, enfant, CATEGORIE_ETRANGERE, 1, *cle_etrangere));
    lier(db, *cle_etrangere, x.k_cv, *cle_referencee);
    lier(db, *cle_etrangere, x.k_direction, fille);
}

}  // namespace

void rev_membre_creer(bd_base* db, const ii* table, ii* sortie)
{
    ii schema{};
    hote::joindre(db, table, A("table", "le_repres_velq"), &schema);
    *sortie = creer_lie(db, "combinaison", A("combinaison", "le_repres_velq"), schema);
    lier(db, *sortie, A("combinaison", "le_table"), *table);
    ecrire_entier(db, *sortie, A("combinaison", "categorie"), CATEGORIE_INDEX);
    ecrire_entier(db, *sortie, A("combinaison", "no_cle"), numero_libre(db, *table, CATEGORIE_INDEX, 1, *sortie));
}

void rev_texte_apres_mot(cible_descripteur* d, bd_valeur* sortie, const char* texte, const char* mot)
{
    const meta_attr* a = A("procedure", "definition");
    *sortie = bd_valeur{};
    sortie->type = a->pmtype;
    from_str(d->ctx, bd_val(sortie), a->pmtype, rev_texte_apres(texte, mot).c_str());
}

namespace {

/* rev_cle_membres_apparier; when it reads the key's members, their columns
** go to `colonnes` and the answer is true. */
bool apparier(bd_base* db, const ii* cle_etrangere, std::vector<ii>* colonnes)
{
    const noms_cles& x = noms();
    ii ref{};
    if (!hote::joindre(db, cle_etrangere, x.k_cv, &ref)) return false;
    std::vector<ii> ms = hote::voisins(db, cle_etrangere, x.k_membres, x.m_sequence);
    std::vector<ii> rs = hote::voisins(db, &ref, x.k_membres, x.m_sequence);
    for (size_t i = 0; i < ms.size(); i++) {
        ii col{};
        if (hote::joindre(db, &ms[i], x.m_colonne, &col)) {
            ecrire_entier(db, col, x.col_categorie, 1);
            if (colonnes) colonnes->push_back(col);
        }
        if (i < rs.size()) lier(db, ms[i], x.m_cv, rs[i]);
    }
    return true;
}

/* A foreign key's direction and its source take their cardinalities, over the
** key's member columns when the caller has them. */
void option_maj(bd_base* db, const ii* cle_etrangere, const std::vector<ii>* colonnes)
{
    const noms_cles& x = noms();
    ii dir{}, src{}, index{};
    if (!hote::joindre(db, cle_etrangere, x.k_direction, &dir)) return;
    std::vector<ii> lues;
    if (!colonnes) {
        for (const ii& m : hote::voisins(db, cle_etrangere, x.k_membres)) {
            ii col{};
            if (hote::joindre(db, &m, x.m_colonne, &col)) lues.push_back(col);
        }
        colonnes = &lues;
    }
    bool nul_possible = false;
    for (const ii& col : *colonnes) {
        bool nul;
        if (hote::entier(db, &col, x.col_null_poss, &nul) || nul) nul_possible = true;
    }
    ecrire_texte(db, dir, x.d_conn_min, nul_possible ? "0" : "1");
    ecrire_texte(db, dir, x.d_conn_max, "1");
    if (!hote::joindre(db, &dir, x.d_source, &src)) return;
    bool unique = hote::joindre(db, cle_etrangere, x.k_index, &index) && hote::vrai(db, &index, x.i_unique);
    ecrire_texte(db, src, x.d_conn_min, "0");
    ecrire_texte(db, src, x.d_conn_max, unique ? "1" : "N");
}

}  // namespace

void rev_cle_membres_apparier(bd_base* db, const ii* cle_etrangere)
{
    apparier(db, cle_etrangere, nullptr);
}

void rev_cle_etrangere_finir(bd_base* db, const ii* cle_etrangere)
{
    /* The pairing writes the member columns' category and the members' links,
    ** which neither change the key's members nor their columns' nullability. */
    std::vector<ii> colonnes;
    const bool lues = apparier(db, cle_etrangere, &colonnes);
    option_maj(db, cle_etrangere, lues ? &colonnes : nullptr);
}
