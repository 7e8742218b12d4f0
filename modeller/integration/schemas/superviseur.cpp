/*
** modeller/integration/schemas/superviseur.cpp  --  the supervisor of operations on derivation sources
**
** A column is a derivation source when one of its key columns belongs to a
** derivation function's key (category 5) or to the source side of a copy
** (category 6); a direction is a derivation direction when derived key
** columns hang on it or it carries the target side of a copy (category 7).
** The triggers run in the update passes of the transaction's end; a
** deleted occurrence is read as the log holds it.  A refusal is an entry of
** the transaction's error log, so the whole transaction fails and the error
** display shows why; an impact report line waits in a buffer until the
** transaction is committed, so that a transaction that fails writes nothing.
**
** Interface (superviseur.h):  superviseur_init, superviseur_suspendre, superviseur_reprendre,
**     superviseur_suspendu, superviseur_etat_creer, superviseur_etat_liberer, superviseur_etat_de,
**     superviseur_etat_defaut, superviseur_rapport, superviseur_rapport_ecrire,
**     superviseur_pending_liberer, superviseur_fichier_poser, superviseur_fichier,
**     superviseur_rapport_activer
** Calls:  modeller/behaviour (cpt::, triggers), modeller/diagram (window records),
**         modeller/relational (the transfer import flag), repository/ (vqdb40), platform/base (streams)
*/
#include "modeller/integration/schemas/superviseur.h"
#include "modeller/integration/schemas/schemas_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/relational/relationnel.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

namespace {

enum : uint32_t {
    R_COL_SUPPR = 0, R_COL_NOM = 1, R_COL_ALIAS = 2, R_COL_CODE = 3, R_COL_DOMAINE = 4, R_TABLE_SUPPR = 5,
    R_CONN_SUPPR = 6, R_DIR_MIN = 7, R_DIR_MAX = 8, R_DIR_ENFANT = 9,
};
/* Entries of list 21511. */
enum : uint32_t {
    T_TITRE = 0, T_DERIVEES = 1, T_PAIRE = 2, T_FENETRE = 3, T_OU = 5, T_FICHIER_DEFAUT = 6, T_INVITE = 7,
    T_VALEURS = 8,
};
constexpr int PROFONDEUR_MAX = 256;
constexpr uint32_t TRIG_SUPPRESSION = 41090, TRIG_ATTRIBUT = 20616;

int32_t g_suspension = 0;
std::map<std::pair<const bd_base*, db_objet>, superviseur_etat> g_etats;
std::string g_fichier;
std::string g_tampon;
bool g_tampon_ouvert = false;
bool g_traps = false;
bd_trap_proc g_prec_debut = nullptr, g_prec_maj = nullptr;

cpt::ref_comp COLONNE{"colonne"}, TABLE{"table"}, DIRECTION{"direction"}, CONNECTEUR{"connecteur"},
    COMBINAISON{"combinaison"};
cpt::ref_attr C_NOM{"colonne", "nom"}, C_ALIAS{"colonne", "alias"}, C_CODE{"colonne", "nom_code"},
    C_DOMAINE{"colonne", "le_domaine"}, C_TABLE{"colonne", "le_table"}, C_KEYS{"colonne", "les_comb_coln"},
    C_SCHEMA{"colonne", "le_repres_velq"}, T_NOM{"table", "nom"}, T_COLONNES{"table", "les_colonne"},
    D_NOM{"direction", "nom"}, D_CONNECTEUR{"direction", "le_connecteur"}, D_TABLE{"direction", "le_table"},
    D_TABLE_ETRAN{"direction", "le_table_etran"}, D_DV{"direction", "les_comb_coln_dv"},
    D_COMBS{"direction", "les_combinaison"}, D_MIN{"direction", "conn_min"}, D_MAX{"direction", "conn_max"},
    D_ENFANT{"direction", "est_enfant"}, CN_NOM{"connecteur", "nom"}, K_CATEGORIE{"combinaison", "categorie"},
    K_DIRECTION{"combinaison", "le_direction"}, K_COLONNE{"combinaison", "le_colonne"},
    K_MEMBRES{"combinaison", "les_comb_coln"}, M_CLE{"comb_coln", "le_combinaison"},
    M_COLONNE{"comb_coln", "le_colonne"}, M_CV{"comb_coln", "le_comb_coln_cv"}, DOM_NOM{"domaine", "nom"},
    PROJET_NOM{"projet", "nom"};

contexte_module* ctx() { return qor_ctx(); }

/* ---- reads through the log --------------------------------------------------------- */

bool vivant(bd_base* base, const ii& o) { return cpt::existe(base, &o); }
ii lien(bd_base* base, const ii& o, const meta_attr* a)
{
    ii x{};
    if (ii_est_nul(&o) || !a) return x;
    if (vivant(base, o)) cpt::lien(base, &o, a, &x);
    else cpt::lien_ancien(base, &o, a, &x);
    return x;
}
uint32_t entier(bd_base* base, const ii& o, const meta_attr* a)
{
    if (ii_est_nul(&o)) return 0;
    return vivant(base, o) ? cpt::lire_entier(base, &o, a) : cpt::entier_ancien(base, &o, a);
}
std::string texte(bd_base* base, const ii& o, const meta_attr* a)
{
    if (ii_est_nul(&o) || !a) return "";
    bd_valeur v{};
    if (vivant(base, o)) {
        bdut_consulter(base, &o, a, &v);
    } else {
        bd_log_consulter_pii(base, &o, a, &v);
        bd_new_from_old(ctx(), &v, &v);
    }
    std::string t = (v.flags & BD_VAL_NUL) ? "" : sch::texte_de(v);
    bd_mem_incr_decr(ctx(), &v, 0);
    return t;
}
/* The members of a collection, with those the transaction took away. */
std::vector<ii> membres(bd_base* base, const ii& o, const meta_attr* a)
{
    std::vector<ii> v;
    if (ii_est_nul(&o) || !a) return v;
    if (vivant(base, o)) {
        ii x{};
        ii_enum e;
        ii_enum_debut(base, &e, 0, &o, a, &x);
        while (ii_enum_suivant(&e)) v.push_back(x);
        ii_enum_fin(&e);
    }
    ii x{};
    bd_log_join j{};
    bd_log_join_debut(base, &j, &o, a, &x);
    while (bd_log_join_suivant(&j))
        if (std::none_of(v.begin(), v.end(), [&](const ii& y) { return y.objet == x.objet; })) v.push_back(x);
    bd_log_join_fin(&j);
    return v;
}
const meta_attr* inverse(const meta_attr* l)
{
    return l && l->pmdir && l->pmdir->pmdir_dest ? l->pmdir->pmdir_dest->pmattr : nullptr;
}

/* ---- derivation sources ------------------------------------------------------------ */

/* {source column, derived column} */
using paires = std::vector<std::pair<ii, ii>>;

void ajouter(paires& p, const ii& s, const ii& d)
{
    if (ii_est_nul(&s) || ii_est_nul(&d)) return;
    for (const auto& [a, b] : p)
        if (a.objet == s.objet && b.objet == d.objet) return;
    p.emplace_back(s, d);
}

/* The columns derived from a source column. */
paires derivees_colonne(bd_base* base, const ii& col)
{
    paires r;
    for (const ii& m : membres(base, col, C_KEYS())) {
        ii k = lien(base, m, M_CLE());
        uint32_t cat = entier(base, k, K_CATEGORIE());
        if (cat == 5) ajouter(r, col, lien(base, k, K_COLONNE()));
        if (cat == 6)
            for (const ii& mc : membres(base, m, inverse(M_CV()))) ajouter(r, col, lien(base, mc, M_COLONNE()));
    }
    return r;
}
bool est_source(bd_base* base, const ii& col)
{
    for (const ii& m : membres(base, col, C_KEYS())) {
        uint32_t cat = entier(base, lien(base, m, M_CLE()), K_CATEGORIE());
        if (cat == 5 || cat == 6) return true;
    }
    return false;
}
/* The derived key columns of a direction and of its copies' targets. */
paires derivees_direction(bd_base* base, const ii& d)
{
    paires r;
    auto membre = [&](const ii& mc) { ajouter(r, lien(base, lien(base, mc, M_CV()), M_COLONNE()), lien(base, mc, M_COLONNE())); };
    for (const ii& mc : membres(base, d, D_DV())) membre(mc);
    for (const ii& k : membres(base, d, D_COMBS()))
        if (entier(base, k, K_CATEGORIE()) == 7)
            for (const ii& mc : membres(base, k, K_MEMBRES())) membre(mc);
    return r;
}
bool est_direction_derivation(bd_base* base, const ii& d)
{
    if (!membres(base, d, D_DV()).empty()) return true;
    for (const ii& k : membres(base, d, D_COMBS()))
        if (entier(base, k, K_CATEGORIE()) == 7) return true;
    return false;
}

/* ---- texts ------------------------------------------------------------------------- */

/* "^n" replaced by the arguments, "$n" by a line end. */
std::string former(const std::string& f, const std::vector<std::string>& args)
{
    std::string r;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '^' && i + 1 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '9') {
            size_t n = size_t(f[++i] - '0');
            if (n < args.size()) r += args[n];
        } else if (f[i] == '$' && i + 1 < f.size() && f[i + 1] == 'n') {
            r += '\n';
            ++i;
        } else {
            r += f[i];
        }
    }
    return r;
}
std::string liste(uint32_t l, uint32_t i) { return cpt::liste_texte(l, i); }

std::string ou(bd_base* base, const ii& schema)
{
    ii rep = lien(base, schema, sch::LE_REPRESENT());
    ii projet = lien(base, schema, sch::LE_PROJET());
    return former(liste(SUPERVISEUR_LISTE_TEXTES, T_OU), {texte(base, rep, sch::REPRESENT_NOM()),
                                                           texte(base, rep, sch::REPRESENT_VERSION()),
                                                           texte(base, projet, PROJET_NOM())});
}

uint32_t rang_de_code(int32_t code) { return uint32_t(code - int32_t(SUPERVISEUR_CODE)); }

/* The heading of an entry, with the occurrence's names. */
std::string entete(bd_base* base, int32_t code, const ii& occ)
{
    const uint32_t r = rang_de_code(code);
    std::vector<std::string> args;
    if (r <= R_COL_DOMAINE) {
        args = {texte(base, occ, C_NOM()), texte(base, lien(base, occ, C_TABLE()), T_NOM())};
    } else if (r == R_TABLE_SUPPR) {
        args = {texte(base, occ, T_NOM())};
    } else if (r == R_CONN_SUPPR) {
        ii cn = lien(base, occ, D_CONNECTEUR());
        args = {texte(base, cn, CN_NOM()), texte(base, lien(base, occ, D_TABLE()), T_NOM()),
                texte(base, lien(base, occ, D_TABLE_ETRAN()), T_NOM())};
    } else {
        args = {texte(base, occ, D_NOM()), texte(base, lien(base, occ, D_CONNECTEUR()), CN_NOM()),
                texte(base, lien(base, occ, D_TABLE()), T_NOM()), texte(base, lien(base, occ, D_TABLE_ETRAN()), T_NOM())};
    }
    return former(liste(SUPERVISEUR_LISTE_ENTETES, r), args);
}

paires derivees(bd_base* base, int32_t code, const ii& occ)
{
    const uint32_t r = rang_de_code(code);
    if (r <= R_COL_DOMAINE) return derivees_colonne(base, occ);
    if (r == R_TABLE_SUPPR) {
        paires p;
        for (const ii& c : membres(base, occ, T_COLONNES()))
            for (auto& x : derivees_colonne(base, c)) ajouter(p, x.first, x.second);
        return p;
    }
    return derivees_direction(base, occ);
}

std::string liste_derivees(bd_base* base, int32_t code, const ii& occ)
{
    std::string t = liste(SUPERVISEUR_LISTE_TEXTES, T_DERIVEES) + "\n";
    for (const auto& [s, d] : derivees(base, code, occ))
        t += former(liste(SUPERVISEUR_LISTE_TEXTES, T_PAIRE),
                    {texte(base, s, C_NOM()), texte(base, lien(base, s, C_TABLE()), T_NOM()), texte(base, d, C_NOM()),
                     texte(base, lien(base, d, C_TABLE()), T_NOM())});
    return t + "\n";
}

ii schema_de(bd_base* base, const ii& occ)
{
    const meta_comp* c = bd_get_ii_leaf(base, &occ, nullptr);
    const meta_attr* a = c ? bd_pmattr_from_nom_tf(ctx(), c, "le_repres_velq", bd_tool_filter(ctx())) : nullptr;
    return lien(base, occ, a);
}

/* The refused entry's message, as the error display asks it. */
void formater(const bd_erreur* e, char* sortie, size_t taille, uintptr_t)
{
    bd_base* base = data_base_courante(ctx());
    std::string t = base ? entete(base, e->code, e->occurrence) + ou(base, schema_de(base, e->occurrence)) : "";
    std::snprintf(sortie, taille, "%s", t.c_str());
}

/* ---- the triggers -------------------------------------------------------------------- */

/* The common gate: the schema of the occurrence and its window's state. */
superviseur_etat* porte(bd_base* base, const ii& occ, ii* schema)
{
    if (transfert_import_en_cours || g_suspension > 0) return nullptr;
    *schema = schema_de(base, occ);
    if (!vivant(base, *schema)) return nullptr;
    ii racine = *schema;
    for (int n = 0; n < PROFONDEUR_MAX; ++n) {
        ii x{};
        if (!cpt::lien(base, &racine, sch::SU(), &x)) break;
        racine = x;
    }
    if (!bdut_is_chunk(base, &racine)) return nullptr;
    return superviseur_etat_de(base, schema);
}

void agir(trig_appel* t, uint32_t rang, const ii& occ)
{
    bd_base* base = t->base;
    ii schema{};
    superviseur_etat* e = porte(base, occ, &schema);
    if (!e || rang >= e->lignes.size()) return;
    const superviseur_ligne& l = e->lignes[rang];
    const int32_t code = int32_t(SUPERVISEUR_CODE + rang);
    if (l.controle && e->controle) {
        const meta_comp* c = bd_get_ii_leaf(base, &occ, nullptr);
        bd_log_add_err_warn(base, 0, code, &occ, c ? c : t->comp, t->attribut, nullptr, nullptr, 0,
                            reinterpret_cast<uintptr_t>(&formater));
    } else if (l.rapport && e->rapport && g_tampon_ouvert) {
        superviseur_rapport(g_tampon, code, base, &occ, t->attribut, t->valeur);
    }
}

void trig_colonne_detruite(trig_appel* t)
{
    if (est_source(t->base, *t->occurrence)) agir(t, R_COL_SUPPR, *t->occurrence);
}

void trig_colonne_attr(trig_appel* t)
{
    if (!vivant(t->base, *t->occurrence) || !est_source(t->base, *t->occurrence)) return;
    uint32_t r = t->attribut == C_NOM() ? R_COL_NOM : t->attribut == C_ALIAS() ? R_COL_ALIAS
               : t->attribut == C_CODE() ? R_COL_CODE : R_COL_DOMAINE;
    agir(t, r, *t->occurrence);
}

void trig_table_detruite(trig_appel* t)
{
    for (const ii& c : membres(t->base, *t->occurrence, T_COLONNES()))
        if (est_source(t->base, c)) {
            agir(t, R_TABLE_SUPPR, *t->occurrence);
            return;
        }
}

void trig_direction_detruite(trig_appel* t)
{
    ii cn = lien(t->base, *t->occurrence, D_CONNECTEUR());
    if (ii_est_nul(&cn) || vivant(t->base, cn)) return;
    if (est_direction_derivation(t->base, *t->occurrence)) agir(t, R_CONN_SUPPR, *t->occurrence);
}

void trig_direction_attr(trig_appel* t)
{
    if (!vivant(t->base, *t->occurrence) || !est_direction_derivation(t->base, *t->occurrence)) return;
    uint32_t r = t->attribut == D_MIN() ? R_DIR_MIN : t->attribut == D_MAX() ? R_DIR_MAX : R_DIR_ENFANT;
    agir(t, r, *t->occurrence);
}

void trig_combinaison_detruite(trig_appel* t)
{
    bd_base* base = t->base;
    if (entier(base, *t->occurrence, K_CATEGORIE()) != 7) return;
    ii d = lien(base, *t->occurrence, K_DIRECTION());
    if (!vivant(base, d)) return;
    bd_valeur v{};
    bd_log_consulter_pii(base, &d, D_ENFANT(), &v);
    const bool change = (v.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(ctx(), &v);
    if (change) agir(t, R_DIR_ENFANT, d);
}

/* ---- the impact report's buffer --------------------------------------------------------- */

void trap_debut(bd_base* base)
{
    if (g_prec_debut) reinterpret_cast<void (*)(bd_base*)>(g_prec_debut)(base);
    g_tampon.clear();
    g_tampon_ouvert = true;
}

/* The older report, whole, read through the file layer; false when the file is
** there but cannot be read whole (said): rewriting it would lose that report. */
bool rapport_lire(std::string& avant)
{
    std::error_code ec;
    if (!std::filesystem::exists(g_fichier, ec) && !ec) return true;
    fichier* in = nullptr;
    try {
        erreur_cadre cadre(ctx());
        in = fic_ouvrir_nom(ctx(), g_fichier.c_str(), FIC_LIRE);
        int64_t n = fic_get_taille(ctx(), in);
        avant.assign(size_t(std::max<int64_t>(n, 0)), '\0');
        if (!avant.empty()) fic_lire(ctx(), in, avant.data(), avant.size());
    } catch (const erreur_qor& e) {
        if (in) fic_abandonner(ctx(), in);
        fic_afficher_erreur(ctx(), &e);
        return false;
    }
    fic_abandonner(ctx(), in);
    return true;
}

void tampon_vider()
{
    if (g_fichier.empty() || g_tampon.empty()) return;
    std::string avant;
    if (!rapport_lire(avant)) return;
    /* The report's lines are lost when the file refuses them: the user is told
    ** (a failed close is shown by the stream itself), and the older file stays. */
    es_flux f{};
    if (es_ouvrir2(ctx(), nullptr, &f, ES_FICHIER, 0, g_fichier.c_str(), nullptr) != 0) {
        fic_afficher_erreur(ctx());
        return;
    }
    try {
        erreur_cadre cadre(ctx());
        es_ecrire(ctx(), &f, avant.data(), avant.size());
        es_ecrire(ctx(), &f, g_tampon.data(), g_tampon.size());
    } catch (const erreur_qor& e) {
        es_abandonner(ctx(), &f);
        fic_afficher_erreur(ctx(), &e);
        return;
    }
    es_fermer2(ctx(), &f);
}

void trap_maj(bd_base* base)
{
    if (g_prec_maj) reinterpret_cast<void (*)(bd_base*)>(g_prec_maj)(base);
    if (g_tampon_ouvert) tampon_vider();
    g_tampon.clear();
    g_tampon_ouvert = false;
}

}  // namespace

/* ---- the interface ---------------------------------------------------------------------- */

void superviseur_init()
{
    cpt::trig_enregistrer(TRIG_SUPPRESSION, &trig_colonne_detruite, {"colonne"});
    cpt::trig_enregistrer(TRIG_ATTRIBUT, &trig_colonne_attr, {},
                          {"colonne.nom", "colonne.alias", "colonne.nom_code", "colonne.le_domaine"});
    cpt::trig_enregistrer(TRIG_SUPPRESSION, &trig_table_detruite, {"table"});
    cpt::trig_enregistrer(TRIG_SUPPRESSION, &trig_direction_detruite, {"direction"});
    cpt::trig_enregistrer(TRIG_ATTRIBUT, &trig_direction_attr, {},
                          {"direction.conn_min", "direction.conn_max", "direction.est_enfant"});
    cpt::trig_enregistrer(TRIG_SUPPRESSION, &trig_combinaison_detruite, {"combinaison"});
}

void superviseur_suspendre() { ++g_suspension; }
void superviseur_reprendre()
{
    if (g_suspension > 0) --g_suspension;
}
int superviseur_suspendu() { return g_suspension > 0 ? 1 : 0; }

superviseur_etat superviseur_etat_defaut(bd_base* base, const ii* schema)
{
    ii super{};
    if (base && schema && sch::super_de(base, schema, &super))
        if (superviseur_etat* e = superviseur_etat_de(base, &super)) return *e;
    superviseur_etat e;
    for (uint32_t r = 0; r < SUPERVISEUR_NB_OPERATIONS; ++r) {
        superviseur_ligne l;
        l.numero = r;
        l.texte = liste(SUPERVISEUR_LISTE_OPERATIONS, 3 * r).substr(0, 79);
        l.controle = liste(SUPERVISEUR_LISTE_OPERATIONS, 3 * r + 1) == "1" ? 1 : 0;
        l.rapport = l.controle ? 0 : (liste(SUPERVISEUR_LISTE_OPERATIONS, 3 * r + 2) == "1" ? 1 : 0);
        e.lignes.push_back(l);
    }
    return e;
}

void superviseur_etat_creer(fen_repres* f)
{
    if (!f || !f->base || ii_est_nul(&f->repres)) return;
    g_etats[{f->base, f->repres.objet}] = superviseur_etat_defaut(f->base, &f->repres);
}

void superviseur_etat_liberer(fen_repres* f)
{
    if (f) g_etats.erase({f->base, f->repres.objet});
}

superviseur_etat* superviseur_etat_de(bd_base* base, const ii* schema)
{
    if (!schema || ii_est_nul(schema)) return nullptr;
    auto it = g_etats.find({base, schema->objet});
    return it == g_etats.end() ? nullptr : &it->second;
}

void superviseur_rapport(std::string& tampon, int32_t code, bd_base* base, const ii* occ, const meta_attr* a,
                         const bd_valeur* valeur)
{
    const uint32_t r = rang_de_code(code);
    tampon += entete(base, code, *occ);
    tampon += ou(base, schema_de(base, *occ));
    if (r >= R_COL_NOM && r <= R_COL_DOMAINE && valeur && a) {
        std::string avant, apres;
        auto texte_de = [&](bool ancien) -> std::string {
            if (ancien ? (valeur->flags & BD_VAL_ANCIEN_NUL) : (valeur->flags & BD_VAL_NUL)) return "";
            bd_valeur v = *valeur;
            if (ancien) bd_new_from_old(ctx(), &v, valeur);
            if (r == R_COL_DOMAINE) {
                db_objet o = 0;
                std::memcpy(&o, bd_val(&v), sizeof o);
                ii d{};
                d.type = bd_type_ii();
                ii_poser(&d, o);
                return texte(base, d, DOM_NOM());
            }
            v.flags &= ~BD_VAL_NUL;
            return sch::texte_de(v);
        };
        avant = texte_de(true);
        apres = texte_de(false);
        tampon += former(liste(SUPERVISEUR_LISTE_TEXTES, T_VALEURS), {avant, apres});
    }
    tampon += liste_derivees(base, code, *occ);
}

void superviseur_rapport_ecrire()
{
    bd_base* base = data_base_courante(ctx());
    if (!base) return;
    es_flux f{};
    bool ouvert = false;
    for (;;) {
        hmem log = bd_log_erreurs(base, 0);
        if (!log) break;
        const bd_erreur* trouvee = nullptr;
        for (uint32_t i = 0; i < vec_get_nb(ctx(), log) && !trouvee; ++i) {
            const bd_erreur* e = static_cast<const bd_erreur*>(vec_get_ptr(ctx(), log, i));
            if (e->code >= int32_t(SUPERVISEUR_CODE) && e->code < int32_t(SUPERVISEUR_CODE + SUPERVISEUR_NB_OPERATIONS))
                trouvee = e;
        }
        if (!trouvee) break;
        bd_erreur e = *trouvee;
        if (!ouvert) {
            if (es_ouvrir2(ctx(), nullptr, &f, ES_RAPPORT, 0, nullptr,
                           liste(SUPERVISEUR_LISTE_TEXTES, T_FENETRE).c_str()) != 0)
                break;
            ouvert = true;
            es_ecrire_str(ctx(), &f, (liste(SUPERVISEUR_LISTE_TEXTES, T_TITRE) + "\n\n").c_str());
        }
        std::string t = entete(base, e.code, e.occurrence) + ou(base, schema_de(base, e.occurrence)) +
                        liste_derivees(base, e.code, e.occurrence);
        es_ecrire_str(ctx(), &f, t.c_str());
        bd_log_del_err_warn(base, 0, &e);
    }
    if (ouvert) es_fermer2(ctx(), &f);
}

void superviseur_pending_liberer()
{
    try {
        erreur_cadre cadre(ctx());
        superviseur_rapport_activer(0);
    } catch (const erreur_qor&) {
    }
    g_traps = false;
    g_etats.clear();
    g_fichier.clear();
    g_tampon.clear();
    g_tampon_ouvert = false;
    g_suspension = 0;
}

void superviseur_fichier_poser(const char* nom) { g_fichier = nom ? nom : ""; }
const std::string& superviseur_fichier() { return g_fichier; }

void superviseur_rapport_activer(int oui)
{
    if (bool(oui) == g_traps) {
        if (!oui) {
            g_tampon.clear();
            g_tampon_ouvert = false;
        }
        return;
    }
    contexte_module* c = ctx();
    if (oui) {
        bd_trap_add(c, BD_TRAP_LOG_DEBUT, bd_trap_fn(&trap_debut), &g_prec_debut);
        bd_trap_add(c, BD_TRAP_LOG_MAJ, bd_trap_fn(&trap_maj), &g_prec_maj);
    } else {
        bd_trap_del(c, BD_TRAP_LOG_DEBUT, &g_prec_debut);
        bd_trap_del(c, BD_TRAP_LOG_MAJ, &g_prec_maj);
        g_prec_debut = g_prec_maj = nullptr;
        g_tampon.clear();
        g_tampon_ouvert = false;
    }
    g_traps = oui != 0;
}
