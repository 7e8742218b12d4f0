/*
** modeller/tools/names/items_communs_generer.cpp  --  Generate > Common Items
**
** Columns of the schema (and, on request, the project's data elements and
** component characteristics) are each linked to a common item of the
** project: an item of the same name when the user chose "only make the
** link", else a new item whose name, coded name and alias are made unique
** among the project's items with "." and a number.  The whole run is one
** named transaction, so one Undo takes it back; with Evaluate Impact the
** report is shown as an evaluation and the transaction is rolled back
** unless the user accepts it.  Any error rolls the run back too: the
** model never keeps half a generation.  Typical load: a few hundred
** columns, so the taken names are kept in sorted sets, one per attribute.
**
** Interface (items_communs.h):  items_communs_dlg, items_communs_executer,
**                               items_communs_generer, items_communs_generer_fen
** Calls:      repository/api (occurrences, transactions), modeller/shell (texts,
**             errors), platform/base (streams, dialogs, dates)
*/
#include "modeller/tools/names/items_communs.h"
#include "modeller/tools/names/items_communs_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/erreur.h"
#include "repository/api/ii_membres.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <cstring>
#include <set>

namespace {

using ic::texte_de;

// Lists, strings and dialogs are numbered separately, so 4700 and 4703 can each appear twice. The
// entries of LISTE_IC are picked by bare index below, which makes the order of that list part of
// this code.
enum : uint32_t {
    LISTE_IC_TITRES = 4701, LISTE_IC = 4702, LISTE_IC_LIES = 4703,
    CHAINE_IC_COLONNES = 4700, CHAINE_IC_COLONNE_LIEE = 4703, CHAINE_IC_TITRE = 4708,
    DLG_IC = 4700,
};
constexpr size_t IC_NOM_MAX = 240;

contexte_module* ctx() { return qor_ctx(); }
const meta_attr* A(const char* c, const char* a) { return shell::attr(c, a); }

// A text that cannot be converted to the attribute's type is written as null instead of stopping
// the run.
void texte_ecrire(bd_base* base, const ii& occ, const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (from_str(ctx(), bd_val(&v), v.type, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(base, &occ, a, &v);
}

// A null value counts as false, and only the first byte of the storage is looked at. The answer is
// taken out before the value is released.
bool vrai(bd_base* base, const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    bool oui = !(v.flags & BD_VAL_NUL) && static_cast<const uint8_t*>(bd_val(&v))[0] != 0;
    bd_mem_incr_decr(ctx(), &v, 0);
    return oui;
}

// Null reads as 0, so an occurrence without a category fails the comparisons with 1 and 7 made
// below.
uint32_t entier(bd_base* base, const ii& occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(&v), sizeof n);
    bd_mem_incr_decr(ctx(), &v, 0);
    return n;
}

/* The kinds of candidates, in the order of their blocks. */
enum genre_candidat : int { GC_COLONNES = 0, GC_ELEMENTS = 1, GC_CARACTS = 2 };

/* One block of the run: the candidate concept's attributes and its candidates. */
struct bloc {
    // The attributes are looked up once per concept, so that the same code serves the three kinds
    // of candidates.
    const meta_attr* le_item_commun;
    const meta_attr* nom;
    const meta_attr* nom_code;
    const meta_attr* alias;
    const meta_attr* longueur;
    const meta_attr* nb_decimale;
    const meta_attr* notice;
    const meta_attr* le_domaine;
    std::vector<ii> candidats;
};

void items_communs_attributs_lire(bloc* b, const char* c)
{
    b->le_item_commun = A(c, "le_item_commun");
    b->nom = A(c, "nom");
    b->nom_code = A(c, "nom_code");
    b->alias = A(c, "alias");
    b->longueur = A(c, "longueur");
    b->nb_decimale = A(c, "nb_decimale");
    b->notice = A(c, "notice");
    b->le_domaine = A(c, "le_domaine");
}

// State of one run, filled by items_communs_executer and used by each step after it. `blocs` and
// `cases` are both indexed by genre_candidat; a kind whose case is 0 keeps an empty candidate
// list.
struct items_communs_ctx {
    bd_base* base = nullptr;
    uint32_t genre = IC_GENRE_COLONNES;
    ii schema{};
    ii projet{};
    bloc blocs[3]{};
    int cases[3] = {};
    int complet = 0;
    int lien_seul = 0;
    es_flux rapport{};
    int evaluer = 0;
    // Shared by the blocks, so that the heading is written once, by whichever block is processed
    // first.
    bool entete_ecrit = false;
};

/* Texts in order, letter case ignored or not. */
struct ordre_textes {
    // Part of the ordering itself: a set built with true holds "Code" and "CODE" as one entry.
    bool sans_casse = false;
    bool operator()(const std::string& x, const std::string& y) const
    {
        return str_compare(ctx(), x.c_str(), y.c_str(), sans_casse ? STR_SANS_CASSE : STR_EXACT, 0) < 0;
    }
};

/* Values of one attribute already taken among the project's items.  The
** project refuses two items whose names differ only in letter case. */
struct noms_pris {
    // The item attribute these values belong to; item_commun_creer also writes the unique text
    // through it.
    const meta_attr* a;
    std::set<std::string, ordre_textes> valeurs;
};

// Cuts to at most n bytes without splitting a UTF-8 character. t[n] is the first byte dropped;
// while it is a continuation byte the cut moves left. With the bytes 61 C3 A9 and n = 2, t[2] is
// A9, so n becomes 1 and "a" is returned.
std::string couper(const std::string& t, size_t n)
{
    if (t.size() <= n) return t;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    return t.substr(0, n);
}

/* A free form of `t`: itself, else cut so that "." and a number fit; 1 when extended. */
int nom_unique(noms_pris* p, std::string* t)
{
    // Cut before the lookup, so two long texts that agree up to the cut count as the same one.
    std::string court = couper(*t, IC_NOM_MAX);
    if (!p->valeurs.count(court)) {
        *t = court;
        p->valeurs.insert(court);
        return 0;
    }
    // Each try starts again from the whole text, so the numbers of failed tries do not pile up:
    // with CODE and CODE.1 taken, the result is CODE.2. The room left shrinks as the number grows:
    // 238 bytes before ".1", 237 before ".10".
    for (uint64_t n = 1;; ++n) {
        std::string ext = "." + std::to_string(n);
        std::string essai = couper(*t, IC_NOM_MAX - ext.size()) + ext;
        if (!p->valeurs.count(essai)) {
            *t = essai;
            // Recorded at once, so that the next candidate of the block cannot be given the same
            // value.
            p->valeurs.insert(essai);
            return 1;
        }
    }
}

void candidats_colonnes(items_communs_ctx* r)
{
    bd_base* base = r->base;
    // Without a schema there are no columns to offer, and the block stays empty.
    if (ii_est_nul(&r->schema)) return;
    /* Foreign-key and copy-target columns come from another table's item
    ** unless the schema asks for them too. */
    bool toutes = vrai(base, r->schema, A("repres_velq", "s_opt_itc_col"));
    for (const ii& c : ii_membres(base, &r->schema, A("repres_velq", "les_colonne"))) {
        bool exclue = false;
        if (!toutes)
            for (const ii& m : ii_membres(base, &c, A("colonne", "les_comb_coln"))) {
                ii comb{};
                if (!bdut_join(base, &m, A("comb_coln", "le_combinaison"), &comb)) continue;
                uint32_t cat = entier(base, comb, A("combinaison", "categorie"));
                // One combination of category 1 or 7 is enough to exclude the column, whatever its
                // others are. A member whose combination cannot be joined does not count.
                if (cat == 1 || cat == 7) exclue = true;
            }
        if (!exclue) r->blocs[GC_COLONNES].candidats.push_back(c);
    }
}

// Only reads the repository, which is why it can run before the transaction is opened.
void items_communs_candidats(items_communs_ctx* r)
{
    bd_base* base = r->base;
    if (r->cases[GC_COLONNES]) candidats_colonnes(r);
    if (r->cases[GC_ELEMENTS])
        for (const ii& s : ii_membres(base, &r->projet, A("projet", "les_sous_struct")))
            if (entier(base, s, A("sous_struct", "categorie")) == 1) r->blocs[GC_ELEMENTS].candidats.push_back(s);
    if (r->cases[GC_CARACTS])
        for (const ii& c : ii_membres(base, &r->projet, A("projet", "les_caract"))) {
            // A characteristic is left out only when its component and that component's category
            // are both found and est_velquor is true. If either join fails, it stays a candidate.
            ii comp{}, categ{};
            if (bdut_join(base, &c, A("caract", "le_composante"), &comp) &&
                bdut_join(base, &comp, A("composante", "le_categ_comp"), &categ) &&
                vrai(base, categ, A("categ_comp", "est_velquor")))
                continue;
            r->blocs[GC_CARACTS].candidats.push_back(c);
        }
}

/* What the report names a candidate by. */
std::string objet_lie(items_communs_ctx* r, int genre, const ii& occ)
{
    bd_base* base = r->base;
    std::string sep = liste_texte(LISTE_IC, 19);
    ii x{};
    switch (genre) {
    case GC_COLONNES:
        bdut_join(base, &occ, A("colonne", "le_table"), &x);
        return texte_de(base, x, A("table", "nom")) + sep + texte_de(base, occ, A("colonne", "nom"));
    case GC_CARACTS:
        bdut_join(base, &occ, A("caract", "le_composante"), &x);
        return texte_de(base, x, A("composante", "nom")) + sep + texte_de(base, occ, A("caract", "nom"));
    default:
        // An element without a noeud_struct is shown by its own name; otherwise the node's
        // nom_hierar stands for it.
        if (!bdut_join(base, &occ, A("sous_struct", "le_noeud_struct"), &x)) return texte_de(base, occ, A("sous_struct", "nom"));
        return texte_de(base, x, A("noeud_struct", "nom_hierar"));
    }
}

// The list entry is itself the format, so its placeholders have to agree with the texts the caller
// passes.
void ligne(items_communs_ctx* r, uint32_t index, const char* a = nullptr, const char* b = nullptr,
           const char* c = nullptr)
{
    es_ecrire_fmt(ctx(), &r->rapport, liste_texte(LISTE_IC, index).c_str(), a, b, c);
}

void entete_ecrire(items_communs_ctx* r)
{
    std::string projet = texte_de(r->base, r->projet, A("projet", "nom"));
    date_rec d{};
    today(ctx(), &d);
    char jour[32] = {};
    date_to_str(ctx(), &d, jour, sizeof jour);
    ligne(r, 10, projet.c_str());
    ligne(r, 11, jour);
    ligne(r, 12);
    ligne(r, r->complet ? 14 : 13);
    if (r->evaluer) ligne(r, 15);
    ligne(r, r->lien_seul ? 16 : 17);
    ligne(r, 6);
    // Entries 0 to 2 are paired with 7 to 9, one line for each of the three attributes.
    // item_commun_creer uses the same 7 + i to name an attribute it had to extend.
    for (uint32_t i = 0; i < 3; ++i)
        ligne(r, 21, liste_texte(LISTE_IC, 7 + i).c_str(), liste_texte(LISTE_IC, i).c_str());
}

void lier(items_communs_ctx* r, const bloc& b, const ii& candidat, const ii& item)
{
    bd_valeur v = bd_valeur_lien(b.le_item_commun, &item);
    bdut_modifier(r->base, &candidat, b.le_item_commun, &v);
}

// A null source is not written, so the target keeps what it had. Otherwise the value is retyped
// and handed to the write, which consumes it; that is why only the null branch releases it.
void copier(bd_base* base, const ii& de, const meta_attr* a, const ii& vers, const meta_attr* b)
{
    bd_valeur v{};
    bdut_consulter(base, &de, a, &v);
    if (v.flags & BD_VAL_NUL) {
        bd_mem_incr_decr(ctx(), &v, 0);
        return;
    }
    v.type = b->pmtype;
    bdut_modifier(base, &vers, b, &v);
}

// Builds an item from the candidate, links the candidate to it and reports the pair. The calls of
// one block must share `pris`, since each adds the texts it has used.
void item_commun_creer(const ii& candidat, const bloc& b, items_communs_ctx* r, int genre, noms_pris pris[3])
{
    bd_base* base = r->base;
    const char* c = "item_commun";
    ii item{};
    bdut_add(base, &item, shell::comp(c));
    copier(base, candidat, b.longueur, item, A(c, "longueur"));
    copier(base, candidat, b.nb_decimale, item, A(c, "nb_decimale"));
    copier(base, candidat, b.notice, item, A(c, "notice"));
    ii dom{};
    if (b.le_domaine && bdut_join(base, &candidat, b.le_domaine, &dom)) {
        bd_valeur v = bd_valeur_lien(A(c, "le_domaine"), &dom);
        bdut_modifier(base, &item, A(c, "le_domaine"), &v);
    }
    bd_valeur p = bd_valeur_lien(A(c, "le_projet"), &r->projet);
    bdut_modifier(base, &item, A(c, "le_projet"), &p);
    const meta_attr* source[3] = {b.nom, b.nom_code, b.alias};
    std::string oui = liste_texte(LISTE_IC, 5);
    std::string nom;
    // `source`, `pris` and the entries from 7 on run in the same order: name, coded name, alias.
    // Changing one means changing all three.
    for (int i = 0; i < 3; ++i) {
        bool nul = false;
        std::string t = source[i] ? texte_de(base, candidat, source[i], &nul) : std::string();
        // A missing or empty text is left unset on the item and takes no place in the sets, so
        // candidates without an alias do not end up with numbered ones.
        if (nul || t.empty()) continue;
        // `oui` gathers the attributes that got a number, for the report line. A text that was
        // merely cut to 240 bytes is not among them.
        if (nom_unique(&pris[i], &t)) oui += liste_texte(LISTE_IC, 18) + liste_texte(LISTE_IC, 7 + uint32_t(i));
        texte_ecrire(base, item, pris[i].a, t);
        if (i == 0) nom = t;
    }
    lier(r, b, candidat, item);
    ligne(r, 23, nom.c_str(), oui.c_str(), objet_lie(r, genre, candidat).c_str());
}

void item_commun_lier(const ii& candidat, const std::string& nom, const ii& item, const bloc& b,
                      items_communs_ctx* r, int genre)
{
    ii avant{};
    // A link that is already right is neither rewritten nor reported. This arises in Complete,
    // where candidates that have an item come through as well.
    if (bdut_join(r->base, &candidat, b.le_item_commun, &avant) && avant.objet == item.objet) return;
    lier(r, b, candidat, item);
    ligne(r, 22, nom.c_str(), objet_lie(r, genre, candidat).c_str());
}

/* The project's item of that name, letter case aside as the project holds them,
** looked at among those it has now. */
bool item_trouver(items_communs_ctx* r, const std::string& nom, ii* sortie)
{
    const meta_attr* a = A("item_commun", "nom");
    // Since the list is read on each call, items made earlier in the run are found. In link-only
    // mode with no item CODE, the first column CODE creates it and the second is linked to it.
    for (const ii& x : ii_membres(r->base, &r->projet, A("projet", "les_item_commun"))) {
        bool nul = false;
        std::string t = texte_de(r->base, x, a, &nul);
        if (!nul && str_compare(ctx(), t.c_str(), nom.c_str(), STR_SANS_CASSE, 0) == 0) {
            *sortie = x;
            return true;
        }
    }
    return false;
}

// Handles one kind of candidate. The taken values are loaded again for each block, so they include
// the items that earlier blocks created.
void items_communs_type_traiter(items_communs_ctx* r, int genre)
{
    bd_base* base = r->base;
    const bloc& b = r->blocs[genre];
    // Names are compared without regard to letter case, coded names and aliases exactly: "code"
    // collides with CODE as a name but not as an alias.
    noms_pris pris[3] = {{A("item_commun", "nom"), std::set<std::string, ordre_textes>(ordre_textes{true})},
                         {A("item_commun", "nom_code"), {}},
                         {A("item_commun", "alias"), {}}};
    for (const ii& x : ii_membres(base, &r->projet, A("projet", "les_item_commun")))
        for (noms_pris& p : pris) {
            bool nul = false;
            std::string t = texte_de(base, x, p.a, &nul);
            if (!nul) p.valeurs.insert(t);
        }
    if (!r->entete_ecrit) entete_ecrire(r);
    r->entete_ecrit = true;
    // These two lists have no entry for columns, hence the shift by one: elements use entry 0 and
    // characteristics entry 1.
    std::string titre = genre == GC_COLONNES ? shell::chaine(CHAINE_IC_COLONNES) : liste_texte(LISTE_IC_TITRES, uint32_t(genre) - 1);
    std::string lie = genre == GC_COLONNES ? shell::chaine(CHAINE_IC_COLONNE_LIEE) : liste_texte(LISTE_IC_LIES, uint32_t(genre) - 1);
    es_ecrire_fmt(ctx(), &r->rapport, "$n$n%0", titre.c_str());
    ligne(r, 20, liste_texte(LISTE_IC, 3).c_str(), liste_texte(LISTE_IC, 4).c_str(), lie.c_str());
    for (const ii& c : b.candidats) {
        ii deja{};
        // Outside Complete, a candidate that already has an item keeps it and does not appear in
        // the report.
        if (!r->complet && bdut_join(base, &c, b.le_item_commun, &deja)) continue;
        bool nul = false;
        std::string nom = texte_de(base, c, b.nom, &nul);
        ii item{};
        // Even in link-only mode a candidate gets a new item when its name is null or no item
        // carries it.
        if (r->lien_seul && !nul && item_trouver(r, nom, &item)) item_commun_lier(c, nom, item, b, r, genre);
        else item_commun_creer(c, b, r, genre, pris);
    }
}

/* 1 when committed. */
int items_communs_passe(items_communs_ctx* r)
{
    bd_base* base = r->base;
    std::string titre = shell::chaine(CHAINE_IC_TITRE);
    // Set just before the commit, so that the handler can tell a commit that failed from an error
    // during the generation.
    bool au_commit = false;
    try {
        erreur_cadre cadre(ctx());
        bd_log_debut_nommer(base, titre.c_str());
        // The order differs from that of the enum: columns go last, so in link-only mode they can
        // be linked to items just made from elements and characteristics.
        for (int genre : {GC_ELEMENTS, GC_CARACTS, GC_COLONNES})
            if (r->cases[genre]) items_communs_type_traiter(r, genre);
        std::string fin = liste_texte(LISTE_IC, r->evaluer ? 25 : 24);
        str_upper(ctx(), fin.data());
        es_ecrire_fmt(ctx(), &r->rapport, "$n --------- %0 --------- ", fin.c_str());
        if (r->evaluer) {
            // The mark has to be set before the close, which shows the report and after which the
            // user's answer is read from `accepter`. The transaction is still open then, so a
            // refusal can take everything back.
            r->rapport.evaluation = 1;
            es_fermer2(ctx(), &r->rapport);
            if (!r->rapport.accepter) {
                bd_log_rollback(base);
                return 0;
            }
        }
        au_commit = true;
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        es_abandonner(ctx(), &r->rapport);
        /* Half a generation is worse than none: the run goes whole or not at all. */
        if (base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
        // A cancelled run is not an error for the caller: it has been rolled back and simply
        // returns 0.
        if (e.code == ERR_ANNULE) return 0;
        if (au_commit && process_db_error(e.code, nullptr)) return 0;
        throw;
    }
    // An evaluated report was already closed above, so only a message remains to be shown.
    // Otherwise the report is closed here, after the commit, and thus describes work that was
    // kept.
    if (r->evaluer) message_montrer(liste_texte(LISTE_IC, 24) + ".");
    else es_fermer2(ctx(), &r->rapport);
    return 1;
}

struct dlg_donnees {
    items_communs_dialogue* d;
};

// Both run buttons follow the count of ticked boxes, since a run with none ticked would have
// nothing to process.
void boutons_maj(fenetre dlg, const items_communs_dialogue* d)
{
    dlg_enable_item(dlg, IC_BOUTON_GENERER, d->nb_coches != 0);
    dlg_enable_item(dlg, IC_BOUTON_EVALUER, d->nb_coches != 0);
}

int items_communs_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* d = reinterpret_cast<items_communs_dialogue*>(fen_get_data(dlg, 0));
    if (!d) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        if (d->genre == IC_GENRE_COLONNES) dlg_montrer_item(dlg, 14, 0);
        dlg_set_porte(dlg, 15, 1);
        dlg_set_porte(dlg, 16, 0);
        dlg_set_porte(dlg, 17, 0);
        // Items 5 and 9 are preselected, so `complet` and `lien_seul` come out as 0 unless the
        // user picks 4 or 8.
        dlg_set_choix(dlg, 4, 5, 5);
        dlg_set_choix(dlg, 8, 9, 9);
        // Has to agree with the ticks set above, because later clicks only add or subtract 1.
        d->nb_coches = 1;
        boutons_maj(dlg, d);
        return 1;
    case EV_ITEM: {
        int32_t item = int32_t(e->w[1]);
        if (item >= 14 && item <= 17) {
            // Relies on the box already showing its new state when the event arrives.
            d->nb_coches += dlg_get_porte(dlg, item) ? 1 : -1;
            boutons_maj(dlg, d);
            return 1;
        }
        if (item == IC_BOUTON_GENERER || item == IC_BOUTON_EVALUER) {
            if (d->nb_coches == 0) return 1;
            d->complet = dlg_get_choix(dlg, 4, 5) == 4;
            d->lien_seul = dlg_get_choix(dlg, 8, 9) == 8;
            d->colonnes = dlg_get_porte(dlg, 15);
            d->elements = dlg_get_porte(dlg, 16);
            d->caracts = dlg_get_porte(dlg, 17);
            d->bouton = item;
            dlg_terminer_code(dlg, 0);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace

int items_communs_dlg(fenetre parent, items_communs_dialogue* d)
{
    // Preset, so that closing the dialog by any way other than the two run buttons counts as a
    // cancel.
    d->bouton = IC_BOUTON_ANNULER;
    fenetre dlg = 0;
    items_communs_dialogue* adresse = d;
    int code = dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_IC, DLG_MODAL, &items_communs_dlg_proc, sizeof adresse,
                          &adresse);
    return code == 0 && d->bouton != IC_BOUTON_ANNULER ? 1 : 0;
}

// Returns 1 only when the run was committed. A report that does not open, a refused evaluation, a
// cancel and a commit error already dealt with all give 0; other errors are thrown.
int items_communs_executer(bd_base* base, const items_communs_dialogue* d)
{
    items_communs_ctx r;
    r.base = base;
    r.genre = d->genre;
    r.schema = d->schema;
    r.projet = d->projet;
    r.cases[GC_COLONNES] = d->colonnes;
    r.cases[GC_ELEMENTS] = d->elements;
    r.cases[GC_CARACTS] = d->caracts;
    r.complet = d->complet;
    r.lien_seul = d->lien_seul;
    r.evaluer = d->bouton == IC_BOUTON_EVALUER;
    items_communs_attributs_lire(&r.blocs[GC_COLONNES], "colonne");
    items_communs_attributs_lire(&r.blocs[GC_ELEMENTS], "sous_struct");
    items_communs_attributs_lire(&r.blocs[GC_CARACTS], "caract");
    if (es_ouvrir2(ctx(), nullptr, &r.rapport, ES_RAPPORT, 0, nullptr, shell::chaine(CHAINE_IC_TITRE).c_str()) != 0) return 0;
    // Only the collection is guarded here, with just the report to give up as no transaction is
    // open yet. items_communs_passe abandons the report itself when an erreur_qor reaches it.
    try {
        items_communs_candidats(&r);
    } catch (...) {
        es_abandonner(ctx(), &r.rapport);
        throw;
    }
    return items_communs_passe(&r);
}

// `projet` is dereferenced and must not be null. `schema` may be null or empty; it is then marked
// II_NUL, and candidats_colonnes offers no columns.
void items_communs_generer(bd_base* base, const ii* schema, const ii* projet, uint32_t genre)
{
    items_communs_dialogue d;
    if (schema && !ii_est_nul(schema)) d.schema = *schema;
    else d.schema.flags = II_NUL;
    d.projet = *projet;
    d.genre = genre;
    if (!items_communs_dlg(fen_get_top(ctx(), FEN_DOCUMENT), &d)) return;
    items_communs_executer(base, &d);
}

void items_communs_generer_fen(fen_repres* f)
{
    items_communs_generer(f->base, &f->repres, &f->projet, IC_GENRE_COLONNES);
}
