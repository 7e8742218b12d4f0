/*
** libFuzzer target: the developer report generator's template reader, run
** over a database in memory with a class, its slots and an index.  Any
** bytes either run to their end or are refused with a reason on the trace
** output; the output stays a file of its own folder, nested templates are
** read and written inside it, and nothing is written past the field table.
** Each input gets a database of its own, closed after it: the engine's
** blocks are named by handles, which a leak check cannot follow.
*/
#include "repository/api/db_hidcom.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct base_fuzz {
    db_noyau* noyau = nullptr;
    db_contexte* bd = nullptr;

    explicit base_fuzz(contexte_module* ctx)
    {
        noyau = db_noyau_creer(ctx);
        db_module* ram = db_module_declarer(noyau, db_module_ram);
        db_requete r{};
        bd = db_module_ouvrir(ram, &r);
        db_objet lob = bd->classes[DBC_LOB];
        db_objet commande = db_class_creer(bd, 0, tag4("FUZZ"), "Commande", lob, 0, 0, 1);
        db_objet ligne = db_class_creer(bd, 0, tag4("FUZZ"), "Ligne", lob, 0, 0, 1);
        db_class_creer(bd, 0, tag4("FUZZ"), "zModule", lob, 0, 0, 1);
        db_objet numero = db_slot_base_creer(bd, ligne, "numero", DB_FIN, 0, bd->classes[DBC_UDINT]);
        db_slot_base_creer(bd, ligne, "nom", DB_FIN, 0, bd->classes[DBC_HSTRING]);
        db_objet rel = db_obj_nomme_creer(bd, "commande-ligne");
        db_objet parent = db_link_creer(bd, rel, commande, 0, 0, 0xFFFFFFFF);
        db_objet enfant = db_link_creer(bd, rel, ligne, 1, 0, 1);
        db_objet les = db_slot_link_creer(bd, commande, "les_lignes", DB_FIN, parent);
        db_slot_link_creer(bd, ligne, "la_commande", DB_FIN, enfant);
        db_index_creer(bd, les, 0, numero, 1, db_objet(0));
    }
    ~base_fuzz() { db_noyau_detruire(noyau); }
};

/* The folder of the run, with a nested template the inputs may call. */
const std::string& dossier()
{
    static const std::string d = [] {
        std::string n = fichier_de_travail("fuzz_bd_rpt", "");
        std::filesystem::create_directories(n);
        std::ofstream(n + "/fils.tpl") << "~FOR0 ~TABLE~~TABLE_NAME~~FOR0~";
        err_set_sortie([](const char*) {});
        return n;
    }();
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = edc_init(0, nullptr);
    base_fuzz b(ctx);
    std::string texte(reinterpret_cast<const char*>(donnees), taille);
    std::string sortie = dossier() + "/sortie.txt";
    int ok = bd_rpt_executer_texte(b.bd, texte, dossier().c_str(), sortie.c_str());
    verifier(ok == 0 || ok == 1);
    verifier(std::filesystem::exists(sortie));
    return 0;
}
