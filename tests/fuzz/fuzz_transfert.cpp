/*
** libFuzzer target: the readers of the text transfer, inside the program.
** Each input is imported as a data file into one model (tables, columns and
** their owner, keys and links, default separators), then again with fixed
** lengths, prefixes and footers, then as project, schema and graphic records
** (a table's box, a line and its points, their representations); an import
** that commits is undone so that every input meets the same model.  The
** same bytes are then read as a transfer parameters file behind a valid
** version section; a record that reads is written and read again, and must
** write the same bytes.  Any input must be imported or refused, never crash,
** loop or leave a transaction open.
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/modelfile/fichier_modele.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_programme.h"
#include "tests/fuzz/fuzz_verifier.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/gui_script.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

contexte_module* ctx() { return qor_ctx(); }
const meta_comp* C(const char* c) { return bd_pmcomp_from_nom_tf(ctx(), c, BD_FILTRE_TOUS); }
const meta_attr* A(const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx(), C(c), a, BD_FILTRE_TOUS); }

std::string lire_tout(const std::string& nom)
{
    std::string s;
    if (std::FILE* f = std::fopen(nom.c_str(), "rb")) {
        char t[4096];
        size_t n;
        while ((n = std::fread(t, 1, sizeof t, f)) > 0) s.append(t, n);
        std::fclose(f);
    }
    return s;
}

void ecrire_tout(const std::string& nom, const std::string& o)
{
    if (std::FILE* f = std::fopen(nom.c_str(), "wb")) {
        std::fwrite(o.data(), 1, o.size(), f);
        std::fclose(f);
    }
}

struct etat {
    bd_base* base = nullptr;
    ii projet{}, schema{};
    transfert_params delimite, fixe, dessin;
    std::string donnees, params, params_bis, entete;
};

using contenu_t = std::vector<std::pair<const char*, std::vector<const char*>>>;

/* The default separators, with only the concepts and descriptors given transferred. */
transfert_params params(const contenu_t& contenu)
{
    transfert_params p;
    transfert_params_defauts(&p);
    transfert_concepts_defauts(&p);
    for (transfert_concept& c : p.concepts) {
        c.transfere = 0;
        for (const auto& [nom, attrs] : contenu) {
            if (c.comp != C(nom)) continue;
            c.transfere = 1;
            for (transfert_descripteur& d : c.descripteurs) {
                d.transfere = 0;
                for (const char* a : attrs) d.transfere |= d.attr == A(nom, a) ? 1 : 0;
            }
        }
    }
    return p;
}

/* Tables, columns and their owner. */
transfert_params params_tables()
{
    return params({
        {"user", {"cle", "nom", "cle_projet"}},
        {"table", {"cle", "nom", "cle_repres_velq", "cle_user", "notice"}},
        {"colonne", {"cle", "nom", "cle_table", "cle_repres_velq", "sequence"}},
    });
}

/* The project and schema records, which write into the current ones, and
** graphic records: a table's box and a line with their representations in
** a diagram, a point list, a rectangle, a domain-valued role and the links
** between them. */
transfert_params params_dessin()
{
    return params({
        {"projet", {"cle", "nom", "notice"}},
        {"repres_velq", {"cle", "nom", "cle_projet"}},
        {"user", {"cle", "nom", "cle_projet"}},
        {"table", {"cle", "nom", "cle_repres_velq", "cle_user"}},
        {"diagramme", {"cle", "cle_repres_velq"}},
        {"rg_table", {"cle", "cle_repres_velq", "cle_table", "cle_rep_graphique", "no_duplicata"}},
        {"rep_graphique", {"cle", "cle_repres_velq", "cle_diagramme", "cle_role", "type_role", "est_pointille", "surf"}},
        {"ligne", {"cle", "cle_repres_velq", "numero"}},
        {"rg_ligne", {"cle", "cle_repres_velq", "cle_rep_graphique", "cle_ligne", "les_points"}},
    });
}

void importer(etat& e, transfert_params& p)
{
    es_flux journal{};
    es_ouvrir2(ctx(), nullptr, &journal, ES_MEMOIRE, 0, nullptr, nullptr);
    int r = 0;
    try {
        erreur_cadre cadre(ctx());
        r = transfert_importer_fichier(&p, e.base, &e.schema, e.donnees.c_str(), &journal);
    } catch (const erreur_qor&) {
        r = 0;
    }
    es_abandonner(ctx(), &journal);
    verifier(e.base->trans_etat == BD_ETAT_AUCUNE || e.base->trans_etat == BD_ETAT_MOTEUR);
    if (r == 1) bd_log_undo(e.base);
}

/* 1 when the bytes read as a parameters file. */
int params_lire(const std::string& nom, transfert_params* q)
{
    fichier* f = fic_ouvrir_nom(ctx(), nom.c_str(), FIC_LIRE);
    struct fermer {
        fichier* f;
        ~fermer() { fic_abandonner(ctx(), f); }
    } garde{f};
    version_rec fic{};
    int index = -1;
    if (!section_lire(f, "VERSION", &version_rec_lire, &fic)) return 0;
    if (!version_verifier(&fic, versions_transfert, 0, &index, nullptr, 0)) return 0;
    q->modifie = index > 0 ? 1 : 0;
    transfert_params_lire(f, q);
    return 1;
}

void params_essayer(etat& e, const std::string& octets)
{
    ecrire_tout(e.params, octets);
    transfert_params q;
    try {
        erreur_cadre cadre(ctx());
        if (!params_lire(e.params, &q)) return;
    } catch (const erreur_qor&) {
        return;
    }
    for (const char* nom : {e.params.c_str(), e.params_bis.c_str()}) {
        fichier* f = fic_ouvrir_nom(ctx(), nom, FIC_ECRIRE);
        transfert_params_ecrire(f, &q);
        fic_fermer(ctx(), f);
        if (nom == e.params.c_str()) {
            transfert_params r;
            verifier(params_lire(e.params, &r) == 1);
            q = r;
        }
    }
    verifier(lire_tout(e.params) == lire_tout(e.params_bis));
}

fuzz_programme::essai preparer()
{
    auto* e = new etat;
    verifier(modele_nouveau(nullptr, 1) == 1);
    e->base = data_base_courante(ctx());
    bd_get_ii_projet(e->base, bd_get_nb_projet(e->base) - 1, &e->projet);
    bd_get_ii_modele(e->base, &e->projet, 0, &e->schema);
    e->delimite = params_tables();
    e->fixe = params_tables();
    e->dessin = params_dessin();
    e->fixe.longueur_fixe = 1;
    e->fixe.textes[TT_PIED_FICHIER] = "END<Number of Occurrences>";
    for (transfert_concept& c : e->fixe.concepts) {
        c.pied = "<GS>";
        for (transfert_descripteur& d : c.descripteurs) {
            d.prefixe = "[";
            d.suffixe = "]";
            d.longueur = 12;
        }
    }
    e->donnees = fichier_de_travail("transfert", ".txt");
    e->params = fichier_de_travail("transfert", ".rtp");
    e->params_bis = fichier_de_travail("transfert_bis", ".rtp");
    /* The version section of a parameters file. */
    fichier* f = fic_ouvrir_nom(ctx(), e->params.c_str(), FIC_ECRIRE);
    transfert_params_ecrire(f, &e->delimite);
    fic_fermer(ctx(), f);
    const std::string tout = lire_tout(e->params);
    /* The tag's line, then the absolute end of the section (little-endian). */
    const size_t nl = tout.find('\n');
    uint32_t fin = 0;
    for (int i = 3; i >= 0 && nl != std::string::npos && nl + 5 <= tout.size(); --i)
        fin = fin << 8 | uint8_t(tout[nl + 1 + size_t(i)]);
    verifier(fin > 0 && fin <= tout.size());
    e->entete = tout.substr(0, fin);
    return [e](const uint8_t* donnees, size_t taille) {
        const std::string o(reinterpret_cast<const char*>(donnees), std::min<size_t>(taille, 16 * 1024));
        gui_repondeurs_effacer();
        ecrire_tout(e->donnees, o);
        importer(*e, e->delimite);
        importer(*e, e->fixe);
        importer(*e, e->dessin);
        params_essayer(*e, e->entete + o);
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}
