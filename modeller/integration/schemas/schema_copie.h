/*
** modeller/integration/schemas/schema_copie.h  --  Add Schema and the schema copy engine
**
** One engine makes every new schema that starts as a copy: a sub-schema
** holding part of its source, a sibling holding what was designated, a
** superview.  It collects what the request designates, extends it with what
** the copies need, filters each step through the scope predicates and the
** request's scope, copies, and fixes the new schema up.
**
** Interface:  schema_copie_requete, SCHEMA_COPIE_*, schema_copier, schema_racine_ajouter,
**             copie_predicat, schema_copie_fin_sous, schema_copie_fin_soeur, schema_ajouter,
**             superview_liste, superview_creer_cmd, superview_dupliquer_cmd, superview_montrer_dlg,
**             superview_imprimer_dlg,
**             newera_valeurs_possibles_maj
*/
#pragma once

#include "modeller/integration/scopes/portees.h"

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct fen_repres;

enum : uint32_t {
    SCHEMA_COPIE_FENETRE = 0,           /* "The graphic window": what is selected in the source diagram */
    SCHEMA_COPIE_ECRANS = 1,            /* "All data entry windows" */
    SCHEMA_COPIE_SELECTION = 2,         /* "A selection of tables..." */
    SCHEMA_COPIE_TOUT = 3,              /* everything (superview duplicate) */
    SCHEMA_GENRE_SOUS = 7, SCHEMA_GENRE_SOEUR = 8, SCHEMA_GENRE_RACINE = 9,
    SCHEMA_LISTE_AJOUT = 21025,         /* Add Schema's messages */
    SCHEMA_LISTE_SUPERVIEWS = 21028,    /* the superview commands' messages */
    SCHEMA_DLG_AJOUTER = 21027,
};
/* Results of schema_copier. */
enum : int { SCHEMA_COPIE_FAITE = 0, SCHEMA_COPIE_ECHEC = 7, SCHEMA_COPIE_CONFLIT = 99 };
/* Predicate answers. */
enum : int { COPIE_NON = 0, COPIE_OUI = 3 };

struct schema_copie_requete;
using schema_copie_fin = void (*)(schema_copie_requete* r, const ii* nouveau);

struct schema_copie_requete {
    bd_base* base = nullptr;
    ii projet{};
    ii source{};                        /* null: a root schema added to the project */
    ii diagramme{};                     /* joined from les_diagramme when null */
    uint32_t mode = SCHEMA_COPIE_FENETRE;
    std::vector<ii> tables;             /* mode 2: the chosen tables */
    scope_etat portee{};                /* the request's own state */
    const scope_etat* appliquer = nullptr; /* the scope to apply, or null */
    std::string nom;
    bool nom_nul = true;
    uint32_t messages = SCHEMA_LISTE_AJOUT;
    fen_repres* fenetre = nullptr;      /* mode 0: the source diagram's window record */
    std::map<const meta_comp*, std::vector<db_objet>> vecteurs; /* modes 1 and 2, sorted per concept */
    uint32_t genre = SCHEMA_GENRE_SOUS;
    uint32_t annule = 0;
    uint32_t type_schema = 0;           /* list 21027's index, the new schema's s_categorie */
    /* While the copy runs: source occurrence -> its copy (itself when shared). */
    std::map<db_objet, db_objet> carte;
};

/* 3 when the occurrence is copied, 0 when not. */
int copie_predicat(const ii* occ, schema_copie_requete* r);
/* SCHEMA_COPIE_FAITE, _ECHEC (failed or cancelled, rolled back) or _CONFLIT (already reported). */
int schema_copier(schema_copie_requete* r, uint32_t titre, schema_copie_fin fin);
/* The copy behind "Root Schema": a new root above the root schema `racine`. */
int schema_racine_ajouter(bd_base* base, const ii* racine);
/* The finishing steps: a sub-schema of the source, or a sibling under its super-schema. */
void schema_copie_fin_sous(schema_copie_requete* r, const ii* nouveau);
void schema_copie_fin_soeur(schema_copie_requete* r, const ii* nouveau);
/* Tools > Add Schema... from a schema (or a project): 1 done, 0 not. */
int schema_ajouter(bd_base* base, const ii* occ, int mode);
/* The superviews of a database schema (sub-schemas of category 2), in collection order. */
std::vector<ii> superview_liste(bd_base* base, const ii* schema);
/* Create SuperView (from the database schema's diagram selection, within "Merge") and
** Duplicate SuperView (everything, no scope, beside it); schema_copier's results.
** Both raise 2248 first when no further window may be opened. */
int superview_creer_cmd(bd_base* base, const ii* schema);
int superview_dupliquer_cmd(bd_base* base, const ii* superview);
/* Show SuperView: the chosen superview's window. */
void superview_montrer_dlg(fen_repres* f);
/* File > Page Setup (imprimer 0) and Print (1) of a database schema in NewEra:
** the schema and the superviews the user picks, set up or printed together. */
void superview_imprimer_dlg(fenetre f, bd_base* base, const ii* schema, int imprimer);
/* NewEra > Update Possible Values...: every column of the schema takes its domain's values. */
void newera_valeurs_possibles_maj(bd_base* base, const ii* schema);
