/*
** repository/api/bd_charger.cpp  --  the repository image read into a database: header, transaction
**
** The reader of every version of the image.  The whole load is one
** transaction in load mode (no log, no trigger), ended, validated and
** committed once, with the undo history reset: a model opened is not a
** step to undo.  The header is checked before anything is made: a version
** this reader does not know, a marker that matches in neither byte order,
** or counts that the rest of the file cannot hold raise 256 with the
** database untouched; any later failure rolls the transaction back, so a
** damaged file never leaves half a model behind.
**
** Interface (bd.h):  bd_charger, bd_image_permutee
** Interface (bd_image.h):  bd_charger_courant, bd_charger_etat
** Interface (bd_occ_int.h):  bd_charger_noter, bd_charger_donnees
** Calls:  bd_charger_dico.cpp, bd_charger_enreg.cpp, named transactions, platform/base (fic, mm)
*/
#include "repository/api/bd_image.h"
#include "repository/api/bd_log_int.h"

#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

void lire_entete(bd_charger_etat& s)
{
    bd_image_fichier& f = *s.f;
    s.version = f.lire8();
    if (s.version < 1 || s.version > 3)
        raise_erreur_avec_msg(s.ctx, BD_ERR_IMAGE, "a repository image of an unknown version",
                              std::to_string(s.version).c_str());
    s.v1 = s.version == 1;
    uint32_t marqueur = f.lire32();
    if (marqueur != BD_IMAGE_MARQUEUR) {
        if (bswap32(marqueur) != BD_IMAGE_MARQUEUR)
            raise_erreur_avec_msg(s.ctx, BD_ERR_IMAGE, "not a repository image: its marker does not match");
        f.permute = true;
    }
    s.N = f.lire32();
    s.S = f.lire32();
    s.U = f.lire32();
    if (s.N == 0) raise_erreur_avec_msg(s.ctx, BD_ERR_IMAGE, "a repository image without its record counter");
    s.lien4 = s.N >= BD_IMAGE_LIEN_COURT;
}

} // namespace

void bd_charger_etat::liberer()
{
    /* The load's own references: shared values, record buffers, parts of a
    ** composite value not yet written.  Error paths come here too. */
    for (size_t i = 0; i < partages.size(); ++i)
        if (partages[i]) mm_decr_refc(ctx, partages[i]);
    partages.clear();
    for (auto& b : enregs) {
        if (!b) continue;
        const bdls_enreg& e = b->enreg;
        for (uint32_t i = 0; i < e.comp->nb_attr; ++i) {
            const bdls_attr& a = e.comp->attrs[i];
            if (!(a.flags & BDLS_ATTR_TAMPON) || !(a.type->mot & BDLS_TYPE_HANDLE)) continue;
            uint32_t k = bdls_attr_indice(&a);
            if (e.nuls[k / 8] & (0x80 >> (k % 8))) continue;
            hmem h;
            std::memcpy(&h, e.donnees + a.offset, sizeof h);
            if (h) mm_decr_refc(ctx, h);
        }
    }
    enregs.clear();
    bd_charger_liberer_parties(*this);
    occurrences = {};
    cles = {};
    partages_lus = {};
}

namespace {

bd_charger_etat* notant(bd_base* base)
{
    bd_charger_etat* s = bd_contexte_de(base->ctx)->lecture;
    return s && s->noter && s->base == base ? s : nullptr;
}

} // namespace

void bd_charger_noter(bd_base* base, db_objet objet, const meta_attr* a)
{
    bd_charger_etat* s = notant(base);
    /* Only what the validation reads: a value mandatory or one its domain could refuse. */
    if (!s || (a->sequence & SEQ_LIEN) || !bd_valider_valeur_jugee(a)) return;
    uint64_t cle = uint64_t(objet) << 32 | a->idb_slot;
    if (s->valeurs_triees && !s->valeurs_donnees.empty() && cle < s->valeurs_donnees.back()) s->valeurs_triees = false;
    s->valeurs_donnees.push_back(cle);
}

bool bd_charger_donnees(bd_base* base, db_objet objet, std::vector<uint32_t>* slots)
{
    bd_charger_etat* s = notant(base);
    if (!s) return false;
    if (!s->valeurs_triees) {
        std::sort(s->valeurs_donnees.begin(), s->valeurs_donnees.end());
        s->valeurs_triees = true;
    }
    slots->clear();
    auto i = std::lower_bound(s->valeurs_donnees.begin(), s->valeurs_donnees.end(), uint64_t(objet) << 32);
    for (; i != s->valeurs_donnees.end() && (*i >> 32) == objet; ++i) slots->push_back(uint32_t(*i));
    return true;
}

bd_charger_etat* bd_charger_courant(contexte_module* ctx)
{
    bd_charger_etat* s = bd_contexte_de(ctx)->lecture;
    if (!s || !s->dictionnaire_lu)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no repository image is being read");
    return s;
}

uint32_t bd_image_permutee(contexte_module* ctx)
{
    return bd_contexte_de(ctx)->image_permutee;
}

void bd_charger(bd_base* base, fichier* f, bd_charger_cvt cvt, void* donnees, wait_rec* attente)
{
    if (!base) return;
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    bd_contexte* bd = bd_contexte_de(ctx);
    if (bd->sauvegarde || bd->lecture)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a repository image is already being read or written");

    bd_image_fichier fichier_image(ctx, f, bd_image_fichier::LIRE);
    bd_image_progress progress(attente);
    bd_charger_etat s{};
    s.dernier_partage = -1;
    s.base = base;
    s.ctx = ctx;
    s.f = &fichier_image;
    s.cvt = cvt;
    s.donnees = donnees;
    s.progress = &progress;
    bd->lecture = &s;
    a_la_sortie fin([&] { bd->lecture = nullptr; });
    s.noter = true;
    s.valeurs_triees = true;

    lire_entete(s);
    bd->image_permutee = fichier_image.permute ? 1 : 0;

    bool transaction = false;
    try {
        erreur_cadre cadre(ctx);
        bd->chargement = 1;
        bd_log_debut_nommer(base, nullptr);
        transaction = true;
        if (s.v1) fichier_image.sauter(4);
        bd_charger_dictionnaire(s);
        bd_charger_donnees(s);
        progress.fin();
        fichier_image.fermer();
    } catch (const erreur_qor&) {
        bd->chargement = 0;
        if (transaction) bd_log_rollback_refresh(base);
        throw;
    }
    s.liberer();

    /* The end validates and commits the model at once; one it refuses is
    ** rolled back as any other failure, its error log kept for the caller. */
    try {
        erreur_cadre cadre(ctx);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor&) {
        bd_log_rollback_refresh(base);
        throw;
    }
    s.noter = false;
    s.valeurs_donnees = {};
    bd_log_reset(base);
}
