/*
** tools/ecrgen/ecrgen_ecrans.cpp  --  one default screen per concept, laid out and written
**
** A concept C of the product gets the screen `eg_C`: its primary table shows
** C; a table of C's owner (when the owner is a concept of the product) is a
** neighbour whose occurrence a new C is written under; a table per owned
** collection holds the list's selection.  Fields, by the attribute's type:
** text (with the type's validators), a check box for BOOL, a combo box for an
** attribute with possible values, a long text for TEXTE, the linked name
** read-only for a link to one, a list for a link to many whose members cannot
** live without C; composite, handle, time-stamp and role attributes are left
** out.  Naming attributes come first.  Every page carries OK, Cancel, Add,
** Modify and Delete on the right, four hidden browse buttons that the engine
** places and shows, and, when there are several pages, a button listing them.
**
** A concept for which the sources already hold a primary screen table has a
** hand-written screen and gets none.  The settings may put pages written by
** hand (each its own dialog and procedure) before the generated ones, show generated
** fields there (and fields of a list's selected row, made on the list's table), give
** their buttons an operation on the primary table or a list's table (or, for an
** operation on a field, on the list rows' link to C), put a hand page after the
** generated ones, give a text field its character validator, and name the
** operation that stores the screen instead of the generic modify.  A hand page may
** also list a collection whose members live without C, or one of the occurrence a
** link of C leads to (through a table that follows the link), which no generated page
** shows; list columns may take a display conversion, and members with no name of their own
** are listed by their calculated attributes.  A hand page may show a value of the occurrence
** C's links lead to, and the settings may make a field with possible values a group of radio
** buttons.  A hand page may also show one value through several of its controls (a multi-valued
** field), on tables the settings name for the procedures that look them up.  A hand page's list
** may keep only the rows whose attribute equals the value its page procedure sets, and a text
** field may take a whole-text validator.  Output depends on the sources only.
**
** Interface (ecrgen.h):  eg_generer
*/
#include "tools/ecrgen/ecrgen.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace {

/* Dialog units: one row of fields, and the page's columns. */
constexpr int LIGNE = 16, X_LIBELLE = 8, L_LIBELLE = 90, X_CHAMP = 102, L_CHAMP = 110;
constexpr int X_BOUTONS = 240, L_BOUTON = 52, H_BOUTON = 14, LARGEUR = 300;
constexpr int H_LISTE = 62, H_NOTICE = 36;

/* Ids of the page items that every generated page has. */
enum : int { ID_OK = 1, ID_ANNULER = 2, ID_AJOUTER = 3, ID_MODIFIER = 4, ID_SUPPRIMER = 5, ID_NAVIGATION = 6,
             ID_PAGES = 10, ID_PREMIER_CHAMP = 100 };

/* Field kinds (the meta table of the control record). */
enum : int { K_ACTION = 0, K_COLONNE = 4, K_TEXTE = 6, K_CHOIX = 7, K_LISTE = 20, K_NOTICE = 23, K_POPUP = 26,
             K_PORTE = 28, K_VOISIN = 37, K_VOISIN_INTRA = 38, K_VP = 39 };

struct lecteur {
    const mc_modele& m;

    const mc_valeur& v(int t, int32_t i, const char* champ) const
    {
        return m.tables[t][size_t(i)].champs[size_t(meta_schema_champ_de_nom(t, champ) -
                                                    meta_schema_classes()[t].premier_champ)];
    }
    int64_t n(int t, int32_t i, const char* c) const { return v(t, i, c).entier; }
    int32_t ref(int t, int32_t i, const char* c) const { return i < 0 ? -1 : v(t, i, c).index; }
    const std::vector<int32_t>& liste(int t, int32_t i, const char* c) const { return v(t, i, c).liste; }
    std::string nom(int t, int32_t i) const { return i < 0 ? std::string() : v(t, i, "nom").texte; }
    const std::string& label(int t, int32_t i) const { return m.tables[t][size_t(i)].label; }
};

/* One record of meta-model source text. */
class record {
public:
    record(const char* table, std::string label) : table_(table), label_(std::move(label)) {}
    record& champ(const char* nom, const std::string& valeur)
    {
        champs_.push_back(std::string(nom) + "=" + valeur);
        return *this;
    }
    record& nombre(const char* nom, int64_t n) { return champ(nom, std::to_string(n)); }
    record& texte(const char* nom, const std::string& t)
    {
        std::string q = "\"";
        for (char c : t) q += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        return champ(nom, q + "\"");
    }
    record& liste(const char* nom, const std::vector<std::string>& l)
    {
        std::string t = "[";
        for (size_t i = 0; i < l.size(); ++i) t += (i ? " " : "") + l[i];
        return champ(nom, t + "]");
    }
    std::string ecrire() const
    {
        std::string t = std::string(table_) + " " + label_ + " {";
        size_t largeur = t.size();
        for (const std::string& c : champs_) {
            if (largeur + c.size() + 1 > 110) {
                t += "\n   ";
                largeur = 3;
            }
            t += " " + c;
            largeur += c.size() + 1;
        }
        return t + " }\n";
    }

private:
    const char* table_;
    std::string label_;
    std::vector<std::string> champs_;
};

/* A control of a page's dialog template. */
struct controle {
    std::string genre;      /* rescomp's kind word */
    int id;
    std::string texte;
    int x, y, l, h;
    std::string styles;
};

struct page_gen {
    std::vector<controle> controles;
    std::vector<std::string> items;     /* labels of its item records */
    int y = 8;                          /* next free row */
    int id = ID_PREMIER_CHAMP;
};

/* What one field takes on a page, before pages are cut. */
struct bloc {
    int hauteur;
    std::vector<std::string> records;   /* ready-made records of the block */
    /* placed on the page: controls relative to the block's top, items to make */
    std::vector<controle> controles;
    struct item_a_faire {
        int genre;
        std::string controle;           /* table:label */
        size_t index_controle;          /* its control in `controles` */
    };
    std::vector<item_a_faire> items;
};

std::string majuscule(std::string t)
{
    if (!t.empty()) t[0] = char(std::toupper(static_cast<unsigned char>(t[0])));
    return t;
}

/* The field an attribute got: its kind, its control and, for a list, its columns' controls. */
struct champ_attr {
    int genre;
    std::string controle;
    std::vector<std::string> colonnes;
};

/* A table of the occurrence a link of C leads to, and the lists it is the source of. */
struct voisin_info {
    std::string table, comp;
    std::vector<std::string> listes;
};

/* A list of an owned collection: its table, written once hand pages have added to it. */
struct liste_info {
    std::string tl, base;
    int32_t membre, retour;
    std::vector<std::string> elements, sous_actions;
    bool proprio;
    std::vector<std::string> sous_actions_proprio;     /* operations on the rows' link to C */
};

/* The generation of one concept's screen. */
class generateur {
public:
    generateur(const lecteur& l, const eg_reglages& r, const eg_libelles& lib, int32_t comp, uint32_t premiere)
        : l_(l), r_(r), lib_(lib), c_(comp), page_no_(premiere)
    {
        n_ = l_.nom(MC_comp, c_);
        e_ = "eg_" + n_;
        t0_ = "tg_" + n_;
    }

    uint32_t pages() const { return uint32_t(pages_.size()); }
    const std::string& erreur() const { return erreur_; }

    void construire()
    {
        proprietaire();
        std::vector<int32_t> attrs = attributs_ordonnes(c_);
        for (int32_t a : attrs) champ(a);
        if (!nom_element_.empty()) titre_ = true;
        page_propre();
        decouper();
        validations_verifier();
        par_nom_verifier();
        validations_texte_verifier();
        choix_verifier();
    }

    void ecrire(std::string& meta, std::string& dialogues)
    {
        std::ostringstream o;
        o << "\n# " << n_ << "\n";
        std::vector<std::string> pages, tables = {t0_};
        for (size_t k = 0; k < propres_.size(); ++k)
            if (!propres_[k].apres) pages.push_back(propre_label(k));
        for (size_t k = 0; k < pages_.size(); ++k) pages.push_back(page_label(k));
        for (size_t k = 0; k < propres_.size(); ++k)
            if (propres_[k].apres) pages.push_back(propre_label(k));
        if (!proprio_.empty()) tables.push_back(proprio_);
        for (const std::string& t : tables_listes_) tables.push_back(t);
        o << record("ecran", e_)
                 .liste("ppmpage", pages)
                 .liste("ppmtable", tables)
                 .nombre("tool_filter", l_.n(MC_comp, c_, "tool_filter") & 0xFFFF)
                 .ecrire();
        /* A title field per page: its window title follows the occurrence's name. */
        std::vector<std::string> titres;
        if (titre_)
            for (size_t k = 0; k < pages_.size(); ++k) {
                std::string el = "el_" + n_ + "__titre_" + std::to_string(k + 1);
                elements_t0_.push_back(el);
                titres.push_back(record("element", el)
                                     .champ("pmtable", t0_)
                                     .champ("pmattr", nom_attr_)
                                     .nombre("type", 34)
                                     .champ("pmrubrique", "titre:ti_" + n_ + "_" + std::to_string(k + 1))
                                     .ecrire());
            }
        for (size_t k = 0; k < propres_.size(); ++k)
            o << record("page", propre_label(k))
                     .champ("pmexec", propres_[k].proc)
                     .liste("ppmitem", items_propres_[k])
                     .champ("pmecran", e_)
                     .nombre("no_ressource", propres_[k].dialogue)
                     .nombre("defaut", 1)
                     .ecrire();
        for (size_t k = 0; k < pages_.size(); ++k) {
            record p("page", page_label(k));
            p.champ("pmexec", "ecran_page_exec").liste("ppmitem", pages_[k].items).champ("pmecran", e_);
            if (titre_) p.liste("ppmtitre", {"ti_" + n_ + "_" + std::to_string(k + 1)});
            p.nombre("no_ressource", page_no_ + k).nombre("no_texte", page_no_ + k).nombre("defaut", 1);
            o << p.ecrire();
            if (titre_)
                o << record("titre", "ti_" + n_ + "_" + std::to_string(k + 1))
                         .champ("pmpage", page_label(k))
                         .champ("pmelement", nom_element_)
                         .nombre("no_item", 1)
                         .ecrire();
        }
        record t("table", t0_);
        std::vector<std::string> sous_actions = sous_actions_t0_;
        sous_actions.insert(sous_actions.end(), sous_actions_propres_.begin(), sous_actions_propres_.end());
        t.champ("pmcomp", l_.label(MC_comp, c_)).champ("pmecran", e_).liste("ppmsous_action", sous_actions);
        t.liste("ppmelement", elements_t0_).liste("ppmliste_dep", listes_);
        if (!vinters_t0_.empty()) t.liste("ppmvoisin_inter", vinters_t0_);
        t.champ("pmop_defaut", modifier_ ? *modifier_ : std::string("op_ajouter_modifier")).nombre("card_max", 1).nombre("card_min", 1).nombre("primaire", 1);
        o << t.ecrire();
        for (const std::string& r : titres) o << r;
        for (const std::string& r : records_) o << r;
        meta += o.str();

        for (size_t k = 0; k < pages_.size(); ++k) {
            std::string titre = majuscule(libelle_comp(c_));
            if (pages_.size() > 1) titre += " (" + std::to_string(k + 1) + ")";
            if (titre_) titre += ": ^1";
            int hauteur = std::max(pages_[k].y + 4, 150);
            dialogues += "\n# " + n_ + ", page " + std::to_string(k + 1) + "\n";
            dialogues += "dialog " + std::to_string(page_no_ + k) + " " + cite(titre) + " " + std::to_string(LARGEUR) +
                         " " + std::to_string(hauteur) + " {\n";
            for (const controle& c : pages_[k].controles)
                dialogues += "    " + c.genre + " " + std::to_string(c.id) + " " + cite(c.texte) + " " +
                             std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.l) + " " +
                             std::to_string(c.h) + (c.styles.empty() ? "" : " " + c.styles) + "\n";
            dialogues += "}\n";
            std::string nom_page = majuscule(libelle_comp(c_));
            if (k > 0) nom_page += " " + std::to_string(k + 1);
            dialogues += "string " + std::to_string(page_no_ + k) + " " + cite(nom_page) + "\n";
        }
    }

private:
    static std::string cite(const std::string& t)
    {
        std::string q = "\"";
        for (char c : t) q += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        return q + "\"";
    }

    std::string page_label(size_t k) const { return "pg_" + n_ + "_" + std::to_string(k + 1); }
    /* The first hand page keeps the label it had when a screen could hold only one. */
    std::string propre_label(size_t k) const { return "pg_" + n_ + "_propre" + (k ? std::to_string(k + 1) : ""); }

    std::string libelle(uint32_t liste) const
    {
        auto it = lib_.find(liste);
        return it == lib_.end() || it->second.empty() ? std::string() : it->second[0];
    }
    std::string libelle_comp(int32_t c) const
    {
        std::string t = libelle(uint32_t(l_.n(MC_comp, c, "no_ressource")));
        return t.empty() ? l_.nom(MC_comp, c) : t;
    }
    std::string libelle_attr(int32_t a) const
    {
        std::string t = libelle(uint32_t(l_.n(MC_attr, a, "no_ressource")));
        return majuscule(t.empty() ? l_.nom(MC_attr, a) : t);
    }

    int32_t type_de(int32_t a) const { return l_.ref(MC_attr, a, "pmtype"); }
    int64_t define_de(int32_t a) const { int32_t t = type_de(a); return t < 0 ? 0 : l_.n(MC_type, t, "define"); }
    bool produit(int32_t comp) const
    {
        return comp >= 0 && (uint32_t(l_.n(MC_comp, comp, "tool_filter")) & r_.filtre & 0xFFFF);
    }
    int32_t cible(int32_t a) const { return l_.ref(MC_dir, l_.ref(MC_attr, a, "pmdir"), "pmcomp_dest"); }

    /* The semantic key collection of a concept (type 1, rank 2). */
    int32_t cle(int32_t comp) const
    {
        for (int32_t k : l_.liste(MC_comp, comp, "ppmcoll"))
            if (l_.n(MC_coll, k, "type") == 1 && l_.n(MC_coll, k, "ordre") == 2) return k;
        return -1;
    }
    /* The plain attributes of the semantic key, in key order. */
    std::vector<int32_t> attributs_cle(int32_t comp) const
    {
        std::vector<int32_t> r;
        int32_t k = cle(comp);
        if (k < 0) return r;
        for (int32_t ac : l_.liste(MC_coll, k, "ppmattr_coll")) {
            int32_t a = l_.ref(MC_attr_coll, ac, "pmattr");
            if (a >= 0 && l_.n(MC_attr_coll, ac, "ordre_tri") != 0 && simple(a)) r.push_back(a);
        }
        return r;
    }
    /* The attribute that names an occurrence of the concept: "nom", else the first plain key attribute. */
    int32_t nommant(int32_t comp) const
    {
        for (int32_t a : l_.liste(MC_comp, comp, "ppmattr"))
            if (l_.nom(MC_attr, a) == "nom" && simple(a)) return a;
        std::vector<int32_t> k = attributs_cle(comp);
        return k.empty() ? -1 : k[0];
    }
    /* The naming attribute of the product concept a link to one leads to; -1 when none. */
    int32_t nom_lie(int32_t a) const
    {
        if (define_de(a) != 7 || l_.ref(MC_attr, a, "pmcomposante") >= 0) return -1;
        int32_t o = cible(a);
        return produit(o) ? nommant(o) : -1;
    }
    /* Shown as a value of its own: not a link, key, composite, handle or part of a composite. */
    bool simple(int32_t a) const
    {
        int32_t t = type_de(a);
        if (t < 0 || l_.ref(MC_attr, a, "pmcomposante") >= 0) return false;
        uint32_t f = uint32_t(l_.n(MC_type, t, "flags"));
        int64_t d = l_.n(MC_type, t, "define");
        if (f & (0x2 | 0x4 | 0x20)) return false;
        return d != 25 && d != 28;
    }

    std::vector<int32_t> attributs_ordonnes(int32_t comp) const
    {
        std::vector<int32_t> r = attributs_cle(comp);
        for (int32_t a : l_.liste(MC_comp, comp, "ppmattr"))
            if (std::find(r.begin(), r.end(), a) == r.end()) r.push_back(a);
        return r;
    }

    std::string attr_label(int32_t a) const { return l_.label(MC_attr, a); }

    /* The owner's neighbour table: a new occurrence is written under its occurrence. */
    void proprietaire()
    {
        int32_t etoile = l_.ref(MC_comp, c_, "pmetoile");
        int32_t o = etoile < 0 ? -1 : cible(etoile);
        if (!produit(o)) return;
        proprio_ = t0_ + "__proprio";
        std::string el = "el_" + n_ + "__proprio", vi = "vi_" + n_;
        vinter_ = vi;
        elements_t0_.push_back(el);
        /* A table lists the link fields that show it: they load when its occurrence changes. */
        records_.push_back(record("table", proprio_)
                               .champ("pmcomp", l_.label(MC_comp, o))
                               .champ("pmecran", e_)
                               .liste("ppmvoisin_inter", {vi})
                               .nombre("card_max", 1)
                               .ecrire());
        records_.push_back(record("element", el)
                               .champ("pmtable", t0_)
                               .champ("pmattr", attr_label(etoile))
                               .nombre("type", K_VOISIN)
                               .champ("pmrubrique", "voisin_inter:" + vi)
                               .nombre("flags", 1)
                               .ecrire());
        records_.push_back(record("voisin_inter", vi).champ("pmelement", el).champ("pmtable", proprio_).ecrire());
    }

    void champ(int32_t a)
    {
        int32_t t = type_de(a);
        if (t < 0 || l_.ref(MC_attr, a, "pmcomposante") >= 0) return;
        int64_t d = define_de(a);
        if (d == 7) return lien_un(a);
        if (d == 11) return lien_n(a);
        if (!simple(a)) return;
        if (en_choix(l_.nom(MC_attr, a)) && !l_.liste(MC_attr, a, "ppmval_possible").empty()) return champ_choix(a);
        std::vector<int32_t> cles = attributs_cle(c_);
        bool est_cle = std::find(cles.begin(), cles.end(), a) != cles.end();
        int flags = 1 | 4 | (est_cle ? 2 : 0);
        std::string base = n_ + "__" + l_.nom(MC_attr, a);
        std::string el = "el_" + base;
        int genre = K_TEXTE;
        const char* table_ctl = "boite";
        std::string prefixe = "bo_";
        if (d == 10) genre = K_NOTICE, table_ctl = "notice", prefixe = "no_";
        else if (!l_.liste(MC_attr, a, "ppmval_possible").empty()) genre = K_VP, table_ctl = "vp", prefixe = "vp_";
        else if (d == 5) genre = K_PORTE, table_ctl = "porte", prefixe = "po_";
        std::string ctl = prefixe + base;
        elements_t0_.push_back(el);
        if (a == nommant(c_)) nom_element_ = el, nom_attr_ = attr_label(a);
        record r("element", el);
        r.champ("pmtable", t0_)
            .champ("pmattr", attr_label(a))
            .nombre("type", genre)
            .champ("pmrubrique", std::string(table_ctl) + ":" + ctl)
            .nombre("flags", flags);
        if (const std::string* v = validation(l_.nom(MC_attr, a)); v && genre == K_TEXTE) {
            r.champ("pmvalid_car", *v);
            valides_.insert(l_.nom(MC_attr, a));
        }
        validation_texte_poser(r, l_.nom(MC_attr, a), genre);
        records_.push_back(r.ecrire());
        bloc b;
        b.hauteur = genre == K_NOTICE ? H_NOTICE + 4 : LIGNE;
        std::string lib = libelle_attr(a);
        if (genre == K_PORTE) {
            b.controles.push_back({"check", 0, lib, X_CHAMP, 0, L_CHAMP, 12, ""});
        } else {
            b.controles.push_back({"text", -1, lib + ":", X_LIBELLE, 2, L_LIBELLE, 10, ""});
            if (genre == K_VP) b.controles.push_back({"combo", 0, "", X_CHAMP, 0, L_CHAMP, 12, ""});
            else if (genre == K_NOTICE) b.controles.push_back({"edit", 0, "", X_CHAMP, 0, L_CHAMP, H_NOTICE, "multiline"});
            else b.controles.push_back({"edit", 0, "", X_CHAMP, 0, L_CHAMP, 12, ""});
        }
        controles_a_lier(b, genre, std::string(table_ctl) + ":" + ctl, b.controles.size() - 1, el);
        champs_attr_[l_.nom(MC_attr, a)] = {genre, std::string(table_ctl) + ":" + ctl, {}};
        blocs_.push_back(std::move(b));
    }

    /* The linked occurrence's name, read-only, through the link.  A link typed by name (`par_nom`)
    ** is edited on the hand pages alone and stored by the concept's own operation; never on an
    ** add, whose generic write would make an occurrence along the empty link. */
    void lien_un(int32_t a)
    {
        int32_t o = cible(a);
        int32_t nom = produit(o) ? nommant(o) : -1;
        if (nom < 0) return;
        std::string base = n_ + "__" + l_.nom(MC_attr, a);
        std::string el = "el_" + base, ci = "ci_" + base, ctl = "bo_" + base;
        elements_t0_.push_back(el);
        record r("element", el);
        r.champ("pmtable", t0_)
            .liste("ppmch_int_tab", {ci})
            .champ("pmattr", attr_label(nom))
            .nombre("type", K_TEXTE)
            .champ("pmrubrique", "boite:" + ctl);
        if (par_nom(l_.nom(MC_attr, a))) {
            r.nombre("flags", 4 | 0x20);
            par_nom_vus_.insert(l_.nom(MC_attr, a));
        }
        records_.push_back(r.ecrire());
        records_.push_back(record("ch_int_tab", ci).champ("pmattr", attr_label(a)).champ("pmelement", el).ecrire());
        bloc b;
        b.hauteur = LIGNE;
        b.controles.push_back({"text", -1, libelle_attr(a) + ":", X_LIBELLE, 2, L_LIBELLE, 10, ""});
        b.controles.push_back({"edit", 0, "", X_CHAMP, 0, L_CHAMP, 12, "readonly"});
        controles_a_lier(b, K_TEXTE, "boite:" + ctl, 1, el);
        champs_attr_[l_.nom(MC_attr, a)] = {K_TEXTE, "boite:" + ctl, {}};
        blocs_.push_back(std::move(b));
    }

    /* A list of the members of an owned collection, with their naming columns; a collection whose
    ** members live without C only when a hand page shows it. */
    void lien_n(int32_t a)
    {
        const std::string nom = l_.nom(MC_attr, a);
        if (selectionnee(nom)) return liste_selection_faire(a, nom);
        liste_faire(a, nom, t0_, n_ + "__" + nom, listes_, demandee(nom));
    }

    /* Whether a `champ` line of C names this attribute (or a field of its list's rows). */
    bool demandee(const std::string& nom) const
    {
        auto it = r_.champs_propres.find(n_);
        if (it != r_.champs_propres.end())
            for (const eg_reglages::champ_propre& c : it->second)
                if (c.attribut == nom || c.attribut.rfind(nom + ".", 0) == 0) return true;
        return false;
    }

    /* The character validator the settings give a text field of C; null when none. */
    const std::string* validation(const std::string& attr) const
    {
        auto it = r_.validations.find(n_);
        if (it == r_.validations.end()) return nullptr;
        auto v = it->second.find(attr);
        return v == it->second.end() ? nullptr : &v->second;
    }

    /* Every validator of C's settings found its text field. */
    void validations_verifier()
    {
        auto it = r_.validations.find(n_);
        if (it == r_.validations.end()) return;
        for (const auto& [attr, proc] : it->second)
            if (!valides_.count(attr) && erreur_.empty())
                erreur_ = "validation of " + n_ + "." + attr + ": " + n_ + " has no text field for it";
    }

    /* Whether the settings type C's link to one `x` by the linked occurrence's name. */
    bool par_nom(const std::string& x) const
    {
        auto it = r_.liens_par_nom.find(n_);
        return it != r_.liens_par_nom.end() && std::find(it->second.begin(), it->second.end(), x) != it->second.end();
    }

    /* Every link of C's `par_nom` settings found its name field. */
    void par_nom_verifier()
    {
        auto it = r_.liens_par_nom.find(n_);
        if (it == r_.liens_par_nom.end()) return;
        for (const std::string& x : it->second)
            if (!par_nom_vus_.count(x) && erreur_.empty())
                erreur_ = "par_nom of " + n_ + "." + x + ": " + n_ + " has no link to a named occurrence of that name";
    }

    /* Whether the settings show C's attribute as radio buttons (`choix`). */
    bool en_choix(const std::string& attr) const
    {
        auto it = r_.choix.find(n_);
        return it != r_.choix.end() && std::find(it->second.begin(), it->second.end(), attr) != it->second.end();
    }

    /* A radio button per possible value, in the values' order and with consecutive ids: the
    ** choice's item is the first button, and a hand page binds it to its own first of as many. */
    void champ_choix(int32_t a)
    {
        const std::string base = n_ + "__" + l_.nom(MC_attr, a), el = "el_" + base, ctl = "choix:cx_" + base;
        std::vector<int32_t> cles = attributs_cle(c_);
        const bool est_cle = std::find(cles.begin(), cles.end(), a) != cles.end();
        elements_t0_.push_back(el);
        choisis_.insert(l_.nom(MC_attr, a));
        records_.push_back(record("element", el)
                               .champ("pmtable", t0_)
                               .champ("pmattr", attr_label(a))
                               .nombre("type", K_CHOIX)
                               .champ("pmrubrique", ctl)
                               .nombre("flags", 1 | 4 | (est_cle ? 2 : 0))
                               .ecrire());
        bloc b;
        b.controles.push_back({"text", -1, libelle_attr(a) + ":", X_LIBELLE, 2, L_LIBELLE, 10, ""});
        int y = 0;
        for (int32_t v : l_.liste(MC_attr, a, "ppmval_possible")) {
            std::string t = libelle(uint32_t(l_.n(MC_domaine, v, "no_ress_trans")));
            if (t.empty()) t = std::to_string(l_.n(MC_domaine, v, "valeur"));
            b.controles.push_back({"radio", 0, t, X_CHAMP, y, L_CHAMP, 12, ""});
            y += 14;
        }
        controles_a_lier(b, K_CHOIX, ctl, 1, el);
        b.hauteur = std::max(LIGNE, y + 2);
        champs_attr_[l_.nom(MC_attr, a)] = {K_CHOIX, ctl, {}};
        blocs_.push_back(std::move(b));
    }

    /* Every radio group of C's settings found its attribute with possible values. */
    void choix_verifier()
    {
        auto it = r_.choix.find(n_);
        if (it == r_.choix.end()) return;
        for (const std::string& attr : it->second)
            if (!choisis_.count(attr) && erreur_.empty())
                erreur_ = "choix of " + n_ + "." + attr + ": " + n_ + " has no field with possible values for it";
    }

    /* Calculated attributes the settings' `colonnes` give a member's lists, in the settings' order. */
    std::vector<int32_t> colonnes_calculees(int32_t membre) const
    {
        std::vector<int32_t> r;
        auto extra = r_.colonnes.find(l_.nom(MC_comp, membre));
        if (extra == r_.colonnes.end()) return r;
        for (const std::string& nom : extra->second)
            for (int32_t x : l_.liste(MC_comp, membre, "ppmattr_calc"))
                if (l_.nom(MC_attr_calc, x) == nom && std::find(r.begin(), r.end(), x) == r.end()) r.push_back(x);
        return r;
    }

    /* A list column of a calculated attribute, read-only: the engine computes it from the row. */
    int colonne_calculee(bloc& b, const std::string& base, const std::string& tl, const std::string& li, int32_t col,
                         int x, int y, int largeur, std::vector<std::string>& elements, std::vector<std::string>& colonnes_al)
    {
        const std::string bc = base + "__" + l_.nom(MC_attr_calc, col), ec = "el_" + bc, al = "al_" + bc;
        elements.push_back(ec);
        colonnes_al.push_back(al);
        records_.push_back(record("element", ec)
                               .champ("pmtable", tl)
                               .champ("pmattr_calc", l_.label(MC_attr_calc, col))
                               .nombre("type", K_COLONNE)
                               .champ("pmrubrique", "attr_liste:" + al)
                               .nombre("flags", 256)
                               .ecrire());
        std::string t = libelle(uint32_t(l_.n(MC_attr_calc, col, "no_ressource")));
        b.controles.push_back({"text", 0, majuscule(t.empty() ? l_.nom(MC_attr_calc, col) : t), x, y, largeur, 10, "hidden"});
        controles_a_lier(b, K_COLONNE, "attr_liste:" + al, b.controles.size() - 1, "", li);
        return x + largeur;
    }

    /* `le_y.a` or `le_y.le_z.a`: attribute a of the occurrence C's links to one lead to, a field
    ** of C's table read along the links.  Through one link a plain value is also stored along it
    ** (the linked occurrence's comment, say); through more, or for a link (the name of the
    ** occurrence it leads to), the field is read-only: a hand page shows where a value comes
    ** from, it does not reach into shared occurrences.  Null without fault when the path leaves
    ** the links to one (a row of a list reached through one, `le_y.les_x.a`). */
    const champ_attr* champ_par_lien(const std::string& chemin, std::string& pourquoi)
    {
        if (const champ_attr* f = trouve(champs_attr_, chemin)) return f;
        std::vector<std::string> pas;
        for (size_t d = 0, p; d <= chemin.size(); d = p + 1) {
            p = chemin.find('.', d);
            if (p == std::string::npos) p = chemin.size();
            pas.push_back(chemin.substr(d, p - d));
        }
        int32_t comp = c_;
        std::vector<int32_t> liens;
        for (size_t k = 0; k + 1 < pas.size(); ++k) {
            int32_t x = attribut_de(comp, pas[k]);
            if (x < 0 || define_de(x) != 7 || !produit(cible(x))) {
                if (k > 0 && x >= 0 && define_de(x) == 11) return nullptr;
                if (k == 0) return nullptr;
                pourquoi = l_.nom(MC_comp, comp) + "." + pas[k] + " is no link to one on " + n_ + "'s path " + chemin;
                return nullptr;
            }
            liens.push_back(x);
            comp = cible(x);
        }
        int32_t a = attribut_de(comp, pas.back());
        const bool nom = a >= 0 && nom_lie(a) >= 0;
        if (a < 0 || (!simple(a) && !nom)) {
            pourquoi = l_.nom(MC_comp, comp) + "." + pas.back() + " has no field to show on " + n_ + "'s page";
            return nullptr;
        }
        /* Writing along a link that may be empty would make the occurrence it leads to. */
        const int32_t dir = l_.ref(MC_attr, liens[0], "pmdir");
        const bool obligatoire =
            (l_.n(MC_attr, liens[0], "flags") & 1) || l_.n(MC_dir, dir, "card_min") >= 1 || lien_tenu(liens[0]);
        const bool stocke = liens.size() == 1 && !nom && obligatoire;
        if (nom) liens.push_back(a);
        std::string base = n_;
        for (const std::string& x : pas) base += "__" + x;
        const std::string el = "el_" + base + "__lien";
        int genre = K_TEXTE;
        std::string ctl = "boite:bo_" + base + "__lien";
        if (!nom && define_de(a) == 10) genre = K_NOTICE, ctl = "notice:no_" + base + "__lien";
        else if (!nom && !l_.liste(MC_attr, a, "ppmval_possible").empty()) genre = K_VP, ctl = "vp:vp_" + base + "__lien";
        else if (!nom && define_de(a) == 5) genre = K_PORTE, ctl = "porte:po_" + base + "__lien";
        std::vector<std::string> cis;
        for (size_t k = 0; k < liens.size(); ++k) {
            cis.push_back("ci_" + base + "__lien" + std::to_string(k + 1));
            records_.push_back(record("ch_int_tab", cis.back()).champ("pmattr", attr_label(liens[k])).champ("pmelement", el).ecrire());
        }
        record r("element", el);
        r.champ("pmtable", t0_).liste("ppmch_int_tab", cis).champ("pmattr", attr_label(nom ? nom_lie(a) : a));
        r.nombre("type", genre).champ("pmrubrique", ctl);
        if (stocke) r.nombre("flags", 1 | 4);
        records_.push_back(r.ecrire());
        elements_t0_.push_back(el);
        element_de_controle_[ctl] = el;
        return &(champs_attr_[chemin] = {genre, ctl, {}});
    }

    /* Whether the settings say every occurrence C's screen opens on holds C's link `x`. */
    bool lien_tenu(int32_t x) const
    {
        auto it = r_.liens_tenus.find(n_);
        return it != r_.liens_tenus.end() &&
               std::find(it->second.begin(), it->second.end(), l_.nom(MC_attr, x)) != it->second.end();
    }

    /* The display conversion the settings give a member's attribute in lists; null when none. */
    const std::string* conversion(int32_t comp, int32_t x) const
    {
        auto it = r_.conversions.find(l_.nom(MC_comp, comp));
        if (it == r_.conversions.end()) return nullptr;
        auto c = it->second.find(l_.nom(MC_attr, x));
        return c == it->second.end() ? nullptr : &c->second;
    }

    int32_t attribut_de(int32_t comp, const std::string& nom) const
    {
        for (int32_t x : l_.liste(MC_comp, comp, "ppmattr"))
            if (l_.nom(MC_attr, x) == nom) return x;
        return -1;
    }

    /* The list of collection `a` of the occurrence of screen table `source`, whose loads reload it
    ** (`dependantes`, that table's dependent lists).  Laid out on the generated pages when the members
    ** cannot live without the source's occurrence and the source is the primary table; otherwise it is
    ** made only when a hand page asks for it (`demandee`) and shows there alone.  False: no list. */
    bool liste_faire(int32_t a, const std::string& cle, const std::string& source, const std::string& base,
                     std::vector<std::string>& dependantes, bool demandee, bool propres_seulement = false)
    {
        int32_t dir = l_.ref(MC_attr, a, "pmdir");
        int32_t retour = l_.ref(MC_dir, l_.ref(MC_dir, dir, "pmdir_dest"), "pmattr");
        int32_t membre = cible(a);
        if (retour < 0 || !produit(membre) || define_de(retour) != 7) return false;
        bool obligatoire = (l_.n(MC_attr, retour, "flags") & 1) ||
                           l_.n(MC_dir, l_.ref(MC_dir, dir, "pmdir_dest"), "card_min") >= 1;
        const bool hors_pages = propres_seulement || !obligatoire || source != t0_;
        if (hors_pages && !demandee) return false;
        std::vector<int32_t> colonnes = attributs_cle(membre);
        if (colonnes.empty() && nommant(membre) >= 0) colonnes.push_back(nommant(membre));
        std::vector<int32_t> coches;
        auto extra = r_.colonnes.find(l_.nom(MC_comp, membre));
        if (extra != r_.colonnes.end())
            for (const std::string& nom : extra->second)
                for (int32_t x : l_.liste(MC_comp, membre, "ppmattr"))
                    if (l_.nom(MC_attr, x) == nom &&
                        (simple(x) || ((nom_lie(x) >= 0 || conversion(membre, x)) && x != retour)) &&
                        std::find(colonnes.begin(), colonnes.end(), x) == colonnes.end()) {
                        colonnes.push_back(x);
                        /* Rows shown on a hand page alone are not edited beside it. */
                        if (define_de(x) == 5 && !hors_pages) coches.push_back(x);
                    }
        /* Members with no name of their own may still be listed by what is calculated of them. */
        const std::vector<int32_t> calculees = colonnes_calculees(membre);
        if (colonnes.empty() && calculees.empty()) return false;

        std::string tl = "tg_" + base, el = "el_" + base, li = "li_" + base;
        tables_listes_.push_back(tl);
        dependantes.push_back(li);
        std::vector<std::string> elements = {el}, colonnes_al, sous_actions;
        /* The members' order under C: by their sequence when a collection keeps one, else by their key. */
        int32_t tri = -1, par_cle = -1;
        for (int32_t k : l_.liste(MC_comp, membre, "ppmcoll")) {
            if (l_.n(MC_coll, k, "type") != 1 || l_.ref(MC_coll, k, "pmdir_tri") != l_.ref(MC_attr, retour, "pmdir")) continue;
            if (l_.n(MC_coll, k, "ordre") == 2) par_cle = k;
            for (int32_t ac : l_.liste(MC_coll, k, "ppmattr_coll"))
                if (l_.n(MC_attr_coll, ac, "ordre_tri") && l_.nom(MC_attr, l_.ref(MC_attr_coll, ac, "pmattr")) == "sequence" &&
                    tri < 0)
                    tri = k;
        }
        if (tri < 0) tri = par_cle;

        bloc b;
        int y = 0;
        int largeur = X_CHAMP + L_CHAMP - X_LIBELLE;
        b.controles.push_back({"text", -1, libelle_attr(a) + ":", X_LIBELLE, y, L_LIBELLE, 10, ""});
        y += 11;
        /* Column headers side by side over the list, hidden: they give the columns their
        ** titles, and the list control draws its own header row. */
        int x = X_LIBELLE;
        int nb_larges = int(colonnes.size() + calculees.size() - coches.size());
        int l_large = nb_larges ? (largeur - 24 * int(coches.size())) / nb_larges : 0;
        for (int32_t col : colonnes) {
            bool coche = std::find(coches.begin(), coches.end(), col) != coches.end();
            std::string bc = base + "__" + l_.nom(MC_attr, col);
            std::string ec = "el_" + bc, al = "al_" + bc;
            elements.push_back(ec);
            colonnes_al.push_back(al);
            /* A link column shows the linked occurrence's name, read through the link, unless a
            ** display conversion makes the text from the row and its link. */
            const std::string* conv = conversion(membre, col);
            const bool lien = !simple(col) && !conv;
            record r("element", ec);
            r.champ("pmtable", tl);
            if (lien) r.liste("ppmch_int_tab", {"ci_" + bc});
            r.champ("pmattr", attr_label(lien ? nom_lie(col) : col));
            if (conv) r.champ("pmtostr", *conv);
            /* A flag with a conversion shows the conversion's text, not a check box. */
            records_.push_back(r.nombre("type", K_COLONNE)
                                   .champ("pmrubrique", "attr_liste:" + al)
                                   .nombre("flags", conv && define_de(col) == 5 ? 256 | 0x80 : 256)
                                   .ecrire());
            if (lien)
                records_.push_back(
                    record("ch_int_tab", "ci_" + bc).champ("pmattr", attr_label(col)).champ("pmelement", ec).ecrire());
            int w = coche ? 24 : l_large;
            b.controles.push_back({"text", 0, libelle_attr(col), x, y, w, 10, "hidden"});
            controles_a_lier(b, K_COLONNE, "attr_liste:" + al, b.controles.size() - 1, "", li);
            x += w;
        }
        for (int32_t col : calculees) x = colonne_calculee(b, base, tl, li, col, x, y, l_large, elements, colonnes_al);
        b.controles.push_back({"list", 0, "", X_LIBELLE, y, largeur, H_LISTE, ""});
        controles_a_lier(b, K_LISTE, "liste:" + li, b.controles.size() - 1, el);
        y += H_LISTE + 2;
        /* A boolean column is edited for the selected row and saved with the table's Modify. */
        for (int32_t col : coches) {
            std::string bc = base + "__" + l_.nom(MC_attr, col) + "__saisie";
            std::string ec = "el_" + bc, po = "po_" + bc;
            elements.push_back(ec);
            records_.push_back(record("element", ec)
                                   .champ("pmtable", tl)
                                   .champ("pmattr", attr_label(col))
                                   .nombre("type", K_PORTE)
                                   .champ("pmrubrique", "porte:" + po)
                                   .nombre("flags", 4)
                                   .ecrire());
            b.controles.push_back({"check", 0, libelle_attr(col), X_LIBELLE, y, L_CHAMP, 12, ""});
            controles_a_lier(b, K_PORTE, "porte:" + po, b.controles.size() - 1, ec);
            y += LIGNE;
        }
        if (!coches.empty()) {
            std::string ac = "ac_" + base + "_modifier", sa = "sa_" + base + "_modifier";
            sous_actions.push_back(sa);
            records_.push_back(record("sous_action", sa)
                                   .champ("pmtable", tl)
                                   .champ("pmoperation", "op_modifier")
                                   .champ("pmaction", ac)
                                   .ecrire());
            b.controles.push_back({"button", 0, "Modify", X_LIBELLE + largeur - L_BOUTON, y - LIGNE, L_BOUTON, H_BOUTON, ""});
            actions_liste_.push_back(ac);
            controles_a_lier(b, K_ACTION, "action:" + ac, b.controles.size() - 1, "");
        }
        b.hauteur = y + 4;
        /* The list's table is written last: hand pages may still give it fields and buttons. */
        listes_info_[cle] = {tl, base, membre, retour, elements, sous_actions, false, {}};
        records_.push_back(record("element", el)
                               .champ("pmtable", tl)
                               .champ("pmattr", attr_label(retour))
                               .nombre("type", K_LISTE)
                               .champ("pmrubrique", "liste:" + li)
                               .ecrire());
        listes_gen_.push_back({li, el, colonnes_al, tri >= 0 ? l_.label(MC_coll, tri) : std::string(), source, {}});
        champs_attr_[cle] = {K_LISTE, "liste:" + li, colonnes_al};
        if (!hors_pages) blocs_.push_back(std::move(b));
        return true;
    }

    /* A table of the occurrence C's link `x` leads to, set from the link's value by a neighbour
    ** field (never written) each time C's occurrence loads: the source of lists reached through it. */
    voisin_info& voisin(int32_t x)
    {
        const std::string nom = l_.nom(MC_attr, x);
        if (auto it = voisins_.find(nom); it != voisins_.end()) return it->second;
        const std::string b = n_ + "__" + nom, tv = "tg_" + b + "__voisin", el = "el_" + b + "__voisin",
                          vt = "vt_" + b;
        elements_t0_.push_back(el);
        tables_listes_.push_back(tv);
        records_.push_back(record("element", el)
                               .champ("pmtable", t0_)
                               .champ("pmattr", attr_label(x))
                               .nombre("type", K_VOISIN_INTRA)
                               .champ("pmrubrique", "voisin_intra:" + vt)
                               .ecrire());
        records_.push_back(record("voisin_intra", vt).champ("pmelement", el).champ("pmtable", tv).ecrire());
        return voisins_[nom] = {tv, l_.label(MC_comp, cible(x)), {}};
    }

    /* `le_x.les_y`: the list of collection les_y of the occurrence C's link le_x leads to, on a hand
    ** page.  Null with no fault when le_x is no link to one of C (the path may be a row's field). */
    const champ_attr* liste_par_lien(const std::string& chemin, std::string& pourquoi)
    {
        if (const champ_attr* f = trouve(champs_attr_, chemin)) return f;
        size_t p = chemin.find('.');
        const std::string lien = chemin.substr(0, p), coll = chemin.substr(p + 1);
        int32_t x = attribut_de(c_, lien);
        if (x < 0 || define_de(x) != 7 || !produit(cible(x))) return nullptr;
        int32_t o = cible(x), y = attribut_de(o, coll);
        /* A field through the link, or of a row of a list reached through it: not a list. */
        if (coll.find('.') != std::string::npos || y < 0 || define_de(y) != 11) return nullptr;
        if (!liste_faire(y, chemin, voisin(x).table, n_ + "__" + lien + "__" + coll, voisin(x).listes, true)) {
            pourquoi = l_.nom(MC_comp, o) + "." + coll + " has no list to show on " + n_ + "'s page";
            return nullptr;
        }
        return trouve(champs_attr_, chemin);
    }

    /* Pages written by hand go first: their OK and Cancel are the screen's, their popup the pages'. */
    void page_propre()
    {
        if (auto it = r_.modifier.find(n_); it != r_.modifier.end()) modifier_ = &it->second;
        auto it = r_.pages_propres.find(n_);
        if (it == r_.pages_propres.end()) return;
        propres_ = it->second;
        items_propres_.resize(propres_.size());
        for (size_t k = 0; k < propres_.size(); ++k)
        for (const auto& [id, controle] : {std::pair<int, std::string>{ID_OK, "action:ac_" + n_ + "_ok"},
                                           {ID_ANNULER, "action:ac_" + n_ + "_annuler"},
                                           {int(propres_[k].popup), "popup:pp_" + n_}}) {
            std::string label = "it_" + n_ + "_propre" + (k ? std::to_string(k + 1) : "") + "_" + std::to_string(id);
            items_propres_[k].push_back(label);
            items_de_controle_[controle].push_back(label);
            records_items_.push_back(record("item", label)
                                         .champ("pmpage", propre_label(k))
                                         .nombre("type", id == int(propres_[k].popup) ? K_POPUP : K_ACTION)
                                         .champ("pm", controle)
                                         .nombre("no_item", id)
                                         .ecrire());
        }
    }

    /* Notes the item records a block's control needs: made when the block lands on a page. */
    void controles_a_lier(bloc& b, int genre, const std::string& controle, size_t index, const std::string& element,
                          const std::string& liste_de_colonne = {})
    {
        b.items.push_back({genre, controle, index});
        if (!element.empty()) element_de_controle_[controle] = element;
        if (!liste_de_colonne.empty()) colonne_liste_[controle] = liste_de_colonne;
    }

    /* Cuts the blocks into pages and makes every page's items and buttons. */
    void decouper()
    {
        int limite = int(r_.lignes_par_page) * LIGNE + 8;
        pages_.emplace_back();
        for (bloc& b : blocs_) {
            if (pages_.back().y + b.hauteur > limite && pages_.back().y > 8) pages_.emplace_back();
            placer(pages_.size() - 1, b);
        }
        for (size_t k = 0; k < pages_.size(); ++k) boutons(k);
        champs_propres();
        actions_propres();
        multis_propres();
        filtres_faire();
        ecrire_controles();
    }

    /* Fields of the generated pages also shown on hand pages: one more item of the same control,
    ** in the hand dialog's own control, so both pages show and store the same value.  A field of
    ** a list's selected row (`les_x.a`) is made here, on the list's table, at its first use. */
    void champs_propres()
    {
        pris_.assign(propres_.size(), {});
        for (size_t k = 0; k < propres_.size(); ++k) pris_[k] = {ID_OK, ID_ANNULER, propres_[k].popup};
        auto it = r_.champs_propres.find(n_);
        if (it == r_.champs_propres.end()) return;
        for (const eg_reglages::champ_propre& c : it->second) {
            auto faute = [&](const std::string& t) {
                if (erreur_.empty()) erreur_ = "champ of line " + std::to_string(c.ligne) + ": " + t;
            };
            size_t k = page_propre_de(c.dialogue);
            if (k == propres_.size()) {
                faute("page " + std::to_string(c.dialogue) + " is not a hand page of " + n_);
                continue;
            }
            std::string pourquoi;
            const champ_attr* f = nullptr;
            if (c.attribut.find('.') == std::string::npos)
                f = choisi(c.attribut) ? lien_choisi(c.attribut, pourquoi) : trouve(champs_attr_, c.attribut);
            else if (!(f = liste_par_lien(c.attribut, pourquoi)) && pourquoi.empty() &&
                     !(f = champ_par_lien(c.attribut, pourquoi)) && pourquoi.empty())
                f = champ_de_ligne(c.attribut, pourquoi);
            if (!f) {
                faute(pourquoi.empty() ? n_ + "." + c.attribut + " has no field on the generated screen" : pourquoi);
                continue;
            }
            const uint32_t popup = propres_[k].popup;
            bool pris = c.item == ID_OK || c.item == ID_ANNULER || c.item == popup;
            for (uint32_t h : c.entetes) pris = pris || h == ID_OK || h == ID_ANNULER || h == popup;
            if (pris) {
                faute("items 1, 2 and " + std::to_string(popup) + " of page " + std::to_string(c.dialogue) +
                      " are its OK, Cancel and pages popup");
                continue;
            }
            if (c.entetes.size() > f->colonnes.size()) {
                faute("more column titles than " + n_ + "." + c.attribut + "'s list has columns");
                continue;
            }
            for (size_t h = 0; h < c.entetes.size(); ++h)
                item_propre(k, K_COLONNE, "attr_liste:" + f->colonnes[h], c.entetes[h]);
            item_propre(k, f->genre, f->controle, c.item);
        }
    }

    /* Buttons of hand pages: each its action, whose sub-action runs the operation on the table. */
    void actions_propres()
    {
        auto it = r_.actions_propres.find(n_);
        if (it == r_.actions_propres.end()) return;
        for (const eg_reglages::action_propre& a : it->second) {
            auto faute = [&](const std::string& t) {
                if (erreur_.empty()) erreur_ = "action of line " + std::to_string(a.ligne) + ": " + t;
            };
            size_t k = page_propre_de(a.dialogue);
            if (k == propres_.size()) {
                faute("page " + std::to_string(a.dialogue) + " is not a hand page of " + n_);
                continue;
            }
            if (pris_[k].count(a.item)) {
                faute("item " + std::to_string(a.item) + " of page " + std::to_string(a.dialogue) +
                      " is already its OK, Cancel, pages popup or a field");
                continue;
            }
            int32_t op = -1;
            for (size_t o = 0; o < l_.m.tables[MC_operation].size() && op < 0; ++o)
                if (l_.m.tables[MC_operation][o].label == a.operation) op = int32_t(o);
            if (op < 0) {
                faute("there is no operation '" + a.operation + "'");
                continue;
            }
            /* Attaching and detaching several (types 9 and 7) act on a field: a link to many. */
            const int64_t type_op = l_.n(MC_operation, op, "type");
            const bool sur_champ = type_op == 7 || type_op == 9;
            std::string table = t0_;
            liste_info* li = nullptr;
            choix_info* ch = nullptr;
            if (choisi(a.collection)) {
                std::string pourquoi;
                if (!lien_choisi(a.collection, pourquoi)) {
                    faute(pourquoi);
                    continue;
                }
                ch = &choix_[a.collection];
            } else if (!a.collection.empty()) {
                /* A list reached through a link is not the screen occurrence's: no row joins it from
                ** here, its rows are only modified or deleted. */
                const bool par_lien = a.collection.find('.') != std::string::npos;
                auto x = !par_lien || type_op == 3 || type_op == 4 ? listes_info_.find(a.collection) : listes_info_.end();
                if (x == listes_info_.end()) {
                    faute(n_ + "." + a.collection + " has no list on the generated screen");
                    continue;
                }
                li = &x->second;
                table = li->tl;
                if (!par_lien) proprio_de_liste(*li);
            }
            std::string base = "_" + n_ + "_propre" + (k ? std::to_string(k + 1) : "") + "_" + std::to_string(a.item);
            std::string ac = "ac" + base, sa = "sa" + base;
            if (ch) {
                /* The operation acts on the link's field: the engine hands it the element. */
                ch->sous_actions.push_back(sa);
                records_.push_back(record("sous_action", sa)
                                       .champ("pmelement", ch->element)
                                       .champ("pmoperation", a.operation)
                                       .champ("pmaction", ac)
                                       .ecrire());
                actions_liste_.push_back(ac);
                item_propre(k, K_ACTION, "action:" + ac, a.item);
                continue;
            }
            if (li && sur_champ) {
                /* The list's rows are linked to C's occurrence, or no more, through their link back. */
                li->sous_actions_proprio.push_back(sa);
                records_.push_back(record("sous_action", sa)
                                       .champ("pmelement", "el_" + li->base + "__proprio")
                                       .champ("pmoperation", a.operation)
                                       .champ("pmaction", ac)
                                       .ecrire());
                actions_liste_.push_back(ac);
                item_propre(k, K_ACTION, "action:" + ac, a.item);
                continue;
            }
            (li ? li->sous_actions : sous_actions_propres_).push_back(sa);
            records_.push_back(
                record("sous_action", sa).champ("pmtable", table).champ("pmoperation", a.operation).champ("pmaction", ac).ecrire());
            actions_liste_.push_back(ac);
            item_propre(k, K_ACTION, "action:" + ac, a.item);
        }
    }

    /* Whether an `action` line of C runs its operation on link `nom` of C (a link to one): the
    ** button chooses the linked occurrence, and hand pages show that link's field for it. */
    bool choisi(const std::string& nom) const
    {
        if (nom.empty() || nom.find('.') != std::string::npos) return false;
        auto it = r_.actions_propres.find(n_);
        if (it == r_.actions_propres.end()) return false;
        int32_t x = attribut_de(c_, nom);
        if (x < 0 || define_de(x) != 7) return false;
        for (const eg_reglages::action_propre& a : it->second)
            if (a.collection == nom) return true;
        return false;
    }

    /* A link to one that a button chooses: a table of the linked concept whose occurrence the
    ** choice sets, keyed by the linked occurrence's schema (read through C's own link of that
    ** name) and its name, which its field shows; an intra-table neighbour field of C stores the
    ** link when the screen is stored.  The schema also gives the candidates: those of the screen
    ** occurrence's schema.  Made once; null with the fault when the link cannot be so chosen. */
    const champ_attr* lien_choisi(const std::string& nom, std::string& pourquoi)
    {
        if (auto it = choix_.find(nom); it != choix_.end()) return &it->second.champ;
        int32_t x = attribut_de(c_, nom), o = x < 0 ? -1 : cible(x);
        int32_t n = produit(o) ? nommant(o) : -1, etoile = n < 0 ? -1 : l_.ref(MC_comp, o, "pmetoile"), meme = -1;
        if (etoile >= 0)
            for (int32_t y : l_.liste(MC_comp, c_, "ppmattr"))
                if (l_.nom(MC_attr, y) == l_.nom(MC_attr, etoile) && define_de(y) == 7 && cible(y) == cible(etoile)) meme = y;
        if (meme < 0) {
            pourquoi = n_ + "." + nom + " cannot be chosen: its concept has no name and schema that " + n_ + " shares";
            return nullptr;
        }
        const std::string b = n_ + "__" + nom + "__choix", tv = "tg_" + b, vt = "vt_" + b, el = "el_" + b,
                          en = "el_" + b + "__nom", ee = "el_" + b + "__etoile", vi = "vi_" + b, ci = "ch_" + b,
                          ek = "el_" + b + "__cle", vk = "vt_" + b + "__cle", ctl = "boite:bo_" + b;
        tables_listes_.push_back(tv);
        elements_t0_.push_back(el);
        vinters_t0_.push_back(vi);
        element_de_controle_[ctl] = en;
        /* A key an add would need: a lookup made while no name is shown leaves the table empty
        ** instead of asking for an occurrence that was never given. */
        records_.push_back(record("element", en)
                               .champ("pmtable", tv)
                               .champ("pmattr", attr_label(n))
                               .nombre("type", K_TEXTE)
                               .champ("pmrubrique", ctl)
                               .nombre("flags", 1 | 2)
                               .ecrire());
        records_.push_back(record("element", ee)
                               .champ("pmtable", tv)
                               .champ("pmattr", attr_label(etoile))
                               .nombre("type", K_VOISIN)
                               .champ("pmrubrique", "voisin_inter:" + vi)
                               .nombre("flags", 2)
                               .ecrire());
        /* The schema again as the key's link: an inter-table neighbour holds no value of its own.
        ** It follows no table (it only keys this one), and comes after the neighbour above, which
        ** is the one the candidates are reached through. */
        records_.push_back(record("element", ek)
                               .champ("pmtable", tv)
                               .champ("pmattr", attr_label(etoile))
                               .nombre("type", K_VOISIN_INTRA)
                               .champ("pmrubrique", "voisin_intra:" + vk)
                               .nombre("flags", 2)
                               .ecrire());
        records_.push_back(record("voisin_intra", vk).champ("pmelement", ek).ecrire());
        records_.push_back(
            record("voisin_inter", vi).champ("pmelement", ee).champ("pmtable", t0_).liste("ppmch_inter", {ci}).ecrire());
        records_.push_back(record("ch_inter", ci).champ("pmattr", attr_label(meme)).champ("pmvoisin_inter", vi).ecrire());
        records_.push_back(record("voisin_intra", vt).champ("pmelement", el).champ("pmtable", tv).ecrire());
        records_.push_back(record("table", tv)
                               .champ("pmcomp", l_.label(MC_comp, o))
                               .champ("pmecran", e_)
                               .liste("ppmelement", {en, ee, ek})
                               .liste("ppmvoisin_intra", {vt})
                               .nombre("card_max", 1)
                               .ecrire());
        choix_info& c = choix_[nom];
        c.element = el;
        c.attr = attr_label(x);
        c.vt = vt;
        c.champ = {K_TEXTE, ctl, {}};
        return &c.champ;
    }

    size_t page_propre_de(uint32_t dialogue) const
    {
        size_t k = 0;
        while (k < propres_.size() && propres_[k].dialogue != dialogue) ++k;
        return k;
    }

    /* One item of hand page k in control `controle`. */
    void item_propre(size_t k, int genre, const std::string& controle, uint32_t no)
    {
        std::string label = "it_" + n_ + "_propre" + (k ? std::to_string(k + 1) : "") + "_" + std::to_string(no);
        pris_[k].insert(no);
        items_propres_[k].push_back(label);
        items_de_controle_[controle].push_back(label);
        records_items_.push_back(record("item", label)
                                     .champ("pmpage", propre_label(k))
                                     .nombre("type", genre)
                                     .champ("pm", controle)
                                     .nombre("no_item", no)
                                     .ecrire());
    }

    template <class M>
    static const typename M::mapped_type* trouve(const M& m, const std::string& cle)
    {
        auto it = m.find(cle);
        return it == m.end() ? nullptr : &it->second;
    }

    /* The field of attribute `a` of the row selected in list `les_x` (`les_x.a`), made once: a value
    ** added and modified with the list's table, or a linked occurrence's name, read-only. */
    const champ_attr* champ_de_ligne(const std::string& chemin, std::string& pourquoi)
    {
        if (const champ_attr* f = trouve(champs_ligne_, chemin)) return f;
        /* The list is all but the last step: `les_x`, or `le_y.les_x` reached through a link. */
        size_t p = chemin.rfind('.');
        std::string coll = chemin.substr(0, p), nom = chemin.substr(p + 1);
        auto li = listes_info_.find(coll);
        if (li == listes_info_.end()) {
            pourquoi = n_ + "." + coll + " has no list on the generated screen";
            return nullptr;
        }
        liste_info& l = li->second;
        int32_t x = attribut_de(l.membre, nom);
        const std::string membre = l_.nom(MC_comp, l.membre);
        if (x < 0 || x == l.retour || (!simple(x) && nom_lie(x) < 0)) {
            pourquoi = membre + "." + nom + " has no field in " + n_ + "." + coll + "'s rows";
            return nullptr;
        }
        std::string b = l.base + "__" + nom + "__ligne", el = "el_" + b;
        int genre = K_TEXTE, flags = 1 | 4;
        std::string ctl = "boite:bo_" + b;
        record r("element", el);
        r.champ("pmtable", l.tl);
        if (!simple(x)) {
            r.liste("ppmch_int_tab", {"ci_" + b});
            records_.push_back(record("ch_int_tab", "ci_" + b).champ("pmattr", attr_label(x)).champ("pmelement", el).ecrire());
            flags = 0;
        } else if (define_de(x) == 10) {
            genre = K_NOTICE, ctl = "notice:no_" + b;
        } else if (!l_.liste(MC_attr, x, "ppmval_possible").empty()) {
            genre = K_VP, ctl = "vp:vp_" + b;
        } else if (define_de(x) == 5) {
            genre = K_PORTE, ctl = "porte:po_" + b;
        }
        r.champ("pmattr", attr_label(simple(x) ? x : nom_lie(x))).nombre("type", genre).champ("pmrubrique", ctl);
        if (flags) r.nombre("flags", flags);
        records_.push_back(r.ecrire());
        l.elements.push_back(el);
        element_de_controle_[ctl] = el;
        return &(champs_ligne_[chemin] = {genre, ctl, {}});
    }

    /* A new row added through a hand page's button joins the screen's occurrence: the list's
    ** table gets the link back to it, as a neighbour field of the primary table. */
    void proprio_de_liste(liste_info& l)
    {
        if (l.proprio) return;
        l.proprio = true;
        /* Its element is written with the list's table: buttons may still run operations on it. */
        std::string el = "el_" + l.base + "__proprio", vi = "vi_" + l.base;
        l.elements.push_back(el);
        vinters_t0_.push_back(vi);
        records_.push_back(record("voisin_inter", vi).champ("pmelement", el).champ("pmtable", t0_).ecrire());
        etoile_suivre(l.base, l.membre, l.retour, c_, l.tl, t0_, l.elements, vinters_t0_);
    }

    /* A new row's star link (the schema a row belongs to) follows the occurrence it joins, when
    ** that occurrence's concept has a link of the same name to the same concept: a neighbour field
    ** of `table` read through the occurrence's table `source`.  `membre` is the row's concept,
    ** `retour` the link back to the occurrence (nothing to follow when it is the star link). */
    void etoile_suivre(const std::string& b, int32_t membre, int32_t retour, int32_t comp_source, const std::string& table,
                       const std::string& source, std::vector<std::string>& elements, std::vector<std::string>& suiveurs)
    {
        const int32_t etoile = l_.ref(MC_comp, membre, "pmetoile");
        if (etoile < 0 || etoile == retour) return;
        int32_t meme = -1;
        for (int32_t y : l_.liste(MC_comp, comp_source, "ppmattr"))
            if (l_.nom(MC_attr, y) == l_.nom(MC_attr, etoile) && define_de(y) == 7 && cible(y) == cible(etoile)) meme = y;
        if (meme < 0) return;
        const std::string ee = "el_" + b + "__etoile", ve = "vi_" + b + "__etoile", ch = "ch_" + b + "__etoile";
        elements.push_back(ee);
        suiveurs.push_back(ve);
        records_.push_back(record("element", ee)
                               .champ("pmtable", table)
                               .champ("pmattr", attr_label(etoile))
                               .nombre("type", K_VOISIN)
                               .champ("pmrubrique", "voisin_inter:" + ve)
                               .nombre("flags", 1)
                               .ecrire());
        records_.push_back(
            record("voisin_inter", ve).champ("pmelement", ee).champ("pmtable", source).liste("ppmch_inter", {ch}).ecrire());
        records_.push_back(record("ch_inter", ch).champ("pmattr", attr_label(meme)).champ("pmvoisin_inter", ve).ecrire());
    }

    std::string item_label(size_t k, int id) const { return "it_" + n_ + "_" + std::to_string(k + 1) + "_" + std::to_string(id); }

    void placer(size_t k, bloc& b)
    {
        page_gen& p = pages_[k];
        std::vector<int> ids(b.controles.size(), -1);
        for (size_t i = 0; i < b.controles.size(); ++i) {
            controle c = b.controles[i];
            c.y += p.y;
            c.id = p.id++;
            ids[i] = c.id;
            p.controles.push_back(c);
        }
        for (const bloc::item_a_faire& it : b.items) {
            std::string label = item_label(k, ids[it.index_controle]);
            p.items.push_back(label);
            items_de_controle_[it.controle].push_back(label);
            records_items_.push_back(record("item", label)
                                         .champ("pmpage", page_label(k))
                                         .nombre("type", it.genre)
                                         .champ("pm", it.controle)
                                         .nombre("no_item", ids[it.index_controle])
                                         .ecrire());
        }
        p.y += b.hauteur;
    }

    void boutons(size_t k)
    {
        page_gen& p = pages_[k];
        struct bouton {
            int id;
            const char* texte;
            const char* action;
            const char* operation;
            int y;
            const char* style;
        };
        const bouton bs[] = {{ID_OK, "OK", "ok", "op_ok", 8, "default"},
                             {ID_ANNULER, "Cancel", "annuler", "op_annuler", 26, ""},
                             {ID_AJOUTER, "Add", "ajouter", "op_ajouter", 64, ""},
                             {ID_MODIFIER, "Modify", "modifier", modifier_ ? modifier_->c_str() : "op_modifier", 82, ""},
                             {ID_SUPPRIMER, "Delete", "supprimer", "op_supprimer", 100, ""}};
        for (const bouton& b : bs) {
            p.controles.push_back({"button", b.id, b.texte, X_BOUTONS, b.y, L_BOUTON, H_BOUTON, b.style});
            std::string label = item_label(k, b.id), ac = "ac_" + n_ + "_" + b.action;
            p.items.push_back(label);
            items_de_controle_["action:" + ac].push_back(label);
            records_items_.push_back(record("item", label)
                                         .champ("pmpage", page_label(k))
                                         .nombre("type", K_ACTION)
                                         .champ("pm", "action:" + ac)
                                         .nombre("no_item", b.id)
                                         .ecrire());
            if (k == 0) actions_t0_.push_back({ac, b.operation});
        }
        /* Browse buttons: hidden until the engine places and shows them. */
        const char* fleches[4] = {"|<", "<", ">", ">|"};
        for (int i = 0; i < 4; ++i)
            p.controles.push_back({"button", ID_NAVIGATION + i, fleches[i], X_BOUTONS + 13 * i, 44, 13, H_BOUTON, "hidden"});
        if (p.y < 120) p.y = 120;
        if (pages_.size() + propres_.size() < 2) return;
        p.controles.push_back({"popup", ID_PAGES, "", X_BOUTONS, 124, L_BOUTON, H_BOUTON, ""});
        std::string label = item_label(k, ID_PAGES);
        p.items.push_back(label);
        items_de_controle_["popup:pp_" + n_].push_back(label);
        records_items_.push_back(record("item", label)
                                     .champ("pmpage", page_label(k))
                                     .nombre("type", K_POPUP)
                                     .champ("pm", "popup:pp_" + n_)
                                     .nombre("no_item", ID_PAGES)
                                     .ecrire());
        if (p.y < 142) p.y = 142;
    }

    /* The control records, now that their items are known. */
    void ecrire_controles()
    {
        for (const std::string& r : records_items_) records_.push_back(r);
        /* A chosen link's field of C, empty allowed, stored with C's add and modify. */
        for (const auto& [nom, c] : choix_)
            records_.push_back(record("element", c.element)
                                   .champ("pmtable", t0_)
                                   .champ("pmattr", c.attr)
                                   .nombre("type", K_VOISIN_INTRA)
                                   .champ("pmrubrique", "voisin_intra:" + c.vt)
                                   .nombre("flags", 1 | 4 | 0x20)
                                   .liste("ppmsaction", c.sous_actions)
                                   .ecrire());
        for (const auto& [nom, li] : listes_info_) {
            if (!li.proprio) continue;
            record r("element", "el_" + li.base + "__proprio");
            r.champ("pmtable", li.tl)
                .champ("pmattr", attr_label(li.retour))
                .nombre("type", K_VOISIN)
                .champ("pmrubrique", "voisin_inter:vi_" + li.base)
                .nombre("flags", 1);
            if (!li.sous_actions_proprio.empty()) r.liste("ppmsaction", li.sous_actions_proprio);
            records_.push_back(r.ecrire());
        }
        for (const auto& [nom, li] : listes_info_)
            records_.push_back(record("table", li.tl)
                                   .champ("pmcomp", l_.label(MC_comp, li.membre))
                                   .champ("pmecran", e_)
                                   .liste("ppmsous_action", li.sous_actions)
                                   .liste("ppmelement", li.elements)
                                   .nombre("card_max", -1)
                                   .ecrire());
        for (auto& [controle, items] : items_de_controle_) {
            size_t p = controle.find(':');
            std::string table = controle.substr(0, p), label = controle.substr(p + 1);
            if (table == "action" || table == "popup" || table == "liste" || table == "attr_liste") continue;
            records_.push_back(record(table.c_str(), label)
                                   .champ("pmelement", element_de_controle_[controle])
                                   .liste("ppmitem", items)
                                   .ecrire());
        }
        /* Every column, also those of a list that a hand page shows without titles of its own. */
        for (auto& [controle, liste] : colonne_liste_) {
            std::string al = controle.substr(controle.find(':') + 1);
            std::string el = "el_" + al.substr(3);
            records_.push_back(record("attr_liste", al)
                                   .champ("pmliste", liste)
                                   .champ("pmelement", el)
                                   .liste("ppmitem", items_de_controle_[controle])
                                   .ecrire());
        }
        for (const auto& [nom, v] : voisins_)
            records_.push_back(record("table", v.table)
                                   .champ("pmcomp", v.comp)
                                   .champ("pmecran", e_)
                                   .liste("ppmliste_dep", v.listes)
                                   .nombre("card_max", 1)
                                   .ecrire());
        for (const liste_gen& lg : listes_gen_) {
            record r("liste", lg.li);
            r.champ("pmelement", lg.element).champ("pmtable_src", lg.source).liste("ppmattr_liste", lg.colonnes);
            r.liste("ppmitem", items_de_controle_["liste:" + lg.li]);
            if (!lg.tri.empty()) r.champ("pmcoll_tri", lg.tri);
            if (!lg.filtre.empty()) r.liste("ppmsel_liste", {lg.filtre});
            records_.push_back(r.ecrire());
        }
        for (auto& [ac, op] : actions_t0_) {
            std::string sa = "sa_" + ac.substr(3);
            /* OK and Cancel act on the whole screen: their sub-actions name no table. */
            bool ecran_entier = op == "op_ok" || op == "op_annuler";
            record r("sous_action", sa);
            if (!ecran_entier) {
                sous_actions_t0_.push_back(sa);
                r.champ("pmtable", t0_);
            }
            records_.push_back(r.champ("pmoperation", op).champ("pmaction", ac).ecrire());
            records_.push_back(record("action", ac)
                                   .liste("ppmitem", items_de_controle_["action:" + ac])
                                   .liste("ppmsous_action", {sa})
                                   .ecrire());
        }
        for (const std::string& ac : actions_liste_)
            records_.push_back(record("action", ac)
                                   .liste("ppmitem", items_de_controle_["action:" + ac])
                                   .liste("ppmsous_action", {"sa_" + ac.substr(3)})
                                   .ecrire());
        if (pages_.size() + propres_.size() > 1) {
            records_.push_back(record("popup", "pp_" + n_)
                                   .liste("ppmpopup_item", {"pi_" + n_})
                                   .liste("ppmitem", items_de_controle_["popup:pp_" + n_])
                                   .nombre("no_texte", r_.premiere_page - 1)
                                   .ecrire());
            records_.push_back(record("popup_item", "pi_" + n_).champ("pmpopup", "pp_" + n_).ecrire());
        }
    }

    /* ---- multi-valued fields of hand pages, and the tables they live on (`multi`, `table`) ----
    ** A multi-valued field is one element of kind 21 whose `multi` record names the procedure that
    ** splits the value into its parts and composes it back; each part (`multi_val`) has an item of
    ** kind 22 on every hand page that shows the field.  Fields of an occurrence the screen does not
    ** open on live on tables the settings name (a column's default format, the format a list
    ** selects): the procedures tell them apart by those names. */

    struct nommee_info {
        std::string nom;
        int32_t comp = -1;
        std::string op;
        std::vector<std::string> elements, vinters;    /* its fields; neighbour fields following it */
    };
    std::map<std::string, nommee_info> nommees_;         /* by the table's name */
    struct multi_info {
        std::string element, multi, proc, base;
        std::vector<int> genres;
        std::vector<std::string> types, valeurs;          /* each part's value type and values' labels */
        std::vector<std::vector<std::string>> items;      /* each part's items */
    };
    std::map<std::string, multi_info> multis_;           /* by table and field path */
    std::vector<std::string> multis_ordre_;
    std::set<std::string> domaines_ecrits_;

    void multi_faute(int ligne, const std::string& t)
    {
        if (erreur_.empty()) erreur_ = "line " + std::to_string(ligne) + ": " + t;
    }

    int32_t comp_nomme(const std::string& nom) const
    {
        for (size_t c = 0; c < l_.m.tables[MC_comp].size(); ++c)
            if (l_.nom(MC_comp, int32_t(c)) == nom) return int32_t(c);
        return -1;
    }
    bool label_existe(int table, const std::string& label) const
    {
        for (const mc_record& x : l_.m.tables[table])
            if (x.label == label) return true;
        return false;
    }
    int32_t calc_de(int32_t comp, const std::string& nom) const
    {
        for (int32_t x : l_.liste(MC_comp, comp, "ppmattr_calc"))
            if (l_.nom(MC_attr_calc, x) == nom) return x;
        return -1;
    }
    std::string type_bool() const
    {
        for (size_t t = 0; t < l_.m.tables[MC_type].size(); ++t)
            if (l_.n(MC_type, int32_t(t), "define") == 5) return l_.label(MC_type, int32_t(t));
        return {};
    }

    /* The tables of C's `table` lines, each with the neighbour fields that make it follow its source:
    ** the link to the source's occurrence (the candidates a filter of the set-up keeps) and, when the
    ** concept's owner link has a namesake on the source's concept, the owner an added occurrence takes. */
    void tables_nommees()
    {
        auto it = r_.tables_nommees.find(n_);
        if (it == r_.tables_nommees.end()) return;
        for (const eg_reglages::table_nommee& t : it->second) {
            nommee_info x;
            x.nom = t.nom;
            x.comp = comp_nomme(t.comp);
            if (!produit(x.comp)) return multi_faute(t.ligne, t.comp + " is no concept of the product");
            if (!t.operation.empty() && !label_existe(MC_operation, t.operation))
                return multi_faute(t.ligne, "there is no operation '" + t.operation + "'");
            x.op = t.operation;
            std::vector<std::string>* suiveurs = &vinters_t0_;
            std::string source = t0_;
            int32_t comp_source = c_;
            if (!t.source.empty()) {
                auto s = nommees_.find(t.source);
                if (s == nommees_.end()) return multi_faute(t.ligne, "table " + t.source + " is not named before it");
                suiveurs = &s->second.vinters;
                source = t.source;
                comp_source = s->second.comp;
            }
            if (!t.lien.empty()) {
                const int32_t a = attribut_de(x.comp, t.lien);
                if (a < 0 || define_de(a) != 7 || cible(a) != comp_source)
                    return multi_faute(t.ligne, t.comp + "." + t.lien + " is no link to the occurrence of " + source);
                const std::string b = n_ + "__" + t.nom, el = "el_" + b + "__lien", vi = "vi_" + b;
                x.elements.push_back(el);
                suiveurs->push_back(vi);
                records_.push_back(record("element", el)
                                       .champ("pmtable", t.nom)
                                       .champ("pmattr", attr_label(a))
                                       .nombre("type", K_VOISIN)
                                       .champ("pmrubrique", "voisin_inter:" + vi)
                                       .nombre("flags", 1)
                                       .ecrire());
                records_.push_back(record("voisin_inter", vi).champ("pmelement", el).champ("pmtable", source).ecrire());
                etoile_suivre(b, x.comp, a, comp_source, t.nom, source, x.elements, *suiveurs);
            }
            tables_listes_.push_back(t.nom);
            nommees_[t.nom] = std::move(x);
        }
    }

    /* The element a `multi` line's field path names, made at its first line: `a` of C, `le_y.a`
    ** through C's link to one (stored along it, making the occurrence it leads to), `T.a` of a named
    ** table; `a` may be a calculated attribute.  Null with the fault. */
    multi_info* multi_element(const eg_reglages::multi_propre& m)
    {
        if (auto it = multis_.find(m.champ); it != multis_.end()) return &it->second;
        const size_t p = m.champ.find('.');
        std::string table = t0_, lien;
        int32_t comp = c_;
        std::vector<std::string>* elements = &elements_t0_;
        if (p != std::string::npos) {
            const std::string tete = m.champ.substr(0, p);
            if (auto t = nommees_.find(tete); t != nommees_.end()) {
                table = tete;
                comp = t->second.comp;
                elements = &t->second.elements;
            } else {
                const int32_t x = attribut_de(c_, tete);
                if (x < 0 || define_de(x) != 7 || !produit(cible(x))) {
                    multi_faute(m.ligne, tete + " is neither a named table nor a link to one of " + n_);
                    return nullptr;
                }
                lien = attr_label(x);
                comp = cible(x);
            }
        }
        const std::string nom = m.champ.substr(p == std::string::npos ? 0 : p + 1);
        const int32_t a = attribut_de(comp, nom), calc = a < 0 ? calc_de(comp, nom) : -1;
        if ((a < 0 || !simple(a)) && calc < 0) {
            multi_faute(m.ligne, l_.nom(MC_comp, comp) + "." + nom + " has no value a field can show");
            return nullptr;
        }
        std::string base = n_;
        for (size_t d = 0, f; d <= m.champ.size(); d = f + 1) {
            f = std::min(m.champ.find('.', d), m.champ.size());
            base += "__" + m.champ.substr(d, f - d);
        }
        multi_info& mi = multis_[m.champ];
        mi.element = "el_" + base + "__multi";
        mi.multi = "mu_" + base;
        mi.proc = m.proc;
        mi.base = base;
        record r("element", mi.element);
        r.champ("pmtable", table);
        if (!lien.empty()) {
            const std::string ci = "ci_" + base + "__multi";
            r.liste("ppmch_int_tab", {ci});
            records_.push_back(record("ch_int_tab", ci).champ("pmattr", lien).champ("pmelement", mi.element).ecrire());
        }
        if (a >= 0) r.champ("pmattr", attr_label(a));
        else r.champ("pmattr_calc", l_.label(MC_attr_calc, calc));
        records_.push_back(r.nombre("type", 21).champ("pmrubrique", "multi:" + mi.multi).nombre("flags", 1 | 4).ecrire());
        elements->push_back(mi.element);
        multis_ordre_.push_back(m.champ);
        /* Each part's value type: a check box holds a flag, the other parts the field's value. */
        const int32_t type = a >= 0 ? type_de(a) : l_.ref(MC_attr_calc, calc, "pmtype");
        const std::string type_champ = type < 0 ? std::string() : l_.label(MC_type, type);
        const std::vector<int32_t> possibles = a >= 0 ? l_.liste(MC_attr, a, "ppmval_possible") : std::vector<int32_t>{};
        for (const eg_reglages::multi_propre::part& x : m.parts) {
            mi.genres.push_back(x.genre);
            mi.types.push_back(x.genre == K_PORTE ? type_bool() : type_champ);
            std::string valeurs;
            if (!x.valeurs.empty()) {
                auto v = r_.valeurs.find(x.valeurs);
                if (v == r_.valeurs.end()) {
                    multi_faute(m.ligne, "there are no values '" + x.valeurs + "'");
                    return nullptr;
                }
                for (size_t k = 0; k < v->second.size(); ++k) {
                    const std::string d = "dv_" + x.valeurs + "_" + std::to_string(k);
                    valeurs += (valeurs.empty() ? "" : " ") + d;
                    if (domaines_ecrits_.insert(d).second)
                        records_.push_back(record("domaine", d).nombre("valeur", int64_t(k)).nombre("no_ress_trans", v->second[k]).ecrire());
                }
            } else if (x.genre == K_CHOIX || x.genre == K_VP || x.genre == 40) {
                for (int32_t d : possibles) valeurs += (valeurs.empty() ? "" : " ") + l_.label(MC_domaine, d);
                if (valeurs.empty()) {
                    multi_faute(m.ligne, "part " + std::to_string(x.item) + " lists values, and " + m.champ + " has none");
                    return nullptr;
                }
            }
            mi.valeurs.push_back(valeurs);
        }
        mi.items.resize(m.parts.size());
        return &mi;
    }

    /* The `multi` lines of C: every part an item of kind 22 on its hand page. */
    void multis_propres()
    {
        tables_nommees();
        auto it = r_.multis.find(n_);
        if (it != r_.multis.end())
            for (const eg_reglages::multi_propre& m : it->second) {
                if (!erreur_.empty()) return;
                const size_t k = page_propre_de(m.dialogue);
                if (k == propres_.size())
                    return multi_faute(m.ligne, "page " + std::to_string(m.dialogue) + " is not a hand page of " + n_);
                if (!label_existe(MC_proc, m.proc)) return multi_faute(m.ligne, "there is no procedure '" + m.proc + "'");
                multi_info* mi = multi_element(m);
                if (!mi) return;
                bool memes = mi->proc == m.proc && mi->genres.size() == m.parts.size();
                for (size_t p = 0; memes && p < m.parts.size(); ++p) memes = mi->genres[p] == m.parts[p].genre;
                if (!memes)
                    return multi_faute(m.ligne, m.champ + " is shown elsewhere with another procedure or other parts");
                for (size_t p = 0; p < m.parts.size(); ++p) {
                    const uint32_t no = m.parts[p].item;
                    if (pris_[k].count(no))
                        return multi_faute(m.ligne, "item " + std::to_string(no) + " of page " + std::to_string(m.dialogue) +
                                                        " is already its OK, Cancel, pages popup, a field or a button");
                    const std::string label = "it_" + n_ + "_propre" + (k ? std::to_string(k + 1) : "") + "_" + std::to_string(no);
                    pris_[k].insert(no);
                    items_propres_[k].push_back(label);
                    mi->items[p].push_back(label);
                    records_items_.push_back(record("item", label)
                                                 .champ("pmpage", propre_label(k))
                                                 .nombre("type", 22)
                                                 .champ("pm", "multi_val:mv_" + mi->base + "_" + std::to_string(p))
                                                 .nombre("no_item", no)
                                                 .ecrire());
                }
            }
        for (const std::string& champ : multis_ordre_) {
            const multi_info& mi = multis_[champ];
            std::vector<std::string> parts;
            for (size_t p = 0; p < mi.genres.size(); ++p) {
                const std::string mv = "mv_" + mi.base + "_" + std::to_string(p);
                parts.push_back(mv);
                record r("multi_val", mv);
                r.champ("pmmulti", mi.multi);
                if (!mi.types[p].empty()) r.champ("pmtype", mi.types[p]);
                r.liste("ppmitem", mi.items[p]);
                if (!mi.valeurs[p].empty()) r.champ("ppmval_possible", "[" + mi.valeurs[p] + "]");
                records_.push_back(r.nombre("type", mi.genres[p]).ecrire());
            }
            records_.push_back(
                record("multi", mi.multi).champ("pmelement", mi.element).champ("pmproc", mi.proc).liste("ppmmulti_val", parts).ecrire());
        }
        for (const auto& [nom, x] : nommees_) {
            record t("table", nom);
            t.champ("pmcomp", l_.label(MC_comp, x.comp)).champ("pmecran", e_).liste("ppmelement", x.elements);
            if (!x.vinters.empty()) t.liste("ppmvoisin_inter", x.vinters);
            if (!x.op.empty()) t.champ("pmop_defaut", x.op);
            records_.push_back(t.nombre("card_max", 1).ecrire());
        }
    }

    /* ---- lists a page filters, and whole-text validators (`selection`, `validation_texte`) ----
    ** A filtered list keeps the rows whose attribute equals the value of a selection field (kind 31)
    ** of the list's table: the page procedure puts the value there, which builds the list again.
    ** Until it does, the field is null and the list keeps the rows whose attribute is null. */

    void filtre_faute(const std::string& t)
    {
        if (erreur_.empty()) erreur_ = t;
    }

    bool selectionnee(const std::string& coll) const
    {
        auto it = r_.filtres.find(n_);
        return it != r_.filtres.end() && it->second.count(coll);
    }

    /* A list a page filters is a list of its own, on the hand pages that name it: the generated
    ** pages keep every row of the collection in theirs (under a key no `champ` line names). */
    void liste_selection_faire(int32_t a, const std::string& nom)
    {
        const bool generee = liste_faire(a, "#" + nom, t0_, n_ + "__" + nom, listes_, false);
        liste_faire(a, nom, t0_, n_ + "__" + nom + (generee ? "__selection" : ""), listes_, demandee(nom), true);
    }

    void filtres_faire()
    {
        constexpr int K_SEL_LISTE = 31;
        auto it = r_.filtres.find(n_);
        if (it == r_.filtres.end()) return;
        for (const auto& [coll, nom] : it->second) {
            auto li = listes_info_.find(coll);
            liste_gen* lg = nullptr;
            if (li != listes_info_.end())
                for (liste_gen& x : listes_gen_)
                    if (x.li == "li_" + li->second.base) lg = &x;
            if (!lg)
                return filtre_faute("selection of " + n_ + "." + coll + ": " + n_ + " has no list of it on its pages");
            const int32_t x = attribut_de(li->second.membre, nom);
            if (x < 0 || (!simple(x) && define_de(x) != 7))
                return filtre_faute("selection of " + n_ + "." + coll + ": " + l_.nom(MC_comp, li->second.membre) + "." +
                                    nom + " has no value to compare");
            const std::string el = "el_" + li->second.base + "__filtre", sl = "sl_" + li->second.base;
            li->second.elements.push_back(el);
            lg->filtre = sl;
            records_.push_back(record("element", el)
                                   .champ("pmtable", li->second.tl)
                                   .champ("pmattr", attr_label(x))
                                   .nombre("type", K_SEL_LISTE)
                                   .champ("pmrubrique", "sel_liste:" + sl)
                                   .ecrire());
            records_.push_back(
                record("sel_liste", sl).champ("pmliste", lg->li).champ("pmelement", el).nombre("condition", 0).ecrire());
        }
    }

    /* The whole-text validator the settings give C's text field for `attr`, on its element record. */
    void validation_texte_poser(record& r, const std::string& attr, int genre)
    {
        auto it = r_.validations_texte.find(n_);
        if (it == r_.validations_texte.end() || genre != K_TEXTE) return;
        auto v = it->second.find(attr);
        if (v == it->second.end()) return;
        r.champ("pmvalid_str", v->second);
        valides_texte_.insert(attr);
    }

    void validations_texte_verifier()
    {
        auto it = r_.validations_texte.find(n_);
        if (it == r_.validations_texte.end()) return;
        for (const auto& [attr, proc] : it->second)
            if (!valides_texte_.count(attr))
                filtre_faute("validation_texte of " + n_ + "." + attr + ": " + n_ + " has no text field for it");
    }

    std::set<std::string> valides_texte_;       /* attributes whose field took its whole-text validator */

    const lecteur& l_;
    const eg_reglages& r_;
    const eg_libelles& lib_;
    int32_t c_;
    uint32_t page_no_;
    std::string n_, e_, t0_, proprio_, vinter_, nom_element_, nom_attr_;
    bool titre_ = false;
    std::vector<eg_reglages::page_propre> propres_;
    const std::string* modifier_ = nullptr;
    std::vector<std::vector<std::string>> items_propres_;
    std::vector<std::string> elements_t0_, sous_actions_t0_, listes_, tables_listes_, records_, records_items_,
        actions_liste_;
    std::vector<std::pair<std::string, std::string>> actions_t0_;
    std::vector<bloc> blocs_;
    std::vector<page_gen> pages_;
    std::map<std::string, std::vector<std::string>> items_de_controle_;
    std::map<std::string, std::string> element_de_controle_, colonne_liste_;
    struct liste_gen {
        std::string li, element;
        std::vector<std::string> colonnes;
        std::string tri, source, filtre;
    };
    std::map<std::string, voisin_info> voisins_;     /* by the link's name */
    struct choix_info {
        std::string element, attr, vt;
        champ_attr champ;
        std::vector<std::string> sous_actions;
    };
    std::map<std::string, choix_info> choix_;        /* links a button chooses, by the link's name */
    std::vector<liste_gen> listes_gen_;
    std::map<std::string, champ_attr> champs_attr_, champs_ligne_;
    std::map<std::string, liste_info> listes_info_;
    std::vector<std::set<uint32_t>> pris_;      /* items of each hand page already OK, Cancel, popup or bound */
    std::vector<std::string> vinters_t0_, sous_actions_propres_;
    std::set<std::string> valides_;             /* attributes whose field took its validator */
    std::set<std::string> par_nom_vus_;         /* links typed by name whose field was made */
    std::set<std::string> choisis_;             /* attributes shown as radio buttons */
    std::string erreur_;
};

/* The concept has a generated screen: the product's filter keeps it and no hand-written screen replaces it. */
bool ecran_genere(const mc_modele& m, const eg_reglages& r, const std::set<int32_t>& ecrits, const std::string& nom)
{
    lecteur l{m};
    for (size_t c = 0; c < m.tables[MC_comp].size(); ++c)
        if (l.nom(MC_comp, int32_t(c)) == nom && (uint32_t(l.n(MC_comp, int32_t(c), "tool_filter")) & r.filtre) &&
            !ecrits.count(int32_t(c)))
            return true;
    return false;
}

/* Every concept of a `multi` or `table` line has a generated screen to put them on. */
std::string multis_verifier(const mc_modele& m, const eg_reglages& r, const std::set<int32_t>& ecrits)
{
    auto genere = [&](const std::string& nom) { return ecran_genere(m, r, ecrits, nom); };
    for (const auto& [nom, multis] : r.multis)
        if (!genere(nom)) return "line " + std::to_string(multis.front().ligne) + ": " + nom + " has no generated screen";
    for (const auto& [nom, tables] : r.tables_nommees)
        if (!genere(nom)) return "line " + std::to_string(tables.front().ligne) + ": " + nom + " has no generated screen";
    return {};
}

/* Every concept of a `selection` or `validation_texte` line has a generated screen, and every
** validator names a procedure of the table. */
std::string filtres_verifier(const mc_modele& m, const eg_reglages& r, const std::set<int32_t>& ecrits)
{
    auto genere = [&](const std::string& nom) { return ecran_genere(m, r, ecrits, nom); };
    for (const auto& [nom, colls] : r.filtres)
        if (!genere(nom)) return "selection of " + nom + "." + colls.begin()->first + ": " + nom + " has no generated screen";
    for (const auto& [nom, attrs] : r.validations_texte) {
        if (!genere(nom))
            return "validation_texte of " + nom + "." + attrs.begin()->first + ": " + nom + " has no generated screen";
        for (const auto& [attr, proc] : attrs) {
            bool connue = false;
            for (const mc_record& p : m.tables[MC_proc]) connue = connue || p.label == proc;
            if (!connue) return "validation_texte of " + nom + "." + attr + ": there is no procedure '" + proc + "'";
        }
    }
    return {};
}

} // namespace

std::string eg_generer(const mc_modele& m, const eg_reglages& r, const eg_libelles& lib, eg_sortie& s)
{
    lecteur l{m};
    for (const auto& [comp, attrs] : r.conversions)
        for (const auto& [attr, proc] : attrs) {
            bool connue = false;
            for (const mc_record& p : m.tables[MC_proc]) connue = connue || p.label == proc;
            if (!connue) return "conversion of " + comp + "." + attr + ": there is no procedure '" + proc + "'";
        }
    for (const auto& [comp, attrs] : r.validations)
        for (const auto& [attr, proc] : attrs) {
            bool connue = false;
            for (const mc_record& p : m.tables[MC_proc]) connue = connue || p.label == proc;
            if (!connue) return "validation of " + comp + "." + attr + ": there is no procedure '" + proc + "'";
        }
    std::set<int32_t> ecrits;
    for (size_t i = 0; i < m.tables[MC_table].size(); ++i)
        if (l.n(MC_table, int32_t(i), "primaire")) ecrits.insert(l.ref(MC_table, int32_t(i), "pmcomp"));
    s.meta = "# Default screens, generated at build time from the meta-model by tools/ecrgen: one per concept\n"
             "# of the product that has no hand-written screen.  Do not edit; change the generator instead.\n";
    s.dialogues = "# The dialogs of the generated screens' pages, generated with them by tools/ecrgen.\n";
    s.dialogues += "string " + std::to_string(r.premiere_page - 1) + " \"Pages\"\n";
    uint32_t page = r.premiere_page;
    for (size_t c = 0; c < m.tables[MC_comp].size(); ++c) {
        uint32_t outils = uint32_t(l.n(MC_comp, int32_t(c), "tool_filter")) & 0xFFFF;
        if (!(outils & r.filtre) || ecrits.count(int32_t(c))) continue;
        generateur g(l, r, lib, int32_t(c), page);
        g.construire();
        if (!g.erreur().empty()) return g.erreur();
        if (page + g.pages() > 65535) return "the generated pages outgrow the dialog numbers (16 bits)";
        g.ecrire(s.meta, s.dialogues);
        page += g.pages();
        s.nb_pages += g.pages();
        ++s.nb_ecrans;
    }
    for (const auto& [nom, attrs] : r.validations) {
        bool genere = false;
        for (size_t c = 0; c < m.tables[MC_comp].size() && !genere; ++c)
            genere = l.nom(MC_comp, int32_t(c)) == nom && (uint32_t(l.n(MC_comp, int32_t(c), "tool_filter")) & r.filtre) &&
                     !ecrits.count(int32_t(c));
        if (!genere) return "validation of " + nom + "." + attrs.begin()->first + ": " + nom + " has no generated screen";
    }
    for (const auto& [nom, attrs] : r.choix) {
        bool genere = false;
        for (size_t c = 0; c < m.tables[MC_comp].size() && !genere; ++c)
            genere = l.nom(MC_comp, int32_t(c)) == nom && (uint32_t(l.n(MC_comp, int32_t(c), "tool_filter")) & r.filtre) &&
                     !ecrits.count(int32_t(c));
        if (!genere) return "choix of " + nom + "." + attrs.front() + ": " + nom + " has no generated screen";
    }
    for (const auto& [nom, champs] : r.champs_propres) {
        bool genere = false;
        for (size_t c = 0; c < m.tables[MC_comp].size() && !genere; ++c)
            genere = l.nom(MC_comp, int32_t(c)) == nom && (uint32_t(l.n(MC_comp, int32_t(c), "tool_filter")) & r.filtre) &&
                     !ecrits.count(int32_t(c));
        if (!genere)
            return "champ of line " + std::to_string(champs.front().ligne) + ": " + nom + " has no generated screen";
    }
    if (std::string f = multis_verifier(m, r, ecrits); !f.empty()) return f;
    if (std::string f = filtres_verifier(m, r, ecrits); !f.empty()) return f;
    return {};
}
