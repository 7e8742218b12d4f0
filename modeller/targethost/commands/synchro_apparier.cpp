/*
** modeller/targethost/commands/synchro_apparier.cpp  --  which physical occurrence is which model occurrence
**
** A database knows its objects by owner and name; the model by its own
** links.  Before the engine runs, each physical occurrence that names a
** model occurrence (same owner, same coded name, same kind: a view stays
** a view, a primary key meets the primary key) is marked with that model
** occurrence's key in its ts_super, which the engine reads as a
** derivation across trees.  Keys follow their tables, foreign keys their
** two tables, indexes the tables of their keys; names compare without
** regard to case, as the databases that fold them do.
**
** Interface (cible_synchro.h):  synchro_apparier
** Calls:  integ_attrs_reinit, the repository's occurrence reads and writes
*/
#include "modeller/targethost/hote_int.h"
#include "modeller/targethost/synchro_int.h"

#include "modeller/integration/engine/integ.h"

#include <algorithm>
#include <functional>
#include <string>
#include <strings.h>
#include <vector>

namespace {

const meta_attr* A(const char* c, const char* a) { return hote::attr(c, a); }

// Case is ignored and two empty strings are equal, so in collection an occurrence without an owner
// meets one that has none either.
bool egaux(const std::string& a, const std::string& b) { return !strcasecmp(a.c_str(), b.c_str()); }

// Holds the state of one pairing run. In each pair of arguments the physical occurrence comes
// first and is read through pb, the model occurrence second and through mb; both are plain ii
// values, so swapping them would compile and read the wrong base. Marks and added objects go to
// pb, while mb is read and not written.
struct appariement {
    cible_descripteur* d;
    bd_base* pb;
    bd_base* mb;
    // When set, collection leaves out physical occurrences whose owner is not in users_modele, and
    // it does not fall back to the coded name alone.
    bool par_proprietaire;
    std::vector<std::string> users_modele;    /* coded names of the model project's users */

    // The attribute is looked up from the occurrence itself, so the same two readers serve tables,
    // columns, keys and users alike.
    std::string nom_code(bd_base* db, const ii& o) { return hote::texte(db, &o, hote::attr_de(db, &o, "nom_code")); }
    std::string nom(bd_base* db, const ii& o) { return hote::texte(db, &o, hote::attr_de(db, &o, "nom")); }
    /* The owner's coded name, "" when the concept has no owner or the occurrence none. */
    std::string proprietaire(bd_base* db, const ii& o)
    {
        ii u{};
        if (!hote::joindre(db, &o, hote::attr_de(db, &o, "le_user"), &u)) return {};
        std::string n = nom_code(db, u);
        // A user without a coded name is known by its name. executer fills users_modele by the
        // same rule, so the two can be compared.
        return n.empty() ? nom(db, u) : n;
    }
    uint64_t marque(const ii& b) { return synchro_ts_lire(pb, b, hote::attr_de(pb, &b, "ts_super")); }
    // Pairing is read back from the marks and not kept in a list: two occurrences are paired when
    // the physical ts_super equals the model occurrence's key. The answer therefore depends on
    // marquer having run for them, which fixes the order of the passes in executer.
    bool paires(const ii& b, const ii& m) { return !ii_est_nul(&b) && !ii_est_nul(&m) && marque(b) == bd_get_ts(mb, &m); }
    void marquer(const ii& b, const ii& m)
    {
        if (ii_est_nul(&b) || ii_est_nul(&m)) return;
        synchro_ts_ecrire(pb, b, hote::attr_de(pb, &b, "ts_super"), bd_get_ts(mb, &m));
    }

    using test = std::function<bool(const ii& b, const ii& m)>;
    using suite = std::function<void(const ii& b, const ii& m)>;

    /* The rule for one collection between a physical and a model owner: by owner and coded name,
    ** then (without owner matching) by coded name alone, then a model occurrence without coded name
    ** whose name is the coded name. */
    void collection(const std::vector<ii>& physiques, const std::vector<ii>& modeles, const test& accepter, const suite& apres)
    {
        // Owner and coded name are read once per occurrence, because the sort and the nested
        // searches below compare them many times.
        struct rang {
            ii o;
            std::string proprio, nom;
        };
        std::vector<rang> bs;
        for (const ii& b : physiques) bs.push_back({b, proprietaire(pb, b), nom_code(pb, b)});
        // Sorting by owner, then by coded name, puts physical occurrences with the same owner and
        // name side by side, which the test on precedent relies on. The stable sort keeps the
        // collection's order among equals.
        std::stable_sort(bs.begin(), bs.end(), [](const rang& x, const rang& y) {
            int c = strcasecmp(x.proprio.c_str(), y.proprio.c_str());
            return c != 0 ? c < 0 : strcasecmp(x.nom.c_str(), y.nom.c_str()) < 0;
        });
        std::vector<rang> ms;
        for (const ii& m : modeles) ms.push_back({m, proprietaire(mb, m), nom_code(mb, m)});
        std::vector<db_objet> pris;
        // The model object of the last pair made. When the next physical occurrence resolves to
        // the same one, the first keeps it and the second stays unmarked.
        db_objet precedent = 0;
        for (const rang& b : bs) {
            if (b.nom.empty()) continue;
            // With owner matching and users_modele holding only "ventes", a table of owner VENTES
            // goes on, one of owner PAIE is skipped, and one without an owner goes on as well.
            if (par_proprietaire && !b.proprio.empty() && std::none_of(users_modele.begin(), users_modele.end(),
                                                   [&](const std::string& u) { return egaux(u, b.proprio); }))
                continue;
            auto libre = [&](const rang& m) { return std::find(pris.begin(), pris.end(), m.o.objet) == pris.end(); };
            const rang* trouve = nullptr;
            for (const rang& m : ms)
                if (!trouve && egaux(m.nom, b.nom) && egaux(m.proprio, b.proprio)) trouve = &m;
            // The owner is ignored here: a physical CLIENT of owner DBO finds a model client that
            // has no owner. Model occurrences already paired are passed over, so this weaker rule
            // cannot claim one a second time.
            if (!trouve && !par_proprietaire)
                for (const rang& m : ms)
                    if (!trouve && libre(m) && egaux(m.nom, b.nom)) trouve = &m;
            // This search also runs with owner matching. A model occurrence with an empty coded
            // name and the name Client is found by a physical CLIENT, and their owners are not
            // compared.
            if (!trouve)
                for (const rang& m : ms)
                    if (!trouve && m.nom.empty() && egaux(nom(mb, m.o), b.nom)) trouve = &m;
            if (!trouve || trouve->o.objet == precedent) continue;
            // A refusal ends the search: no second candidate is tried and the physical occurrence
            // stays unmarked. The test may itself mark related occurrences, as cle_etrangere does,
            // so it must not write before it is sure to accept.
            if (accepter && !accepter(b.o, trouve->o)) continue;
            marquer(b.o, trouve->o);
            pris.push_back(trouve->o.objet);
            precedent = trouve->o.objet;
            if (apres) apres(b.o, trouve->o);
        }
    }

    // A null attribute gives an empty collection, so a concept the repository does not describe
    // simply pairs nothing.
    std::vector<ii> de(bd_base* db, const ii& o, const meta_attr* coll) { return coll ? hote::voisins(db, &o, coll) : std::vector<ii>{}; }

    void parts(const ii& b, const ii& m)
    {
        // The attribute found from the physical occurrence also reads the model's parts, so b and
        // m must be of the same concept. A concept without les_part is left alone.
        const meta_attr* coll = hote::attr_de(pb, &b, "les_part");
        if (coll) collection(de(pb, b, coll), de(mb, m, coll), nullptr, nullptr);
    }

    // Category and number are read together: category 0 with number 0 is the primary key, category
    // 1 a foreign key, and category 3 marks the keys whose indexes are paired in index.
    uint32_t categorie(bd_base* db, const ii& k) { return hote::entier(db, &k, hote::m().combinaison_categorie); }
    uint32_t numero(bd_base* db, const ii& k) { return hote::entier(db, &k, hote::m().combinaison_no_cle); }

    /* A foreign key pairs only between the same two tables; its directions pair with it. */
    bool cle_etrangere(const ii& kb, const ii& km)
    {
        const auto& m = hote::m();
        ii db_{}, dm{};
        // A key whose direction is missing on either side cannot be checked against its tables, so
        // it is refused.
        if (!hote::joindre(pb, &kb, m.combinaison_le_direction, &db_) || !hote::joindre(mb, &km, m.combinaison_le_direction, &dm))
            return false;
        const meta_attr* t1 = A("direction", "le_table");
        const meta_attr* t2 = A("direction", "le_table_etran");
        for (const meta_attr* t : {t1, t2}) {
            ii xb{}, xm{};
            if (!hote::joindre(pb, &db_, t, &xb) || !hote::joindre(mb, &dm, t, &xm) || !paires(xb, xm)) return false;
        }
        // Written only once both tables have agreed, so that a refused key leaves its direction
        // unmarked.
        marquer(db_, dm);
        const meta_attr* src = A("direction", "le_direction_src");
        ii sb{}, sm{};
        // The source direction is optional: when one side lacks it, the key still pairs.
        if (hote::joindre(pb, &db_, src, &sb) && hote::joindre(mb, &dm, src, &sm)) marquer(sb, sm);
        return true;
    }

    void cles(const ii& tb, const ii& tm)
    {
        const auto& m = hote::m();
        std::vector<ii> physiques, modeles = de(mb, tm, m.table_les_combinaison);
        for (const ii& k : de(pb, tb, m.table_les_combinaison)) {
            uint32_t c = categorie(pb, k);
            if (c == 0 && numero(pb, k) == 0) {
                /* The primary key meets the primary key, whatever their names. */
                for (const ii& x : modeles)
                    if (categorie(mb, x) == 0 && numero(mb, x) == 0) marquer(k, x);
                continue;
            }
            // A key of category 3 is not matched by its own name here; index marks it when the
            // index that uses it is paired.
            if (c == 0 || c == 1) physiques.push_back(k);
        }
        collection(physiques, modeles, [&](const ii& kb, const ii& km) {
            uint32_t cb = categorie(pb, kb), cm = categorie(mb, km);
            // A foreign key accepts nothing but a foreign key, and && keeps cle_etrangere, which
            // writes marks, from running for any other category.
            if (cb == 1) return cm == 1 && cle_etrangere(kb, km);
            if (cm == 0 && numero(mb, km) != 0) return cb == 0 && numero(pb, kb) != 0;
            return cb == cm;
        }, nullptr);
    }

    // All tables must be marked before this runs: cles tests the tables at both ends of a foreign
    // key, and one of them may come later in the schema than b.
    void table(const ii& b, const ii& m)
    {
        const auto& h = hote::m();
        collection(de(pb, b, h.table_les_action), de(mb, m, h.table_les_action), nullptr, nullptr);
        collection(de(pb, b, h.table_les_colonne), de(mb, m, h.table_les_colonne), nullptr, nullptr);
        cles(b, m);
        collection(de(pb, b, h.table_les_contrainte), de(mb, m, h.table_les_contrainte), nullptr, nullptr);
        parts(b, m);
    }

    void index()
    {
        const auto& h = hote::m();
        const meta_attr* les_index = A("repres_velq", "les_index");
        if (!les_index) return;
        std::vector<ii> physiques;
        for (const ii& x : de(pb, d->phys_schema_ii, les_index)) {
            ii k{};
            if (hote::joindre(pb, &x, h.index_le_combinaison, &k) && categorie(pb, k) == 3) physiques.push_back(x);
        }
        collection(physiques, de(mb, d->schema_ii, les_index), [&](const ii& ib, const ii& im) {
            ii kb{}, km{}, tb{}, tm{};
            if (!hote::joindre(pb, &ib, h.index_le_combinaison, &kb) || !hote::joindre(mb, &im, h.index_le_combinaison, &km))
                return false;
            // Equal index names are not enough, since two tables may use the same one: the tables
            // reached through the two keys must already be paired.
            if (!hote::joindre(pb, &kb, h.combinaison_le_table, &tb) || !hote::joindre(mb, &km, h.combinaison_le_table, &tm) ||
                !paires(tb, tm))
                return false;
            marquer(kb, km);
            return true;
        }, [&](const ii& b, const ii& m) { parts(b, m); });
    }

    /* The model's base types, domains and users the physical project lacks, so that links translate. */
    void projet_completer()
    {
        const auto& h = hote::m();
        // When both sides are the same project of the same base there is nothing to complete.
        if (d->phys_db == d->db && d->phys_project_ii.objet == d->project_ii.objet) return;
        const meta_attr* u_projet = A("user", "le_projet");
        // Missing coded names are filled in before presents is read. A physical user Ventes
        // without one then counts as present for the model's VENTES, and no second user is
        // created.
        for (const ii& u : de(pb, d->phys_project_ii, h.projet_les_user))
            if (nom_code(pb, u).empty()) hote::ecrire_texte(pb, u, h.user_nom_code, nom(pb, u));
        std::vector<std::string> presents;
        for (const ii& u : de(pb, d->phys_project_ii, h.projet_les_user)) presents.push_back(nom_code(pb, u));
        for (const ii& u : de(mb, d->project_ii, h.projet_les_user)) {
            std::string n = nom_code(mb, u);
            if (n.empty() || std::any_of(presents.begin(), presents.end(), [&](const std::string& p) { return egaux(p, n); }))
                continue;
            ii x = hote::creer(pb, "user", ii{});
            hote::lier(pb, x, u_projet, d->phys_project_ii);
            hote::ecrire_texte(pb, x, h.user_nom, nom(mb, u));
            hote::ecrire_texte(pb, x, h.user_nom_code, n);
        }
        if (ii_est_nul(&d->target_ii) || ii_est_nul(&d->phys_target_ii)) return;
        std::vector<ii> types = de(pb, d->phys_target_ii, h.sgbd_les_type_base), doms = de(pb, d->phys_target_ii, h.sgbd_les_domaine);
        auto a_nom = [&](const std::vector<ii>& v, const std::string& n) {
            return std::any_of(v.begin(), v.end(), [&](const ii& o) { return egaux(nom(pb, o), n); });
        };
        // Types go by name against both physical types and physical domains. With a type integer
        // and a domain code present, the model's INTEGER and code are skipped, while money is
        // created as a type with a domain of the same name.
        for (const ii& t : de(mb, d->target_ii, h.sgbd_les_type_base)) {
            std::string n = nom(mb, t);
            if (n.empty() || a_nom(types, n) || a_nom(doms, n)) continue;
            ii x = hote::creer(pb, "type_base", ii{});
            hote::lier(pb, x, A("type_base", "le_projet"), d->phys_project_ii);
            hote::lier(pb, x, A("type_base", "le_sgbd"), d->phys_target_ii);
            hote::ecrire_texte(pb, x, h.type_base_nom, n);
            hote::ecrire_texte(pb, x, h.type_base_nom_code, n);
            ii dom = hote::creer(pb, "domaine", ii{});
            hote::lier(pb, dom, A("domaine", "le_projet"), d->phys_project_ii);
            hote::lier(pb, dom, A("domaine", "le_sgbd"), d->phys_target_ii);
            hote::lier(pb, dom, h.domaine_le_type_base, x);
            hote::ecrire_texte(pb, dom, h.domaine_nom, n);
            hote::ecrire_texte(pb, dom, h.domaine_nom_code, n);
        }
    }

    void executer()
    {
        const auto& h = hote::m();
        projet_completer();
        for (const ii& u : de(mb, d->project_ii, h.projet_les_user)) {
            std::string n = nom_code(mb, u);
            users_modele.push_back(n.empty() ? nom(mb, u) : n);
        }
        const meta_attr* s_ts = A("repres_velq", "s_ts_super");
        // A nonzero value means that the schema already carries a mark, so its integration
        // attributes are reset before the new mark is written.
        if (synchro_ts_lire(pb, d->phys_schema_ii, s_ts)) integ_attrs_reinit(pb, &d->phys_schema_ii);
        synchro_ts_ecrire(pb, d->phys_schema_ii, s_ts, bd_get_ts(mb, &d->schema_ii));

        /* Tables meet tables and views views; a second pass, once every table is paired, takes
        ** their components (a foreign key needs both its tables). */
        auto vue = [&](bd_base* db, const ii& t) { return hote::vrai(db, &t, h.table_est_vue); };
        test meme_genre = [&](const ii& b, const ii& m) { return vue(pb, b) == vue(mb, m); };
        std::vector<ii> tb = de(pb, d->phys_schema_ii, h.schema_les_table), tm = de(mb, d->schema_ii, h.schema_les_table);
        collection(tb, tm, meme_genre, nullptr);
        // The first pass kept no list of its pairs, so they are found again by comparing the marks
        // of each physical table with the keys of the model tables.
        for (const ii& b : tb)
            for (const ii& m : tm)
                if (paires(b, m)) table(b, m);
        index();
        for (const meta_attr* coll : {h.schema_les_procedure, h.schema_les_tablespace, h.schema_les_stogroup,
                                      h.schema_les_file, h.schema_les_sequence}) {
            if (!coll) continue;
            bool espace = coll == h.schema_les_tablespace;
            // Tablespaces alone go on to their parts; for the others the empty suite makes
            // collection stop at the mark.
            collection(de(pb, d->phys_schema_ii, coll), de(mb, d->schema_ii, coll), nullptr,
                       espace ? suite([&](const ii& b, const ii& m) { parts(b, m); }) : suite());
        }
        /* Error messages by number. */
        const meta_attr* msgs = A("repres_velq", "les_msg_erreur");
        const meta_attr* no = h.msg_erreur_numero;
        if (msgs && no) {
            std::vector<ii> mm = de(mb, d->schema_ii, msgs);
            // Names play no part here: the first model message with the same number is taken and
            // the search stops there.
            for (const ii& b : de(pb, d->phys_schema_ii, msgs))
                for (const ii& m : mm)
                    if (hote::entier(pb, &b, no) == hote::entier(mb, &m, no)) {
                        marquer(b, m);
                        break;
                    }
        }
    }
};

}  // namespace

void synchro_apparier(cible_descripteur* d)
{
    // The attributes that hote::m() hands out are used throughout the run, so they are refreshed
    // before the first of them is read.
    hote::m_rafraichir();
    appariement a{d, d->phys_db, d->db, (d->options & SYNCHRO_OPT_PAR_PROPRIETAIRE) != 0, {}};
    a.executer();
}
