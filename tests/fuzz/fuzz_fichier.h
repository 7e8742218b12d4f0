/*
** tests/fuzz/fuzz_fichier.h  --  the working files of a fuzz target, gone when its process ends
**
** A target that hands each input to the program through a file writes it
** under a name of its own process, so that two runs in one folder never
** share one; libFuzzer ends the process with exit(), whose handlers then
** remove what the run left.
**
** Interface:  fichier_de_travail, fichiers_de_travail
*/
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

/* The names given so far; never destroyed, as the exit handler reads it
** after the static destructors may have run. */
inline std::vector<std::string>& fichiers_de_travail()
{
    static auto* noms = new std::vector<std::string>;
    return *noms;
}

/* "<prefixe>_<pid><suffixe>" in the working folder, a file or a folder,
** removed (with what it holds) when the process exits. */
inline std::string fichier_de_travail(const std::string& prefixe, const std::string& suffixe)
{
    static const bool inscrit = (std::atexit([] {
                                     std::error_code ignore;
                                     for (const std::string& n : fichiers_de_travail()) std::filesystem::remove_all(n, ignore);
                                 }),
                                 true);
    (void)inscrit;
    std::string nom = prefixe + "_" + std::to_string(getpid()) + suffixe;
    fichiers_de_travail().push_back(nom);
    return nom;
}
