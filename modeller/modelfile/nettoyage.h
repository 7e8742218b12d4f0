/*
** modeller/modelfile/nettoyage.h  --  model cleanup: rules that find occurrences serving nothing, and their deletion
**
** Tools > Cleanup lists rules (occurrences of a concept without some link,
** and fixed rules with their own search) for the window's schema and its
** project.  Clean deletes at once what the chosen rules find; Selective
** Cleanup lists the candidates first and deletes a selection.  One
** logged transaction per Clean or Delete, so one Undo restores it; the
** "Propagate Cleanup" box decides whether deletions propagate.
**
** Interface:  nettoyage_regle, nettoyage_candidat, nettoyage_rec, nettoyage_regles_construire,
**             nettoyage_collecter, nettoyage_detruire, nettoyage_suivre, nettoyage_suivre_fin,
**             nettoyage_dlg, nettoyage_selectif_dlg
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct nettoyage_rec;

/* One rule: a link whose absence makes a candidate (`lien` of `comp`), or a fixed search. */
struct nettoyage_regle {
    const meta_comp* comp = nullptr;
    const meta_attr* lien = nullptr;    /* null for a fixed rule */
    uint32_t texte = 0;                 /* RT_STRING id of its text */
    void (*collecteur)(const nettoyage_regle* regle, nettoyage_rec* r) = nullptr;
    uint32_t genre = 0;                 /* 0 schema side, 1 project side */
};

struct nettoyage_candidat {
    std::string libelle;
    const meta_comp* comp = nullptr;
    int parti = 0;                      /* deleted or modified since it was listed */
};

struct nettoyage_rec {
    fenetre parent = 0;
    bd_base* base = nullptr;
    ii schema{}, projet{};              /* null when not given */
    std::vector<nettoyage_regle> regles;
    std::vector<ii> candidats;
    std::vector<nettoyage_candidat> libelles;   /* parallel to candidats */
    int propager = 0;                   /* "Propagate Cleanup" */
    std::vector<hmem> triggers;         /* installed for a review (nettoyage_suivre) */
    std::unordered_map<db_objet, size_t> rangs;  /* a candidate's row, while they are installed */
};

/* The rule list: meta-model rules, then the schema's and the project's fixed rules. */
void nettoyage_regles_construire(nettoyage_rec* r);
/* Empties the candidates, then runs the collectors of the given rules in order. */
void nettoyage_collecter(nettoyage_rec* r, const std::vector<size_t>& regles);
/* Deletes, in one logged transaction, the given candidates that still exist
** and are not gone, then marks as gone every candidate that no longer
** exists; the number deleted, or -1 when the transaction failed and
** process_db_error handled the error (an unhandled one is raised again). */
int32_t nettoyage_detruire(nettoyage_rec* r, const std::vector<size_t>& lignes);
/* For a review: from now on, a candidate that a committed transaction deletes
** or modifies is gone (it may no longer be what its rule found); the
** triggers watch the concepts of the given rules.  nettoyage_suivre_fin
** removes them; the record's owner calls it before the record goes. */
void nettoyage_suivre(nettoyage_rec* r, const std::vector<size_t>& regles);
void nettoyage_suivre_fin(nettoyage_rec* r);

/* Dialog 4501 "Cleanup" over a schema (a project or null: project rules only) and its project. */
void nettoyage_dlg(fenetre parent, bd_base* base, const ii* schema, const ii* projet);
/* Dialog 4502 "Selective Cleanup" over the Cleanup dialog's record. */
void nettoyage_selectif_dlg(fenetre parent, nettoyage_rec* r);
