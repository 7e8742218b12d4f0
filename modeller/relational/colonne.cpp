/*
** modeller/relational/colonne.cpp  --  the column concept: defaults, flags, nullability, common items
**
** A new column gets its defaults (category, flags, order, a unique name);
** after every change its naming flags, nullability, identity, SuperView
** alias and common item are brought back in step.  Each rule writes only a
** value that differs, so that the trigger passes of a transaction end.
**
** Interface (relationnel.h):  zoq_obj_colonne, schema_option_lire, colonne_nom_derive,
**     fk_fusion_en_cours, transfert_import_en_cours
*/
#include "modeller/relational/edition_int.h"
#include "modeller/relational/presentation/presentation.h"
#include "modeller/commands/commandes.h"
#include "modeller/diagram/forms/formes_rapides.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/physique/physique.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/workmodes/newera/pages/svw_pages.h"

#include "repository/api/ii_membres.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <vector>

uint32_t fk_fusion_en_cours = 0;
uint32_t transfert_import_en_cours = 0;

/* Trigger passes begun since the program started: a trigger that sums over
** many occurrences does it once per pass and compares this number. */
uint64_t passes::compte = 0;

namespace {

/* The pass number at the start of the transaction whose passes run. */
uint64_t g_transaction = 0;

/* Destructions begun and ended through the trap since the program started,
** and the handler before ours.  The trap is registered with the hooks that
** count the passes and removed with them. */
uint64_t g_destructions = 0;
bd_trap_proc g_detruire_suivant = nullptr;

void trap_detruire(bd_base* base, const ii* occ)
{
    ++g_destructions;
    reinterpret_cast<bd_trap_detruire>(g_detruire_suivant)(base, occ);
    ++g_destructions;
}

/* The occurrence evenement_existe last found, in which pass, and after how
** many followed destructions. */
struct {
    passe_derniere vu;
    uint64_t destructions = 0;
} g_existe;

}  // namespace

namespace {

/* destructions_suivies once the passes are known to be counted. */
uint64_t destructions_comptees(const bd_base* base)
{
    if (bd_trap_courant(base->ctx, BD_TRAP_DETRUIRE) != bd_trap_fn(&trap_detruire)) return 0;
    /* The store's count too: removing a link or clearing a collection lets
    ** occurrences go without the trap.  One more, so that a followed count
    ** is never 0. */
    return g_destructions + db_destructions + 1;
}

}  // namespace

uint64_t destructions_suivies(const bd_base* base) { return passe_numero() ? destructions_comptees(base) : 0; }

bool evenement_existe(const trig_appel* t)
{
    bd_base* base = t->base;
    const ii* occ = t->occurrence;
    /* Seen in this pass: the passes are counted. */
    if (!ii_est_nul(occ) && passe_deja_vu(g_existe.vu, base, occ->objet) &&
        g_existe.destructions == destructions_comptees(base))
        return true;
    const uint64_t n = destructions_suivies(base);
    g_existe.vu.passe = 0;
    if (!cpt::existe(base, occ)) return false;
    if (n) {
        g_existe.vu = passe_derniere{passe_numero(), base, occ->objet};
        g_existe.destructions = n;
    }
    return true;
}

void passes::transaction_debut()
{
    ++compte;
    g_transaction = compte;
    colonnes_fin_transaction_debut();
}

void passes::transaction_passe()
{
    ++compte;
    colonnes_fin_transaction_passe();
}

namespace {

cpt::ref_comp COLONNE{"colonne"}, COMB_COLN{"comb_coln"}, COMBINAISON{"combinaison"}, DIRECTION{"direction"},
    ITEM_COMMUN{"item_commun"}, VAL_CAR{"val_car_cplt"}, SVW_COLEXT{"svw_colext"},
    REPRES{"repres_velq"}, TABLE{"table"};
cpt::ref_attr C_NOM{"colonne", "nom"}, C_NOM_CODE{"colonne", "nom_code"},
    C_NOM_CALC{"colonne", "nom_calcule"}, C_NOMC_CALC{"colonne", "nomc_calcule"}, C_ALIAS_CALC{"colonne", "alias_calcule"},
    C_CATEGORIE{"colonne", "categorie"}, C_SEQUENCE{"colonne", "sequence"}, C_NULL{"colonne", "null_poss"},
    C_IDENTITE{"colonne", "identite"}, C_TEMP{"colonne", "est_temporaire"}, C_DERIV_FN{"colonne", "est_deriv_fn"},
    C_DERIV_CPY{"colonne", "est_deriv_cpy"}, C_SVW_ALIAS{"colonne", "svw_alias"},
    C_SVW_CALC{"colonne", "svw_alias_calcule"}, C_TABLE{"colonne", "le_table"}, C_ITEM{"colonne", "le_item_commun"},
    C_TAB_PART{"colonne", "le_tab_part"}, C_SEQ_PART{"colonne", "sequence_part"}, C_COLEXT{"colonne", "le_svw_colext"},
    C_SCHEMA{"colonne", "le_repres_velq"}, C_MEMBRES{"colonne", "les_comb_coln"};
cpt::ref_attr T_COLONNES{"table", "les_colonne"}, T_COL_PART{"table", "les_col_part"}, T_VUE{"table", "est_vue"},
    T_SCHEMA{"table", "le_repres_velq"};
cpt::ref_attr M_COLONNE{"comb_coln", "le_colonne"}, M_CLE{"comb_coln", "le_combinaison"},
    K_NUMERO{"combinaison", "no_cle"},
    K_GENRE{"combinaison", "categorie"}, K_MEMBRES{"combinaison", "les_comb_coln"},
    D_CLES{"direction", "les_combinaison"}, DOM_NULL{"domaine", "s_null_poss"}, DOM_IDENTITE{"domaine", "s_identite"};
cpt::ref_attr S_CATEGORIE{"repres_velq", "s_categorie"}, S_OPTION{"repres_velq", "s_opt_itc_col"},
    S_PROJET{"repres_velq", "le_projet"}, P_ITEMS{"projet", "les_item_commun"};
cpt::ref_attr I_NOM{"item_commun", "nom"}, I_LONGUEUR{"item_commun", "longueur"},
    I_DECIMALES{"item_commun", "nb_decimale"}, I_RESPONSABLE{"item_commun", "responsable"},
    I_DOMAINE{"item_commun", "le_domaine"}, I_PROJET{"item_commun", "le_projet"},
    I_VALEURS{"item_commun", "les_val_car_cplt"};
cpt::ref_attr V_CARACTER{"val_car_cplt", "le_caracter_cplt"}, V_VALEUR{"val_car_cplt", "valeur"},
    V_CHOIX{"val_car_cplt", "le_choix"}, V_PROJET{"val_car_cplt", "le_projet"};
cpt::ref_attr X_SCHEMA{"svw_colext", "le_repres_velq"}, X_COLONNE{"svw_colext", "le_colonne"};

bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bool nul = false;
    uint32_t v = cpt::lire_entier(base, occ, a, &nul);
    return !nul && v != 0;
}

bool copier(bd_base* base, const ii* source, const meta_attr* de, const ii* cible, const meta_attr* vers)
{
    bd_valeur v = ed::lire(base, source, de);
    return cpt::ecrire(base, cible, vers, &v);
}

/* The concept an event concerns: the attribute's owner, else the chain's. */
const meta_comp* concept_de(const trig_appel* t)
{
    return t->attribut ? t->attribut->pmcomp : t->comp;
}

/* ---- the null rule ---- */

bool dans_primaire(bd_base* base, const ii* colonne)
{
    /* A new column is in no key yet: counting its members costs far less than a walk. */
    uint32_t membres = 0;
    bdut_nb_voisins(base, colonne, C_MEMBRES(), &membres);
    if (membres == 0) return false;
    /* A column belongs to a key or two: following its members by hand costs
    ** less than the prepared query, a single member is reached by the link
    ** alone, and the key's number is read only for an identifying key. */
    auto identifiante = [&](const ii& m) {
        ii cle{};
        if (!cpt::lien(base, &m, M_CLE(), &cle)) return false;
        bool nul = false;
        if (cpt::lire_entier(base, &cle, K_GENRE(), &nul) != CLE_IDENTIFIANTE || nul) return false;
        return cpt::lire_entier(base, &cle, K_NUMERO(), &nul) == 0 && !nul;
    };
    ii seul{};
    if (membres == 1) return cpt::lien(base, colonne, C_MEMBRES(), &seul) && identifiante(seul);
    for (const ii& m : ii_membres(base, colonne, C_MEMBRES()))
        if (identifiante(m)) return true;
    return false;
}

/* For a column that exists. */
void regle_nulle_vivante(bd_base* base, const ii* colonne)
{
    bool nul = false;
    uint32_t v = cpt::lire_entier(base, colonne, C_NULL(), &nul);
    /* A column that admits no null keeps it whatever its keys say: its keys
    ** are looked at only for one that admits nulls or has no say yet. */
    if (!nul && v == 0) return;
    const uint32_t valeur = dans_primaire(base, colonne) ? 0 : 1;
    cpt::ecrire_entier_lu(base, colonne, C_NULL(), nul, v, valeur);
}

void regle_nulle(bd_base* base, const ii* colonne)
{
    if (cpt::existe(base, colonne)) regle_nulle_vivante(base, colonne);
}

/* The members of a link.  Most keys hold one column and most directions
** one key: counting, then following the link, costs less than a walk. */
std::vector<ii> voisins(bd_base* base, const ii* occ, const meta_attr* lien)
{
    uint32_t combien = 0;
    bdut_nb_voisins(base, occ, lien, &combien);
    if (combien == 0) return {};
    if (combien == 1) {
        ii m{};
        if (cpt::lien(base, occ, lien, &m)) return {m};
        return {};
    }
    return ii_membres(base, occ, lien);
}

void colonnes_membres(bd_base* base, const ii* cle, std::vector<ii>& sortie)
{
    ii c{};
    for (const ii& x : voisins(base, cle, K_MEMBRES()))
        if (cpt::lien(base, &x, M_COLONNE(), &c)) sortie.push_back(c);
}

void trig_nulle(trig_appel* t)
{
    bd_base* base = t->base;
    const meta_comp* c = concept_de(t);
    if (c == COLONNE()) {
        /* A new column fires this for itself and its null rule: once a pass does. */
        static passe_derniere derniere;
        if (!passe_deja_traite(&derniere, base, t->occurrence->objet) && evenement_existe(t))
            regle_nulle_vivante(base, t->occurrence);
        return;
    }
    std::vector<ii> colonnes;
    if (c == COMB_COLN()) {
        ii col{};
        if (t->statut == BD_STATUT_DETRUIT) {
            if (cpt::lien_ancien(base, t->occurrence, M_COLONNE(), &col)) colonnes.push_back(col);
        } else if (cpt::lien(base, t->occurrence, M_COLONNE(), &col)) {
            colonnes.push_back(col);
        }
    } else if (c == DIRECTION()) {
        /* A new direction has no key yet. */
        std::vector<ii> cles = voisins(base, t->occurrence, D_CLES());
        if (cles.empty()) return;
        for (const ii& x : cles)
            if (cpt::lire_entier(base, &x, K_GENRE()) == CLE_ETRANGERE) colonnes_membres(base, &x, colonnes);
    } else if (c == COMBINAISON()) {
        colonnes_membres(base, t->occurrence, colonnes);
    }
    for (const ii& x : colonnes) regle_nulle(base, &x);
}

/* ---- identity ---- */

void trig_identite(trig_appel* t)
{
    static passe_derniere derniere;
    if (passe_deja_traite(&derniere, t->base, t->occurrence->objet) || !evenement_existe(t)) return;
    if (vrai(t->base, t->occurrence, C_IDENTITE()) && vrai(t->base, t->occurrence, C_NULL()))
        cpt::ecrire_entier(t->base, t->occurrence, C_NULL(), 0);
}

void trig_identite_domaine(trig_appel* t)
{
    if (!cpt::existe(t->base, t->occurrence)) return;
    if (vrai(t->base, t->occurrence, DOM_IDENTITE()) && vrai(t->base, t->occurrence, DOM_NULL()))
        cpt::ecrire_entier(t->base, t->occurrence, DOM_NULL(), 0);
}

/* ---- defaults and order ---- */

/* A new column asks for its order twice in a pass, as a new column and for
** its sequence, one event after the other: the first gives a null sequence
** its value, and nothing in between takes it away. */
/* The column ordre_donner last ran for in the current pass. */
passe_derniere g_ordre_derniere;

void ordre_donner(bd_base* base, const ii* colonne)
{
    if (passe_deja_traite(&g_ordre_derniere, base, colonne->objet)) return;
    ii table{};
    if (!cpt::est_nul(base, colonne, C_SEQUENCE()) || !cpt::lien(base, colonne, C_TABLE(), &table)) return;
    bd_valeur v{};
    sequence_suivante(base, &table, T_COLONNES(), nullptr, nullptr, C_SEQUENCE(), 10, 10, &v);
    cpt::ecrire(base, colonne, C_SEQUENCE(), &v);
}

/* The category of each schema met in the current trigger pass: an import's
** thousands of new columns share a schema or two, and no trigger changes a
** schema's category (the user does, or the import, before the passes). */
cpt::memo_passe<uint32_t> g_categories;

/* A link of the occurrence last read in the current trigger pass: the events
** of one occurrence come together and no rule moves it along the links read
** this way, so its rules read the link once. */
struct memo_lien {
    passe_derniere derniere;
    ii lu{};
    bool trouve = false;

    bool lire(bd_base* base, const ii* occ, const cpt::ref_attr& lien, ii* sortie)
    {
        if (passe_deja_vu(derniere, base, occ->objet)) {
            *sortie = lu;
            return trouve;
        }
        /* Forgotten before the read, so that a read that raises leaves no memo
        ** behind; a link found missing is remembered like any other answer. */
        derniere = passe_derniere{};
        trouve = cpt::lien(base, occ, lien(), sortie);
        lu = *sortie;
        if (const uint64_t passe = passe_numero()) derniere = passe_derniere{passe, base, occ->objet};
        return trouve;
    }

    /* The link of `objet` found elsewhere in this pass: `l`. */
    void poser(bd_base* base, db_objet objet, const ii& l)
    {
        if (const uint64_t passe = passe_numero()) derniere = passe_derniere{passe, base, objet};
        lu = l;
        trouve = true;
    }
};

void superview_defauts(bd_base* base, const ii* colonne)
{
    ii schema{};
    if (!colonne_schema(base, colonne, &schema)) return;
    const uint32_t categorie = schema_categorie_passe(base, &schema);
    if (categorie != 1 && categorie != 2) return;
    if (cpt::est_nul(base, colonne, C_COLEXT())) {
        ii ext{};
        bdut_add(base, &ext, SVW_COLEXT());
        cpt::ecrire_lien(base, &ext, X_SCHEMA(), &schema);
        cpt::ecrire_lien(base, &ext, X_COLONNE(), colonne);
    }
    if (categorie == 1 && cpt::est_nul(base, colonne, C_SVW_ALIAS())) {
        copier(base, colonne, cpt::est_nul(base, colonne, C_NOM_CODE()) ? C_NOM() : C_NOM_CODE(), colonne, C_SVW_ALIAS());
        cpt::ecrire_entier(base, colonne, C_SVW_CALC(), 1);
    }
}

void trig_nouvelle(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* col = t->occurrence;
    if (!evenement_existe(t)) return;
    superview_defauts(base, col);
    if (cpt::est_nul(base, col, C_CATEGORIE()))
        cpt::ecrire_entier_lu(base, col, C_CATEGORIE(), true, 0, colonne_marque_cle(base, col));
    cpt::ecrire_si_nul(base, col, C_TEMP(), 0);
    cpt::ecrire_si_nul(base, col, C_DERIV_FN(), 0);
    cpt::ecrire_si_nul(base, col, C_DERIV_CPY(), 0);
    ordre_donner(base, col);
    ii table{};
    if (cpt::est_nul(base, col, C_NOM()) && cpt::lien(base, col, C_TABLE(), &table)) {
        std::string nom = ed::nom_libre(base, &table, T_COLONNES(), C_NOM(), cpt::liste_texte(LISTE_NOMS_COLONNES, 0), "", 1, col);
        bd_valeur v = cpt::nul(C_NOM());
        v.flags = 0;
        if (from_str(base->ctx, bd_val(&v), v.type, nom.c_str()) == 0) cpt::ecrire(base, col, C_NOM(), &v);
    }
}

void trig_ordre(trig_appel* t)
{
    /* A new column's own event ran the rule just before in this pass: its
    ** answer stands without asking whether the column exists. */
    if (passe_deja_vu(g_ordre_derniere, t->base, t->occurrence->objet)) return;
    if (evenement_existe(t)) ordre_donner(t->base, t->occurrence);
}

void trig_membre_import(trig_appel* t)
{
    if (!transfert_import_en_cours || !cpt::existe(t->base, t->occurrence)) return;
    ii col{};
    if (cpt::lien(t->base, t->occurrence, M_COLONNE(), &col))
        cpt::ecrire_entier(t->base, &col, C_CATEGORIE(), colonne_marque_cle(t->base, &col));
}

void trig_partition(trig_appel* t)
{
    bd_base* base = t->base;
    if (!cpt::existe(base, t->occurrence)) return;
    ii table{};
    if (!cpt::lien(base, t->occurrence, C_TAB_PART(), &table)) {
        cpt::ecrire_nul(base, t->occurrence, C_SEQ_PART());
        return;
    }
    if (!cpt::est_nul(base, t->occurrence, C_SEQ_PART())) return;
    bd_valeur v{};
    sequence_suivante(base, &table, T_COL_PART(), nullptr, nullptr, C_SEQ_PART(), 10, 10, &v);
    cpt::ecrire(base, t->occurrence, C_SEQ_PART(), &v);
}

/* ---- domains ---- */

void trig_domaine_sgbd(trig_appel* t)
{
    if (!transfert_import_en_cours && evenement_existe(t))
        domaine_sgbd_verifier(t->base, t->occurrence, passe_numero(), &colonne_schema);
}

void trig_descripteurs_defaut(trig_appel* t)
{
    /* The walk gives the occurrence's concept with the event: no lookup. */
    if (evenement_existe(t)) descripteurs_defaut_completer(t->base, t->occurrence, COLONNE()->numero, t->comp, true);
}

/* ---- names ---- */

void trig_drapeaux_noms(trig_appel* t)
{
    if (!evenement_existe(t)) return;
    const meta_attr* drapeau = t->attribut == C_NOM() ? C_NOM_CALC() : t->attribut == C_NOM_CODE() ? C_NOMC_CALC()
                                                                                                 : C_ALIAS_CALC();
    cpt::ecrire_entier(t->base, t->occurrence, drapeau, fk_fusion_en_cours ? 1 : 0);
}

void trig_superview_alias(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* col = t->occurrence;
    if (!cpt::existe(base, col)) return;
    if (t->attribut == C_SVW_ALIAS()) {
        if (cpt::passe_premiere(base)) cpt::ecrire_entier(base, col, C_SVW_CALC(), 0);
        return;
    }
    ii schema{};
    if (!cpt::lien(base, col, C_SCHEMA(), &schema) || cpt::lire_entier(base, &schema, S_CATEGORIE()) != 1) return;
    if (t->attribut == C_NOM() && !cpt::est_nul(base, col, C_NOM_CODE())) return;
    if (!vrai(base, col, C_SVW_CALC())) return;
    bd_valeur alias{};
    bd_log_consulter_pii(base, col, C_SVW_ALIAS(), &alias);
    bool change = (alias.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(base->ctx, &alias);
    if (change) return;
    copier(base, col, cpt::est_nul(base, col, t->attribut) ? C_NOM() : t->attribut, col, C_SVW_ALIAS());
}

/* A copy of the common item under a new name, with its user-defined field values. */
ii item_copier(bd_base* base, const ii* ancien, const bd_valeur* nom)
{
    ii item{}, projet{};
    bdut_add(base, &item, ITEM_COMMUN());
    bd_valeur n = *nom;
    bd_mem_incr_decr(base->ctx, &n, 1);
    bdut_modifier(base, &item, I_NOM(), &n);
    copier(base, ancien, I_LONGUEUR(), &item, I_LONGUEUR());
    copier(base, ancien, I_DECIMALES(), &item, I_DECIMALES());
    copier(base, ancien, I_RESPONSABLE(), &item, I_RESPONSABLE());
    ii domaine{};
    if (cpt::lien(base, ancien, I_DOMAINE(), &domaine)) cpt::ecrire_lien(base, &item, I_DOMAINE(), &domaine);
    cpt::lien(base, ancien, I_PROJET(), &projet);
    cpt::ecrire_lien(base, &item, I_PROJET(), &projet);
    std::vector<ii> valeurs;
    ii v{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, ancien, I_VALEURS(), &v);
    while (ii_enum_suivant(&e)) valeurs.push_back(v);
    ii_enum_fin(&e);
    for (const ii& x : valeurs) {
        ii copie{}, caracter{};
        bdut_add(base, &copie, VAL_CAR());
        if (cpt::lien(base, &x, V_CARACTER(), &caracter)) cpt::ecrire_lien(base, &copie, V_CARACTER(), &caracter);
        copier(base, &x, V_VALEUR(), &copie, V_VALEUR());
        cpt::ecrire_lien(base, &copie, V_CHOIX(), &item);
        cpt::ecrire_lien(base, &copie, V_PROJET(), &projet);
    }
    return item;
}

void trig_item_commun(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* col = t->occurrence;
    ii ancien{}, schema{}, projet{};
    if (!cpt::existe(base, col) || !schema_option_lire(base, col) || !cpt::lien(base, col, C_ITEM(), &ancien)) return;
    if (!cpt::lien(base, col, C_SCHEMA(), &schema) || !cpt::lien(base, &schema, S_PROJET(), &projet)) return;
    bd_valeur nom = ed::lire(base, col, C_NOM());
    a_la_sortie liberer([&] { bd_mem_incr_decr(base->ctx, &nom, 0); });
    if (nom.flags & BD_VAL_NUL) return;
    ii item{};
    bd_valeur cle = nom;
    bd_mem_incr_decr(base->ctx, &cle, 1);
    cle.type = I_NOM()->pmtype;
    if (!bdut_find_occ_by_id(base, &projet, ITEM_COMMUN(), I_NOM(), &cle, &item)) {
        bd_log_debut_nommer(base, nullptr);
        item = item_copier(base, &ancien, &nom);
        ed::transaction_finir(base);
    }
    bd_mem_incr_decr(base->ctx, &cle, 0);
    cpt::ecrire_lien(base, col, C_ITEM(), &item);
}

/* Page test of the column screens. */
int page_refusee(bd_base* base, const ii* col, int32_t page)
{
    ii table{};
    if (cpt::lien(base, col, C_TABLE(), &table) && vrai(base, &table, T_VUE())) {
        switch (page) {
        case 11022: case 11024: case 11025: case 11026: case 11209: case 11213: return 1;
        /* A view is never built by the target: none of its physical pages applies. */
        default: return ecran_physique_est(page) ? 1 : 0;
        }
    }
    bool delphi = (mode_travail & MODE_DELPHI) != 0;
    if (page == 11025) return vrai(base, col, C_DERIV_FN()) ? 0 : 1;
    if (page == 11026) return vrai(base, col, C_DERIV_CPY()) ? 0 : 1;
    if (page == 11044) return delphi ? 0 : 1;
    if (page == 11021) return delphi ? 1 : 0;
    return 0;
}

}  // namespace

int zoq_obj_colonne(const ii* occ, intptr_t* message)
{
    switch (message[0]) {
    case 1:
        cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_domaine_sgbd, {}, {"colonne.le_domaine"});
        cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_drapeaux_noms, {}, {"colonne.nom", "colonne.nom_code", "colonne.alias"});
        cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_item_commun, {}, {"colonne.nom"});
        cpt::trig_enregistrer(0xA081, &trig_nouvelle, {"colonne"});
        cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_ordre, {}, {"colonne.sequence"});
        cpt::trig_enregistrer(0xA081, &trig_membre_import, {"comb_coln"});
        cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_partition, {}, {"colonne.le_tab_part"});
        cpt::trig_enregistrer(0xF289 | BD_TRIG_SANS_VALEUR, &trig_nulle, {"colonne"},
                              {"colonne.null_poss", "comb_coln.le_colonne", "direction.conn_min", "combinaison.categorie"});
        cpt::trig_enregistrer(0xA082, &trig_nulle, {"comb_coln"});
        cpt::trig_enregistrer(0xF289 | BD_TRIG_SANS_VALEUR, &trig_identite, {"colonne"}, {"colonne.identite", "colonne.null_poss"});
        cpt::trig_enregistrer(0xF289 | BD_TRIG_SANS_VALEUR, &trig_identite_domaine, {"domaine"}, {"domaine.s_null_poss", "domaine.s_identite"});
        cpt::trig_enregistrer(0xF289 | BD_TRIG_SANS_VALEUR, &valeurs_unifiees_propager, {"colonne"},
                              {"colonne.longueur", "colonne.nb_decimale", "colonne.le_domaine", "colonne.gabarit",
                               "colonne.val_defaut", "colonne.null_poss", "colonne.identite", "colonne.case_senstv"});
        cpt::trig_enregistrer(0xF289 | BD_TRIG_SANS_VALEUR, &domaine_unif_trig, {"domaine", "item_commun"},
                              {"domaine.longueur", "domaine.nb_decimale", "domaine.s_val_defaut", "domaine.gabarit",
                               "domaine.s_case_senstv", "domaine.valeur_unif", "item_commun.longueur",
                               "item_commun.nb_decimale", "item_commun.le_domaine"});
        cpt::trig_enregistrer(0xF28B | BD_TRIG_SANS_VALEUR, &colonnes_table_noter, {"comb_coln"},
                              {"colonne.sequence", "combinaison.categorie", "combinaison.no_cle", "comb_coln.sequence",
                               "direction.numero", "direction.le_choix"});
        cpt::trig_enregistrer(0xA081, &trig_descripteurs_defaut, {"colonne"});
        cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_superview_alias, {}, {"colonne.nom", "colonne.nom_code", "colonne.svw_alias"});
        {
            bd_contexte* bd = bd_contexte_de(qor_ctx());
            /* Our hooks already in place: this context has the trap too. */
            if (bd->trans.journal != &passes::transaction_debut)
                bd_trap_add(qor_ctx(), BD_TRAP_DETRUIRE, bd_trap_fn(&trap_detruire), &g_detruire_suivant);
            bd->trans.journal = &passes::transaction_debut;
            bd->trans.passe = &passes::transaction_passe;
        }
        return 1;
    case 2: {
        /* The triggers stay; what was cached for this run goes with its context. */
        bd_contexte* bd = bd_contexte_de(qor_ctx());
        if (bd->trans.journal == &passes::transaction_debut) {
            bd->trans.journal = nullptr;
            bd_trap_del(qor_ctx(), BD_TRAP_DETRUIRE, &g_detruire_suivant);
        }
        if (bd->trans.passe == &passes::transaction_passe) bd->trans.passe = nullptr;
        programmes_liberer();
        zones_requetes_liberer();
        calculs_oublier();
        positions_oublier();
        comportement_oublier();
        return 1;
    }
    case 9: {
        /* The double-click on a column row: its own Quick Edit form, not the table's. */
        const auto* m = reinterpret_cast<const msg_point*>(message);
        if ((mode_travail & MODE_NEWERA) || !occ || ii_est_nul(occ) || !m->fen) return 1;
        colonne_edition_rapide(m->fen, &m->pt_ecran, occ);
        return 1;
    }
    case 13: {
        if (mode_travail & MODE_NEWERA) return 1;
        ecran_description_ouvrir(appli()->bureau, "e14colonne", "t14colonne", occ);
        return 1;
    }
    case 82: {
        const auto* page = reinterpret_cast<const meta_page*>(message[1]);
        if (page && svw_page_refusee(base_courante(), occ, "colonne", int32_t(page->no_ressource))) return 1;
        return page && occ && !ii_est_nul(occ) ? page_refusee(base_courante(), occ, int32_t(page->no_ressource)) : 0;
    }
    case 87: {
        const auto* page = reinterpret_cast<const meta_page*>(message[1]);
        bool delphi = (mode_travail & MODE_DELPHI) != 0;
        int32_t p = page ? int32_t(page->no_ressource) : 0;
        if (svw_page_refusee(base_courante(), occ, "colonne", p)) return 1;
        if (p == 11021) return delphi ? 2 : 0;
        if (p == 11044) return delphi ? 0 : 1;
        /* The physical pages of another target family stay out of the popups. */
        return page ? cmd_cible_valide(base_courante(), p, occ) : 0;
    }
    case 89:
        colonne_parcours_preparer(reinterpret_cast<const meta_table*>(message[1]), message[2]);
        return 0;
    default:
        return 0;
    }
}

uint64_t transaction_numero()
{
    return passe_numero() ? g_transaction : 0;
}

bool passe_deja_traite(passe_derniere* memo, const bd_base* base, db_objet objet)
{
    if (passe_deja_vu(*memo, base, objet)) return true;
    if (const uint64_t passe = passe_numero()) *memo = passe_derniere{passe, base, objet};
    return false;
}

namespace {

/* The table of each column a walk of its table's columns met in the
** current transaction's passes, by the column's handle: no rule moves a
** column to another table. */
struct table_notee {
    db_objet table = 0;
    uint32_t marque = 0;
};
notes_transaction<table_notee, true> g_tables_notees;

bool table_notee_de(const bd_base* base, db_objet colonne, bool meme_passe, ii* table)
{
    const table_notee* e = g_tables_notees.trouver(base, colonne, meme_passe);
    if (!e) return false;
    *table = ii{};
    ii_poser(table, e->table);
    return true;
}

}  // namespace

uint32_t colonnes_table_marque(const bd_base* base) { return g_tables_notees.courante(base); }

void colonne_table_noter(uint32_t marque, db_objet colonne, db_objet table)
{
    if (table) g_tables_notees.noter(marque, colonne, table_notee{table});
}

bool colonne_table_notee(const bd_base* base, db_objet colonne, ii* table)
{
    return table_notee_de(base, colonne, false, table);
}

bool colonne_table(bd_base* base, const ii* colonne, ii* table)
{
    static memo_lien memo;
    /* A column the walk of its table's columns met in this pass: the walk
    ** read it there, so the link's read would find it read already. */
    if (!passe_deja_vu(memo.derniere, base, colonne->objet) && !ii_est_nul(colonne) &&
        table_notee_de(base, colonne->objet, true, table)) {
        memo.poser(base, colonne->objet, *table);
        return true;
    }
    return memo.lire(base, colonne, C_TABLE, table);
}

bool membre_colonne(bd_base* base, const ii* membre, ii* colonne)
{
    /* As colonne_table: no rule moves a member to another column. */
    static memo_lien memo;
    return memo.lire(base, membre, M_COLONNE, colonne);
}

uint32_t schema_categorie_passe(bd_base* base, const ii* schema)
{
    return g_categories.obtenir(base, passe_numero(), schema->objet,
                                [&] { return cpt::lire_entier(base, schema, S_CATEGORIE()); });
}

bool colonne_schema(bd_base* base, const ii* colonne, ii* schema)
{
    /* As colonne_table: no rule moves a column to another schema. */
    static memo_lien memo;
    return memo.lire(base, colonne, C_SCHEMA, schema);
}

uint32_t schema_option_lire(bd_base* base, const ii* objet)
{
    ii schema = *objet;
    if (ii_to_pmcomp(base, objet->objet) != REPRES()) {
        const meta_attr* lien = ii_to_pmcomp(base, objet->objet) == TABLE() ? T_SCHEMA() : C_SCHEMA();
        if (!cpt::lien(base, objet, lien, &schema)) return 0;
    }
    return cpt::lire_entier(base, &schema, S_OPTION());
}

int colonne_nom_derive(colonne_nom_requete* r)
{
    bd_base* base = base_courante();
    std::string nom = r->nom;
    if (ed::membre_avec(base, &r->table, T_COLONNES(), C_NOM(), nom, nullptr)) {
        std::string forme = cpt::liste_texte(LISTE_NOMS_COPIE, 0);
        nom = ed::remplacer(ed::remplacer(forme, "^0", nom), "^1", r->prefixe ? r->prefixe : "");
        ii schema{}, projet{};
        cpt::lien(base, &r->table, T_SCHEMA(), &schema);
        cpt::lien(base, &schema, S_PROJET(), &projet);
        /* Looked up and numbered as names are stored: a prefixed name of full
        ** length is cut when written, and one numbered by hand lost its number
        ** there, so the derived column took a name its table already had. */
        bd_valeur stocke = cpt::nul(C_NOM());
        stocke.flags = 0;
        if (from_str(base->ctx, bd_val(&stocke), stocke.type, nom.c_str()) == 0) {
            nom = ed::texte(base, stocke);
            bd_mem_incr_decr(base->ctx, &stocke, 0);
        }
        const std::string debut = nom;
        uint32_t compteur = 0;
        while (ed::membre_avec(base, &r->table, T_COLONNES(), C_NOM(), nom, nullptr) ||
               (!ii_est_nul(&projet) && ed::membre_avec(base, &projet, P_ITEMS(), I_NOM(), nom, nullptr))) {
            bd_valeur v{};
            bdut_gen_nom_unique(base, &r->table, COLONNE(), C_NOM(), debut.c_str(), '_', &compteur, &v);
            nom = ed::texte(base, v);
            bd_mem_incr_decr(base->ctx, &v, 0);
        }
    }
    str_ncpy(qor_ctx(), r->nom, nom.c_str(), sizeof r->nom);
    return std::strcmp(r->ancien ? r->ancien : "", r->nom);
}
