/*
** repository/store/db_graph_ouvrir.cpp  --  a repository database opened through its graph cache
**
** Building a database binds the whole meta-model (some 15,000 engine
** objects); once a cache file exists, later opens load that graph instead.
** The cache is outside input: besides the graph's own checks, the file ends
** with a CRC-32 of everything before it, so that a damaged value inside a
** block (which no chain check sees) refuses the cache rather than making a
** broken class.  Whatever refuses or fails a load leaves the database as
** the module made it, and it is built the ordinary way.
**
** Interface (mo_graph.h):  bd_db_graph_ouvrir
** Calls:  mo_graph (save, load), db_graph_base.cpp (the repository's callbacks),
**         meta_lier (the binding record), vq (the ordinary build), platform/base (fic)
*/
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"
#include "repository/store/mo_graph.h"
#include "repository/store/store_int.h"
#include "repository/store/vq.h"

#include "platform/base/crc32.h"
#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

namespace {


std::vector<uint8_t> contenu(const char* nom)
{
    std::ifstream in(nom, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::streamoff n = in.tellg();
    if (n <= 0) return {};
    std::vector<uint8_t> o(static_cast<size_t>(n));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(o.data()), n)) return {};
    return o;
}

/* The file exists and its last word is the CRC of what comes before. */
bool intact(const char* nom)
{
    std::vector<uint8_t> o = contenu(nom);
    if (o.size() < 4) return false;
    return lire_le32(&o[o.size() - 4]) == crc32_calculer(o.data(), o.size() - 4);
}

void sceller(contexte_module* ctx, const char* nom)
{
    std::vector<uint8_t> o = contenu(nom);
    uint8_t c[4];
    ecrire_le32(c, crc32_calculer(o.data(), o.size()));
    fichier* f = fic_ouvrir_nom(ctx, nom, FIC_LIRE_ECRIRE);
    try {
        erreur_cadre cadre(ctx);
        fic_set_curseur(ctx, f, 0, FIC_FIN);
        fic_ecrire(ctx, f, c, sizeof c);
    } catch (const erreur_qor&) {
        fic_abandonner(ctx, f);
        throw;
    }
    fic_fermer(ctx, f);
}

bool refus_de_cache(int32_t code)
{
    return (code & 0xFF00) == 0x0500 || code == ERR_PRECONDITION;
}

/* Loads the cache into the database the module's first open made; false,
** with the database as it was, when there is none or it is refused. */
bool charger(db_commande* cmd, const bd_creation* c)
{
    db_requete* r = cmd->requete;
    db_contexte* bd = r->bd;
    contexte_module* ctx = bd->ctx;
    if (!c->fichier_cache[0] || !intact(c->fichier_cache)) return false;
    fichier* f = nullptr;
    bd_graph g;
    g.bd = bd;
    mo_gs* gs = nullptr;
    try {
        erreur_cadre cadre(ctx);
        f = fic_ouvrir_nom(ctx, c->fichier_cache, FIC_LIRE);
        gs = mo_graph_load_init(bd->tas, f, bd_db_graph_cmd, &g);
    } catch (const erreur_qor& e) {
        if (f) fic_abandonner(ctx, f);
        if (!refus_de_cache(e.code)) throw;
        return false;
    }
    if (!gs) {
        fic_abandonner(ctx, f);
        return false;
    }
    bool ok = false;
    try {
        erreur_cadre cadre(ctx);
        /* The handler tables of atom classes need the binding's value types. */
        meta_lien_creer(bd);
        mo_graph_load(std::exchange(gs, nullptr));
        ok = bd_db_graph_restaurer(&g);
    } catch (const erreur_qor& e) {
        if (gs) mo_graph_abandonner(gs);
        fic_abandonner(ctx, f);
        bd_db_graph_defaire(&g);
        if (!refus_de_cache(e.code)) throw;
        return false;
    }
    fic_abandonner(ctx, f);
    if (!ok) {
        bd_db_graph_defaire(&g);
        return false;
    }
    /* The modules' build of a loaded database: nothing to make. */
    r->sauter_classes = 1;
    db_module_appel_base(cmd);
    r->sauter_classes = 0;
    return true;
}

void sauver(db_contexte* bd, const char* nom)
{
    contexte_module* ctx = bd->ctx;
    fichier* f = nullptr;
    bd_graph g;
    g.bd = bd;
    try {
        erreur_cadre cadre(ctx);
        f = fic_ouvrir_nom(ctx, nom, FIC_CREER);
        mo_graph_save(bd->tas, f, bd_db_graph_cmd, &g);
        fic_fermer(ctx, std::exchange(f, nullptr));
        sceller(ctx, nom);
    } catch (const erreur_qor& e) {
        if (f) fic_abandonner(ctx, f);
        if ((e.code & 0xFF00) == 0x0500) fic_afficher_erreur(ctx, &e);
        /* Half a cache would only be refused later: it goes now. */
        std::remove(nom);
        throw;
    }
}

} // namespace

void bd_db_graph_ouvrir(db_commande* cmd)
{
    db_requete* r = cmd->requete;
    db_contexte* bd = r->bd;
    const auto* c = static_cast<const bd_creation*>(r->suite);
    bool charge = c && charger(cmd, c);
    if (!charge) {
        db_module_appel_base(cmd);
        vq_classes_creer(bd);
    }
    cmd->resultat = db_arg(bd);
    if (!charge && c && c->cache && c->fichier_cache[0]) sauver(bd, c->fichier_cache);
}
