/*
** modeller/screens/pages/titres.cpp  --  the window titles of the object screens
**
** A page's window names what its screen shows.  For a schema drawn as a
** diagram: the diagram window's title, the schema's path under its root and
** the page's title; for anything else: the label of the project it belongs
** to and the page's title.  In a shared repository the lock marker of the
** chunk the label comes from tells whether we or someone else hold it.
** Titles are made again after each page creation and refresh, when a
** schema's description changes and when a chunk's lock changes.
**
** Interface (pages_schema.h):  ecran_titre_maj, ecrans_titre_maj, titre_occ_get, titre_formater;
**                               ecran_titres_maj (voisins.h), the shell's hook
*/
#include "modeller/screens/pages/pages_int.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/shell/voisins.h"

#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

using namespace psch;

namespace {

constexpr size_t TITRE_MAX = 241;
enum : uint32_t { CHAINE_VERROU_AUTRE = 505, CHAINE_VERROU = 506, LISTE_LIBELLES_CIBLE = 21830 };
constexpr int32_t PAGE_BASE_DE_DONNEES = 11611;
constexpr uint32_t CIBLE_COLLECTION = 55;

/* Pages whose window names the occurrence of the table they keep, not the primary one. */
bool page_a_table_gardee(int32_t no)
{
    for (int32_t p : {11152, 11202, 11501, 11511, 11520, 11530})
        if (p == no) return true;
    return false;
}

bool est_diagramme(bd_base* b, const ii& occ)
{
    if (ii_est_nul(&occ) || comp_de(b, occ) != C("repres_velq")) return false;
    return entier(b, occ, A("repres_velq", "est_diagramme")) != 0;
}

std::string marque_verrou(bd_base* b, const ii& occ)
{
    if (!b->partage || ii_est_nul(&occ) || !bdut_is_chunk(b, &occ)) return {};
    uint32_t qui = bd_get_chunk_locker(b, &occ, nullptr);
    std::string m = qui == 1 ? shell::chaine(CHAINE_VERROU) : qui != 0 ? shell::chaine(CHAINE_VERROU_AUTRE) : "";
    return texte_couper(m, 5);
}

std::string titre_page(fenetre f, bd_base* b, const ii& occ)
{
    if (page_no_ress_get(f) == PAGE_BASE_DE_DONNEES && !ii_est_nul(&occ)) {
        ii sgbd{};
        if (suivre(b, occ, A("repres_velq", "le_sgbd"), &sgbd) && entier(b, sgbd, A("sgbd", "id")) == CIBLE_COLLECTION)
            return shell::liste(LISTE_LIBELLES_CIBLE, 0);
    }
    char t[TITRE_MAX] = "";
    page_titre_copier(f, t, sizeof t);
    return t;
}

}  // namespace

std::string titre_formater(bool diagramme, bool sous_schema, const char* libelle, const char* verrou,
                           const char* page, const char* chemin)
{
    const char* modele = !diagramme ? "%0%1%2" : sous_schema ? "%0 %3 - %1%2" : "%0 %1%2";
    std::string t = str_fmt_texte(ctx(), modele, libelle, verrou, page, chemin);
    /* Without a diagram window there is nothing before the blank that follows it. */
    t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
    return texte_couper(t, TITRE_MAX - 1);
}

bool titre_occ_get(fenetre f, ii* occ)
{
    *occ = ii_de_objet(0);
    const meta_page* p = nullptr;
    hmem h = page_ecran(f, &p);
    if (!h || !p) return false;
    ecran_tenu s(h);
    const meta_table* tp = ecran_table_primaire(s->ecran);
    if (!tp || !tp->pmcomp || tp->pmcomp == C("projet")) return false;
    bd_base* b = s->base;
    ii prim{};
    if (page_a_table_gardee(int32_t(p->no_ressource))) {
        const meta_table* t = table_gardee(f);
        return t && table_occ_unique(s.get(), t, occ);
    }
    if (!table_occ_unique(s.get(), tp, &prim)) return false;
    if (tp->pmcomp == C("repres_velq")) *occ = prim;
    else if (tp->pmcomp == C("represent")) suivre(b, prim, A("represent", "le_role"), occ);
    else suivre(b, prim, lien_schema(tp->pmcomp), occ);
    return !ii_est_nul(occ);
}

void ecran_titre_maj(fenetre f)
{
    if (!page_no_ress_get(f)) return;
    hmem h = page_ecran(f);
    if (!h) return;
    ecran_tenu s(h);
    bd_base* b = s->base;
    if (!b) return;
    base_courante_garde g(b);
    const meta_table* tp = ecran_table_primaire(s->ecran);
    if (!tp || tp->pmcomp == C("projet")) return;
    ii prim{}, occ{};
    table_occ_unique(s.get(), tp, &prim);
    titre_occ_get(f, &occ);
    std::string libelle, verrou, chemin;
    const bool diagramme = est_diagramme(b, occ);
    bool sous_schema = false;
    if (!diagramme) {
        ii etiquette = prim, etoile{};
        if (tp->pmcomp && tp->pmcomp->pmetoile && suivre(b, prim, tp->pmcomp->pmetoile, &etoile)) etiquette = etoile;
        if (!ii_est_nul(&etiquette)) {
            ii projet{};
            bd_get_ii_projet_from_ii(b, &projet, &etiquette);
            char t[TITRE_MAX] = "";
            if (!ii_est_nul(&projet)) projet_libelle_get(t, int(sizeof t), &projet, 0);
            libelle = t;
            verrou = marque_verrou(b, etiquette);
        }
    } else {
        ii haut{};
        sous_schema = suivre(b, occ, A("repres_velq", "le_repres_velq_su"), &haut);
        char t[TITRE_MAX] = "";
        if (sous_schema) {
            schema_chemin_texte(b, &occ, t, sizeof t);
            chemin = t;
        }
        ii r = racine(b, occ);
        if (bdut_is_chunk(b, &r))
            for (const ii& diag : ii_membres(b, &r, A("repres_velq", "les_diagramme"))) {
                t[0] = 0;
                fen_titre_construire(t, sizeof t, &diag, 0);
                libelle = t;
                break;
            }
        verrou = marque_verrou(b, r);
    }
    std::string titre = titre_formater(diagramme, sous_schema, libelle.c_str(), verrou.c_str(),
                                       titre_page(f, b, occ).c_str(), chemin.c_str());
    fen_set_titre(f, titre.c_str());
}

void ecrans_titre_maj(const ii* schema)
{
    bd_base* courante = data_base_courante(ctx());
    for (const page_vue& p : pages_ouvertes()) {
        if (p.s->base != courante) continue;
        const meta_table* tp = ecran_table_primaire(p.s->ecran);
        if (!tp || tetat(p.s, tp)->nb != 1) continue;
        ii occ{};
        if (titre_occ_get(p.f, &occ) && schema && meme(occ, *schema)) ecran_titre_maj(p.f);
    }
}

/* The shell's hook: a schema's description changed (its pages), a chunk's lock
** changed or a page was made or refreshed (null: every page of the database). */
void ecran_titres_maj(bd_base* base, const ii* occ)
{
    if (occ && !ii_est_nul(occ) && comp_de(base, *occ) == C("repres_velq") && !bdut_is_chunk(base, occ)) {
        ecrans_titre_maj(occ);
        return;
    }
    for (const page_vue& p : pages_ouvertes())
        if (p.s->base == base) ecran_titre_maj(p.f);
}
