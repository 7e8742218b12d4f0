/*
** libFuzzer target: model files, read by the program's own load into its
** work database.  The program runs for real (its meta-model, its resources,
** its shell), on a thread of its own: its message loop's first turn takes
** each input in turn, writes it to a file, opens it as File > Open does and
** answers libFuzzer.  Any bytes must load or be refused, never crash, write
** astray or leak; a refusal must leave the work database as it was, and a
** model that loaded must close again.  Questions are answered Yes (older
** versions, other platforms), passwords are not given.
**
** A model that loaded also has each of its diagrams measured (every shape
** asked for its size, as Adjust Size asks) and painted over its whole sheet
** as its window paints, since a diagram's stored shapes reach the drawing
** code only there; a paint must never raise.
*/
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/relational/boite.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"
#include "tests/fuzz/fuzz_programme.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/* The graphic objects of a diagram, read before any of them is asked. */
std::vector<ii> graphiques(bd_base* b, const ii& diagramme)
{
    std::vector<ii> v;
    ii g{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &diagramme, mf::attr("diagramme", "les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) v.push_back(g);
    ii_enum_fin(&e);
    return v;
}

/* The window as the base library paints it, then the whole sheet on the
** window's port, or on the port a diagram without a window measures on. */
void vue_peindre(const fen_repres_garde& garde)
{
    fen_repres* f = garde.get();
    if (!f) return;
    if (f->fenetre && fen_existe(f->fenetre)) {
        fen_invalide(f->fenetre);
        ::fen_peindre(f->fenetre);
    }
    if (!(f = garde.get())) return;
    port_h port = f->fenetre && fen_existe(f->fenetre) ? fen_get_port(f->fenetre) : fen_port_reference_get(f);
    if (!port) return;
    fen_evt e;
    e.w[0] = EV_PEINDRE;
    e.w[1] = intptr_t(port);
    e.w[2] = f->dessin.x1;
    e.w[3] = f->dessin.y1;
    e.w[4] = f->dessin.x2;
    e.w[5] = f->dessin.y2;
    ::fen_peindre(f, &e);
}

/* One diagram: its shapes measured in one transaction as Adjust Size does
** (a refusal there is shown, as the command shows it), then painted at its
** stored zoom and, when that is not full scale, at Normal Size. */
void diagramme_dessiner(bd_base* b, const ii& diagramme)
{
    fen_repres_garde garde(fen_repres_get(&diagramme));
    fen_repres* f = garde.get();
    if (!f) return;
    const std::vector<ii> objets = graphiques(b, diagramme);
    fen_port_reference_get(f);
    dg::transaction(b, nullptr, [&] {
        for (const ii& o : objets) {
            if (!bd_pii_existe(b, &o)) continue;
            msg_ajuster m{MSG_AJUSTER, &o, f};
            graphique_message(b, &o, reinterpret_cast<intptr_t*>(&m));
        }
    });
    vue_peindre(garde);
    /* Labels and the rows of boxes show at full scale only. */
    if ((f = garde.get()) && !f->pleine_echelle && zoom_commande(f, 30)) vue_peindre(garde);
}

/* Every diagram of every schema of the loaded model; nothing a paint or a
** measure does may raise out of it. */
void diagrammes_dessiner(bd_base* b)
{
    std::vector<ii> diagrammes;
    for (uint32_t i = 0, n = bd_get_nb_projet(b); i < n; ++i) {
        ii projet{};
        bd_get_ii_projet(b, i, &projet);
        for (uint32_t k = 0, nm = bd_get_nb_modele(b, &projet); k < nm; ++k) {
            ii schema{};
            bd_get_ii_modele(b, &projet, k, &schema);
            hmem v = diagrammes_collecter(b, &schema, 1);
            for (uint32_t j = 0; j < vec_get_nb(b->ctx, v); ++j)
                diagrammes.push_back(dg::ii_de(*static_cast<db_objet*>(vec_get_ptr(b->ctx, v, j))));
            vec_liberer(b->ctx, v);
        }
    }
    try {
        for (const ii& d : diagrammes)
            if (bd_pii_existe(b, &d)) diagramme_dessiner(b, d);
    } catch (...) {
        verifier(false);
    }
}

/* One input: loaded and closed again, or refused with nothing left. */
void essayer(const std::string& chemin, const uint8_t* donnees, size_t taille, bool compter = true)
{
    FILE* f = std::fopen(chemin.c_str(), "wb");
    if (taille) std::fwrite(donnees, 1, taille, f);
    std::fclose(f);
    gui_journal_effacer();
    size_t blocs = mm_nb_blocs();
    /* Through the application's context, as File > Open: older versions run the upgrade. */
    bd_base* b = modele_charger(chemin.c_str(), nullptr, BASE_TRAVAIL, versions_modele, 0, &appl_lire, nullptr,
                                appli_modele_contexte());
    if (!b) {
        verifier(mf::base_travail_si() == nullptr);
        verifier(!compter || mm_nb_blocs() == blocs);
        return;
    }
    verifier(b == mf::base_travail_si());
    /* A model that loaded is one the program can show and close: the
    ** concepts a model file's values mostly land in, every value as text. */
    for (const char* c : {"projet", "repres_velq", "represent", "table", "colonne", "combinaison", "direction"})
        base_dump(nullptr, b, BASE_DUMP_COMP, mf::comp(c));
    data_base_switch(b);
    diagrammes_dessiner(b);
    base_travail_liberer();
    verifier(!compter || mm_nb_blocs() == blocs);
}

void lier(bd_base* b, const ii& o, const char* c, const char* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(mf::attr(c, a), &cible);
    bdut_modifier(b, &o, mf::attr(c, a), &v);
}

/* A diagram showing a table of one column in its box, so that the first
** load also takes what drawing a box keeps for the session (the reading
** programs of its presentation). */
void boite_ajouter(bd_base* b, const ii& schema)
{
    ii d{}, table{}, colonne{};
    {
        bd_log_garde t(b, nullptr);
        bdut_add(b, &d, mf::comp("diagramme"));
        lier(b, d, "diagramme", "le_repres_velq", schema);
        bdut_add(b, &table, mf::comp("table"));
        lier(b, table, "table", "le_repres_velq", schema);
        bdut_add(b, &colonne, mf::comp("colonne"));
        lier(b, colonne, "colonne", "le_repres_velq", schema);
        lier(b, colonne, "colonne", "le_table", table);
        t.fin();
    }
    fen_repres_garde garde(fen_repres_get(&d));
    const rect r{1000, -4000, 5000, -1000};
    repres_creer(&table, garde.get(), nullptr, &r, nullptr);
}

/* Once, on the program's thread: what every input needs. */
fuzz_programme::essai preparer()
{
    std::string chemin = fichier_de_travail("fuzz_modele", ".qor");
    /* The program starts on a new model of its own: closed, so that each
    ** input finds no work database, and a refusal must leave none. */
    for (bd_base* w = mf::base_travail_si(); w && bd_get_nb_projet(w) > 0; w = mf::base_travail_si()) {
        ii p{}, s{};
        bd_get_ii_projet(w, 0, &p);
        if (bd_get_nb_modele(w, &p) == 0) {
            base_travail_liberer();
            break;
        }
        bd_get_ii_modele(w, &p, 0, &s);
        data_base_switch(w);
        modele_fermer_base(&s);
    }
    /* A first refusal and a first load take what the program keeps for the
    ** later ones (the error display's, the repository's caches). */
    static const uint8_t rien[] = {'V'};
    essayer(chemin, rien, 1, false);
    modele_nouveau(nullptr, 1);
    modele_fic_contexte c{};
    ii projet{}, schema{};
    bd_base* b = mf::base_travail_si();
    bd_get_ii_projet(b, 0, &projet);
    bd_get_ii_modele(b, &projet, 0, &schema);
    modele_fic_contexte_init(&c, &projet, &schema);
    boite_ajouter(b, schema);
    modele_sauver_fic(chemin.c_str(), versions_modele[0], &appl_ecrire, nullptr, &c);
    base_travail_liberer();
    FILE* f = std::fopen(chemin.c_str(), "rb");
    std::string modele;
    for (int ch; (ch = std::fgetc(f)) != EOF;) modele += char(ch);
    std::fclose(f);
    essayer(chemin, reinterpret_cast<const uint8_t*>(modele.data()), modele.size(), false);
    return [chemin](const uint8_t* donnees, size_t taille) { essayer(chemin, donnees, taille); };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}
