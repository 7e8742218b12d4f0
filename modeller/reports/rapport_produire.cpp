/*
** modeller/reports/rapport_produire.cpp  --  a report produced: concepts, occurrences, blocks and rows
**
** Production walks the printed concepts in the order of the list, the
** occurrences the scope collected for each, and the printed descriptors of
** each concept, laying an occurrence out as a block of "label : value"
** lines or as one row of a table.  Where each piece lands (printer page,
** text file, RTF file) is the output's business (rapport_sortie.cpp); this
** file decides what is written and in which order.  Typical load: a few
** hundred occurrences of a handful of concepts.
**
** Interface (rapport_production.h):  rapport_produire, rapport_valeur_texte, rapport_texte_couper,
**                                   rapport_colonnes_placer
** Calls:  repository/api (joins, user-defined values), modeller/shell (value formatter, the
**         application's report callback), modeller/tools/structures (compositions),
**         modeller/modelfile (the model's file), platform/base
*/
#include "modeller/reports/rapport_production.h"

#include "modeller/reports/rapport_int.h"
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/valeur_afficher.h"
#include "modeller/tools/structures/structures.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "repository/store/meta_image.h"

#include <algorithm>
#include <cstring>

using namespace rap;

namespace rap {

production& prod()
{
    static production p;
    return p;
}

}  // namespace rap

namespace {

constexpr uint32_t VALEUR_MAX = 240;
constexpr int32_t ECART_COLONNES = 500;
/* The heading of a structure's right-hand column: "Common Item / Structure". */
constexpr uint32_t LISTE_STRUCTURE_TITRE = 1008;
/* The composition page's text for a set identifier flag ("Yes"). */
constexpr uint32_t CHAINE_OUI = 8287;
constexpr int32_t RETRAIT_NIVEAU = 500;

bool fichier_sortie() { return (prod().mode & (MODE_TEXTE | MODE_RTF)) != 0; }
bool arrete() { return (prod().mode & MODE_ARRET) != 0; }

/* Asks the application's report callback; nonzero when it handled the request. */
int rappel(uint32_t operation, const meta_attr* a, const ii* occ, char* texte = nullptr, size_t taille = 0)
{
    rapport_requete r{};
    r.operation = operation;
    r.base = prod().p->base;
    r.schema = &prod().schema;
    r.attribut = a;
    r.occ = occ;
    r.texte = texte;
    r.taille = taille;
    return appli_rapport_cb(&r);
}

/* A piece of text with its indent on the printer (0.01 mm). */
struct cellule {
    std::string texte;
    int32_t retrait = 0;
};

std::string texte_lire(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (!a || ii_est_nul(occ)) return "";
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        char tampon[512] = "";
        to_str(ctx(), tampon, v.type, bd_val(&v));
        t = tampon;
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

/* The model's descriptive texts, read once per production. */
void modele_lire(production& pr)
{
    bd_base* base = pr.p->base;
    const meta_comp* schema = shell::comp_si("repres_velq");
    const meta_comp* represent = shell::comp_si("represent");
    pr.modele_nom = texte_lire(base, &pr.schema, shell::attr_si("repres_velq", "nom"));
    ii rep{};
    const meta_attr* le_represent = schema ? shell::attr_si("repres_velq", "le_represent") : nullptr;
    if (le_represent) bdut_join(base, &pr.schema, le_represent, &rep);
    if (represent && !ii_est_nul(&rep)) {
        pr.modele_version = texte_lire(base, &rep, shell::attr_si("represent", "version"));
        pr.modele_createur = texte_lire(base, &rep, shell::attr_si("represent", "createur"));
        pr.modele_texte = texte_lire(base, &rep, shell::attr_si("represent", "responsable"));
    } else {
        pr.modele_version = pr.modele_createur = pr.modele_texte = "";
    }
}

uint32_t entier_lire(const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(prod().p->base, &occ, a, &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    bd_mem_incr_decr(ctx(), &v, 0);
    return n;
}

/* The occurrence a descriptor reads: through its link when it has one. */
bool occ_cible(const rapport_descripteur& d, const ii& occ, ii* cible)
{
    *cible = occ;
    if (!d.lien) return true;
    return bdut_join(prod().p->base, &occ, d.lien, cible) && !ii_est_nul(cible);
}

/* A long text whole: the value formatter shows only its first line. */
std::string texte_long_lire(const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(prod().p->base, &occ, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        const char* c = h ? static_cast<const char*>(mm_ptr(ctx(), h)) : nullptr;
        if (c) t = c;
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    return t;
}

std::string formater(const ii& occ, const meta_attr* a, uint32_t mode)
{
    if (!a || ii_est_nul(&occ)) return "";
    if (mode == 0 && type_de(a) == T_TEXTE) return texte_long_lire(occ, a);
    char t[VALEUR_MAX + 16] = "";
    occ_valeur_formater(prod().p->base, t, sizeof t, &occ, a, VALEUR_MAX, mode);
    rappel(RAPPORT_CB_VALEUR, a, &occ, t, VALEUR_MAX + 1);
    unite_temps_suffixe(a, t);
    return t;
}

std::string champ_valeur(const rapport_descripteur& d, const ii& occ)
{
    bd_base* base = prod().p->base;
    const meta_comp* c_udf = shell::comp_si("caracter_cplt");
    const meta_attr* nom = shell::attr_si("caracter_cplt", "nom");
    if (!c_udf || !nom || ii_est_nul(&prod().projet)) return "";
    bd_valeur v{};
    v.type = nom->pmtype;
    if (from_str(ctx(), bd_val(&v), v.type, d.nom.c_str()) != 0) return "";
    ii def{};
    const meta_comp* comp = ii_to_pmcomp(base, occ.objet);
    uint32_t trouve = comp ? bd_cu_find_from_nom(base, &prod().projet, comp, &v, &def, 0) : 0;
    bd_mem_incr_decr(ctx(), &v, 0);
    if (!trouve) return "";
    bd_valeur valeur{};
    std::string t;
    if (bd_cu_get_valeur(base, &occ, &def, &valeur) && !(valeur.flags & BD_VAL_NUL)) {
        char tampon[512] = "";
        to_str(ctx(), tampon, valeur.type, bd_val(&valeur));
        t = tampon;
    }
    bd_mem_incr_decr(ctx(), &valeur, 0);
    return t;
}

/* The elements of a list attribute, in the order the repository keeps them. */
std::vector<ii> elements(const rapport_descripteur& d, const ii& occ)
{
    std::vector<ii> v;
    ii cible{};
    if (!occ_cible(d, occ, &cible)) return v;
    ii x{};
    ii_enum e;
    ii_enum_debut(prod().p->base, &e, 0, &cible, d.attr, &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    /* Members that carry a sequence are listed in it (columns in their table's order). */
    const meta_comp* membre = d.attr->pmdir ? d.attr->pmdir->pmcomp_dest : nullptr;
    const meta_attr* sequence =
        membre ? bd_pmattr_from_nom_tf(ctx(), membre, "sequence", bd_tool_filter(ctx())) : nullptr;
    if (sequence) {
        std::vector<std::pair<uint32_t, ii>> tries;
        for (const ii& o : v) tries.emplace_back(entier_lire(o, sequence), o);
        std::stable_sort(tries.begin(), tries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < v.size(); ++i) v[i] = tries[i].second;
    }
    return v;
}

/* The cells of an element's line under a list heading; the application
** may leave a cell out (it stays empty and takes no separator). */
std::vector<std::pair<bool, std::string>> cellules(const rapport_descripteur& d, const ii& element)
{
    std::vector<std::pair<bool, std::string>> v;
    for (const rapport_colonne& c : d.sous_colonnes) {
        if (rappel(RAPPORT_CB_ELEMENT, d.attr, &element)) v.emplace_back(false, "");
        else v.emplace_back(true, formater(element, c.attr, 0));
    }
    return v;
}

/* Each element of a list as one line of text (rows of a table), less those
** the application leaves out. */
std::vector<std::string> lignes_liste(const rapport_descripteur& d, const ii& occ)
{
    std::vector<std::string> v;
    ii cible{};
    occ_cible(d, occ, &cible);
    for (const ii& e : elements(d, occ)) {
        if (rappel(RAPPORT_CB_ELEMENT, d.attr, &e)) continue;
        char t[VALEUR_MAX + 16] = "";
        occ_valeur_texte(prod().p->base, t, sizeof t, &e, &occ, VALEUR_MAX, 0);
        rappel(RAPPORT_CB_VALEUR, d.attr, &cible, t, VALEUR_MAX + 1);
        v.emplace_back(t);
    }
    return v;
}

/* ---- data structures ------------------------------------------------------- */

struct ligne_structure {
    std::string texte;          /* indented by blanks in files */
    int32_t retrait = 0;        /* the indent on the printer */
    std::string reference;      /* the common item or data structure */
};

std::string nom_lire(const ii& occ)
{
    const meta_comp* c = ii_est_nul(&occ) ? nullptr : ii_to_pmcomp(prod().p->base, occ.objet);
    return c ? texte_lire(prod().p->base, &occ, bd_pmattr_from_nom_tf(ctx(), c, "nom", bd_tool_filter(ctx()))) : "";
}

/* A component's line: its name, or with the additional information of the
** composition page its cardinalities, identifier flags, prefix and suffix
** around it, ", " between the parts. */
std::string composant_texte(const ii& e)
{
    bd_base* base = prod().p->base;
    auto lire = [&](const char* nom) { return texte_lire(base, &e, shell::attr_si("sous_struct", nom)); };
    auto drapeau = [&](const char* nom) {
        const meta_attr* a = shell::attr_si("sous_struct", nom);
        return a && entier_lire(e, a) != 0 ? shell::chaine(CHAINE_OUI) : std::string();
    };
    if (!composition_info_additionnelle()) return lire("nom");
    std::string t;
    for (const std::string& partie :
         {lire("prefix_min"), lire("prefix_max"), drapeau("prefix_ident"), lire("prefixe"), lire("nom"), lire("suffixe"),
          lire("suffix_min"), lire("suffix_max"), drapeau("suffix_dep")})
        if (!partie.empty()) t += partie + ", ";
    if (!t.empty()) t.resize(t.size() - 2);
    return t;
}

/* The composition of the data structure a descriptor reaches, depth first,
** the structures its components reference listed under them one level
** deeper.  In columns the printer indents one level less. */
std::vector<ligne_structure> lignes_structure(const rapport_descripteur& d, const ii& occ, bool colonnes)
{
    std::vector<ligne_structure> v;
    bd_base* base = prod().p->base;
    ii cible{}, noeud{};
    if (!d.attr || !occ_cible(d, occ, &cible)) return v;
    if (!bdut_join(base, &cible, d.attr, &noeud) || ii_est_nul(&noeud)) return v;
    std::vector<composition_ligne> lignes;
    composition_lignes_construire(base, &lignes, &noeud, 0, 1, 0, nullptr);
    for (const composition_ligne& l : lignes) {
        ligne_structure ls;
        const int32_t niveaux = int32_t(l.profondeur) - (colonnes ? 1 : 0);
        if (fichier_sortie()) ls.texte.assign(size_t(l.profondeur - 1) * 4, ' ');
        else ls.retrait = std::max(niveaux, 0) * RETRAIT_NIVEAU;
        ls.texte += composant_texte(l.composant);
        ls.reference = nom_lire(l.reference);
        v.push_back(std::move(ls));
    }
    return v;
}

/* A structure in a block: a heading line with the right-hand column's
** title, then one line per component with its common item or structure. */
void occ_bloc_structure(const rapport_concept& rc, const rapport_descripteur& d, const ii& occ)
{
    production& pr = prod();
    const std::string titre = shell::liste(LISTE_STRUCTURE_TITRE, 0);
    const int32_t x = pr.gauche + rc.largeur_libelles + rc.largeur_deux_points + 400;
    const int32_t l_ref = std::max(pr.largeur_texte * 35 / 100, largeur_texte_mesurer(&d.fonte_libelle, titre.c_str()));
    const int32_t x_ref = pr.droite - l_ref;
    const int32_t largeur = std::max(x_ref - 400 - x, 0);
    if (pr.mode & MODE_RTF) rtf_paragraphe(2);
    fonte_poser(&d.fonte_libelle);
    lignes_avancer(1, 2);
    texte_placer(d.libelle, pr.gauche, rc.largeur_libelles);
    if (fichier_sortie()) texte_ecrire("\t");
    texte_placer(":", pr.gauche + rc.largeur_libelles + 200, rc.largeur_deux_points);
    if (fichier_sortie()) texte_ecrire("\t\t");
    texte_placer(titre.c_str(), x_ref, l_ref);
    if (pr.mode & MODE_RTF) rtf_paragraphe_fin();
    for (const ligne_structure& l : lignes_structure(d, occ, false)) {
        if (arrete()) break;
        if (pr.mode & MODE_RTF) rtf_paragraphe(2);
        fonte_poser(&d.fonte_valeur);
        lignes_avancer(1, 1);
        if (fichier_sortie()) texte_ecrire("\t\t");
        texte_placer(l.texte.c_str(), x + l.retrait, std::max(largeur - l.retrait, 0));
        if (fichier_sortie()) texte_ecrire("\t");
        texte_placer(l.reference.c_str(), x_ref, l_ref);
        if (pr.mode & MODE_RTF) rtf_paragraphe_fin();
    }
}

bool est_texte_long(const rapport_descripteur& d) { return d.attr && type_de(d.attr) == T_TEXTE; }

void occ_bloc_ligne(const rapport_concept& rc, const rapport_descripteur& d, const std::string& valeur)
{
    production& pr = prod();
    if (pr.mode & MODE_RTF) rtf_paragraphe(2);
    fontes_poser(&d.fonte_libelle, &d.fonte_valeur);
    lignes_avancer(1, 1);
    texte_placer(d.libelle, pr.gauche, rc.largeur_libelles);
    if (fichier_sortie()) texte_ecrire("\t");
    texte_placer(":", pr.gauche + rc.largeur_libelles + 200, rc.largeur_deux_points);
    if (fichier_sortie()) texte_ecrire("\t");
    fonte_choisir(&d.fonte_valeur);
    int32_t x = pr.gauche + rc.largeur_libelles + rc.largeur_deux_points + 400;
    int32_t largeur = pr.droite - x - 400;
    if (!est_texte_long(d) || valeur.empty()) {
        texte_placer(valeur.c_str(), x, largeur);
    } else if (pr.mode & MODE_IMPRIMANTE) {
        /* A long text takes as many lines as it needs. */
        bool premiere = true;
        size_t debut = 0;
        while (debut <= valeur.size()) {
            size_t fin = valeur.find('\n', debut);
            std::string morceau = valeur.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
            if (!morceau.empty() && morceau.back() == '\r') morceau.pop_back();
            do {
                if (!premiere) lignes_avancer(1, 1);
                premiere = false;
                size_t n = rapport_texte_tenir(morceau, largeur, &d.fonte_valeur);
                texte_placer(morceau.substr(0, n).c_str(), x, largeur);
                morceau.erase(0, n);
            } while (!morceau.empty() && !arrete());
            if (fin == std::string::npos) break;
            debut = fin + 1;
        }
    } else {
        std::vector<std::string> lignes = rapport_texte_couper(valeur, pr.p->coupures_notice ? pr.p->largeur_ligne : 0);
        for (size_t i = 0; i < lignes.size(); ++i) {
            if (i > 0) {
                if (pr.mode & MODE_RTF) {
                    rtf_paragraphe_fin();
                    rtf_paragraphe(2);
                } else {
                    lignes_avancer(1, 1);
                }
                texte_ecrire("\t\t");
            }
            texte_placer(lignes[i].c_str(), x, largeur);
        }
    }
    if (pr.mode & MODE_RTF) rtf_paragraphe_fin();
}

void occ_bloc_liste(const rapport_descripteur& d, const ii& occ)
{
    production& pr = prod();
    lignes_avancer(1, 4);
    pr.liste_en_cours = &d;
    liste_entete_ecrire(&d);
    for (const ii& e : elements(d, occ)) {
        if (arrete()) break;
        std::vector<std::pair<bool, std::string>> cel = cellules(d, e);
        /* An element whose every cell is left out takes no line. */
        if (std::none_of(cel.begin(), cel.end(), [](const auto& c) { return c.first; })) continue;
        if (pr.mode & MODE_RTF) rtf_paragraphe(5);
        fonte_poser(&d.fonte_valeur);
        lignes_avancer(1, 1);
        bool premiere = true;
        for (size_t i = 0; i < cel.size(); ++i) {
            if (!cel[i].first) continue;
            if (!premiere && fichier_sortie()) texte_ecrire("\t");
            premiere = false;
            texte_placer(cel[i].second.c_str(), d.sous_colonnes[i].x, d.sous_colonnes[i].largeur);
        }
        if (pr.mode & MODE_RTF) rtf_paragraphe_fin();
    }
    pr.liste_en_cours = nullptr;
}

void rapport_occ_bloc(const ii& occ)
{
    production& pr = prod();
    rapport_concept& rc = *pr.courant;
    if ((rc.options & RC_NOUVELLE_PAGE) && !(pr.mode & MODE_TEXTE)) {
        page_suivante();
        if (pr.mode & MODE_RTF) concept_entete_ecrire();
    } else {
        lignes_avancer(2, 3);
        concept_entete_ecrire();
    }
    for (const rapport_descripteur& d : rc.descripteurs) {
        if (arrete()) return;
        if (!(d.options & RDESC_IMPRIME)) continue;
        if (d.options & RDESC_NOUVELLE_PAGE) page_suivante();
        if (d.genre == RDESC_MULTI) {
            occ_bloc_liste(d, occ);
            continue;
        }
        if (d.genre == RDESC_COMPOSITION) {
            occ_bloc_structure(rc, d, occ);
            continue;
        }
        occ_bloc_ligne(rc, d, rapport_valeur_texte(d, occ, 0));
    }
}

/* One column's lines for an occurrence: an element of a list or a
** structure's component a line, else the value alone. */
std::vector<cellule> colonne_lignes(const rapport_descripteur& d, const ii& occ)
{
    std::vector<cellule> v;
    if (d.genre == RDESC_MULTI) {
        for (std::string& t : lignes_liste(d, occ)) v.push_back({std::move(t), 0});
    } else if (d.genre == RDESC_COMPOSITION) {
        for (ligne_structure& l : lignes_structure(d, occ, true)) v.push_back({std::move(l.texte), l.retrait});
    } else {
        v.push_back({rapport_valeur_texte(d, occ, 2), 0});
    }
    return v;
}

/* Every cell of an occurrence's row: one line per element of its lists. */
std::vector<std::vector<cellule>> colonnes_cellules(const rapport_concept& rc, const ii& occ)
{
    std::vector<std::vector<cellule>> v;
    for (const rapport_descripteur& d : rc.descripteurs)
        if (d.options & RDESC_IMPRIME) v.push_back(colonne_lignes(d, occ));
    return v;
}

void rapport_occ_colonnes(const ii& occ)
{
    production& pr = prod();
    rapport_concept& rc = *pr.courant;
    std::vector<std::vector<cellule>> cel = colonnes_cellules(rc, occ);
    size_t nb_lignes = 1;
    for (const auto& c : cel) nb_lignes = std::max(nb_lignes, c.size());
    std::vector<const rapport_descripteur*> imprimes;
    for (const rapport_descripteur& d : rc.descripteurs)
        if (d.options & RDESC_IMPRIME) imprimes.push_back(&d);
    for (size_t k = 0; k < nb_lignes && !arrete(); ++k) {
        if (pr.mode & MODE_RTF) rtf_paragraphe(5);
        /* A row is as high as the largest value font; each value in its own. */
        pr.hauteur_ligne = rc.hauteur_ligne;
        pr.decalage_ligne = rc.decalage_ligne;
        lignes_avancer(1, 1);
        for (size_t i = 0; i < cel.size() && i < imprimes.size(); ++i) {
            if (i > 0 && fichier_sortie()) texte_ecrire("\t");
            fonte_choisir(&imprimes[i]->fonte_valeur);
            const cellule c = k < cel[i].size() ? cel[i][k] : cellule{};
            texte_placer(c.texte.c_str(), imprimes[i]->x + c.retrait, std::max(imprimes[i]->largeur - c.retrait, 0));
        }
        if (pr.mode & MODE_RTF) rtf_paragraphe_fin();
    }
}

/* The printed columns of a concept, placed from the left margin. */
void colonnes_partager(rapport_concept& rc, const std::vector<int32_t>& naturelles)
{
    production& pr = prod();
    std::vector<rapport_descripteur*> cols;
    for (rapport_descripteur& d : rc.descripteurs)
        if (d.options & RDESC_IMPRIME) cols.push_back(&d);
    const std::vector<rapport_place_colonne> places = rapport_colonnes_placer(pr.gauche, pr.droite, naturelles);
    for (size_t i = 0; i < cols.size() && i < places.size(); ++i) {
        cols[i]->x = places[i].x;
        cols[i]->largeur = places[i].largeur;
        if (!places[i].gardee) cols[i]->options &= ~uint32_t(RDESC_IMPRIME);
    }
}

bool rapport_concept_mesurer()
{
    production& pr = prod();
    rapport_concept& rc = *pr.courant;
    bool un = false;
    for (const rapport_descripteur& d : rc.descripteurs) un = un || (d.options & RDESC_IMPRIME);
    if (!(pr.mode & MODE_IMPRIMANTE)) return un;
    if (!un) return false;
    if (!(rc.options & RC_EN_COLONNES)) {
        rc.largeur_libelles = rc.largeur_deux_points = 0;
        for (rapport_descripteur& d : rc.descripteurs) {
            if (!(d.options & RDESC_IMPRIME)) continue;
            rc.largeur_libelles = std::max(rc.largeur_libelles, largeur_texte_mesurer(&d.fonte_libelle, d.libelle));
            rc.largeur_deux_points = std::max(rc.largeur_deux_points, largeur_texte_mesurer(&d.fonte_libelle, ":"));
            if (d.options & RDESC_NOUVELLE_PAGE) rc.options |= RC_NOUVELLE_PAGE;
        }
        rc.largeur_libelles = std::min(rc.largeur_libelles, pr.largeur_texte / 3);
        return true;
    }
    std::vector<int32_t> naturelles;
    rc.hauteur_titre = rc.decalage_titre = rc.hauteur_ligne = rc.decalage_ligne = 0;
    for (rapport_descripteur& d : rc.descripteurs) {
        if (!(d.options & RDESC_IMPRIME)) continue;
        int32_t h = 0, dec = 0;
        fonte_hauteur(&d.fonte_libelle, &h, &dec);
        rc.hauteur_titre = std::max(rc.hauteur_titre, h);
        rc.decalage_titre = std::max(rc.decalage_titre, dec);
        fonte_hauteur(&d.fonte_valeur, &h, &dec);
        rc.hauteur_ligne = std::max(rc.hauteur_ligne, h);
        rc.decalage_ligne = std::max(rc.decalage_ligne, dec);
        /* The title the heading prints: a user-defined field's is its name. */
        int32_t w = largeur_texte_mesurer(&d.fonte_libelle, casse_titre(d.attr ? libelle_court(d.attr) : d.nom).c_str());
        for (const ii& o : rc.occurrences)
            for (const cellule& l : colonne_lignes(d, o))
                w = std::max(w, l.retrait + largeur_texte_mesurer(&d.fonte_valeur, l.texte.c_str()));
        naturelles.push_back(w);
    }
    colonnes_partager(rc, naturelles);
    return true;
}

void rapport_concept_imprimer()
{
    production& pr = prod();
    rapport_concept& rc = *pr.courant;
    if (pr.p->page_titre) page_titre();
    page_debut();
    if (arrete()) return;
    if (rapport_concept_mesurer()) {
        const bool colonnes = (rc.options & RC_EN_COLONNES) != 0;
        if (colonnes) colonnes_entete_ecrire();
        for (const ii& o : rc.occurrences) {
            if (arrete()) break;
            if (fichier_sortie() && bd_test_progress(ctx())) {
                pr.mode |= MODE_ARRET;
                break;
            }
            if (colonnes) rapport_occ_colonnes(o);
            else rapport_occ_bloc(o);
        }
    }
    page_fin();
}

bool a_imprimer(const rapport_concept& rc)
{
    return (rc.options & RC_DISPONIBLE) && (rc.options & RC_IMPRIME);
}

}  // namespace

std::string rapport_valeur_texte(const rapport_descripteur& d, const ii& occ, uint32_t mode)
{
    ii cible{};
    if (!occ_cible(d, occ, &cible)) return "";
    switch (d.genre) {
    case RDESC_CHAMP_UTILISATEUR: return champ_valeur(d, cible);
    case RDESC_MULTI: {
        std::string t;
        for (const std::string& l : lignes_liste(d, occ)) t += (t.empty() ? "" : ", ") + l;
        return t;
    }
    case RDESC_COMPOSITION: {
        std::string t;
        for (const ligne_structure& l : lignes_structure(d, occ, true))
            t += (t.empty() ? "" : ", ") + l.texte.substr(std::min(l.texte.find_first_not_of(' '), l.texte.size()));
        return t;
    }
    default: return formater(cible, d.attr, mode);
    }
}

std::vector<rapport_place_colonne> rapport_colonnes_placer(int32_t gauche, int32_t droite,
                                                          const std::vector<int32_t>& naturelles)
{
    std::vector<rapport_place_colonne> places(naturelles.size());
    const int32_t n = int32_t(naturelles.size());
    if (n == 0) return places;
    const int32_t place = std::max(droite - gauche - ECART_COLONNES * (n - 1), ECART_COLONNES * n);
    /* Narrow columns take their own width; what they leave is shared again
    ** among the others for as long as that lets another one fit. */
    int32_t part = place / n;
    for (;;) {
        int32_t nb = 0, plus_etroite = INT32_MAX;
        int64_t somme = 0;
        for (int32_t w : naturelles) {
            if (w <= part) ++nb, somme += w;
            else plus_etroite = std::min(plus_etroite, w);
        }
        if (nb == n) break;
        part = int32_t((int64_t(place) - somme) / (n - nb));
        if (part <= plus_etroite) break;
    }
    int32_t x = gauche;
    for (size_t i = 0; i < places.size(); ++i) {
        places[i].x = x;
        places[i].largeur = std::min(naturelles[i], part);
        places[i].gardee = int64_t(x) + places[i].largeur <= droite;
        x += places[i].largeur + ECART_COLONNES;
    }
    return places;
}

std::vector<std::string> rapport_texte_couper(const std::string& texte, uint32_t largeur)
{
    std::vector<std::string> lignes;
    size_t debut = 0;
    for (;;) {
        size_t fin = texte.find('\n', debut);
        std::string morceau = texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
        if (!morceau.empty() && morceau.back() == '\r') morceau.pop_back();
        if (largeur == 0) {
            lignes.push_back(morceau);
        } else {
            do {
                /* The width counts characters, and a cut never splits one: the
                ** limit is where the character past the width starts. */
                size_t limite = 0;
                for (uint32_t n = 0; n < largeur && limite < morceau.size(); ++n)
                    limite = size_t(str_next(ctx(), morceau.c_str() + limite) - morceau.c_str());
                if (limite >= morceau.size()) {
                    lignes.push_back(morceau);
                    break;
                }
                /* Break after the last blank before the limit, or after a run of
                ** blanks the limit falls on; a word longer than a line is cut. */
                size_t coupe;
                if (morceau[limite] == ' ') {
                    coupe = limite;
                    while (coupe < morceau.size() && morceau[coupe] == ' ') ++coupe;
                } else {
                    size_t blanc = morceau.rfind(' ', limite - 1);
                    coupe = blanc == std::string::npos || blanc == 0 ? limite : blanc + 1;
                }
                lignes.push_back(morceau.substr(0, coupe));
                morceau.erase(0, coupe);
            } while (!morceau.empty());
        }
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    return lignes;
}

int rapport_produire(rapport_params* p, uint32_t mode, const char* chemin)
{
    production& pr = prod();
    pr = production{};
    pr.mode = mode;
    pr.p = p;
    pr.schema = p->schema_reel;
    if (chemin) pr.chemin_impose = chemin;
    bd_get_ii_projet_from_ii(p->base, &pr.projet, &pr.schema);
    struct fin_production {
        rapport_params* p;
        ~fin_production()
        {
            rapport_portees_appeler(p, p->portee, RPORTEE_LIBERER);
            prod().p = nullptr;
            prod().courant = nullptr;
        }
    } garde{p};
    modele_lire(pr);
    today(ctx(), &pr.moment);
    /* A scope chosen since the contents were last edited takes effect now. */
    rapport_portees_appeler(p, p->portee, RPORTEE_ENTRER);
    rapport_portees_appeler(p, p->portee, RPORTEE_COLLECTER);
    uint32_t nb_imprimes = 0, nb_avec = 0;
    for (const rapport_concept& rc : p->concepts) {
        if (!a_imprimer(rc)) continue;
        ++nb_imprimes;
        if (!rc.occurrences.empty()) ++nb_avec;
    }
    if (nb_imprimes == 0 || nb_avec == 0) {
        message_montrer(shell::chaine(nb_imprimes == 0 ? MSG_RAPPORT_VIDE : MSG_RAPPORT_SANS_OCC));
        return 0;
    }
    int32_t copies = sortie_ouvrir();
    if (copies <= 0) return 0;
    try {
        for (int32_t c = 0; c < copies; ++c) {
            pr.page = p->premiere_page;
            for (rapport_concept& rc : p->concepts) {
                if (!a_imprimer(rc) || rc.occurrences.empty()) continue;
                pr.courant = &rc;
                rapport_concept_imprimer();
                if (arrete()) break;
            }
            if (!arrete()) continue;
            if (!(pr.mode & MODE_PLAGE_FINIE)) break;
            pr.mode &= ~uint32_t(MODE_ARRET | MODE_PLAGE_FINIE);
        }
    } catch (...) {
        pr.mode |= MODE_ARRET;
        sortie_fermer();
        throw;
    }
    /* A file's text reaches the disk only as it closes: a failure there is a report not written. */
    sortie_fermer();
    return (pr.mode & MODE_ARRET) ? 0 : 1;
}
