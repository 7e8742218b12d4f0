/*
** modeller/workmodes/newera/pages/svw_pages_images.cpp  --  the pages with pictures
**
** Each page keeps a static table of its owner-drawn picture items; a
** picture is loaded on its first draw and kept for the run.  The SuperView
** column pages also show the column's database counterpart, and point the
** screen's counterpart table at it when the screen has one.
**
** Interface (svw_pages.h):  p92form_exec, p93default_exec, p93input_exec, p93description_exec,
**             p94input_exec, p94default_exec, p94condition_exec, p95form_exec
** Calls:      platform/base/gui (ports, pictures, dialogs), modeller/screens (the default page procedure)
*/
#include "modeller/workmodes/newera/pages/svw_pages_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/shell.h"
#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/port.h"

#include <map>

namespace {

enum : int32_t { BMP_DB = 23506, BMP_SV = 23507, BMP_DEFAUT = 23508 };
/* The item of the column pages that shows the database counterpart. */
constexpr int32_t I_COLONNE_DB = 10;

const svwp::image_page IMAGES_P92[] = {{16, BMP_DB}, {18, BMP_DB}, {20, BMP_DB}, {34, BMP_DB}};
const svwp::image_page IMAGES_P93_DEFAUT[] = {{36, BMP_SV}, {37, BMP_DB}, {38, BMP_DB}, {39, BMP_DEFAUT},
                                              {75, BMP_DB}, {76, BMP_DEFAUT}};
const svwp::image_page IMAGES_P93_INPUT[] = {{33, BMP_SV}, {34, BMP_DB}, {35, BMP_DB}, {65, BMP_DB}};
const svwp::image_page IMAGES_P93_DESC[] = {{15, BMP_SV}, {16, BMP_DB}, {30, BMP_DB}};
const svwp::image_page IMAGES_P94_INPUT[] = {{21, BMP_DB}};
const svwp::image_page IMAGES_P94_DEFAUT[] = {{28, BMP_DB}, {29, BMP_DEFAUT}};
const svwp::image_page IMAGES_P94_CONDITION[] = {{39, BMP_DB}, {41, BMP_DEFAUT}, {40, BMP_DB}};

/* The pictures loaded so far, by resource number: kept for the run. */
struct image_chargee {
    bool chargee = false;
    pixmap_h pix = 0;
};
std::map<int32_t, image_chargee>& images()
{
    static std::map<int32_t, image_chargee> m;
    return m;
}

/* A picture belongs to the run's window system: a later run in the same process loads its own. */
void images_oublier()
{
    for (auto& [no, im] : images())
        if (im.pix) pixmap_detruire(im.pix);
    images().clear();
}

template <size_t N>
int images_exec(const svwp::image_page (&t)[N], fenetre page, fen_evt* e)
{
    if (e->w[0] == EV_ITEM_DESSINER && svwp::image_dessiner(t, N, e)) return 1;
    return ecran_page_exec(page, e);
}

/* The SuperView column pages: after the default, the column's database counterpart. */
template <size_t N>
int colonne_exec(const svwp::image_page (&t)[N], const char* table_su, fenetre page, fen_evt* e)
{
    const intptr_t code = e->w[0];
    if (code != EV_CREER && code != 1002) return images_exec(t, page, e);
    const int r = ecran_page_exec(page, e);
    bd_base* b = ecran_db_get(page);
    ii colonne{}, su{};
    su.flags = II_NUL;
    ecran_table_principale(page, &colonne);
    if (b && !ii_est_nul(&colonne) && !colonne_bd_get(b, &colonne, &su)) su.flags = II_NUL;
    svwp::table_pointer(page, table_su, &su);
    if (dlg_item_existe(page, I_COLONNE_DB))
        dlg_set_libelle(page, I_COLONNE_DB, ii_est_nul(&su) ? "" : nom_alias_texte(b, &su).c_str());
    return r;
}

}  // namespace

namespace svwp {

int image_dessiner(const image_page* table, size_t nb, const fen_evt* e)
{
    const int32_t item = int32_t(e->w[1]);
    const image_page* p = nullptr;
    for (size_t k = 0; k < nb; ++k)
        if (table[k].item == item) p = &table[k];
    if (!p) return 0;
    image_chargee& im = images()[p->bitmap];
    if (!im.chargee) {
        im.chargee = true;
        pixmap_load(qor_ctx(), &im.pix, nullptr, p->bitmap);
        comportement_oubli_ajouter(&images_oublier);
    }
    if (!im.pix) return 1;
    const port_h port = port_h(e->w[2]);
    const rect r{int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[5]), int32_t(e->w[6])};
    point taille{};
    pixmap_get_taille(im.pix, &taille);
    /* Centred: the rectangle inset by half the difference of the sizes. */
    const int32_t dx = ((r.x2 - r.x1) - taille.x) / 2, dy = ((r.y2 - r.y1) - taille.y) / 2;
    const rect dans{r.x1 + dx, r.y1 + dy, r.x1 + dx + taille.x, r.y1 + dy + taille.y};
    const int mode = g_get_pen_mode(port);
    g_set_pen_mode(port, 1);
    pixmap_dessiner(port, im.pix, &dans);
    g_set_pen_mode(port, mode);
    return 1;
}

}  // namespace svwp

int p92form_exec(fenetre page, fen_evt* e) { return images_exec(IMAGES_P92, page, e); }
int p94input_exec(fenetre page, fen_evt* e) { return images_exec(IMAGES_P94_INPUT, page, e); }
int p94default_exec(fenetre page, fen_evt* e) { return images_exec(IMAGES_P94_DEFAUT, page, e); }
int p94condition_exec(fenetre page, fen_evt* e) { return images_exec(IMAGES_P94_CONDITION, page, e); }
int p95form_exec(fenetre page, fen_evt* e) { return ecran_page_exec(page, e); }

int p93default_exec(fenetre page, fen_evt* e) { return colonne_exec(IMAGES_P93_DEFAUT, "t93colonne_su", page, e); }
int p93input_exec(fenetre page, fen_evt* e) { return colonne_exec(IMAGES_P93_INPUT, "t93colonne_su_inpatt", page, e); }
int p93description_exec(fenetre page, fen_evt* e)
{
    return colonne_exec(IMAGES_P93_DESC, "t93colonne_su_desc", page, e);
}

/* The condition page's pictures, for the list page of svw_pages_listes.cpp. */
namespace svwp {
int images_p93_condition(const fen_evt* e)
{
    static const image_page t[] = {{41, BMP_SV}, {42, BMP_SV}, {43, BMP_DEFAUT}};
    return image_dessiner(t, 3, e);
}
}  // namespace svwp
