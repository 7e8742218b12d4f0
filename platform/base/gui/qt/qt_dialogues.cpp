/*
** platform/base/gui/qt/qt_dialogues.cpp  --  dialogs, their controls, menus, toolbars and the standard boxes on Qt
**
** A control's state lives in the core; a widget only shows it.  What the
** user does to a widget goes back through the same calls a test makes
** (simul_*), so the dialog's procedure sees the same events either way.
** List views ask the core for the rows Qt is about to show, no more.
**
** Interface (qt_int.h):  boite, controles_creer, controle_montrer,
**                        barre_construire, menu_remplir, and the qt_* boxes
*/
#include "platform/base/gui/qt/qt_int.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstring>

namespace gui::qt {

namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.c_str()); }

/* ---- the list model: rows asked of the core as Qt shows them ---- */

class modele_liste : public QAbstractTableModel {
public:
    // Holds the ids, not pointers: the dialog or its item may go while Qt keeps the model, so each
    // method looks the record up again and shows an empty table when it is gone.
    modele_liste(fenetre dlg, int32_t item, QObject* parent) : QAbstractTableModel(parent), dlg_(dlg), item_(item) {}

    // The model stores no rows, so a reset is enough to make Qt ask for the counts and cells
    // again.
    void reinitialiser()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent means Qt asks for the children of a cell, and a flat table has none.
        controle* c = ctl_si(dlg_, item_);
        return parent.isValid() || !c || !c->liste ? 0 : c->liste->nb_lignes;
    }

    int columnCount(const QModelIndex& parent) const override
    {
        if (parent.isValid()) return 0;
        controle* c = ctl_si(dlg_, item_);
        if (!c || !c->liste) return 0;
        garde([&] { liste_colonnes_assurer(dlg_, item_); });
        // Looked up again, since the record found before the call may not have survived it.
        c = ctl_si(dlg_, item_);
        // At least one column, so that the rows of a list with no declared columns still show.
        return c && c->liste ? std::max<int>(1, int(c->liste->colonnes.size())) : 0;
    }

    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::CheckStateRole) return {};
        QVariant v;
        garde([&] {
            const std::vector<cellule>& l = liste_ligne(dlg_, item_, i.row());
            // A row may hold fewer cells than there are columns; the missing ones stay blank.
            if (size_t(i.column()) >= l.size()) return;
            bool coche = colonne_coche(i.column());
            // In a tick column the text "1" means ticked and any other text unticked; the text
            // itself is not displayed there.
            if (role == Qt::CheckStateRole && coche) v = l[size_t(i.column())].texte == "1" ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::DisplayRole && !coche) v = qs(l[size_t(i.column())].texte);
        });
        return v;
    }

    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        controle* c = ctl_si(dlg_, item_);
        if (o != Qt::Horizontal || role != Qt::DisplayRole || !c || !c->liste) return {};
        if (size_t(s) < c->liste->colonnes.size()) return qs(c->liste->colonnes[size_t(s)].titre);
        return {};
    }

    // Column 0 ticks when the whole list has boxes, any column when its own option says so. The
    // click handler in widget_de uses the same test, so a box that shows is a box that answers.
    bool colonne_coche(int col) const
    {
        controle* c = ctl_si(dlg_, item_);
        if (!c || !c->liste) return false;
        if (c->liste->coches && col == 0) return true;
        return size_t(col) < c->liste->colonnes.size() && (c->liste->colonnes[size_t(col)].options & LISTE_COL_COCHE);
    }

private:
    fenetre dlg_;
    int32_t item_;
};

/* Letters typed into a list are offered to the dialog as type-ahead (event 34). */
class frappe_liste : public QObject {
public:
    frappe_liste(fenetre dlg, int32_t item, QObject* parent) : QObject(parent), dlg_(dlg), item_(item) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        QString t = static_cast<QKeyEvent*>(e)->text();
        // Arrows, Enter and other keys without a printable character go on to the table.
        if (t.isEmpty() || !t[0].isPrint()) return false;
        // The pause is counted from the last letter. "a", then "b" 300 ms later, sends "a" then
        // "ab"; a "c" after 1200 ms starts again with "c".
        if (!horloge_.isValid() || horloge_.elapsed() > 1000) tape_.clear();
        horloge_.restart();
        tape_ += t.toUtf8().toStdString();
        bool pris = false;
        garde([&] {
            fen_evt x;
            x.w[0] = EV_LISTE_FRAPPE;
            x.w[1] = item_;
            // Points into tape_, which the next letter changes: the procedure must copy the text
            // if it wants to keep it.
            x.w[2] = reinterpret_cast<intptr_t>(tape_.c_str());
            // An answer of 1 means the dialog dealt with the letter, and the key is then kept from
            // Qt's own search in the table.
            pris = fen_si(dlg_) && fm_send(dlg_, &x) == 1;
        });
        return pris;
    }

private:
    fenetre dlg_;
    int32_t item_;
    std::string tape_;
    QElapsedTimer horloge_;
};

/* Characters typed into a text field are offered to the dialog first (event 6). */
class filtre_caracteres : public QObject {
public:
    filtre_caracteres(fenetre dlg, int32_t item, QObject* parent) : QObject(parent), dlg_(dlg), item_(item) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        QString t = k->text();
        // Editing keys such as Backspace and the arrows reach the field without being offered.
        if (t.isEmpty() || !t[0].isPrint()) return false;
        bool refuse = false;
        garde([&] {
            fen_evt x;
            x.w[0] = EV_CARACTERE_ITEM;
            x.w[1] = item_;
            x.w[2] = t[0].unicode();
            // Here an answer of 1 refuses the character: the user hears a beep and the field never
            // sees the key.
            if (fen_si(dlg_) && fm_send(dlg_, &x) == 1) {
                refuse = true;
                sys_beep();
            }
        });
        return refuse;
    }

private:
    fenetre dlg_;
    int32_t item_;
};

/* An animation item: paints the frame the core names, centred; the core's
** loop, run by the backend's timer, moves the frame on and asks a repaint. */
class lecteur_clip : public QWidget {
public:
    lecteur_clip(fenetre dlg, int32_t item, QWidget* parent) : QWidget(parent), dlg_(dlg), item_(item) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        controle* c = fen_si(dlg_) ? ctl_si(dlg_, item_) : nullptr;
        const animation_rec* a = c ? c->animation.get() : nullptr;
        if (!a || a->nb <= 0 || a->cote <= 0) return;
        const int largeur = a->nb * a->cote;
        // The frames lie side by side in one strip, which is wrapped without a copy. With 8 frames
        // of side 32 the strip is 256 by 32, and frame 3 starts at x = 96.
        QImage bande(a->rgba.data(), largeur, a->cote, largeur * 4, QImage::Format_RGBA8888);
        QPainter p(this);
        const QRect source(a->courante * a->cote, 0, a->cote, a->cote);
        // When the widget is smaller than the frame the offsets turn negative, and the frame is
        // cropped evenly on both sides.
        p.drawImage(QPoint((width() - a->cote) / 2, (height() - a->cote) / 2), bande, source);
    }

private:
    fenetre dlg_;
    int32_t item_;
};

// Sends event n with its three words to the dialog's procedure, and does nothing if the dialog has
// gone.
void envoyer(fenetre dlg, int n, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0)
{
    garde([&] {
        if (!fen_si(dlg)) return;
        fen_evt e;
        e.w[0] = n;
        e.w[1] = a;
        e.w[2] = b;
        e.w[3] = c;
        fm_send(dlg, &e);
    });
}

/* After a user action the widget shows what the core decided. */
void resynchroniser(fenetre dlg, int32_t item)
{
    // All three are looked up afresh, because the procedure that has just run may have closed the
    // dialog or removed the item.
    pair_fen* p = pair_de(dlg);
    fen_rec* f = fen_si(dlg);
    controle* c = ctl_si(dlg, item);
    if (p && f && c) controle_montrer(*f, *p, *c, MAJ_CTL_TOUT);
}

// The connections capture the ids and never f or c, which may be gone when a signal comes. Each
// handler looks its item up again. A null result means the item has no widget.
QWidget* widget_de(fen_rec& f, controle& c, QWidget* parent)
{
    fenetre dlg = f.id;
    int32_t item = c.id;
    switch (c.genre) {
    case CTL_TEXTE: {
        auto* w = new QLabel(parent);
        w->setWordWrap(true);
        w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return w;
    }
    case CTL_EDIT: {
        if (c.style & STYLE_MULTILIGNE) {
            auto* w = new QPlainTextEdit(parent);
            w->setReadOnly(c.style & STYLE_LECTURE);
            QObject::connect(w, &QPlainTextEdit::textChanged, [dlg, item, w] {
                pair_fen* x = pair_de(dlg);
                controle* k = ctl_si(dlg, item);
                // This signal also comes when the text is set by code; the flag raised by
                // controle_montrer keeps such a change from being written back as if typed.
                if (x && !x->interne && k) k->texte = w->toPlainText().toUtf8().toStdString();
            });
            // The filter is a child of the widget and dies with it.
            w->installEventFilter(new filtre_caracteres(dlg, item, w));
            return w;
        }
        auto* w = new QLineEdit(parent);
        w->setReadOnly(c.style & STYLE_LECTURE);
        // Unlike textChanged, this signal comes from the user's edits alone, so no test of the
        // flag is needed.
        QObject::connect(w, &QLineEdit::textEdited, [dlg, item](const QString& t) {
            if (controle* k = ctl_si(dlg, item)) {
                k->texte = t.toUtf8().toStdString();
                // After each edit the core's selection is an empty one at the end of the text.
                k->sel_debut = k->sel_fin = int32_t(k->texte.size());
                if (fen_rec* f = fen_si(dlg)) f->focus = item;
            }
        });
        // Typing just updates the text; the dialog gets its event once, on Enter or when the field
        // loses the focus.
        QObject::connect(w, &QLineEdit::editingFinished, [dlg, item] { envoyer(dlg, EV_ITEM, item); });
        w->installEventFilter(new filtre_caracteres(dlg, item, w));
        return w;
    }
    case CTL_CADRE: {
        auto* w = new QGroupBox(parent);
        return w;
    }
    case CTL_PORTE: {
        auto* w = new QCheckBox(parent);
        QObject::connect(w, &QCheckBox::clicked, [dlg, item](bool coche) {
            garde([&] {
                // The state is stored before the event goes out, so the procedure reads the new
                // value. It may overrule it, and the resynchronisation then shows its choice.
                if (controle* k = ctl_si(dlg, item)) k->etat = coche ? 1 : 0;
            });
            envoyer(dlg, EV_ITEM, item);
            resynchroniser(dlg, item);
        });
        return w;
    }
    case CTL_RADIO: {
        auto* w = new QRadioButton(parent);
        // Qt would otherwise treat the radio buttons of one parent as a single group and clear the
        // others itself. Which ones go off is for the core to say.
        w->setAutoExclusive(false);
        QObject::connect(w, &QRadioButton::clicked, [dlg, item] {
            garde([&] { simul_presser(dlg, item); });
            // Qt has already flipped the button on the click, even one that was on; this puts back
            // the state the core holds.
            resynchroniser(dlg, item);
        });
        return w;
    }
    case CTL_BOUTON:
    case CTL_POPUP: {
        auto* w = new QPushButton(parent);
        // In a QDialog push buttons take Enter when focused unless told otherwise; here the one
        // with the default style gets it.
        w->setAutoDefault(false);
        if (c.style & STYLE_DEFAUT) w->setDefault(true);
        QObject::connect(w, &QPushButton::clicked, [dlg, item] { garde([&] { simul_presser(dlg, item); }); });
        return w;
    }
    case CTL_LISTE: {
        auto* w = new QTableView(parent);
        auto* m = new modele_liste(dlg, item, w);
        // The model must be set before the connection to selectionModel() below, since setting it
        // creates that object. A new model would need a new connection.
        w->setModel(m);
        w->setSelectionBehavior(QAbstractItemView::SelectRows);
        w->setSelectionMode(c.liste && c.liste->multiple ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::SingleSelection);
        w->verticalHeader()->hide();
        w->verticalHeader()->setDefaultSectionSize(16);
        w->horizontalHeader()->setStretchLastSection(true);
        w->setShowGrid(false);
        QObject::connect(w->selectionModel(), &QItemSelectionModel::selectionChanged, [dlg, item, w] {
            pair_fen* x = pair_de(dlg);
            controle* k = ctl_si(dlg, item);
            // Selections made by controle_montrer are not the user's and must not come back as
            // events.
            if (!x || x->interne || !k || !k->liste) return;
            // The core's flags are rebuilt whole from what the widget shows, before the event, so
            // the procedure finds them up to date.
            std::fill(k->liste->choisie.begin(), k->liste->choisie.end(), 0);
            for (const QModelIndex& i : w->selectionModel()->selectedRows())
                if (i.row() < k->liste->nb_lignes) k->liste->choisie[size_t(i.row())] = 1;
            envoyer(dlg, EV_LISTE_SELECTION, item);
        });
        w->installEventFilter(new frappe_liste(dlg, item, w));
        QObject::connect(w, &QTableView::doubleClicked,
                         [dlg, item](const QModelIndex& i) { envoyer(dlg, EV_LISTE_DOUBLE_CLIC, item, i.row()); });
        QObject::connect(w, &QTableView::clicked, [dlg, item, m](const QModelIndex& i) {
            // A plain click is reported just for tick columns; elsewhere the change of selection
            // speaks for it. The widget does not flip the box: the procedure does, and the cell is
            // then asked for again.
            if (m->colonne_coche(i.column())) envoyer(dlg, EV_LISTE_CLIC, item, i.row(), i.column());
        });
        return w;
    }
    case CTL_COMBO: {
        auto* w = new QComboBox(parent);
        w->setEditable(c.style & STYLE_SAISIE);
        // activated is sent for a choice by the user, even of the entry already shown, and not
        // when code sets the index.
        QObject::connect(w, qOverload<int>(&QComboBox::activated),
                         [dlg, item](int i) { garde([&] { simul_choisir(dlg, item, i); }); });
        return w;
    }
    case CTL_JAUGE: {
        auto* w = new QProgressBar(parent);
        w->setTextVisible(false);
        return w;
    }
    case CTL_ANIMATION:
        return new lecteur_clip(dlg, item, parent);
    case CTL_ONGLETS: {
        auto* w = new QTabBar(parent);
        // This one also fires when code adds the first tab or changes the current one, hence the
        // test of the flag.
        QObject::connect(w, &QTabBar::currentChanged, [dlg, item](int i) {
            pair_fen* x = pair_de(dlg);
            if (x && !x->interne) garde([&] { simul_choisir(dlg, item, i); });
        });
        return w;
    }
    default:
        return nullptr;   /* drawn items are painted by the dialog itself */
    }
}

// Turns a menu text into a button label: "&Open\tCtrl+O" becomes "Open". The tab starts the
// shortcut, and every ampersand is dropped.
std::string sans_marques(const std::string& t)
{
    std::string r;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\t') break;
        if (t[i] == '&') continue;
        r += t[i];
    }
    return r;
}

}  // namespace

/* ---- dialogs ---- */

boite::boite(fenetre f, pair_fen* pair, QWidget* parent, bool page)
    : QDialog(parent, page ? Qt::Widget : Qt::Dialog), f(f), pair(pair)
{
    // Closing must not delete the object, as the core still refers to it through the pair.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

namespace {
/* Items the dialog's image shows: drawn items and grids. */
bool peint(const controle& c)
{
    // widget_de makes no widget for these kinds, so the dialog itself paints them and receives
    // their clicks.
    return c.genre == CTL_DESSIN || c.genre == CTL_PERSO || c.genre == CTL_CASIER || c.genre == CTL_SURFACE;
}
}  // namespace

void boite::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    fen_rec* r = fen_si(f);
    pair_fen* p = pair_de(f);
    if (!r || !p) return;
    bool a_dessins = false;
    for (auto& c : r->controles) a_dessins = a_dessins || peint(*c);
    // A dialog made of plain widgets stops here and never needs a surface.
    if (!a_dessins) return;
    garde([&] {
        be().surface_fenetre(*r);
        if (r->a_invalide) {
            ::rect zone = r->invalide;
            // Cleared before the drawing, so that a zone invalidated while the procedure draws is
            // kept for the next paint.
            r->a_invalide = false;
            peindre(*r, zone);
        }
    });
    // The drawing procedure may have closed the dialog, so the record is looked up again.
    r = fen_si(f);
    if (!r || !p->surf) return;
    QPainter q(this);
    for (auto& c : r->controles)
        if (peint(*c) && c->visible) {
            QRect z(c->r.x1, c->r.y1, c->r.x2 - c->r.x1, c->r.y2 - c->r.y1);
            // Just the rectangles of the drawn items are copied; the rest of the image would cover
            // the dialog's own background.
            q.drawImage(z.topLeft(), p->surf->image, z);
        }
}

void boite::closeEvent(QCloseEvent* e)
{
    // Qt never closes the window on its own: the request goes to the core, which decides. A tab
    // page has no close of its own and ignores it.
    e->ignore();
    // Copied out, because simul_fermer may end in the destruction of this object.
    fenetre id = f;
    garde([&] {
        fen_rec* r = fen_si(id);
        if (r && !r->onglet) simul_fermer(id);
    });
}

// Escape comes this way. QDialog::reject is not called, since it would hide the dialog without the
// core knowing.
void boite::reject()
{
    fenetre id = f;
    garde([&] {
        fen_rec* r = fen_si(id);
        if (r && !r->onglet) simul_fermer(id);
    });
}

void boite::mousePressEvent(QMouseEvent* e)
{
    presser(e, false);
}

// Qt sends this in place of the second press, so it is handled as a press with the flag set.
void boite::mouseDoubleClickEvent(QMouseEvent* e)
{
    presser(e, true);
}

void boite::presser(QMouseEvent* e, bool double_clic)
{
    fen_rec* r = fen_si(f);
    if (!r) return;
    point pt{e->position().toPoint().x(), e->position().toPoint().y()};
    for (auto& c : r->controles) {
        // The first item under the point, in the order of the list, takes the click; hidden and
        // disabled ones let it through to the next.
        if (!peint(*c) || !c->visible || !c->actif || !rect_pt_in(&c->r, &pt)) continue;
        int32_t item = c->id;
        // A grid gets the point in dialog coordinates and 1 for the right button. A drawn item
        // gets it from its own corner: a click at 50, 40 on an item placed at 30, 25 is sent as
        // 20, 15.
        if (c->grille) garde([&] { grille_presser(f, item, pt, e->button() == Qt::RightButton ? 1 : 0, double_clic); });
        else envoyer(f, EV_ITEM, item, pt.x - c->r.x1, pt.y - c->r.y1);
        // Leave at once: the handler may have changed or destroyed the list being walked.
        return;
    }
}

void boite::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    fen_rec* r = fen_si(f);
    // A tab page moves with its sheet and has no place of its own to remember.
    if (r && !r->onglet)
        if (pair_fen* p = pair_de(f)) place_enregistrer(*p);
}

void boite::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    fen_rec* r = fen_si(f);
    if (r && !r->onglet)
        if (pair_fen* p = pair_de(f)) place_enregistrer(*p);
}

boite* qt_boite_creer(fen_rec& f, pair_fen& p)
{
    QWidget* parent = nullptr;
    if (f.onglet) {
        if (pair_fen* s = pair_de(f.onglet->feuille)) parent = s->haut;
    } else {
        // A dialog without a parent belongs to the main window. Documents are skipped on the way
        // up, so that the owner is the first window that is not one.
        fenetre pf = f.parent ? f.parent : k().bureau;
        while (pf && fen_si(pf) && fen(pf).genre == FEN_DOCUMENT) pf = fen(pf).parent;
        if (pair_fen* s = pair_de(pf)) parent = s->haut;
    }
    auto* b = new boite(f.id, &p, parent, f.onglet != nullptr);
    // These calls replace the flags given at construction, so they come before the dialog is
    // shown. A tooltip wins over a palette.
    if (f.genre == FEN_PALETTE) b->setWindowFlags(Qt::Tool);
    if (f.infobulle) b->setWindowFlags(Qt::ToolTip);
    b->setWindowTitle(qs(f.titre));
    int l = f.pos.x2 - f.pos.x1, h = f.pos.y2 - f.pos.y1;
    if (f.onglet) {
        // A page is placed in the coordinates of its sheet, a separate dialog on the screen.
        b->setGeometry(f.pos.x1, f.pos.y1, l, h);
    } else {
        b->resize(l, h);
        b->move(f.pos.x1, f.pos.y1);
    }
    controles_creer(f, p, b);
    return b;
}

void controles_creer(fen_rec& f, pair_fen& p, QWidget* parent)
{
    for (auto& c : f.controles) {
        QWidget* w = widget_de(f, *c, parent);
        if (!w) continue;
        // The widget must be in the map before controle_montrer is called, as that is where it
        // looks for it.
        p.controles[c->id] = w;
        c->pair = w;
        // Items in a group box are its siblings, not its children, so the box goes to the bottom
        // or it would cover them and take their clicks.
        if (c->genre == CTL_CADRE) w->lower();
        controle_montrer(f, p, *c, MAJ_CTL_TOUT);
    }
}

// Copies the core's state into the widget, limited to the aspects named by the bits of quoi.
void controle_montrer(fen_rec&, pair_fen& p, controle& c, unsigned quoi)
{
    auto it = p.controles.find(c.id);
    if (it == p.controles.end()) {
        // An item without a widget is painted by the dialog, which is asked to repaint instead.
        if ((quoi & (MAJ_CTL_LISTE | MAJ_CTL_ETAT)) && p.dlg) p.dlg->update();
        return;
    }
    QWidget* w = it->second;
    // Saved and put back rather than cleared, so that a nested call does not lower the flag while
    // the outer one is still at work.
    bool avant = p.interne;
    p.interne = true;
    QSignalBlocker bloque(w);
    if (quoi & MAJ_CTL_RECT) {
        /* A combo's template height is its drop-down list's: the box itself is one line high. */
        int h = c.r.y2 - c.r.y1;
        if (qobject_cast<QComboBox*>(w)) h = std::min(h, w->sizeHint().height());
        w->setGeometry(c.r.x1, c.r.y1, c.r.x2 - c.r.x1, h);
    }
    if (quoi & MAJ_CTL_FONTE) {
        /* An item whose own font is taken away goes back to the dialog's. */
        if (c.a_police) {
            QFont police(QString::fromUtf8(c.police.nom), c.police.taille > 0 ? c.police.taille : 10);
            police.setBold(c.police.style & FONTE_GRAS);
            police.setItalic(c.police.style & FONTE_ITALIQUE);
            police.setUnderline(c.police.style & FONTE_SOULIGNE);
            police.setStrikeOut(c.police.style & FONTE_BARRE);
            w->setFont(police);
        } else if (quoi == MAJ_CTL_FONTE) {
            // Only when the font alone is asked for: in a full update an item with no font of its
            // own already has the dialog's. An empty QFont lets the widget inherit again.
            w->setFont(QFont());
        }
    }
    if (quoi & MAJ_CTL_ACTIF) w->setEnabled(c.actif);
    if (quoi & MAJ_CTL_VISIBLE) w->setVisible(c.visible);
    if (c.genre == CTL_ANIMATION && (quoi & MAJ_CTL_ETAT)) w->update();
    if (quoi & (MAJ_CTL_TEXTE | MAJ_CTL_ETAT | MAJ_CTL_CHOIX | MAJ_CTL_SELECTION | MAJ_CTL_LISTE)) {
        QString t = qs(c.texte);
        if (auto* x = qobject_cast<QLabel*>(w)) x->setText(t);
        else if (auto* x = qobject_cast<QLineEdit*>(w)) {
            // Setting the same text again would move the caret and lose the undo history under the
            // user's hands.
            if (x->text() != t) x->setText(t);
            x->setEchoMode(c.masque ? QLineEdit::Password : QLineEdit::Normal);
            if (quoi & MAJ_CTL_SELECTION) x->setSelection(c.sel_debut, c.sel_fin - c.sel_debut);
        } else if (auto* x = qobject_cast<QPlainTextEdit*>(w)) {
            if (x->toPlainText() != t) x->setPlainText(t);
        } else if (auto* x = qobject_cast<QGroupBox*>(w)) x->setTitle(t);
        else if (auto* x = qobject_cast<QCheckBox*>(w)) {
            x->setText(t);
            x->setChecked(c.etat != 0);
        } else if (auto* x = qobject_cast<QRadioButton*>(w)) {
            x->setText(t);
            x->setChecked(c.etat != 0);
        } else if (auto* x = qobject_cast<QPushButton*>(w)) x->setText(t);
        else if (auto* x = qobject_cast<QComboBox*>(w)) {
            // Clearing the entries also loses the current one, so the index is set again after
            // them.
            if (quoi & MAJ_CTL_CHOIX) {
                x->clear();
                for (auto& s : c.choix) x->addItem(qs(s));
            }
            x->setCurrentIndex(c.choix_sel);
            // With no entry chosen, an editable combo shows the typed text, which the index of -1
            // has just emptied.
            if (x->isEditable() && c.choix_sel < 0) x->setEditText(t);
        } else if (auto* x = qobject_cast<QTabBar*>(w)) {
            if (x->count() != int(c.choix.size()))
                for (auto& s : c.choix) x->addTab(qs(s));
            x->setCurrentIndex(std::max(0, c.choix_sel));
        } else if (auto* x = qobject_cast<QProgressBar*>(w)) {
            // The three values are minimum, maximum and position; until all are there the bar
            // stays as it is.
            if (c.jauge.size() == 3) {
                x->setRange(c.jauge[0], c.jauge[1]);
                x->setValue(c.jauge[2]);
            }
        } else if (auto* x = qobject_cast<QTableView*>(w)) {
            // Holds because widget_de gives every table it makes a modele_liste.
            auto* m = static_cast<modele_liste*>(x->model());
            // The selection model is an object of its own, which the blocker on the table does not
            // cover. With it silenced the table is not told of the new selection either, hence the
            // viewport update at the end.
            QSignalBlocker b2(x->selectionModel());
            if (quoi & MAJ_CTL_LISTE) {
                m->reinitialiser();
                if (c.liste)
                    for (size_t i = 0; i < c.liste->colonnes.size(); ++i)
                        if (c.liste->colonnes[i].largeur > 0) x->setColumnWidth(int(i), c.liste->colonnes[i].largeur);
            }
            if (c.liste) {
                // The selection is rebuilt from the core's flags, each chosen row from its first
                // to its last column: with 5 columns, 0 to 4.
                x->selectionModel()->clearSelection();
                QItemSelection sel;
                for (int32_t i = 0; i < c.liste->nb_lignes; ++i)
                    if (c.liste->choisie[size_t(i)]) sel.select(m->index(i, 0), m->index(i, std::max(0, m->columnCount({}) - 1)));
                x->selectionModel()->select(sel, QItemSelectionModel::Select);
                // A top row of 0 or one past the end leaves the scroll position alone.
                if (c.liste->haut > 0 && c.liste->haut < c.liste->nb_lignes)
                    x->scrollTo(m->index(c.liste->haut, 0), QAbstractItemView::PositionAtTop);
            }
            x->viewport()->update();
        }
    }
    p.interne = avant;
}

/* ---- menus ---- */

namespace {

// The windows whose bar already has a rebuild waiting in the event loop.
std::map<fenetre, bool>& barres_a_refaire()
{
    static std::map<fenetre, bool> m;
    return m;
}

void remplir_barre(QMenuBar* barre, menu_h m, fenetre bureau)
{
    barre->clear();
    auto it = k().menus.find(m);
    if (it == k().menus.end()) return;
    for (const menu_item& i : it->second->items) {
        if (i.genre == MENU_SEPARATEUR) continue;
        if (i.sous_menu) {
            QMenu* qm = barre->addMenu(qs(i.texte));
            qm->setEnabled(i.actif);
            menu_h sous = i.sous_menu;
            // The menu is filled each time it opens, after the state has been asked for, so that
            // greyed and ticked entries are current. The id is captured and not the item, which
            // may be gone by then.
            QObject::connect(qm, &QMenu::aboutToShow, [qm, sous, bureau] {
                garde([&] { menu_etat_demander(bureau); });
                qm->clear();
                // The submenu may have been destroyed since the bar was built; the menu then opens
                // empty.
                if (k().menus.count(sous)) menu_remplir(qm, sous, bureau, false, nullptr);
            });
        } else {
            QAction* a = barre->addAction(qs(i.texte));
            a->setEnabled(i.actif);
            int32_t id = i.id;
            QObject::connect(a, &QAction::triggered, [bureau, id] {
                garde([&] {
                    // A command placed directly on the bar has no opening menu to refresh it, so
                    // its state is asked for and tested at the click.
                    menu_etat_demander(bureau);
                    if (fen_si(bureau) && menu_est_actif(fen(bureau).menu, id)) commande_router(bureau, id);
                });
            });
        }
    }
}

}  // namespace

// Fills qm with the whole tree at once, going down into submenus. An unknown menu adds nothing.
void menu_remplir(QMenu* qm, menu_h m, fenetre cible, bool contexte, int32_t* choisi)
{
    auto it = k().menus.find(m);
    if (it == k().menus.end()) return;
    for (const menu_item& i : it->second->items) {
        if (i.genre == MENU_SEPARATEUR) {
            qm->addSeparator();
            continue;
        }
        if (i.sous_menu) {
            QMenu* sous = qm->addMenu(qs(i.texte));
            sous->setEnabled(i.actif);
            menu_remplir(sous, i.sous_menu, cible, contexte, choisi);
            continue;
        }
        QAction* a = qm->addAction(qs(i.texte));
        a->setEnabled(i.actif);
        // An entry can be ticked only while it is; the others get no box.
        a->setCheckable(i.coche);
        a->setChecked(i.coche);
        a->setData(i.id);
        // In a context menu nothing is connected: qt_menu_contexte returns the id stored in the
        // action, and a connection would run the command as well.
        if (!contexte) {
            int32_t id = i.id;
            QObject::connect(a, &QAction::triggered, [cible, id] { garde([&] { commande_router(cible, id); }); });
        }
    }
}

void barre_construire(fen_rec& f, pair_fen& p)
{
    if (!p.principal) return;
    QMenuBar* barre = p.principal->menuBar();
    // Keeps the bar inside the window on desktops that would move it to a bar of their own.
    barre->setNativeMenuBar(false);
    p.barre = barre;
    remplir_barre(barre, f.menu, f.id);
}

/* A bar changes structure while one of its menus may be opening: rebuild it
** once Qt is back in its loop. */
void qt_menu_maj(menu_rec& m)
{
    if (!m.fen) return;
    fenetre f = m.fen;
    // Several changes before Qt is back in its loop end in a single rebuild.
    if (barres_a_refaire()[f]) return;
    barres_a_refaire()[f] = true;
    QTimer::singleShot(0, [f] {
        // Removed first, so that a change made during the rebuild can ask for another. The window
        // may have closed in the meantime, hence the lookups.
        barres_a_refaire().erase(f);
        fen_rec* r = fen_si(f);
        pair_fen* p = pair_de(f);
        if (r && p) barre_construire(*r, *p);
    });
}

int32_t qt_menu_contexte(fenetre f, menu_h m, point ecran)
{
    QMenu qm;
    menu_remplir(&qm, m, f, true, nullptr);
    // A negative x means at the mouse pointer.
    QPoint ou = ecran.x < 0 ? QCursor::pos() : QPoint(ecran.x, ecran.y);
    fenetre capturee = 0;
    std::string chemin;
    // The timer must be set before exec, which does not return until the menu closes. It is tied
    // to the menu, so it does not fire once the menu is gone.
    if (capture_menu_suivante(capturee, chemin)) {
        /* Once shown and laid out: grabbed with the window under it, then closed. */
        QTimer::singleShot(50, &qm, [&qm, capturee, chemin] {
            garde([&] {
                if (fen_rec* r = fen_si(capturee)) be().capturer(*r, chemin);
            });
            qm.close();
        });
    }
    QAction* a = qm.exec(ou);
    // 0 stands for a menu closed without a choice.
    return a ? a->data().toInt() : 0;
}

/* ---- toolbars ---- */

void qt_toolbar_maj(toolbar_rec& t)
{
    // A toolbar without a window of its own goes to the main one; a window that cannot hold
    // toolbars is ignored.
    pair_fen* b = pair_de(t.fen ? t.fen : k().bureau);
    if (!b || !b->principal) return;
    auto* barre = static_cast<QToolBar*>(t.pair);
    if (!barre) {
        barre = b->principal->addToolBar("qor");
        barre->setMovable(false);
        t.pair = barre;
    }
    QList<QAction*> actions = barre->actions();
    bool meme = actions.size() == int(t.items.size());
    // When the same ids stand in the same order the buttons are kept and just their states are
    // refreshed; any difference rebuilds the bar.
    for (int i = 0; meme && i < actions.size(); ++i) meme = actions[i]->data().toInt() == t.items[size_t(i)].id;
    if (!meme) {
        barre->clear();
        menu_h menu = fen_si(b->f) ? fen(b->f).menu : 0;
        for (auto& it : t.items) {
            if (!it.id) {
                // Separators carry 0, the id of their item, so that the comparison above matches
                // them too.
                barre->addSeparator()->setData(0);
                continue;
            }
            char texte[128] = {};
            // The label comes from the menu entry with the same id, or is the number itself when
            // the menu has none.
            if (menu && menu_get_texte(menu, it.id, texte, sizeof texte) < 0) std::snprintf(texte, sizeof texte, "%d", it.id);
            QAction* a = barre->addAction(qs(sans_marques(texte)));
            a->setData(it.id);
            /* The strips follow one another: a button's picture is in the strip its index reaches. */
            int32_t indice = it.image;
            for (pixmap_h strip : t.images) {
                pixmap_rec* px = pix_si(strip);
                if (!px || px->h <= 0 || indice < 0) break;
                // Pictures are square, as wide as the strip is high: 160 by 16 holds 10. Index 12
                // passes over that strip and becomes picture 2 of the next.
                const int32_t nb = px->l / px->h;
                if (indice < nb) {
                    a->setIcon(QIcon(QPixmap::fromImage(image_de(*px).copy(indice * px->h, 0, px->h, px->h))));
                    break;
                }
                indice -= nb;
            }
            toolbar_h id = t.id;
            int32_t commande = it.id;
            // Captures the ids, since the toolbar may be gone when the button is pressed.
            QObject::connect(a, &QAction::triggered, [id, commande] {
                garde([&] {
                    auto x = k().toolbars.find(id);
                    if (x != k().toolbars.end()) toolbar_presser(*x->second, commande);
                });
            });
        }
        actions = barre->actions();
    }
    // Runs for kept and rebuilt buttons alike; a button is checkable just while it is checked.
    for (int i = 0; i < actions.size() && size_t(i) < t.items.size(); ++i) {
        actions[i]->setEnabled(t.items[size_t(i)].etat & TOOLBAR_ACTIF);
        actions[i]->setCheckable(t.items[size_t(i)].etat & TOOLBAR_COCHE);
        actions[i]->setChecked(t.items[size_t(i)].etat & TOOLBAR_COCHE);
    }
    barre->setVisible(t.montre);
}

/* ---- standard boxes ---- */

int qt_alerte(fenetre parent, const std::string& titre, const std::string& texte, int icone, int boutons, int defaut)
{
    pair_fen* p = pair_de(parent);
    QMessageBox b(p ? p->haut : nullptr);
    b.setWindowTitle(qs(titre));
    b.setText(qs(texte));
    switch (icone) {
    case ALERTE_INFO: b.setIcon(QMessageBox::Information); break;
    case ALERTE_QUESTION: b.setIcon(QMessageBox::Question); break;
    case ALERTE_ATTENTION: b.setIcon(QMessageBox::Warning); break;
    case ALERTE_ERREUR: b.setIcon(QMessageBox::Critical); break;
    default: break;
    }
    std::map<QAbstractButton*, int> reponses;
    // Adds a button and ties it to its answer. Escape gives Cancel where there is one, No in a
    // Yes/No box and OK when it stands alone.
    auto ajouter = [&](QMessageBox::StandardButton s, int r) {
        QAbstractButton* x = b.addButton(s);
        reponses[x] = r;
        if (r == defaut) b.setDefaultButton(static_cast<QPushButton*>(x));
        if (r == REP_ANNULER || (boutons == BOUTONS_OK && r == REP_OK) || (boutons == BOUTONS_OUI_NON && r == REP_NON))
            b.setEscapeButton(x);
    };
    switch (boutons) {
    case BOUTONS_OK_ANNULER: ajouter(QMessageBox::Ok, REP_OK), ajouter(QMessageBox::Cancel, REP_ANNULER); break;
    case BOUTONS_OUI_NON: ajouter(QMessageBox::Yes, REP_OUI), ajouter(QMessageBox::No, REP_NON); break;
    case BOUTONS_OUI_NON_ANNULER:
        ajouter(QMessageBox::Yes, REP_OUI), ajouter(QMessageBox::No, REP_NON), ajouter(QMessageBox::Cancel, REP_ANNULER);
        break;
    default: ajouter(QMessageBox::Ok, REP_OK); break;
    }
    b.exec();
    auto it = reponses.find(b.clickedButton());
    // If no known button closed the box, the default answer is returned.
    return it == reponses.end() ? defaut : it->second;
}

bool qt_fichier(fic_choix& d)
{
    QStringList filtres;
    if (d.types)
        for (const fic_type& t : d.types->types) {
            QStringList motifs;
            // Both cases are listed because the match may be case-sensitive: "bmp;jpg" gives *.bmp
            // *.BMP *.jpg *.JPG.
            for (const QString& e : qs(t.extensions).split(';', Qt::SkipEmptyParts))
                motifs << "*." + e.toLower() << "*." + e.toUpper();
            filtres << qs(t.description) + " (" + motifs.join(' ') + ")";
        }
    QString filtre = filtres.join(";;");
    QString choisi = d.index_type >= 0 && d.index_type < filtres.size() ? filtres[d.index_type] : QString();
    // The parent field carries a window number in the shape of a pointer.
    pair_fen* p = pair_de(fenetre(reinterpret_cast<uintptr_t>(d.parent)));
    QWidget* parent = p ? p->haut : nullptr;
    QString r;
    switch (d.genre) {
    case FIC_CHOIX_OUVRIR: r = QFileDialog::getOpenFileName(parent, qs(d.titre), qs(d.depart), filtre, &choisi); break;
    case FIC_CHOIX_SAUVER: r = QFileDialog::getSaveFileName(parent, qs(d.titre), qs(d.depart), filtre, &choisi); break;
    case FIC_CHOIX_DOSSIER: r = QFileDialog::getExistingDirectory(parent, qs(d.titre), qs(d.depart)); break;
    }
    // An empty name means the user cancelled; d is then unchanged.
    if (r.isEmpty()) return false;
    d.chemin = r.toUtf8().toStdString();
    // The type left selected in the box goes back as an index, or -1 when none matches, as for a
    // folder.
    d.index_type = filtres.indexOf(choisi);
    return true;
}

// Mode 0 shows the page setup alone; any other mode adds the page range and the copies. Returns 1
// when accepted, 0 when cancelled.
int qt_dialogue_impression(impression_job& job, int mode)
{
    contexte_module* ctx = nullptr;
    auto* f = static_cast<format_impression*>(mm_ptr(ctx, job.format));
    QDialog d;
    d.setWindowTitle(mode == 0 ? "Page Setup" : "Print");
    auto* forme = new QFormLayout(&d);
    // The fields are made without a parent; the layout hands them to the dialog, which destroys
    // them with itself.
    auto* papier = new QComboBox;
    struct taille {
        const char* nom;
        // Hundredths of a millimetre, always upright: Letter is 8.5 inches, or 21590, wide.
        // Landscape is kept as a separate flag.
        int32_t l, h;
    } tailles[] = {{"Letter", 21590, 27940}, {"A4", 21000, 29700}, {"Legal", 21590, 35560}, {"A3", 29700, 42000}};
    for (auto& t : tailles) papier->addItem(t.nom);
    // A size that is not in the table leaves the first entry, Letter, selected.
    for (int i = 0; i < 4; ++i)
        if (tailles[i].l == f->papier_l && tailles[i].h == f->papier_h) papier->setCurrentIndex(i);
    auto* paysage = new QCheckBox("Landscape");
    paysage->setChecked(f->paysage);
    auto* fichier = new QLineEdit(QString::fromUtf8(f->fichier));
    auto* parcourir = new QPushButton("...");
    QObject::connect(parcourir, &QPushButton::clicked, [&] {
        /* As every chooser: a bare name starts in the user's working directory. */
        QString depart = fichier->text();
        const std::string dossier = fic_get_working_dir(ctx);
        // "plan.pdf" with the folder "/home/docs" starts at "/home/docs/plan.pdf"; a name that
        // begins with a slash is taken as it stands.
        if (!depart.startsWith('/') && !dossier.empty() && fic_valid_working_dir(ctx, dossier.c_str()))
            depart = QString::fromStdString(dossier) + (depart.isEmpty() ? QString() : "/" + depart);
        QString r = QFileDialog::getSaveFileName(&d, "PDF", depart, "PDF (*.pdf)");
        if (!r.isEmpty()) fichier->setText(r);
    });
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(fichier);
    ligne->addWidget(parcourir);
    forme->addRow("Paper", papier);
    forme->addRow("", paysage);
    forme->addRow("File", ligne);
    // Null in page setup, so every use below is under the same test of the mode.
    QSpinBox *de = nullptr, *a = nullptr, *copies = nullptr;
    if (mode != 0) {
        de = new QSpinBox;
        a = new QSpinBox;
        copies = new QSpinBox;
        de->setRange(1, 9999);
        a->setRange(1, 9999);
        copies->setRange(1, 99);
        de->setValue(std::max(1, job.premiere));
        a->setValue(std::clamp(job.derniere, 1, 9999));
        copies->setValue(std::max(1, job.copies));
        forme->addRow("From page", de);
        forme->addRow("To page", a);
        forme->addRow("Copies", copies);
    }
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    forme->addRow(boutons);
    // Nothing has been written to the job or its format so far, so cancelling leaves both
    // unchanged.
    if (d.exec() != QDialog::Accepted) return 0;
    const taille& t = tailles[std::max(0, papier->currentIndex())];
    f->papier_l = t.l;
    f->papier_h = t.h;
    f->paysage = paysage->isChecked() ? 1 : 0;
    // A path too long for the field is cut, and still ends with a zero byte.
    std::snprintf(f->fichier, sizeof f->fichier, "%s", fichier->text().toUtf8().constData());
    if (mode != 0) {
        job.premiere = de->value();
        // A range typed backwards shrinks to its first page: from 5 to 3 prints page 5.
        job.derniere = std::max(de->value(), a->value());
        job.copies = copies->value();
    }
    return 1;
}

int qt_couleur(fenetre parent, couleur& c)
{
    pair_fen* p = pair_de(parent);
    QColor q = QColorDialog::getColor(QColor(int(c.r), int(c.g), int(c.b)), p ? p->haut : nullptr);
    // An invalid colour is how Qt reports Cancel; c is left alone.
    if (!q.isValid()) return 0;
    c = {uint32_t(q.red()), uint32_t(q.green()), uint32_t(q.blue())};
    return 1;
}

int qt_fonte(fenetre parent, fonte& f)
{
    pair_fen* p = pair_de(parent);
    QFont initial(QString::fromUtf8(f.nom), f.taille > 0 ? f.taille : 10);
    initial.setBold(f.style & FONTE_GRAS);
    initial.setItalic(f.style & FONTE_ITALIQUE);
    bool ok = false;
    QFont q = QFontDialog::getFont(&ok, initial, p ? p->haut : nullptr);
    if (!ok) return 0;
    uint32_t style = (q.bold() ? FONTE_GRAS : 0u) | (q.italic() ? FONTE_ITALIQUE : 0u) |
                     (q.underline() ? FONTE_SOULIGNE : 0u) | (q.strikeOut() ? FONTE_BARRE : 0u);
    // The font box knows nothing of colour, so the old one is put back after fonte_set.
    couleur c = f.coul;
    // Qt gives -1 for a font sized in pixels; 10 points are used then.
    fonte_set(&f, q.family().toUtf8().constData(), q.pointSize() > 0 ? q.pointSize() : 10, style);
    f.coul = c;
    return 1;
}

}  // namespace gui::qt
