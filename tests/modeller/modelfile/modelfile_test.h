/*
** What the model-file tests share: a model made as a user makes one (File >
** New, then tables with their columns), its save and load through the
** program's own services, and the bytes of files.  Everything runs inside a
** real run of qor (qor_test.h).
*/
#pragma once

#include "../shell/qor_test.h"

#include "modeller/modelfile/coll.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/voisins.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace essai {

inline const meta_attr* attr(const char* c, const char* a) { return mf::attr(c, a); }

inline void texte_poser(bd_base* b, const ii& o, const char* c, const char* a, const std::string& t)
{
    bd_valeur v{};
    v.type = attr(c, a)->pmtype;
    if (from_str(b->ctx, bd_val(&v), v.type, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(b, &o, attr(c, a), &v);
}

inline std::string texte(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL)) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) t = static_cast<const char*>(mm_ptr(b->ctx, h));
    } else {
        t = "<null>";
    }
    bd_mem_incr_decr(b->ctx, &v, 0);
    return t;
}

/* Any value as the program shows it (the current database's occurrence). */
inline std::string valeur_texte(const ii& o, const char* c, const char* a)
{
    char t[256] = {};
    attr_valeur_texte(t, sizeof t, reinterpret_cast<const bd_valeur*>(&o), attr(c, a), 0);
    return t;
}

inline void entier_poser(bd_base* b, const ii& o, const char* c, const char* a, uint32_t n)
{
    bd_valeur v{};
    v.type = attr(c, a)->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    bdut_modifier(b, &o, attr(c, a), &v);
}

inline void lier(bd_base* b, const ii& o, const char* c, const char* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(attr(c, a), &cible);
    bdut_modifier(b, &o, attr(c, a), &v);
}

inline ii suivre(bd_base* b, const ii& o, const char* c, const char* lien)
{
    ii x{};
    bdut_join(b, &o, attr(c, lien), &x);
    return x;
}

/* A model of the work database: its project, root schema and representation. */
struct modele {
    bd_base* base = nullptr;
    ii projet{}, schema{}, represent{};
    /* The diagram File > New gave the root schema, until a test takes it
    ** as the first diagram it adds (diagramme_ajouter). */
    mutable ii diagramme_neuf{};
};

/* The last project of the database and its first root schema. */
inline modele dernier(bd_base* b)
{
    modele m;
    m.base = b;
    bd_get_ii_projet(b, bd_get_nb_projet(b) - 1, &m.projet);
    bd_get_ii_modele(b, &m.projet, 0, &m.schema);
    m.represent = suivre(b, m.schema, "repres_velq", "le_represent");
    ii_enum e;
    ii d{};
    ii_enum_debut(b, &e, 0, &m.schema, attr("repres_velq", "les_diagramme"), &d);
    if (ii_enum_suivant(&e)) m.diagramme_neuf = d;
    ii_enum_fin(&e);
    return m;
}

/* The program starts on a new model, as File > New makes one; these tests
** make their own, so the run's first model is closed (and the work
** database with it) before the body runs. */
inline void modele_depart_fermer()
{
    bd_base* b = mf::base_travail_si();
    while (b && bd_get_nb_projet(b) > 0) {
        ii projet{}, schema{};
        bd_get_ii_projet(b, 0, &projet);
        if (bd_get_nb_modele(b, &projet) == 0) break;
        bd_get_ii_modele(b, &projet, 0, &schema);
        data_base_switch(b);
        modele_fermer_base(&schema);
        b = mf::base_travail_si();
    }
}

/* A run of the program whose body starts with no model open. */
inline qor_run lancer(std::function<void()> corps, std::vector<std::string> arguments = {}, bool leve = false)
{
    return qor_lancer(std::move(arguments), [&] {
        modele_depart_fermer();
        corps();
    }, "fen_boucle", leve);
}

/* File > New, then `nb_tables` tables of `nb_colonnes` columns each
** ("T1".."Tn", columns "C1"..), in one transaction. */
inline modele modele_creer(int nb_tables, int nb_colonnes, const char* prefixe = "T")
{
    EXPECT_EQ(modele_nouveau(nullptr, 1), 1);
    bd_base* b = base_courante();
    modele m = dernier(b);
    bd_log_garde t(b, "tables");
    ii user{};
    bdut_add(b, &user, mf::comp("user"));
    lier(b, user, "user", "le_projet", m.projet);
    texte_poser(b, user, "user", "nom", "OWNER");
    for (int i = 1; i <= nb_tables; ++i) {
        ii table{};
        bdut_add(b, &table, mf::comp("table"));
        lier(b, table, "table", "le_repres_velq", m.schema);
        lier(b, table, "table", "le_user", user);
        texte_poser(b, table, "table", "nom", prefixe + std::to_string(i));
        for (int k = 1; k <= nb_colonnes; ++k) {
            ii col{};
            bdut_add(b, &col, mf::comp("colonne"));
            lier(b, col, "colonne", "le_repres_velq", m.schema);
            lier(b, col, "colonne", "le_table", table);
            texte_poser(b, col, "colonne", "nom", "C" + std::to_string(k));
            entier_poser(b, col, "colonne", "sequence", uint32_t(10 * k));
        }
    }
    t.fin();
    bd_log_reset(b);
    return m;
}

/* The names of a schema's tables, sorted, each with its columns: "T1(C1,C2)". */
inline std::vector<std::string> tables(bd_base* b, const ii& schema)
{
    std::vector<std::string> r;
    ii t{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &schema, attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) {
        std::vector<std::string> cols;
        ii c{};
        ii_enum ec;
        ii_enum_debut(b, &ec, 0, &t, attr("table", "les_colonne"), &c);
        while (ii_enum_suivant(&ec)) cols.push_back(texte(b, c, "colonne", "nom"));
        ii_enum_fin(&ec);
        std::sort(cols.begin(), cols.end());
        std::string s = texte(b, t, "table", "nom") + "(";
        for (size_t i = 0; i < cols.size(); ++i) s += (i ? "," : "") + cols[i];
        r.push_back(s + ")");
    }
    ii_enum_fin(&e);
    std::sort(r.begin(), r.end());
    return r;
}

/* Saves the model as File > Save would, with its Open password when it has one. */
inline int sauver(const modele& m, const char* nom, uint32_t liste = versions_modele[0])
{
    data_base_switch(m.base);
    modele_fic_contexte c{};
    modele_fic_contexte_init(&c, &m.projet, &m.schema);
    bd_valeur mdp{};
    bdut_consulter(m.base, &m.schema, attr("repres_velq", "mot_passe_lec"), &mdp);
    int r = modele_sauver_fic(nom, liste, &appl_ecrire, (mdp.flags & BD_VAL_NUL) ? nullptr : &mdp, &c);
    bd_mem_incr_decr(m.base->ctx, &mdp, 0);
    return r;
}

/* Loads into the work database as File > Open would. */
inline bd_base* charger(const char* nom, modele_fic_contexte* c = nullptr, int mode = BASE_TRAVAIL)
{
    return modele_charger(nom, nullptr, mode, versions_modele, 0, &appl_lire, nullptr, c);
}

inline std::string lire_fichier(const std::string& nom)
{
    std::ifstream f(nom, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void ecrire_fichier(const std::string& nom, const std::string& octets)
{
    std::ofstream f(nom, std::ios::binary | std::ios::trunc);
    f.write(octets.data(), std::streamsize(octets.size()));
}

inline uint32_t le32(const std::string& s, size_t p)
{
    return uint32_t(uint8_t(s[p])) | uint32_t(uint8_t(s[p + 1])) << 8 | uint32_t(uint8_t(s[p + 2])) << 16 |
           uint32_t(uint8_t(s[p + 3])) << 24;
}

inline void poser_le32(std::string& s, size_t p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[p + size_t(i)] = char(uint8_t(v >> (8 * i)));
}

/* The sections of a file as the framing lays them: tag, position of the
** end field, end. */
struct section {
    std::string tag;
    size_t debut = 0, champ = 0;
    uint32_t fin = 0;
};
inline std::vector<section> sections(const std::string& f)
{
    std::vector<section> v;
    size_t p = 0;
    while (p < f.size()) {
        size_t nl = f.find('\n', p);
        if (nl == std::string::npos || nl + 5 > f.size()) break;
        section s{f.substr(p, nl - p), p, nl + 1, le32(f, nl + 1)};
        v.push_back(s);
        if (s.fin <= p || s.fin > f.size()) break;
        p = s.fin;
    }
    return v;
}

/* Texts of the alerts shown since the journal was last cleared. */
inline std::vector<std::string> alertes()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

}  // namespace essai
