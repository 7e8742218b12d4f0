/*
** platform/base/gui/qt/qt_int.h  --  what the Qt backend's files share (private to gui/qt/)
**
** The Qt backend mirrors the core's records on Qt 6 Widgets: the desktop is
** a QMainWindow around a QMdiArea, child windows are sub-windows holding a
** canvas, dialogs are widgets with their controls at the template's pixel
** places.  Every call from Qt into the core goes through `garde`, which
** keeps an error raised by a procedure from crossing Qt's frames: the error
** is kept, the innermost loop of ours is left, and the call that ran that
** loop raises it again.
*/
#pragma once

#include "platform/base/gui/clipboard.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/sys_temps.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <map>

class QEventLoop;
class QMdiArea;
class QMenu;
class QMenuBar;
class QPainter;
class QTableView;
class QToolBar;

namespace gui::qt {

/* Runs `f`, keeping an escaping error for the loop that runs us. */
void garde(const std::function<void()>& f);
/* Runs a loop of ours until `fin` says so; raises what `garde` kept. */
void boucle_jusqua(const std::function<bool()>& fin);
void reveiller_boucles();

/* ---- drawing ---- */

/* Draws one primitive (device pixels) with the painter. */
void dessiner_primitive(QPainter& p, const primitive& pr);
QImage image_de(const pixmap_rec& px);

class surface_image : public surface {
public:
    explicit surface_image(QWidget* cible) : cible_(cible) {}
    void dessiner(const primitive& p) override;
    void effacer() override;
    /* The image keeps its pixels between paints: a partial repaint starts
    ** from a clean zone as a full one does, or what moved out of the zone
    ** would stay in the picture. */
    void effacer_dans(const rect& zone) override;
    QImage image;
private:
    QPointer<QWidget> cible_;
};

/* ---- windows ---- */

struct pair_fen;

/* The drawing area of a child window (and of dialogs with drawn items). */
class toile : public QWidget {
public:
    toile(fenetre f, pair_fen* pair, QWidget* parent);
    fenetre f;
    pair_fen* pair;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

class sous_fenetre : public QMdiSubWindow {
public:
    explicit sous_fenetre(fenetre f) : f(f) {}
    fenetre f;

protected:
    void closeEvent(QCloseEvent* e) override;
};

class cadre_principal : public QMainWindow {
public:
    explicit cadre_principal(fenetre f) : f(f) {}
    fenetre f;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
};

/* A dialog, or a page of a sheet (then a plain child widget). */
class boite : public QDialog {
public:
    boite(fenetre f, pair_fen* pair, QWidget* parent, bool page);
    fenetre f;
    pair_fen* pair;

protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void presser(QMouseEvent* e, bool double_clic);
};

struct pair_fen {
    fenetre f = 0;
    QWidget* haut = nullptr;              /* the top widget (window, sub-window, dialog) */
    toile* canevas = nullptr;             /* child windows */
    sous_fenetre* sous = nullptr;
    cadre_principal* principal = nullptr;
    QMdiArea* mdi = nullptr;
    boite* dlg = nullptr;
    QMenuBar* barre = nullptr;
    std::unique_ptr<surface_image> surf;
    std::map<int32_t, QWidget*> controles;
    QEventLoop* boucle_modale = nullptr;
    QPointer<QWidget> champ;              /* the in-place text field */
    bool interne = false;                 /* a change made by us, not by the user */
};

pair_fen* pair_de(fenetre f);
/* Window rectangle <-> core place. */
void place_enregistrer(pair_fen& p);

/* ---- dialogs ---- */

void controles_creer(fen_rec& f, pair_fen& p, QWidget* parent);
void controle_montrer(fen_rec& f, pair_fen& p, controle& c, unsigned quoi);

/* ---- menus ---- */

void barre_construire(fen_rec& f, pair_fen& p);
void menu_remplir(QMenu* qm, menu_h m, fenetre cible, bool contexte, int32_t* choisi);

/* ---- the keys ---- */

int touche_virtuelle(int cle_qt);
int modificateurs(Qt::KeyboardModifiers m);

}  // namespace gui::qt
