/*
** repository/api/db_hidcom.cpp  --  the hidden developer menu "DB" and its commands
**
** Registered with the base library's hidden commands; a typed key sequence
** pops the menu up over the top-level window.  Every command acts on the
** current repository database and does nothing (answers 0) without one.
** The menu is built once per process; its state (the menu, the saved event
** procedure of the hooked window, the status title) is process-wide, as one
** menu is open at a time on the one user-interface thread.
**
** Interface (db_hidcom.h):  db_hidcom_init, db_hidcom, db_hidcom_commande,
**     db_hidcom_menu, db_hidcom_menu_handle, db_hidcom_trace, db_hidcom_titre,
**     db_hidcom_print_hierarchie, db_hidcom_print_dict, db_hidcom_nom_sortie
** Calls:  repository/store (engine dumps, heap, meta-model), the developer
**         tools of this folder, platform/base and its GUI half (menu, title,
**         file choosers)
*/
#include "repository/api/db_hidcom.h"

#include "repository/api/bd_contexte.h"
#include "repository/store/data_base.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"
#include "repository/store/meta_lier.h"
#include "repository/store/mo_tas.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/hidcom.h"
#include "platform/base/gui/menu.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct ligne_menu {
    int32_t id;
    // True for the rows whose check mark db_hidcom_menu refreshes, through a query call, each time
    // the menu opens.
    bool cochable;
};

/* The table in menu order; 0 is a separator.  Texts: list DB_HC_LISTE, by id. */
constexpr ligne_menu TABLE[] = {
    {DB_HC_EXPLORE, false}, {DB_HC_SHOW, false}, {DB_HC_MO_STATUS, true}, {0, false},
    {DB_HC_TRACE_SQL, true}, {DB_HC_TRACE_TRANS, true}, {DB_HC_TRACE_LOAD, true}, {DB_HC_TRACE_UNLOAD, true},
    {0, false},
    {DB_HC_PRINT_HIER, false}, {DB_HC_PRINT_UNREACH, false}, {DB_HC_PRINT_TRANS, false}, {DB_HC_PRINT_MO, false},
    {DB_HC_PRINT_DUPL, false}, {DB_HC_PRINT_ZFILES, false}, {DB_HC_PRINT_HMS, false}, {DB_HC_PRINT_DDL, false},
    {DB_HC_PRINT_DDL_DOC, false}, {DB_HC_PRINT_META, false}, {DB_HC_PRINT_DICT, false},
    {DB_HC_PRINT_CHK_FK, false}, {0, false},
    {DB_HC_RPT, false}, {DB_HC_XSCHEMA, false}, {DB_HC_COMPACT, false}, {DB_HC_DEADLOCK, false},
    {DB_HC_KILL_USER, false}, {DB_HC_FIN, false},
};

menu_h g_menu = 0;
bool g_menu_construit = false;
// Non-zero while the window's procedure is borrowed; db_hidcom_menu tests it after the menu call
// to learn whether exec_accroche already gave the procedure back.
fenetre g_fen_accrochee = 0;
fen_proc g_proc_sauvee = nullptr;
contexte_module* g_ctx_menu = nullptr;

/* The status title: the hook word stands for the base library's status hook,
** which refreshes the title when set. */
using hidco_cb = int (*)(contexte_module*, fen_evt*);
hidco_cb g_crochet_statut = nullptr;
bd_hm_compteurs g_hm_montres{};
uint32_t g_compteur_memoire = 0;

// The current database is read through cellule_courante when that pointer is set, else from the
// context's own courante. Null comes back without a context or when the cell chosen holds null,
// and db_hidcom_commande then answers 0.
bd_base* base_courante(contexte_module* ctx)
{
    bd_contexte* b = bd_contexte_ou_nul(ctx);
    if (!b) return nullptr;
    bd_base** cellule = b->cellule_courante ? b->cellule_courante : &b->courante;
    return *cellule;
}

db_corps_database* database(db_contexte* bd) { return db_rec<db_corps_database>(bd, bd->racine); }

std::string texte_liste(contexte_module* ctx, uint32_t liste, uint32_t index)
{
    char t[256] = "";
    if (!sys_get_str_ind2(ctx, nullptr, t, sizeof t, liste, index)) t[0] = 0;
    return t;
}

/* ---- class hierarchy ---- */

void imprimer_classe(db_contexte* bd, db_objet classe, uint32_t profondeur, void*)
{
    contexte_module* ctx = bd->ctx;
    std::string marge(size_t(profondeur) * 2, ' ');
    db_corps_classe* c = db_classe_corps(bd, classe);
    err_print(ctx, "%s%s (%d) vec=%s, vob=%s\n", marge.c_str(), db_classe_nom(bd, classe), int(c->offset_bits),
              c->hc_vec ? db_classe_nom(bd, c->hc_vec) : "NULL", c->hc_vob ? db_classe_nom(bd, c->hc_vob) : "NULL");
    db_objet vec = c->hvec_slot;
    uint32_t nb = vec ? db_vec_get_nb(bd, vec) : 0;
    std::vector<db_objet> slots(nb);
    if (nb) db_vec_lire(bd, vec, 0, nb, slots.data());
    for (db_objet s : slots) {
        auto* sc = db_rec<db_corps_slot>(bd, s);
        db_objet cs = db_obj_classe(bd, s);
        // Only slots deriving from DBC_SLOT_BASE have their offset read; 999 marks the others,
        // whose body must not be taken for a db_corps_slot_base.
        int offset = db_class_is_a(bd, cs, bd->classes[DBC_SLOT_BASE]) ? db_rec<db_corps_slot_base>(bd, s)->offset
                                                                        : 999;
        std::string ligne = marge;
        char t[300];
        std::snprintf(t, sizeof t, " %2d %3d %s", int(sc->sequence), offset, db_hstring_texte(bd, sc->hname));
        ligne += t;
        if (db_class_is_a(bd, cs, bd->classes[DBC_SLOT_LINK_N])) {
            if (db_objet ix = db_rec<db_corps_slot_link_n>(bd, s)->hindex) {
                ligne += " (";
                db_objet parts = db_rec<db_corps_index>(bd, ix)->hvec_index_slot;
                uint32_t n = parts ? db_vec_get_nb(bd, parts) : 0;
                std::vector<db_objet> v(n);
                if (n) db_vec_lire(bd, parts, 0, n, v.data());
                for (uint32_t i = 0; i < n; ++i) {
                    if (i) ligne += ", ";
                    db_objet hs = db_rec<db_corps_index_slot>(bd, v[i])->hslot;
                    if (hs) ligne += db_hstring_texte(bd, db_rec<db_corps_slot>(bd, hs)->hname);
                }
                ligne += ")";
            }
        }
        err_print(ctx, "%s\n", ligne.c_str());
    }
}

/* ---- header files ---- */

bool passe(uint32_t tool_filter, uint32_t filtre) { return (tool_filter & filtre) != 0; }

// Writes to a .tmp file and renames it at the end, so the named header is replaced only after the
// writes and the close have succeeded. On a failed write or rename the temporary file is removed,
// and false stops DB_HC_PRINT_DICT before its second header.
bool entete_ecrire(contexte_module* ctx, const char* nom, const char* garde, uint16_t genre)
{
    std::string tmp = std::string(nom) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
        err_print(ctx, "File not found : %s\n", nom);
        return false;
    }
    std::fprintf(f, "#ifndef %s\n#define %s\n\n", garde, garde);
    // Masks 3 and 5 share bit 0: a filtered entry with tool_filter 1 lands in both the ZOQ and FLQ
    // blocks, 2 in the first only, 4 in the second only.
    db_hidcom_print_dict(ctx, f, 3, genre);
    db_hidcom_print_dict(ctx, f, 5, genre);
    std::fprintf(f, "\n#endif\n");
    // Output is buffered, so a full disk may show only at the flush or the close. In the next
    // expression fclose stands before ok, so that the file is closed even when ok is already
    // false.
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), nom) != 0) {
        std::remove(tmp.c_str());
        err_print(ctx, "File not found : %s\n", nom);
        return false;
    }
    return true;
}

/* ---- the report command ---- */

void rapport_commande(contexte_module* ctx, db_contexte* bd)
{
    if (database(bd)->is_ram) {
        sys_beep();
        return;
    }
    fic_attr* attr = fic_charger_attr2(ctx, nullptr, 3025);
    // The guards free the file attributes and whichever references were obtained on every way out,
    // including a dialog that answers 0. refs is declared last, so it runs first, while attr still
    // exists.
    a_la_sortie liberer([&] { fic_liberer_attr(ctx, attr); });
    hmem ref = 0, ref_sortie = 0;
    a_la_sortie refs([&] {
        if (ref) mm_decr_refc(ctx, ref);
        if (ref_sortie) mm_decr_refc(ctx, ref_sortie);
    });
    if (!fic_dlg_ouvrir2(ctx, nullptr, &ref, nullptr, attr, nullptr)) return;
    char modele[241];
    std::snprintf(modele, sizeof modele, "%s", fic_nom(ctx, ref));
    std::string sortie = db_hidcom_nom_sortie(modele);
    if (!fic_dlg_sauver2(ctx, nullptr, &ref_sortie, nullptr, sortie.c_str(), attr, nullptr)) return;
    sortie = fic_nom(ctx, ref_sortie);
    bd_rpt(bd, modele, sortie.c_str());
}

// Stands in for the procedure of the window the menu opened on. A command event or the menu's
// closing restores the saved procedure and answers 1; any other event goes on to that procedure,
// so the window keeps working meanwhile.
int exec_accroche(fenetre f, fen_evt* e)
{
    fen_proc sauvee = g_proc_sauvee;
    auto decrocher = [&] {
        if (g_fen_accrochee && fen_existe(g_fen_accrochee)) fen_set_proc(g_fen_accrochee, sauvee);
        g_fen_accrochee = 0;
        g_proc_sauvee = nullptr;
    };
    if (e->w[0] == EV_POPUP_COMMANDE || e->w[0] == EV_COMMANDE) {
        // The two command events carry the id in different words: w[2] for the popup one, w[1] for
        // the other.
        int32_t id = int32_t(e->w[0] == EV_POPUP_COMMANDE ? e->w[2] : e->w[1]);
        // Unhooked before the command runs, so that events it raises reach the window's own
        // procedure and db_hidcom_menu, finding g_fen_accrochee at 0, does not run the command
        // again.
        decrocher();
        db_hidcom_commande(g_ctx_menu, id, 0);
        return 1;
    }
    if (e->w[0] == EV_MENU_FERME) {
        decrocher();
        return 1;
    }
    return sauvee ? sauvee(f, e) : 0;
}

/* The status hook: refreshes the title when the window is drawn. */
int db_hidco_cb(contexte_module* ctx, fen_evt* e)
{
    if (e && (e->w[0] == 12 || e->w[0] == EV_PEINDRE)) db_hidcom_titre(ctx);
    return 1;
}

} // namespace

contexte_module* g_ctx_installe = nullptr;

void db_hidcom_init(contexte_module* ctx)
{
    hidcom_install(ctx, "DB", &db_hidcom, "7a7a1c1c", "1D", "2S", "3M", "4N", "5X", nullptr);
    g_ctx_installe = ctx;
}

void db_hidcom_exit(contexte_module* ctx)
{
    if (g_ctx_installe != ctx) return;
    hidcom_desinstaller(ctx, "DB");
    g_ctx_installe = nullptr;
    // No pointer to the departing context may remain for a later menu command.
    if (g_ctx_menu == ctx) g_ctx_menu = nullptr;
}

uintptr_t db_hidcom_menu_handle() { return g_menu; }

void db_hidcom_menu_creer(contexte_module* ctx)
{
    if (g_menu_construit) return;
    // Set before the menu is made, so a call arriving while it is being filled adds no second set
    // of items.
    g_menu_construit = true;
    menu_creer_avec_texte(ctx, &g_menu, "", 0);
    for (int i = 0; TABLE[i].id != DB_HC_FIN; ++i) {
        // A separator has no command id, so it takes its table index, far below DB_HC_EXPLORE and
        // thus not mistaken for a command. An item finds its text at its distance from
        // DB_HC_EXPLORE: DB_HC_MO_STATUS, 23458, reads entry 2. An id inserted in the enum
        // therefore shifts the text entries of those after it.
        if (TABLE[i].id == 0)
            menu_ajouter(g_menu, -1, i, MENU_SEPARATEUR, 0, "");
        else
            menu_ajouter(g_menu, -1, TABLE[i].id, MENU_ITEM, 0,
                         texte_liste(ctx, DB_HC_LISTE, uint32_t(TABLE[i].id - DB_HC_EXPLORE)).c_str());
    }
}

intptr_t db_hidcom(contexte_module* ctx, int32_t requete)
{
    switch (requete) {
    case 0: db_hidcom_menu_creer(ctx); return 1;
    case 1: db_hidcom_menu(ctx); return 1;
    case 2: return db_hidcom_commande(ctx, DB_HC_SHOW, 0);
    case 3: return db_hidcom_commande(ctx, DB_HC_MO_STATUS, 0);
    case 5: return db_hidcom_commande(ctx, DB_HC_EXPLORE, 0);
    default: return 0;
    }
}

void db_hidcom_menu(contexte_module* ctx)
{
    fenetre top = fen_get_top(ctx, FEN_BUREAU);
    db_hidcom_menu_creer(ctx);
    // The menu is built once but the trace bits belong to the current database, so the marks are
    // recomputed at each opening.
    for (const ligne_menu& l : TABLE)
        if (l.cochable) menu_marquer(g_menu, l.id, db_hidcom_commande(ctx, l.id, 1) ? 1 : 0);
    if (!top) return;
    /* The chosen command reaches the window the menu opens on: its procedure
    ** is borrowed until a command comes or the menu closes. */
    g_ctx_menu = ctx;
    g_fen_accrochee = top;
    g_proc_sauvee = fen_get_proc(top);
    fen_set_proc(top, exec_accroche);
    int32_t id = fen_menu_contexte(top, -1, nullptr, 0, g_menu, 0);
    if (g_fen_accrochee == top) {
        /* The window was not told (a backend that answers only by the call's
        ** result): put its procedure back and run what was chosen. */
        if (fen_existe(top)) fen_set_proc(top, g_proc_sauvee);
        g_fen_accrochee = 0;
        g_proc_sauvee = nullptr;
        if (id) db_hidcom_commande(ctx, id, 0);
    }
}

// A mask of several bits is treated as one switch, on when any of its bits is set. With trace 0x08
// and mask 0x0A a toggle clears to 0, and the next sets 0x0A. The answer to a toggle is 1,
// whichever way it went.
intptr_t db_hidcom_trace(db_contexte* bd, uint32_t bits, uint16_t query)
{
    db_corps_database* d = database(bd);
    if (query) return (d->trace & bits) ? 1 : 0;
    if (d->trace & bits) d->trace &= ~bits;
    else d->trace |= bits;
    return 1;
}

// Cuts from the last dot and adds .sql: model.rpt gives model.sql, a name without a dot just gains
// the suffix, and null gives .sql.
std::string db_hidcom_nom_sortie(const char* modele)
{
    std::string s = modele ? modele : "";
    size_t point = s.rfind('.');
    if (point != std::string::npos) s.resize(point);
    return s + ".sql";
}

void db_hidcom_print_hierarchie(db_contexte* bd)
{
    db_classe_parcourir(bd, bd->classes[DBC_OB], 0, nullptr, imprimer_classe);
}

void db_hidcom_print_dict(contexte_module* ctx, FILE* f, uint32_t filtre, uint16_t genre)
{
    meta_modele* mm = meta_courant(ctx);
    if (!mm || !mm->verrouille) return;
    // Filter 3 names the structures ZOQ, another value FLQ, so the two calls from entete_ecrire
    // yield distinct typedefs in one header.
    const char* p = filtre == 3 ? "ZOQ" : "FLQ";
    if (genre == 1) {
        std::fprintf(f, "#ifdef META_C\n\ntypedef struct\n{\n");
        for (const meta_comp& c : meta_records<meta_comp>(mm))
            if (passe(c.tool_filter, filtre)) std::fprintf(f, "\tPMETA_COMP\t%s;\n", c.nom ? c.nom : "");
        std::fprintf(f, "}\t%s_C;\n\n#endif\n\n", p);
        std::fprintf(f, "#ifdef META_A\n\ntypedef struct\n{\n");
        // One inner structure per component passing the filter, holding the attributes that pass
        // it themselves. Attribute names are padded and cut to 30 characters, type names to 12, so
        // attributes must differ within their first 30 to stay distinct fields.
        for (const meta_comp& c : meta_records<meta_comp>(mm)) {
            if (!passe(c.tool_filter, filtre)) continue;
            std::fprintf(f, "\tstruct\n\t{\n");
            for (const meta_attr* a : c.ppmattr)
                if (passe(a->tool_filter, filtre))
                    std::fprintf(f, "\t\tPMETA_ATTR\t%-30.30s;/* %-12.12s */\n", a->nom ? a->nom : "",
                                 a->pmtype && a->pmtype->nom ? a->pmtype->nom : "");
            std::fprintf(f, "\t}\t%s;\n", c.nom ? c.nom : "");
        }
        std::fprintf(f, "}\t%s_A;\n\n#endif\n\n", p);
        return;
    }
    std::fprintf(f, "#ifdef META_EC\n\ntypedef struct\n{\n");
    for (const meta_ecran& e : meta_records<meta_ecran>(mm))
        if (passe(e.tool_filter, filtre)) std::fprintf(f, "\tPMETA_ECRAN\t%s;\n", e.nom ? e.nom : "");
    std::fprintf(f, "}\t%s_EC;\n\n#endif\n\n", p);
    // Operations are not filtered, so each one appears in both the ZOQ and the FLQ structure.
    std::fprintf(f, "#ifdef META_OP\n\ntypedef struct\n{\n");
    for (const meta_operation& o : meta_records<meta_operation>(mm))
        std::fprintf(f, "\tPMETA_OPERATION\t%s;\n", o.nom ? o.nom : "");
    std::fprintf(f, "}\t%s_OP;\n\n#endif\n\n", p);
    // A table is filtered through its screen, and one without a screen is left out.
    std::fprintf(f, "#ifdef META_TL\n\ntypedef struct\n{\n");
    for (const meta_table& t : meta_records<meta_table>(mm))
        if (t.pmecran && passe(t.pmecran->tool_filter, filtre)) std::fprintf(f, "\tPMETA_TABLE\t%s;\n", t.nom ? t.nom : "");
    std::fprintf(f, "}\t%s_TL;\n\n#endif\n\n", p);
}

void db_hidcom_titre(contexte_module* ctx)
{
    bool actif = g_crochet_statut != nullptr;
    bool change = false;
    if (actif) {
        bd_hm_compteurs c = bd_contexte_ou_nul(ctx) ? bd_hm_lire(ctx) : bd_hm_compteurs{};
        // nb_simples alone decides whether the title is rewritten; the other counters shown are
        // those read along with it.
        if (c.nb_simples != g_hm_montres.nb_simples) {
            g_hm_montres = c;
            change = true;
        }
        if (!change) return;
    } else {
        g_compteur_memoire = 0;
    }
    fenetre top = fen_get_top(ctx, FEN_BUREAU);
    if (!top) return;
    char titre[241] = "";
    fen_get_titre(top, titre, sizeof titre);
    std::string t = titre;
    // An earlier status is cut off first, so repeated refreshes do not pile up; with the status
    // off this cut is the whole change, and the plain title comes back.
    if (size_t p = t.find(" <<"); p != std::string::npos) t.resize(p);
    if (actif) {
        // Kilobytes are truncated and megabytes rounded to the nearest: 1572864 bytes read
        // 1536K=2M. The sum is made in 64 bits because adding the half megabyte could overflow 32.
        char s[200];
        std::snprintf(s, sizeof s, " <<%ldK=%ldM HM=(%ld:%ldK)/(%ld:%ldK)>>", long(g_compteur_memoire >> 10),
                      long((uint64_t(g_compteur_memoire) + 524288) >> 20), long(g_hm_montres.nb_simples),
                      long(g_hm_montres.octets_simples / 1024), long(g_hm_montres.nb_partages),
                      long(g_hm_montres.octets_partages / 1024));
        t += s;
    }
    fen_set_titre(top, t.c_str());
}

intptr_t db_hidcom_commande(contexte_module* ctx, int32_t id, uint16_t query)
{
    bd_base* base = base_courante(ctx);
    // The range test relies on the enum running without gaps from DB_HC_EXPLORE to
    // DB_HC_KILL_USER; a command added outside it would be refused.
    if (!base || !base->bd || id < DB_HC_EXPLORE || id > DB_HC_KILL_USER) return 0;
    db_contexte* bd = base->bd;
    if (query) {
        switch (id) {
        case DB_HC_MO_STATUS: return g_crochet_statut ? 1 : 0;
        case DB_HC_TRACE_TRANS: return db_hidcom_trace(bd, 0x0A, 1);
        case DB_HC_TRACE_LOAD: return db_hidcom_trace(bd, 0x20, 1);
        case DB_HC_TRACE_UNLOAD: return db_hidcom_trace(bd, 0x40, 1);
        default: return 0;
        }
    }
    switch (id) {
    case DB_HC_EXPLORE: db_explore(bd, 0); break;
    case DB_HC_SHOW: db_show(bd, bd->racine, 0, fen_get_top(ctx, FEN_BUREAU), 0, -1); break;
    case DB_HC_MO_STATUS:
        // The title is rewritten at once: switching off removes the status text without waiting
        // for a paint event.
        g_crochet_statut = g_crochet_statut ? nullptr : db_hidco_cb;
        db_hidcom_titre(ctx);
        break;
    case DB_HC_TRACE_SQL: case DB_HC_PRINT_ZFILES: case DB_HC_DEADLOCK: return 0;
    case DB_HC_PRINT_MO: case DB_HC_PRINT_HMS: break;
    case DB_HC_TRACE_TRANS: return db_hidcom_trace(bd, 0x0A, 0);
    case DB_HC_TRACE_LOAD: return db_hidcom_trace(bd, 0x20, 0);
    case DB_HC_TRACE_UNLOAD: return db_hidcom_trace(bd, 0x40, 0);
    case DB_HC_PRINT_HIER: db_hidcom_print_hierarchie(bd); break;
    case DB_HC_PRINT_UNREACH: db_print_unreachables(bd); break;
    case DB_HC_PRINT_TRANS: db_trans_dump(ctx, bd->courant ? bd->courant : bd, 0, 255, 0); break;
    case DB_HC_PRINT_DUPL: db_trans_dump(ctx, bd, 0, 4, 0); break;
    case DB_HC_PRINT_DDL: bd_print_ddl(bd, 3); break;
    // 0x183 joins BD_DDL_TABLES, BD_DDL_INDEX, BD_DDL_COMMENTS and BD_DDL_REFERENCES; the plain
    // DDL command's 3 is the first two.
    case DB_HC_PRINT_DDL_DOC: bd_print_ddl(bd, 0x183); break;
    case DB_HC_PRINT_META: bd_print_ddl(bd, 0x40); break;
    case DB_HC_PRINT_CHK_FK: bd_print_ddl(bd, 4); break;
    case DB_HC_PRINT_DICT:
        if (entete_ecrire(ctx, "mmc_dict.h", "__MMC_DICT", 1)) entete_ecrire(ctx, "mmc_docs.h", "__MMC_DOCS", 0);
        break;
    case DB_HC_RPT: rapport_commande(ctx, bd); break;
    case DB_HC_XSCHEMA: bd_rpt_xschema_main(bd); break;
    case DB_HC_COMPACT:
        mo_compacter(bd->tas);
        db_hidcom_titre(ctx);
        break;
    case DB_HC_KILL_USER: db_kill_user(bd); break;
    }
    // 1 says the command was dispatched, not that it succeeded: the outcome of a report or a
    // header file is not passed on.
    return 1;
}
