/*
** What the table box tests share: a diagram of a new model, its window
** record held, tables with columns, keys, a domain and a type, and the
** texts a paint of the window drew.
*/
#pragma once

#include "../diagram/graphics/graphiques_test.h"

#include "modeller/relational/boite.h"
#include "modeller/relational/edition.h"
#include "modeller/relational/presentation/presentation.h"
#include "modeller/relational/relationnel.h"

#include <memory>
#include <string>
#include <vector>

namespace essai {

/* A diagram of a new model (shown or not), its record held. */
struct scene_boites {
    modele m;
    bd_base* b = nullptr;
    ii d{};
    fen_repres* f = nullptr;
    std::unique_ptr<fen_repres_garde> garde;
    int nb_connecteurs = 0;

    explicit scene_boites(int montre = 1)
    {
        m = modele_creer(0, 0);
        b = m.base;
        d = diagramme_ajouter(b, m, montre);
        garde = std::make_unique<fen_repres_garde>(fen_repres_get(&d));
        f = garde->get();
    }

    ii ajouter(const char* c)
    {
        ii x{};
        bdut_add(b, &x, mf::comp(c));
        if (bd_pmattr_from_nom_tf(qor_ctx(), mf::comp(c), "le_repres_velq", bd_tool_filter(qor_ctx())))
            lier(b, x, c, "le_repres_velq", m.schema);
        return x;
    }

    /* A table and its columns (named, sequenced), in the caller's transaction. */
    ii table(const char* nom, std::vector<std::string> colonnes, std::vector<ii>* cols = nullptr)
    {
        ii t = ajouter("table");
        texte_poser(b, t, "table", "nom", nom);
        uint32_t sequence = 0;
        for (const std::string& n : colonnes) {
            ii c = ajouter("colonne");
            lier(b, c, "colonne", "le_table", t);
            texte_poser(b, c, "colonne", "nom", n);
            entier_poser(b, c, "colonne", "sequence", sequence += 10);
            if (cols) cols->push_back(c);
        }
        return t;
    }

    /* A key of the table over its members, in the caller's transaction. */
    ii cle(const ii& t, uint32_t categorie, uint32_t numero, std::vector<ii> membres, const ii* direction = nullptr)
    {
        ii k = ajouter("combinaison");
        lier(b, k, "combinaison", "le_table", t);
        entier_poser(b, k, "combinaison", "categorie", categorie);
        entier_poser(b, k, "combinaison", "no_cle", numero);
        if (direction) lier(b, k, "combinaison", "le_direction", *direction);
        uint32_t sequence = 0;
        for (const ii& col : membres) {
            ii x = ajouter("comb_coln");
            lier(b, x, "comb_coln", "le_combinaison", k);
            lier(b, x, "comb_coln", "le_colonne", col);
            entier_poser(b, x, "comb_coln", "sequence", sequence += 10);
        }
        return k;
    }

    /* The connector from `enfant` to `parent`: the child's direction gets `numero`. */
    ii relier(const ii& enfant, const ii& parent, uint32_t numero)
    {
        const std::string nom = "R" + std::to_string(++nb_connecteurs);
        ii connecteur = ajouter("connecteur");
        texte_poser(b, connecteur, "connecteur", "nom", nom);
        ii aller = ajouter("direction"), retour = ajouter("direction");
        texte_poser(b, aller, "direction", "nom", nom + "A");
        texte_poser(b, retour, "direction", "nom", nom + "B");
        lier(b, aller, "direction", "le_connecteur", connecteur);
        lier(b, aller, "direction", "le_table", enfant);
        lier(b, aller, "direction", "le_table_etran", parent);
        lier(b, retour, "direction", "le_connecteur", connecteur);
        lier(b, retour, "direction", "le_table", parent);
        lier(b, retour, "direction", "le_table_etran", enfant);
        lier(b, aller, "direction", "le_direction_src", retour);
        lier(b, retour, "direction", "le_direction_src", aller);
        entier_poser(b, aller, "direction", "numero", numero);
        return aller;
    }

    /* A new box of the table over `r`, through the box's own creator. */
    ii boite(const ii& t, const rect& r)
    {
        ii x{};
        repres_creer(&t, f, nullptr, &r, &x);
        return x;
    }

    ii graphique(const ii& boite) { return suivre(b, boite, "rg_table", "le_rep_graphique"); }
    rect surf_de(const ii& boite) { return surf(b, graphique(boite)); }

    void reglage(const char* nom, uint32_t valeur)
    {
        bd_log_garde t(b, "option");
        entier_poser(b, d, "diagramme", nom, valeur);
        t.fin();
    }

    /* Every text the window's next full paint draws, in order. */
    std::vector<std::string> textes()
    {
        /* A paint of the whole window starts the recording again. */
        fen_invalide(f->fenetre);
        fen_peindre(f->fenetre);
        std::vector<std::string> v;
        for (const primitive& p : gui_enregistrement(f->fenetre)) {
            if (p.genre != PRIM_TEXTE || p.pts.empty()) continue;
            /* A text whose baseline the clipping cuts away is not seen. */
            if (p.a_clip && (p.pts[0].y < p.clip1.y || p.pts[0].y > p.clip2.y + p.taille_px)) continue;
            v.push_back(p.texte);
        }
        return v;
    }
};

inline bool contient(const std::vector<std::string>& textes, const std::string& t)
{
    for (const std::string& x : textes)
        if (x.find(t) != std::string::npos) return true;
    return false;
}

inline int32_t largeur(const rect& r) { return r.x2 - r.x1; }
inline int32_t hauteur(const rect& r) { return r.y2 - r.y1; }

}  // namespace essai
