/*
** tools/ecrgen/ecrgen.h  --  default screens of the meta-model, generated at build time
**
** The meta-model names hundreds of screens that no document lists.  For every
** concept of the product's tool filter that has no hand-written screen, the
** generator lays out one: a label and a field per attribute, read-only names
** for links, a list per owned collection, the buttons of the screen's
** operations, a new page past a screenful.  It writes the screen records as
** meta-model source (compiled with the rest by metac) and each page's dialog
** template as resource source (compiled by rescomp).
**
** Interface:  eg_reglages, eg_reglages_lire, eg_libelles_lire, eg_generer
*/
#pragma once

#include "tools/metac/metac_modele.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/* The generator's settings (ecrans.gen beside the meta-model sources). */
struct eg_reglages {
    uint32_t filtre = 0x3;              /* the product's tool filter word */
    uint32_t premiere_page = 52000;     /* dialog and text numbers of the generated pages */
    uint32_t lignes_par_page = 12;      /* rows of fields a page holds */
    std::string libelles;               /* the display labels' resource source */
    /* Extra columns of the lists of a member concept: concept -> attributes (a link to one shows
       the linked occurrence's name). */
    std::map<std::string, std::vector<std::string>> colonnes;
    /* Pages written by hand, put first on a concept's screen in the settings' order:
       concept -> {dialog, page procedure, item of its pages popup} per page. */
    struct page_propre {
        uint32_t dialogue = 0;
        std::string proc;
        uint32_t popup = 22;
        bool apres = false;             /* after the generated pages: the screen opens on those first */
    };
    std::map<std::string, std::vector<page_propre>> pages_propres;
    /* Fields of the generated screen also shown on a hand page, in a control of the page's own
       dialog: concept -> {dialog, item, attribute, header items of a list's columns}. */
    struct champ_propre {
        uint32_t dialogue = 0, item = 0;
        std::string attribut;
        std::vector<uint32_t> entetes;
        int ligne = 0;
    };
    std::map<std::string, std::vector<champ_propre>> champs_propres;
    /* Buttons of hand pages running a screen operation: concept -> {dialog, item, operation label,
       owned collection whose list's table it acts on (empty: the primary table)}. */
    struct action_propre {
        uint32_t dialogue = 0, item = 0;
        std::string operation, collection;
        int ligne = 0;
    };
    std::map<std::string, std::vector<action_propre>> actions_propres;
    /* The operation that stores a concept's screen (its Modify button and OK): concept -> operation label. */
    std::map<std::string, std::string> modifier;
    /* Display conversions of list columns: member concept -> attribute -> procedure (a link column
       so converted shows the procedure's text instead of the linked name). */
    std::map<std::string, std::map<std::string, std::string>> conversions;
    /* Character validators of generated text fields: concept -> attribute -> procedure (it takes
       precedence over the value type's). */
    std::map<std::string, std::map<std::string, std::string>> validations;
    /* Attributes with possible values shown as radio buttons, one per value, instead of a combo
       box: concept -> attributes. */
    std::map<std::string, std::vector<std::string>> choix;
    /* Links to one that every occurrence a concept's screen opens on holds, though the meta-model
       lets them be empty: concept -> links.  A hand page's field through one (`le_y.a`) is stored
       with the screen. */
    std::map<std::string, std::vector<std::string>> liens_tenus;
    /* Links to one typed as the name of the occurrence they lead to: concept -> links.  Their name
       field may be edited and emptied (on hand pages: the generated pages keep it read-only); the
       concept's store operation finds or creates the occurrence of that name and links it. */
    std::map<std::string, std::vector<std::string>> liens_par_nom;
    /* Screen tables named for the procedures that look them up: concept -> {name, concept shown,
       operation OK runs on it (empty: none), link of the shown concept to the source's concept and
       the source table (empty: the primary), whose occurrence it follows; without a link, a page
       procedure points it}. */
    struct table_nommee {
        std::string nom, comp, operation, lien, source;
        int ligne = 0;
    };
    std::map<std::string, std::vector<table_nommee>> tables_nommees;
    /* Multi-valued fields of hand pages: concept -> {dialog, field (`a`, `le_y.a` or `table.a`),
       procedure, parts in order {kind, item, named possible values}}.  A field on several pages
       lists the same parts on each. */
    struct multi_propre {
        struct part {
            int genre = 0;
            uint32_t item = 0;
            std::string valeurs;
        };
        uint32_t dialogue = 0;
        std::string champ, proc;
        std::vector<part> parts;
        int ligne = 0;
    };
    std::map<std::string, std::vector<multi_propre>> multis;
    /* Possible values of multi-value parts: name -> the string list labelling each value 0, 1 ... */
    std::map<std::string, std::vector<uint32_t>> valeurs;
    /* Lists that keep only the rows whose attribute equals the value a page procedure puts in the
       list's selection field: concept -> collection -> the members' attribute. */
    std::map<std::string, std::map<std::string, std::string>> filtres;
    /* Validators of the whole text of generated text fields, tested after the value type's:
       concept -> attribute -> procedure. */
    std::map<std::string, std::map<std::string, std::string>> validations_texte;
};

/* Reads the settings; `dossier` resolves the labels' path.  An empty text, or the fault. */
std::string eg_reglages_lire(const std::string& texte, const std::string& dossier, eg_reglages& r);

/* The entries of the string lists of a resource source: list -> entries. */
using eg_libelles = std::map<uint32_t, std::vector<std::string>>;
std::string eg_libelles_lire(const std::string& texte, eg_libelles& l);

/* What the generator writes. */
struct eg_sortie {
    std::string meta;       /* the screen records */
    std::string dialogues;  /* the page templates and their texts */
    uint32_t nb_ecrans = 0, nb_pages = 0;
};

/* Generates the default screens of the model's concepts.  An empty text, or the fault. */
std::string eg_generer(const mc_modele& m, const eg_reglages& r, const eg_libelles& l, eg_sortie& s);
