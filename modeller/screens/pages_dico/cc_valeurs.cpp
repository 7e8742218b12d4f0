/*
** modeller/screens/pages_dico/cc_valeurs.cpp  --  the User Defined Fields Values page (dialog 4010)
**
** One row per user-defined field that the occurrence's project defines for
** the occurrence's concept, with the occurrence's value.  Modify writes the
** text of item 3 into the selected rows in one transaction: a blank text
** deletes their values, a row without a value gets a new one.  With one row
** selected the selection then moves to the next row, so that a user types
** the values one after the other.
**
** Open pages follow the definitions and values changed elsewhere (another
** screen, undo) through one notification trigger, registered while a page is
** open; they rebuild their rows and keep the selection of the definitions
** that still exist.  A project has a few dozen definitions at most, so a
** rebuild is cheap.
**
** Interface (pages_dico.h):  cc_saisie_exec
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

using namespace pdico;

namespace {

enum : int32_t { I_VALEUR = 3, I_MODIFIER = 4, I_LISTE = 7, I_ENTETE_NOM = 10, I_ENTETE_VALEUR = 11 };
constexpr int SLOT = 3;
constexpr size_t VALEUR_MAX = 241;

struct ligne {
    ii definition;
    ii valeur;          /* null when the occurrence has no value for it */
};

struct page_valeurs {
    fenetre page = 0;
    ii occ{};
    bool editable = false;
    const meta_comp* comp = nullptr;
    uint32_t numero = 0;
    ii projet{};
    std::vector<ligne> lignes;
    std::vector<int32_t> choisies;      /* the selected rows, in order */
    bool courante_nulle = true;         /* the value of the one selected row */
    std::string courante;
};

std::vector<fenetre> g_pages;
hmem g_trigger = 0;

page_valeurs* rec(fenetre f) { return reinterpret_cast<page_valeurs*>(fen_get_data(f, SLOT)); }

bd_base* base_de(fenetre f)
{
    bd_base* b = ecran_db_get(f);
    return b ? b : data_base_courante(ctx());
}

/* The occurrence that carries the values: a role's bearer, a schema's model. */
ii porteur(bd_base* b, ii occ)
{
    const meta_comp* c = comp_de(b, occ);
    if (c && !(c->flags & 0x8)) {
        const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), "le_role", uint32_t(-1));
        const meta_attr* role = u ? bd_find_pmattr_tf(ctx(), c, u, uint32_t(-1)) : nullptr;
        ii x{};
        occ = role && suivre(b, occ, role, &x) ? x : ii_de_objet(0);
        c = comp_de(b, occ);
    }
    if (c && c == C("repres_velq")) {
        ii x{};
        occ = suivre(b, occ, A("repres_velq", "le_represent"), &x) ? x : ii_de_objet(0);
    }
    return occ;
}

const meta_attr* valeurs_lien(const page_valeurs* p)
{
    if (!p->comp) return nullptr;
    if (p->comp == C("projet")) return A("projet", "les_val_car_cplt_cc");
    return A(p->comp->nom, "les_val_car_cplt");
}

std::vector<ligne> lignes_lire(bd_base* b, const page_valeurs* p)
{
    std::vector<ligne> r;
    if (ii_est_nul(&p->projet) || !p->comp) return r;
    const meta_attr *no = A("caracter_cplt", "no_composante"), *seq = A("caracter_cplt", "sequence");
    struct def {
        ii d;
        uint32_t sequence;
    };
    std::vector<def> defs;
    for (const ii& d : ii_membres(b, &p->projet, A("projet", "les_caracter_cplt")))
        if (entier(b, d, no) == p->numero) defs.push_back({d, entier(b, d, seq)});
    std::stable_sort(defs.begin(), defs.end(), [](const def& x, const def& y) { return x.sequence < y.sequence; });
    std::vector<ii> valeurs = ii_membres(b, &p->occ, valeurs_lien(p));
    const meta_attr* de = A("val_car_cplt", "le_caracter_cplt");
    for (const def& d : defs) {
        ligne l{d.d, ii_de_objet(0)};
        for (const ii& v : valeurs) {
            ii x{};
            if (suivre(b, v, de, &x) && meme(x, d.d)) {
                l.valeur = v;
                break;
            }
        }
        r.push_back(l);
    }
    return r;
}

std::string valeur_texte(bd_base* b, const ii& v, bool* nul = nullptr)
{
    if (nul) *nul = true;
    if (ii_est_nul(&v) || !bd_pii_existe(b, &v)) return {};
    std::string t = texte(b, v, A("val_car_cplt", "valeur"), nul);
    if (t.size() > VALEUR_MAX) t.resize(VALEUR_MAX);
    return t;
}

void trig_definitions(trig_appel* t);

void trigger_assurer()
{
    if (g_trigger) return;
    const meta_comp* comps[2] = {C("caracter_cplt"), C("val_car_cplt")};
    const meta_attr* attrs[3] = {A("caracter_cplt", "nom"), A("caracter_cplt", "sequence"), A("val_car_cplt", "valeur")};
    if (!comps[0] || !comps[1] || !attrs[0] || !attrs[1] || !attrs[2]) return;
    g_trigger = bd_trig_add(ctx(), 0xF00B, &trig_definitions, -2, comps, -3, attrs);
}

void trigger_retirer()
{
    if (!g_trigger || !g_pages.empty()) return;
    bd_trig_del(ctx(), g_trigger);
    g_trigger = 0;
}

void selection_lire(fenetre f, page_valeurs* p)
{
    p->choisies.clear();
    for (int32_t r = liste_get_suivant(f, I_LISTE, -1); r >= 0; r = liste_get_suivant(f, I_LISTE, r))
        if (r < int32_t(p->lignes.size())) p->choisies.push_back(r);
    p->courante.clear();
    p->courante_nulle = true;
    if (p->choisies.size() == 1)
        p->courante = valeur_texte(base_de(f), p->lignes[size_t(p->choisies[0])].valeur, &p->courante_nulle);
    dlg_set_libelle(f, I_VALEUR, p->courante.c_str());
    dlg_set_sel_boite(f, I_VALEUR, 0, int32_t(p->courante.size()));
    dlg_enable_item(f, I_MODIFIER, !p->choisies.empty() && p->editable);
}

/* Selects the rows of these definitions, as far as they are still listed. */
void selectionner(fenetre f, page_valeurs* p, const std::vector<ii>& definitions)
{
    for (int32_t r = 0; r < int32_t(p->lignes.size()); ++r) {
        bool oui = false;
        for (const ii& d : definitions) oui = oui || meme(d, p->lignes[size_t(r)].definition);
        liste_select(f, I_LISTE, r, oui);
    }
}

void remplir(fenetre f, page_valeurs* p)
{
    bd_base* b = base_de(f);
    p->page = f;
    ecran_table_principale(f, &p->occ);
    p->occ = porteur(b, p->occ);
    p->comp = comp_de(b, p->occ);
    p->numero = p->comp ? p->comp->numero : 0;
    p->editable = false;
    p->projet = ii_de_objet(0);
    if (p->comp) {
        intptr_t message[4] = {COMP_OPERATIONS, OP_MASQUE_MODIFIER, 0, 0};
        comp_envoyer(b, p->comp, &p->occ, message);
        p->editable = (message[1] & OP_MASQUE_MODIFIER) != 0;
        bd_get_ii_projet_from_ii(b, &p->projet, &p->occ);
    }
    p->lignes = lignes_lire(b, p);
    liste_set(f, I_LISTE, int32_t(p->lignes.size()));
    if (!p->lignes.empty()) liste_select(f, I_LISTE, 0, 1);
    envoyer(f, EV_LISTE_SELECTION, I_LISTE);
    dlg_enable_item(f, I_MODIFIER, !p->lignes.empty() && p->editable);
}

/* The rows again after a change made elsewhere, the selection kept by definition. */
void reconstruire(fenetre f, page_valeurs* p)
{
    std::vector<ii> gardees;
    for (int32_t r : p->choisies) gardees.push_back(p->lignes[size_t(r)].definition);
    p->lignes = lignes_lire(base_de(f), p);
    liste_set(f, I_LISTE, int32_t(p->lignes.size()));
    selectionner(f, p, gardees);
    selection_lire(f, p);
}

void trig_definitions(trig_appel* t)
{
    std::vector<fenetre> pages = g_pages;
    for (fenetre f : pages) {
        page_valeurs* p = rec(f);
        if (!p || !fen_existe(f) || base_de(f) != t->base) continue;
        reconstruire(f, p);
    }
}

void montrer_ligne(fenetre f, int32_t r)
{
    int32_t haut = liste_get_top(f, I_LISTE);
    rect z{};
    if (liste_get_rect(f, I_LISTE, r, &z) && r >= haut) return;
    liste_set_top(f, I_LISTE, std::max<int32_t>(0, r - 1));
}

/* Writes the value into one row, inside the caller's transaction. */
void ecrire(bd_base* b, const page_valeurs* p, const ligne& l, bool nul, const std::string& t, bool seule)
{
    const meta_attr* a_valeur = A("val_car_cplt", "valeur");
    bd_valeur v{};
    v.type = a_valeur->pmtype;
    if (nul || str_to_ident(ctx(), bd_val(&v), t.c_str()) != 0) v.flags = BD_VAL_NUL;
    bool existe = !ii_est_nul(&l.valeur) && bd_pii_existe(b, &l.valeur);
    if (existe) {
        if (seule && nul == p->courante_nulle && (nul || t == p->courante)) {
            bd_mem_incr_decr(ctx(), &v, 0);
            return;
        }
        if (nul) bdut_detruire(b, &l.valeur);
        else bdut_modifier(b, &l.valeur, a_valeur, &v);
        return;
    }
    if (nul) return;
    ii o{};
    bdut_add(b, &o, C("val_car_cplt"));
    bd_valeur lien = bd_valeur_lien(A("val_car_cplt", "le_caracter_cplt"), &l.definition);
    bdut_modifier(b, &o, A("val_car_cplt", "le_caracter_cplt"), &lien);
    lien = bd_valeur_lien(A("val_car_cplt", "le_choix"), &p->occ);
    bdut_modifier(b, &o, A("val_car_cplt", "le_choix"), &lien);
    bdut_modifier(b, &o, a_valeur, &v);
    lien = bd_valeur_lien(A("val_car_cplt", "le_projet"), &p->projet);
    bdut_modifier(b, &o, A("val_car_cplt", "le_projet"), &lien);
}

bool blanc(const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; }

void modifier(fenetre f, page_valeurs* p)
{
    if (p->choisies.empty() || !p->editable) return;
    wait_rec w{};
    wait_init(ctx(), &w);
    std::string t = dlg_libelle(f, I_VALEUR);
    if (t.size() > VALEUR_MAX) t = texte_couper(t, VALEUR_MAX);
    const bool nul = blanc(t);
    bd_base* b = base_de(f);
    const bool seule = p->choisies.size() == 1;
    const std::vector<int32_t> choisies = p->choisies;
    std::vector<ligne> cibles;
    for (int32_t r : choisies) cibles.push_back(p->lignes[size_t(r)]);
    {
        /* The repository's processing of a refusal rolls back the current
        ** database: the page's own must still be current when it runs. */
        base_courante_garde g(b);
        try {
            bd_log_garde tr(b, "User Defined Fields Values");
            for (const ligne& l : cibles) ecrire(b, p, l, nul, t, seule);
            tr.fin();
        } catch (const erreur_qor& e) {
            wait_exec(&w, 2);
            if (!process_db_error(e.code, nullptr)) throw;
            return;
        }
    }
    wait_exec(&w, 2);
    p = rec(f);
    if (!p || !fen_existe(f)) return;
    /* Rows without a change notification (an unchanged value) are read again here. */
    reconstruire(f, p);
    if (seule && !p->lignes.empty()) {
        int32_t suivante = (choisies[0] + 1) % int32_t(p->lignes.size());
        for (int32_t r = 0; r < int32_t(p->lignes.size()); ++r) liste_select(f, I_LISTE, r, r == suivante);
        montrer_ligne(f, suivante);
        envoyer(f, EV_LISTE_SELECTION, I_LISTE);
    } else {
        dlg_set_sel_boite(f, I_VALEUR, 0, int32_t(dlg_libelle(f, I_VALEUR).size()));
    }
}

void ligne_textes(fenetre f, page_valeurs* p, int32_t r)
{
    if (r < 0 || r >= int32_t(p->lignes.size())) return;
    bd_base* b = base_de(f);
    base_courante_garde g(b);
    const ligne& l = p->lignes[size_t(r)];
    liste_add_text_str(f, I_LISTE, texte(b, l.definition, A("caracter_cplt", "nom")).c_str());
    liste_add_text_str(f, I_LISTE, valeur_texte(b, l.valeur).c_str());
}

int nom_ligne(fenetre f, int32_t, int32_t r, char* tampon, size_t taille, void* donnees)
{
    auto* p = static_cast<page_valeurs*>(donnees);
    if (r < 0 || r >= int32_t(p->lignes.size())) return 0;
    std::string n = texte(base_de(f), p->lignes[size_t(r)].definition, A("caracter_cplt", "nom"));
    str_ncpy(ctx(), tampon, n.c_str(), taille);
    return 1;
}

void liberer(fenetre f)
{
    page_valeurs* p = rec(f);
    if (!p) return;
    fen_set_data(f, SLOT, 0);
    g_pages.erase(std::remove(g_pages.begin(), g_pages.end(), f), g_pages.end());
    delete p;
    trigger_retirer();
}

}  // namespace

int cc_saisie_exec(fenetre f, fen_evt* e)
{
    const int code = int(e->w[0]);
    const int32_t id = int32_t(e->w[1]);
    if (code == EV_CREER) {
        int r = ecran_page_exec(f, e);
        if (r && !rec(f)) {
            auto* p = new page_valeurs;
            fen_set_data(f, SLOT, reinterpret_cast<intptr_t>(p));
            g_pages.push_back(f);
            trigger_assurer();
            remplir(f, p);
        }
        return r;
    }
    if (code == EV_DETRUIRE) {
        liberer(f);
        return ecran_page_exec(f, e);
    }
    /* The columns may be asked for while the dialog is being made, before the record exists. */
    if (code == EV_LISTE_COLONNES && id == I_LISTE) {
        liste_reset_columns(f, I_LISTE);
        liste_add_column_from_static2(f, I_LISTE, I_ENTETE_NOM, 120);
        liste_add_column_from_static2(f, I_LISTE, I_ENTETE_VALEUR, 180);
        return 1;
    }
    page_valeurs* p = rec(f);
    if (!p) return ecran_page_exec(f, e);
    if (code == 1002) {
        int r = ecran_page_exec(f, e);
        remplir(f, p);
        return r;
    }
    if (id == I_LISTE) switch (code) {
        case EV_LISTE_SELECTION: selection_lire(f, p); return 1;
        case EV_LISTE_TEXTES: ligne_textes(f, p, int32_t(e->w[2])); return 1;
        case EV_LISTE_FRAPPE:
            fen_exec_liste_match(f, I_LISTE, reinterpret_cast<const char*>(e->w[2]), &nom_ligne, p);
            envoyer(f, EV_LISTE_SELECTION, I_LISTE);
            return 1;
        case EV_LISTE_DESSINER:
        case EV_LISTE_PEUT_DEPLACER: return 0;
        default: break;
        }
    switch (code) {
    case EV_LISTE_CLIC: return 0;
    case EV_LISTE_DOUBLE_CLIC: return 1;
    case EV_CARACTERE_ITEM:
        if (id != I_VALEUR) break;
        if (valid_chaine_car(ctx(), utf8_de(uint32_t(e->w[2])).c_str())) return 0;
        sys_beep();
        return 1;
    case EV_ITEM:
        if (id == I_VALEUR) return 1;
        if (id == I_MODIFIER) {
            modifier(f, p);
            return 1;
        }
        break;
    default: break;
    }
    return ecran_page_exec(f, e);
}
