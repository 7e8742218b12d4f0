/*
** modeller/screens/relationnel/pages_physiques.cpp  --  constraint, DB2 storage and user pages
**
** The constraint's error message and replication fields exist only for the
** target families that have them; a DB2 tablespace's Lockmax and Maxrows
** take only digits that keep them in range; a DB2 database's member name is
** for work-file databases only; the user's pages list what the user owns.
**
** Interface (relationnel_ecrans.h):  p30_contrainte_desc_exec, db2_tablespace_exec, db2_database_exec,
**     p11474_tables_exec, p11475_index_exec, p11476_procedures_exec, p11477_sequences_exec
*/
#include "modeller/screens/relationnel/relationnel_int.h"

#include "modeller/screens/pages/pages_schema.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"

#include <string>

using namespace prel;

namespace {

/* ---- constraint ---- */

bool famille_messages(int32_t racine) { return racine == 10 || racine == 11; }

void contrainte_adapter(fenetre f)
{
    enum : int32_t { I_REPERE = 9, I_COURT = 10, I_MESSAGE = 11, I_REPLICATION = 12, I_LIBELLE_MESSAGE = 24 };
    bd_base* b = ecran_db_get(f);
    ii contrainte{}, schema{}, sgbd{};
    ecran_table_principale(f, &contrainte);
    bool montrer = false;
    if (suivre(b, contrainte, A("contrainte", "le_repres_velq"), &schema) &&
        suivre(b, schema, A("repres_velq", "le_sgbd"), &sgbd)) {
        bool nul = true;
        int32_t id = int32_t(entier(b, sgbd, A("sgbd", "id"), &nul));
        montrer = !nul && famille_messages(cible_racine_get(&id));
    }
    for (int32_t i : {I_LIBELLE_MESSAGE, I_MESSAGE, I_REPLICATION}) dlg_montrer_item(f, i, montrer);
    bord_droit_poser(f, I_COURT, montrer, I_LIBELLE_MESSAGE, I_REPERE);
}

/* ---- tablespace ---- */

enum : int32_t { I_LOCKMAX = 50, I_MAXROWS = 53 };
constexpr size_t LOCKMAX_CHIFFRES = 20, MAXROWS_CHIFFRES = 10;
constexpr uint64_t LOCKMAX_MAX = 2147483647, MAXROWS_MAX = 255;

/* The digits as an unsigned 32-bit number, the way the base library converts them: past its range
** the number counts as the largest there is, so that no overflow wraps into range. */
uint64_t converti(const std::string& chiffres)
{
    uint64_t n = 0;
    for (char c : chiffres) {
        n = n * 10 + uint64_t(c - '0');
        if (n > UINT32_MAX) return UINT64_MAX;
    }
    return n;
}

bool accepte(fenetre f, int32_t item, char c)
{
    int32_t debut = 0, fin = 0;
    dlg_get_sel_boite(f, item, &debut, &fin);
    const bool selection = fin != debut;
    const size_t max = item == I_LOCKMAX ? LOCKMAX_CHIFFRES : MAXROWS_CHIFFRES;
    std::string t = dlg_libelle(f, item) + c;
    if (t.size() > max) t.resize(max);
    const uint64_t n = converti(t);
    if (item == I_LOCKMAX) return n <= LOCKMAX_MAX || selection;
    if (!selection) return n >= 1 && n <= MAXROWS_MAX;
    /* Typed over a selection: the digit that would lead what is left must not be a zero. */
    const std::string forme = n == UINT64_MAX ? std::string() : std::to_string(n);
    const size_t position = size_t(fin > debut ? fin - debut : debut - fin);
    return position >= forme.size() || forme[position] != '0';
}

/* ---- database ---- */

enum : int32_t { I_MEMBRE = 9, I_TRAVAIL = 14, I_TYPE = 15 };
constexpr uint32_t TYPE_TRAVAIL = 1;

/* The "Workfile" box stands for the database's type, held in a hidden field: the value just put
** there, or else the field's text. */
void travail_montrer(fenetre f, const bd_valeur* v)
{
    uint32_t type = 0;
    const bool lu = v ? nombre(v, &type) : item_nombre(f, I_TYPE, &type);
    dlg_set_porte(f, I_TRAVAIL, lu && type == TYPE_TRAVAIL);
    dlg_enable_item(f, I_MEMBRE, dlg_get_porte(f, I_TRAVAIL));
}

}  // namespace

int p30_contrainte_desc_exec(fenetre f, fen_evt* e)
{
    int r = ecran_page_exec(f, e);
    if (r && creation_ou_rafraichir(e)) contrainte_adapter(f);
    return r;
}

int db2_tablespace_exec(fenetre f, fen_evt* e)
{
    const int32_t item = int32_t(e->w[1]);
    if (e->w[0] != EV_CARACTERE_ITEM || (item != I_LOCKMAX && item != I_MAXROWS)) return ecran_page_exec(f, e);
    const intptr_t c = e->w[2];
    if (c >= '0' && c <= '9' && accepte(f, item, char(c))) return 0;
    sys_beep();
    return 1;
}

int db2_database_exec(fenetre f, fen_evt* e)
{
    const int code = int(e->w[0]);
    const int32_t item = int32_t(e->w[1]);
    if (code == EV_ITEM && item == I_TRAVAIL) {
        const bool travail = dlg_get_porte(f, I_TRAVAIL) != 0;
        dlg_enable_item(f, I_MEMBRE, travail);
        dlg_set_libelle(f, I_TYPE, travail ? "1" : "0");
        envoyer(f, EV_ITEM, I_TYPE);
        if (fen_existe(f)) ecran_page_exec(f, e);
        return 1;
    }
    int r = ecran_page_exec(f, e);
    if (!fen_existe(f)) return r;
    if (code == 1000 && item == I_TYPE) travail_montrer(f, reinterpret_cast<const bd_valeur*>(e->w[3]));
    else if (code == EV_CREER || code == EV_ACTIVER || code == 1002) travail_montrer(f, nullptr);
    return r;
}

int p11474_tables_exec(fenetre f, fen_evt* e) { return page_schema_exec(f, e, table_nommee(f, "t189repres_velq")); }
int p11475_index_exec(fenetre f, fen_evt* e) { return page_schema_exec(f, e, table_nommee(f, "t189repres_velq0")); }
int p11476_procedures_exec(fenetre f, fen_evt* e) { return page_schema_exec(f, e, table_nommee(f, "t189repres_velq1")); }
int p11477_sequences_exec(fenetre f, fen_evt* e) { return page_schema_exec(f, e, table_nommee(f, "t189repres_velq2")); }
