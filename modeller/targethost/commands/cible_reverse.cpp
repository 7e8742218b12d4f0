/*
** modeller/targethost/commands/cible_reverse.cpp  --  the reverse run: a catalogue read into a schema, then shaped and committed
**
** The run is one transaction on the destination database: the catalogue's
** records (rev_exec), then the passes that turn rows into model structure
** (keys merged with the index keys that stand for their indexes, foreign
** keys paired with their referenced keys, connectivities), then the
** library's hooks, then (with graphical representations) a box per new
** table, then the commit, after which the connectors have their lines and
** the diagram is laid out.  Any failure rolls the whole of it back and
** removes the project made for it, so a bad extraction file leaves the
** model as it was.  Typical load: a 2,000-table catalogue, ~30,000
** columns; every pass walks each table's own keys once, and most of the
** time goes to the store's writes and the commit's triggers.
**
** Interface (cible_reverse.h):  cible_reverse_executer, cible_reverse_fichier, extraction_entete_lire
** Calls:  rev_exec, rev_cles_deduire, portee_compacter, modele_nouveau, cible_installer, cible_lib_charger,
**         cles_renumeroter, repres_creer, arrangement_exec, colonnes_repositionnement_suspendre, cible_mot_objet,
**         process_db_error,
**         the event log (source "QOR-REVERSE-END")
*/
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/relational/boite.h"
#include "modeller/relational/edition.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"
#include "platform/winsvc/journal.h"
#include "repository/api/rev.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

constexpr int32_t CODE_ANNULE = 2818;
/* An object the catalogue lists that the model holds already (the reverse engine's refusal of a
** record that must be new, or a library's own): its kind word and name are the code's two texts. */
constexpr int32_t CODE_EXISTE = 4097;
constexpr int PAS_ENREG = 9;        /* the reverse engine's step, once per record read */

const meta_attr* A(const char* c, const char* a) { return hote::attr(c, a); }

/* The kind of the libraries' numbering an occurrence is, by its concept; -1 when none says it. */
int32_t genre_de(bd_base* db, const ii& o)
{
    static const std::pair<const char*, int32_t> GENRES[] = {
        {"user", CIBLE_USER},         {"database", CIBLE_DATABASE},   {"file", CIBLE_FILE},
        {"stogroup", CIBLE_STOGROUP}, {"tablespace", CIBLE_TABLESPACE}, {"type_base", CIBLE_TYPE_BASE},
        {"domaine", CIBLE_DOMAINE},   {"colonne", CIBLE_COLONNE},     {"index", CIBLE_INDEX},
        {"contrainte", CIBLE_CHECK},  {"sequence", CIBLE_SEQUENCE},   {"procedure", CIBLE_PROCEDURE},
        {"action", CIBLE_TRIGGER},    {"part", CIBLE_PARTITION},      {"rule", CIBLE_RULE},
        {"defaut", CIBLE_DEFAUT},     {"msg_erreur", CIBLE_MESSAGE},
    };
    const std::string c = hote::concept_de(db, &o);
    if (c == "table") return hote::vrai(db, &o, hote::m().table_est_vue) ? CIBLE_VUE : CIBLE_TABLE;
    for (const auto& [nom, genre] : GENRES)
        if (c == nom) return genre;
    return -1;
}

/* The message of an object found already there: the occurrence the reverse engine refused,
** named by the library's word for its kind (the concept's own name when no kind fits), or the
** kind word and name that the library raised with. */
std::string existe_texte(cible_descripteur* d, const rev_bloc& b, const erreur_qor& e)
{
    ii o{};
    std::memcpy(&o, b.occ_rejetee, sizeof o);
    std::string mot = e.a, nom = e.b;
    if (!ii_est_nul(&o)) {
        char lu[241] = "";
        if (int32_t genre = genre_de(d->phys_db, o); genre >= 0)
            cible_mot_objet(d, lu, sizeof lu, genre, 0);
        else if (const meta_comp* c = ii_to_pmcomp(d->phys_db, o.objet))
            bon_pmobject_to_str(hote::ctx(), lu, sizeof lu, BD_NOM_COMP, c, nullptr);
        mot = lu;
        nom = ddl_objet_nom(d->phys_db, &o);
        if (nom.empty()) nom = hote::texte(d->phys_db, &o, hote::attr_de(d->phys_db, &o, "nom"));
    }
    return hote::liste_fmt(LISTE_DDL, DDL_REV_EXISTE, mot.c_str(), nom.c_str());
}

/* Member columns of a key in member order, with their sort directions (null reads as ascending). */
std::vector<std::pair<db_objet, bool>> membres(bd_base* db, const ii& cle)
{
    std::vector<std::pair<db_objet, bool>> r;
    const meta_attr* asc = A("comb_coln", "tri_ascendant");
    for (const ii& m : hote::voisins(db, &cle, A("combinaison", "les_comb_coln"), A("comb_coln", "sequence"))) {
        ii col{};
        hote::joindre(db, &m, A("comb_coln", "le_colonne"), &col);
        bool nul;
        uint32_t n = hote::entier(db, &m, asc, &nul);
        r.push_back({col.objet, nul || n != 0});
    }
    return r;
}

/* Keys without an index take the index of the index key on the same columns; index keys go.
** A table without index keys is left as it was: its keys that have a category, in their
** order and with it, go to `lues` and the answer is true. */
bool cles_et_index(cible_descripteur* d, const ii& table, std::vector<std::pair<ii, uint32_t>>* lues)
{
    bd_base* db = d->phys_db;
    const meta_attr* le_index = A("combinaison", "le_index");
    std::vector<ii> cles, index_cles;
    rev_cles_categorisees(db, table, lues);
    for (const auto& [k, c] : *lues) {
        if (c == 0 || c == 1) cles.push_back(k);
        else if (c == 3) index_cles.push_back(k);
    }
    if (index_cles.empty()) return true;
    lues->clear();
    std::vector<bool> parti(index_cles.size(), false);
    for (const ii& k : cles) {
        ii x{};
        if (hote::joindre(db, &k, le_index, &x)) continue;
        auto mk = membres(db, k);
        for (size_t i = 0; i < index_cles.size(); i++) {
            ii index{};
            if (parti[i] || !hote::joindre(db, &index_cles[i], le_index, &index)) continue;
            if (membres(db, index_cles[i]) != mk) continue;
            bd_valeur v = bd_valeur_lien(le_index, &index);
            bdut_modifier(db, &k, le_index, &v);
            bdut_detruire(db, &index_cles[i]);
            parti[i] = true;
            break;
        }
    }
    for (size_t i = 0; i < index_cles.size(); i++) {
        if (parti[i]) continue;
        ii index{};
        if (!hote::joindre(db, &index_cles[i], le_index, &index)) {
            bdut_detruire(db, &index_cles[i]);
            parti[i] = true;
        } else if (hote::texte(db, &index_cles[i], A("combinaison", "nom")).empty()) {
            std::string nom = hote::texte(db, &index, A("index", "nom"));
            bd_valeur v{};
            const meta_attr* a = A("combinaison", "nom");
            v.type = a->pmtype;
            uint32_t compteur = 0;
            bdut_gen_nom_unique(db, &table, hote::comp("combinaison"), a, nom.c_str(), '_' | BD_NOM_BASE_D_ABORD, &compteur, &v);
            bd_valeur c{};
            bd_bd_dupl(db->ctx, &c, &v);
            bd_mem_incr_decr(db->ctx, &c, 1);
            bdut_modifier(db, &index_cles[i], A("combinaison", "nom_code"), &c);
            if (d->options & CIBLE_OPT_REV_ALIAS) {
                bd_valeur al{};
                bd_bd_dupl(db->ctx, &al, &v);
                bd_mem_incr_decr(db->ctx, &al, 1);
                bdut_modifier(db, &index_cles[i], A("combinaison", "alias"), &al);
            }
            bdut_modifier(db, &index_cles[i], a, &v);
        }
    }
    for (bool p : parti)
        if (p) {
            cles_renumeroter(&table, 3, nullptr, -1);
            break;
        }
    return false;
}

/* Keys of category 0 (candidate); a key without category is none. */
bool candidate(bd_base* db, const ii& k, const meta_attr* cat)
{
    bool nul;
    return hote::entier(db, &k, cat, &nul) == 0 && !nul;
}

void passes(cible_descripteur* d, const std::vector<db_objet>& users_avant)
{
    bd_base* db = d->phys_db;
    /* Names found once: the loops below go over every table, key and column. */
    const meta_attr* cat = A("combinaison", "categorie");
    const meta_attr* cles = A("table", "les_combinaison");
    const meta_attr* colonnes = A("table", "les_colonne");
    std::vector<ii> tables = hote::voisins(db, &d->phys_schema_ii, A("repres_velq", "les_table"));
    /* Each table's keys that have a category, with it, as the index keys'
    ** pass read them; read again when that pass changed any table's keys (a
    ** key taken away may take others with it).  Nothing from the next pass
    ** on makes, takes away, moves or recategorises a key: the deduction and
    ** the last pass take them as they are. */
    std::vector<std::vector<std::pair<ii, uint32_t>>> lues(tables.size());
    bool inchangees = true;
    for (size_t i = 0; i < tables.size(); i++)
        if (!cles_et_index(d, tables[i], &lues[i])) inchangees = false;
    if (!inchangees)
        for (size_t i = 0; i < tables.size(); i++) {
            lues[i].clear();
            rev_cles_categorisees(db, tables[i], &lues[i]);
        }
    /* The foreign keys of each table, for the last pass too. */
    std::vector<std::vector<ii>> etrangeres(tables.size());
    for (size_t i = 0; i < tables.size(); i++)
        for (const auto& [k, c] : lues[i])
            if (c == 1) etrangeres[i].push_back(k);
    const meta_attr* col_cat = A("colonne", "categorie");
    for (size_t i = 0; i < tables.size(); i++) {
        const ii& t = tables[i];
        /* The foreign keys first: they make their member columns foreign (1), and only the
        ** columns still without a category then take 0, which the keys would write over. */
        for (const ii& k : etrangeres[i]) rev_cle_etrangere_finir(db, &k);
        /* A column's category is read and, when it has none, written in one resolution. */
        for (const ii& c : hote::voisins(db, &t, colonnes)) {
            bd_valeur v{};
            v.type = col_cat->pmtype;
            bdut_modifier_si_nul(db, &c, col_cat, &v);
        }
    }
    rev_cles_deduire(db, lues);
    /* A foreign key as wide as a candidate key of its parent reaches one parent row. */
    const meta_attr* k_direction = A("combinaison", "le_direction");
    const meta_attr* k_cv = A("combinaison", "le_combinaison_cv");
    const meta_attr* k_table = A("combinaison", "le_table");
    const meta_attr* k_membres = A("combinaison", "les_comb_coln");
    const meta_attr* conn_max = A("direction", "conn_max");
    for (const std::vector<ii>& fks : etrangeres)
        for (const ii& k : fks) {
            ii dir{}, ref{}, parent{};
            if (!hote::joindre(db, &k, k_direction, &dir)) continue;
            if (hote::texte(db, &dir, conn_max) == "1") continue;
            if (!hote::joindre(db, &k, k_cv, &ref) || !hote::joindre(db, &ref, k_table, &parent)) continue;
            size_t n = hote::voisins(db, &k, k_membres).size();
            for (const ii& c : hote::voisins(db, &parent, cles))
                if (candidate(db, c, cat) && hote::voisins(db, &c, k_membres).size() == n) {
                    bd_valeur v{};
                    v.type = conn_max->pmtype;
                    from_str(db->ctx, bd_val(&v), conn_max->pmtype, "1");
                    bdut_modifier(db, &dir, conn_max, &v);
                    break;
                }
        }
    if (!(d->options & CIBLE_OPT_REV_PROPRIETAIRE)) {
        for (const ii& u : hote::voisins(db, &d->phys_project_ii, A("projet", "les_user")))
            if (bd_log_get_statut(db, &u) == BD_STATUT_CREE
                && std::find(users_avant.begin(), users_avant.end(), u.objet) == users_avant.end())
                bdut_detruire(db, &u);
    }
}

/* A new project with its model and root schema on the descriptor's target system. */
bool destination_creer(cible_descripteur* d)
{
    if (modele_nouveau(nullptr, 1) != 1) return false;
    bd_base* db = data_base_courante(hote::ctx());
    ii projet{}, schema{}, sgbd{};
    bd_get_ii_projet(db, bd_get_nb_projet(db) - 1, &projet);
    if (!bdut_join(db, &projet, A("projet", "les_repres_velq"), &schema)) return false;
    d->phys_db = db;
    d->phys_project_ii = projet;
    d->phys_schema_ii = schema;
    if (cible_installer(d->dbms_id, &projet, &sgbd, 1, 1, 0, 0, 0, 0) != 1) return false;
    bd_log_debut_nommer(db, nullptr);
    bd_valeur v = bd_valeur_lien(A("repres_velq", "le_sgbd"), &sgbd);
    bdut_modifier(db, &schema, A("repres_velq", "le_sgbd"), &v);
    /* The diagram is there before the reverse's own transaction, so that the
    ** connectors it reads find it and draw their lines: File > New's serves.
    ** Without graphical representations the model has none: a diagram would
    ** give every table read a box. */
    std::vector<ii> diagrammes = hote::voisins(db, &schema, A("repres_velq", "les_diagramme"));
    if (!(d->options & CIBLE_OPT_REV_GRAPHIQUE)) {
        for (const ii& x : diagrammes) bdut_detruire(db, &x);
    } else if (diagrammes.empty()) {
        hote::lier(db, hote::creer(db, "diagramme", ii{}), A("diagramme", "le_repres_velq"), schema);
    }
    bd_log_fin2(db, 0);
    d->phys_target_ii = sgbd;
    return true;
}

/* The wait display of a run: the busy cursor and the progress window, closed on both paths.  It
** reads "Reverse" around the run and "Reversing <concept>" while the catalogue's records are read. */
struct attente_reverse {
    wait_rec w;                      /* first: the step callback finds the display from it */
    const meta_comp* montre = nullptr;
    bool fini = false;
    /* The texts shown, by concept: a catalogue's records alternate between a
    ** few kinds thousands of times (a table's key, then its index). */
    std::vector<std::pair<const meta_comp*, std::string>> textes;
    explicit attente_reverse(contexte_module* ctx)
    {
        wait_init(ctx, &w, pas);
        progress_cmd(ctx, PROGRESS_OUVRIR, 1, 1);
        progress_cmd(ctx, PROGRESS_ANIMATION, 100);
        texte_general();
        progress_cmd(ctx, PROGRESS_MONTRER);
    }
    ~attente_reverse()
    {
        progress_cmd(w.ctx, fini ? PROGRESS_FERMER : PROGRESS_ABANDON);
        wait_exec(&w, 2);
    }
    void texte_general()
    {
        montre = nullptr;
        progress_cmd(w.ctx, PROGRESS_TEXTE, hote::liste(LISTE_REVERSE, 3).c_str());
    }
    /* A catalogue gives its records kind by kind: the text changes only when the concept does. */
    void concept_montrer(const meta_comp* c)
    {
        if (!c || c == montre) return;
        montre = c;
        auto it = std::find_if(textes.begin(), textes.end(), [&](const auto& t) { return t.first == c; });
        if (it == textes.end()) {
            char nom[STR_TAILLE_VALEUR] = {};
            bon_pmobject_to_str(w.ctx, nom, sizeof nom, BD_NOM_COMP, c, nullptr);
            it = textes.emplace(textes.end(), c, hote::liste_fmt(LISTE_REVERSE, 4, nom));
        }
        progress_cmd(w.ctx, PROGRESS_TEXTE, it->second.c_str());
    }
    /* One step per record read: the text names its concept, the animation moves on, and a Cancel
    ** pressed ends the run (rolled back). */
    static int pas(wait_rec* w, int requete, intptr_t notion)
    {
        if (requete != PAS_ENREG) return 0;
        reinterpret_cast<attente_reverse*>(w)->concept_montrer(reinterpret_cast<const meta_comp*>(notion));
        progress_cmd(w->ctx, PROGRESS_TOURNER);
        if (progress_cmd(w->ctx, PROGRESS_ANNULE)) raise_erreur_avec_msg(w->ctx, CODE_ANNULE, "");
        return 0;
    }
};
static_assert(std::is_standard_layout_v<attente_reverse>, "the step callback reaches the display through its wait");

/* Box size and gap of the first placement, in drawing units (0.01 mm). */
constexpr int32_t BOITE_L = 3000, BOITE_H = 4000, ECART = 1000;

/* The schema's first diagram, null when it has none. */
ii diagramme_de(bd_base* db, const ii& schema)
{
    std::vector<ii> d = hote::voisins(db, &schema, A("repres_velq", "les_diagramme"));
    return d.empty() ? ii{} : d.front();
}

/* A box in the diagram for every table this run created, in creation
** order on a square grid; the commit sizes them to their tables, and
** boites_ranger then puts them where none hides another. */
void boites_creer(cible_descripteur* d, const ii& diagramme)
{
    bd_base* db = d->phys_db;
    std::vector<ii> tables;
    for (const ii& t : hote::voisins(db, &d->phys_schema_ii, A("repres_velq", "les_table")))
        if (bd_log_get_statut(db, &t) == BD_STATUT_CREE && hote::voisins(db, &t, A("table", "les_rg_table")).empty())
            tables.push_back(t);
    if (tables.empty()) return;
    fen_repres_garde f(fen_repres_get(&diagramme));
    if (!f.get()) return;
    const int32_t colonnes = std::max(1, int32_t(std::ceil(std::sqrt(double(tables.size())))));
    for (size_t i = 0; i < tables.size(); ++i) {
        const int32_t x = ECART + int32_t(i % size_t(colonnes)) * (BOITE_L + ECART);
        const int32_t y = -ECART - int32_t(i / size_t(colonnes)) * (BOITE_H + ECART);
        const rect surf{x, y - BOITE_H, x + BOITE_L, y};
        repres_creer(&tables[i], f.get(), nullptr, &surf, nullptr);
    }
}

/* Once the commit has sized the new boxes to their tables, they go in rows
** of a square grid, each row as high as its highest box, so that none hides
** another; the drawing grows to hold them.  One logged step of its own. */
void boites_ranger(bd_base* db, const ii& schema, const ii& diagramme)
{
    std::vector<std::pair<ii, rect>> boites;
    for (const ii& t : hote::voisins(db, &schema, A("repres_velq", "les_table")))
        for (const ii& x : hote::voisins(db, &t, A("table", "les_rg_table"))) {
            ii g{}, dg{};
            rect r{};
            if (hote::joindre(db, &x, A("rg_table", "le_rep_graphique"), &g)
                && hote::joindre(db, &g, A("rep_graphique", "le_diagramme"), &dg) && dg.objet == diagramme.objet
                && boite_rect_lire(db, &x, &r)) {
                boites.emplace_back(g, r);
                break;
            }
        }
    if (boites.empty()) return;
    const meta_attr* surf = A("rep_graphique", "surf");
    const size_t colonnes = size_t(std::max(1, int32_t(std::ceil(std::sqrt(double(boites.size()))))));
    int64_t y = -ECART, largeur = 0;
    bd_log_debut_nommer(db, nullptr);
    try {
        for (size_t debut = 0; debut < boites.size(); debut += colonnes) {
            int64_t x = ECART, haut = 0;
            for (size_t i = debut; i < std::min(boites.size(), debut + colonnes); ++i) {
                const rect& r = boites[i].second;
                const int64_t l = int64_t(r.x2) - r.x1, h = int64_t(r.y2) - r.y1;
                val_rect n{int32_t(x), int32_t(y - h), int32_t(x + l), int32_t(y)};
                bd_valeur v{};
                v.type = surf->pmtype;
                std::memcpy(bd_val(&v), &n, sizeof n);
                bdut_modifier(db, &boites[i].first, surf, &v);
                x += l + ECART;
                haut = std::max(haut, h);
            }
            largeur = std::max(largeur, x);
            y -= haut + ECART;
        }
        const meta_attr* page = A("diagramme", "page");
        const meta_attr* nb_page = A("diagramme", "nb_page");
        bd_valeur v{};
        val_point p{};
        if (page && nb_page) {
            bdut_consulter(db, &diagramme, page, &v);
            std::memcpy(&p, bd_val(&v), sizeof p);
        }
        if (page && nb_page && !(v.flags & BD_VAL_NUL) && p.x > 0 && p.y > 0) {
            val_point n{int32_t((largeur + p.x - 1) / p.x), int32_t((-y + p.y - 1) / p.y)};
            bd_valeur w{};
            bdut_consulter(db, &diagramme, nb_page, &w);
            val_point avant{};
            std::memcpy(&avant, bd_val(&w), sizeof avant);
            if (!(w.flags & BD_VAL_NUL)) n = val_point{std::max(n.x, avant.x), std::max(n.y, avant.y)};
            w = bd_valeur{};
            w.type = nb_page->pmtype;
            std::memcpy(bd_val(&w), &n, sizeof n);
            bdut_modifier(db, &diagramme, nb_page, &w);
        }
        bd_log_fin2(db, 0);
    } catch (const erreur_qor&) {
        bd_log_rollback(db);
        throw;
    }
}

rev_bloc bloc_remplir(cible_descripteur* d)
{
    rev_bloc b{};
    b.db = d->phys_db;
    b.metas = d->meta_attributs;
    b.services = cible_services;
    b.limite_services = CIBLE_LIMITE_SERVICES;
    b.racine = &d->phys_schema_ii;
    b.entree = d->rev.entree;
    b.connexion = d->rev.connexion;
    b.requetes = static_cast<const rev_requete* const*>(d->rev.requetes);
    /* Scope macros of live queries go through the WHERE builder of the reverse record. */
    b.substitution = rev_substitution_hote;
    b.avant_requete = rev_avant_requete_hote;
    b.enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    b.nb_enregs = d->rev.nb_enregistrements;
    b.colonne = d->rev.colonne_valeurs;
    b.mot_enreg = d->rev.mot_occurrence ? d->rev.mot_occurrence : "vq_occurrence_type";
    b.marque_fin_texte = d->rev.fin_item ? d->rev.fin_item : "_vq_e_o_t_";
    b.marque_fin_enreg = d->rev.fin_occurrence;
    b.descripteur = d;
    uint32_t genres = d->rev.genres;
    if (!(genres & cible_bit(CIBLE_TABLE)))
        genres &= ~(cible_bit(CIBLE_INDEX) | cible_bit(CIBLE_CLE_PRIMAIRE) | cible_bit(CIBLE_CHECK));
    if (!(genres & cible_bit(CIBLE_CLE_PRIMAIRE)))
        genres &= ~(cible_bit(CIBLE_CLE_UNIQUE) | cible_bit(CIBLE_CLE_ETRANGERE));
    b.genres = genres;
    /* The library's reverse conditions switch its optional fields (comments, physical sizes ...). */
    b.options = d->rev.conditions;
    b.flags = REV_NOM_CODE | (d->rev.flags & (REV_JETONS | REV_SUITE_COLONNE | REV_SANS_BLANCS));
    if (d->options & CIBLE_OPT_REV_ALIAS) b.flags |= REV_ALIAS;
    if (d->options & CIBLE_OPT_LIVE) b.flags |= REV_DIRECT;
    return b;
}

}  // namespace

int cible_reverse_executer(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    hote::m_rafraichir();
    /* The scope goes with the run, whatever its end. */
    a_la_sortie portee([&] { portee_liberer(d); });
    if (d->options & CIBLE_OPT_LIVE) portee_compacter(d);
    bool nouveau = !(d->options & CIBLE_OPT_REV_COURANT);
    if (nouveau && !destination_creer(d)) {
        if (d->phys_db && !ii_est_nul(&d->phys_project_ii)) bd_remove_ii_chunk2(d->phys_db, &d->phys_project_ii, 1);
        return 0;
    }
    bd_base* db = d->phys_db;
    if (!db || ii_est_nul(&d->phys_schema_ii)) return 0;
    std::vector<db_objet> users_avant;
    for (const ii& u : hote::voisins(db, &d->phys_project_ii, A("projet", "les_user"))) users_avant.push_back(u.objet);
    size_t tables_avant = hote::voisins(db, &d->phys_schema_ii, A("repres_velq", "les_table")).size();
    rev_bloc b = bloc_remplir(d);
    bool ok = false;
    rev_cles_memoriser(db);
    a_la_sortie oublier([] { rev_cles_oublier(); });
    attente_reverse attente(ctx);
    b.attente = &attente.w;
    /* The columns come in the database's order, which a diagram that puts
    ** them back in key order at the commit would lose. */
    colonnes_repositionnement_suspendre(1);
    a_la_sortie reprendre([] { colonnes_repositionnement_suspendre(0); });
    try {
        bd_log_debut_nommer(db, hote::liste(LISTE_REVERSE, 3).c_str());
        if (d->root_id != 101) rev_udf_check_trouver(d);
        if (d->before_rev) d->before_rev(d);
        if (rev_exec(reinterpret_cast<rev_etat**>(&d->rev.lecteur), &b)) {
            attente.texte_general();
            passes(d, users_avant);
            if (d->after_rev) d->after_rev(d);
            if (nouveau && (d->options & CIBLE_OPT_REV_GRAPHIQUE)) {
                ii diagramme = diagramme_de(db, d->phys_schema_ii);
                if (!ii_est_nul(&diagramme)) boites_creer(d, diagramme);
            }
            if (tables_avant == 0) {
                const meta_attr* genere = A("repres_velq", "s_cle_genere");
                bd_valeur v{};
                v.type = genere->pmtype;
                uint32_t un = 1;
                std::memcpy(bd_val(&v), &un, std::min<size_t>(sizeof un, genere->pmtype->longueur));
                bdut_modifier(db, &d->phys_schema_ii, genere, &v);
            }
            bd_log_fin2(db, 0);
            ok = true;
            attente.fini = true;
        }
    } catch (const erreur_qor& e) {
        /* Named while the transaction still holds what the run did. */
        std::string existe;
        if (e.code == CODE_EXISTE) {
            try {
                erreur_cadre cadre(ctx);
                existe = existe_texte(d, b, e);
            } catch (const erreur_qor&) {
                existe = hote::liste_fmt(LISTE_DDL, DDL_REV_EXISTE, e.a.c_str(), e.b.c_str());
            }
        }
        /* The repository's own errors are told by its handler, a refused commit with the log of
        ** what its validation refused, which the rollback would take away. */
        bool gere = e.code != CODE_ANNULE && e.code != CODE_EXISTE && process_db_error(e.code, nullptr);
        bd_log_rollback(db);
        if (nouveau) bd_remove_ii_chunk2(db, &d->phys_project_ii, 1);
        if (e.code == CODE_ANNULE || gere) return 0;
        if (e.code == CODE_EXISTE) {
            hote::message(existe, 3);
            return 0;
        }
        throw;
    }
    if (!ok) {
        bd_log_rollback(db);
        if (nouveau) bd_remove_ii_chunk2(db, &d->phys_project_ii, 1);
        return 0;
    }
    /* A schema filled from nothing is laid out once, over every symbol. */
    if (tables_avant == 0) {
        ii diagramme = diagramme_de(db, d->phys_schema_ii);
        if (!ii_est_nul(&diagramme) && !hote::voisins(db, &diagramme, A("diagramme", "les_rep_graphique")).empty()) {
            boites_ranger(db, d->phys_schema_ii, diagramme);
            fen_repres_garde f(fen_repres_get(&diagramme));
            if (f.get()) arrangement_exec(f.get(), 1, 1);
        }
    }
    if (d->after_rev_commit) {
        bd_log_debut_nommer(db, nullptr);
        try {
            d->after_rev_commit(d);
            bd_log_fin2(db, 0);
        } catch (...) {
            bd_log_rollback(db);
            throw;
        }
    }
    journal_signaler("QOR-REVERSE-END", JOURNAL_INFORMATION, 0, 1);
    return 1;
}

int extraction_entete_lire(extraction_entete* entete, es_flux* flux)
{
    return extraction_entete_lire2(hote::ctx(), entete, flux);
}

int cible_reverse_fichier(const char* chemin, uint32_t options, const ii* schema, ii* sortie)
{
    contexte_module* ctx = hote::ctx();
    hote::m_rafraichir();
    es_flux flux{};
    if (es_ouvrir2(ctx, nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin, nullptr) != 0) return 0;
    a_la_sortie fermer([&] { es_abandonner(ctx, &flux); });
    extraction_entete e{};
    cible_catalogue_entree entree{};
    if (!extraction_entete_lire(&e, &flux)) {
        hote::message(hote::liste(LISTE_SOURCE, 0), 3);
        return 0;
    }
    int32_t id = std::atoi(e.dbms_id);
    /* A library is a file of the target systems folder, not a path. */
    if (!cible_trouver(&entree, id) || !cible_nom_simple(entree.dll)) {
        hote::message(hote::liste_fmt(LISTE_DDL, DDL_NON_INSTALLE, std::to_string(id).c_str()), 3);
        return 0;
    }
    char message[CIBLE_TAILLE_MESSAGE] = {};
    cible_descripteur* d = cible_lib_charger(nullptr, cible_lib_fichier(entree).c_str(), &entree, id, message);
    if (!d) return 0;
    a_la_sortie liberer([&] { cible_pilote_fermer(d); });
    d->services = cible_services;
    d->meta_attributs = meta_attributs.data();
    d->dbms_id = id;
    d->root_id = entree.id_racine;
    d->options = options & ~uint32_t(CIBLE_OPT_LIVE);
    d->rev.entree = &flux;
    std::memcpy(d->database_name, e.database, sizeof d->database_name);
    if (schema) {
        bd_base* db = data_base_courante(ctx);
        d->phys_db = db;
        d->phys_schema_ii = *schema;
        hote::joindre(db, schema, A("repres_velq", "le_projet"), &d->phys_project_ii);
        if (!hote::joindre(db, schema, A("repres_velq", "le_sgbd"), &d->phys_target_ii)
            || int32_t(hote::entier(db, &d->phys_target_ii, A("sgbd", "id"))) != id) {
            hote::message(hote::liste(21685, 4), 3);
            return 0;
        }
        d->options |= uint32_t(CIBLE_OPT_REV_COURANT) | uint32_t(CIBLE_OPT_SYNCHRO);
    }
    /* The library's check of the file's interface version (the header's Version, 14 characters). */
    static_assert(sizeof e.version == 15);
    std::memcpy(d->rev_version, e.version, sizeof e.version);
    if (d->extract_vers && !d->extract_vers(d)) return 0;
    d->options &= ~uint32_t(CIBLE_OPT_SYNCHRO);
    if (!cible_reverse_executer(d)) return 0;
    if (sortie) *sortie = d->phys_schema_ii;
    return 1;
}
