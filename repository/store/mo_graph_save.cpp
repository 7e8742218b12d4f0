/*
** repository/store/mo_graph_save.cpp  --  writing a graph file
**
** Once per cache made (thousands of blocks).  The blocks to keep are
** collected in any order and sorted once before the data section is
** written; the outside references stay in a map by key, since the fields
** that name one are chained while the blocks are written.
**
** Interface (mo_graph.h):  mo_graph_save, mo_gs_add_int, mo_gs_chain_int,
**     mo_gs_find_int, mo_gs_i_to_int, mo_gs_add_ext, mo_gs_chain_ext,
**     mo_gs_find_ext, mo_graph_write, mo_graph_environnement
** Calls:  mo_tas, platform/base (fic, endian, erreur)
*/
#include "repository/store/mo_graph.h"
#include "repository/store/mo_graph_int.h"

#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes a chosen set of heap blocks as one graph: a header, the block images, a table of those
// blocks, then a table of outside references. The caller's command function names the blocks in
// the collecting step, then chains the fields of each image just before it is written. Fields
// naming the same target form a list through the file, each holding the position of the one
// before, and the tables keep the last. Positions count from the start of the data section, so
// images, filler and block records each go with an advance of the shared position.
void trier(mo_gs* gs)
{
    if (gs->internes_tries) return;
    std::sort(gs->internes.begin(), gs->internes.end(),
              [](const mo_gs_int& a, const mo_gs_int& b) { return a.entree < b.entree; });
    gs->internes_tries = true;
}

void refuser(mo_gs* gs, const char* pourquoi)
{
    raise_erreur_avec_msg(gs->ctx, ERR_PRECONDITION, pourquoi);
}

/* Puts `lien` at `offset` of the buffer and answers the field's position. */
uint32_t poser_lien(mo_gs* gs, uint32_t offset, uint32_t lien)
{
    // The sum is made in 64 bits: on 32, an offset of 0xFFFFFFFC plus 4 would wrap to 0 and pass.
    if (offset % 4 || uint64_t(offset) + 4 > gs->tampon.size())
        refuser(gs, "a graph field lies outside its block or off a word boundary");
    // With fields at 40 and then 96 naming one target, 40 holds MO_GRAPH_FIN_CHAINE, 96 holds 40,
    // and the 96 returned becomes the head.
    ecrire_le32(gs->tampon.data() + offset, lien);
    return gs->position + offset;
}

void entete_ecrire(mo_gs* gs)
{
    uint8_t e[MO_GRAPH_TAILLE_ENTETE];
    for (uint32_t i = 0; i < 7; ++i) ecrire_le32(e + 4 * i, gs->entete[i]);
    fic_ecrire(gs->ctx, gs->fic, e, sizeof e);
}

void remplir(mo_gs* gs, uint32_t n)
{
    static const uint8_t zeros[256] = {};
    while (n) {
        uint32_t k = std::min<uint32_t>(n, sizeof zeros);
        fic_ecrire(gs->ctx, gs->fic, zeros, k);
        n -= k;
    }
}

// Keeps positions below MO_GRAPH_FIN_CHAINE, so that no field's position reads as the end of a
// chain.
void avancer(mo_gs* gs, uint64_t n)
{
    if (uint64_t(gs->position) + n >= MO_GRAPH_FIN_CHAINE) refuser(gs, "a graph file past 4 GB");
    gs->position = uint32_t(gs->position + n);
}

void donnees_ecrire(mo_gs* gs)
{
    const uint32_t lg = gs->tas->chunk_len;
    // The command function cannot lengthen the list during this loop: mo_gs_add_int refuses a new
    // block once collecte_finie is set.
    for (const mo_gs_int& e : gs->internes) {
        uint32_t taille = mo_taille(gs->tas, e.entree);
        uint32_t arrondi = mo_arrondi(taille);
        uint32_t place = mo_graph_place(gs->position, arrondi, lg);
        remplir(gs, place - gs->position);
        avancer(gs, place - gs->position);
        // Zeroed over the rounded size, so the padding holds nothing left from the block before.
        gs->tampon.assign(arrondi, 0);
        if (taille) std::memcpy(gs->tampon.data(), mo_data(gs->tas, e.entree), taille);
        uint32_t h = e.entree;
        // Links go into the copy in tampon, not the live block. The position must still be this
        // block's start, since poser_lien adds the field's offset to it.
        gs->cmd(gs, MO_GRAPH_CHAINER, gs->arg, &h);
        mo_graph_write(gs, gs->tampon.data(), arrondi);
        avancer(gs, arrondi);
        /* A block longer than a segment owns the segments it spans. */
        uint32_t apres = mo_graph_apres(gs->position, arrondi, lg);
        remplir(gs, apres - gs->position);
        avancer(gs, apres - gs->position);
    }
}

void table_blocs_ecrire(mo_gs* gs)
{
    const uint32_t donnees = gs->position;
    // Records follow the sorted order, so a block's index is its rank by handle. Positions run on
    // from the data: with 4096 bytes of it, the third record's handler field is at 4096 + 24 + 8 =
    // 4128.
    for (size_t i = 0; i < gs->internes.size(); ++i) {
        mo_bloc* b = mo_entree(gs->tas, gs->internes[i].entree);
        // Drops the mark but keeps the size and the allocated bit; from here mo_gs_chain_int no
        // longer chains a field to this block.
        b->taille &= ~0xFEu;
        gs->tampon.assign(12, 0);
        ecrire_le32(gs->tampon.data(), gs->internes[i].tete);
        ecrire_le32(gs->tampon.data() + 4, (b->taille & ~0xFFu) | MO_ALLOUE);
        if (b->user) {
            uint64_t cle = mo_gs_cle(MO_GS_CLE_USER, b->user);
            if (!mo_gs_find_ext(gs, cle)) mo_gs_add_ext(gs, cle, 0, 0);
            mo_gs_chain_ext(gs, cle, 8);
            /* 0 says "no table": a chain whose previous field is the
            ** section's first word would read as none. */
            if (!lire_le32(gs->tampon.data() + 8)) refuser(gs, "a handler-table chain through the first graph field");
        }
        mo_graph_write(gs, gs->tampon.data(), 12);
        avancer(gs, 12);
    }
    gs->entete[4] = donnees;
}

// Must follow the block table, which can still add references and lengthen their chains. The
// command function gets each entry before its name is written, so it can fill it in.
void table_ext_ecrire(mo_gs* gs)
{
    for (auto& [cle, e] : gs->externes) {
        gs->cmd(gs, MO_GRAPH_NOMMER, gs->arg, &e);
        uint8_t r[8];
        ecrire_le32(r, e.tete);
        ecrire_le32(r + 4, e.nom);
        fic_ecrire(gs->ctx, gs->fic, r, sizeof r);
    }
    gs->entete[5] = uint32_t(gs->externes.size());
    gs->entete[6] = 8 * uint32_t(gs->externes.size());
}

} // namespace

const char* mo_graph_environnement()
{
    /* What the blocks' bytes depend on: the byte order and word size of the
    ** build that lays out the engine's bodies. */
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return sizeof(void*) == 8 ? "qor vqbs40 graph LE64" : "qor vqbs40 graph LE32";
#else
    return sizeof(void*) == 8 ? "qor vqbs40 graph BE64" : "qor vqbs40 graph BE32";
#endif
}

// A block that would straddle a segment boundary starts at the next one. With segments of 1024 and
// position 900, 124 bytes stay at 900 and 200 go to 1024.
uint32_t mo_graph_place(uint32_t position, uint32_t arrondi, uint32_t chunk_len)
{
    uint32_t dans = position % chunk_len;
    if (!dans || arrondi <= chunk_len - dans) return position;
    return position - dans + chunk_len;
}

// Takes the position after the block. With segments of 1024, a block of 1500 put at 0 ends at
// 1500, and the next starts at 2048.
uint32_t mo_graph_apres(uint32_t position, uint32_t arrondi, uint32_t chunk_len)
{
    uint32_t dans = position % chunk_len;
    if (arrondi <= chunk_len || !dans) return position;
    return position - dans + chunk_len;
}

void mo_graph_save(mo_tas* tas, fichier* f, mo_graph_cmd_fn cmd, void* arg)
{
    mo_gs gs{};
    gs.ctx = tas->context;
    gs.tas = tas;
    gs.fic = f;
    gs.cmd = cmd;
    gs.arg = arg;
    gs.internes_tries = true;
    gs.tampon.reserve(2000);
    // A mark left from before would make mo_gs_add_int take its block as already collected and
    // leave it out.
    mo_marques_effacer(tas);
    try {
        cmd(&gs, MO_GRAPH_COLLECTER, arg, nullptr);
        trier(&gs);
        gs.collecte_finie = true;
        cmd(&gs, MO_GRAPH_PREFIXE, arg, nullptr);
        fic_ecrire_str(gs.ctx, f, mo_graph_environnement());
        gs.entete[0] = MO_GRAPH_MAGIC;
        gs.entete[1] = MO_GRAPH_VERSION;
        gs.entete[2] = tas->chunk_len;
        gs.entete[3] = uint32_t(gs.internes.size());
        // Holds the room: words 4 to 6 are still 0, and the same bytes are written again once the
        // sections' sizes are known.
        entete_ecrire(&gs);
        gs.debut_donnees = fic_set_curseur(gs.ctx, f, 0, FIC_COURANT);
        cmd(&gs, MO_GRAPH_ENTETE, arg, nullptr);
        donnees_ecrire(&gs);
        table_blocs_ecrire(&gs);
        table_ext_ecrire(&gs);
        int64_t fin = fic_set_curseur(gs.ctx, f, 0, FIC_COURANT);
        fic_set_curseur(gs.ctx, f, gs.debut_donnees - MO_GRAPH_TAILLE_ENTETE, FIC_DEBUT);
        entete_ecrire(&gs);
        fic_set_curseur(gs.ctx, f, fin, FIC_DEBUT);
        cmd(&gs, MO_GRAPH_FIN_SAUVE, arg, nullptr);
        /* The walk's marks on what it met and did not keep. */
        mo_marques_effacer(tas);
    } catch (...) {
        mo_marques_effacer(tas);
        throw;
    }
}

void mo_gs_add_int(mo_gs* gs, uint32_t entree)
{
    if (!mo_est_vivant(gs->tas, entree)) refuser(gs, "a graph block that is not allocated");
    mo_bloc* b = mo_entree(gs->tas, entree);
    if (b->taille & MO_MARQUE) return;
    if (gs->collecte_finie) refuser(gs, "a graph block added once the blocks are written");
    b->taille |= MO_MARQUE;
    // The order is lost only when a handle comes after a larger one, so a walk in rising order
    // costs no sort.
    if (!gs->internes.empty() && gs->internes.back().entree > entree) gs->internes_tries = false;
    gs->internes.push_back({entree, MO_GRAPH_FIN_CHAINE});
}

// Without an index this is a mark test that sorts nothing. With one, the answer is a rank that a
// later mo_gs_add_int can shift: 12 is at 1 among 8 and 12, but at 2 once 4 is added.
int mo_gs_find_int(mo_gs* gs, uint32_t entree, uint32_t* index)
{
    if (!entree) {
        if (index) *index = DB_FIN;
        return 0;
    }
    if (!index) return mo_est_vivant(gs->tas, entree) && (mo_entree(gs->tas, entree)->taille & MO_MARQUE) ? 1 : 0;
    trier(gs);
    auto it = std::lower_bound(gs->internes.begin(), gs->internes.end(), entree,
                               [](const mo_gs_int& a, uint32_t v) { return a.entree < v; });
    *index = uint32_t(it - gs->internes.begin());
    return it != gs->internes.end() && it->entree == entree ? 1 : 0;
}

uint32_t mo_gs_i_to_int(mo_gs* gs, uint32_t index)
{
    trier(gs);
    return index < gs->internes.size() ? gs->internes[index].entree : 0;
}

void mo_gs_chain_int(mo_gs* gs, uint32_t cible, uint32_t offset)
{
    uint32_t i;
    // The mark test spares most strangers the binary search; the search is still needed, as a mark
    // alone does not prove the block is in the list.
    if (!mo_gs_find_int(gs, cible, nullptr) || !mo_gs_find_int(gs, cible, &i)) return;
    gs->internes[i].tete = poser_lien(gs, offset, gs->internes[i].tete);
}

void mo_gs_add_ext(mo_gs* gs, uint64_t cle, uint32_t nom, uint32_t extra)
{
    // A key already present keeps its name and, above all, its chain head, which a fresh entry
    // would lose.
    gs->externes.try_emplace(cle, mo_gs_ext{cle, nom, extra, MO_GRAPH_FIN_CHAINE});
}

int mo_gs_find_ext(mo_gs* gs, uint64_t cle)
{
    return gs->externes.count(cle) ? 1 : 0;
}

void mo_gs_chain_ext(mo_gs* gs, uint64_t cle, uint32_t offset)
{
    auto it = gs->externes.find(cle);
    if (it == gs->externes.end()) return;
    it->second.tete = poser_lien(gs, offset, it->second.tete);
}

void mo_graph_write(mo_gs* gs, const void* tampon, uint32_t longueur)
{
    fic_ecrire(gs->ctx, gs->fic, tampon, longueur);
}
