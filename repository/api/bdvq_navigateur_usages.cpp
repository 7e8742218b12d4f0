/*
** repository/api/bdvq_navigateur_usages.cpp  --  who uses which chunk, read from the shared repository's control tables
**
** The browser marks the projects and models other connections have open,
** and its Used By dialog names them: both read one row per use of a chunk by
** a connection (zChkUsed), with the user name that connection registered
** (zConnect) and whether it holds the chunk's lock.  A temporary use (a
** chunk only reached through a link) opens nothing for its user and is left
** out, and so is the root chunk, which every session uses.  Rows name chunks by their storage key; the occurrence is filled in
** for the chunks the caller knows, so that a row of a chunk this connection
** never loaded still counts.
**
** Interface (bdvq_int.h):  bdvq_usages_lire, bdvq_usages_objets
** Calls:  sql/multiuser (the control tables), platform/base (vectors, memory)
*/
#include "repository/api/bdvq_int.h"

#include "repository/sql/multiuser/xvq.h"

#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr size_t TAILLE_NOM = 241;
/* The root chunk, which every session uses: no project or model. */
constexpr uint32_t CHUNK_RACINE = 1;

hmem nom_handle(contexte_module* ctx, const std::string& nom)
{
    std::string t = nom.substr(0, TAILLE_NOM - 1);
    hmem h = mm_alloc(ctx, tag4("USR "), t.size() + 1, 0);
    std::memcpy(mm_ptr(ctx, h), t.c_str(), t.size() + 1);
    return h;
}

} // namespace

void bdvq_usages_lire(contexte_module* ctx, xvq_contexte* s, hmem usages)
{
    if (!s || !usages) return;
    xvq_chkused_curseur c;
    db_xvq_chkused_lire(s, &c, "\nORDER BY zChunkK, zConnectK");
    a_la_sortie fin([&] { db_xvq_chkused_fin(s, &c); });
    /* One name a connection, asked once. */
    std::map<uint32_t, std::string> noms;
    xvq_chkused_ligne l{};
    while (db_xvq_chkused_suivant(s, &c, &l)) {
        if (l.tmp || l.chunk_k == CHUNK_RACINE) continue;
        auto it = noms.find(l.connect_k);
        if (it == noms.end()) it = noms.emplace(l.connect_k, db_xvq_get_locker(s, l.connect_k)).first;
        bd_chunk_usage u{};
        u.cle_chunk = l.chunk_k;
        u.cle_connexion = l.connect_k;
        u.utilisateur = nom_handle(ctx, it->second);
        u.verrouille = l.locked ? 1 : 0;
        vec_inserer(ctx, usages, -1, &u);
    }
}

void bdvq_usages_objets(contexte_module* ctx, xvq_contexte* s, hmem usages, const std::vector<db_objet>& chunks)
{
    if (!s || !usages) return;
    std::map<uint32_t, db_objet> par_cle;
    for (db_objet o : chunks)
        if (o) par_cle.emplace(xvq_chunk_cle(s, o), o);
    for (uint32_t i = 0, n = vec_get_nb(ctx, usages); i < n; ++i) {
        auto* u = static_cast<bd_chunk_usage*>(vec_get_ptr(ctx, usages, i));
        if (u->objet) continue;
        auto it = par_cle.find(u->cle_chunk);
        if (it != par_cle.end()) u->objet = it->second;
    }
}
