/*
** modeller/tools/names/noms_codes.h  --  Generate > Coded Names: the command the menus call
**
** The schema window's Generate > Coded Names and the project window's
** Generate Coded Names give short identifiers (`nom_code`) to the
** occurrences of the project and of the schema, concept rule by concept
** rule, from a template file, an abbreviation dictionary and each rule's
** settings.  Everything else of the tool is private to this folder
** (noms_codes_int.h).
**
** Interface:  noms_codes_crochets, noms_codes_crochets_appli,
**             noms_codes_generer, noms_codes_generer_fen
*/
#pragma once

#include <cstdint>

struct bd_base;
struct fen_repres;
struct ii;
struct noms_codes_ctx;
struct repi;

/* What the application lends the command: called when the record exists
** (before its rules are loaded), when the command ends, and to open the
** value interface the templates read through; each may be null. */
struct noms_codes_crochets {
    int (*cree)(noms_codes_ctx* r);
    void (*fini)(noms_codes_ctx* r);
    int (*interface_ouvrir)(repi* r, void* user);
};

/* The application's hooks: the schema's target number, none, repi_charger. */
const noms_codes_crochets* noms_codes_crochets_appli();

/* The command.  `schema` null (or a null identifier): the project's rules
** only.  With `annoncer`, a run that added no suffix ends with "Generation
** completed.".  `crochets` null: the value interface is still opened, with
** the program's own loader. */
void noms_codes_generer(bd_base* base, const ii* schema, const ii* projet, int annoncer,
                        const noms_codes_crochets* crochets);
/* Generate > Coded Names of a diagram window (command 6913). */
void noms_codes_generer_fen(fen_repres* f);
