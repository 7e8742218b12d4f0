/*
** modeller/dictionary/transfer/transfert_exporter.cpp  --  Import-Export > Export: the data file(s)
**
** Writes the current schema's occurrences, and those of its project, concept
** by concept in the order of the parameters.  Headers carry counts that are
** only known at the end, so each is written with 0 and rewritten in place:
** "<Number of Occurrences>" always takes 6 characters, so the rewrite has
** the length of the first writing.  Each file is written under a temporary
** name and put in place when complete.  A concept's occurrences are those its
** owner's collection holds (the project's, the schema's or the diagram's),
** in that collection's order; an occurrence whose enumerated value is one
** the user does not transfer is left out whole.  Typical load: some
** thousand records of a few dozen fields.
**
** Data types and domains belong to a target system.  When their records do
** not carry its key, a file holding those of several target systems could
** not be told apart on reading, so the user chooses one first and only its
** data types and domains are written; "Keep All" writes them all.
**
** Interface (transfert.h):  transfert_abandon, transfert_annule, transfert_sgbd_choisi,
**                           transfert_concepts_ecrire, transfert_sgbd_requis,
**                           transfert_exporter, concept_attr_lien_get
** Calls:  repository (enumerations, reads), modeller/diagram (current schema, window record),
**         modeller/behaviour/dictionnaire (sgbd_choisir), platform/base (files, file chooser)
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>

uint32_t transfert_abandon = 0;
uint32_t transfert_annule = 0;
ii transfert_sgbd_choisi{II_NUL, nullptr, 0, 0};

using namespace trf;

/* The whole chosen path is kept (a name cut to some length would land in
** another folder), and an extension read from a parameters file cannot lead
** out of the chosen folder: a "/" in it is no folder. */
std::string trf::fichier_concept_nom(const std::string& choisi, const std::string& extension)
{
    const size_t barre = choisi.find_last_of('/');
    const size_t debut = barre == std::string::npos ? 0 : barre + 1;
    const size_t point = choisi.find('.', debut);
    std::string ext = extension;
    std::replace(ext.begin(), ext.end(), '/', '_');
    return choisi.substr(0, point) + "." + ext;
}

namespace {

bool erreur_fichier(int32_t code) { return (code & 0xFF00) == 0x500; }

/* The expanded separators of one export. */
struct separateurs {
    std::string sep_concept, enreg, champ, debut_texte, fin_texte;
    std::string enreg_texte;     /* the record separator's text, expanded again when dynamic */
    bool enreg_dynamique = false;
};

separateurs separateurs_preparer(const transfert_params* p)
{
    separateurs s;
    s.sep_concept = transfert_texte_developper(p->textes[TT_SEP_CONCEPT], -1);
    s.enreg_texte = p->textes[TT_SEP_ENREG];
    s.enreg = transfert_texte_developper(s.enreg_texte, 0, &s.enreg_dynamique);
    s.champ = transfert_texte_developper(p->textes[TT_SEP_CHAMP], -1);
    s.debut_texte = transfert_texte_developper(p->textes[TT_DEBUT_TEXTE], -1);
    s.fin_texte = transfert_texte_developper(p->textes[TT_FIN_TEXTE], -1);
    return s;
}

void octets_ecrire(fichier* f, const std::string& o)
{
    if (!o.empty()) fic_ecrire(ctx(), f, o.data(), o.size());
}

void texte_sortir(fichier* f, const std::string& texte, uint64_t compte)
{
    octets_ecrire(f, transfert_texte_developper(texte, int64_t(compte)));
}

int64_t position(fichier* f) { return fic_set_curseur(ctx(), f, 0, FIC_COURANT); }

/* Writes `texte` with `compte` at `pos`, then comes back to the end. */
void reecrire(fichier* f, int64_t pos, const std::string& texte, uint64_t compte)
{
    const int64_t fin = position(f);
    fic_set_curseur(ctx(), f, pos, FIC_DEBUT);
    texte_sortir(f, texte, compte);
    fic_set_curseur(ctx(), f, fin, FIC_DEBUT);
}

/* ---- selecting the occurrences ------------------------------------------ */

const meta_comp* comp_num(uint32_t numero) { return bd_pmcomp_from_numero_tf(ctx(), numero, BD_FILTRE_TOUS); }

/* 1 when the occurrence's value passes the descriptor's domain filter. */
bool domaine_passe(const transfert_descripteur& d, const bd_valeur& v)
{
    if (d.valeurs.empty()) return true;
    bool un_transfere = false, un_exclu = false;
    for (const transfert_valeur& tv : d.valeurs) (tv.transfere ? un_transfere : un_exclu) = true;
    const bool nul = (v.flags & BD_VAL_NUL) != 0;
    if (un_transfere && un_exclu && nul) {
        /* Only a transferred null entry lets a null value through. */
        for (const transfert_valeur& tv : d.valeurs)
            if (!tv.valeur_possible) return tv.transfere != 0;
        return false;
    }
    uint32_t n = 0;
    if (!nul && v.type) std::memcpy(&n, bd_val(&v), std::min<size_t>(v.type->longueur, sizeof n));
    if (!nul && v.type && v.type->longueur == 2) n &= 0xFFFF;
    for (const transfert_valeur& tv : d.valeurs) {
        if (tv.transfere) continue;
        if (tv.valeur_possible ? !nul && tv.valeur_possible->valeur == n : nul) return false;
    }
    return true;
}

ii lien_lire(bd_base* base, const ii& occ, const meta_comp* c, const char* nom)
{
    ii x{};
    const meta_attr* a = bd_pmattr_from_nom_tf(ctx(), c, nom, BD_FILTRE_TOUS);
    if (a) bdut_join(base, &occ, a, &x);
    return x;
}

bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

/* Data types and domains: the two concepts that belong to a target system. */
bool depend_cible(const meta_comp* c)
{
    return c && (c == bd_pmcomp_from_nom_tf(ctx(), "type_base", BD_FILTRE_TOUS) ||
                 c == bd_pmcomp_from_nom_tf(ctx(), "domaine", BD_FILTRE_TOUS));
}

/* The filters of the concept itself. */
bool concept_passe(const transfert_params* p, bd_base* base, const transfert_concept& tc, const ii& occ)
{
    const uint32_t n = tc.comp->numero;
    if (!ii_est_nul(&transfert_sgbd_choisi) && depend_cible(tc.comp))
        return meme(lien_lire(base, occ, tc.comp, "le_sgbd"), transfert_sgbd_choisi);
    if (n == C_REPRESENT) return meme(lien_lire(base, occ, tc.comp, "le_role"), p->schema);
    if (n == C_VAL_CAR_CPLT) {
        ii choix = lien_lire(base, occ, tc.comp, "le_choix");
        const meta_attr* type_choix = bd_pmattr_from_nom_tf(ctx(), tc.comp, "type_choix", BD_FILTRE_TOUS);
        uint32_t genre_choix = 0;
        if (type_choix) {
            bd_valeur v{};
            bdut_consulter(base, &occ, type_choix, &v);
            if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&genre_choix, bd_val(&v), std::min<size_t>(4, v.type->longueur));
            bd_mem_incr_decr(ctx(), &v, 0);
        }
        if (genre_choix == C_REPRESENT) {
            ii represent = lien_lire(base, p->schema, comp_num(C_SCHEMA), "le_represent");
            return meme(choix, represent);
        }
        /* The chosen occurrence must lie in what is exported. */
        if (ii_est_nul(&choix)) return false;
        const meta_comp* cc = bd_get_ii_leaf(base, &choix, nullptr);
        if (!cc || cc->numero == C_PROJET) return true;
        ii proprietaire{};
        if (cc->pmetoile) bdut_join(base, &choix, cc->pmetoile, &proprietaire);
        return meme(proprietaire, p->schema) || meme(proprietaire, p->projet) || meme(proprietaire, p->schema_fenetre) ||
               meme(proprietaire, p->diagramme);
    }
    return true;
}

/* The occurrences of a concept, in their owner's collection order. */
std::vector<ii> occurrences(const transfert_params* p, bd_base* base, const transfert_concept& tc)
{
    std::vector<ii> v;
    const uint32_t n = tc.comp->numero;
    if (n == C_SCHEMA) return {p->schema};
    if (n == C_PROJET) return {p->projet};
    const meta_attr* coll = collection_proprietaire(tc.comp);
    if (!coll || !coll->pmcomp) return v;
    const ii* depart = nullptr;
    for (const ii* o : {&p->projet, &p->schema, &p->diagramme}) {
        const meta_comp* oc = ii_est_nul(o) ? nullptr : bd_get_ii_leaf(base, o, nullptr);
        if (oc && bd_pmcomp_is_under_pmc2(ctx(), oc, coll->pmcomp)) {
            depart = o;
            break;
        }
    }
    if (!depart) return v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, depart, coll, &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

/* The records of one concept; answers how many were written. */
uint64_t occurrences_ecrire(const separateurs& s, transfert_params* p, fichier* f, const transfert_concept& tc)
{
    bd_base* base = base_de(&p->schema);
    uint64_t nb = 0;
    for (const ii& occ : occurrences(p, base, tc)) {
        if (transfert_abandon) break;
        if (!concept_passe(p, base, tc, occ)) continue;
        std::vector<bd_valeur> valeurs(tc.descripteurs.size());
        struct liberer {
            std::vector<bd_valeur>& v;
            ~liberer() { for (bd_valeur& x : v) if (x.type) bd_mem_incr_decr(ctx(), &x, 0); }
        } garde{valeurs};
        bool passe = true;
        for (size_t i = 0; i < tc.descripteurs.size(); ++i) {
            const transfert_descripteur& d = tc.descripteurs[i];
            if (!d.transfere && d.valeurs.empty()) continue;
            bdut_consulter(base, &occ, d.attr, &valeurs[i]);
            if (!valeurs[i].type) valeurs[i].type = d.attr->pmtype;
            passe = passe && domaine_passe(d, valeurs[i]);
        }
        if (!passe) continue;
        if (nb > 0) octets_ecrire(f, s.enreg_dynamique ? transfert_texte_developper(s.enreg_texte, int64_t(nb)) : s.enreg);
        bool premier = true;
        for (size_t i = 0; i < tc.descripteurs.size() && !transfert_abandon; ++i) {
            const transfert_descripteur& d = tc.descripteurs[i];
            if (!d.transfere) continue;
            if (!premier) octets_ecrire(f, s.champ);
            premier = false;
            const bool marque = genre_texte(genre(d.attr));
            if (marque) octets_ecrire(f, s.debut_texte);
            if (!transfert_valeur_ecrire(f, p, &d, &valeurs[i])) break;
            if (marque && !transfert_abandon) octets_ecrire(f, s.fin_texte);
        }
        ++nb;
        progres_compter(p, nb);
        if (nb % 21 == 0) progres_pomper(p);
    }
    return nb;
}

}  // namespace

void transfert_concepts_ecrire(transfert_params* p, const char* nom)
{
    const std::string& entete = p->textes[TT_ENTETE_FICHIER];
    const std::string& pied = p->textes[TT_PIED_FICHIER];
    /* Each data file goes to a temporary file beside its name and takes its
    ** place when complete: an export the disk refuses halfway leaves an older
    ** file of that name whole. */
    fic_remplacement s_fichier;
    a_la_sortie jeter([&] { fic_remplacement_abandonner(ctx(), &s_fichier); });
    try {
        erreur_cadre cadre(ctx());
        int64_t pos_entete = 0;
        if (p->fichier_unique) {
            fic_remplacement_ouvrir(ctx(), &s_fichier, nom);
            texte_sortir(s_fichier.f, entete, 0);
        }
        const separateurs s = separateurs_preparer(p);
        uint64_t total = 0;
        bool un_ecrit = false;
        for (const transfert_concept& tc : p->concepts) {
            if (!tc.transfere) continue;
            progres_concept(p, &tc);
            if (!p->fichier_unique) {
                fic_remplacement_ouvrir(ctx(), &s_fichier, fichier_concept_nom(nom, tc.extension).c_str());
                pos_entete = position(s_fichier.f);
                texte_sortir(s_fichier.f, entete, 0);
            } else if (un_ecrit) {
                octets_ecrire(s_fichier.f, s.sep_concept);
            }
            fichier* f = s_fichier.f;
            un_ecrit = true;
            const int64_t pos_concept = position(f);
            texte_sortir(f, tc.entete, 0);
            const uint64_t nb = occurrences_ecrire(s, p, f, tc);
            if (transfert_abandon) break;
            reecrire(f, pos_concept, tc.entete, nb);
            texte_sortir(f, tc.pied, nb);
            if (!p->fichier_unique) {
                reecrire(f, pos_entete, entete, nb);
                texte_sortir(f, pied, nb);
                fic_remplacement_fermer(ctx(), &s_fichier);
            }
            total += nb;
            progres_pomper(p);
        }
        if (p->fichier_unique && s_fichier.f) {
            reecrire(s_fichier.f, pos_entete, entete, total);
            texte_sortir(s_fichier.f, pied, total);
        }
        if (s_fichier.f) fic_remplacement_fermer(ctx(), &s_fichier);
    } catch (const erreur_qor& e) {
        transfert_abandon = 1;
        if (erreur_fichier(e.code) && !transfert_annule) fic_afficher_erreur(ctx(), &e);
        throw;
    }
}

const meta_attr* concept_attr_lien_get(const meta_comp* c, const meta_comp* cible)
{
    if (!c || !cible) return nullptr;
    if (cible->numero == C_VAL_CAR_CPLT)
        return bd_pmattr_from_nom_tf(ctx(), comp_num(C_PROJET), "les_val_car_cplt", BD_FILTRE_TOUS);
    for (const meta_dir* d : c->ppmdir_orig)
        if (d && d->pmcomp_dest == cible && (d->tool_filter & bd_tool_filter(ctx())) && d->pmattr) return d->pmattr;
    return nullptr;
}

int transfert_sgbd_requis(const transfert_params* p)
{
    const meta_attr_uniq* cle = bd_find_pmattr_uniq_tf(ctx(), "cle_sgbd", bd_tool_filter(ctx()));
    if (!cle) return 0;
    for (const transfert_concept& tc : p->concepts) {
        if (!tc.transfere || !depend_cible(tc.comp)) continue;
        const meta_attr* a = bd_find_pmattr_tf(ctx(), tc.comp, cle, BD_FILTRE_TOUS);
        for (const transfert_descripteur& d : tc.descripteurs)
            if (a && d.attr == a && !d.transfere) return 1;
    }
    return 0;
}

void transfert_exporter(fenetre fen, transfert_params* p)
{
    transfert_annule = 0;
    ii schema{};
    if (!schema_courant_get(&schema) || ii_est_nul(&schema)) {
        message(MSG_PAS_DE_MODELE);
        return;
    }
    bd_base* base = base_de(&schema);
    p->schema = schema;
    p->schema_fenetre = schema;
    p->diagramme = ii{};
    if (fen_repres* fr = fen_repres_get(&schema)) {
        p->schema_fenetre = fr->repres;
        p->diagramme = fr->diagramme;
        fen_repres_relacher(fr);
    }
    p->projet = lien_lire(base, schema, comp_num(C_SCHEMA), "le_projet");
    bool quelque_chose = !p->textes[TT_ENTETE_FICHIER].empty() || !p->textes[TT_PIED_FICHIER].empty();
    for (const transfert_concept& c : p->concepts) quelque_chose = quelque_chose || c.transfere;
    if (!quelque_chose) {
        message(MSG_RIEN_A_TRANSFERER);
        return;
    }
    fic_attr* types = fic_charger_attr2(ctx(), nullptr, LISTE_FICHIERS_TEXTE);
    hmem ref = 0;
    int r = fic_dlg_sauver2(ctx(), nullptr, &ref, liste_texte(LISTE_TRANSFERT_DEFAUTS, 15).c_str(), "", types,
                            nullptr);
    if (types) fic_liberer_attr(ctx(), types);
    if (r != 1 || !ref) return;
    const std::string nom = fic_nom(ctx(), ref);
    mm_decr_refc(ctx(), ref);
    (void)fen;
    /* Without their target system's key, data types and domains of one target system only. */
    ii cible{II_NUL, nullptr, 0, 0};
    if (transfert_sgbd_requis(p) && !ii_est_nul(&p->projet)) sgbd_choisir(base, &p->projet, &cible, 0);
    transfert_sgbd_choisi = cible;
    transfert_abandon = 0;
    progres_ouvrir(p, 0);
    try {
        erreur_cadre cadre(ctx());
        transfert_concepts_ecrire(p, nom.c_str());
    } catch (const erreur_qor& e) {
        progres_fermer(p);
        if (erreur_fichier(e.code)) return;
        throw;
    }
    progres_fermer(p);
}
