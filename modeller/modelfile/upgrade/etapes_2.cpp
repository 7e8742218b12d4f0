/*
** modeller/modelfile/upgrade/etapes_2.cpp  --  the steps of the 2.x releases and of 3.0: the
** schemas' old descriptors, the data dictionary's components, the directions and line points,
** the schemas' diagram settings, the target system and the procedures of sub-schemas
**
** What these releases kept on the schema itself or in concepts that no
** longer exist is read from the loaded file's own records, by the numbers
** that release gave it; a file that lacks one of them gives a null value,
** and a step that finds no such record changes nothing for it.  Every step
** gathers what it reads before it writes.
**
** Interface (upgrade_int.h):  upg::etape_2_0, upg::etape_2_1, upg::etape_2_3_1, upg::etape_3_0,
**                             upg::point_ancien_inserer
*/
#include "modeller/modelfile/upgrade/upgrade_int.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/integration/scopes/portees.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/shell/occs_listes.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <cctype>
#include <map>
#include <string>

namespace upg {

namespace {

constexpr uint32_t LISTE_SOURCES = 8601, LISTE_CATEGORIE_SOURCE = 8603;
constexpr uint32_t TEXTE_PARAMETRES_ILLISIBLES = 21121;
constexpr uint32_t LISTE_FONTES_21 = 21009, FONTE_PREMIERE_21 = 10150, NB_FONTES_21 = 43;
constexpr uint32_t SGBD_LOGIQUE_ID = 18;

/* ---- the loaded file's own records ---------------------------------------- */

/* A value read from a record, released unless a write took it. */
class valeur_lue {
public:
    valeur_lue() = default;
    valeur_lue(const valeur_lue&) = delete;
    valeur_lue& operator=(const valeur_lue&) = delete;
    valeur_lue(valeur_lue&& o) noexcept : v_(o.v_) { o.v_.flags = BD_VAL_NUL; }
    ~valeur_lue() { lacher(); }
    bd_valeur* get() { return &v_; }
    bool nul() const { return (v_.flags & BD_VAL_NUL) || !v_.type; }
    /* The occurrence a link of any kind names; null for any other value. */
    ii lien() const
    {
        ii x = ii_nul();
        if (nul()) return x;
        uint32_t d = v_.type->define;
        if (d != 7 && d != 20 && d != 23) return x;
        db_objet o = 0;
        std::memcpy(&o, bd_val(&v_), sizeof o);
        if (o) {
            ii_poser(&x, o);
            x.type = bd_type_ii();
        }
        return x;
    }
    /* A number of up to 4 bytes, signed as its type is. */
    int64_t nombre() const
    {
        if (nul()) return 0;
        const void* p = bd_val(&v_);
        switch (v_.type->longueur) {
        case 1: return *static_cast<const uint8_t*>(p);
        case 2: {
            uint16_t x;
            std::memcpy(&x, p, 2);
            return v_.type->define == 2 ? int64_t(int16_t(x)) : int64_t(x);
        }
        case 4: {
            uint32_t x;
            std::memcpy(&x, p, 4);
            bool signe = v_.type->define == 4 || v_.type->define == 14 || v_.type->define == 15;
            return signe ? int64_t(int32_t(x)) : int64_t(x);
        }
        default: return 0;
        }
    }
    /* Written to `occ` as `a`: the value as it is when the types agree, else
    ** through its text; nothing for a null value.  The write takes the
    ** value, unless `garder` (it then writes a reference of its own). */
    void ecrire(const ii& occ, const meta_attr* a, bool garder = false)
    {
        if (nul() || !a || est_nul(occ)) return;
        bd_base* b = base();
        if (v_.type == a->pmtype) {
            bd_valeur w = v_;
            if (garder) bd_mem_incr_decr(b->ctx, &w, 1);
            else v_.flags = BD_VAL_NUL;     /* the write consumes it */
            bdut_modifier(b, &occ, a, &w);
            return;
        }
        char t[STR_TAILLE_VALEUR] = {};
        if (to_str(b->ctx, t, v_.type, bd_val(&v_)) != 0) return;
        bd_valeur w{};
        w.type = a->pmtype;
        if (from_str(b->ctx, bd_val(&w), w.type, t) != 0) return;
        bdut_modifier(b, &occ, a, &w);
    }

private:
    void lacher()
    {
        if (!(v_.flags & BD_VAL_NUL) && v_.type) bd_mem_incr_decr(mf::ctx(), &v_, 0);
        v_.flags = BD_VAL_NUL;
    }
    bd_valeur v_{BD_VAL_NUL, nullptr, {}};
};

/* One record of an old concept: its occurrence (null for a concept that no
** longer makes any) and the values of the attributes asked, in their order. */
struct enreg_ancien {
    ii occ;
    std::vector<valeur_lue> valeurs;
};

/* The records of the file's concept `comp` that hold values with no place
** in the meta-model, each with the attributes `attrs` (absent ones null). */
std::vector<enreg_ancien> enregs_anciens(uint32_t comp, std::initializer_list<uint32_t> attrs)
{
    contexte_module* ctx = mf::ctx();
    std::vector<enreg_ancien> r;
    bdls_comp* c = bdls_comp_from_numero(ctx, comp);
    if (!c) return r;
    std::vector<bdls_attr*> as;
    for (uint32_t n : attrs) as.push_back(bdls_attr_from_numero(ctx, c, n));
    bdls_enreg* e = nullptr;
    bdls_enum en{};
    bdls_enum_rec_debut(ctx, &en, c, &e);
    while (bdls_enum_rec_suivant(ctx, &en)) {
        enreg_ancien x{ii_nul(), {}};
        if (!bdls_ii_from_rec(ctx, &x.occ, e)) x.occ = ii_nul();
        x.valeurs.reserve(as.size());
        for (bdls_attr* a : as) {
            x.valeurs.emplace_back();
            if (a) bdls_consulter(ctx, e, a, x.valeurs.back().get());
        }
        r.push_back(std::move(x));
    }
    return r;
}

/* ---- the current occurrences ---------------------------------------------- */

/* The attribute named `nom` of the occurrence's concept, or none. */
const meta_attr* attr_universel(const ii& occ, const char* nom)
{
    contexte_module* ctx = mf::ctx();
    const meta_comp* c = ii_to_pmcomp(base(), occ.objet);
    const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx, nom, BD_FILTRE_TOUS);
    return c && u ? bd_find_pmattr_tf(ctx, c, u, BD_FILTRE_TOUS) : nullptr;
}

void dates_poser(const ii& occ, uint32_t date)
{
    for (const char* nom : {"date_creation", "date_modif"})
        if (const meta_attr* a = attr_universel(occ, nom)) {
            bd_valeur v{};
            v.type = a->pmtype;
            std::memcpy(bd_val(&v), &date, sizeof date);
            bdut_modifier(base(), &occ, a, &v);
        }
}

/* A value into another concept's attribute, through its text when the types differ. */
void valeur_transferer(const ii& de, const char* cd, const char* ad, const ii& vers, const char* cv, const char* av)
{
    bd_base* b = base();
    const meta_attr* x = mf::attr(cv, av);
    bd_valeur v{};
    bdut_consulter(b, &de, mf::attr(cd, ad), &v);
    if ((v.flags & BD_VAL_NUL) || !v.type || v.type == x->pmtype) {
        if (!v.type || (v.flags & BD_VAL_NUL)) {
            bd_mem_incr_decr(b->ctx, &v, 0);
            v = bd_valeur{};
            v.type = x->pmtype;
            v.flags = BD_VAL_NUL;
        }
        bdut_modifier(b, &vers, x, &v);
        return;
    }
    char t[STR_TAILLE_VALEUR] = {};
    bool lu = to_str(b->ctx, t, v.type, bd_val(&v)) == 0;
    bd_mem_incr_decr(b->ctx, &v, 0);
    bd_valeur w{};
    w.type = x->pmtype;
    if (!lu || from_str(b->ctx, bd_val(&w), w.type, t) != 0) w.flags = BD_VAL_NUL;
    bdut_modifier(b, &vers, x, &w);
}

void valeur_copier(const ii& occ, const char* c, const char* de, const char* vers)
{
    bd_valeur v{};
    bdut_consulter(base(), &occ, mf::attr(c, de), &v);
    bdut_modifier(base(), &occ, mf::attr(c, vers), &v);
}

bool mot_nul(const ii& occ, const char* c, const char* a)
{
    bool nul = false;
    mot(occ, c, a, &nul);
    return nul;
}

std::vector<ii> schemas_du_projet(const upgrade_rec* u)
{
    if (!est_nul(u->projet)) return liens(u->projet, "projet", "les_repres_velq");
    return est_nul(u->modele) ? std::vector<ii>{} : schemas(u->modele);
}

std::vector<ii> membres(const std::vector<ii>& proprietaires, const char* c, const char* a)
{
    std::vector<ii> r;
    for (const ii& p : proprietaires)
        for (const ii& x : liens(p, c, a)) r.push_back(x);
    return r;
}

/* ---- step 2.0 ------------------------------------------------------------- */

/* The old schema's descriptors went to a representation of its own. */
void schemas_representations(const ii& projet)
{
    enum { NOM, VERSION, NOM_CODE, ALIAS, FORMALISME, CREATEUR, RESPONSABLE, NOTICE, CREATION, MODIF };
    std::vector<enreg_ancien> anciens =
        enregs_anciens(1100, {1110, 1115, 1111, 1101, 1107, 1103, 1114, 1112, 1104, 1105});
    fonte police{};
    fonte_defaut(&police);
    for (enreg_ancien& s : anciens) {
        if (est_nul(s.occ)) continue;
        /* A schema that has its representation already keeps it: replacing
        ** it would take with it the components that name it. */
        ii r = suivre(s.occ, "repres_velq", "le_represent");
        const bool nouvelle = est_nul(r);
        if (nouvelle) {
            bdut_add(base(), &r, mf::comp("represent"));
            ii p = suivre(s.occ, "repres_velq", "le_projet");
            lien_poser(r, "represent", "le_projet", est_nul(p) ? projet : p);
        }
        const char* noms[] = {"nom",       "version",     "nom_code", "alias",         "formalisme",
                              "createur",  "responsable", "notice",   "date_creation", "date_modif"};
        for (int i = NOM; i <= MODIF; ++i) s.valeurs[size_t(i)].ecrire(r, mf::attr("represent", noms[i]));
        if (nouvelle || mot_nul(r, "represent", "fonte_not"))
            fonte_attr_ecrire(base(), &r, mf::attr("represent", "fonte_not"), police);
        if (nouvelle) lien_poser(s.occ, "repres_velq", "le_represent", r);
        mot_poser(s.occ, "repres_velq", "est_diagramme", 1);
    }
}

/* The components of the data dictionary had no representation nor category yet. */
void composantes_sources(const ii& projet, uint32_t date)
{
    std::vector<ii> composantes = liens(projet, "projet", "les_composante");
    if (composantes.empty()) return;
    ii represent{}, categorie{};
    /* A project that has them already (found by their key) keeps them as they are. */
    const bool nouvelle =
        occs_listes_charger(base(), nullptr, &represent, LISTE_SOURCES, LISTE_SOURCES, &projet) != 0;
    occs_listes_charger(base(), nullptr, &categorie, LISTE_CATEGORIE_SOURCE, LISTE_CATEGORIE_SOURCE, &projet);
    if (est_nul(represent) || est_nul(categorie)) return;
    dates_poser(represent, date);
    dates_poser(categorie, date);
    if (nouvelle) {
        ii autre{};
        bdut_add(base(), &autre, mf::comp("autre_repres"));
        lien_poser(autre, "autre_repres", "le_projet", projet);
        valeur_transferer(represent, "represent", "cle", autre, "autre_repres", "cle");
        lien_poser(autre, "autre_repres", "le_represent", represent);
    }
    for (const ii& c : composantes) {
        lien_poser(c, "composante", "le_represent", represent);
        lien_poser(c, "composante", "le_categ_comp", categorie);
        dates_poser(c, date);
    }
}

/* A characteristic took its common item's descriptors, numbered by tens within its component. */
void caracteristiques_completer(const ii& projet, uint32_t date)
{
    bd_base* b = base();
    std::map<db_objet, uint32_t> compteurs;
    for (const ii& item : liens(projet, "projet", "les_item_commun"))
        for (const ii& c : liens(item, "item_commun", "les_caract")) {
            for (const char* a : {"nom", "nom_code", "alias", "longueur", "nb_decimale", "notice"}) {
                bd_valeur v{};
                bdut_consulter(b, &item, mf::attr("item_commun", a), &v);
                if (v.type != mf::attr("caract", a)->pmtype) {
                    bd_mem_incr_decr(b->ctx, &v, 0);
                    continue;
                }
                bdut_modifier(b, &c, mf::attr("caract", a), &v);
            }
            lien_poser(c, "caract", "le_domaine", suivre(item, "item_commun", "le_domaine"));
            dates_poser(c, date);
            ii composante = suivre(c, "caract", "le_composante");
            if (est_nul(composante)) continue;
            uint32_t& compteur = compteurs[composante.objet];
            compteur += 10;
            mot_poser(c, "caract", "sequence", compteur);
        }
}

/* An old direction named "D-<number>" had its name made by the program
** (a number as a C reader takes one: blanks, a sign, digits, nothing after). */
bool nom_calcule(const std::string& nom)
{
    if (nom.compare(0, 2, "D-") != 0) return false;
    size_t i = 2;
    while (i < nom.size() && std::isspace(static_cast<unsigned char>(nom[i]))) ++i;
    if (i < nom.size() && (nom[i] == '+' || nom[i] == '-')) ++i;
    size_t chiffres = i;
    while (i < nom.size() && std::isdigit(static_cast<unsigned char>(nom[i]))) ++i;
    return i > chiffres && i == nom.size();
}

std::string texte_de(const ii& occ, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(base(), &occ, mf::attr(c, a), &v);
    char t[STR_TAILLE_VALEUR] = {};
    if (!(v.flags & BD_VAL_NUL) && v.type) to_str(base()->ctx, t, v.type, bd_val(&v));
    bd_mem_incr_decr(base()->ctx, &v, 0);
    return t;
}

void directions_convertir()
{
    enum { CHOIX, BOUT_1, BOUT_2 };
    std::vector<enreg_ancien> anciennes = enregs_anciens(21100, {21155, 21164, 21163});
    for (enreg_ancien& d : anciennes) {
        if (est_nul(d.occ)) continue;
        mot_poser(d.occ, "direction", "nom_calcule", nom_calcule(texte_de(d.occ, "direction", "nom")) ? 1 : 0);
        ii choix = d.valeurs[CHOIX].lien();
        bool extremite = d.valeurs[BOUT_1].nul();
        ii g = extremite ? d.valeurs[BOUT_2].lien() : d.valeurs[BOUT_1].lien();
        mot_poser(d.occ, "direction", "extremite", extremite ? 1 : 0);
        if (est_nul(g) || ii_to_pmcomp(base(), g.objet) != mf::comp("rg_connecteur")) continue;
        lien_poser(g, "rg_connecteur", extremite ? "le_choix_b2" : "le_choix_b1", choix);
        for (auto [c, a] : {std::pair{"rg_conn", "les_rg_conn"}, {"rg_libelle", "les_rg_libelle"}}) {
            ii x = suivre(d.occ, "direction", a);
            if (est_nul(x)) continue;
            lien_poser(x, c, "le_choix_rg", g);
            mot_poser(x, c, "categorie", extremite ? 1 : 0);
        }
    }
}

/* The points of the lines, once records of their own: in order of their key, equal keys in file order. */
void points_convertir(const std::vector<ii>& schemas)
{
    enum { GRAPHIQUE, CLE, X, Y };
    if (!bdls_comp_from_numero(mf::ctx(), 20900)) return;
    std::vector<enreg_ancien> anciens = enregs_anciens(20900, {20909, 20903, 20905, 20906});
    contexte_module* ctx = mf::ctx();
    for (const ii& g : membres(schemas, "repres_velq", "les_rg_connecteur")) {
        std::vector<point> points;
        std::vector<uint32_t> cles;
        for (enreg_ancien& p : anciens) {
            ii proprietaire = p.valeurs[GRAPHIQUE].lien();
            if (est_nul(proprietaire) || proprietaire.objet != g.objet) continue;
            point_ancien_inserer(cles, points, uint32_t(p.valeurs[CLE].nombre()),
                                 point{int32_t(p.valeurs[X].nombre()), int32_t(p.valeurs[Y].nombre())});
        }
        if (points.empty()) continue;
        /* What a stored point list holds; a longer old line keeps its first points. */
        if (points.size() > size_t(POINTS_MAX)) points.resize(size_t(POINTS_MAX));
        hmem bloc = points_creer(points.data(), int32_t(points.size()));
        a_la_sortie liberer([&] { if (bloc) mm_decr_refc(ctx, bloc); });
        points_ecrire(base(), &g, mf::attr("rg_connecteur", "les_points"), bloc);
    }
}

/* ---- step 2.3.1 ----------------------------------------------------------- */

/* The integration parameters of the schemas, which an alert tells of once when unreadable. */
bool schemas_reglages(void)
{
    enum { AJOUTER, CADRER, CADRE_IMP, COULEUR_IMP };
    const char* noms[] = {"s_ajouter_rg", "s_cadrer_auto", "s_cadre_imp", "s_couleur_imp"};
    std::vector<enreg_ancien> anciens = enregs_anciens(1100, {22980, 22957, 22966, 22967});
    bool illisible = false;
    for (enreg_ancien& s : anciens) {
        if (est_nul(s.occ)) continue;
        ii contenu = suivre(s.occ, "repres_velq", "les_contenu");
        for (const char* a : {"s_params_sous", "s_params_super"})
            if (scope_attr_normaliser(base(), &s.occ, mf::attr("repres_velq", a))) illisible = true;
        for (const ii& d : liens(s.occ, "repres_velq", "les_diagramme")) {
            /* Each diagram takes a copy of the schema's setting. */
            for (int i = AJOUTER; i <= COULEUR_IMP; ++i)
                s.valeurs[size_t(i)].ecrire(d, mf::attr("diagramme", noms[i]), true);
            if (!est_nul(contenu)) lien_poser(contenu, "contenu", "le_diagramme", d);
        }
    }
    return illisible;
}

void duplicata_compter(const std::vector<ii>& schemas)
{
    for (const ii& t : membres(schemas, "repres_velq", "les_table")) {
        std::vector<ii> graphiques = liens(t, "table", "les_rg_table");
        const uint32_t n = uint32_t(graphiques.size());
        for (const ii& g : graphiques) {
            mot_poser(g, "rg_table", "nb_duplicata", n);
            if (n == 1) {
                mot_poser(g, "rg_table", "no_duplicata", 1);
                continue;
            }
            bool nul = false;
            uint32_t no = mot(g, "rg_table", "no_duplicata", &nul);
            if (!nul) mot_poser(g, "rg_table", "no_duplicata", no + 1);
        }
    }
}

/* ---- step 3.0 ------------------------------------------------------------- */

void cible_des_schemas(const ii& modele)
{
    ii projet = suivre(modele, "repres_velq", "le_projet");
    if (est_nul(projet)) return;
    ii choisi = ii_nul();
    for (const ii& s : liens(projet, "projet", "les_sgbd")) {
        choisi = s;
        bool nul = false;
        if (mot(s, "sgbd", "id", &nul) != SGBD_LOGIQUE_ID || nul) break;
    }
    /* A project without any target system has none to give: the schemas keep theirs. */
    if (est_nul(choisi)) return;
    for (const ii& s : schemas(modele)) lien_poser(s, "repres_velq", "le_sgbd", choisi);
}

/* A procedure whose actions belong to sub-schemas was shared by them: each
** sub-schema gets a copy of its own, under the copy made for its parent. */
void procedures_par_schema(const ii& modele)
{
    bd_base* b = base();
    using cle = std::pair<db_objet, db_objet>;
    struct copie {
        ii procedure, schema, occ;
    };
    std::map<cle, copie> copies;
    bdut_prog_copie prog{};
    prog.comp = mf::comp("procedure");
    bdut_build_prog(b->ctx, &prog);
    a_la_sortie liberer([&] { bdut_free_prog(b->ctx, &prog); });
    for (const ii& p : liens(modele, "repres_velq", "les_procedure"))
        for (const ii& a : liens(p, "procedure", "les_action")) {
            ii s = suivre(a, "action", "le_repres_velq");
            if (est_nul(s) || s.objet == modele.objet) continue;
            auto it = copies.find({p.objet, s.objet});
            if (it == copies.end()) {
                ii occ = ii_nul();
                bdut_copy_occ(b, &p, b, &occ, &prog, BDUT_COPIE_CREER);
                lien_poser(occ, "procedure", "le_repres_velq", s);
                occ_liens_copier(b, &p, b, &occ);
                it = copies.emplace(cle{p.objet, s.objet}, copie{p, s, occ}).first;
            }
            lien_poser(a, "action", "le_procedure", it->second.occ);
        }
    for (const auto& [k, c] : copies) {
        ii parent = suivre(c.schema, "repres_velq", "le_repres_velq_su");
        if (est_nul(parent)) continue;
        if (parent.objet == modele.objet) {
            lien_poser(c.occ, "procedure", "le_procedure_su", c.procedure);
            continue;
        }
        auto it = copies.find({c.procedure.objet, parent.objet});
        if (it != copies.end()) lien_poser(c.occ, "procedure", "le_procedure_su", it->second.occ);
    }
}

}  // namespace

void point_ancien_inserer(std::vector<uint32_t>& cles, std::vector<point>& points, uint32_t cle, const point& p)
{
    /* Before the first greater key: a key met again goes after its equals. */
    auto i = std::upper_bound(cles.begin(), cles.end(), cle) - cles.begin();
    cles.insert(cles.begin() + i, cle);
    points.insert(points.begin() + i, p);
}

int32_t etape_2_0(uint32_t phase, upgrade_rec* u)
{
    if (phase == 1) {
        table_renumerotation(TEXTE_RENUMEROTATION_20);
        return 1;
    }
    if (phase != 2) return 0;
    const uint32_t date = today_to_pkdate(mf::ctx());
    const ii& projet = u->projet;
    const std::vector<ii> tous = schemas_du_projet(u);
    schemas_representations(projet);
    if (!est_nul(projet)) {
        for (const ii& t : liens(projet, "projet", "les_type_base")) mot_poser(t, "type_base", "valeur_unif", 0);
        composantes_sources(projet, date);
        caracteristiques_completer(projet, date);
        for (const char* a : {"les_type_base", "les_item_commun", "les_domaine", "les_valeur_dom"})
            if (mf::attr_si("projet", a))
                for (const ii& o : liens(projet, "projet", a)) dates_poser(o, date);
    }
    for (const ii& g : membres(tous, "repres_velq", "les_rep_graphique"))
        if (mot_nul(g, "rep_graphique", "est_evidence")) mot_poser(g, "rep_graphique", "est_evidence", 0);
    for (const ii& t : membres(tous, "repres_velq", "les_table")) dates_poser(t, date);
    for (const ii& c : membres(tous, "repres_velq", "les_colonne")) {
        mot_poser(c, "colonne", "categorie", 0);
        dates_poser(c, date);
    }
    for (const ii& k : membres(tous, "repres_velq", "les_combinaison")) {
        bool nul = false;
        if (mot(k, "combinaison", "categorie", &nul) != 1 || nul) continue;
        for (const ii& cc : liens(k, "combinaison", "les_comb_coln")) {
            ii c = suivre(cc, "comb_coln", "le_colonne");
            if (!est_nul(c)) mot_poser(c, "colonne", "categorie", 1);
        }
    }
    enum { COLONNE, ITEM };
    for (enreg_ancien& r : enregs_anciens(20300, {20310, 20311})) {
        ii c = r.valeurs[COLONNE].lien();
        if (est_nul(c) || ii_to_pmcomp(base(), c.objet) != mf::comp("colonne")) continue;
        ii item = r.valeurs[ITEM].lien();
        if (!est_nul(item) && ii_to_pmcomp(base(), item.objet) != mf::comp("item_commun")) continue;
        lien_poser(c, "colonne", "le_item_commun", item);
    }
    for (const ii& k : membres(tous, "repres_velq", "les_connecteur"))
        for (const ii& g : liens(k, "connecteur", "les_rg_connecteur"))
            for (const ii& l : liens(k, "connecteur", "les_rg_libelle")) {
                lien_poser(l, "rg_libelle", "le_choix_rg", g);
                mot_poser(l, "rg_libelle", "categorie", 2);
            }
    for (const ii& g : membres(tous, "repres_velq", "les_rg_connecteur"))
        if (mot_nul(g, "rg_connecteur", "categorie")) mot_poser(g, "rg_connecteur", "categorie", 0);
    directions_convertir();
    for (const ii& k : membres(tous, "repres_velq", "les_combinaison")) {
        uint32_t n = 0;
        for (const ii& d : liens(k, "combinaison", "les_comb_dir")) {
            mot_poser(d, "comb_dir", "sequence", n);
            n += 10;
        }
    }
    points_convertir(tous);
    return 1;
}

int32_t etape_2_1(uint32_t phase, upgrade_rec* u)
{
    if (phase != 2) return 0;
    const std::vector<ii> tous = schemas_du_projet(u);
    /* The directions are dated by the last change of the diagram schemas'
    ** representation (the last one met); a model without one dates them today. */
    uint32_t date = today_to_pkdate(mf::ctx());
    for (const ii& s : tous) {
        if (!mot(s, "repres_velq", "est_diagramme")) continue;
        ii r = suivre(s, "repres_velq", "le_represent");
        if (est_nul(r)) continue;
        valeur_transferer(r, "represent", "nom", s, "repres_velq", "s_nom_local");
        valeur_transferer(r, "represent", "version", s, "repres_velq", "s_vers_local");
        bool sans_date = true;
        const uint32_t modifie = mot(r, "represent", "date_modif", &sans_date);
        if (!sans_date) date = modifie;
    }
    for (const ii& d : membres(tous, "repres_velq", "les_diagramme")) {
        valeur_copier(d, "diagramme", "s_cdirc_montre", "s_cdirp_montre");
        valeur_copier(d, "diagramme", "s_ldirc_montre", "s_ldirp_montre");
        notation n{};
        repres_notation_lire(&n, base(), &d, nullptr, nullptr);
        int i = notation_trouver(&n);
        if (i != 4 && i != 5) continue;
        notation_get(&n, i - 4);
        repres_notation_ecrire(&n, base(), &d);
        mot_poser(d, "diagramme", "s_cdirc_montre", 1);
    }
    std::vector<ii> tables = membres(tous, "repres_velq", "les_table");
    for (const ii& t : tables) mot_poser(t, "table", "est_temporaire", 0);
    for (const ii& c : membres(tous, "repres_velq", "les_colonne"))
        for (const char* a : {"est_temporaire", "est_deriv_fn", "est_deriv_cpy"}) mot_poser(c, "colonne", a, 0);
    for (const ii& t : tables) {
        uint32_t numero = 0;
        for (const ii& d : liens(t, "table", "les_direction")) {
            mot_poser(d, "direction", "numero", ++numero);
            mot_poser(d, "direction", "est_temporaire", 0);
            mot_poser(d, "direction", "derive_tout", 0);
            mot_poser(d, "direction", "copie_est_temp", 1);
            dates_poser(d, date);
        }
    }
    /* One zone only: the release showed the prefix in the first column zone it had. */
    for (const ii& s : tous)
        for (const ii& z : liens(s, "repres_velq", "les_zone")) {
            bool nul = false;
            if (mot(z, "zone", "sequence", &nul) != 2 || nul) continue;
            ii proprietaire = suivre(z, "zone", "le_repres_velq");
            listes_ajouter(est_nul(proprietaire) ? s : proprietaire, z, LISTES_PREFIXE_COLONNE,
                           LISTES_PREFIXE_COLONNE_FIN);
            return 1;
        }
    return 1;
}

int32_t etape_2_3_1(uint32_t phase, upgrade_rec* u)
{
    if (phase != 2) return 0;
    /* The fonts are reached through the model's representation. */
    ii represent = est_nul(u->modele) ? ii_nul() : suivre(u->modele, "repres_velq", "le_represent");
    if (!est_nul(represent)) {
        fontes_upgrade_defauts(base(), &represent);
        fontes_upgrade_table(base(), &represent, NB_FONTES_21, FONTE_PREMIERE_21, LISTE_FONTES_21);
    }
    if (schemas_reglages())
        mf::alerte(mf::chaine(TEXTE_PARAMETRES_ILLISIBLES), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
    duplicata_compter(schemas_du_projet(u));
    return 1;
}

int32_t etape_3_0(uint32_t phase, upgrade_rec* u)
{
    if (phase != 2) return 0;
    if (!est_nul(u->projet)) {
        /* Target systems came with this release: a project that has one already is not asked again. */
        if (liens(u->projet, "projet", "les_sgbd").empty()) sgbd_defaut_init(base(), &u->projet, nullptr);
        defauts_remplir(u->projet);
    }
    if (est_nul(u->modele)) return 1;
    const ii& m = u->modele;
    cible_des_schemas(m);
    procedures_par_schema(m);
    const std::vector<ii> tous = schemas(m);
    for (const ii& x : membres(tous, "repres_velq", "les_index")) mot_poser(x, "index", "subpages", 0);
    for (const ii& s : liens(m, "repres_velq", "les_repres_velq_so")) defauts_remplir(s);
    if (base_depot()) {
        bd_valeur lec{}, maj{};
        bdut_consulter(base(), &m, mf::attr("repres_velq", "mot_passe_lec"), &lec);
        bdut_consulter(base(), &m, mf::attr("repres_velq", "mot_passe_maj"), &maj);
        bdut_modifier(base(), &m, mf::attr("repres_velq", "mot_passe_maj"), &lec);
        bdut_modifier(base(), &m, mf::attr("repres_velq", "mot_passe_sup"), &maj);
    }
    return 1;
}

}  // namespace upg
