/*
** platform/base/es_ouvrir.cpp  --  opening and closing streams; the report viewer hook
**
** Opening answers codes, never raises: every caller tests the answer and
** stops quietly on a cancel.  A written file stream holds a temporary file
** beside its target from the open on, so that a folder that refuses the file
** is found at once, and the target changes only when the stream closes well.
*/
#include "platform/base/es_int.h"
#include "platform/base/fic_int.h"
#include "platform/base/mm.h"

#include <cstring>
#include <unistd.h>

namespace {

// Creates and ends the `flux_interne` state behind an `es_flux`, whose `interne` pointer is null
// while the stream is closed. `ouvrir` builds the state, asking a chooser for the name if needed,
// and attaches it once any file is open. `es_fermer2` puts a written file in place unless a write
// failed, whereas `es_abandonner` drops it; both detach the state first and let `liberer` free it.
// The viewer record returned here is made on first use and shared by all streams; its hooks are
// optional and serve report streams.
es_visionneuse& visionneuse()
{
    static es_visionneuse v;
    return v;
}

/* Asks the chooser; false when cancelled. */
bool demander(contexte_module* ctx, void* parent, fic_choix_genre genre, const char* titre, const char* nom,
              const fic_attr* types, std::string* chemin)
{
    // Zero makes the chooser store a new reference here, which is released below once its path has
    // been copied.
    hmem ref = 0;
    int choisi = genre == FIC_CHOIX_OUVRIR ? fic_dlg_ouvrir2(ctx, parent, &ref, titre, types, nullptr)
                                           : fic_dlg_sauver2(ctx, parent, &ref, titre, nom, types, nullptr);
    if (!choisi) return false;
    *chemin = fic_nom(ctx, ref);
    mm_decr_refc(ctx, ref);
    return true;
}

// Each result is stored in `e` as soon as it exists, so if a later step raises, `liberer` finds
// what was already made.
void ouvrir_ecriture(contexte_module* ctx, flux_interne* e)
{
    e->cible = fic_ref_creer(ctx, e->nom.c_str());
    e->tmp = fic_nom_unique(ctx, e->cible);
    e->f = fic_ouvrir(ctx, e->tmp, FIC_CREER);
}

// Frees the state and what it holds, so `e` is gone afterwards. `garder_rien` also deletes the
// temporary file; it is false after a good close, when that file has already been put in place.
void liberer(contexte_module* ctx, flux_interne* e, bool garder_rien)
{
    if (e->f) fic_abandonner(ctx, e->f);
    e->f = nullptr;
    if (e->tmp) {
        // Must come before the release below, since the path is read from that reference.
        if (garder_rien) ::unlink(fic_nom(ctx, e->tmp));
        mm_decr_refc(ctx, e->tmp);
    }
    if (e->cible) mm_decr_refc(ctx, e->cible);
    delete e;
}

int ouvrir(contexte_module* ctx, void* parent, es_flux* flux, int32_t genre, int32_t flags, const char* nom,
           const char* invite, const fic_attr* types)
{
    // An open record is refused, because resetting it would lose its state and the file it holds.
    if (!flux || flux->interne) return ERR_PRECONDITION;
    *flux = es_flux{};
    auto e = new flux_interne;
    e->genre = genre;
    e->flags = flags;
    e->lecture = (flags & ES_F_LIRE) != 0;
    e->nom = nom ? nom : "";
    bool choisi_par_l_utilisateur = false;
    try {
        erreur_cadre cadre(ctx);
        // A report goes to a file only with ES_F_FICHIER; its text is then gathered in memory as
        // well.
        bool vers_fichier = genre == ES_FICHIER || (genre == ES_RAPPORT && (flags & ES_F_FICHIER));
        if (genre != ES_FICHIER && genre != ES_MEMOIRE && genre != ES_RAPPORT)
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "es_ouvrir2: unknown kind");
        if (e->lecture && genre != ES_FICHIER) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "es_ouvrir2: read");
        // Reading asks only when no name was given; writing also asks when ES_F_DEMANDER is set,
        // with the given name as the proposal.
        if (vers_fichier && (e->nom.empty() || (!e->lecture && (flags & ES_F_DEMANDER)))) {
            fic_choix_genre g = e->lecture ? FIC_CHOIX_OUVRIR : FIC_CHOIX_SAUVER;
            if (!demander(ctx, parent, g, invite, e->nom.c_str(), types, &e->nom)) {
                // Nothing has been opened yet, so deleting the state is enough, and the record
                // stays closed.
                delete e;
                return ERR_ANNULE;
            }
            choisi_par_l_utilisateur = true;
        }
        if (!vers_fichier) e->nom.clear();
        if (vers_fichier && e->lecture) e->f = fic_ouvrir_nom(ctx, e->nom.c_str(), FIC_LIRE);
        else if (vers_fichier) ouvrir_ecriture(ctx, e);
    } catch (const erreur_qor& err) {
        liberer(ctx, e, true);
        // The error is shown only when the user picked the file here; otherwise the caller just
        // gets the code.
        if (choisi_par_l_utilisateur) fic_afficher_erreur(ctx, &err);
        return err.code;
    }
    // Attached before the viewer hook runs, since the hook receives `flux` and would otherwise
    // find it closed.
    flux->interne = e;
    if (genre == ES_RAPPORT && visionneuse().ouvrir)
        flux->fenetre = visionneuse().ouvrir(ctx, flux, parent, invite ? invite : "", flags);
    return 0;
}

} // namespace

flux_interne* es_etat(contexte_module* ctx, es_flux* flux)
{
    if (!flux || !flux->interne) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "stream not open");
    return static_cast<flux_interne*>(flux->interne);
}

int es_ouvrir2(contexte_module* ctx, void* parent, es_flux* flux, int32_t genre, int32_t flags, const char* nom,
               const char* invite)
{
    return ouvrir(ctx, parent, flux, genre, flags, nom, invite, nullptr);
}

int es_ouvrir_avec_fa2(contexte_module* ctx, void* parent, es_flux* flux, int32_t genre, int32_t flags,
                       const char* nom, const char* invite, const fic_attr* types)
{
    return ouvrir(ctx, parent, flux, genre, flags, nom, invite, types);
}

// Copies the data, so the caller's buffer is not needed afterwards. `fin_source` is set from the
// start because the window already holds everything.
int es_ouvrir_memoire(contexte_module*, es_flux* flux, const void* donnees, size_t taille)
{
    if (!flux || flux->interne) return ERR_PRECONDITION;
    *flux = es_flux{};
    auto e = new flux_interne;
    e->genre = ES_MEMOIRE;
    e->lecture = true;
    if (taille) e->lu.assign(static_cast<const char*>(donnees), taille);
    e->fin_source = true;
    flux->interne = e;
    return 0;
}

int es_fermer2(contexte_module* ctx, es_flux* flux, hmem* texte, int32_t)
{
    if (!flux || !flux->interne) return ES_PAS_OUVERT;
    auto e = static_cast<flux_interne*>(flux->interne);
    /* The record keeps its window and the viewer's words: an owner reads
    ** `accepter` after closing an evaluation. */
    flux->interne = nullptr;
    // Writes of zero bytes do not set `ecrit`, so they still give ES_VIDE, as does a stream open
    // for reading.
    int32_t statut = e->ecrit ? ES_FERME : ES_VIDE;
    // Only streams writing to a file have a temporary. `ecrit` is not tested, so a file stream
    // closed without a write puts an empty file in place and answers ES_VIDE.
    if (e->tmp) {
        if (e->en_echec) {
            /* The write that failed was raised to the owner, who showed it. */
            statut = ES_ECHEC;
        } else {
            try {
                erreur_cadre cadre(ctx);
                fichier* f = e->f;
                // `fic_fermer` frees the file even when it raises, so the pointer is cleared
                // first; otherwise `liberer` would use it again.
                e->f = nullptr;
                fic_fermer(ctx, f);
                // Comes after the close, which writes out what was still buffered.
                fic_swap(ctx, e->tmp, e->cible);
            } catch (const erreur_qor& err) {
                fic_afficher_erreur(ctx, &err);
                statut = ES_ECHEC;
            }
        }
    }
    // Only written memory and report streams hand back their text, NUL included; in other cases
    // `*texte` is left untouched. The new handle is the caller's to release.
    if (texte && !e->lecture && e->genre != ES_FICHIER) {
        *texte = mm_alloc(ctx, tag4("ESTX"), e->texte.size() + 1, 0);
        std::memcpy(mm_ptr(ctx, *texte), e->texte.c_str(), e->texte.size() + 1);
    }
    if (e->genre == ES_RAPPORT && visionneuse().fermer) {
        // Puts off the release until the hook is done, because the hook is given `e->texte`. The
        // text is passed along since `flux` is already detached and `es_get_texte` would answer an
        // empty one.
        a_la_sortie fin([&] { liberer(ctx, e, statut == ES_ECHEC); });
        visionneuse().fermer(ctx, flux, e->texte);
        return statut;
    }
    liberer(ctx, e, statut == ES_ECHEC);
    return statut;
}

// Deletes the temporary file and leaves the target alone. Unlike `es_fermer2`, it does not call
// the viewer's closing hook.
void es_abandonner(contexte_module* ctx, es_flux* flux)
{
    if (!flux || !flux->interne) return;
    auto e = static_cast<flux_interne*>(flux->interne);
    flux->interne = nullptr;
    liberer(ctx, e, true);
}

int es_est_ouvert(const es_flux* flux)
{
    return flux && flux->interne ? 1 : 0;
}

const char* es_get_nom(const es_flux* flux)
{
    if (!flux || !flux->interne) return "";
    return static_cast<const flux_interne*>(flux->interne)->nom.c_str();
}

// The reference points into the stream's state, so it ends with the close. It stays empty for
// ES_FICHIER streams, whose bytes go only to the file.
const std::string& es_get_texte(const es_flux* flux)
{
    static const std::string vide;
    if (!flux || !flux->interne) return vide;
    return static_cast<const flux_interne*>(flux->interne)->texte;
}

const char* es_fin_ligne(const es_flux* flux)
{
    if (!flux || !flux->interne) return "\n";
    return static_cast<const flux_interne*>(flux->interne)->fin_ligne.c_str();
}

// Has no effect on a closed stream, and each opening starts again with "\n", so call it after
// opening. Null restores "\n".
void es_set_fin_ligne(es_flux* flux, const char* fin)
{
    if (flux && flux->interne) static_cast<flux_interne*>(flux->interne)->fin_ligne = fin ? fin : "\n";
}

// The writer and the reader of the same data must choose the same form, again after opening, since
// a new state starts with ES_LONGUEUR_CHIFFRE.
void es_set_forme_longueur(es_flux* flux, es_forme_longueur forme)
{
    if (flux && flux->interne) static_cast<flux_interne*>(flux->interne)->forme = forme;
}

// Applies at once to streams already open: a report closes through the hooks installed at that
// moment.
void es_set_visionneuse(es_visionneuse v)
{
    visionneuse() = std::move(v);
}

void es_set_drapeaux(es_flux* flux, int32_t drapeaux)
{
    if (flux && flux->interne) static_cast<flux_interne*>(flux->interne)->drapeaux = drapeaux;
}

int32_t es_get_drapeaux(const es_flux* flux)
{
    return flux && flux->interne ? static_cast<const flux_interne*>(flux->interne)->drapeaux : 0;
}
