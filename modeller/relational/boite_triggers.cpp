/*
** modeller/relational/boite_triggers.cpp  --  which boxes to re-measure after a change, and their refresh
**
** A change to a table, a column, a key, an index, an action, a domain or a
** display setting notes the boxes that show it in a window it concerns;
** when the transaction ends each noted box is measured again (a new size
** is written in a unit of its own) and repainted.  A table shown in a few
** diagrams has a few boxes, so boxes are found through the table each time;
** a table found without any is remembered for the rest of the pass.
**
** Interface (boite_int.h):  boites_triggers_enregistrer, boites_triggers_oter, boite_noter, table_boites_noter, rafraichir,
**                           doubles_numeroter
*/
#include "modeller/relational/boite_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/appli.h"

#include "platform/base/gui/fen.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace bx;

namespace {

constexpr uint32_t TYPE_RG_TABLE = 22200;
/* The value type of identifiers (names): their change also shows in sub-tables. */
constexpr uint32_t TYPE_IDENT = 9;

cpt::ref_attr B_TABLE{"rg_table", "le_table"}, B_GRAPHIQUE{"rg_table", "le_rep_graphique"},
    B_NO{"rg_table", "no_duplicata"}, B_NB{"rg_table", "nb_duplicata"};
cpt::ref_attr G_DIAGRAMME{"rep_graphique", "le_diagramme"}, G_ROLE{"rep_graphique", "le_role"},
    G_TYPE{"rep_graphique", "type_role"};
cpt::ref_attr T_BOITES{"table", "les_rg_table"}, T_SO{"table", "les_table_so"}, T_SU{"table", "le_table_su"},
    D_GRAPHIQUES{"diagramme", "les_rep_graphique"};
cpt::ref_comp RG_TABLE{"rg_table"}, DIAGRAMME{"diagramme"};

const meta_attr* attribut_si(const char* comp, const char* nom)
{
    const meta_comp* c = bd_pmcomp_from_nom_tf(ctx(), comp, bd_tool_filter(ctx()));
    return c ? bd_pmattr_from_nom_tf(ctx(), c, nom, bd_tool_filter(ctx())) : nullptr;
}

/* Attributes looked up once per meta-model: the size trigger follows links
** by name for every column an import makes.  The names given are literals
** of this file or the meta-model's own, so their address tells them apart. */
struct attribut_trouve {
    const char* comp;
    const char* nom;
    const meta_attr* a;
};
struct attributs_trouves {
    const meta_modele* mm = nullptr;
    uint32_t generation = 0;
    std::vector<attribut_trouve> t;
};
attributs_trouves g_attributs;

const meta_attr* attribut_connu(const char* comp, const char* nom)
{
    const meta_modele* mm = meta_courant(ctx());
    if (g_attributs.mm != mm || g_attributs.generation != comportement_generation()) {
        g_attributs.t.clear();
        g_attributs.mm = mm;
        g_attributs.generation = comportement_generation();
    }
    for (const attribut_trouve& x : g_attributs.t)
        if (x.nom == nom && x.comp == comp) return x.a;
    const meta_attr* a = attribut_si(comp, nom);
    g_attributs.t.push_back({comp, nom, a});
    return a;
}

/* A link followed now, or as the log saw it for an occurrence that is gone.
** An occurrence the transaction made (`nouvelle`) had no links before it:
** its former link is not looked for. */
/* `vivante`, when given, is what cpt::existe answered for `occ` just before,
** with nothing written since: a column's two links are followed in a row. */
bool suivre(bd_base* base, const ii* occ, const char* comp, const char* nom, ii* sortie, bool nouvelle = false,
            const bool* vivante = nullptr)
{
    const meta_attr* a = attribut_connu(comp, nom);
    if (!a) return false;
    if ((vivante ? *vivante : cpt::existe(base, occ)) && cpt::lien(base, occ, a, sortie)) return true;
    if (nouvelle) {
        *sortie = ii{};
        return false;
    }
    return cpt::lien_ancien(base, occ, a, sortie);
}

/* A column's table, as `suivre` follows it. */
bool table_de_colonne(bd_base* base, const ii* colonne, ii* sortie, bool nouvelle, const bool* vivante = nullptr)
{
    if ((vivante ? *vivante : cpt::existe(base, colonne)) && colonne_table(base, colonne, sortie)) return true;
    if (nouvelle) {
        *sortie = ii{};
        return false;
    }
    const meta_attr* a = attribut_connu("colonne", "le_table");
    return a && cpt::lien_ancien(base, colonne, a, sortie);
}

/* The window's setting of a display attribute (1 when the window has no such row). */
uint32_t reglage(const fen_repres* f, const char* nom)
{
    uint32_t nb = 0;
    const vue_ligne* t = vue_table(&nb);
    for (uint32_t i = 0; i < nb; ++i)
        if (std::strcmp(t[i].attribut, nom) == 0) return f->vue.valeurs[t[i].indice];
    return 1;
}

/* Whether a change of `a` (null: created or deleted) shows in the window. */
bool concerne(const fen_repres* f, const meta_attr* a)
{
    if (!a || !a->pmcomp || !a->pmcomp->nom) return true;
    const std::string c = a->pmcomp->nom, n = a->nom ? a->nom : "";
    if (c == "action") return reglage(f, "s_action_montre");
    if (c == "index") {
        if (!reglage(f, "s_index_montre")) return false;
        if (n == "categorie") return reglage(f, "s_ndx_cat_montre");
        if (n == "unique") return reglage(f, "s_ndx_uniq_montre");
        return true;
    }
    if (c == "domaine") return n == "le_type_base" ? reglage(f, "s_type_montre") : reglage(f, "s_domaine_montre");
    if (c == "type_base") return reglage(f, "s_type_montre");
    if (c != "colonne") return true;
    if (n == "spec_query" || n == "spec_insert" || n == "spec_update") return reglage(f, "s_spec_montre");
    if (n == "longueur" || n == "nb_decimale") return reglage(f, "s_longueur_montre");
    if (n == "null_poss") return reglage(f, "s_nul_poss_montre");
    if (n == "val_defaut") return reglage(f, "s_defaut_montre");
    if (n == "gabarit") return reglage(f, "s_gabarit_montre");
    if (n == "le_domaine") return reglage(f, "s_domaine_montre") || reglage(f, "s_type_montre");
    return true;
}

/* The tables found without a box in this trigger pass.  An import changes
** every column of tables that no diagram shows yet, and each change would
** look for the table's boxes again.  A box given to such a table later in
** the pass is a new box: the trigger of its own creation notes it. */
cpt::memo_passe<bool> g_sans_boites;

void boites_de_table_noter(bd_base* base, const ii* table, const meta_attr* a)
{
    auto* sans_boites = g_sans_boites.de(base, passe_numero());
    if ((sans_boites && sans_boites->count(table->objet)) || !cpt::existe(base, table)) return;
    const std::vector<ii> boites = liste(base, table, T_BOITES());
    if (boites.empty() && sans_boites) sans_boites->emplace(table->objet, true);
    for (const ii& b : boites) {
        /* Also in a hidden window: its layout would be stale when it shows again. */
        disposition_oublier(b.objet);
        ii g{}, d{};
        if (!cpt::lien(base, &b, B_GRAPHIQUE(), &g) || !cpt::lien(base, &g, G_DIAGRAMME(), &d)) continue;
        fen_repres* f = fen_repres_chercher(base, &d);
        if (f && f->fenetre && concerne(f, a)) boite_noter(base, &b);
    }
}

/* The tables a change concerns, in the order found: one or two for nearly
** every change, kept without an allocation. */
class tables_trouvees {
public:
    void push_back(const ii& t)
    {
        if (n_ < PREMIERES) premieres_[n_] = t;
        else autres_.push_back(t);
        ++n_;
    }
    tables_trouvees& operator=(const std::vector<ii>& v)
    {
        n_ = 0;
        autres_.clear();
        for (const ii& t : v) push_back(t);
        return *this;
    }
    size_t size() const { return n_; }
    const ii& operator[](size_t i) const { return i < PREMIERES ? premieres_[i] : autres_[i - PREMIERES]; }

private:
    static constexpr size_t PREMIERES = 4;
    ii premieres_[PREMIERES];
    std::vector<ii> autres_;
    size_t n_ = 0;
};

/* Step M: the tables a change concerns. */
void trig_taille(trig_appel* t)
{
    if (transfert_import_en_cours) return;
    bd_base* base = t->base;
    const ii* o = t->occurrence;
    const meta_comp* c = t->attribut ? t->attribut->pmcomp : t->comp;
    const std::string_view nom = c && c->nom ? c->nom : "";
    /* The tables found below come to their boxes' kept layouts forgotten and
    ** the boxes of a diagram window noted: with no window record and no
    ** layout kept (an import without a diagram shown, a batch run) that is
    ** nothing, and every event of an import's columns would follow links
    ** for it.  Checked at each event: a window opened or a layout kept
    ** meanwhile counts at once. */
    if (nom != "rg_table" && nom != "rep_graphique" && fen_repres_nb(nullptr) == 0 && dispositions_vides()) return;
    tables_trouvees tables;
    ii x{}, y{};
    if (nom == "table") {
        tables.push_back(*o);
        if (t->statut == BD_STATUT_DETRUIT || t->attribut == T_SU()) {
            if (cpt::lien_ancien(base, o, T_SU(), &x)) tables.push_back(x);
        }
    } else if (nom == "colonne") {
        /* Both links below are read, nothing written between them. */
        const bool vivante = evenement_existe(t);
        if (table_de_colonne(base, o, &x, t->statut == BD_STATUT_CREE, &vivante)) tables.push_back(x);
        if ((!t->attribut || t->attribut == attribut_connu("colonne", "le_colonne_su")) &&
            suivre(base, o, "colonne", "le_colonne_su", &y, t->statut == BD_STATUT_CREE, &vivante) &&
            suivre(base, &y, "colonne", "le_table", &x))
            tables.push_back(x);
    } else if (nom == "action" || nom == "combinaison" || nom == "choix" || nom == "direction") {
        if (suivre(base, o, c->nom, "le_table", &x)) tables.push_back(x);
    } else if (nom == "comb_coln") {
        /* A member's column and table are read once for its events in a pass. */
        ii colonne{};
        if (evenement_existe(t) && membre_colonne(base, o, &colonne)) {
            if (table_de_colonne(base, &colonne, &x, false)) tables.push_back(x);
        } else if (suivre(base, o, "comb_coln", "le_colonne", &y) && suivre(base, &y, "colonne", "le_table", &x)) {
            tables.push_back(x);
        }
    } else if (nom == "index") {
        if (suivre(base, o, "index", "le_combinaison", &y) && suivre(base, &y, "combinaison", "le_table", &x))
            tables.push_back(x);
    } else if (nom == "svw_colext") {
        if (suivre(base, o, "svw_colext", "le_colonne", &y) && suivre(base, &y, "colonne", "le_table", &x))
            tables.push_back(x);
    } else if (nom == "rg_table") {
        if (cpt::existe(base, o)) boite_noter(base, o);
        return;
    } else if (nom == "rep_graphique") {
        if (cpt::existe(base, o) && cpt::lire_entier(base, o, G_TYPE()) == TYPE_RG_TABLE && cpt::lien(base, o, G_ROLE(), &y))
            boite_noter(base, &y);
        return;
    } else if (nom == "domaine" || nom == "type_base") {
        std::vector<ii> domaines;
        if (nom == "domaine") domaines.push_back(*o);
        else if (const meta_attr* a = attribut_connu("type_base", "les_domaine")) domaines = liste(base, o, a);
        if (const meta_attr* cols = attribut_connu("domaine", "les_colonne"))
            for (const ii& d : domaines)
                for (const ii& col : liste(base, &d, cols))
                    if (suivre(base, &col, "colonne", "le_table", &x)) tables.push_back(x);
    } else if (nom == "user") {
        if (const meta_attr* a = attribut_connu("user", "les_table")) tables = liste(base, o, a);
    }
    const size_t n = tables.size();
    if (t->attribut && t->attribut->pmtype && t->attribut->pmtype->define == TYPE_IDENT && (nom == "table" || nom == "colonne"))
        for (size_t i = 0; i < n; ++i)
            for (const ii& so : liste(base, &tables[i], T_SO())) tables.push_back(so);
    for (size_t i = 0; i < tables.size(); ++i) boites_de_table_noter(base, &tables[i], t->attribut);
}

void trig_doubles(trig_appel* t)
{
    bd_base* base = t->base;
    if (t->attribut && !transfert_import_en_cours) return;
    ii table{}, g{}, diagramme{};
    const bool vivant = t->statut != BD_STATUT_DETRUIT && cpt::existe(base, t->occurrence);
    if (!(vivant ? cpt::lien(base, t->occurrence, B_TABLE(), &table) : cpt::lien_ancien(base, t->occurrence, B_TABLE(), &table)))
        return;
    if (!cpt::existe(base, &table)) return;
    if (!(vivant ? cpt::lien(base, t->occurrence, B_GRAPHIQUE(), &g) : cpt::lien_ancien(base, t->occurrence, B_GRAPHIQUE(), &g)))
        return;
    if (!cpt::lien(base, &g, G_DIAGRAMME(), &diagramme) && !cpt::lien_ancien(base, &g, G_DIAGRAMME(), &diagramme)) return;
    doubles_numeroter(base, &table, &diagramme);
}

/* A new table's physical flags take their defaults. */
void trig_descripteurs(trig_appel* t)
{
    if (t->statut == BD_STATUT_CREE) descripteurs_defaut_completer(t->base, t->occurrence, 22500, t->comp);
}

void trig_doubles_repeindre(trig_appel* t)
{
    if (cpt::existe(t->base, t->occurrence)) boite_noter(t->base, t->occurrence);
}

void trig_options(trig_appel* t)
{
    bd_base* base = t->base;
    if (!cpt::existe(base, t->occurrence)) return;
    if (t->attribut && t->attribut->nom && std::strcmp(t->attribut->nom, "s_index_montre") == 0 && t->valeur &&
        !(t->valeur->flags & BD_VAL_NUL) && cpt::lire_entier(base, t->occurrence, t->attribut))
        presentation_index_prefixe(base, t->occurrence);
    dispositions_oublier(false);
    fen_repres* f = fen_repres_chercher(base, t->occurrence);
    if (!f || !f->fenetre) return;
    /* The window's own copy of the setting is brought in line now: the boxes
    ** are measured when the transaction ends, before the views hear of it. */
    vue_parametres_maj(base, t->occurrence, t->attribut, t->valeur);
    redessin_composante_noter(t->occurrence->objet);
    for (const ii& g : liste(base, t->occurrence, D_GRAPHIQUES())) {
        ii b{};
        if (cpt::lire_entier(base, &g, G_TYPE()) == TYPE_RG_TABLE && cpt::lien(base, &g, G_ROLE(), &b))
            redessin_composante_noter(b.objet);
    }
}

uint32_t g_generation = 0;
/* The triggers this run registered, removed when the box's concept is told the run ends. */
std::vector<hmem> g_livre;

/* Registers `proc` on the concepts and the "concept.attribute" names that the meta-model has. */
void enregistrer(uint32_t masque, bd_trig_proc proc, std::initializer_list<const char*> comps,
                 std::initializer_list<const char*> attrs)
{
    std::vector<const meta_comp*> c;
    std::vector<const meta_attr*> a;
    for (const char* n : comps)
        if (const meta_comp* x = bd_pmcomp_from_nom_tf(ctx(), n, bd_tool_filter(ctx()))) c.push_back(x);
    for (const char* n : attrs) {
        std::string s = n;
        size_t point = s.find('.');
        if (const meta_attr* x = attribut_si(s.substr(0, point).c_str(), s.substr(point + 1).c_str())) a.push_back(x);
    }
    masque &= ~uint32_t(BD_TRIG_LISTE_COMPS | BD_TRIG_LISTE_ATTRS);
    if (!c.empty()) masque |= BD_TRIG_LISTE_COMPS;
    if (!a.empty()) masque |= BD_TRIG_LISTE_ATTRS;
    hmem h = 0;
    if (!c.empty() && !a.empty()) h = bd_trig_add(ctx(), masque, proc, -int(c.size()), c.data(), -int(a.size()), a.data());
    else if (!c.empty()) h = bd_trig_add(ctx(), masque, proc, -int(c.size()), c.data());
    else if (!a.empty()) h = bd_trig_add(ctx(), masque, proc, -int(a.size()), a.data());
    if (h) g_livre.push_back(h);
}


}  // namespace

void bx::boites_triggers_enregistrer()
{
    if (g_generation == comportement_generation() && !g_livre.empty()) return;
    /* Handles of an ended run went with its repository context. */
    g_livre.clear();
    g_generation = comportement_generation();
    enregistrer(0xA083, &trig_taille, {"table", "rg_table", "colonne", "action", "comb_coln", "index", "svw_colext"}, {});
    enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &trig_taille, {}, {"table.le_table_su", "combinaison.no_cle"});
    enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_taille, {},
                {"table.nom", "table.nom_code", "table.alias", "table.svw_alias", "table.svw_levelname", "table.categorie",
                 "table.est_temporaire", "table.est_vue", "table.le_user", "user.nom", "colonne.nom", "colonne.nom_code",
                 "colonne.alias", "colonne.svw_alias", "colonne.spec_query", "colonne.spec_insert", "colonne.spec_update",
                 "colonne.est_temporaire", "colonne.est_deriv_fn", "colonne.categorie", "colonne.null_poss",
                 "colonne.est_deriv_cpy", "colonne.le_colonne_su", "colonne.longueur", "colonne.nb_decimale",
                 "colonne.val_defaut", "colonne.gabarit", "colonne.le_domaine", "index.nom", "index.nom_code",
                 "index.alias", "index.categorie", "index.unique", "action.nom", "action.nom_code", "action.alias",
                 "action.pre_condition", "action.post_condition", "comb_coln.le_colonne", "direction.numero",
                 "choix.est_spec", "combinaison.le_choix", "colonne.reference", "comb_coln.le_colonne_red ",
                 "comb_coln.sequence", "comb_coln.tri_ascendant", "svw_colext.is_hidden", "svw_colext.label",
                 "svw_colext.title", "colonne.nested_table", "rep_graphique.est_evidence"});
    enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_taille, {},
                {"domaine.nom", "domaine.nom_code", "domaine.alias", "domaine.le_type_base", "type_base.nom",
                 "type_base.nom_code", "type_base.alias"});
    enregistrer(0x5088, &trig_options, {},
                {"diagramme.s_colonne_montre", "diagramme.s_ident_montre", "diagramme.s_cle_etran_montre",
                 "diagramme.s_coln_copie_montre", "diagramme.s_no_dir_mon", "diagramme.s_spec_montre",
                 "diagramme.s_action_montre", "diagramme.s_prefix_col_alig", "diagramme.s_domaine_montre",
                 "diagramme.s_type_montre", "diagramme.s_longueur_montre", "diagramme.s_nul_poss_montre",
                 "diagramme.s_defaut_montre", "diagramme.s_gabarit_montre", "diagramme.s_index_montre",
                 "diagramme.s_ndx_cat_montre", "diagramme.s_ndx_uniq_montre", "diagramme.s_levelno",
                 "diagramme.s_levelname", "diagramme.s_levelanchor", "diagramme.s_anchor_copied",
                 "diagramme.s_anchor_notused", "diagramme.s_neighor_copied", "diagramme.s_desc_col_extra",
                 "diagramme.s_desc_tab_extra", "diagramme.s_user_montre"});
    enregistrer(0x5008, &trig_doubles_repeindre, {}, {"rg_table.no_duplicata", "rg_table.nb_duplicata"});
    enregistrer(0xF08B, &trig_doubles, {"rg_table"}, {"rg_table.nb_duplicata"});
    enregistrer(0xA081, &trig_descripteurs, {"table"}, {});
}

void bx::boites_triggers_oter()
{
    /* The run ends: its own handles, whatever the behaviour's generation says by now. */
    if (bd_contexte_ou_nul(ctx()))
        for (hmem h : g_livre) bd_trig_del(ctx(), h);
    g_livre.clear();
    g_generation = 0;
    dispositions_oublier(true);
}

void bx::doubles_numeroter(bd_base* base, const ii* table, const ii* diagramme)
{
    std::vector<ii> memes;
    for (const ii& b : liste(base, table, T_BOITES())) {
        ii g{}, d{};
        if (cpt::lien(base, &b, B_GRAPHIQUE(), &g) && cpt::lien(base, &g, G_DIAGRAMME(), &d) && d.objet == diagramme->objet)
            memes.push_back(b);
    }
    const uint32_t nb = uint32_t(memes.size());
    if (nb == 1) {
        /* A box alone in its diagram carries no number: the repository keeps a
        ** table's numbers unique over all its boxes, so the single boxes of
        ** two diagrams may not both read 1.  A null count reads as 1. */
        if (!cpt::est_nul(base, &memes[0], B_NO())) cpt::ecrire_nul(base, &memes[0], B_NO());
        if (!cpt::est_nul(base, &memes[0], B_NB())) cpt::ecrire_nul(base, &memes[0], B_NB());
        return;
    }
    for (uint32_t i = 0; i < nb; ++i) {
        bool nul = false;
        if (cpt::lire_entier(base, &memes[i], B_NO(), &nul) != i + 1 || nul) cpt::ecrire_entier(base, &memes[i], B_NO(), i + 1);
        if (cpt::lire_entier(base, &memes[i], B_NB(), &nul) != nb || nul) cpt::ecrire_entier(base, &memes[i], B_NB(), nb);
    }
}

void bx::boite_noter(bd_base* base, const ii* boite)
{
    disposition_oublier(boite->objet);
    ii g{}, d{};
    if (!cpt::lien(base, boite, B_GRAPHIQUE(), &g) || !cpt::lien(base, &g, G_DIAGRAMME(), &d)) return;
    fen_repres* f = fen_repres_chercher(base, &d);
    if (!f || !f->fenetre) return;
    redessin_composante_noter(boite->objet);
    redessin_composante_noter(d.objet);
}

void bx::table_boites_noter(bd_base* base, const ii* table) { boites_de_table_noter(base, table, nullptr); }

void bx::rafraichir(bd_base* base, const ii* occ)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    if (c == DIAGRAMME()) {
        fen_repres* f = fen_repres_chercher(base, occ);
        if (f && f->fenetre && fen_existe(f->fenetre)) fen_invalide(f->fenetre);
        return;
    }
    if (c != RG_TABLE()) return;
    ii g{}, d{};
    rect avant{};
    if (!graphique_lire(base, occ, &g, &avant) || !cpt::lien(base, &g, G_DIAGRAMME(), &d)) return;
    fen_repres* f = fen_repres_chercher(base, &d);
    if (!f || !f->fenetre) return;
    bd_log_debut_nommer(base, nullptr);
    try {
        boite_contenu_dessiner(f, occ, BOITE_TAILLE, nullptr, &g, nullptr);
    } catch (const erreur_qor&) {
        bd_log_rollback(base);
        throw;
    }
    ed::transaction_finir(base);
    rect apres{};
    if (!graphique_lire(base, occ, &g, &apres)) return;
    objet_invalider(&g, f, &avant);
    if (!(apres == avant)) objet_invalider(&g, f, &apres);
}
