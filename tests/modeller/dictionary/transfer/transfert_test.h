/*
** What the transfer tests share: parameters that carry only the concepts
** and descriptors a case names, a small model (tables with their columns),
** the export of a model into a file and the import of a file into another
** model, with the Transfer Log kept in memory.
*/
#pragma once

#include "../../modelfile/modelfile_test.h"

#include "modeller/dictionary/transfer/transfert.h"

#include "platform/base/es.h"
#include "platform/base/fic.h"

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace essai {

inline const meta_comp* comp_de(const char* nom) { return mf::comp(nom); }

/* The defaults, with only the concepts given transferred, each with only
** the descriptors given (all of them for an empty list). */
inline transfert_params params_pour(std::initializer_list<std::pair<const char*, std::vector<const char*>>> contenu)
{
    transfert_params p;
    transfert_params_defauts(&p);
    transfert_concepts_defauts(&p);
    for (transfert_concept& c : p.concepts) {
        c.transfere = 0;
        for (const auto& [nom, descripteurs] : contenu) {
            if (c.comp != comp_de(nom)) continue;
            c.transfere = 1;
            for (transfert_descripteur& d : c.descripteurs) {
                if (descripteurs.empty()) continue;
                d.transfere = 0;
                for (const char* a : descripteurs)
                    if (d.attr == attr(nom, a)) d.transfere = 1;
            }
        }
    }
    return p;
}

inline transfert_concept* entree(transfert_params& p, const char* nom)
{
    for (transfert_concept& c : p.concepts)
        if (c.comp == comp_de(nom)) return &c;
    return nullptr;
}

inline transfert_descripteur* descripteur(transfert_params& p, const char* comp, const char* nom)
{
    transfert_concept* c = entree(p, comp);
    if (!c) return nullptr;
    for (transfert_descripteur& d : c->descripteurs)
        if (d.attr == attr(comp, nom)) return &d;
    return nullptr;
}

/* Writes the model's data file under `nom`, every target system's data types and domains. */
inline void exporter(transfert_params& p, const modele& m, const char* nom)
{
    p.schema = p.schema_fenetre = m.schema;
    p.projet = m.projet;
    p.diagramme = ii{};
    transfert_abandon = 0;
    transfert_annule = 0;
    transfert_sgbd_choisi = ii{II_NUL, nullptr, 0, 0};
    data_base_switch(m.base);
    transfert_concepts_ecrire(&p, nom);
}

/* Reads a data file into the model; the import's answer and the Transfer Log. */
inline std::pair<int, std::string> importer(transfert_params& p, const modele& m, const char* nom)
{
    es_flux journal{};
    es_ouvrir2(qor_ctx(), nullptr, &journal, ES_MEMOIRE, 0, nullptr, nullptr);
    int r = transfert_importer_fichier(&p, m.base, &m.schema, nom, &journal);
    std::string texte = es_get_texte(&journal);
    es_abandonner(qor_ctx(), &journal);
    return {r, texte};
}

inline std::string fixture(const char* nom)
{
    const char* d = std::getenv("QOR_TEST_FIXTURES");
    return std::string(d ? d : "tests/fixtures") + "/transfert/" + nom;
}

inline size_t nb_occurrences(bd_base* b, const ii& proprietaire, const char* comp, const char* lien)
{
    size_t n = 0;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &proprietaire, attr(comp, lien), &x);
    while (ii_enum_suivant(&e)) ++n;
    ii_enum_fin(&e);
    return n;
}

}  // namespace essai
