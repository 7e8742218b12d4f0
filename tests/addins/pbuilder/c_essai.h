/*
** The MS Access generators tested on generation tables that the test fills
** itself, in the add-in the program loaded (its tables, settings and
** operations reached through pb_modele.h), so that the generators are tried
** without the model readers.  The output file is chosen through the
** scripted save dialog and read back byte for byte.
*/
#pragma once

#include "tests/addins/pbuilder/pb_lancer.h"

#include "addins/pbuilder/c_int.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace c_essai {

// Builds the input of a generator by hand and captures what it writes. A tables object opens the
// add-in session, creates the lists still absent and sets the run's settings; its helpers then
// insert rows and mostly return row numbers, which later helpers take as links. Parents therefore
// come first: a table before its columns, a module before its actions and windows, a window before
// its fields. sortie runs the generator between the opening and closing of the output file and
// returns the bytes. The cells live in the loaded add-in, so a qor must be running.
inline contexte_module* ctx() { return qor_ctx(); }

/* The run's lists that the driver's query steps create: made here when the
** session has not. */
struct liste_run {
    // A function rather than an address: PB looks the symbol up in the loaded library, which must
    // wait until a test runs, not happen while LISTES is initialised.
    hmem* (*cellule)();
    uint32_t taille;
};
inline const liste_run LISTES[] = {
    {[] { return PB(gen_table_sql); }, sizeof(gen_table_sql_ligne)},
    {[] { return PB(gen_colonne_sql); }, sizeof(gen_colonne_sql_ligne)},
    {[] { return PB(gen_reference); }, sizeof(gen_reference_ligne)},
    {[] { return PB(gen_cle_etrangere); }, sizeof(gen_cle_etrangere_ligne)},
};

/* The generation tables of one test, with the settings a run reads. */
struct tables {
    // Declared first, so the session exists before the constructor body fills its tables, and ends
    // only after the destructor body has run.
    pb_essai::session s;
    // Holds just the cells allocated here; lists the session made are left for it to release.
    std::vector<hmem*> crees;
    explicit tables(bd_base* b) : s(b)
    {
        for (const liste_run& l : LISTES)
            if (*l.cellule() == 0) {
                *l.cellule() = vec_allouer(ctx(), nullptr, 0, l.taille, 16, 16);
                crees.push_back(l.cellule());
            }
        // PB yields a pointer to the whole array, so [0] gives the array itself; scalar cells are
        // reached with * instead.
        std::strcpy(PB(cnx_utilisateur)[0], "DBA");
        std::strcpy(PB(cnx_systeme)[0], "");
        std::strcpy(PB(nom_application)[0], "sales");
        // A reference into the add-in's own structure: the values outlast this object, and the
        // next tables object writes them again.
        pb_parametres_t& p = *PB(pb_parametres);
        std::strcpy(p.datawindow_fontname, "Arial");
        std::strcpy(p.datawindow_fontsize, "10");
        std::strcpy(p.attach_title, "Attach");
        std::strcpy(p.detach_title, "Detach");
        std::strcpy(p.access_language, "F");
        std::strcpy(p.list_separator, ",");
        std::strcpy(p.powerbuilder_ver, "4");
        *PB(gen_opt_menu) = *PB(gen_opt_regles) = *PB(gen_opt_fonctions) = 0;
    }
    // Zeroing each cell after its release matters: the session's end, which follows, finds no
    // stale handle, and the next constructor sees 0 and allocates anew.
    ~tables()
    {
        for (hmem* c : crees) {
            vec_liberer(ctx(), *c);
            *c = 0;
        }
    }
    template <class T>
    int32_t ajouter(hmem* table, const T& ligne)
    {
        return int32_t(vec_inserer(ctx(), *table, -1, &ligne, 1));
    }
    template <class T>
    T lire(hmem* table, int32_t i)
    {
        T ligne;
        vec_trf(ctx(), *table, uint32_t(i), &ligne, VEC_LIRE);
        return ligne;
    }

    /* Rows as the readers would make them. */
    int32_t table(const char* nom_code)
    {
        gen_table_sql_ligne s{};
        std::strcpy(s.nom_code, nom_code);
        gen_table_ligne t{};
        // The SQL row goes in first because its number is stored in the generator's row. The
        // number returned is the one in gen_table, which the other helpers expect.
        t.no_table = ajouter(PB(gen_table_sql), s);
        std::strcpy(t.nom_code, nom_code);
        return ajouter(PB(gen_table), t);
    }
    int32_t colonne(int32_t table, const char* nom_code, const char* type, int32_t longueur, int32_t classe,
                    bool cle = false, int32_t decimales = 0)
    {
        gen_colonne_sql_ligne s{};
        // The SQL row names its table by text, read back from gen_table, while the generator's row
        // below links to it by number; `table` must thus be an existing row.
        std::strcpy(s.table, lire<gen_table_ligne>(PB(gen_table), table).nom_code);
        std::strcpy(s.colonne, nom_code);
        std::strcpy(s.type, type);
        s.longueur = longueur;
        s.nb_decimale = decimales;
        s.classe_cle = cle ? 1 : 0;
        // Nullability follows from the key flag alone: cle true gives classe_cle 1 and nullable 0,
        // cle false gives 0 and 1.
        s.nullable = cle ? 0 : 1;
        gen_colonne_ligne c{};
        c.no_colonne = ajouter(PB(gen_colonne_sql), s);
        c.table = table;
        std::strcpy(c.nom_code, nom_code);
        c.est_cle_primaire = cle ? 1 : 0;
        c.classe_type = classe;
        c.longueur = longueur;
        c.nb_decimale = decimales;
        return ajouter(PB(gen_colonne), c);
    }
    /* A foreign key: `referencant`.`colonne_ref` references `referencee`.`colonne`. */
    void cle_etrangere(const char* referencee, const char* referencant, const char* colonne, const char* colonne_ref)
    {
        gen_cle_etrangere_ligne k{};
        std::strcpy(k.table_referencee, referencee);
        std::strcpy(k.table_referencant, referencant);
        std::strcpy(k.colonne_referencee, colonne);
        std::strcpy(k.colonne_referencant, colonne_ref);
        ajouter(PB(gen_cle_etrangere), k);
        // Each call adds a reference row beside the column pair, so a key of two columns, entered
        // by two calls, leaves two rows in both lists.
        gen_reference_ligne r{};
        std::strcpy(r.table, referencant);
        std::strcpy(r.table_referencee, referencee);
        ajouter(PB(gen_reference), r);
    }
    int32_t module(const char* prefixe, const ii& schema)
    {
        gen_module_ligne m{};
        std::strcpy(m.nom_local, prefixe);
        std::strcpy(m.prefixe, prefixe);
        m.schema = schema;
        return ajouter(PB(gen_module), m);
    }
    int32_t action(int32_t module, const char* nom, const char* titre, int32_t genre, int32_t mode = 1)
    {
        gen_action_ligne a{};
        a.module = module;
        std::strcpy(a.nom, nom);
        std::strcpy(a.titre, titre);
        a.genre = genre;
        a.mode = mode;
        return ajouter(PB(gen_action), a);
    }
    int32_t fenetre(int32_t module, int32_t action, int32_t table, int32_t genre, const char* nom, int32_t mode = 1)
    {
        gen_fenetre_ligne f{};
        f.module = module;
        f.action = action;
        f.table = table;
        f.genre = genre;
        f.mode = mode;
        std::strcpy(f.nom, nom);
        std::strcpy(f.description, nom);
        std::strcpy(f.table_nom_code, lire<gen_table_ligne>(PB(gen_table), table).nom_code);
        return ajouter(PB(gen_fenetre), f);
    }
    int32_t champ(int32_t fenetre, int32_t colonne, const char* libelle, int32_t largeur, int32_t classe,
                  const std::function<void(gen_champ_ligne&)>& regler = {})
    {
        gen_champ_ligne c{};
        c.fenetre = fenetre;
        c.colonne = colonne;
        // A negative column means a field tied to none; its name stays empty unless regler sets
        // it.
        if (colonne >= 0) std::strcpy(c.nom, lire<gen_colonne_ligne>(PB(gen_colonne), colonne).nom_code);
        std::strcpy(c.libelle, libelle);
        c.no_domaine = -1;
        c.largeur = largeur;
        c.longueur = largeur;
        c.classe_type = classe;
        // Called last, so it can override any default above, such as longueur, which starts equal
        // to largeur, and before the insertion, so that the table receives the changes.
        if (regler) regler(c);
        return ajouter(PB(gen_champ), c);
    }
    void operation(int32_t fenetre, const char* categorie)
    {
        gen_action_fenetre_ligne a{};
        a.fenetre = fenetre;
        std::strcpy(a.categorie, categorie);
        ajouter(PB(gen_action_fenetre), a);
    }
    // The caller chooses the list, since one row type serves whichever property list is passed.
    void propriete(hmem* liste, int32_t genre, int32_t proprietaire, int32_t code, const char* valeur,
                   const char* nom_proprietaire = "")
    {
        gen_propriete_ligne p{};
        p.genre = genre;
        p.proprietaire = proprietaire;
        p.code = code;
        std::strcpy(p.nom_proprietaire, nom_proprietaire);
        std::strcpy(p.valeur, valeur);
        ajouter(liste, p);
    }
    void regle(int32_t champ, int32_t code, const char* texte)
    {
        gen_regle_champ_ligne r{};
        r.champ = champ;
        r.code = code;
        std::strcpy(r.texte, texte);
        ajouter(PB(gen_regle_champ), r);
    }
};

/* What `corps` writes to the output file of a run, byte for byte. */
inline std::string sortie(const std::function<void()>& corps)
{
    std::filesystem::remove("essai_c.txt");
    // Queued before sortie_nommer, whose save dialog consumes it; the name in `nom` is only the
    // one passed in, and the text is read from essai_c.txt.
    fic_script_ajouter("essai_c.txt");
    char nom[256] = "ESSAI.TXT";
    EXPECT_EQ(PB(sortie_nommer)(nom, 5), 1);
    EXPECT_EQ(PB(sortie_ecrire)("essai_c", "", 8, 4), 1);
    corps();
    // Ends the output before the file is read; `corps` must do all its writing between the two
    // sortie_ecrire calls.
    PB(sortie_ecrire)("", "", 8, 5);
    return essai::lire_fichier("essai_c.txt");
}

/* The same text with CR LF line ends made LF, for reading expectations. */
inline std::string lf(const std::string& s)
{
    std::string r;
    // Drops a CR only when an LF follows: CR LF becomes LF, while a lone CR, or one ending the
    // text, is kept so that a test can still see it.
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) r += s[i];
    return r;
}

}  // namespace c_essai
