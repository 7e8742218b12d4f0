/*
** modeller/modelfile/schema_choisir.cpp  --  the project or schema chooser, schema titles and sub-trees
**
** The chooser lists, for one database or every open one, each project and
** under it each schema tree of ours (a root schema that is a loaded chunk,
** then its sub-schemas depth first), as the caller's filter keeps them; a
** "New File" entry may lead.  The selection dialog shows the labels; the
** answer names the entry's database and occurrence.
**
** Interface (schema_op.h):  schemas_filtre, schema_choisir_dlg, schemas_sous_collecter,
**                           schema_titre_get, occ_projet_libelle
*/
#include "modeller/modelfile/schema_op.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/vec.h"

#include <cstring>
#include <strings.h>

namespace {

// The chooser flattens projects and schemas into a vector of entries, each with its database,
// occurrence and finished label, then hands the general selection dialog rows that hold little
// more than an index into that vector. A column callback turns the index back into a label through
// g_entrees, and the chosen index leads back to the entry for the answer. Labels are built while
// the entry's database is the current one. The title and sub-tree functions keep no state and can
// be called without the chooser.
contexte_module* ctx() { return qor_ctx(); }

const cpt::ref_comp SCHEMA{"repres_velq"}, PROJET{"projet"};
const cpt::ref_attr SO{"repres_velq", "les_repres_velq_so"}, SU{"repres_velq", "le_repres_velq_su"},
    DIAGRAMMES{"repres_velq", "les_diagramme"}, LE_PROJET{"repres_velq", "le_projet"},
    REPRESENTS{"projet", "les_represent"}, ROLE{"represent", "le_role"},
    FORMALISME{"represent", "formalisme_vq"}, PROJET_NOM{"projet", "nom"};

constexpr uint32_t LISTE_PRODUIT = 21002, ENTREE_FORMALISME = 3, LISTE_TITRES = 9300, ENTREE_TITRE_CHEMIN = 1,
                   LISTE_NOMS = 8650, ENTREE_LIBELLE_PROJET = 1;
constexpr int32_t CHAINE_PARTAGE = 501, CHAINE_VERROU_AUTRE = 505, CHAINE_VERROU_MOI = 506;
constexpr uint32_t NON_CONFIRME = 0x80000000u;
constexpr size_t CHEMIN_MAX = 120;

// The match is on the exact concept pointer. The test on c keeps an unresolved concept from
// matching an occurrence that has none either.
bool comp_est(bd_base* base, const ii* occ, const meta_comp* c)
{
    return occ && !ii_est_nul(occ) && c && ii_to_pmcomp(base, occ->objet) == c;
}

// The links are copied and the enumeration closed before returning, so callers can nest walks
// without keeping one open.
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* lien)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, occ, lien, &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

/* One entry of the chooser. */
struct entree {
    // Null only for the "New File" entry, which is how the answer recognises it.
    bd_base* base;
    ii occ;
    std::string libelle;
};
// The row as the list sees it; the column finds indice by its offset in this struct.
struct ligne {
    db_objet objet;
    uint32_t indice;
};
/* The chooser is modal: its column reads the labels of the one open. */
const std::vector<entree>* g_entrees = nullptr;

// valeur points at the indice of a row, copied bytewise so that its alignment does not matter. An
// index out of range, or no open chooser, gives an empty text.
int libelle_texte(contexte_module* c, char* sortie, const void* valeur)
{
    uint32_t i = 0;
    std::memcpy(&i, valeur, sizeof i);
    const std::string t = g_entrees && i < g_entrees->size() ? (*g_entrees)[i].libelle : std::string();
    str_ncpy(c, sortie, t.c_str(), STR_TAILLE_VALEUR);
    return 1;
}

// Turns the functions that fill a caller's buffer into a string; a label is cut to what fits in
// 512 bytes.
std::string tampon_texte(void (*f)(char*, size_t, bd_base*, const ii*), bd_base* base, const ii* occ)
{
    char t[512] = "";
    f(t, sizeof t, base, occ);
    return t;
}

/* A representation of ours: its formalism is the product's (a model made
** before the formalism was recorded holds none, and is ours too). */
bool formalisme_qor(bd_base* base, const ii* represent)
{
    bool nul = false;
    const std::string f = cpt::lire_texte(base, represent, FORMALISME(), &nul);
    return nul || strcasecmp(f.c_str(), shell::liste(LISTE_PRODUIT, ENTREE_FORMALISME).c_str()) == 0;
}

}  // namespace

// Keeps schemas only. As the chooser asks about "New File" with a null base, this filter also
// refuses that entry.
int schemas_filtre(bd_base* base, const ii* occ, void*)
{
    if (!base) return 0;
    return comp_est(base, occ, SCHEMA()) ? 1 : 0;
}

// Uses an explicit stack instead of recursion, and the given schema comes first. If A holds B and
// C, and B holds D, then C and B are pushed, B is popped and pushes D, and the result is A, B, D,
// C. The schema pointer must not be null.
std::vector<ii> schemas_sous_collecter(bd_base* base, const ii* schema)
{
    std::vector<ii> resultat;
    std::vector<ii> pile{*schema};
    while (!pile.empty()) {
        ii s = pile.back();
        pile.pop_back();
        resultat.push_back(s);
        /* A damaged model could loop its super links: a schema comes once. */
        if (resultat.size() > 100000) break;
        std::vector<ii> sous = membres(base, &s, SO());
        /* Pushed in reverse so that the first sub-schema comes out first. */
        for (auto it = sous.rbegin(); it != sous.rend(); ++it) pile.push_back(*it);
    }
    return resultat;
}

// The buffer is emptied first, so a null base or project leaves a valid empty text; with a size of
// 0 nothing is written.
void occ_projet_libelle(char* tampon, size_t taille, bd_base* base, const ii* projet)
{
    if (!taille) return;
    tampon[0] = 0;
    if (!base || ii_est_nul(projet)) return;
    contexte_module* c = ctx();
    const bool chunk = bdut_is_chunk(base, projet) != 0;
    // A project that is not a chunk is given the number 0.
    uint32_t numero = chunk ? bd_get_no_projet(base, projet) : 0;
    const std::string etat = base->partage ? shell::chaine(CHAINE_PARTAGE) : std::string();
    std::string verrou;
    if (chunk && base->partage) {
        const uint32_t v = bd_get_chunk_locker(base, projet, nullptr);
        // 1 means the lock is ours and another non-zero value that someone else holds it; 0 leaves
        // the lock text empty.
        if (v == 1) verrou = shell::chaine(CHAINE_VERROU_MOI);
        else if (v) verrou = shell::chaine(CHAINE_VERROU_AUTRE);
    }
    /* The format takes the name as a value record (its "^1"). */
    bd_valeur nom{};
    bdut_consulter(base, projet, PROJET_NOM(), &nom);
    // Releases what the name value holds, and only on leaving, because the format still reads it
    // below.
    a_la_sortie lacher([&] { bd_mem_incr_decr(c, &nom, 0); });
    const std::string format = shell::liste(LISTE_NOMS, ENTREE_LIBELLE_PROJET);
    const std::string t = str_fmt_texte(c, format.c_str(), &numero, &nom, etat.c_str(), verrou.c_str());
    str_ncpy(c, tampon, t.c_str(), taille);
}

// The title comes from the first diagram, or failing that from the project's label; the path is
// then added if there is one. If neither source gives a text and there is no path, the result is
// empty.
void schema_titre_get(char* tampon, size_t taille, bd_base* base, const ii* schema)
{
    if (!taille) return;
    tampon[0] = 0;
    if (!base || ii_est_nul(schema)) return;
    contexte_module* c = ctx();
    char chemin[CHEMIN_MAX + 1] = "";
    schema_chemin_texte(base, schema, chemin, sizeof chemin);
    std::vector<ii> diagrammes = membres(base, schema, DIAGRAMMES());
    char titre[512] = "";
    if (!diagrammes.empty()) {
        // The title builder receives no database and works on the current one, so the schema's is
        // made current for the call and the former one restored afterwards.
        bd_base* avant = data_base_switch(base);
        a_la_sortie remettre([&] { data_base_switch(avant); });
        fen_titre_construire(titre, sizeof titre, &diagrammes.front(), 1);
    }
    /* A schema without an open window is titled by its project's label. */
    if (!titre[0]) {
        ii projet{};
        if (cpt::lien(base, schema, LE_PROJET(), &projet)) occ_projet_libelle(titre, sizeof titre, base, &projet);
    }
    std::string t = titre;
    if (chemin[0]) t = str_fmt_texte(c, shell::liste(LISTE_TITRES, ENTREE_TITRE_CHEMIN).c_str(), titre, chemin);
    str_ncpy(c, tampon, t.c_str(), taille);
}

// Returns 0 when the dialog is not confirmed, otherwise 1. The outputs are written only for a
// valid chosen row, and either may be null. A null filter keeps everything; a non-zero mode also
// lists projects that are not loaded and uses the projects title.
int schema_choisir_dlg(fenetre parent, bd_base** base_sortie, ii* sortie, bd_base* base, const ii* courant,
                       schema_choix_filtre filtre, int mode, void* donnees)
{
    (void)parent;
    contexte_module* c = ctx();
    std::vector<entree> entrees;
    int32_t preselection = -1;
    bool projets = false, schemas = false;
    const bool sans_courant = !courant || ii_est_nul(courant);
    // A call with a null base and occurrence asks the filter whether "New File" is offered, so a
    // filter must accept both as null.
    if (filtre && filtre(nullptr, nullptr, donnees)) {
        entrees.push_back({nullptr, ii{}, shell::liste(SCHEMA_OP_LISTE, SOP_NOUVEAU_FICHIER)});
        if (sans_courant) preselection = 0;
    }
    auto garder = [&](bd_base* b, const ii& o) { return !filtre || filtre(b, &o, donnees); };
    auto ajouter = [&](bd_base* b, const ii& o, std::string libelle) {
        // Taken before the push, so the size is the index the entry will get: after "New File" at
        // 0, the first project is 1. The first match is kept.
        if (!sans_courant && courant->objet == o.objet && preselection < 0) preselection = int32_t(entrees.size());
        entrees.push_back({b, o, std::move(libelle)});
    };
    std::vector<bd_base*> bases;
    if (base) bases.push_back(base);
    else
        for (uint32_t i = 0, n = data_base_nb(c); i < n; ++i)
            if (bd_base* b = data_base_de(c, i)) bases.push_back(b);
    {
        // The loop changes the current database; the guard restores it even if a filter or a label
        // raises an error.
        bd_base* avant = data_base_courante(c);
        a_la_sortie remettre([&] { data_base_switch(avant); });
        for (bd_base* b : bases) {
            data_base_switch(b);
            // Projects are gathered first so that the filter and the labels run after the
            // enumeration is closed.
            std::vector<ii> liste_projets;
            {
                ii p{};
                ii_enum e;
                ii_enum_debut(b, &e, II_ENUM_COMP, nullptr, PROJET(), &p);
                while (ii_enum_suivant(&e)) liste_projets.push_back(p);
                ii_enum_fin(&e);
            }
            for (const ii& p : liste_projets) {
                const bool charge = bdut_is_chunk(b, &p) != 0;
                if (!mode && !charge) continue;
                // A refused project is only left out itself; its schemas are still examined, which
                // is how a filter can list schemas alone.
                if (garder(b, p)) {
                    ajouter(b, p, tampon_texte(&occ_projet_libelle, b, &p));
                    projets = true;
                }
                // Even when mode lists an unloaded project, its schemas are not searched.
                if (!charge) continue;
                for (const ii& r : membres(b, &p, REPRESENTS())) {
                    ii racine{};
                    if (!bdut_join(b, &r, ROLE(), &racine) || !comp_est(b, &racine, SCHEMA())) continue;
                    // A tree starts only at a schema without a super schema that is a loaded
                    // chunk; sub-schemas are reached from it, so they are not listed a second time
                    // as roots.
                    if (!formalisme_qor(b, &r) || !cpt::est_nul(b, &racine, SU()) || !bdut_is_chunk(b, &racine)) continue;
                    for (const ii& s : schemas_sous_collecter(b, &racine)) {
                        // Each schema is filtered on its own: refusing a parent does not hide its
                        // sub-schemas.
                        if (!garder(b, s)) continue;
                        ajouter(b, s, tampon_texte(&schema_titre_get, b, &s));
                        schemas = true;
                    }
                }
            }
        }
    }
    hmem lignes = vec_allouer(c, nullptr, 0, sizeof(ligne), 16, 4);
    a_la_sortie liberer([&] { vec_liberer(c, lignes); });
    // Rows follow the order of the entries, so row number and entry index are the same.
    for (uint32_t i = 0; i < entrees.size(); ++i) {
        const ligne l{entrees[i].occ.objet, i};
        vec_inserer(c, lignes, -1, &l);
    }
    const occ_colonne_def colonne[1] = {
        {0, nullptr, bd_pmtype_from_nom(c, "UINT"), 1, 0, &libelle_texte, nullptr, uint32_t(offsetof(ligne, indice))},
    };
    occ_liste_descripteur d{};
    // The descriptor takes a single database, so the current one stands in when all are listed.
    d.base = base ? base : data_base_courante(c);
    d.flags = OCC_LISTE_FIXES | OCC_LISTE_BRUT | (preselection >= 0 ? uint32_t(OCC_LISTE_PRESELECT) : 0u);
    d.fixes = lignes;
    d.ligne_preselection = preselection;
    d.colonnes = colonne;
    d.nb_colonnes = 1;
    selection_options o{};
    // With SEL_INDICES the answer is a row number, used below as an index into entrees.
    o.flags = SEL_UN | SEL_INDICES;
    int32_t titre = SCHEMA_CHOIX_TITRE_SCHEMAS;
    // Only projects found gives the projects title, both kinds the combined one; the schemas title
    // remains for schemas alone and for a list with neither.
    if (mode || (projets && !schemas)) titre = SCHEMA_CHOIX_TITRE_PROJETS;
    else if (projets && schemas) titre = SCHEMA_CHOIX_TITRE_TOUS;
    o.titre = uint32_t(titre);
    int32_t choisi = -1;
    // The former pointer is kept so that a chooser opened over another gives it back its labels,
    // and so that g_entrees does not outlive the local vector.
    const std::vector<entree>* precedent = g_entrees;
    g_entrees = &entrees;
    uint32_t reponse = 0;
    {
        a_la_sortie remettre([&] { g_entrees = precedent; });
        reponse = selection_dlg(&choisi, &o, &d);
    }
    if (reponse == NON_CONFIRME) return 0;
    if (reponse == 1 && choisi >= 0 && size_t(choisi) < entrees.size()) {
        const entree& x = entrees[size_t(choisi)];
        if (base_sortie) *base_sortie = x.base;
        if (sortie) {
            *sortie = x.occ;
            // "New File" is answered by a null database and an occurrence flagged II_NUL, which
            // ii_est_nul recognises.
            if (!x.base) {
                *sortie = ii{};
                sortie->flags |= II_NUL;
            }
        }
    }
    return 1;
}
