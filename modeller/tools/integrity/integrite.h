/*
** modeller/tools/integrity/integrite.h  --  Tools > Verify Integrity: the structural checks of a schema
**
** One run checks one schema (a `repres_velq`) analysis by analysis and writes
** every finding into a report window; it ends by storing in the schema's
** `s_est_verifie` whether the schema is free of errors.  The foreign-key
** generation runs the reduced pre-generation form (integrite_verifier_lot),
** which skips everything while the flag is still true.  Analyses reachable
** from add-ins take a context whose schema, report and counters the caller
** set, after integrite_progs_preparer.
**
** Interface:  integrite_ctx, INTEGRITE_*, dint_valider, integrite_verifier_dlg,
**             integrite_verifier_dlg_service,
**             integrite_verifier_fen, integrite_verifier_lot, integrite_verifier_exec,
**             integrite_progs_preparer, integrite_message_ecrire,
**             integrite_connecteurs_analyser, integrite_dependances_analyser,
**             integrite_choix_spec_analyser, integrite_combinaisons_analyser,
**             integrite_analyse_fn, integrite_analyse_poser,
**             integrite_derives_copie_analyser, colonne_identifiante_est, colonne_dans_categorie
*/
#pragma once

#include "modeller/tools/directions/regles_direction.h"
#include "repository/api/bd.h"

#include "platform/base/es.h"
#include "platform/base/gui/gui_types.h"

#include <cstdint>

struct fen_repres;

/* The string list of every text of the verification, and the dialog. */
enum : uint32_t { INTEGRITE_LISTE = 21401, INTEGRITE_DLG = 21402 };

/* Verification levels. */
enum : int32_t { INTEGRITE_AVANT_FK = 0, INTEGRITE_MINIMUM = 1, INTEGRITE_MAXIMUM = 2 };

/* The modes of dint_valider: minimum connectivities ("0" valid, "N" not) and
** maximum ones (any non-numeric text means many, "0" is invalid). */
enum : int32_t { DINT_MIN = 0, DINT_MAX = 999999999 };

/* The context of one run, owned by its caller.  `schema` stays first: the
** context itself stands for the schema wherever an argument 0 is wanted. */
struct integrite_ctx {
    ii schema{};
    int32_t niveau = INTEGRITE_MAXIMUM;
    int32_t erreurs = 0;
    int32_t avertissements = 0;
    es_flux rapport{};
    char ligne[241] = {};
    uint32_t table_constats = 0;    /* numbering of the loop reporter's headers */
    uint32_t comb_constats = 0;
    int section_ecrite = 0;
    uint32_t section_message = 67;  /* 67 errors, 68 warnings */
    int titre_ecrit = 0;
    uint32_t titre_message = 0;
    regle_table regles{};           /* for the update-rule analysis */
    bd_base* base = nullptr;        /* the schema's database */
};

/* A connectivity text as an integer: null or empty -1; a whole number its
** value (below 1 gives -1 in DINT_MAX); any other text DINT_MAX in mode
** DINT_MAX and -1 in mode DINT_MIN. */
int32_t dint_valider(const bd_valeur* valeur, int32_t mode);
int32_t dint_valider(const char* texte, int32_t mode);

/* The dialog run: 1 when the verification ran, 0 when cancelled. */
int integrite_verifier_dlg(fenetre parent, bd_base* base, const ii* schema);
/* The same for an add-in (its service slot): the schema's own database. */
int integrite_verifier_dlg_service(fenetre parent, const ii* schema);
/* Tools > Verify Integrity of a diagram window (command 1537). */
void integrite_verifier_fen(fen_repres* f);
/* Before foreign keys are generated: 1 when the schema is verified or
** found free of errors, 0 when errors were found (after the alert). */
int integrite_verifier_lot(bd_base* base, const ii* schema);
/* Runs the analyses of the context's level and stores the verified flag. */
void integrite_verifier_exec(integrite_ctx* c);
/* Prepares what the analyses share (meta records, key labels); again only
** when the meta-model changed. */
void integrite_progs_preparer();

/* Writes one message of list `liste` into the report, the section and
** title headers first when not yet written.  Arguments by position, as
** addresses (str_fmt.h): bd_valeur* for ^N, const char* for %N, uint32_t*
** for %uiN. */
void integrite_message_ecrire_indirect(integrite_ctx* c, uint32_t liste, uint32_t index, const void* const* args,
                                       size_t nb_args);
template <class... A>
inline void integrite_message_ecrire(integrite_ctx* c, uint32_t liste, uint32_t index, A... args)
{
    const void* tab[sizeof...(A) + 1] = {static_cast<const void*>(args)...};
    integrite_message_ecrire_indirect(c, liste, index, tab, sizeof...(A));
}

/* Option bits of the analyses. */
enum : uint32_t {
    CONN_ILLISIBLE = 0x01, CONN_MAX_MIN = 0x02, CONN_PLUSIEURS = 0x04, CONN_PARENT_ENFANT = 0x08,
    CHOIX_ILLISIBLE = 0x01, CHOIX_MAX_MIN = 0x02, CHOIX_TROP = 0x04, CHOIX_SANS_DIRECTION = 0x08,
    SPEC_SANS_CLE = 0x10, SPEC_CLE_PARTAGEE = 0x20, SPEC_AUTRES_CLES = 0x40, SPEC_MAX = 0x80,
    COMB_VIDE = 0x01, COMB_UN_UN = 0x02, COMB_ENFANT = 0x04, COMB_ETRANGERE = 0x08, COMB_PROPRE = 0x10,
    COMB_BOUCLE = 0x20, COMB_PRIMAIRE = 0x40,
};

/* The analyses: each answers the number of findings it counted. */
uint32_t integrite_connecteurs_analyser(integrite_ctx* c, uint32_t bits);
uint32_t integrite_dependances_analyser(integrite_ctx* c);
uint32_t integrite_choix_spec_analyser(integrite_ctx* c, uint32_t bits);
uint32_t integrite_combinaisons_analyser(integrite_ctx* c, uint32_t bits);

/* The analyses of derived columns, update rules, null coherence,
** foreign-key descriptors and target systems live with their own tools;
** each slot is run by the driver once a tool has set it. */
enum integrite_analyse : uint32_t {
    IA_COPIES_SANS_SOURCE,          /* copy-derived columns without source */
    IA_FONCTIONS_SANS_SOURCE,       /* function-derived columns without source */
    IA_FONCTIONS_IDENTIFIANTES,     /* identifying function-derived columns */
    IA_FONCTIONS_SANS_REGLE,        /* function-derived columns without rule */
    IA_SOURCES_SUPER_SCHEMA,        /* source sets against the super-schema */
    IA_CIBLE_COLONNES,              /* columns on another target's domains */
    IA_CIBLE_DOMAINES,              /* domains on another target's types */
    IA_CIBLE_STOCKAGE,              /* objects linked to more than one storage object */
    IA_REGLES_DIRECTIONS,           /* update rules of the directions */
    IA_CHOIX_NULS,                  /* choice columns that allow null */
    IA_MIN_NULS,                    /* minimum connectivities against null values */
    IA_FK_DESCRIPTEURS,             /* foreign-key descriptors against the primary key */
    IA_NB
};
using integrite_analyse_fn = uint32_t (*)(integrite_ctx* c);
/* Sets (or clears, with null) the analysis of a slot; answers the previous one. */
integrite_analyse_fn integrite_analyse_poser(integrite_analyse a, integrite_analyse_fn f);

/* Copy-derived columns none of whose columns up the super-schemas is in a
** copy-target combination (category 7); add-in slot 30. */
uint32_t integrite_derives_copie_analyser(integrite_ctx* c);
/* 1 when the column is a member of a combination of category 0 (with
** `primaire_seul`, also of key number 0); the combination in *combinaison
** when given (null when none). */
int colonne_identifiante_est(const ii* colonne, ii* combinaison, int primaire_seul);
/* 1 when the column is a member of a combination of that category. */
int colonne_dans_categorie(const ii* colonne, ii* combinaison, uint32_t categorie);
