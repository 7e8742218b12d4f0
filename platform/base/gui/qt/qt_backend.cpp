/*
** platform/base/gui/qt/qt_backend.cpp  --  the Qt backend: the application, our loops, windows and their input
**
** Our loops are QEventLoops stacked with the condition that ends each (the
** desktop's quit, a modal dialog's end).  A timer runs the core's round
** (due tasks, timers, queued events) every 20 ms and at once when an event
** is queued.  Painting is Qt's: a window marked for painting gets event 19
** from its canvas's paintEvent, drawing into the canvas's image, which the
** canvas then shows; drawing outside a paint goes to the same image.
**
** Interface (gui_int.h):  backend_qt, qt_disponible;  (qt_int.h) garde,
**                         boucle_jusqua, reveiller_boucles, pair_de,
**                         place_enregistrer, toile, sous_fenetre, cadre_principal
*/
#include "platform/base/gui/qt/qt_int.h"
#include "platform/base/edc.h"
#include "platform/base/task.h"
#include "platform/base/erreur.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace gui::qt {

// The overrides of qt_backend pass straight through to these functions, so a parameter list
// changed here must change at the definition too, or the link fails.
void qt_metriques(const fonte& f, double& ascent, double& descent, double& interligne);
double qt_largeur(const fonte& f, const std::string& t);
void* qt_impression_ouvrir(const std::string& fichier, const std::string& titre, int32_t l, int32_t h, double& dpi);
surface* qt_impression_page(void* job, int32_t no);
void qt_impression_fin_page(void* job);
int qt_impression_fermer(void* job, bool annuler);
void qt_presse_papiers_vider();
void qt_presse_papiers_set(int format, const std::vector<uint8_t>& o);
bool qt_presse_papiers_get(int format, std::vector<uint8_t>& o);
int qt_alerte(fenetre parent, const std::string& titre, const std::string& texte, int icone, int boutons, int defaut);
bool qt_fichier(fic_choix& d);
int32_t qt_menu_contexte(fenetre f, menu_h m, point ecran);
int qt_dialogue_impression(impression_job& job, int mode);
int qt_couleur(fenetre parent, couleur& c);
int qt_fonte(fenetre parent, fonte& f);
void qt_toolbar_maj(toolbar_rec& t);
void qt_menu_maj(menu_rec& m);
boite* qt_boite_creer(fen_rec& f, pair_fen& p);

namespace {

// One nested loop and the condition that ends it. `boucle` points at a QEventLoop on the stack of
// boucle_jusqua, so an entry is valid only while that call is running.
struct niveau {
    QEventLoop* boucle;
    std::function<bool()> fin;
};

// Outermost loop first, innermost at the back; boucle_jusqua pushes and pops, so the order mirrors
// the call stack.
std::vector<niveau>& niveaux()
{
    static std::vector<niveau> n;
    return n;
}

// The first exception caught by garde while Qt's code was on the stack. It waits here until
// boucle_jusqua or boucle_sec takes it out and throws it again.
std::exception_ptr& en_attente()
{
    static std::exception_ptr e;
    return e;
}

/* A widget as the user sees it: with the popups (context menus) open above it. */
QImage image_avec_popups(QWidget* w)
{
    // grab() renders the widget and its children, but a popup is a top-level window of its own and
    // has to be drawn on top. With the widget at (100,50) on screen and a menu at (140,90), the
    // menu lands at (40,40) in the image; what falls outside the image is cut off.
    QImage image = w->grab().toImage();
    QPainter peintre(&image);
    QPoint origine = w->mapToGlobal(QPoint(0, 0));
    for (QWidget* haut : QApplication::topLevelWidgets()) {
        if (haut == w || !haut->isVisible() || haut->windowType() != Qt::Popup) continue;
        peintre.drawImage(haut->mapToGlobal(QPoint(0, 0)) - origine, haut->grab().toImage());
    }
    return image;
}

// Owns the Qt side of each window, by window handle. The records are held by pointer, so their
// addresses stay put when the map changes, and references such as the one kept in fenetre_creee
// remain good until the entry is erased.
std::map<fenetre, std::unique_ptr<pair_fen>>& pairs()
{
    static std::map<fenetre, std::unique_ptr<pair_fen>> m;
    return m;
}

// Asks every level, not just the innermost: an outer loop whose condition has come true is told to
// quit now, though its exec() returns only once the loops inside it have returned.
void verifier()
{
    for (auto& n : niveaux())
        if (n.fin()) n.boucle->quit();
}

/* The core's round: the tasks and timers once, then what is queued. */
void tour()
{
    // Goes on while the core reports work and events are queued, but stops as soon as one loop's
    // condition holds, so that nothing more is delivered after a quit. The limit of 200 rounds
    // hands control back to Qt even if handling an event keeps queuing others.
    garde([] {
        for (int i = 0; i < 200 && tour_de_boucle(); ++i) {
            bool fini = false;
            for (auto& n : niveaux()) fini = fini || n.fin();
            if (fini || k().file.empty()) break;
        }
    });
    verifier();
}

// Counts timer ticks: at 20 ms a tick, one in 15 gives a toolbar update about every 300 ms.
int compteur_barre = 0;

void etat_barres()
{
    /* The toolbar's buttons follow the program's state (event 51) a few times a second. */
    if (++compteur_barre % 15 != 0) return;
    noyau& n = k();
    if (n.toolbars.empty() || !fen_si(n.bureau)) return;
    garde([&] {
        fen_evt e;
        e.w[0] = EV_BARRE_ETAT;
        livrer(n.bureau, e);
        // The first delivery may have closed the desktop, hence the second fen_si. The event is
        // rebuilt so that nothing left in it by the first delivery reaches the active window.
        fenetre a = 0;
        if (fen_si(n.bureau) && fen_get_active(n.bureau, &a) && a) {
            e = fen_evt();
            e.w[0] = EV_BARRE_ETAT;
            livrer(a, e);
        }
    });
}

// Canvas pixels to the port's drawing units. The half added takes the middle of the pixel: pixel
// 10 is converted from 10.5, then rounded to the nearest unit.
point position_unites(fenetre f, QPoint p)
{
    fen_rec& r = fen(f);
    port_rec& pr = prt(r.port);
    return {int32_t(std::lround(port_unite_x(pr, p.x() + 0.5))), int32_t(std::lround(port_unite_y(pr, p.y() + 0.5)))};
}

// Sends a canvas mouse event to the window's procedure: w[1] and w[2] the position in drawing
// units, w[3] 2 for the middle button and 0 otherwise, w[4] the modifiers. Only a right press is
// turned into a popup request; a right release or double click keeps its own number.
void souris(fenetre f, int numero, QMouseEvent* e)
{
    garde([&] {
        // Must come before position_unites, which looks the window and its port up without testing
        // for them.
        if (!fen_si(f)) return;
        point u = position_unites(f, e->position().toPoint());
        fen_evt x;
        x.w[1] = u.x;
        x.w[2] = u.y;
        x.w[4] = modificateurs(e->modifiers());
        if (e->button() == Qt::RightButton && numero == EV_SOURIS) {
            x.w[0] = EV_POPUP_DEMANDE;
        } else {
            x.w[0] = numero;
            x.w[3] = e->button() == Qt::MiddleButton ? 2 : 0;
        }
        fm_send(f, &x);
    });
}

/* Keys typed into the in-place field go to the window's procedure first;
** the field losing the focus ends the edit (event 27, once Qt is back in its loop). */
class filtre_champ : public QObject {
public:
    // The field is passed as parent, so the filter is deleted along with it.
    filtre_champ(fenetre f, QObject* parent) : QObject(parent), f_(f) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            int vk = touche_virtuelle(k->key());
            // A key without a code in touche_virtuelle, such as punctuation, goes straight to the
            // field. Letters and digits do have codes, so the window sees them first and can
            // swallow them by answering 1.
            if (!vk) return false;
            // Stays false if the procedure raises, and the key then still reaches the field.
            bool pris = false;
            garde([&] {
                fen_evt x;
                x.w[0] = EV_TOUCHE;
                x.w[1] = vk;
                x.w[3] = modificateurs(k->modifiers());
                pris = fen_si(f_) && fm_send(f_, &x) == 1;
            });
            return pris;
        }
        if (e->type() == QEvent::FocusOut) {
            // The handle is copied because the field and this filter may be deleted before the
            // timer fires; capturing `this` would then leave a dangling pointer.
            fenetre f = f_;
            QTimer::singleShot(0, [f] {
                garde([&] {
                    // The edit may have ended in the meantime, for instance when hiding the field
                    // is what took the focus away.
                    if (!fen_texte_actif(f)) return;
                    fen_evt x;
                    x.w[0] = EV_FIN_TEXTE;
                    fm_send(f, &x);
                });
            });
        }
        (void)o;
        return false;
    }

private:
    fenetre f_;
};

/* Pointer tracking: moves, the release and Escape go to the tracker. */
class suivi : public QObject {
public:
    // Keeps references only: the callback and both flags belong to souris_suivre and its caller
    // and must outlive the filter.
    suivi(const std::function<bool(int, point)>& fn, bool& fini, bool& relache) : fn_(fn), fini_(fini), relache_(relache) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Once tracking is over, events that arrive before the loop has quit take their normal
        // course to the canvas.
        if (fini_) return false;
        int code = -1;
        QPoint pos;
        if (e->type() == QEvent::MouseMove) {
            code = SOURIS_BOUGE;
            pos = static_cast<QMouseEvent*>(e)->position().toPoint();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            code = SOURIS_RELACHE;
            pos = static_cast<QMouseEvent*>(e)->position().toPoint();
        } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            code = SOURIS_ANNULE;
        } else {
            return false;
        }
        // A move ends the tracking only if the callback says so; a release or Escape ends it
        // whatever the callback answers. Escape carries no position, so the callback gets (0,0)
        // with it. Only Escape clears relache_, so an end decided by the callback during a move
        // still counts as a release.
        garde([&] {
            bool fin = fn_(code, {pos.x(), pos.y()});
            if (code != SOURIS_BOUGE) fin = true;
            if (code == SOURIS_ANNULE) relache_ = false;
            if (fin) fini_ = true;
        });
        // A callback that raised never reached the line that sets the flag. Ending here lets
        // souris_suivre give the mouse back before the exception travels on.
        if (en_attente()) fini_ = true;
        // Ends the tracking loop at once instead of at the next tick.
        verifier();
        return true;
    }

private:
    const std::function<bool(int, point)>& fn_;
    bool& fini_;
    bool& relache_;
};

// Holds only the timer itself; the windows, the loop stack and the pending exception are shared by
// the whole process, so one backend is meant to exist at a time.
class qt_backend : public backend {
public:
    qt_backend()
    {
        /* One application for the process: a backend made again after
        ** gui_fin finds it in place. */
        if (!QApplication::instance()) {
            // QApplication keeps a reference to argc and uses argv for as long as it lives, so
            // both must be static. The application itself is not deleted with the backend.
            static int argc = 1;
            static char nom[] = "qor";
            static char* argv[] = {nom, nullptr};
            new QApplication(argc, argv);
        }
        minuteur_ = std::make_unique<QTimer>();
        minuteur_->setInterval(20);
        QObject::connect(minuteur_.get(), &QTimer::timeout, [] {
            tour();
            etat_barres();
        });
        minuteur_->start();
    }

    ~qt_backend() override
    {
        // The timer goes first, so that no further tick can deliver events while the windows are
        // being taken down.
        minuteur_.reset();
        for (auto& [f, p] : pairs()) delete p->haut;
        pairs().clear();
    }

    const char* nom() const override { return "qt"; }
    bool a_ecran() const override { return true; }

    void fenetre_creee(fen_rec& f) override
    {
        auto p = std::make_unique<pair_fen>();
        p->f = f.id;
        // Building the widgets makes Qt send resize and move events. While `interne` is set,
        // place_enregistrer ignores them; otherwise half-built geometry would be written back over
        // the core's position.
        p->interne = true;
        pair_fen& x = *p;
        // Registered before any widget exists, so that handlers which fire during the construction
        // find the pair. `x` stays valid because only the pointer moves, not the record.
        pairs()[f.id] = std::move(p);
        if (f.genre == FEN_BUREAU) {
            x.principal = new cadre_principal(f.id);
            x.mdi = new QMdiArea(x.principal);
            x.principal->setCentralWidget(x.mdi);
            x.haut = x.principal;
            x.principal->setWindowTitle(QString::fromUtf8(f.titre.c_str()));
            x.principal->setGeometry(f.pos.x1, f.pos.y1, f.pos.x2 - f.pos.x1, f.pos.y2 - f.pos.y1);
            // Passes an activation made by the user on to the core. The sub-window is null when
            // none is active any more, and the cast then gives null. The comparison with the
            // core's active window stops an activation that came from the core from being sent
            // back to it.
            QObject::connect(x.mdi, &QMdiArea::subWindowActivated, [id = f.id](QMdiSubWindow* s) {
                pair_fen* b = pair_de(id);
                auto* sf = dynamic_cast<sous_fenetre*>(s);
                if (!b || b->interne || !sf) return;
                garde([&] {
                    fenetre actif = 0;
                    if (fen_si(id) && fen_si(sf->f) && (!fen_get_active(id, &actif) || actif != sf->f))
                        fen_set_active(id, sf->f);
                });
            });
            x.principal->show();
            x.surf = std::make_unique<surface_image>(nullptr);
        } else if (f.est_dialogue) {
            x.dlg = qt_boite_creer(f, x);
            x.haut = x.dlg;
        } else {
            creer_document(f, x);
        }
        x.interne = false;
    }

    void fenetre_detruite(fen_rec& f) override
    {
        auto it = pairs().find(f.id);
        if (it == pairs().end()) return;
        // The entry leaves the map before the widgets are touched: events raised by hiding or
        // removing them find no pair and do nothing.
        std::unique_ptr<pair_fen> p = std::move(it->second);
        pairs().erase(it);
        if (p->boucle_modale) p->boucle_modale->quit();
        if (p->haut) {
            p->haut->hide();
            if (p->sous && p->sous->mdiArea()) p->sous->mdiArea()->removeSubWindow(p->sous);
            // Deferred, because the window may be destroyed from inside a handler of one of its
            // own widgets, which must not vanish under the running call.
            p->haut->deleteLater();
        }
    }

    void fenetre_maj(fen_rec& f, unsigned quoi) override
    {
        pair_fen* p = pair_de(f.id);
        if (!p || !p->haut) return;
        // The old value is put back at the end rather than false, so an update nested in another
        // one, or in the creation, does not switch position reports on too early.
        bool avant = p->interne;
        p->interne = true;
        if (quoi & MAJ_TITRE) p->haut->setWindowTitle(QString::fromUtf8(f.titre.c_str()));
        if (quoi & MAJ_POS) placer(f, *p);
        if (quoi & MAJ_MONTRE) {
            if (f.montre) {
                p->haut->show();
                // Brings a minimised or maximised sub-window back to its normal size as well.
                if (p->sous) p->sous->showNormal();
            } else {
                p->haut->hide();
            }
        }
        if ((quoi & MAJ_MENU) && p->principal) barre_construire(f, *p);
        if (quoi & MAJ_ACTIF) {
            if (p->sous && p->sous->mdiArea()) p->sous->mdiArea()->setActiveSubWindow(p->sous);
            else if (!f.onglet) p->haut->raise();
        }
        if (quoi & MAJ_BARRES) barres(f, *p);
        p->interne = avant;
        // A finished dialog ends its modal loop right away rather than at the next tick. Done
        // last, once the pair is consistent again.
        if (quoi & MAJ_TERMINE) verifier();
    }

    void fenetre_invalider(fen_rec& f) override
    {
        pair_fen* p = pair_de(f.id);
        if (!p) return;
        // The desktop has neither canvas nor dialog, so `w` is null for it and there is nothing to
        // mark.
        QWidget* w = p->canevas ? static_cast<QWidget*>(p->canevas) : p->dlg;
        if (w) w->update(QRect(f.invalide.x1, f.invalide.y1, f.invalide.x2 - f.invalide.x1, f.invalide.y2 - f.invalide.y1));
    }

    void peindre_maintenant(fen_rec& f) override
    {
        pair_fen* p = pair_de(f.id);
        if (!p) return;
        QWidget* w = p->canevas ? static_cast<QWidget*>(p->canevas) : p->dlg;
        if (w && w->isVisible()) {
            // repaint() runs the paint before it returns, unlike update(), which only queues it.
            w->repaint();
        } else if (f.a_invalide && p->surf) {
            ::rect zone = f.invalide;
            // Cleared before painting, so that a zone invalidated by the painting itself is kept
            // for the next round. A hidden window gets no paint event from Qt, so its image is
            // drawn directly here.
            f.a_invalide = false;
            peindre(f, zone);
        }
    }

    void controle_maj(fen_rec& f, controle& c, unsigned quoi) override
    {
        pair_fen* p = pair_de(f.id);
        if (p) controle_montrer(f, *p, c, quoi);
    }

    void edition_maj(fen_rec& f) override
    {
        pair_fen* p = pair_de(f.id);
        if (!p || !p->canevas) return;
        // The edit is over. The field is hidden now but deleted later, since this can be reached
        // from one of its own signals or key events.
        if (!f.edition) {
            if (p->champ) {
                p->champ->hide();
                p->champ->deleteLater();
            }
            p->champ = nullptr;
            return;
        }
        auto* champ = qobject_cast<QLineEdit*>(p->champ.data());
        if (!champ) {
            champ = new QLineEdit(p->canevas);
            champ->installEventFilter(new filtre_champ(f.id, champ));
            fenetre id = f.id;
            // textEdited reports typing but not setText, so the text set further down does not
            // come back through here. The handle is captured rather than the record, which may be
            // gone when the signal fires.
            QObject::connect(champ, &QLineEdit::textEdited, [id](const QString& t) {
                if (fen_rec* r = fen_si(id); r && r->edition) r->edition->texte = t.toUtf8().toStdString();
            });
            QObject::connect(champ, &QLineEdit::selectionChanged, [id, champ] {
                fen_rec* r = fen_si(id);
                if (!r || !r->edition) return;
                // Qt counts UTF-16 units while the core's offsets are UTF-8 bytes, so the text
                // before each end is converted and measured. In "été" with the cursor after the t,
                // Qt says 2 and both offsets become 3. Without a selection the two are equal.
                int debut = champ->hasSelectedText() ? champ->selectionStart() : champ->cursorPosition();
                int lg = champ->hasSelectedText() ? champ->selectedText().size() : 0;
                r->edition->sel_debut = int32_t(champ->text().left(debut).toUtf8().size());
                r->edition->sel_fin = int32_t(champ->text().left(debut + lg).toUtf8().size());
            });
            p->champ = champ;
        }
        port_rec& pr = prt(f.port);
        const edition_rec& e = *f.edition;
        rect px = rect_unites_vers_px(pr, e.r);
        QFont police(QString::fromUtf8(e.police.nom));
        // Points to drawing units, 2540 to the inch and 72 points to the inch, then to pixels at
        // the port's scale: 12 points are about 423 units. A size of zero or less counts as 10
        // points, and the result is at least 1 pixel, as Qt refuses a size of zero.
        police.setPixelSize(std::max(1, int(std::lround(port_px_l(pr, (e.police.taille > 0 ? e.police.taille : 10) * 2540.0 / 72.0)))));
        police.setBold(e.police.style & FONTE_GRAS);
        police.setItalic(e.police.style & FONTE_ITALIQUE);
        champ->setFont(police);
        champ->setFrame(false);
        // At least 8 pixels each way, so that an empty or tiny text zone still leaves a field to
        // type in.
        champ->setGeometry(px.x1, px.y1, std::max(8, px.x2 - px.x1), std::max(8, px.y2 - px.y1));
        QString t = QString::fromUtf8(e.texte.c_str());
        // setText drops the selection and sends the cursor to the end, so it is skipped when the
        // text already matches, as it does after ordinary typing.
        if (champ->text() != t) champ->setText(t);
        champ->show();
        champ->setFocus();
    }

    bool souris_suivre(fen_rec& f, const std::function<bool(int, point)>& suivre) override
    {
        pair_fen* p = pair_de(f.id);
        // Without a canvas there is nothing to follow: the answer is an ordinary release, and the
        // callback is not called.
        if (!p || !p->canevas) return true;
        bool fini = false, relache = true;
        suivi s(suivre, fini, relache);
        QWidget* c = p->canevas;
        c->installEventFilter(&s);
        c->grabMouse();
        c->grabKeyboard();
        // Runs on the way out even when boucle_jusqua throws; otherwise the mouse and keyboard
        // would stay captured. It is declared after `s`, so the filter is removed before `s` is
        // destroyed.
        a_la_sortie rendre([c, &s] {
            c->releaseMouse();
            c->releaseKeyboard();
            c->removeEventFilter(&s);
        });
        boucle_jusqua([&] { return fini; });
        return relache;
    }

    void menu_maj(menu_rec& m) override { qt_menu_maj(m); }
    void toolbar_maj(toolbar_rec& t) override { qt_toolbar_maj(t); }

    void boucle(const bool* fin) override
    {
        boucle_jusqua([fin] { return *fin; });
    }

    // One step for a caller that runs its own loop: Qt's pending events for up to 20 ms, then a
    // round of the core. A pending exception is thrown here only if no loop of ours is open;
    // otherwise it is left for that loop's boucle_jusqua.
    void boucle_sec() override
    {
        garde([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
        tour();
        if (en_attente() && niveaux().empty()) {
            auto e = en_attente();
            en_attente() = nullptr;
            std::rethrow_exception(e);
        }
    }

    void reveiller() override
    {
        // Posted rather than called, so the round does not run inside the code that is queuing the
        // event.
        QTimer::singleShot(0, [] { tour(); });
    }

    bool entree_en_attente() override { return false; }

    void dialogue_modal(fen_rec& f) override
    {
        pair_fen* p = pair_de(f.id);
        fenetre id = f.id;
        if (!p || !p->dlg) return;
        p->dlg->setWindowModality(Qt::ApplicationModal);
        p->dlg->show();
        // The record is looked up by handle on each test because the dialog can be destroyed while
        // its loop runs; a missing record ends the loop just as `termine` does.
        boucle_jusqua([id] {
            fen_rec* r = fen_si(id);
            return !r || r->termine;
        });
    }

    int alerte(fenetre parent, const std::string& t, const std::string& x, int icone, int boutons, int defaut) override
    {
        return qt_alerte(parent, t, x, icone, boutons, defaut);
    }
    bool fichier(fic_choix& d) override { return qt_fichier(d); }
    int32_t menu_contexte(fenetre f, menu_h m, point ecran) override { return qt_menu_contexte(f, m, ecran); }
    int dialogue_impression(impression_job& job, int mode) override { return qt_dialogue_impression(job, mode); }
    int couleur_choisir(fenetre parent, couleur& c) override { return qt_couleur(parent, c); }
    int fonte_choisir(fenetre parent, fonte& f) override { return qt_fonte(parent, f); }
    void bip() override { QApplication::beep(); }
    // Asks for the state of the keys now, not the state at the last event Qt delivered.
    int touches() override { return modificateurs(QGuiApplication::queryKeyboardModifiers()); }

    // Qt stacks override cursors. Replacing the top one instead of pushing another keeps the stack
    // one deep, and the arrow empties it. A shape not listed here counts as the arrow.
    void curseur(int forme) override
    {
        Qt::CursorShape q = Qt::ArrowCursor;
        switch (forme) {
        case CURSEUR_ATTENTE: q = Qt::WaitCursor; break;
        case CURSEUR_CROIX: q = Qt::CrossCursor; break;
        case CURSEUR_MAIN: q = Qt::PointingHandCursor; break;
        case CURSEUR_TEXTE: q = Qt::IBeamCursor; break;
        case CURSEUR_DEPLACER: q = Qt::SizeAllCursor; break;
        default: break;
        }
        if (q == Qt::ArrowCursor) {
            while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        } else if (QGuiApplication::overrideCursor()) {
            QGuiApplication::changeOverrideCursor(QCursor(q));
        } else {
            QGuiApplication::setOverrideCursor(QCursor(q));
        }
    }

    // The image that drawing into the window goes to, made on first use and sized to the core's
    // rectangle. The pair keeps ownership, so the pointer is good only until the window is
    // destroyed.
    surface* surface_fenetre(fen_rec& f) override
    {
        pair_fen* p = pair_de(f.id);
        if (!p) return nullptr;
        if (!p->surf) p->surf = std::make_unique<surface_image>(p->canevas ? static_cast<QWidget*>(p->canevas) : p->dlg);
        // At least 1 by 1: an image with a zero side is a null QImage, which cannot be painted on.
        QSize taille(std::max(1, f.pos.x2 - f.pos.x1), std::max(1, f.pos.y2 - f.pos.y1));
        if (p->surf->image.size() != taille) {
            // On a size change the old picture is kept at the top left and the added area is
            // white, so what was drawn outside a paint survives. Going from 400x300 to 300x350
            // loses the right 100 columns and adds 50 white rows.
            QImage nouvelle(taille, QImage::Format_RGB32);
            nouvelle.fill(Qt::white);
            if (!p->surf->image.isNull()) {
                QPainter q(&nouvelle);
                q.drawImage(0, 0, p->surf->image);
            }
            p->surf->image = nouvelle;
        }
        return p->surf.get();
    }

    void metriques(const fonte& f, double& a, double& d, double& i) override { qt_metriques(f, a, d, i); }
    double largeur_texte(const fonte& f, const std::string& t) override { return qt_largeur(f, t); }

    void* impression_ouvrir(const std::string& fichier, const std::string& titre, int32_t l, int32_t h,
                            double& dpi) override
    {
        return qt_impression_ouvrir(fichier, titre, l, h, dpi);
    }
    surface* impression_page(void* job, int32_t no) override { return qt_impression_page(job, no); }
    void impression_fin_page(void* job) override { qt_impression_fin_page(job); }
    int impression_fermer(void* job, bool annuler) override { return qt_impression_fermer(job, annuler); }

    void presse_papiers_vider() override { qt_presse_papiers_vider(); }
    void presse_papiers_set(int format, const std::vector<uint8_t>& o) override { qt_presse_papiers_set(format, o); }
    bool presse_papiers_get(int format, std::vector<uint8_t>& o) override { return qt_presse_papiers_get(format, o); }

    bool capturer(fen_rec& f, const std::string& chemin) override
    {
        pair_fen* p = pair_de(f.id);
        if (!p) return false;
        QWidget* w = p->canevas ? static_cast<QWidget*>(p->canevas) : p->haut;
        if (!w) return false;
        /* Pending layouts (a menu bar just built) first, so that the grab shows them. */
        garde([] { QCoreApplication::processEvents(); });
        QByteArray png;
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        // The PNG is built in memory first, so an encoding failure returns before the target file
        // is touched.
        if (!image_avec_popups(w).save(&tampon, "PNG")) return false;
        return fichier_ecrire_par_echange(chemin, png.constData(), size_t(png.size()));
    }

    bool origine_client(fen_rec& f, point& o) override
    {
        pair_fen* p = pair_de(f.id);
        if (!p) return false;
        // The corner of the area the core draws in or places windows in: for the desktop that is
        // the MDI viewport, below the menu bar, not the frame's corner.
        QWidget* w = p->canevas ? static_cast<QWidget*>(p->canevas)
                   : p->dlg     ? static_cast<QWidget*>(p->dlg)
                   : p->mdi     ? p->mdi->viewport()
                                : p->haut;
        if (!w) return false;
        /* A menu bar just built moves everything under it once laid out. */
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QPoint g = w->mapToGlobal(QPoint(0, 0));
        o = {g.x(), g.y()};
        return true;
    }

private:
    // A document is a sub-window around a grid: the canvas at the top left, the horizontal bar
    // under it and the vertical bar to its right. The bars start hidden, and barres() finds them
    // again by their object names "h" and "v".
    void creer_document(fen_rec& f, pair_fen& x)
    {
        pair_fen* b = pair_de(f.parent);
        auto* conteneur = new QWidget;
        auto* grille = new QGridLayout(conteneur);
        grille->setContentsMargins(0, 0, 0, 0);
        grille->setSpacing(0);
        x.canevas = new toile(f.id, &x, conteneur);
        grille->addWidget(x.canevas, 0, 0);
        for (int i = 0; i < 2; ++i) {
            auto* barre = new QScrollBar(i == 0 ? Qt::Horizontal : Qt::Vertical, conteneur);
            barre->hide();
            barre->setObjectName(i == 0 ? "h" : "v");
            if (i == 0) grille->addWidget(barre, 1, 0);
            else grille->addWidget(barre, 0, 1);
            int numero = i + 1;
            fenetre id = f.id;
            // Sent for the user's actions but not for setValue, so barres() causes no scroll
            // event. At this point sliderPosition already has the new place while value does not.
            // Codes: 0 and 1 a step back or on, 2 and 3 a page, 5 while dragging; jumps to either
            // end are not sent.
            QObject::connect(barre, &QScrollBar::actionTriggered, [id, numero, barre](int action) {
                int a = -1;
                switch (action) {
                case QAbstractSlider::SliderSingleStepSub: a = 0; break;
                case QAbstractSlider::SliderSingleStepAdd: a = 1; break;
                case QAbstractSlider::SliderPageStepSub: a = 2; break;
                case QAbstractSlider::SliderPageStepAdd: a = 3; break;
                case QAbstractSlider::SliderMove: a = 5; break;
                default: break;
                }
                if (a < 0) return;
                garde([&] {
                    fen_evt e;
                    e.w[0] = EV_DEFILER;
                    e.w[1] = numero;
                    e.w[2] = a;
                    e.w[3] = barre->sliderPosition();
                    fm_send(id, &e);
                });
            });
            // Code 4 marks the end of a drag, with the final position.
            QObject::connect(barre, &QScrollBar::sliderReleased, [id, numero, barre] {
                garde([&] {
                    fen_evt e;
                    e.w[0] = EV_DEFILER;
                    e.w[1] = numero;
                    e.w[2] = 4;
                    e.w[3] = barre->sliderPosition();
                    fm_send(id, &e);
                });
            });
        }
        x.sous = new sous_fenetre(f.id);
        x.sous->setWidget(conteneur);
        // Qt must not delete the sub-window on its own; fenetre_detruite does that once the core
        // lets the window go.
        x.sous->setAttribute(Qt::WA_DeleteOnClose, false);
        x.sous->setWindowTitle(QString::fromUtf8(f.titre.c_str()));
        x.haut = x.sous;
        if (b && b->mdi) {
            b->mdi->addSubWindow(x.sous);
        }
        // Shown before it is placed, because placer measures the frame only on a visible
        // sub-window.
        x.sous->show();
        placer(f, x);
        x.surf = std::make_unique<surface_image>(x.canevas);
    }

    /* Gives the window the core's place: the canvas (or dialog) gets the client size. */
    void placer(fen_rec& f, pair_fen& x)
    {
        int l = std::max(1, f.pos.x2 - f.pos.x1), h = std::max(1, f.pos.y2 - f.pos.y1);
        if (x.sous) {
            // What surrounds the canvas: borders, title and any scroll bars showing. A sub-window
            // of 420x340 around a canvas of 400x300 gives 20x40, so a client size of 500x400 asks
            // for 520x440.
            QSize cadre = x.sous->size() - x.canevas->size();
            if (!x.sous->isVisible()) cadre = QSize(0, 0);
            x.sous->setGeometry(f.pos.x1, f.pos.y1, l + cadre.width(), h + cadre.height());
            // If the layout still gave the canvas another size, the difference is added once more,
            // so that the canvas and not the frame ends up at the core's size.
            QSize reste = QSize(l, h) - x.canevas->size();
            if (!reste.isNull()) x.sous->resize(x.sous->size() + reste);
        } else if (x.principal) {
            x.principal->setGeometry(f.pos.x1, f.pos.y1, l, h);
        } else if (x.dlg) {
            if (f.onglet) x.dlg->setGeometry(f.pos.x1, f.pos.y1, l, h);
            else {
                // For a dialog of its own, move() places the corner of the frame, whereas
                // setGeometry would place the inside of it; resize() sets the inside size in both
                // cases.
                x.dlg->move(f.pos.x1, f.pos.y1);
                x.dlg->resize(l, h);
            }
        }
    }

    void barres(fen_rec& f, pair_fen& x)
    {
        if (!x.sous) return;
        QWidget* c = x.sous->widget();
        for (int i = 0; i < 2; ++i) {
            auto* b = c->findChild<QScrollBar*>(i == 0 ? "h" : "v");
            if (!b) continue;
            // Minimum, maximum, position, page. With {0, 500, 120, 100} the bar runs from 0 to
            // 500, stands at 120 and steps by 10; a page of 5 would give a step of 0, hence the
            // floor of 1. The range must be set before the value, which Qt clamps to it, and an
            // empty range hides the bar.
            const int32_t* v = f.barres[i];
            b->setRange(v[0], std::max(v[0], v[1]));
            b->setPageStep(std::max(1, v[3]));
            b->setSingleStep(std::max(1, v[3] / 10));
            b->setValue(v[2]);
            b->setVisible(v[1] > v[0]);
        }
    }

    std::unique_ptr<QTimer> minuteur_;
};

}  // namespace

// Wraps our code wherever Qt calls it, since an exception must not unwind through Qt's event
// handling. The first one is kept, later ones are dropped until it is taken, and the innermost
// loop is made to quit so that its boucle_jusqua can rethrow. If that call itself runs under a
// garde, the exception climbs outward one level at a time.
void garde(const std::function<void()>& f)
{
    try {
        f();
    } catch (...) {
        if (!en_attente()) en_attente() = std::current_exception();
        if (!niveaux().empty()) niveaux().back().boucle->quit();
    }
}

// Runs a nested loop until `fin` answers true or an exception is pending. If the condition already
// holds no loop is started, but a pending exception is still thrown. `fin` is called again and
// again from verifier and tour, so what it captures must outlive the call.
void boucle_jusqua(const std::function<bool()>& fin)
{
    if (!fin()) {
        QEventLoop b;
        niveaux().push_back({&b, fin});
        // Gives the core a round, and the condition a test, as soon as the loop starts.
        QTimer::singleShot(0, [] { tour(); });
        b.exec();
        niveaux().pop_back();
    }
    if (en_attente()) {
        std::exception_ptr e = en_attente();
        // Emptied before the throw, so that a garde further out can store the exception again.
        en_attente() = nullptr;
        std::rethrow_exception(e);
    }
}

void reveiller_boucles()
{
    verifier();
}

// Null for a window never registered or already destroyed; callers test for it because events can
// arrive after the end of a window.
pair_fen* pair_de(fenetre f)
{
    auto it = pairs().find(f);
    return it == pairs().end() ? nullptr : it->second.get();
}

// The way back from placer: a place changed through Qt is reported to the core. A sub-window is
// recorded as its frame's corner with the canvas's size, so a frame at (30,20) around a 400x300
// canvas gives {30, 20, 430, 320}.
void place_enregistrer(pair_fen& p)
{
    if (p.interne) return;
    garde([&] {
        fen_rec* r = fen_si(p.f);
        if (!r) return;
        rect pos;
        if (p.sous) {
            QPoint o = p.sous->pos();
            pos = {o.x(), o.y(), o.x() + p.canevas->width(), o.y() + p.canevas->height()};
        } else if (p.haut) {
            QRect g = p.haut->geometry();
            pos = {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
        }
        // Compared before fen_deplacee is given the new place. A plain move needs no repaint; a
        // new size does, provided the window still exists after that call.
        bool taille = (pos.x2 - pos.x1) != (r->pos.x2 - r->pos.x1) || (pos.y2 - pos.y1) != (r->pos.y2 - r->pos.y1);
        fen_deplacee(*r, pos);
        if (taille && fen_si(p.f)) fen_invalide(p.f, nullptr);
    });
}

/* ---- canvas ---- */

toile::toile(fenetre f, pair_fen* pair, QWidget* parent) : QWidget(parent), f(f), pair(pair)
{
    // paintEvent covers the canvas with the image, so Qt need not erase the background first,
    // which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(1, 1);
}

void toile::paintEvent(QPaintEvent*)
{
    pair_fen* p = pair_de(f);
    fen_rec* r = fen_si(f);
    if (!p || !r) return;
    garde([&] {
        // Brings the image to the window's current size before anything is drawn into it.
        be().surface_fenetre(*r);
        if (r->a_invalide) {
            ::rect zone = r->invalide;
            r->a_invalide = false;
            peindre(*r, zone);
        }
    });
    // The painting may have destroyed the window and its pair, so the pair is looked up again
    // before `p` is used.
    if (!pair_de(f) || !p->surf) return;
    QPainter q(this);
    q.drawImage(0, 0, p->surf->image);
}

void toile::resizeEvent(QResizeEvent*)
{
    if (pair_fen* p = pair_de(f)) place_enregistrer(*p);
}

void toile::mousePressEvent(QMouseEvent* e) { souris(f, EV_SOURIS, e); }
void toile::mouseReleaseEvent(QMouseEvent* e) { souris(f, EV_SOURIS_RELACHER, e); }
void toile::mouseDoubleClickEvent(QMouseEvent* e) { souris(f, EV_DOUBLE_CLIC, e); }
void toile::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() != Qt::NoButton) souris(f, EV_SOURIS_DEPLACER, e);
}

// One key press can send two things: the key itself, then the character it types. A plain "a"
// gives code 65 and then character 97; Enter gives only its key, as its text is not printable. The
// window is tested again in between because the key may have closed it.
void toile::keyPressEvent(QKeyEvent* e)
{
    fenetre id = f;
    garde([&] {
        int vk = touche_virtuelle(e->key());
        int mods = modificateurs(e->modifiers());
        if (vk && fen_si(id)) simul_touche(id, vk, mods);
        QString t = e->text();
        if (!t.isEmpty() && t[0].isPrint() && fen_si(id)) simul_caractere(id, int(t[0].unicode()));
    });
}

void sous_fenetre::closeEvent(QCloseEvent* e)
{
    // The widget does not close by itself: the request goes to the core, and the window disappears
    // only through fenetre_detruite, so the core can keep it open.
    e->ignore();
    fenetre id = f;
    garde([&] {
        if (fen_si(id)) simul_fermer(id);
    });
}

void cadre_principal::closeEvent(QCloseEvent* e)
{
    e->ignore();
    fenetre id = f;
    garde([&] {
        if (fen_si(id)) simul_fermer(id);
    });
}

void cadre_principal::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (pair_fen* p = pair_de(f)) place_enregistrer(*p);
}

void cadre_principal::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    if (pair_fen* p = pair_de(f)) place_enregistrer(*p);
}

// Qt key to the core's key code, 0 when there is none; such a key can still arrive as a character.
int touche_virtuelle(int k)
{
    switch (k) {
    case Qt::Key_Backspace: return VK_RETOUR_ARRIERE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_ENTREE;
    case Qt::Key_Escape: return VK_ECHAP;
    case Qt::Key_PageUp: return VK_PAGE_HAUT;
    case Qt::Key_PageDown: return VK_PAGE_BAS;
    case Qt::Key_End: return VK_FIN;
    case Qt::Key_Home: return VK_DEBUT;
    case Qt::Key_Left: return VK_GAUCHE;
    case Qt::Key_Up: return VK_HAUT;
    case Qt::Key_Right: return VK_DROITE;
    case Qt::Key_Down: return VK_BAS;
    case Qt::Key_Insert: return VK_INSERER;
    case Qt::Key_Delete: return VK_SUPPRIMER;
    default: break;
    }
    // Relies on the codes from VK_F1 on being consecutive: F5 gives VK_F1 + 4.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return VK_F1 + (k - Qt::Key_F1);
    // For letters and digits Qt's values are the ASCII codes of the capital or the digit, passed
    // on unchanged.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
    return 0;
}

// Shift, Control and Alt only; other flags, such as the numeric keypad's, are dropped.
int modificateurs(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? MOD_MAJ : 0) | ((m & Qt::ControlModifier) ? MOD_CTRL : 0) |
           ((m & Qt::AltModifier) ? MOD_ALT : 0);
}

}  // namespace gui::qt

namespace gui {

bool qt_disponible() { return true; }

std::unique_ptr<backend> backend_qt()
{
    return std::make_unique<qt::qt_backend>();
}

}  // namespace gui
