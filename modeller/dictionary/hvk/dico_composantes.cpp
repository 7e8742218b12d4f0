/*
** modeller/dictionary/hvk/dico_composantes.cpp  --  a model as the dictionary sees it: components, the component-set file
**
** The dictionary knows no tables and columns: it knows components grouped
** in categories, their characteristics, correspondences between components
** and the presence of the project's shared items in a model.  A component
** carries the key of its table and a characteristic the key of its column,
** so that a later run updates the same occurrences instead of adding
** others; the categories this program makes carry fixed keys (a date of
** 1 January 1970 and a number) and are found again in any project, even
** renamed.  Update Components keeps what it writes in the model; the
** component-set file builds the whole view for the time of writing the file
** and rolls it back, whatever happened, so the model is left as it was.
**
** Typical load: a model of a few hundred tables; the look-ups by key go
** through maps built once per call, not through a scan per table.
**
** Interface (dico.h):  cle_fixe_faire, categ_comp_assurer, categ_corresp_assurer, occs_orphelines_detruire,
**                      projet_composantes_creer, projet_correspondances_creer, projet_presences_creer,
**                      projet_composantes_maj, dico_composantes_creer_cmd, modele_verifier_dico,
**                      modele_dico_sauver
** Calls:  modeller/modelfile (the model-file writer), modeller/diagram (current schema),
**         modeller/behaviour (one target system), dico_verifier.cpp (common items), repository/api
*/
#include "modeller/dictionary/hvk/dico_int.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/fichier_modele.h"
#include "modeller/modelfile/modele_fic.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <cstring>
#include <map>
#include <set>

using namespace hvk;

namespace {

// Packs a key into one integer so that it can index a map or a set: the date takes the high 32
// bits and the number the low ones. Date 2 with number 5 gives 0x200000005.
uint64_t cle_num(const val_ts& c) { return uint64_t(c.date) << 32 | c.nombre; }

// Indexes the occurrences by the packed value of their key attribute. When two of them carry the
// same key, emplace keeps the first in list order and the later one cannot be reached through the
// map.
std::map<uint64_t, ii> par_cle(bd_base* base, const std::vector<ii>& occs, const meta_attr* cle)
{
    std::map<uint64_t, ii> m;
    for (const ii& o : occs) m.emplace(cle_num(cle_lire(base, &o, cle)), o);
    return m;
}

// An empty text goes to the database as a null pointer rather than as a string of length zero.
void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const std::string& t)
{
    shell::ecrire_texte(base, occ, a, t.empty() ? nullptr : t.c_str());
}

/* A category of the project found by its fixed key, or made. */
void categorie_assurer(bd_base* base, const ii* projet, ii* sortie, const char* nom_concept, const char* collection,
                       uint32_t numero, uint32_t liste_noms, const uint32_t* struct_itc)
{
    // The wanted key is built as a database value, then its bytes are taken out as a val_ts,
    // because the comparison below works on that form while the writing of a new category needs
    // the value form.
    bd_valeur cle{};
    cle_fixe_faire(numero, &cle);
    val_ts voulue{};
    std::memcpy(&voulue, bd_val(&cle), sizeof voulue);
    const meta_attr* a_cle = attr(nom_concept, "cle");
    // The search goes by key and not by name. A category found is returned as it stands: its name,
    // description and notice are not written again, so changes made to them in the project
    // survive.
    for (const ii& c : membres(base, projet, attr("projet", collection)))
        if (cles_egales(cle_lire(base, &c, a_cle), voulue)) {
            *sortie = c;
            return;
        }
    // No category carries the key yet, so one is made and tied to the project. The link to the
    // project and the key are what let the next call find it instead of making a second one.
    bdut_add(base, sortie, comp(nom_concept));
    shell::ecrire_lien(base, sortie, attr(nom_concept, "le_projet"), projet);
    // cle_fixe_faire types the value after the key of categ_comp. This helper also makes
    // categ_corresp occurrences, so the type is set again from the concept being written.
    cle.type = a_cle->pmtype;
    bdut_modifier(base, sortie, a_cle, &cle);
    // One name list supplies all the texts: entry 0 is the name, entry 1 the description, and the
    // text resource of the same number the notice.
    texte_ecrire(base, sortie, attr(nom_concept, "nom"), liste(liste_noms, 0));
    texte_ecrire(base, sortie, attr(nom_concept, "description"), liste(liste_noms, 1));
    texte_ecrire(base, sortie, attr(nom_concept, "notice"), texte_ressource(liste_noms));
    shell::ecrire_entier(base, sortie, attr(nom_concept, "est_velquor"), 1);
    // Written for component categories alone. The correspondence categories come with a null
    // pointer, and the attribute is then not even looked up in their concept.
    if (struct_itc) shell::ecrire_entier(base, sortie, attr(nom_concept, "struct_itc"), *struct_itc);
}

/* Copies the named attributes between two concepts of the same database. */
void copier(bd_base* base, const ii* source, const char* cs, const ii* cible, const char* cc,
            std::initializer_list<const char*> noms)
{
    // Each name is looked up in both concepts, so a list given here must hold names that source
    // and target share.
    for (const char* n : noms) attr_copier(base, source, attr(cs, n), cible, attr(cc, n));
}

// Brings the characteristics of one component in line with the columns of its table, matching by
// key. The map is the caller's and serves all the tables of the run, which avoids reading the
// project's characteristics again for each table.
void caracteristiques_maj(bd_base* base, const ii* projet, const ii* table, const ii* composante,
                          std::map<uint64_t, ii>& caracts)
{
    const meta_attr* c_cle = attr("colonne", "cle");
    for (const ii& col : membres(base, table, attr("table", "les_colonne"))) {
        const uint64_t k = cle_num(cle_lire(base, &col, c_cle));
        ii caract{};
        auto it = caracts.find(k);
        if (it != caracts.end()) {
            caract = it->second;
        } else {
            // A column seen for the first time: the new characteristic takes the column's key, by
            // which later runs recognise it even after the column was renamed. It enters the map
            // at once, so the same key is not added twice in this run.
            bdut_add(base, &caract, comp("caract"));
            shell::ecrire_lien(base, &caract, attr("caract", "le_projet"), projet);
            shell::ecrire_lien(base, &caract, attr("caract", "le_composante"), composante);
            attr_copier(base, &col, c_cle, &caract, attr("caract", "cle"));
            caracts.emplace(k, caract);
        }
        // Done for found and new characteristics alike, which is how a later run carries changed
        // column properties over.
        copier(base, &col, "colonne", &caract, "caract",
               {"nom", "nom_code", "alias", "notice", "le_domaine", "le_item_commun", "longueur", "nb_decimale",
                "sequence", "date_creation", "date_modif"});
    }
}

/* The keys of the schema's occurrences of a concept (its collection "les_" + name). */
std::set<uint64_t> cles_du_schema(bd_base* base, const ii* schema, const meta_comp* c)
{
    // The collection is named after the concept: "table" reads les_table of the schema and
    // "colonne" reads les_colonne. A concept passed here therefore needs a key attribute "cle" and
    // a collection named that way.
    std::set<uint64_t> r;
    const std::string nom = c->nom;
    const meta_attr* cle = attr(nom.c_str(), "cle");
    for (const ii& o : membres(base, schema, attr("repres_velq", ("les_" + nom).c_str())))
        r.insert(cle_num(cle_lire(base, &o, cle)));
    return r;
}

// Deletes the members whose key is not in the set. An empty set therefore deletes all members that
// have a key attribute, which is how the components of a model without tables are cleared.
void orphelines_detruire(bd_base* base, const ii* proprietaire, const meta_attr* collection,
                         const std::set<uint64_t>& presentes)
{
    for (const ii& m : membres(base, proprietaire, collection)) {
        // The key attribute comes from the member's own concept, so one function serves components
        // and characteristics. A member whose concept has no key attribute is kept, since nothing
        // can be said about its origin.
        const meta_comp* cm = ii_to_pmcomp(base, m.objet);
        const meta_attr* m_cle = cm ? cm->pmcle : nullptr;
        if (!m_cle || presentes.count(cle_num(cle_lire(base, &m, m_cle)))) continue;
        bdut_detruire(base, &m);
    }
}

/* What a component-set file holds: the project's chunk, the model and its schema. */
struct selection_ensemble {
    ii projet, modele, schema;
};

// Called back by the model-file writer to choose what goes into the file. The data pointer must be
// the selection_ensemble that modele_dico_ecrire put in the context; a null model or schema is
// passed over.
void ensemble_selectionner(bd_selection* selection, void* donnees)
{
    const auto* s = static_cast<const selection_ensemble*>(donnees);
    modele_chunks_selectionner(selection, &s->projet, nullptr);
    if (!ii_est_nul(&s->modele)) bd_select_one(selection, &s->modele, 0);
    if (!ii_est_nul(&s->schema)) bd_select_one(selection, &s->schema, 0);
}

void modele_dico_ecrire(bd_base* base, const ii* projet, const ii* modele, const char* nom)
{
    // The context keeps a pointer to this local, so it has to stay alive until modele_sauver_fic
    // has returned. The schema is filled in from the model's link just below.
    selection_ensemble s{*projet, *modele, {}};
    lien(base, modele, attr("represent", "le_role"), &s.schema);
    modele_fic_contexte c{};
    modele_fic_contexte_init(&c, projet, nullptr);
    c.selection = &ensemble_selectionner;
    c.selection_donnees = &s;
    // Both switches hold beyond this function, so they are raised for this one writing and lowered
    // by a destructor. An error raised by the writer thus cannot leave later saves in the
    // component-set format.
    struct drapeau_dic {
        drapeau_dic()
        {
            bd_set_echange_dic(ctx(), 1);
            sauver_format_ancien = 1;
        }
        ~drapeau_dic()
        {
            bd_set_echange_dic(ctx(), 0);
            sauver_format_ancien = 0;
        }
    } drapeau;
    // A refused or failed writing becomes ERR_ANNULE. modele_dico_sauver catches that code after
    // its rollback and answers 0, so the failure goes no further up as an error.
    if (!modele_sauver_fic(nom, LISTE_VERSION_ENSEMBLE, &appl_ecrire, nullptr, &c)) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
}

}  // namespace

// Spreads the number over the two halves of the key: its low 16 bits become the key's number, and
// bits 16 to 23 are put into the top byte of the date. The number 0x12345 gives 0x2345 and a top
// byte of 0x01.
void cle_fixe_faire(uint32_t numero, bd_valeur* sortie)
{
    *sortie = bd_valeur{};
    sortie->type = attr("categ_comp", "cle")->pmtype;
    date_rec d{};
    d.annee = 1970;
    d.mois = 1;
    d.jour = 1;
    val_ts t{};
    // Bits above the 24th are dropped, so 0x1000001 would give the same key as 1. Numbers for
    // fixed keys have to differ within their low 24 bits.
    t.date = date_to_pkdate(ctx(), &d) | ((numero >> 16) & 0xFFu) << 24;
    t.nombre = numero & 0xFFFFu;
    std::memcpy(bd_val(sortie), &t, sizeof t);
}

// struct_itc is handed on by address, so that a value of 0 is still written and differs from
// having no such attribute.
void categ_comp_assurer(bd_base* base, const ii* projet, ii* sortie, uint32_t numero, uint32_t liste_noms,
                        uint32_t struct_itc)
{
    categorie_assurer(base, projet, sortie, "categ_comp", "les_categ_comp", numero, liste_noms, &struct_itc);
}

void categ_corresp_assurer(bd_base* base, const ii* projet, ii* sortie, uint32_t numero, uint32_t liste_noms)
{
    categorie_assurer(base, projet, sortie, "categ_corresp", "les_categ_corresp", numero, liste_noms, nullptr);
}

// The collection's members need not be of concept c: components are checked against the keys of
// tables, because each component was given its table's key.
void occs_orphelines_detruire(bd_base* base, const ii* proprietaire, const meta_attr* collection, const ii* schema,
                              const meta_comp* c)
{
    orphelines_detruire(base, proprietaire, collection, cles_du_schema(base, schema, c));
}

// Opens no transaction of its own around the whole. dico_composantes_creer_cmd wraps it in one,
// and modele_dico_sauver runs it under the log it rolls back; another caller has to provide the
// same.
void projet_composantes_creer(bd_base* base, const ii* projet, const ii* modele)
{
    ii schema{};
    if (!lien(base, modele, attr("represent", "le_role"), &schema)) return;
    const std::vector<ii> tables = membres(base, &schema, attr("repres_velq", "les_table"));
    // With no table there is nothing to build, and no category is made for it. The components left
    // from tables deleted since the last run must still go.
    if (tables.empty()) {
        occs_orphelines_detruire(base, modele, attr("represent", "les_composante"), &schema, comp("table"));
        return;
    }
    ii categorie{};
    // The number of the concept "table" serves as the fixed key, so each run and each project
    // arrive at the same category.
    categ_comp_assurer(base, projet, &categorie, comp("table")->numero, LISTE_CATEG_TABLES, 1);
    // Read from the whole project and not from this model alone, so a component already in the
    // project under the table's key is updated rather than doubled.
    std::map<uint64_t, ii> composantes =
        par_cle(base, membres(base, projet, attr("projet", "les_composante")), attr("composante", "cle"));
    std::map<uint64_t, ii> caracts =
        par_cle(base, membres(base, projet, attr("projet", "les_caract")), attr("caract", "cle"));
    // Taken once for all the tables of the schema. A characteristic is thus deleted when its
    // column is gone from the whole schema, not merely absent from the table at hand.
    const std::set<uint64_t> colonnes = cles_du_schema(base, &schema, comp("colonne"));
    const meta_attr* t_cle = attr("table", "cle");
    for (const ii& table : tables) {
        const uint64_t k = cle_num(cle_lire(base, &table, t_cle));
        ii composante{};
        auto it = composantes.find(k);
        if (it != composantes.end()) {
            composante = it->second;
        } else {
            // The links to project, model and category are set at creation alone; a component
            // found again keeps the ones it has. The table's key is copied in the same step, or
            // the next run would not recognise the component.
            bdut_add(base, &composante, comp("composante"));
            shell::ecrire_lien(base, &composante, attr("composante", "le_projet"), projet);
            shell::ecrire_lien(base, &composante, attr("composante", "le_represent"), modele);
            shell::ecrire_lien(base, &composante, attr("composante", "le_categ_comp"), &categorie);
            attr_copier(base, &table, t_cle, &composante, attr("composante", "cle"));
            composantes.emplace(k, composante);
        }
        copier(base, &table, "table", &composante, "composante",
               {"nom", "nom_code", "alias", "notice", "date_creation", "date_modif"});
        caracteristiques_maj(base, projet, &table, &composante, caracts);
        orphelines_detruire(base, &composante, attr("composante", "les_caract"), colonnes);
    }
    // Comes after the loop, when each table's component exists. What goes are the model's
    // components whose table was deleted.
    occs_orphelines_detruire(base, modele, attr("represent", "les_composante"), &schema, comp("table"));
}

// Turns each component-table link into a correspondence between the link's origin component and
// the component of its destination table. It relies on projet_composantes_creer having run first,
// since that is what gives the tables their components.
void projet_correspondances_creer(bd_base* base, const ii* projet, const ii* modele)
{
    ii schema{};
    if (!lien(base, modele, attr("represent", "le_role"), &schema)) return;
    const std::vector<ii> liens = membres(base, &schema, attr("repres_velq", "les_comp_table"));
    if (liens.empty()) return;
    // Limited to the components of this model, so a destination table has to be represented by a
    // component of the same model.
    const std::map<uint64_t, ii> composantes =
        par_cle(base, membres(base, modele, attr("represent", "les_composante")), attr("composante", "cle"));
    /* Every destination first: a link to a table without component stops the
    ** whole, before anything is added. */
    std::vector<ii> destinations;
    for (const ii& l : liens) {
        ii table{};
        lien(base, &l, attr("comp_table", "le_table_desti"), &table);
        // A link without a destination table is treated like a table without a component, and its
        // key is not read.
        auto it = ii_est_nul(&table) ? composantes.end()
                                     : composantes.find(cle_num(cle_lire(base, &table, attr("table", "cle"))));
        if (it == composantes.end()) raise_erreur_avec_msg(ctx(), DICO_ERR_CORRESPONDANCE);
        destinations.push_back(it->second);
    }
    en_transaction(base, nullptr, [&] {
        // The destinations were collected in the order of the links, so index i names the same
        // pair in both lists.
        for (size_t i = 0; i < liens.size(); ++i) {
            const ii& l = liens[i];
            ii c{};
            // No earlier correspondence is looked for, unlike the components: each call adds one
            // per link. The component-set file can afford this because its rollback removes them.
            bdut_add(base, &c, comp("correspond"));
            shell::ecrire_lien(base, &c, attr("correspond", "le_projet"), projet);
            copier(base, &l, "comp_table", &c, "correspond", {"cle", "date_creation", "date_modif", "notice"});
            attr_copier(base, &l, attr("comp_table", "le_composante_origi"), &c,
                        attr("correspond", "le_composante_origin"));
            // The link already names its origin as a component, which is copied as it is. Its
            // destination is a table, so the component found for that table is written instead.
            shell::ecrire_lien(base, &c, attr("correspond", "le_composante_desti"), &destinations[i]);
            attr_copier(base, &l, attr("comp_table", "le_categ_corresp"), &c, attr("correspond", "le_categ_corresp"));
        }
    });
}

// Records the project's shared items as present in the model, one occurrence per item, whether or
// not the model uses it. With three domains in the project, three repres_dom are added, each
// linked to the project, the model and one domain.
void projet_presences_creer(bd_base* base, const ii* projet, const ii* modele)
{
    static const struct {
        const char* presence;
        const char* collection;
        const char* element;
    } SORTES[] = {
        {"repres_type", "les_type_base", "le_type_base"},  {"repres_item_c", "les_item_commun", "le_item_commun"},
        {"repres_dom", "les_domaine", "le_domaine"},       {"repres_struct", "les_structure", "le_structure"},
        {"repres_comp", "les_composante", "le_composante"}, {"repres_rep", "les_represent", "le_represent_pres"},
    };
    for (const auto& s : SORTES) {
        // A presence of a model links two models, the one present and the one it is present in, so
        // the second link has a name of its own. The other kinds name the model through
        // le_represent.
        const bool rep = std::strcmp(s.presence, "repres_rep") == 0;
        const std::vector<ii> elements = membres(base, projet, attr("projet", s.collection));
        en_transaction(base, nullptr, [&] {
            for (const ii& e : elements) {
                // The model being described is not recorded as present in itself.
                if (rep && e.objet == modele->objet) continue;
                ii p{};
                bdut_add(base, &p, comp(s.presence));
                shell::ecrire_lien(base, &p, attr(s.presence, "le_projet"), projet);
                shell::ecrire_lien(base, &p, attr(s.presence, rep ? "le_represent_dans" : "le_represent"), modele);
                shell::ecrire_lien(base, &p, attr(s.presence, s.element), &e);
            }
        });
    }
}

// The order matters: correspondences look up the components made by the first step, and the
// presences take in those components as well.
void projet_composantes_maj(bd_base* base, const ii* projet, const ii* modele)
{
    projet_composantes_creer(base, projet, modele);
    projet_correspondances_creer(base, projet, modele);
    projet_presences_creer(base, projet, modele);
}

void dico_composantes_creer_cmd(bd_base* base, const ii* projet, const ii* modele)
{
    ii m{};
    if (modele && !ii_est_nul(modele)) {
        m = *modele;
    } else {
        /* The model of the front diagram, when it belongs to this project. */
        base_courante_garde garde(base);
        ii schema{}, p{};
        // Gives up without a message when no diagram is current or when the current one belongs to
        // another database; the test on the project follows once the model is known.
        if (!schema_courant_get(&schema) || data_base_courante(ctx()) != base) return;
        lien(base, &schema, attr("repres_velq", "le_represent"), &m);
        lien(base, &m, attr("represent", "le_projet"), &p);
        if (ii_est_nul(&m) || p.objet != projet->objet) return;
    }
    if (dlg_alerte2(ctx(), nullptr, liste(LISTE_CONFIRMER, 0).c_str(), ALERTE_QUESTION, BOUTONS_OK_ANNULER, REP_OK) !=
        REP_OK)
        return;
    base_courante_garde garde(base);
    // Only the components are kept in the model. Correspondences and presences are built for the
    // component-set file alone.
    en_transaction(base, nullptr, [&] { projet_composantes_creer(base, projet, &m); });
}

void modele_verifier_dico(int mode, fenetre f, const char* nom)
{
    ii schema{}, modele{}, projet{};
    if (!schema_courant_get(&schema) || ii_est_nul(&schema)) return;
    bd_base* base = data_base_courante(ctx());
    lien(base, &schema, attr("repres_velq", "le_represent"), &modele);
    lien(base, &modele, attr("represent", "le_projet"), &projet);
    if (ii_est_nul(&modele) || ii_est_nul(&projet)) return;
    // Both verifications run before modele_dico_sauver opens its log, so its rollback does not
    // cover them. Leaving the dialog or choosing to stop ends the command before a file is asked
    // for.
    if (!items_communs_verif_dlg(f)) return;
    if (!items_communs_verifier(base, &projet, &schema)) return;
    modele_dico_sauver(mode, base, &projet, &modele, nom);
}

int modele_dico_sauver(int, bd_base* base, const ii* projet, const ii* modele, const char* nom)
{
    std::string chemin = nom ? nom : "";
    // Without a name the user is asked for one. Cancelling returns 0 before the log is opened, so
    // the database has not been touched at that point.
    if (chemin.empty()) {
        fic_attr* types = fic_charger_attr2(ctx(), nullptr, LISTE_TYPES_ENSEMBLE);
        hmem ref = 0;
        const int choisi = fic_dlg_sauver2(ctx(), nullptr, &ref, nullptr, chaine(CHAINE_SANS_TITRE_ENSEMBLE).c_str(),
                                           types, nullptr);
        // Released before the answer is tested, so that the cancelled path frees the types too.
        fic_liberer_attr(ctx(), types);
        if (!choisi || !ref) return 0;
        chemin = fic_nom(ctx(), ref);
        mm_decr_refc(ctx(), ref);
    }
    base_courante_garde garde(base);
    /* Everything built for the file goes with the rollback: the model keeps none of it. */
    estampillage_suspension suspension;
    // The log is opened by hand and not through en_transaction, because it has to end in a
    // rollback even when all went well.
    bd_log_debut_nommer(base, nullptr);
    try {
        erreur_cadre cadre(ctx());
        /* The set is written on one target system, like a dictionary; the rollback restores the model's. */
        sgbd_changer(base, projet, 0, nullptr, 0, nullptr);
        data_base_switch(base);
        // The view is built in the database first, since the writer selects from what the database
        // holds at that moment.
        projet_composantes_maj(base, projet, modele);
        modele_dico_ecrire(base, projet, modele, chemin.c_str());
    } catch (const erreur_qor& e) {
        // The rollback comes before the code is examined, so the model is restored for a cancelled
        // writing, answered by 0, and for the other errors, which are passed on to the caller.
        bd_log_rollback_refresh(base);
        if (e.code == ERR_ANNULE) return 0;
        throw;
    }
    bd_log_rollback_refresh(base);
    return 1;
}
