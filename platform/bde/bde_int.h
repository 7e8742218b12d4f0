/*
** platform/bde/bde_int.h  --  what the engine's files share
*/
#pragma once

#include "platform/bde/bde.h"

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

struct bde_section {
    std::string genre, nom;
    std::vector<std::pair<std::string, std::string>> valeurs;
};
struct bde_config {
    std::vector<bde_section> sections;
};

bool bde_egal_sans_casse(const std::string& a, const std::string& b);
std::string bde_parametre(const bde_section& s, const std::string& cle);
bde_config bde_config_analyser(const std::string& texte);
bde_config bde_config_lire();
std::string bde_chemin_de(const std::string& genre, const std::string& nom);

/* An open SQLite database, closed with its owner. */
struct bde_sqlite {
    sqlite3* db = nullptr;
    explicit bde_sqlite(const std::string& chemin, bool creer = true);
    ~bde_sqlite();
    bde_sqlite(const bde_sqlite&) = delete;
    bde_sqlite& operator=(const bde_sqlite&) = delete;
    void executer(const std::string& sql);
    [[noreturn]] void echec(const std::string& quoi);
};

/* One prepared statement, finalised with its owner. */
struct bde_requete {
    bde_sqlite& base;
    sqlite3_stmt* st = nullptr;
    bde_requete(bde_sqlite& b, const std::string& sql);
    ~bde_requete();
    bde_requete(const bde_requete&) = delete;
    bde_requete& operator=(const bde_requete&) = delete;
    bde_requete& lier(int i, const std::string& t);
    bde_requete& lier(int i, int64_t n);
    /* True while a row comes; raises on an error. */
    bool pas();
    std::string texte(int col);
    int64_t entier(int col);
    void executer() { while (pas()) {} }
};

/* A name made safe as an SQL identifier: quoted, inner quotes doubled. */
std::string bde_identifiant(const std::string& nom);

struct bde_base {
    std::string alias, type, chemin;
    bool local = true;
};
