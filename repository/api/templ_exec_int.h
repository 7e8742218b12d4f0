/*
** repository/api/templ_exec_int.h  --  private to template runs (templ_exec*.cpp)
**
** A run evaluates declarations into results: blocks of the expression
** format whose items may also be whole other results (kind 0), so that a
** long text is linked, not copied, at every level it goes through.  A result
** is owned by whoever holds it, or shared (a parsed expression, or a
** variable of an outer frame) and then never freed by its reader.  Blocks
** linked by kind-0 items are counted references: a shared result copied
** into another takes one more reference to each block it links.
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/api/repi.h"
#include "repository/api/templ_int.h"

#include <memory>
#include <string>
#include <vector>

/* The tag of a run's result blocks. */
constexpr uint32_t TEMPL_TAG_RESULTAT = tag4("TPLR");

/* A result: the handle of an expression-format block, 0 for nothing. */
struct templ_resultat {
    hmem h = 0;
    bool partage = true;
    bool vide() const { return h == 0; }
};

struct templ_exec_ctx;

/* A result under construction: items and text, then one block.  A
** declaration evaluated into a builder appends its text there instead of
** making a block of its own that the next level copies and frees. */
struct templ_constructeur {
    std::vector<templ_item> items;
    std::string texte;
    /* Counts every append that added something: a declaration evaluated into
    ** the builder produced text exactly when the count moved. */
    size_t nb_ajouts = 0;
    bool vide() const { return items.empty() && texte.empty(); }
    /* Appends a result; an owned one is consumed (linked when large, else copied and freed). */
    void inserer(templ_exec_ctx& x, templ_resultat r);
    void inserer_texte(templ_exec_ctx& x, std::string_view t);
    /* A margin, line break or column item, where the text stands: a builder
    ** whose block would hold more items than it can count goes on behind a link. */
    void inserer_mise_en_page(templ_exec_ctx& x, templ_item it);
    /* Appends what builder `b` holds, taking over its links, and empties it:
    ** linked as one block when large, as an owned result would be. */
    void absorber(templ_exec_ctx& x, templ_constructeur& b);
    /* The block, owned; nothing when there is neither item nor text. */
    templ_resultat finir(templ_exec_ctx& x);
    void vider()
    {
        items.clear();
        texte.clear();
        nb_ajouts = 0;
    }
};

/* The variables $0; to $9; of one level. */
struct templ_cadre {
    templ_resultat vars[10];
};

/* One run of templ_exec. */
struct templ_exec_ctx {
    contexte_module* ctx = nullptr;
    bd_base* db = nullptr;
    templ_contexte* templ = nullptr;
    repi* interface = nullptr;
    es_flux* sortie = nullptr;
    mbd* ensemble = nullptr;
    void* user = nullptr;
    std::vector<templ_cadre> cadres;
    str_dyn valeur = 0;              /* the user functions' output */
    int32_t tabulation = 0;
    int32_t marge = 0;
    int32_t colonne = 0;
    int32_t profondeur = 0;          /* declarations being evaluated, one inside another */
    /* Every result block the run made, freed or not: an error that ends the
    ** run frees those still alive.  A freed handle never names a live block
    ** again (its generation moved on), so freeing does not look the list up. */
    std::vector<hmem> blocs;
    size_t blocs_compactes = 0;      /* the list's length after its last clean-up */
    /* Builders lent to the levels being evaluated (templ_pret): a run of
    ** thousands of levels reuses their buffers instead of allocating its own. */
    std::vector<std::unique_ptr<templ_constructeur>> constructeurs;
    size_t constructeurs_pris = 0;
};

/* An empty builder of the run for the scope of one level, given back empty. */
struct templ_pret {
    templ_exec_ctx& x;
    templ_constructeur& c;
    explicit templ_pret(templ_exec_ctx& ex) : x(ex), c(prendre(ex)) {}
    ~templ_pret()
    {
        c.vider();
        --x.constructeurs_pris;
    }
    templ_pret(const templ_pret&) = delete;
    templ_pret& operator=(const templ_pret&) = delete;

private:
    static templ_constructeur& prendre(templ_exec_ctx& ex)
    {
        if (ex.constructeurs_pris == ex.constructeurs.size())
            ex.constructeurs.push_back(std::make_unique<templ_constructeur>());
        return *ex.constructeurs[ex.constructeurs_pris++];
    }
};

/* ---- results (templ_resultat.cpp) ---- */

templ_resultat templ_res_texte(templ_exec_ctx& x, std::string_view texte);
/* A joined with B (both consumed when owned). */
templ_resultat templ_res_joindre(templ_exec_ctx& x, templ_resultat a, templ_resultat b);
void templ_res_liberer(templ_exec_ctx& x, templ_resultat& r);
/* The view of a result's block (empty for nothing). */
templ_expr_vue templ_res_vue(templ_exec_ctx& x, const templ_resultat& r);
/* The text with every linked result's text in place, layout items dropped. */
std::string templ_res_texte_complet(templ_exec_ctx& x, const templ_resultat& r);

/* ---- evaluation (templ_exec_eval.cpp, templ_exec_expr.cpp) ---- */

/* A declaration for an occurrence. */
templ_resultat templ_executer(templ_exec_ctx& x, mbd_rec decl, ii* occ);
/* The same appended to `c`: true when it produced text.  The builder then
** holds what inserting templ_executer's result would have put there. */
bool templ_executer_dans(templ_exec_ctx& x, mbd_rec decl, ii* occ, templ_constructeur& c);
/* An expression for an occurrence, with the current value when given. */
templ_resultat templ_evaluer(templ_exec_ctx& x, hmem expr, ii* occ, const std::string* valeur);
/* The same appended to `c`. */
void templ_evaluer_dans(templ_exec_ctx& x, hmem expr, ii* occ, const std::string* valeur, templ_constructeur& c);

/* The domain steps: the expression a domain selects. */
struct templ_choix {
    bool choisi = false;
    hmem expr = 0;
};
/* For a value record, or (null) the text of a user function. */
templ_choix templ_domaine_valeur(templ_exec_ctx& x, const templ_decl& d, const bd_valeur* v, const std::string& texte);
/* For a result (CONN pieces, TEMPL and COND bodies): the selection replaces it. */
templ_resultat templ_domaine_texte(templ_exec_ctx& x, const templ_decl& d, templ_resultat r, ii* occ);
/* QUOTE, DQUOTE, UPPER, LOWER on a result without items. */
templ_resultat templ_casse_guillemets(templ_exec_ctx& x, const templ_decl& d, templ_resultat r);

/* ---- output (templ_exec_ecrire.cpp) ---- */

/* Writes a result with margins, line breaks and columns; margin and column start at 0. */
void templ_ecrire(templ_exec_ctx& x, es_flux* flux, const templ_resultat& r);

/* ---- FILE (templ_exec_fichier.cpp) ---- */

/* Writes the result into the file its FILE text names; the file's name as the result. */
templ_resultat templ_fichier(templ_exec_ctx& x, mbd_rec rec, const templ_decl& d, templ_resultat r, ii* occ);

/* ---- errors (templ_exec.cpp) ---- */

/* Raises a run's error with its message of list 1830 (declaration name, detail). */
[[noreturn]] void templ_exec_erreur(templ_exec_ctx& x, int32_t code, const char* nom, const char* detail);
constexpr uint32_t TEMPL_LISTE_EXEC = 1830;
