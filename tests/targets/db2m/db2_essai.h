/*
** What the DB2 library's tests share: the target systems folder with the
** library and its files, and the physical objects of a small model
** (storage groups, databases, tablespaces and their partitions, a table's
** tablespace, index partitions, synonyms), each added in a named
** transaction like the rest of essai::modele.
*/
#pragma once

#include "tests/modeller/targethost/modele_cible.h"

namespace db2 {

inline void dossier()
{
    essai::dossier_cibles();
    essai::fs::path bin = essai::fs::path(QOR_BIN_DIR) / "target_s";
    for (const char* f : {"qor_db2m.so", "db2.tpl", "db2v21.typ", "db2v3.typ", "db2v4.typ", "db2v5.typ", "db2v6.typ", "db2v7.typ"})
        essai::fs::copy_file(bin / f, essai::fs::path("app/target_s") / f, essai::fs::copy_options::overwrite_existing);
    cibles_dossier_poser("app");
}

inline ii objet(essai::modele& m, const char* c, const char* nom)
{
    ii o{};
    m.transaction(c, [&] {
        o = m.ajouter(c, &m.schema);
        essai::lien(m.b, o, c, "le_repres_velq", m.schema);
        m.nommer(o, c, nom);
    });
    return o;
}

inline ii stogroup(essai::modele& m, const char* nom) { return objet(m, "stogroup", nom); }

inline ii base(essai::modele& m, const char* nom, const ii* groupe = nullptr)
{
    ii b = objet(m, "database", nom);
    if (groupe) m.transaction("database", [&] { essai::lien(m.b, b, "database", "le_stogroup", *groupe); });
    return b;
}

inline ii tablespace(essai::modele& m, const char* nom, const ii& base, const ii* groupe = nullptr)
{
    ii t = objet(m, "tablespace", nom);
    m.transaction("tablespace", [&] {
        essai::lien(m.b, t, "tablespace", "le_database", base);
        if (groupe) essai::lien(m.b, t, "tablespace", "le_stogroup", *groupe);
    });
    return t;
}

/* The table placed in the tablespace. */
inline void placer(essai::modele& m, const ii& table, const ii& tablespace)
{
    m.transaction("placement", [&] {
        ii l = m.ajouter("tab_tabspace", &m.schema);
        essai::lien(m.b, l, "tab_tabspace", "le_repres_velq", m.schema);
        essai::lien(m.b, l, "tab_tabspace", "le_table", table);
        essai::lien(m.b, l, "tab_tabspace", "le_tablespace", tablespace);
    });
}

/* A partition of a tablespace (choix 0) or an index (choix 1). */
inline ii partition(essai::modele& m, const char* nom, const ii& conteneur, bool index, const char* valeurs, int32_t numero)
{
    ii p = objet(m, "part", nom);
    m.transaction("partition", [&] {
        essai::lien(m.b, p, "part", index ? "le_index" : "le_tablespace", conteneur);
        essai::entier(m.b, p, "part", "choix", index ? 1 : 0);
        if (valeurs) essai::texte(m.b, p, "part", "valeurs", valeurs);
        if (numero >= 0) essai::entier(m.b, p, "part", "part_num", uint32_t(numero));
    });
    return p;
}

/* The occurrence named `nom` among those `lien` reaches from `o`, a null ii when none. */
inline ii trouver(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce, const std::string& nom)
{
    ii r{}, x{};
    r.flags = II_NUL;
    ii_enum e;
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, lien), &x);
    while (ii_enum_suivant(&e))
        if (essai::lire(b, x, ce, "nom") == nom) r = x;
    ii_enum_fin(&e);
    return r;
}

inline std::string nom_lie(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    ii x{};
    if (ii_est_nul(&o) || !bdut_join(b, &o, essai::attr(c, lien), &x) || ii_est_nul(&x)) return "<none>";
    return essai::lire(b, x, ce, "nom");
}

}  // namespace db2
