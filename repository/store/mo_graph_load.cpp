/*
** repository/store/mo_graph_load.cpp  --  reading a graph file
**
** A graph file is read from disk: anything in it may be wrong.  The whole
** file is therefore read and checked before the heap is touched: the
** header's sizes against the file's length, the blocks' places against the
** data section, and every chain, which must stay on the fields of the
** blocks (or on the block table's handler-table words for an outside
** reference), meet each field at most once and end.  What passes can be
** laid into the heap without a check per field; only an outside name that
** no one resolves can still fail, and then the blocks made are freed.
**
** The blocks take new handles (the heap lays out blocks by itself): each
** chain is walked once to write its target's new handle or value.
**
** Interface (mo_graph.h):  mo_graph_load_init, mo_graph_load, mo_graph_abandonner,
**     mo_graph_read, mo_gl_i_to_int
** Calls:  mo_tas, platform/base (fic, endian, erreur)
*/
#include "repository/store/mo_graph.h"
#include "repository/store/mo_graph_int.h"

#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct refus {};

/* A chain field: which block it lies in and where (data section), or which
** block-table record's handler-table word. */
struct champ {
    bool dans_table;
    uint32_t bloc;
    uint32_t offset;
};

class verificateur {
public:
    explicit verificateur(mo_gs* gs) : gs_(gs), vus_((gs->donnees.size() + gs->table_blocs.size()) / 4, false) {}

    uint32_t nb_blocs() const { return uint32_t(gs_->debuts.size()); }
    uint32_t taille(uint32_t i) const { return lire_le32(&gs_->table_blocs[12 * i + 4]) >> 8; }
    uint32_t user(uint32_t i) const { return lire_le32(&gs_->table_blocs[12 * i + 8]); }

    /* The field at position p; refuses a place that is no field. */
    champ situer(uint32_t p, bool externe) const
    {
        const uint32_t d = uint32_t(gs_->donnees.size());
        if (p % 4) throw refus{};
        if (p < d) {
            uint32_t b = gs_->bloc_du_mot[p / 4];
            if (b == MO_GRAPH_FIN_CHAINE) throw refus{};
            return {false, b, p - gs_->debuts[b]};
        }
        uint64_t r = uint64_t(p) - d;
        if (!externe || r % 12 != 8 || r / 12 >= nb_blocs() || !user(uint32_t(r / 12))) throw refus{};
        return {true, uint32_t(r / 12), 8};
    }

    /* Walks the chain from `tete`, each field met once in the whole file. */
    template <class F>
    void parcourir(uint32_t tete, bool externe, F&& f)
    {
        for (uint32_t p = tete; p != MO_GRAPH_FIN_CHAINE;) {
            champ c = situer(p, externe);
            if (vus_[p / 4]) throw refus{};
            vus_[p / 4] = true;
            uint32_t suivant = c.dans_table ? user(c.bloc) : lire_le32(&gs_->donnees[p]);
            f(c);
            p = suivant;
        }
    }

    bool vu(uint32_t p) const { return vus_[p / 4]; }

private:
    mo_gs* gs_;
    std::vector<bool> vus_;
};

/* Places of the blocks, by the writer's rule; the section must end where
** the last block does. */
void placer(mo_gs* gs)
{
    const uint32_t lg = gs->tas->chunk_len;
    const uint32_t n = gs->entete[3];
    gs->debuts.resize(n);
    uint64_t pos = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t mot = lire_le32(&gs->table_blocs[12 * i + 4]);
        if ((mot & 0xFF) != MO_ALLOUE) throw refus{};
        uint32_t arrondi = mo_arrondi(mot >> 8);
        if (pos > gs->donnees.size()) throw refus{};
        uint32_t debut = mo_graph_place(uint32_t(pos), arrondi, lg);
        gs->debuts[i] = debut;
        pos = uint64_t(debut) + arrondi;
        if (pos > gs->donnees.size()) throw refus{};
        pos = mo_graph_apres(uint32_t(pos), arrondi, lg);
    }
    if (pos != gs->donnees.size()) throw refus{};
    /* Every chain field is placed twice (checked, then resolved): each word
    ** of the section knows the block whose field it is, filler none. */
    gs->bloc_du_mot.assign(gs->donnees.size() / 4, MO_GRAPH_FIN_CHAINE);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t taille = lire_le32(&gs->table_blocs[12 * i + 4]) >> 8;
        for (uint32_t w = gs->debuts[i] / 4, fin = (gs->debuts[i] + taille) / 4; w < fin; ++w) gs->bloc_du_mot[w] = i;
    }
}

void verifier_chaines(mo_gs* gs)
{
    verificateur v(gs);
    const uint32_t n = gs->entete[3];
    for (uint32_t i = 0; i < n; ++i) v.parcourir(lire_le32(&gs->table_blocs[12 * i]), false, [](const champ&) {});
    for (size_t j = 0; j < gs->table_ext.size() / 8; ++j)
        v.parcourir(lire_le32(&gs->table_ext[8 * j]), true, [](const champ&) {});
    /* A handler-table word that no chain reaches holds no table's name. */
    for (uint32_t i = 0; i < n; ++i)
        if (v.user(i) && !v.vu(uint32_t(gs->donnees.size()) + 12 * i + 8)) throw refus{};
}

void lire_tout(mo_gs* gs)
{
    int ok = 1;
    gs->cmd(gs, MO_GRAPH_PREFIXE_LIRE, gs->arg, &ok);
    if (!ok) throw refus{};
    const std::string attendu = mo_graph_environnement();
    std::string nom(attendu.size() + 2, '\0');
    size_t lu = fic_lire_str(gs->ctx, gs->fic, nom.data(), nom.size());
    nom.resize(lu);
    if (nom != attendu) throw refus{};
    uint8_t e[MO_GRAPH_TAILLE_ENTETE];
    fic_lire(gs->ctx, gs->fic, e, sizeof e);
    for (uint32_t i = 0; i < 7; ++i) gs->entete[i] = lire_le32(e + 4 * i);
    if (gs->entete[0] != MO_GRAPH_MAGIC || gs->entete[1] != MO_GRAPH_VERSION || gs->entete[2] != gs->tas->chunk_len)
        throw refus{};
    const uint64_t n = gs->entete[3], d = gs->entete[4], m = gs->entete[5];
    if (gs->entete[6] != 8 * m || d % 4) throw refus{};
    /* Sizes are checked against what the file holds before any buffer is made. */
    gs->debut_donnees = fic_set_curseur(gs->ctx, gs->fic, 0, FIC_COURANT);
    int64_t reste = fic_get_taille(gs->ctx, gs->fic) - gs->debut_donnees;
    if (reste < 0 || d + 12 * n + 8 * m > uint64_t(reste) || d + 12 * n >= MO_GRAPH_FIN_CHAINE) throw refus{};
    gs->donnees.resize(d);
    gs->table_blocs.resize(12 * n);
    gs->table_ext.resize(8 * m);
    if (d) fic_lire(gs->ctx, gs->fic, gs->donnees.data(), d);
    if (n) fic_lire(gs->ctx, gs->fic, gs->table_blocs.data(), 12 * n);
    if (m) fic_lire(gs->ctx, gs->fic, gs->table_ext.data(), 8 * m);
    placer(gs);
    verifier_chaines(gs);
}

/* Writes `valeur` into the field of a chain. */
void resoudre_chaine(mo_gs* gs, verificateur& v, uint32_t tete, bool externe, uint32_t valeur)
{
    v.parcourir(tete, externe, [&](const champ& c) {
        mo_tas* t = gs->tas;
        if (c.dans_table) {
            mo_entree(t, gs->blocs[c.bloc])->user = valeur;
            return;
        }
        std::memcpy(static_cast<char*>(mo_data(t, gs->blocs[c.bloc])) + c.offset, &valeur, 4);
    });
}

void faire_blocs(mo_gs* gs)
{
    const uint32_t n = gs->entete[3];
    gs->blocs.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t taille = lire_le32(&gs->table_blocs[12 * i + 4]) >> 8;
        uint32_t h = mo_alloc(gs->tas, taille, 0);
        gs->blocs.push_back(h);
        if (taille) std::memcpy(mo_data(gs->tas, h), &gs->donnees[gs->debuts[i]], taille);
    }
}

void resoudre(mo_gs* gs)
{
    verificateur v(gs);
    const uint32_t n = gs->entete[3];
    for (uint32_t i = 0; i < n; ++i) resoudre_chaine(gs, v, lire_le32(&gs->table_blocs[12 * i]), false, gs->blocs[i]);
    const size_t m = gs->table_ext.size() / 8;
    std::vector<bool> fait(m, false);
    size_t reste = m;
    while (reste) {
        size_t avant = reste;
        for (size_t j = 0; j < m; ++j) {
            if (fait[j]) continue;
            mo_gl_ext r{lire_le32(&gs->table_ext[8 * j + 4]), 0, 0};
            gs->cmd(gs, MO_GRAPH_RESOUDRE, gs->arg, &r);
            if (!r.resolu) continue;
            resoudre_chaine(gs, v, lire_le32(&gs->table_ext[8 * j]), true, r.resultat);
            fait[j] = true;
            --reste;
        }
        if (reste == avant) {
            char nom[16];
            uint32_t k = uint32_t(std::find(fait.begin(), fait.end(), false) - fait.begin());
            std::snprintf(nom, sizeof nom, "%08x", lire_le32(&gs->table_ext[8 * k + 4]));
            raise_erreur_avec_msg(gs->ctx, ERR_FICHIER_LIRE, fic_nom(gs->ctx, fic_get_ref(gs->fic)), nom);
        }
    }
}

} // namespace

mo_gs* mo_graph_load_init(mo_tas* tas, fichier* f, mo_graph_cmd_fn cmd, void* arg)
{
    auto gs = std::make_unique<mo_gs>();
    gs->ctx = tas->context;
    gs->tas = tas;
    gs->fic = f;
    gs->cmd = cmd;
    gs->arg = arg;
    try {
        erreur_cadre cadre(gs->ctx);
        lire_tout(gs.get());
    } catch (const refus&) {
        return nullptr;
    } catch (const erreur_qor& e) {
        /* A file that ends early is a truncated cache, refused like a damaged one. */
        if (e.code != ERR_FICHIER_LIRE) throw;
        return nullptr;
    }
    return gs.release();
}

void mo_graph_load(mo_gs* etat)
{
    std::unique_ptr<mo_gs> gs(etat);
    gs->cmd(gs.get(), MO_GRAPH_AVANT, gs->arg, nullptr);
    try {
        faire_blocs(gs.get());
        resoudre(gs.get());
    } catch (...) {
        for (uint32_t h : gs->blocs) mo_free(gs->tas, h);
        throw;
    }
    gs->cmd(gs.get(), MO_GRAPH_FIN_LOAD, gs->arg, nullptr);
}

void mo_graph_abandonner(mo_gs* gs)
{
    delete gs;
}

void mo_graph_read(mo_gs* gs, void* tampon, uint32_t longueur)
{
    fic_lire(gs->ctx, gs->fic, tampon, longueur);
}

uint32_t mo_gl_i_to_int(mo_gs* gs, uint32_t numero)
{
    return numero < gs->blocs.size() ? gs->blocs[numero] : 0;
}
