/*
** The model of the query tests made richer for the repository image: a
** connector with its two directions, a primary key, a diagram with a table
** box (rectangles, colours, a point), a connector line (a point list), a
** font, a project notice (a long text), a password, and one text handle
** shared by two values.  Saved and loaded through files in a folder of the
** test's own; compared occurrence by occurrence, keyed by time stamp, with
** every attribute's value (links as their target's stamp).
*/
#pragma once

#include "modele_test.h"

#include "repository/api/bd.h"
#include "repository/store/data_base.h"

#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/val_types.h"
#include "platform/base/vec.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

using octets = std::vector<uint8_t>;

/* Adds a second transaction to the small committed model, then takes it through a save, a load and
   a comparison. `enrichir` must run after SetUp, since it links to the tables made there, and it
   fills the handles kept at the end of the struct. `sauver` turns a project into bytes, `charger`
   feeds bytes to another database, and `vidage` reduces either database to a map that can be
   compared. The byte helpers find and overwrite fields of a saved image, so that a test can load
   an altered one. */
struct ImageTest : ModeleTest {
    /* Base-library blocks outside the engine heaps' chunks and master
    ** blocks (of the test's database and of `autre`), whose number follows
    ** compaction, not leaks. */
    size_t blocs_hors_tas(const bd_base* autre = nullptr) const
    {
        size_t n = mm_nb_blocs();
        /* The cast gives both list elements one type, which the braced list needs; a null `autre`
           is skipped. */
        for (const bd_base* b : {static_cast<const bd_base*>(base), autre})
            if (b) n -= b->racine->tas->tot_chunk + b->racine->tas->nb_sub_cur;
        return n;
    }

    void SetUp() override
    {
        /* The small model is committed before the folder exists. The folder name joins suite and
           test names, so two tests do not share files, and what an earlier run left is removed
           first. */
        ModeleTest::SetUp();
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        dossier = fs::current_path() / (std::string("image_") + t->test_suite_name() + "_" + t->name());
        fs::remove_all(dossier);
        fs::create_directories(dossier);
    }

    /* ---- the richer model ---- */

    ii ajouter(const char* c, const ii* dans = nullptr)
    {
        ii o = nouveau(c);
        if (dans) lier(o, c, "le_repres_velq", *dans);
        return o;
    }
    ii ajouter_hier(const char* c)
    {
        ii o{};
        /* Made under the schema with its hierarchy: the returned handle then takes attributes of
           both `rg_table` or `rg_connecteur` and `rep_graphique`. */
        bdut_add_hier(base, &o, comp(c), &schema);
        return o;
    }
    void mot(const ii& o, const char* c, const char* a, uint32_t v)
    {
        bd_valeur x{};
        x.type = attr(c, a)->pmtype;
        /* Copies four bytes whatever the attribute's own length; on a little-endian machine 3 is
           stored as 03 00 00 00, so a narrower type still reads 3. */
        std::memcpy(bd_val(&x), &v, 4);
        bdut_modifier(base, &o, attr(c, a), &x);
    }
    template <class T>
    void composite(const ii& o, const char* c, const char* a, const T& v)
    {
        /* `T` must be the exact in-memory form of the attribute's type and fit in the value
           record, as its size is not compared with the type's length. */
        bd_valeur x{};
        x.type = attr(c, a)->pmtype;
        std::memcpy(bd_val(&x), &v, sizeof v);
        bdut_modifier(base, &o, attr(c, a), &x);
    }
    void bloc(const ii& o, const char* c, const char* a, const void* p, size_t n)
    {
        /* The value written is the handle, not the bytes: `composite` copies `sizeof h`. The
           handle is not released here afterwards. */
        hmem h = mm_alloc(ctx(), tag4("TEST"), n, 0);
        std::memcpy(mm_ptr(ctx(), h), p, n);
        composite(o, c, a, h);
    }

    void enrichir()
    {
        bd_log_debut_nommer(base, "more");
        /* A connector from COMMANDE to CLIENT, and the primary key of CLIENT. */
        connecteur = ajouter("connecteur", &schema);
        ecrire_texte(connecteur, "connecteur", "nom", "places");
        ii aller = ajouter("direction", &schema), retour = ajouter("direction", &schema);
        /* `le_table` is where a direction starts and `le_table_etran` where it ends, so the two
           passes swap COMMANDE and CLIENT. */
        for (auto [d, de, vers] : {std::tuple{aller, commande, client}, std::tuple{retour, client, commande}}) {
            lier(d, "direction", "le_connecteur", connecteur);
            lier(d, "direction", "le_table", de);
            lier(d, "direction", "le_table_etran", vers);
        }
        /* The two directions point at each other, so in whatever order they are read, one link
           leads to an occurrence that comes later. Both must exist before either link is set. */
        lier(aller, "direction", "le_direction_src", retour);
        lier(retour, "direction", "le_direction_src", aller);
        cle = ajouter("combinaison", &schema);
        ecrire_texte(cle, "combinaison", "nom", "pk_client");
        lier(cle, "combinaison", "le_table", client);
        mot(cle, "combinaison", "categorie", 0);
        ii membre = ajouter("comb_coln", &schema);
        lier(membre, "comb_coln", "le_combinaison", cle);
        /* The key's single member joins the column, the key and the direction `aller`, so three
           links must survive the round trip. */
        lier(membre, "comb_coln", "le_colonne", premiere_colonne(client));
        lier(membre, "comb_coln", "le_direction_dv", aller);

        /* Texts: a long one, a password, one handle shared by two names. */
        ecrire_texte(projet, "projet", "notice", "A project\nof several lines");
        bd_valeur code{};
        code.type = attr("projet", "mot_passe_lec")->pmtype;
        /* The password has its own conversion, which writes straight into the value record,
           instead of going through `ecrire_texte`. */
        str_to_code(ctx(), bd_val(&code), "secret");
        bdut_modifier(base, &projet, attr("projet", "mot_passe_lec"), &code);
        bd_valeur nom{};
        /* COMMANDE's name becomes the `nom_code` of both VIDE and COMMANDE. Each of the two
           records goes to one `bdut_modifier` and is not released here, unlike in `valeur`, which
           releases what it reads. */
        bdut_consulter(base, &commande, attr("table", "nom"), &nom);
        bd_valeur copie{};
        bd_bd_dupl(ctx(), &copie, &nom);
        bdut_modifier(base, &vide, attr("table", "nom_code"), &nom);
        bdut_modifier(base, &commande, attr("table", "nom_code"), &copie);

        /* A diagram with a table box, a connector line and a font. */
        diagramme = ajouter("diagramme", &schema);
        composite(diagramme, "diagramme", "pos", val_point{-150, 2540});
        /* 65535 fills all 16 bits, and 4660 is 0x1234, whose two bytes differ, so a swapped byte
           order would show in the comparison. */
        composite(diagramme, "diagramme", "couleur", val_couleur{65535, 0, 4660});
        uint8_t impression[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        bloc(diagramme, "diagramme", "format_imp", impression, sizeof impression);
        boite = ajouter_hier("rg_table");
        lier(boite, "rg_table", "le_table", client);
        lier(boite, "rep_graphique", "le_diagramme", diagramme);
        composite(boite, "rep_graphique", "surf", val_rect{100, -200, 2100, 800});
        composite(boite, "rep_graphique", "couleur", val_couleur{1, 2, 3});
        mot(boite, "rep_graphique", "numero", 1);
        ii boite2 = ajouter_hier("rg_table");
        lier(boite2, "rg_table", "le_table", commande);
        lier(boite2, "rep_graphique", "le_diagramme", diagramme);
        composite(boite2, "rep_graphique", "surf", val_rect{3000, -200, 5000, 800});
        mot(boite2, "rep_graphique", "numero", 2);
        ligne = ajouter_hier("rg_connecteur");
        lier(ligne, "rg_connecteur", "le_connecteur", connecteur);
        /* The line runs from COMMANDE's box to CLIENT's, the same way as `aller`; both boxes must
           therefore be made before it. */
        lier(ligne, "rg_connecteur", "le_choix_b1", boite2);
        lier(ligne, "rg_connecteur", "le_choix_b2", boite);
        lier(ligne, "rep_graphique", "le_diagramme", diagramme);
        mot(ligne, "rep_graphique", "numero", 3);
        /* Three points as pairs, 24 bytes in all: (0,0), (500,0) and (500,-700). */
        int32_t points[6] = {0, 0, 500, 0, 500, -700};
        bloc(ligne, "rg_connecteur", "les_points", points, sizeof points);
        fonte = ajouter("fonte", &schema);
        lier(fonte, "fonte", "le_diagramme", diagramme);
        val_fonte f{};
        /* The font record holds its name as a handle, which is why `valeur` has a separate branch
           for it. */
        str_to_chaine(ctx(), &f.nom, "Helvetica");
        f.taille = 10;
        f.style = 2;
        composite(fonte, "fonte", "fonte", f);
        /* The error code is caught rather than left to propagate, so the validation errors are
           reported before the assertion ends the function. */
        int32_t fin = code_leve([&] { bd_log_fin2(base, 0); });
        erreurs_de_validation();
        ASSERT_EQ(fin, 0);
    }

    ii premiere_colonne(const ii& t)
    {
        /* CLIENT's columns were created in sequence order, so its first is ID by either order;
           COMMANDE's DATE was created first but has sequence 3. */
        ii c{};
        bdut_join(base, &t, attr("table", "les_colonne"), &c);
        return c;
    }
    void erreurs_de_validation()
    {
        /* No error list means nothing to report. Each entry adds a failure without stopping, so
           all of them appear. */
        if (!base->log_erreurs) return;
        for (uint32_t i = 0; i < vec_get_nb(ctx(), base->log_erreurs); ++i) {
            auto* e = static_cast<bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, i));
            ADD_FAILURE() << "validation: " << e->code << " " << (e->feuille ? e->feuille->nom : "?") << "."
                          << (e->attribut ? e->attribut->nom : "-");
        }
    }

    /* ---- files ---- */

    fs::path chemin(const std::string& nom) const { return dossier / nom; }
    static octets lire_fichier(const fs::path& p)
    {
        /* A file that cannot be opened gives an empty vector, not an exception. */
        std::ifstream in(p, std::ios::binary);
        return octets(std::istreambuf_iterator<char>(in), {});
    }
    static void ecrire_fichier(const fs::path& p, const octets& o)
    {
        /* The temporary stream closes at the end of the statement, so the bytes are in the file
           before it is opened again. */
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(o.data()), std::streamsize(o.size()));
    }

    /* The image of everything the project leads to, written after `avant`
    ** bytes of something else. */
    octets sauver(bd_base* b, const ii& racine, int version = 3, size_t avant = 0)
    {
        fs::path p = chemin("sauve.img");
        fichier* f = fic_ouvrir_nom(ctx(), p.c_str(), FIC_CREER);
        std::string bourre(avant, 'x');
        if (avant) fic_ecrire(ctx(), f, bourre.data(), avant);
        bd_selection sel{};
        bd_select_begin(b, &sel);
        bd_select_one(&sel, &racine, 1);
        try {
            /* 3 selects `bd_sauver`; any other version goes to `bd_sauver_dic`. */
            if (version == 3) bd_sauver(b, f, 0, 0, &sel, nullptr);
            else bd_sauver_dic(b, f, 0, 0, &sel, nullptr);
        } catch (...) {
            /* A failed save must still end the selection and drop the file before the error
               reaches the test, or the block count would include them. */
            bd_select_end(&sel);
            fic_abandonner(ctx(), f);
            throw;
        }
        bd_select_end(&sel);
        /* Moving by 0 from the current place only reads the position. */
        EXPECT_EQ(fic_set_curseur(ctx(), f, 0, FIC_COURANT), fic_get_taille(ctx(), f)) << "positioned after the image";
        fic_fermer(ctx(), f);
        octets o = lire_fichier(p);
        /* The leading filler is cut off, so offsets in the result count from the image's first
           byte: with `avant` 10, a file of 110 bytes gives 100. */
        return octets(o.begin() + std::ptrdiff_t(avant), o.end());
    }

    /* Loads the image from a file that holds it followed by `apres` bytes;
    ** checks the file is left just after the image. */
    void charger(bd_base* b, const octets& image, bd_charger_cvt cvt = nullptr, void* donnees = nullptr,
                 size_t apres = 0)
    {
        fs::path p = chemin("charge.img");
        octets o = image;
        o.insert(o.end(), apres, 0xEE);
        ecrire_fichier(p, o);
        fichier* f = fic_ouvrir_nom(ctx(), p.c_str(), FIC_LIRE);
        /* The guard drops the file even when `bd_charger` throws, as it may on an altered image. */
        a_la_sortie fermer([&] { fic_abandonner(ctx(), f); });
        bd_charger(b, f, cvt, donnees, nullptr);
        /* The expected position leaves out the `apres` bytes: reading into them, or stopping
           short, fails here. */
        EXPECT_EQ(fic_set_curseur(ctx(), f, 0, FIC_COURANT), int64_t(image.size())) << "positioned after the image";
    }

    bd_base* nouvelle_base()
    {
        /* The caller holds the new database; nothing in the fixture keeps a pointer to it. Pass it
           to `blocs_hors_tas` while it lives. */
        bd_base* b = data_base_creer(ctx(), nullptr, 0, nullptr);
        EXPECT_NE(b, nullptr);
        return b;
    }
    /* The first project of a database. */
    ii projet_de(bd_base* b)
    {
        ii p{};
        ii_enum e;
        ii_enum_debut(b, &e, II_ENUM_COMP, nullptr, comp("projet"), &p);
        /* The result is kept so that the enumeration is ended before the check. A non-fatal check
           is used because the function returns a value. */
        bool trouve = ii_enum_suivant(&e) != 0;
        ii_enum_fin(&e);
        EXPECT_TRUE(trouve) << "a project";
        return p;
    }

    /* ---- comparison ---- */

    /* Every occurrence the project leads to: "concept#stamp" -> its
    ** attributes' values, links as their target's stamp. */
    std::map<std::string, std::string> vidage(bd_base* b, const ii& racine)
    {
        std::map<std::string, std::string> r;
        bd_selection sel{};
        bd_select_begin(b, &sel);
        bd_select_one(&sel, &racine, 1);
        for (const meta_comp& c : meta_records<meta_comp>(mm)) {
            if (!(c.tool_filter & 3)) continue;
            ii o{};
            bd_select_enum e;
            bd_select_enum_begin(&e, &sel, &c, &o);
            while (bd_select_enum_next(&e)) {
                char cle[32];
                /* The stamp is padded to 16 hex digits, so 0x1a in `table` gives the key
                   "table#000000000000001a". */
                std::snprintf(cle, sizeof cle, "#%016llx", (unsigned long long)bd_get_ts(b, &o));
                /* Indexing creates the entry at once, so an occurrence with no printable attribute
                   still counts in the comparison. */
                std::string& t = r[std::string(c.nom) + cle];
                for (const meta_attr* a : c.ppmattr) {
                    if (!(a->tool_filter & 3) || !a->pmtype || a->pmtype->define == 11) continue;
                    t += std::string(a->nom) + "=" + valeur(b, o, a) + ";";
                }
            }
            bd_select_enum_end(&e);
        }
        bd_select_end(&sel);
        return r;
    }
    std::string valeur(bd_base* b, const ii& o, const meta_attr* a)
    {
        bd_valeur v{};
        /* A null returns before the release below, which is for values actually read. */
        if (bdut_consulter(b, &o, a, &v) & BD_VAL_NUL) return "<null>";
        std::ostringstream s;
        const meta_type* t = a->pmtype;
        if (t->flags & 0x2) {
            ii cible{};
            /* The object number is turned into its target's time stamp, which can be compared
               between two databases. */
            std::memcpy(&cible.objet, bd_val(&v), sizeof cible.objet);
            s << "->" << std::hex << bd_get_ts(b, &cible);
        } else if (t->flags & 0x1) {
            hmem h;
            /* The block's content and size are printed, not the handle, whose number may differ
               after a load. A zero handle prints as "hm:", distinct from "<null>". */
            std::memcpy(&h, bd_val(&v), sizeof h);
            s << "hm:" << hexa(h ? mm_ptr(ctx(), h) : nullptr, h ? mm_get_size(ctx(), h) : 0);
        } else if (t->define == 18) {
            val_fonte f;
            std::memcpy(&f, bd_val(&v), sizeof f);
            s << "font:" << hexa(mm_ptr(ctx(), f.nom), mm_get_size(ctx(), f.nom)) << "," << f.taille << "," << f.style;
        } else {
            s << hexa(bd_val(&v), t->longueur);
        }
        /* Releases what `bdut_consulter` handed out; it comes last because the text is built from
           that memory. */
        bd_mem_incr_decr(ctx(), &v, 0);
        return s.str();
    }
    static std::string hexa(const void* p, size_t n)
    {
        std::string r;
        /* Two digits and the terminating zero. With `n` 0 the pointer is never read, so null is
           accepted. */
        char b[3];
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%02x", static_cast<const uint8_t*>(p)[i]);
            r += b;
        }
        return r;
    }

    /* ---- the dictionary of an image this writer wrote (little-endian) ---- */

    struct entree_comp {
        size_t position;            /* of its number */
        uint32_t numero;
        std::vector<size_t> descripteurs; /* positions */
    };
    static uint32_t lire32(const octets& o, size_t p)
    {
        /* Built byte by byte, so neither the machine's byte order nor alignment matters. Each byte
           is widened before its shift, so one of 0x80 or more does not overflow an int at 24 bits. */
        return uint32_t(o[p]) | uint32_t(o[p + 1]) << 8 | uint32_t(o[p + 2]) << 16 | uint32_t(o[p + 3]) << 24;
    }
    static void poser32(octets& o, size_t p, uint32_t v)
    {
        /* Lowest byte first: 0x01020304 is stored as 04 03 02 01. The vector is not grown, so all
           four places must exist. */
        for (int i = 0; i < 4; ++i) o[p + size_t(i)] = uint8_t(v >> (8 * i));
    }
    static uint16_t lire16(const octets& o, size_t p) { return uint16_t(o[p] | o[p + 1] << 8); }
    static void poser16(octets& o, size_t p, uint16_t v)
    {
        o[p] = uint8_t(v);
        o[p + 1] = uint8_t(v >> 8);
    }
    /* Offsets of the header's fields, and of the dictionary's entries. */
    enum : size_t { P_VERSION = 0, P_MARQUEUR = 1, P_N = 5, P_S = 9, P_U = 13, P_POSITION = 17, P_T = 19, P_C = 21,
                    P_A = 23, P_TYPES = 25 };
    static std::vector<entree_comp> dictionnaire(const octets& o)
    {
        std::vector<entree_comp> r;
        /* Type entries take 6 bytes each, so with three types the concepts start at 25 + 18 = 43. */
        size_t p = P_TYPES + size_t(lire16(o, P_T)) * 6;
        for (uint32_t k = 0, nb = lire16(o, P_C); k < nb; ++k) {
            /* A concept is a 4-byte number, a 2-byte count and that many 4-byte descriptors. One
               at 43 with two descriptors has them at 49 and 53, and the next concept starts at 57. */
            entree_comp c{p, lire32(o, p), {}};
            uint16_t n = lire16(o, p + 4);
            p += 6;
            for (uint16_t i = 0; i < n; ++i, p += 4) c.descripteurs.push_back(p);
            r.push_back(c);
        }
        return r;
    }
    static entree_comp comp_de(const octets& o, uint32_t numero)
    {
        for (auto& c : dictionnaire(o))
            if (c.numero == numero) return c;
        /* The empty entry returned after this failure has position 0 and no descriptors. */
        ADD_FAILURE() << "no concept " << numero << " in the image";
        return {};
    }
    /* The position of an attribute's descriptor. */
    static size_t descripteur_de(const octets& o, uint32_t comp, uint32_t attribut)
    {
        for (size_t p : comp_de(o, comp).descripteurs)
            if (lire32(o, p) >> 8 == attribut) return p;
        ADD_FAILURE() << "no attribute " << attribut << " in concept " << comp;
        return 0;
    }

    fs::path dossier;
    /* Null until `enrichir` has run. */
    ii connecteur{}, cle{}, diagramme{}, boite{}, ligne{}, fonte{};
};
