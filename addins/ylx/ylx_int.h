/*
** addins/ylx/ylx_int.h  --  what the files of the exchange-file export exp_ylx share
**
** One run reads the schema into plain records (every value already in the
** text form the file wants), derives the associations and their arcs, and
** writes the file from the records.
**
** Interface:  ylx_export, ylx_objet, ylx_symbole, ylx_attribut, ylx_arc,
**             ylx_domaine, ylx_type_base, g_ylx, ylx_listes_allouer,
**             ylx_modele_collecter, ylx_associations_creer, ylx_fichier_ecrire,
**             polyligne_point_milieu, ylx_libelle_placer, ylx_id_prendre
*/
#pragma once

#include "addins/common/appelant.h"
#include "platform/base/es.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct ylx_rect {
    int32_t x1, y1, x2, y2;
};
struct ylx_point {
    int32_t x, y;
};

struct ylx_symbole {
    std::string cle_objet;      /* the symbol's graphic object */
    std::string cle_graphique;  /* its graphic record */
    ylx_rect rect;
};

enum : int32_t { YLX_ENTITE = 1, YLX_ASSOCIATION = 2 };

struct ylx_objet {
    std::string cle;
    uint32_t id;
    std::string nom, nom_code, notice;
    std::vector<ylx_symbole> symboles;
    int32_t genre;
};

struct ylx_attribut {
    std::string cle_table, cle, nom, nom_code;
    uint32_t sequence;
    std::string cle_domaine, longueur, decimales, notice;
    int32_t dans_cp, dans_ca1, dans_ca2, nul_possible;
};

struct ylx_arc {
    ii connecteur;
    std::string cle, cle_table;
    uint32_t id_entite = 0, id_association = 0;
    std::string conn_nom, conn_nom_code, dir_nom, dir_nom_code, notice, conn_min, conn_max;
    std::string cle_go, cle_gr;             /* the arc's graphic object and record */
    std::string cle_symbole_entite;         /* the graphic object of the entity symbol at this end */
    std::string cle_go_association;
    ylx_point point{}, point2{};
    std::string cle_connectivite, cle_connectivite_gr;
    ylx_rect rect_connectivite{};
    std::string cle_libelle, cle_libelle_gr;
    ylx_rect rect_libelle{};
    int32_t dans_cp = 0, dans_ca1 = 0, dans_ca2 = 0;
};

struct ylx_domaine {
    ii domaine;
    std::string cle, cle_type_base, cle_projet, nom, nom_code, longueur, decimales;
    int32_t uniforme;
    std::string gabarit, notice;
};

struct ylx_type_base {
    ii type_base;
    std::string cle, cle_projet, nom, nom_code, longueur;
    int32_t uniforme;
    std::string gabarit, notice;
};

struct ylx_export {
    void* const* attributs = nullptr;
    void* const* composantes = nullptr;
    void* bibliotheque = nullptr;
    contexte_module* ctx = nullptr;
    addin_appelant* appelant = nullptr;
    bd_base* base = nullptr;
    es_flux flux{};
    std::vector<ylx_objet> objets;
    std::vector<ylx_attribut> attributs_;
    std::vector<ylx_arc> arcs;
    std::vector<ylx_domaine> domaines;
    std::vector<ylx_type_base> types_base;
    struct {
        std::string cle, nom, nom_code, responsable, organisation, notice;
    } projet;
    struct {
        std::string cle, cle_projet, nom, version, nom_code, responsable, createur, notice;
    } modele;
    uint32_t compteur = 0;
};
extern ylx_export g_ylx;

uint32_t ylx_id_prendre();
void ylx_listes_allouer(ylx_export* x);
void ylx_modele_collecter(ylx_export* x);
void ylx_associations_creer(ylx_export* x);
void ylx_fichier_ecrire(ylx_export* x);
/* The point at half the length of a polyline; `segment` (when given) gets the index of its segment. */
ylx_point polyligne_point_milieu(const ylx_point* points, size_t nombre, size_t* segment = nullptr);
/* The label box of a connector symbol: 2000 x 1500 around the middle of its line. */
ylx_point ylx_libelle_placer(const ii& symbole, ylx_rect* rect);
