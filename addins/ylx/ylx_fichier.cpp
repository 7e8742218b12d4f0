/*
** addins/ylx/ylx_fichier.cpp  --  writing the exchange file from the collected records
**
** Seventeen sections in a fixed order, records separated by line breaks,
** fields by TAB, free texts between STX and ETX, each of the first sixteen
** sections closed by one FS byte.
*/
#include "addins/ylx/ylx_int.h"

#include <string>

namespace {

// Writes the collected records to the open stream in the fixed order of the sections, through a
// small writer that places the separators. The lists are walked several times, because one object
// or arc gives records in several sections that refer to each other by key or number. Numbers are
// still being taken while writing, from the same counter as in the earlier steps, so this must
// come last and `x` must be g_ylx.
const char TAB = '\t', STX = '\x02', ETX = '\x03', FS = '\x1c';

// `premier` is the only state between calls: it is true at the start of a section, so the line
// break goes before a record and the last one is followed directly by FS.
struct ecrivain {
    ylx_export* x;
    bool premier = true;

    /* One record: the fields joined by TAB, a line break before all but a section's first. */
    void ligne(const std::vector<std::string>& champs)
    {
        std::string t;
        for (size_t i = 0; i < champs.size(); ++i) {
            if (i) t += TAB;
            t += champs[i];
        }
        if (!premier) es_ecrire_fmt(x->ctx, &x->flux, "$n");
        premier = false;
        es_ecrire(x->ctx, &x->flux, t.data(), t.size());
    }
    // With no record before it, this leaves a lone FS, so an empty section still holds its place
    // in the order.
    void fin_section()
    {
        es_ecrire(x->ctx, &x->flux, &FS, 1);
        premier = true;
    }
};

std::string n(uint32_t v) { return std::to_string(v); }
// An empty text still gives the two marks, STX and ETX, with nothing between.
std::string libre(const std::string& t) { return std::string(1, STX) + t + ETX; }
std::string drapeau(int32_t v) { return v ? "O" : "N"; }

/* A diagram coordinate (0.01 mm) in the file's units: 1 cm is 30. */
std::string coord(int32_t v) { return std::to_string(int64_t(double(v) * 30 * 0.001 + 0.5)); }

// The order is y2, y1, x1, x2: corners (1000,2000) and (3000,4000) give 120, 60, 30, 90.
std::vector<std::string> rect_yyxx(const ylx_rect& r) { return {coord(r.y2), coord(r.y1), coord(r.x1), coord(r.x2)}; }

}  // namespace

void ylx_fichier_ecrire(ylx_export* x)
{
    ecrivain w{x};
    // One number for the whole file: it ends the records of the first twelve sections and opens
    // the single record of the last.
    const std::string m = n(ylx_id_prendre());
    for (const ylx_objet& o : x->objets)
        w.ligne({o.cle, o.nom, o.nom_code, o.genre == YLX_ENTITE ? "ENTITE" : "ASSOCIATION", libre(o.notice),
                 o.genre == YLX_ENTITE ? "O" : "N", m});
    w.fin_section();
    // Two passes over the same list give two sections, entities then associations; each is closed
    // even when it has no record.
    for (int genre : {YLX_ENTITE, YLX_ASSOCIATION}) {
        for (const ylx_objet& o : x->objets)
            if (o.genre == genre) w.ligne({n(o.id), o.cle, m});
        w.fin_section();
    }
    for (const ylx_attribut& a : x->attributs_)
        w.ligne({a.cle, a.nom, a.nom_code, a.cle_table, n(a.sequence), a.cle_domaine, a.longueur, a.decimales,
                 drapeau(a.dans_cp), drapeau(a.dans_ca1), drapeau(a.dans_ca2), drapeau(a.nul_possible),
                 libre(a.notice), m});
    w.fin_section();
    for (const ylx_arc& a : x->arcs)
        w.ligne({a.cle, a.dir_nom, a.dir_nom_code, n(a.id_entite), n(a.id_association), a.conn_min, a.conn_max,
                 drapeau(a.dans_cp), drapeau(a.dans_ca1), drapeau(a.dans_ca2), m});
    w.fin_section();
    const uint32_t d = ylx_id_prendre();
    w.ligne({n(d), n(d + 1), m});
    // Takes the number already written as d + 1, so that no later record gets it again.
    ylx_id_prendre();
    w.fin_section();
    // Increments before use, unlike ylx_id_prendre: with d = 1000040 the counter stands at 1000042
    // here and the first graphic record gets 1000043.
    auto graphique = [&](const std::string& cle, const char* genre, const ylx_rect& r) {
        ++x->compteur;
        std::vector<std::string> c = {cle, n(x->compteur), n(d), genre};
        for (const std::string& v : rect_yyxx(r)) c.push_back(v);
        c.push_back(m);
        w.ligne(c);
    };
    for (const ylx_objet& o : x->objets)
        for (const ylx_symbole& s : o.symboles)
            graphique(s.cle_graphique, o.genre == YLX_ENTITE ? "RG_ENTITE" : "RG_ASSOCIATION", s.rect);
    for (const ylx_arc& a : x->arcs) {
        // An arc's box is reduced to a point, both corners being the same.
        ylx_rect p{a.point.x, a.point.y, a.point.x, a.point.y};
        graphique(a.cle_gr, "RG_ARC", p);
        graphique(a.cle_connectivite_gr, "RG_CONNECTIVITE", a.rect_connectivite);
        graphique(a.cle_libelle_gr, "RG_LIBELLE", a.rect_libelle);
    }
    w.fin_section();
    for (int genre : {YLX_ENTITE, YLX_ASSOCIATION}) {
        for (const ylx_objet& o : x->objets)
            if (o.genre == genre)
                for (const ylx_symbole& s : o.symboles) w.ligne({s.cle_objet, s.cle_graphique, n(o.id), m});
        w.fin_section();
    }
    for (const ylx_arc& a : x->arcs) {
        std::string pos = coord(a.point.x) + " " + coord(a.point.y) + " " + coord(a.point2.x) + " " + coord(a.point2.y);
        // The positions are cut at 29 characters before the closing space: "30 60 30 60" passes
        // whole, but four numbers of seven digits make 31 and lose the last two.
        w.ligne({a.cle_go, a.cle_gr, a.cle, a.cle_symbole_entite, a.cle_go_association,
                 std::string(1, STX) + pos.substr(0, 29) + " " + ETX + " AS", m});
    }
    w.fin_section();
    for (const ylx_arc& a : x->arcs) w.ligne({a.cle_connectivite, a.cle_connectivite_gr, a.cle, m});
    w.fin_section();
    for (const ylx_arc& a : x->arcs) w.ligne({a.cle_libelle, a.cle_libelle_gr, a.cle, m});
    w.fin_section();
    for (const ylx_domaine& dm : x->domaines)
        w.ligne({dm.cle, dm.nom, dm.cle_projet, dm.cle_type_base, dm.nom_code, dm.longueur, dm.decimales, dm.gabarit,
                 drapeau(dm.uniforme), libre(dm.notice)});
    w.fin_section();
    for (const ylx_type_base& b : x->types_base)
        w.ligne({b.cle, b.nom, b.cle_projet, b.nom_code, b.longueur, b.gabarit, drapeau(b.uniforme), libre(b.notice)});
    w.fin_section();
    w.ligne({x->projet.cle, x->projet.nom, x->projet.nom_code, x->projet.organisation, x->projet.responsable,
             libre(x->projet.notice)});
    w.fin_section();
    w.ligne({x->modele.cle, x->modele.nom, x->modele.version, x->modele.cle_projet, x->modele.nom_code,
             x->modele.responsable, x->modele.createur, libre(x->modele.notice)});
    w.fin_section();
    // No closing FS after this record: the last section ends with the file.
    w.ligne({m, x->modele.cle, x->projet.cle, "P"});
}
