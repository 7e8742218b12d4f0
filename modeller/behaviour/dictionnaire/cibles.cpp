/*
** modeller/behaviour/dictionnaire/cibles.cpp  --  schemas, domains and data types kept in their target systems
**
** Every schema, domain and data type of a project belongs to one of its
** target systems; the logical one (18) holds the logical domains from which
** the physical domains of each database system derive.  New objects get a
** target system; new target systems a number; a schema that changes target
** system has the domains of its columns converted: a column is linked to
** its domain's equivalent in the new target system, else to a copy of the
** domain made there (names translated through the two systems' type
** mappings), both tied to a logical domain.  A type mapping that cannot be
** loaded leaves the names as they are.
**
** Interface (dictionnaire.h):  dez_obj_sgbd, sous_schemas_convertir, schema_domaines_convertir,
**     colonne_domaine_convertir, correspondance_charger, correspondance_fermer, domaine_creer,
**     domaine_copier_cible, type_copier_cible
*/
#include "modeller/behaviour/dictionnaire/dictionnaire_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <cctype>
#include <set>

using dz::A;

int sous_schemas_convertir = 0;

namespace {

/* Separator of the numbers that make an alias unique ('_'). */
constexpr uint32_t SEPARATEUR_ALIAS = 95;

bool vivante(const trig_appel* t) { return cpt::existe(t->base, t->occurrence); }
/* The dictionary synchronisation brings whole objects with their target
** systems: the defaults below keep away while it runs. */
bool suspendue() { return dico_synchro_en_cours != 0; }

/* The project's logical target system, created when missing. */
bool logique(bd_base* b, const ii* projet, ii* sortie) { return dz::cible_trouver(b, projet, SGBD_LOGIQUE, sortie, true); }

/* A name translated through the mappings ("" when it gives nothing). */
std::string traduire(bd_base* b, const meta_attr* a, const std::string& nom, hmem source, hmem cible)
{
    if (nom.empty() || !source) return {};
    bd_valeur v = shell::valeur_de_texte(b->ctx, a, nom.c_str());
    char sortie[STR_TAILLE_VALEUR + 1] = "";
    type_correspondance_traduire(sortie, sizeof sortie, &v, source, cible);
    bd_mem_incr_decr(b->ctx, &v, 0);
    return sortie;
}

/* The member of `lien` under `proprio` whose `nom` is `nom`, case kept. */
bool membre_nomme(bd_base* b, const ii* proprio, const meta_attr* lien, const meta_attr* attr_nom, const std::string& nom,
                  ii* sortie)
{
    for (const ii& m : dz::membres(b, proprio, lien)) {
        bool nul = false;
        std::string n = cpt::lire_texte(b, &m, attr_nom, &nul);
        if (!nul && n == nom) {
            *sortie = m;
            return true;
        }
    }
    return false;
}

/* The alias made unique among the target system's occurrences of the concept. */
void alias_copier(bd_base* b, const ii* source, const ii* copie, const ii* sgbd, const char* comp, const char* membres)
{
    const meta_attr* alias = A(comp, "alias");
    bool nul = false;
    std::string a = cpt::lire_texte(b, source, alias, &nul);
    if (nul) return;
    bool pris = false;
    for (const ii& m : dz::membres(b, sgbd, A("sgbd", membres)))
        if (m.objet != copie->objet && cpt::lire_texte(b, &m, alias) == a) pris = true;
    if (!pris) {
        dz::texte_ecrire(b, copie, alias, a);
        return;
    }
    std::set<std::string> utilises;
    for (const ii& m : dz::membres(b, sgbd, A("sgbd", membres)))
        if (m.objet != copie->objet) utilises.insert(cpt::lire_texte(b, &m, alias));
    for (uint32_t n = 1;; ++n) {
        std::string essai = a + char(SEPARATEUR_ALIAS) + std::to_string(n);
        if (!utilises.count(essai)) {
            dz::texte_ecrire(b, copie, alias, essai);
            return;
        }
    }
}

std::string minuscules(std::string t)
{
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

/* Domain names are unique in a project, whatever their target system: a
** copy named as a domain of another target system takes the first free
** "name_n" (its coded name stays the name asked), so that the conversion
** does not fail on the duplicate. */
std::string nom_domaine_libre(bd_base* b, const ii* projet, const std::string& nom)
{
    if (!projet || ii_est_nul(projet)) return nom;
    std::set<std::string> pris;
    for (const ii& d : dz::membres(b, projet, A("projet", "les_domaine")))
        pris.insert(minuscules(cpt::lire_texte(b, &d, A("domaine", "nom"))));
    if (!pris.count(minuscules(nom))) return nom;
    for (uint32_t n = 1;; ++n) {
        std::string essai = nom + char(SEPARATEUR_ALIAS) + std::to_string(n);
        if (!pris.count(minuscules(essai))) return essai;
    }
}

void attr_recopier(bd_base* b, const ii* source, const ii* copie, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(b, source, a, &v);
    if (v.flags & BD_VAL_NUL) {
        bd_mem_incr_decr(b->ctx, &v, 0);
        return;
    }
    bdut_modifier(b, copie, a, &v);
}

/* ---- triggers ----------------------------------------------------------------- */

/* A schema without a target system takes its parent's, else its project's logical one. */
void trig_schema_complete(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* s = t->occurrence;
    if (suspendue() || !vivante(t) || !cpt::est_nul(b, s, A("repres_velq", "le_sgbd"))) return;
    ii parent{}, sgbd{}, projet{};
    if (cpt::lien(b, s, A("repres_velq", "le_repres_velq_su"), &parent))
        cpt::lien(b, &parent, A("repres_velq", "le_sgbd"), &sgbd);
    if (ii_est_nul(&sgbd) && cpt::lien(b, s, A("repres_velq", "le_projet"), &projet)) logique(b, &projet, &sgbd);
    if (!ii_est_nul(&sgbd)) cpt::ecrire_lien(b, s, A("repres_velq", "le_sgbd"), &sgbd);
}

/* A schema moved to another target system has its columns' domains converted. */
void trig_schema_change(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* s = t->occurrence;
    ii nouveau{}, ancien{};
    if (!vivante(t) || !cpt::lien(b, s, A("repres_velq", "le_sgbd"), &nouveau)) return;
    if (!cpt::lien_ancien(b, s, A("repres_velq", "le_sgbd"), &ancien) || !cpt::existe(b, &ancien) ||
        dz::meme(ancien, nouveau))
        return;
    hmem map_ancien = correspondance_charger(b, &ancien), map_nouveau = correspondance_charger(b, &nouveau);
    struct liberer {
        hmem a, n;
        ~liberer()
        {
            correspondance_fermer(a);
            correspondance_fermer(n);
            sous_schemas_convertir = 0;
        }
    } garde{map_ancien, map_nouveau};
    if (!sous_schemas_convertir) {
        schema_domaines_convertir(b, s, &ancien, &nouveau, map_ancien, map_nouveau);
        return;
    }
    std::vector<ii> famille;
    {
        hmem v = bd_allouer_vec_repvlq(b, s);
        for (uint32_t i = 0, n = vec_get_nb(b->ctx, v); i < n; ++i) {
            db_objet o = 0;
            vec_trf(b->ctx, v, i, &o);
            ii x{};
            ii_poser(&x, o);
            famille.push_back(x);
        }
        vec_liberer(b->ctx, v);
    }
    for (const ii& x : famille) {
        schema_domaines_convertir(b, &x, &ancien, &nouveau, map_ancien, map_nouveau);
        cpt::ecrire_lien(b, &x, A("repres_velq", "le_sgbd"), &nouveau);
    }
}

void trig_projet_cree(trig_appel* t)
{
    ii sgbd{};
    if (!suspendue() && vivante(t)) logique(t->base, t->occurrence, &sgbd);
}

/* A new domain or data type takes a target system: a domain its first
** column's schema's, else the project's logical one. */
void trig_objet_cree(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* o = t->occurrence;
    if (suspendue() || !vivante(t)) return;
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(b, o->objet);
    const char* nom = c == dz::C("domaine") ? "domaine" : "type_base";
    ii projet{}, sgbd{};
    if (!cpt::est_nul(b, o, A(nom, "le_sgbd")) || !cpt::lien(b, o, A(nom, "le_projet"), &projet)) return;
    if (c == dz::C("domaine")) {
        ii colonne{}, schema{};
        if (bdut_join(b, o, A("domaine", "les_colonne"), &colonne) && !ii_est_nul(&colonne) &&
            cpt::lien(b, &colonne, A("colonne", "le_repres_velq"), &schema))
            cpt::lien(b, &schema, A("repres_velq", "le_sgbd"), &sgbd);
    }
    if (ii_est_nul(&sgbd)) logique(b, &projet, &sgbd);
    if (!ii_est_nul(&sgbd)) cpt::ecrire_lien(b, o, A(nom, "le_sgbd"), &sgbd);
}

/* A new target system takes the first number from 1000 up that its project does not use. */
void trig_sgbd_cree(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* s = t->occurrence;
    ii projet{};
    if (suspendue() || !vivante(t) || !cpt::est_nul(b, s, A("sgbd", "id")) || !cpt::lien(b, s, A("sgbd", "le_projet"), &projet)) return;
    std::set<uint32_t> pris;
    for (const ii& x : dz::membres(b, &projet, A("projet", "les_sgbd"))) {
        bool nul = false;
        uint32_t n = cpt::lire_entier(b, &x, A("sgbd", "id"), &nul);
        if (!nul && x.objet != s->objet) pris.insert(n);
    }
    uint32_t n = uint32_t(CIBLE_ID_UTILISATEUR);
    while (pris.count(n)) ++n;
    cpt::ecrire_entier(b, s, A("sgbd", "id"), n);
}

bool g_sgbd = false;

}  // namespace

/* A type mapping (list kind 1) of a target system, 0 when it cannot be
** loaded: a target missing from the catalogue, or a ".typ" file without a
** mapping or unreadable, leaves the conversion without translations. */
hmem correspondance_charger(bd_base* b, const ii* sgbd)
{
    if (ii_est_nul(sgbd)) return 0;
    hmem h = 0;
    contexte_module* ctx = b->ctx;
    try {
        erreur_cadre cadre(ctx);
        if (!cible_ouvrir(int32_t(dz::numero_cible(b, sgbd)), &h, 1)) h = 0;
    } catch (const erreur_qor&) {
        h = 0;
    }
    return h;
}

void correspondance_fermer(hmem h)
{
    if (h) cible_fermer(h, 1);
}

int dez_obj_sgbd(const ii*, intptr_t* message)
{
    if (message[0] == COMP_FIN) return 1;
    if (message[0] != COMP_DEBUT) return 0;
    if (dz::une_fois(g_sgbd)) {
        cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_schema_change, {}, {"repres_velq.le_sgbd"});
        cpt::trig_enregistrer(0xF089 | BD_TRIG_SANS_VALEUR, &trig_schema_complete, {"repres_velq"}, {"repres_velq.le_sgbd"});
        cpt::trig_enregistrer(0xA081, &trig_projet_cree, {"projet"});
        cpt::trig_enregistrer(0xA081, &trig_objet_cree, {"domaine", "type_base"});
        cpt::trig_enregistrer(0xA081, &trig_sgbd_cree, {"sgbd"});
    }
    return 1;
}

void schema_domaines_convertir(bd_base* base, const ii* schema, const ii* ancien, const ii* nouveau, hmem map_ancien,
                               hmem map_nouveau)
{
    for (const ii& col : dz::membres(base, schema, A("repres_velq", "les_colonne"))) {
        ii domaine{}, cible{};
        if (dz::vrai(base, &col, A("colonne", "est_deriv_cpy")) || !cpt::lien(base, &col, A("colonne", "le_domaine"), &domaine))
            continue;
        cpt::lien(base, &domaine, A("domaine", "le_sgbd"), &cible);
        if (!dz::meme(cible, *ancien) || dz::meme(cible, *nouveau)) continue;
        colonne_domaine_convertir(base, &col, &domaine, &cible, nouveau, map_ancien, map_nouveau);
    }
}

void colonne_domaine_convertir(bd_base* base, const ii* colonne, const ii* domaine, const ii* cible_domaine,
                               const ii* nouveau, hmem map_ancien, hmem map_nouveau)
{
    const meta_attr* d_nom = A("domaine", "nom");
    const meta_attr* d_logique = A("domaine", "le_domaine_logiq");
    const std::string nom = cpt::lire_texte(base, domaine, d_nom);
    ii logique_d{}, type{};
    const bool a_logique = cpt::lien(base, domaine, d_logique, &logique_d);
    std::string nom_type;
    if (cpt::lien(base, domaine, A("domaine", "le_type_base"), &type)) nom_type = cpt::lire_texte(base, &type, A("type_base", "nom"));

    ii equivalent{};
    if (domaine_equivalent_trouver(base, &equivalent, nouveau, domaine)) {
        cpt::ecrire_lien(base, colonne, A("colonne", "le_domaine"), &equivalent);
        return;
    }
    std::string nouveau_type, nouveau_nom, nom_logique;
    if (map_ancien && map_nouveau) {
        nouveau_type = traduire(base, A("type_base", "nom"), nom_type, map_ancien, map_nouveau);
        nouveau_nom = traduire(base, d_nom, nom, map_ancien, map_nouveau);
        if (!a_logique) {
            nom_logique = traduire(base, d_nom, nom, map_ancien, 0);
            if (nom_logique.empty()) nom_logique = nom;
        }
    } else if (!a_logique) {
        nom_logique = nom;
    }
    if (nouveau_nom.empty()) nouveau_nom = nom;
    if (nouveau_type.empty()) nouveau_type = nom_type;

    ii copie{};
    domaine_copier_cible(base, domaine, nouveau, &copie, nouveau_nom.c_str(),
                         nouveau_type.empty() ? nullptr : nouveau_type.c_str(), 1);
    if (ii_est_nul(&copie)) return;
    cpt::ecrire_lien(base, colonne, A("colonne", "le_domaine"), &copie);
    if (dz::numero_cible(base, cible_domaine) == SGBD_LOGIQUE || a_logique) return;
    if (dz::numero_cible(base, nouveau) == SGBD_LOGIQUE) {
        cpt::ecrire_lien(base, domaine, d_logique, &copie);
        return;
    }
    /* Neither is logical: both physical domains derive from a logical one. */
    ii projet{}, sgbd_logique{}, l{};
    cpt::lien(base, domaine, A("domaine", "le_projet"), &projet);
    if (!logique(base, &projet, &sgbd_logique)) return;
    if (!membre_nomme(base, &sgbd_logique, A("sgbd", "les_domaine"), d_nom, nom_logique, &l))
        domaine_creer(base, &l, nom_logique.c_str(), &sgbd_logique, int32_t(SGBD_LOGIQUE), &projet);
    if (ii_est_nul(&l)) return;
    cpt::ecrire_lien(base, domaine, d_logique, &l);
    cpt::ecrire_lien(base, &copie, d_logique, &l);
}

void domaine_creer(bd_base* base, ii* sortie, const char* nom, const ii* sgbd, int32_t numero, const ii* projet)
{
    ii cible{};
    if (sgbd && !ii_est_nul(sgbd)) cible = *sgbd;
    else dz::cible_trouver(base, projet, uint32_t(numero), &cible, true);
    const std::string libre = nom_domaine_libre(base, projet, nom ? nom : "");
    bdut_add(base, sortie, dz::C("domaine"));
    dz::texte_ecrire(base, sortie, A("domaine", "nom"), libre);
    if (projet && !ii_est_nul(projet)) cpt::ecrire_lien(base, sortie, A("domaine", "le_projet"), projet);
    if (!ii_est_nul(&cible)) cpt::ecrire_lien(base, sortie, A("domaine", "le_sgbd"), &cible);
}

void domaine_copier_cible(bd_base* base, const ii* domaine, const ii* sgbd, ii* sortie, const char* nom,
                          const char* nom_type, int sans_type)
{
    ii resultat{};
    resultat.flags = II_NUL;
    a_la_sortie rendre([&] {
        if (sortie) *sortie = resultat;
    });
    const std::string n = nom && *nom ? std::string(nom) : cpt::lire_texte(base, domaine, A("domaine", "nom"));
    /* A copy renamed for the project keeps the name asked as its coded name. */
    if (membre_nomme(base, sgbd, A("sgbd", "les_domaine"), A("domaine", "nom"), n, &resultat) ||
        membre_nomme(base, sgbd, A("sgbd", "les_domaine"), A("domaine", "nom_code"), n, &resultat))
        return;

    ii projet{}, sgbd_source{}, logique_d{}, type{};
    cpt::lien(base, domaine, A("domaine", "le_projet"), &projet);
    const std::string libre = nom_domaine_libre(base, &projet, n);
    ii copie{};
    bdut_add(base, &copie, dz::C("domaine"));
    if (!ii_est_nul(&projet)) cpt::ecrire_lien(base, &copie, A("domaine", "le_projet"), &projet);
    cpt::ecrire_lien(base, &copie, A("domaine", "le_sgbd"), sgbd);
    alias_copier(base, domaine, &copie, sgbd, "domaine", "les_domaine");
    for (const char* a : {"est_discret", "exemple", "fichier_val", "gabarit", "longueur", "nb_decimale", "notice",
                          "regle_valid", "responsable", "valeur_max", "valeur_min", "valeur_unif", "s_case_senstv",
                          "s_db2_subtype", "s_id_pont", "s_identite", "s_long_min", "s_null_poss", "s_val_defaut"})
        if (const meta_attr* x = shell::attr_si("domaine", a)) attr_recopier(base, domaine, &copie, x);
    dz::texte_ecrire(base, &copie, A("domaine", "nom"), libre);
    dz::texte_ecrire(base, &copie, A("domaine", "nom_code"), n);
    if (cpt::lien(base, domaine, A("domaine", "le_domaine_logiq"), &logique_d))
        cpt::ecrire_lien(base, &copie, A("domaine", "le_domaine_logiq"), &logique_d);
    else if (cpt::lien(base, domaine, A("domaine", "le_sgbd"), &sgbd_source) &&
             dz::numero_cible(base, &sgbd_source) == SGBD_LOGIQUE)
        cpt::ecrire_lien(base, &copie, A("domaine", "le_domaine_logiq"), domaine);
    if (cpt::lien(base, domaine, A("domaine", "le_type_base"), &type)) {
        ii nouveau_type{};
        type_copier_cible(base, &type, sgbd, &nouveau_type, nom_type, sans_type);
        if (!ii_est_nul(&nouveau_type)) cpt::ecrire_lien(base, &copie, A("domaine", "le_type_base"), &nouveau_type);
    }
    for (const ii& v : dz::membres(base, domaine, A("domaine", "les_valeur_dom"))) {
        ii w{};
        bdut_add(base, &w, dz::C("valeur_dom"));
        attr_recopier(base, &v, &w, A("valeur_dom", "valeur"));
        attr_recopier(base, &v, &w, A("valeur_dom", "description"));
        if (!ii_est_nul(&projet)) cpt::ecrire_lien(base, &w, A("valeur_dom", "le_projet"), &projet);
        cpt::ecrire_lien(base, &w, A("valeur_dom", "le_domaine"), &copie);
        occ_liens_copier(base, &v, base, &w);
    }
    occ_liens_copier(base, domaine, base, &copie);
    resultat = copie;
}

void type_copier_cible(bd_base* base, const ii* type, const ii* sgbd, ii* sortie, const char* nom, int sans_creation)
{
    ii resultat{};
    resultat.flags = II_NUL;
    a_la_sortie rendre([&] {
        if (sortie) *sortie = resultat;
    });
    const std::string n = nom && *nom ? std::string(nom) : cpt::lire_texte(base, type, A("type_base", "nom"));
    if (membre_nomme(base, sgbd, A("sgbd", "les_type_base"), A("type_base", "nom"), n, &resultat) || sans_creation) return;
    ii copie{}, projet{};
    bdut_add(base, &copie, dz::C("type_base"));
    cpt::lien(base, type, A("type_base", "le_projet"), &projet);
    if (!ii_est_nul(&projet)) cpt::ecrire_lien(base, &copie, A("type_base", "le_projet"), &projet);
    cpt::ecrire_lien(base, &copie, A("type_base", "le_sgbd"), sgbd);
    alias_copier(base, type, &copie, sgbd, "type_base", "les_type_base");
    for (const char* a : {"gabarit", "longueur", "notice", "valeur_unif"}) attr_recopier(base, type, &copie, A("type_base", a));
    dz::texte_ecrire(base, &copie, A("type_base", "nom"), n);
    dz::texte_ecrire(base, &copie, A("type_base", "nom_code"), n);
    occ_liens_copier(base, type, base, &copie);
    resultat = copie;
}
