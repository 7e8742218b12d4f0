/*
** modeller/screens/pages/page_connecteurs.cpp  --  the Connectors page of a schema (dialog 11080)
**
** Each connector of the schema with the owner and name of its parent-side
** table, then those of its child-side table.  Renaming a table or its owner,
** or giving a table another owner, redraws the rows of the connectors that
** reach that table through one of its directions.
**
** Interface (pages_schema.h):  p16connecteurs_exec
*/
#include "modeller/screens/pages/pages_int.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

using namespace psch;

namespace {

// Shows a schema's connectors in a list that is given only a row count and asks for each row's
// texts when it needs them. The page's record, held in a window slot, keeps the connectors in row
// order, so a position in that vector is also a row number. A trigger on names and owners uses
// this to find the rows to redraw, without rereading the list. The record is made after the
// default creation and freed before the default destruction.
enum : int32_t {
    I_LISTE = 10, I_TABLE1 = 15, I_TABLE2 = 16, I_PROPRIO1 = 17, I_PROPRIO2 = 18, I_CONNECTEUR = 19,
};
constexpr int SLOT = 3;

// One per page window, owned by it through SLOT. trigger stays 0 when none was registered.
struct connecteurs {
    fenetre page;
    int32_t item;
    ii schema;
    std::vector<ii> lignes;
    hmem trigger;
};

connecteurs* rec(fenetre f)
{
    return fen_existe(f) ? reinterpret_cast<connecteurs*>(fen_get_data(f, SLOT)) : nullptr;
}

// The vector and the list's row count change together; without a base or a schema both become
// empty.
void lignes_lire(fenetre f, connecteurs* z)
{
    bd_base* b = ecran_db_get(f);
    ecran_table_principale(f, &z->schema);
    z->lignes.clear();
    if (b && !ii_est_nul(&z->schema)) z->lignes = ii_membres(b, &z->schema, A("repres_velq", "les_connecteur"));
    liste_set(f, I_LISTE, int32_t(z->lignes.size()));
}

/* The table of the connector's parent side (enfant false) or child side. */
ii table_cote(bd_base* b, const ii& connecteur, bool enfant)
{
    for (const ii& d : ii_membres(b, &connecteur, A("connecteur", "les_direction"))) {
        // A direction whose est_enfant is null reads as 0 and so counts as the parent side.
        if ((entier(b, d, A("direction", "est_enfant")) != 0) != enfant) continue;
        ii t{};
        if (suivre(b, d, A("direction", "le_table"), &t)) return t;
    }
    return ii_de_objet(0);
}

// Adds exactly two texts even for a null table, as empty strings, so the columns after it stay
// aligned.
void table_textes(fenetre f, bd_base* b, const ii& t)
{
    ii u{};
    suivre(b, t, A("table", "le_user"), &u);
    liste_add_text_str(f, I_LISTE, texte(b, u, A("user", "nom")).c_str());
    liste_add_text_str(f, I_LISTE, texte(b, t, A("table", "nom")).c_str());
}

void ligne_textes(fenetre f, connecteurs* z, int32_t ligne)
{
    bd_base* b = ecran_db_get(f);
    if (!b || ligne < 0 || size_t(ligne) >= z->lignes.size()) return;
    const ii& c = z->lignes[size_t(ligne)];
    if (!bd_pii_existe(b, &c)) {
        // One empty text per column: the connector's name, then owner and table for each of the
        // two sides, 1 + 2 + 2 = 5.
        for (int k = 0; k < 5; ++k) liste_add_text_str(f, I_LISTE, "");
        return;
    }
    liste_add_text_str(f, I_LISTE, texte(b, c, A("connecteur", "nom")).c_str());
    table_textes(f, b, table_cote(b, c, false));
    table_textes(f, b, table_cote(b, c, true));
}

void table_redessiner(connecteurs* z, bd_base* b, const ii& table)
{
    ii schema{};
    if (!suivre(b, table, A("table", "le_repres_velq"), &schema) || !meme(schema, z->schema)) return;
    // Both links are followed so that a connector is found from either of its ends. A connector
    // met twice just has its row invalidated twice.
    for (const char* lien : {"les_direction", "les_direction_oppose"})
        for (const ii& d : ii_membres(b, &table, A("table", lien))) {
            ii c{};
            if (!suivre(b, d, A("direction", "le_connecteur"), &c)) continue;
            auto it = std::find_if(z->lignes.begin(), z->lignes.end(), [&](const ii& x) { return meme(x, c); });
            // The iterator's offset is the row: a connector found third in the vector redraws row
            // 2.
            if (it != z->lignes.end()) liste_invalide(z->page, z->item, int32_t(it - z->lignes.begin()));
        }
}

void trig_noms(trig_appel* t)
{
    connecteurs* z = nullptr;
    if (!t->donnees || t->statut == BD_STATUT_DETRUIT) return;
    // The trigger's data holds the record's address, not a copy of the record, so the pointer
    // itself is copied out.
    std::memcpy(&z, t->donnees, sizeof z);
    if (!z || !fen_existe(z->page) || rec(z->page) != z) return;
    if (t->comp == C("table")) table_redessiner(z, t->base, *t->occurrence);
    else
        for (const ii& table : ii_membres(t->base, t->occurrence, A("user", "les_table")))
            table_redessiner(z, t->base, table);
}

void creer(fenetre f)
{
    auto* z = new connecteurs{f, I_LISTE, {}, {}, 0};
    fen_set_data(f, SLOT, reinterpret_cast<intptr_t>(z));
    const meta_attr* attrs[] = {A("table", "nom"), A("user", "nom"), A("table", "le_user")};
    // If the model lacks one of these attributes no trigger is set: the page still lists its
    // connectors but does not follow renames.
    if (attrs[0] && attrs[1] && attrs[2]) {
        connecteurs* donnee = z;
        z->trigger = bd_trig_add(ctx(), 0x5048, &trig_noms, -3, attrs, uint32_t(sizeof donnee), &donnee);
    }
    lignes_lire(f, z);
}

void liberer(fenetre f)
{
    connecteurs* z = rec(f);
    if (!z) return;
    // The trigger goes before the record, because its data points to it.
    if (z->trigger) bd_trig_del(ctx(), z->trigger);
    fen_set_data(f, SLOT, 0);
    delete z;
}

}  // namespace

int p16connecteurs_exec(fenetre f, fen_evt* e)
{
    const int code = int(e->w[0]);
    const int32_t id = int32_t(e->w[1]);
    if (code == EV_CREER) {
        int r = ecran_page_exec(f, e);
        // The default creation runs first, and the test keeps a repeated event from replacing a
        // record already in the slot.
        if (!rec(f)) creer(f);
        return r;
    }
    if (code == EV_DETRUIRE) {
        liberer(f);
        return ecran_page_exec(f, e);
    }
    connecteurs* z = rec(f);
    if (code == 1002) {
        int r = ecran_page_exec(f, e);
        if (z) lignes_lire(f, z);
        return r;
    }
    if (id == I_LISTE && z) switch (code) {
        case EV_LISTE_COLONNES:
            liste_reset_columns(f, I_LISTE);
            // This order must match the order in which ligne_textes adds its texts, as nothing
            // else ties a text to its column.
            for (int32_t i : {I_CONNECTEUR, I_PROPRIO1, I_TABLE1, I_PROPRIO2, I_TABLE2})
                liste_add_column_from_static2(f, I_LISTE, i, 60);
            return 1;
        case EV_LISTE_TEXTES: ligne_textes(f, z, int32_t(e->w[2])); return 1;
        case EV_LISTE_DESSINER:
        case EV_LISTE_PEUT_DEPLACER: return 0;
        default: break;
        }
    return ecran_page_exec(f, e);
}
