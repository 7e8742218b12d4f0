/*
** modeller/modelfile/mot_de_passe.cpp  --  the Password dialog, the checks before open and save
**
** A password guards opening a model file, saving it and deleting it from
** the shared repository.  What is kept (in the model and in the file) is a
** salted hash of the password, never the password: the dialog hashes a new
** password as soon as it is confirmed and only ever compares one typed with
** a stored hash, after checking that the hash's work factor lies within
** bounds.  The text typed stays in this dialog's state and its field, both
** wiped once read.
**
** Interface (modele_fic.h):  mot_de_passe_saisir, modele_sauver_verifier
** Interface (voisins.h):     mot_de_passe_demander
** Calls:  repository (str_to_code, code_verifier, bdut_consulter), platform/base (dialogs, mm)
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"

#include <cstring>

namespace {

enum : int32_t { ITEM_MESSAGE = 5, ITEM_SAISIE = 6 };
enum : int32_t { ETAT_ANCIEN = 0, ETAT_NOUVEAU = 1, ETAT_CONFIRMER = 2, ETAT_VERIFIER = 4 };
enum : int32_t {
    MSG_NOUVEAU = 0, MSG_CONFIRMER = 1, MSG_MAL_CONFIRME = 2, MSG_ANCIEN = 3, MSG_INCORRECT = 4,
    MSG_GENRE = 5, MSG_TEXTE = 999,
};
constexpr size_t SAISIE_MAX = 241;
constexpr uint32_t TAG_YPWD = tag4("YPWD");

/* One Password dialog's state (a 'YPWD' block). */
struct mdp_etat {
    int32_t etat;
    char premiere[SAISIE_MAX];      /* the first entry of a new password, until it is confirmed */
    bd_valeur* valeur;              /* the value being set */
    char octets[256];               /* the stored hash to check */
    int32_t nb;
    int32_t resultat;
    int32_t message;
    const char* texte;
};

void effacer(void* p, size_t n)
{
    volatile unsigned char* q = static_cast<volatile unsigned char*>(p);
    while (n--) *q++ = 0;
}

/* A temporary handle holding a stored hash, as a CODE value holds it. */
struct empreinte_tmp {
    hmem h = 0;
    empreinte_tmp(const char* octets, size_t n)
    {
        h = mm_alloc(mf::ctx(), TAG_YPWD, n + 1, 1);
        std::memcpy(mm_ptr(mf::ctx(), h), octets, n);
    }
    ~empreinte_tmp() { mm_decr_refc(mf::ctx(), h); }
};

/* 1 when `saisie` is the password the hash keeps (and the hash is one we may check). */
bool verifier(const char* octets, size_t n, const char* saisie)
{
    if (!mf::empreinte_acceptable(octets, n)) return false;
    empreinte_tmp e(octets, n);
    return code_verifier(mf::ctx(), &e.h, saisie) != 0;
}

/* The stored bytes of a value holding a hash. */
bool octets_de(const bd_valeur* v, const char** octets, size_t* n)
{
    if (!v || (v->flags & BD_VAL_NUL)) return false;
    hmem h;
    std::memcpy(&h, bd_val(v), sizeof h);
    if (!h || !mm_est_valide(h) || mm_get_size(mf::ctx(), h) < 2) return false;
    *octets = static_cast<const char*>(mm_ptr(mf::ctx(), h));
    *n = mm_get_size(mf::ctx(), h) - 1;
    return true;
}

void message_montrer(fenetre dlg, const mdp_etat* s)
{
    std::string t = s->message == MSG_TEXTE ? std::string(s->texte ? s->texte : "") : mf::liste(LISTE_MDP, uint32_t(s->message));
    dlg_set_libelle(dlg, ITEM_MESSAGE, t.c_str());
}

void refuser(uint32_t entree)
{
    mf::alerte(mf::liste(LISTE_MDP, entree), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
}

/* The value becomes the hash of `saisie`, or null for an empty one. */
bool poser(mdp_etat* s, const char* saisie)
{
    contexte_module* ctx = mf::ctx();
    bd_valeur* v = s->valeur;
    if (!*saisie) {
        bd_mem_incr_decr(ctx, v, 0);
        std::memset(bd_val(v), 0, sizeof(hmem));
        v->flags |= BD_VAL_NUL;
        return true;
    }
    hmem h = 0;
    int code = str_to_code(ctx, &h, saisie);
    if (code != 0) {
        erreur_afficher(code);
        return false;
    }
    bd_mem_incr_decr(ctx, v, 0);
    std::memcpy(bd_val(v), &h, sizeof h);
    v->flags &= ~uint32_t(BD_VAL_NUL);
    return true;
}

void ok(fenetre dlg, mdp_etat* s)
{
    char saisie[SAISIE_MAX] = {};
    dlg_get_libelle(dlg, ITEM_SAISIE, saisie, sizeof saisie);
    dlg_set_libelle(dlg, ITEM_SAISIE, "");
    const char* octets = nullptr;
    size_t n = 0;
    switch (s->etat) {
    case ETAT_ANCIEN:
        if (octets_de(s->valeur, &octets, &n) && verifier(octets, n, saisie)) {
            s->etat = ETAT_NOUVEAU;
            s->message = MSG_NOUVEAU;
            message_montrer(dlg, s);
        } else {
            refuser(MSG_INCORRECT);
        }
        break;
    case ETAT_NOUVEAU:
        std::memcpy(s->premiere, saisie, sizeof saisie);
        s->etat = ETAT_CONFIRMER;
        s->message = MSG_CONFIRMER;
        message_montrer(dlg, s);
        break;
    case ETAT_CONFIRMER:
        if (std::strcmp(saisie, s->premiere) != 0) {
            refuser(MSG_MAL_CONFIRME);
            break;
        }
        if (poser(s, saisie)) {
            s->resultat = 1;
            dlg_terminer(dlg);
        } else {
            s->etat = ETAT_NOUVEAU;
            s->message = MSG_NOUVEAU;
            message_montrer(dlg, s);
        }
        effacer(s->premiere, sizeof s->premiere);
        break;
    case ETAT_VERIFIER:
        if (verifier(s->octets, size_t(s->nb), saisie)) {
            s->resultat = 1;
            dlg_terminer(dlg);
        } else {
            refuser(MSG_INCORRECT);
        }
        break;
    default:
        break;
    }
    effacer(saisie, sizeof saisie);
}

int mdp_proc(fenetre dlg, fen_evt* e)
{
    auto* s = reinterpret_cast<mdp_etat*>(fen_get_data(dlg, 0));
    if (!s) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        message_montrer(dlg, s);
        dlg_set_password_char(dlg, ITEM_SAISIE, '*');
        dlg_set_focus(dlg, ITEM_SAISIE);
        return 0;
    case EV_ITEM:
        if (e->w[1] != 1) return 0;
        ok(dlg, s);
        return 1;
    default:
        return 0;
    }
}

}  // namespace

int mot_de_passe_saisir(fenetre parent, bd_valeur* valeur, const char* octets, size_t nb, int genre, const char* texte)
{
    contexte_module* ctx = mf::ctx();
    if (octets && nb == 0) return 1;
    if (octets && nb > 255) return 0;
    curseur_h curseur = 0;
    curseur_get(ctx, &curseur);
    hmem h = mm_alloc(ctx, TAG_YPWD, sizeof(mdp_etat), 1);
    auto* s = static_cast<mdp_etat*>(mm_ptr(ctx, h));
    a_la_sortie liberer([&] {
        effacer(s, sizeof *s);
        mm_decr_refc(ctx, h);
        curseur_set(ctx, curseur);
    });
    s->valeur = valeur;
    s->texte = texte;
    if (octets) {
        std::memcpy(s->octets, octets, nb);
        s->nb = int32_t(nb);
        s->etat = ETAT_VERIFIER;
        s->message = genre == MDP_TEXTE ? MSG_TEXTE : MSG_GENRE + genre;
    } else {
        if (!valeur) return 0;
        bool pose = !(valeur->flags & BD_VAL_NUL);
        s->etat = pose ? ETAT_ANCIEN : ETAT_NOUVEAU;
        s->message = genre == MDP_TEXTE ? MSG_TEXTE : pose ? MSG_ANCIEN : MSG_NOUVEAU;
    }
    fenetre dlg = 0;
    mdp_etat* donnees = s;
    int32_t fin = dlg_creer2(ctx, &dlg, parent, nullptr, DLG_MOT_DE_PASSE, DLG_MODAL, &mdp_proc, sizeof donnees,
                             &donnees);
    return fin == 0 ? s->resultat : 0;
}

int mot_de_passe_demander(bd_base* base, const bd_valeur* mot_de_passe, int genre)
{
    const char* octets = nullptr;
    size_t n = 0;
    if (!octets_de(mot_de_passe, &octets, &n)) return 1;
    contexte_module* ctx = mf::ctx();
    bd_base* courante = base ? base : data_base_courante(ctx);
    std::string copie(octets, n);
    int r = mot_de_passe_saisir(fen_get_top(ctx, FEN_BUREAU), nullptr, copie.data(), copie.size(), genre, nullptr);
    effacer(copie.data(), copie.size());
    if (courante) data_base_switch(courante);
    return r;
}

int modele_sauver_verifier(fen_repres* f)
{
    if (!f) return 0;
    const ii* modele = ii_est_nul(&f->repres_racine) ? &f->repres : &f->repres_racine;
    fen_repres* r = fen_repres_de_repres(f->base, modele);
    if (!r) r = f;
    if (!r) r = f;
    bd_valeur premiere{};
    bdut_consulter(f->base, modele, mf::attr("repres_velq", "mp_prem_sauve"), &premiere);
    uint32_t oui = 0;
    std::memcpy(&oui, bd_val(&premiere), std::min<size_t>(sizeof oui, premiere.type ? premiere.type->longueur : 0));
    bool chaque_fois = !(premiere.flags & BD_VAL_NUL) && !oui;
    if (!chaque_fois && (r->etats & 0x2)) return 1;
    bd_valeur mot{};
    bdut_consulter(f->base, modele, mf::attr("repres_velq", "mot_passe_maj"), &mot);
    a_la_sortie liberer([&] { bd_mem_incr_decr(mf::ctx(), &mot, 0); });
    if (mot.flags & BD_VAL_NUL) return 1;
    if (!mot_de_passe_demander(f->base, &mot, MDP_SAUVER)) return 0;
    r->etats |= 0x2;
    return 1;
}
