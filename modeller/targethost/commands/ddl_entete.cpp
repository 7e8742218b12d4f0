/*
** modeller/targethost/commands/ddl_entete.cpp  --  the comment header of generated scripts
**
** Says what produced a script: the schema's path, the model it lies in,
** the date, and the library's name and version (read from the library's
** own string table, so that a script names the interface that wrote it).
**
** Interface (ddl_rappels.h):  ddl_entete_construire
** Calls:  schema_chemin_get, schema_chemin_formater (modeller/integration/schemas), bd_get_no_modele, today
*/
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"

#include "modeller/integration/schemas/schemas.h"
#include "modeller/shell/voisins.h"
#include "platform/base/mm.h"
#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <string>

namespace {

/* The title of a schema's diagram window: project and model numbers, model name. */
std::string titre_modele(bd_base* db, const ii* schema)
{
    ii modele{}, chunk{};
    if (!hote::joindre(db, schema, hote::m().schema_le_represent, &modele)) return {};
    std::string nom = hote::texte(db, &modele, hote::m().represent_nom);
    bd_modele_from_repvlq(db, &chunk, schema);
    uint32_t no_projet = 0, no_modele = 0;
    try {
        erreur_cadre cadre(hote::ctx());
        no_modele = bd_get_no_modele(db, &chunk, &no_projet);
    } catch (const erreur_qor&) {
        /* A model that is no chunk of its own has no numbers to show. */
        return nom;
    }
    return "(" + std::to_string(no_projet) + "." + std::to_string(no_modele) + ") " + nom;
}

/* The schema's path from its root, every level but its own version ("R 1.0/A 2/B"). */
std::string chemin(bd_base* db, const ii* schema)
{
    hmem p = schema_chemin_get(db, schema);
    if (!p) return {};
    contexte_module* c = hote::ctx();
    hmem t = schema_chemin_formater(p, CHEMIN_SANS_DERNIERE_VERSION, nullptr);
    std::string r = static_cast<const char*>(mm_ptr(c, t));
    mm_decr_refc(c, t);
    schema_chemin_liberer(p);
    return r;
}

}  // namespace

void ddl_entete_construire(cible_descripteur* d, str_dyn sortie, uint32_t liste)
{
    contexte_module* ctx = hote::ctx();
    auto ligne = [&](uint32_t n, auto... args) {
        std::string f = hote::format_textes(hote::liste(liste, n));
        str_dyn_cat(ctx, sortie, str_fmt_texte(ctx, f.c_str(), args...).c_str());
        str_dyn_cat(ctx, sortie, "\n");
    };
    bool synchro = d->options & CIBLE_OPT_SYNCHRO;
    ligne(synchro ? DDL_SYNCHRO : DDL_TITRE);
    std::string c = chemin(d->db, &d->schema_ii), t = titre_modele(d->db, &d->schema_ii);
    ligne(DDL_SCHEMA, c.c_str());
    ligne(DDL_FICHIER, t.c_str());
    if (synchro && d->phys_db) {
        std::string pc = chemin(d->phys_db, &d->phys_schema_ii), pt = titre_modele(d->phys_db, &d->phys_schema_ii);
        ligne(DDL_SCHEMA_PHYSIQUE, pc.c_str());
        ligne(DDL_FICHIER_PHYSIQUE, pt.c_str());
    }
    date_rec date{};
    today(ctx, &date);
    char jour[32];
    date_to_str(ctx, &date, jour, sizeof jour);
    ligne(DDL_DATE, jour);
    std::string par = hote::chaine(CHAINE_LIB_NOM, d->lib_handle) + " " + hote::chaine(CHAINE_LIB_VERSION, d->lib_handle);
    ligne(DDL_PAR, par.c_str());
    /* The block adds its own line end after the text. */
    size_t n = str_dyn_get_longueur(ctx, sortie);
    if (n) str_dyn_shorten(ctx, sortie, n - 1);
}
