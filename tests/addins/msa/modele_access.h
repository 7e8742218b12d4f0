/*
** A small model for the MS Access add-in's tests, on a target system of
** the test's own whose base types are Access's words, and the add-in run
** through the program's loader from the diagram of its schema.
*/
#pragma once

#include "tests/modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/addins.h"
#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"

namespace msa_essai {

inline const char* const TYP =
    "FILE = { TARGET ID = 600, NAME = Access, TEMPLATE = access.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, TEXT, TEXT, Auto, Auto, LONG, LONG, MEMO, MEMO }\n"
    "USER FIELD LIST = { }\n";

inline essai::modele modele()
{
    essai::dossier_cibles({{"access.typ", TYP}}, false);
    essai::modele m = essai::modele_creer(600);
    m.transaction("name", [&] { essai::texte(m.b, m.schema, "repres_velq", "s_nom_local", "SALES.V2"); });
    return m;
}

/* A foreign key of `enfant` on `colonnes` to `cle_parent` (members matched in order), its
** columns made foreign-key columns; `effacement` and `maj` are the rules of the parent's side. */
inline ii fk(essai::modele& m, const ii& enfant, const ii& parent, const ii& cle_parent, const char* nom,
             const std::vector<ii>& colonnes, uint32_t no = 1, const char* effacement = nullptr,
             const char* maj = nullptr)
{
    ii k = m.fk(enfant, parent, cle_parent, nom, colonnes, no);
    m.transaction("fk members", [&] {
        using essai::attr;
        for (const ii& c : colonnes) essai::entier(m.b, c, "colonne", "categorie", 1);
        std::vector<ii> mes, siens;
        ii x{};
        ii_enum e;
        ii_enum_debut(m.b, &e, 0, &k, attr("combinaison", "les_comb_coln"), &x);
        while (ii_enum_suivant(&e)) mes.push_back(x);
        ii_enum_fin(&e);
        ii_enum f;
        ii_enum_debut(m.b, &f, 0, &cle_parent, attr("combinaison", "les_comb_coln"), &x);
        while (ii_enum_suivant(&f)) siens.push_back(x);
        ii_enum_fin(&f);
        for (size_t i = 0; i < mes.size() && i < siens.size(); ++i) essai::lien(m.b, mes[i], "comb_coln", "le_comb_coln_cv", siens[i]);
        ii d{}, o{};
        bdut_join(m.b, &k, attr("combinaison", "le_direction"), &d);
        bdut_join(m.b, &d, attr("direction", "le_direction_dst"), &o);
        if (effacement) essai::texte(m.b, o, "direction", "regle_effacmt", effacement);
        if (maj) essai::texte(m.b, o, "direction", "regle_modif", maj);
    });
    return k;
}

inline void etat_menus()
{
    fen_evt e;
    e.w[0] = EV_MENU_ETAT;
    fm_send(appli()->bureau, &e);
}

/* Runs the add-in's command from the schema's diagram; `repondre` drives its dialog. */
inline void lancer(essai::modele& m, dlg_repondeur repondre)
{
    etat_menus();
    ASSERT_EQ(addins_nb(), 1u);
    ii d{};
    m.transaction("diagram", [&] {
        d = m.ajouter("diagramme", &m.schema);
        essai::lien(m.b, d, "diagramme", "le_repres_velq", m.schema);
        essai::entier(m.b, d, "diagramme", "est_montre", 0);
    });
    fen_repres_garde garde(fen_repres_get(&d));
    ASSERT_NE(garde.get(), nullptr);
    gui_repondre_dialogue(std::move(repondre));
    EXPECT_EQ(addins_commande(garde.get(), 0x3401), 1);
}

/* The module written by "Generate" with the dialog as `regler` leaves it. */
inline std::string generer(essai::modele& m, const std::function<void(fenetre)>& regler = {}, int fois = 1)
{
    std::filesystem::remove("module.txt");
    lancer(m, [&](fenetre dlg) {
        if (regler) regler(dlg);
        for (int i = 0; i < fois; ++i) {
            fic_script_ajouter("module.txt");
            simul_presser(dlg, 1);
        }
        simul_presser(dlg, 2);
    });
    return essai::lire_fichier("module.txt");
}

}  // namespace msa_essai
