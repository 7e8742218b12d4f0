/*
** repository/store/db_graph_base.cpp  --  the repository's side of a graph cache: its header
**
** A graph cache of a repository database holds engine objects built from
** one meta-model: classes, slots and indexes numbered by its records.  A
** cache is therefore tied to the meta-model it was made under by the
** stamp of the compiled meta-model, written first; a cache whose stamp
** differs in its upper 15 bits (the lower ones change with builds that
** leave the records as they were) is refused, and the database is then
** built the ordinary way.
**
** Interface (mo_graph.h):  bd_db_graph_cmd, bd_db_graph_entete_valide, BD_GRAPH_MAGIC
** Calls:  mo_graph (file helpers, the engine's default walk), data_base (the meta-model's stamp)
*/
#include "repository/store/data_base.h"
#include "repository/store/mo_graph.h"

#include "platform/base/endian.h"

namespace {

uint32_t stamp_de(db_contexte* bd)
{
    auto* base = static_cast<bd_base*>(bd->proprietaire);
    return base && base->meta ? base->meta->stamp : 0;
}

} // namespace

bool bd_db_graph_entete_valide(uint32_t stamp_cache, uint32_t magic, uint32_t stamp_courant)
{
    return magic == BD_GRAPH_MAGIC && !((stamp_cache ^ stamp_courant) & 0xFFFE0000u);
}

void bd_db_graph_cmd(mo_gs* gs, uint32_t commande, void* arg, void* param)
{
    auto* bd = static_cast<db_contexte*>(arg);
    switch (commande) {
    case MO_GRAPH_PREFIXE: {
        uint8_t e[8];
        ecrire_le32(e, stamp_de(bd));
        ecrire_le32(e + 4, BD_GRAPH_MAGIC);
        mo_graph_write(gs, e, sizeof e);
        break;
    }
    case MO_GRAPH_PREFIXE_LIRE: {
        uint8_t e[8];
        mo_graph_read(gs, e, sizeof e);
        if (!bd_db_graph_entete_valide(lire_le32(e), lire_le32(e + 4), stamp_de(bd))) *static_cast<int*>(param) = 0;
        break;
    }
    default:
        db_graph_cmd(gs, commande, bd, param, db_graph_scan);
        break;
    }
}
