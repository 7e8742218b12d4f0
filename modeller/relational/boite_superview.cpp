/*
** modeller/relational/boite_superview.cpp  --  a window's SuperView table list, which its boxes mark and filter by
**
** A SuperView (a schema of category 2) shows its tables around one master
** table: the chain of one-to-many relations below it, each a level deeper,
** and the tables met one-to-one on the way, which belong to it only as
** neighbours.  A box reads its table's row (letter M, L or N, the level) and
** the columns zone filters by it.  A window builds its list on the first box
** that asks and keeps it until a master flag, a connectivity, a table, a
** direction or a copy-source key of its schema changes.
**
** Interface (boite.h):      superview_tables_collecter, superview_tables_get
** Interface (boite_int.h):  fen_superview_tables, superview_triggers_enregistrer, superview_liste_liberer
*/
#include "modeller/relational/boite_int.h"

#include "modeller/diagram/diagramme.h"

#include "platform/base/gui/fen.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <unordered_map>

using namespace bx;

namespace {

constexpr uint32_t CATEGORIE_SUPERVIEW = 2, CATEGORIE_COPIE_SOURCE = 6, TYPE_RG_TABLE = 22200;
/* A chain of relations deeper than this is not followed further: a SuperView
** holds tens of tables, and a model file could hold a chain long enough to
** exhaust the stack of the walk. */
constexpr size_t PROFONDEUR_MAX = 1000;

cpt::ref_attr S_CATEGORIE{"repres_velq", "s_categorie"}, S_TABLES{"repres_velq", "les_table"},
    S_DIAGRAMMES{"repres_velq", "les_diagramme"};
cpt::ref_attr T_MAITRESSE{"table", "est_maitresse"}, T_DIRECTIONS{"table", "les_direction"}, T_SCHEMA{"table", "le_repres_velq"};
cpt::ref_attr D_MAX{"direction", "conn_max"}, D_AUTRE{"direction", "le_table_etran"}, D_RETOUR{"direction", "le_direction_src"},
    D_CLES{"direction", "les_combinaison"}, D_TABLE{"direction", "le_table"};
cpt::ref_attr K_CATEGORIE{"combinaison", "categorie"}, K_TABLE{"combinaison", "le_table"};
cpt::ref_attr G_TYPE{"rep_graphique", "type_role"}, G_ROLE{"rep_graphique", "le_role"}, DG_GRAPHIQUES{"diagramme", "les_rep_graphique"};

/* A connectivity maximum above one: a text that is no number counts as many, a null one as one. */
bool vers_plusieurs(bd_base* base, const ii* direction)
{
    bd_valeur v{};
    bdut_consulter(base, direction, D_MAX(), &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL) && v.type && v.type->pmto_str) {
        char tampon[STR_TAILLE_VALEUR] = "";
        to_str(ctx(), tampon, v.type, bd_val(&v));
        t = tampon;
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (t.empty()) return false;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        return true;
    return t.size() > 9 || std::stoul(t) > 1;
}

bool porte_copie_source(bd_base* base, const ii* direction)
{
    for (const ii& k : liste(base, direction, D_CLES()))
        if (cpt::lire_entier(base, &k, K_CATEGORIE()) == CATEGORIE_COPIE_SOURCE) return true;
    return false;
}

struct marche {
    bd_base* base;
    std::vector<superview_ligne>* cote;
    std::vector<db_objet> chemin;
    /* The best state each table was walked from: a table met again no deeper
    ** and no more one-to-many than before adds nothing, so the walk stays
    ** linear in the relations instead of trying every path. */
    std::unordered_map<db_objet, std::pair<uint32_t, bool>> vus;
};

/* A table met again keeps its lowest level and the union of its flags; the rows stay sorted by table. */
void noter(marche& w, db_objet table, uint32_t niveau, uint32_t appartenance)
{
    auto it = std::lower_bound(w.cote->begin(), w.cote->end(), table,
                               [](const superview_ligne& l, db_objet t) { return l.table < t; });
    if (it != w.cote->end() && it->table == table) {
        it->niveau = std::min(it->niveau, niveau);
        it->appartenance |= appartenance;
        return;
    }
    w.cote->insert(it, superview_ligne{table, niveau, appartenance});
}

void visiter(marche& w, const ii& table, const ii* arrivee, uint32_t niveau, bool par_plusieurs)
{
    auto vu = w.vus.find(table.objet);
    if (vu != w.vus.end() && vu->second.first <= niveau && (vu->second.second || !par_plusieurs)) return;
    w.vus[table.objet] = {niveau, par_plusieurs};
    if (w.chemin.size() >= PROFONDEUR_MAX) return;
    ii retour{};
    if (!arrivee || !cpt::lien(w.base, arrivee, D_RETOUR(), &retour)) retour.objet = 0;
    w.chemin.push_back(table.objet);
    for (const ii& d : liste(w.base, &table, T_DIRECTIONS())) {
        if (retour.objet && d.objet == retour.objet) continue;
        if (porte_copie_source(w.base, &d)) continue;
        ii autre{};
        if (!cpt::lien(w.base, &d, D_AUTRE(), &autre)) continue;
        if (std::find(w.chemin.begin(), w.chemin.end(), autre.objet) != w.chemin.end()) continue;
        /* One-to-many only below one-to-many: under a one-to-one step it counts as one-to-one. */
        const bool plusieurs = par_plusieurs && vers_plusieurs(w.base, &d);
        const uint32_t n = plusieurs ? niveau + 1 : niveau;
        noter(w, autre.objet, n, plusieurs ? 1 : 0);
        visiter(w, autre, &d, n, plusieurs);
    }
    w.chemin.pop_back();
}

/* The window lists by record handle, freed with the record. */
struct liste_fen {
    bool faite = false;
    std::unique_ptr<std::vector<superview_ligne>> lignes;
};
std::unordered_map<hmem, liste_fen>& listes()
{
    static std::unordered_map<hmem, liste_fen> l;
    return l;
}

/* Every window of the schema builds its list again, and its boxes are laid
** out again: measured when the transaction ends (an update trigger), or
** repainted as they are after an undo or a redo (a notification). */
void schema_listes_oublier(bd_base* base, const ii* schema, bool notification)
{
    bool change = false;
    for (const ii& d : liste(base, schema, S_DIAGRAMMES())) {
        fen_repres* f = fen_repres_chercher(base, &d);
        if (!f) continue;
        auto it = listes().find(f->handle);
        /* A list not built since it was last dropped served no box: those of
        ** the window were noted then (a transaction changing many relations
        ** walks the diagram once). */
        if (it == listes().end()) continue;
        listes().erase(it);
        change = true;
        if (!f->fenetre) continue;
        if (notification) {
            if (fen_existe(f->fenetre)) fen_invalide(f->fenetre);
            continue;
        }
        redessin_composante_noter(d.objet);
        for (const ii& g : liste(base, &d, DG_GRAPHIQUES())) {
            ii b{};
            if (cpt::lire_entier(base, &g, G_TYPE()) == TYPE_RG_TABLE && cpt::lien(base, &g, G_ROLE(), &b))
                redessin_composante_noter(b.objet);
        }
    }
    if (change) dispositions_oublier(false);
}

/* A link now, or as the log saw it for an occurrence that is gone. */
bool lien_ou_ancien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie)
{
    return (cpt::existe(base, occ) && cpt::lien(base, occ, a, sortie)) || cpt::lien_ancien(base, occ, a, sortie);
}

/* The schema of each live table the rule met in the current pass, found
** existing, and the destructions gone through the trap then: the events of
** a table's directions and keys come by the dozen in a pass, no rule moves a
** table to another schema, and a destruction sends the rule back to the store. */
struct schema_trouve {
    ii schema;
    uint64_t destructions;
};
cpt::memo_passe<schema_trouve> g_schemas;

/* The table's schema as lien_ou_ancien follows it, when the schema exists. */
bool schema_de_table(bd_base* base, const ii* table, ii* schema)
{
    const uint64_t destructions = destructions_suivies(base);
    auto* trouves = destructions ? g_schemas.de(base, passe_numero()) : nullptr;
    if (trouves)
        if (auto it = trouves->find(table->objet); it != trouves->end() && it->second.destructions == destructions) {
            *schema = it->second.schema;
            return true;
        }
    if (cpt::existe(base, table) && cpt::lien(base, table, T_SCHEMA(), schema)) {
        if (!cpt::existe(base, schema)) return false;
        if (trouves) (*trouves)[table->objet] = schema_trouve{*schema, destructions};
        return true;
    }
    return cpt::lien_ancien(base, table, T_SCHEMA(), schema) && cpt::existe(base, schema);
}

/* A master flag, a connectivity, a table, a direction or a copy-source key changed. */
void trig_superview(trig_appel* t)
{
    /* All the rule can do is drop built lists: with none built (no SuperView
    ** window drawn yet, an import, a batch run) the table, its schema and
    ** the schema's category are not looked for. */
    if (listes().empty()) return;
    bd_base* base = t->base;
    const meta_comp* c = t->attribut ? t->attribut->pmcomp : t->comp;
    const std::string nom = c && c->nom ? c->nom : "";
    ii table{}, schema{};
    if (nom == "direction") {
        if (!lien_ou_ancien(base, t->occurrence, D_TABLE(), &table)) return;
    } else if (nom == "combinaison") {
        bool nul = false;
        const uint32_t categorie = evenement_existe(t) ? cpt::lire_entier(base, t->occurrence, K_CATEGORIE(), &nul)
                                                                     : cpt::entier_ancien(base, t->occurrence, K_CATEGORIE(), &nul);
        if (nul || categorie != CATEGORIE_COPIE_SOURCE || !lien_ou_ancien(base, t->occurrence, K_TABLE(), &table)) return;
    } else if (nom == "table") {
        table = *t->occurrence;
    } else {
        return;
    }
    if (!schema_de_table(base, &table, &schema)) return;
    /* An update pass reads each schema's category once; a notification reads it as it stands. */
    const bool maj = (t->evenement & BD_TRIG_MAJ) != 0;
    if ((maj ? schema_categorie_passe(base, &schema) : cpt::lire_entier(base, &schema, S_CATEGORIE())) != CATEGORIE_SUPERVIEW)
        return;
    schema_listes_oublier(base, &schema, !maj);
}

uint32_t g_generation = 0;

}  // namespace

uint32_t superview_tables_collecter(bd_base* base, const ii* schema, std::vector<superview_ligne>* cote)
{
    cote->clear();
    ii maitre{};
    uint32_t nb_maitres = 0;
    for (const ii& t : liste(base, schema, S_TABLES()))
        if (cpt::lire_entier(base, &t, T_MAITRESSE())) {
            maitre = t;
            ++nb_maitres;
        }
    if (nb_maitres != 1) return 0;
    marche w{base, cote, {}, {}};
    noter(w, maitre.objet, 0, 1);
    visiter(w, maitre, nullptr, 0, true);
    return uint32_t(cote->size());
}

std::unique_ptr<std::vector<superview_ligne>> superview_tables_get(bd_base* base, const ii* schema)
{
    if (!base || !schema || !cpt::existe(base, schema) || cpt::lire_entier(base, schema, S_CATEGORIE()) != CATEGORIE_SUPERVIEW)
        return nullptr;
    auto v = std::make_unique<std::vector<superview_ligne>>();
    if (!superview_tables_collecter(base, schema, v.get())) return nullptr;
    return v;
}

const std::vector<superview_ligne>* bx::fen_superview_tables(const fen_repres* f)
{
    if (!f || !f->base) return nullptr;
    liste_fen& l = listes()[f->handle];
    if (!l.faite) {
        l.lignes = superview_tables_get(f->base, &f->repres);
        l.faite = true;
    }
    return l.lignes.get();
}

void bx::superview_liste_liberer(const fen_repres* f)
{
    if (f) listes().erase(f->handle);
}

void bx::superview_triggers_enregistrer()
{
    if (g_generation == comportement_generation()) return;
    g_generation = comportement_generation();
    /* A new run: lists built in the last one name its occurrences. */
    listes().clear();
    cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_superview, {}, {"table.est_maitresse", "direction.conn_max"});
    cpt::trig_enregistrer(0xA083, &trig_superview, {"table", "direction", "combinaison"});
    cpt::trig_enregistrer(0x5008 | BD_TRIG_SANS_VALEUR, &trig_superview, {}, {"table.est_maitresse", "direction.conn_max"});
    cpt::trig_enregistrer(0xA003, &trig_superview, {"table", "direction", "combinaison"});
}
