/*
** modeller/relational/connectors/conn_boite.cpp  --  connectivity text boxes: "0,N", "[1,1]", "/1,1/"
**
** The text is built from the window's notation each time it is drawn or
** measured, so a notation change needs a layout and a repaint, never a
** rewrite of the boxes.  A text holds at most 240 characters.
**
** Interface (connecteurs.h):  zoq_obj_rg_conn, conn_texte_former, conn_boite_dessiner,
**     conn_boite_creer;  connecteurs_triggers_boites (connecteurs_int.h)
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/shell.h"
#include "modeller/relational/relationnel.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"

#include <cstring>

namespace {

constexpr size_t TEXTE_MAX = 240;

// The stored block may lack a final zero, so the length is bounded by the block's size. A missing
// or invalid handle gives an empty prefix.
std::string prefixe_de(const fen_repres* f, const fen_slot& s)
{
    if (!s.prefix || !mm_est_valide(s.prefix)) return {};
    const char* t = static_cast<const char*>(mm_ptr(f->base->ctx, s.prefix));
    return std::string(t, strnlen(t, mm_get_size(f->base->ctx, s.prefix)));
}

/* A stored prefix is a formatter text ("%0" the number, "%%" one "%").  A
** "^0" is the number too, but it never reaches the formatter as such: its
** "^N" reads a repository value and would take the number's text for one. */
std::string prefixe_former(const std::string& p, int64_t numero)
{
    std::string f = p;
    // Turned into "%0", so "^0:" with number 3 comes out as "3:". The search resumes after the two
    // characters just treated.
    for (size_t i = f.find("^0"); i != std::string::npos; i = f.find("^0", i + 2)) f[i] = '%';
    // A negative number means the marker has none; the formatter is then told there are no
    // arguments.
    const std::string n = numero >= 0 ? std::to_string(numero) : std::string();
    const void* args[1] = {n.c_str()};
    std::string sortie;
    str_fmt_ajouter(qor_ctx(), sortie, f.c_str(), args, numero >= 0 ? 1 : 0);
    return sortie;
}

/* A marker run of a font element: its prefix (with the number for "^0") in its own font. */
int marque_ajouter(libelle_runs* r, const fen_repres* f, uint32_t element, int64_t numero)
{
    // An element beyond the font table has no slot to read, so it adds nothing.
    if (element >= FEN_NB_FONTES) return 0;
    const fen_slot& s = f->fontes[element];
    std::string p = prefixe_de(f, s);
    if (!s.prefix_disp) return 0;
    // The added style is kept even when the prefix turns out empty: a marker can change the look
    // of the connectivity text without adding a character. It then returns 0 and is not counted as
    // a mark.
    r->style |= s.style_add;
    if (p.empty()) return 0;
    p = prefixe_former(p, numero);
    if (p.empty()) return 0;
    // The fonts and lengths go in pairs, and the lengths must add up to the text's size, since the
    // runs are later cut out of the text by length alone.
    r->fontes.push_back(s.police);
    r->longueurs.push_back(int32_t(p.size()));
    r->texte += p;
    return 1;
}

// With "[" and "]", 0 and N: both shown give "[0,N]", the maximum alone "[N]", and none an empty
// text without brackets. The comma appears between two values and not beside a single one.
std::string format(const char* ouvre, const char* ferme, bool montre_min, bool montre_max, const std::string& mn,
                   const std::string& mx)
{
    if (!montre_min && !montre_max) return {};
    std::string t = ouvre;
    if (montre_min) t += mn;
    if (montre_min && montre_max) t += ",";
    if (montre_max) t += mx;
    return t + ferme;
}

}  // namespace

// Builds the text of a choice or a direction as runs, each with its font: for a direction the
// marks come first, then the connectivity. Returns 1 when marks were added. `t` is cleared at the
// start, so an early return leaves an empty text.
int conn_texte_former(conn_texte* t, const fen_repres* f, int categorie, const ii* objet)
{
    *t = conn_texte{};
    bd_base* base = f->base;
    if (!objet || ii_est_nul(objet)) return 0;
    const uint32_t numero = cn::numero_concept(base, objet);
    /* Neither a choice nor a direction (a model file may name a connector or a table there): no
    ** connectivity to show, and no direction's attribute to read. */
    if (numero != TYPE_CHOIX && !dg::a_niveau(base, objet, "direction")) return 0;
    const notation n = fen_notation(f);
    const bool mn = n.mot[NOT_MIN_T] != 0, mx = n.mot[NOT_MAX_T] != 0;
    const char* comp = numero == TYPE_CHOIX ? "choix" : "direction";
    std::string tmin, tmax;
    // The bounds are not read when the notation shows neither.
    if (mn || mx) {
        tmin = cn::texte(base, objet, cn::a(comp, "conn_min"));
        tmax = cn::texte(base, objet, cn::a(comp, "conn_max"));
    }
    libelle_runs r;
    int marques = 0;
    std::string connectivite;
    if (numero != TYPE_CHOIX) {
        const fen_slot& s56 = f->fontes[56];
        const fen_slot& s57 = f->fontes[57];
        // A wholly derived direction is marked with element 57 if it is a temporary copy and 56
        // otherwise. -1 says that the mark carries no number.
        if ((s56.prefix_disp || s57.prefix_disp) && cn::vrai(base, objet, cn::a("direction", "derive_tout")))
            marques += marque_ajouter(&r, f, cn::vrai(base, objet, cn::a("direction", "copie_est_temp")) ? 57 : 56, -1);
        /* Direction numbers show beside the keys they number: only while foreign keys or copies show. */
        const bool numeros = f->vue.valeurs[20] && (f->vue.valeurs[22] || f->vue.valeurs[21]);
        if (numeros && f->fontes[55].prefix_disp && cn::vrai(base, objet, cn::a("direction", "est_enfant")))
            marques += marque_ajouter(&r, f, 55, cn::entier(base, objet, cn::a("direction", "numero")));
        // The key numbers are gathered in sets first, so that a key number met twice gives one
        // mark and the marks come out in ascending order: 3, 1, 3 gives 1 then 3.
        numeros_ensemble ident{}, autres{};
        numeros_vider(&ident);
        numeros_vider(&autres);
        for (const ii& lien : cn::membres(base, objet, cn::a("direction", "les_comb_dir"))) {
            ii k{};
            if (!cn::lien(base, &lien, cn::a("comb_dir", "le_combinaison"), &k)) continue;
            bool nul = false;
            const uint32_t cat = cn::entier(base, &k, cn::a("combinaison", "categorie"), &nul);
            const uint32_t no = cn::entier(base, &k, cn::a("combinaison", "no_cle"));
            // The marks are made by going through 0 to 255, so a larger number is skipped, as is a
            // key whose category is null.
            if (nul || no > 255) continue;
            if (cat == 0) numeros_ajouter(&ident, no);
            if (cat == 3) numeros_ajouter(&autres, no);
        }
        // In the first set, number 0 has a mark of its own without a number, and the others show
        // theirs. In the second set, 0 is numbered like the rest.
        if (numeros_contient(&ident, 0)) marques += marque_ajouter(&r, f, 32, -1);
        for (uint32_t i = 1; i < 256; ++i)
            if (numeros_contient(&ident, i)) marques += marque_ajouter(&r, f, 33, i);
        for (uint32_t i = 0; i < 256; ++i)
            if (numeros_contient(&autres, i)) marques += marque_ajouter(&r, f, 34, i);
        marques += libelle_runs_collecter(&r, f, objet, 1);
        connectivite = format("", "", mn, mx, tmin, tmax);
        t->element = 4;
    } else {
        // The delimiters tell the two kinds apart: slashes for a specialization, brackets for a
        // choice. A direction has none.
        const bool spec = cn::vrai(base, objet, cn::a("choix", "est_spec"));
        connectivite = spec ? format("/", "/", mn, mx, tmin, tmax) : format("[", "]", mn, mx, tmin, tmax);
        t->element = spec ? 8 : 6;
    }
    (void)categorie;
    const fen_slot& police = f->fontes[t->element];
    // A space parts the marks from the connectivity, in the font of the last mark. It is a run of
    // length 1 so that the lengths still add up to the text.
    if (marques && !connectivite.empty()) {
        r.fontes.push_back(r.fontes.empty() ? police.police : r.fontes.back());
        r.longueurs.push_back(1);
        r.texte += " ";
    }
    if (!connectivite.empty() || r.fontes.empty()) {
        fonte fc = police.police;
        // The copy takes on the styles gathered from the markers; the window's own font must stay
        // as it is.
        fc.style |= r.style;
        r.fontes.push_back(fc);
        r.longueurs.push_back(int32_t(connectivite.size()));
        r.texte += connectivite;
    }
    if (r.texte.size() > TEXTE_MAX) r.texte.resize(TEXTE_MAX);
    t->texte = r.texte;
    int32_t deja = 0;
    for (size_t i = 0; i < r.longueurs.size(); ++i) {
        // After the cut to 240 characters the runs must be shortened to match: lengths of 200 and
        // 60 become 200 and 40, and a run that starts beyond the cut is dropped.
        const int32_t lg = std::min<int32_t>(r.longueurs[i], int32_t(r.texte.size()) - deja);
        if (lg <= 0) break;
        t->runs.emplace_back(int(i), lg);
        t->polices.push_back(r.fontes[i]);
        deja += lg;
    }
    return marques ? 1 : 0;
}

// Mode 1 measures into `r`; another mode draws in `r`. The text is that of `objet` or, when it is
// null, of the object the box is linked to. Both uses go through conn_texte_former, so the size
// measured is that of the text drawn.
void conn_boite_dessiner(const ii* boite, int categorie, const ii* objet, fen_repres* f, rect* r, port_h port,
                         int mode)
{
    bd_base* base = cn::base();
    if (!f || !r) return;
    ii o{};
    if (objet && !ii_est_nul(objet)) o = *objet;
    else if (!boite || !cn::lien(base, boite, cn::a("rg_conn", "le_choix"), &o)) {
        // With no object to read, measuring still gives a defined, empty rectangle; drawing does
        // nothing.
        if (mode == 1) *r = rect{};
        return;
    }
    if (!port) port = f->port;
    if (!port) return;
    conn_texte t;
    conn_texte_former(&t, f, categorie, &o);
    std::vector<strstyle> runs;
    int32_t debut = 0;
    // Lengths become start positions: runs of 2 and 3 characters start at 0 and 2.
    for (size_t i = 0; i < t.runs.size(); ++i) {
        strstyle s;
        s.debut = debut;
        s.lg = t.runs[i].second;
        s.police = t.polices[i];
        runs.push_back(s);
        debut += s.lg;
    }
    if (mode == 1) {
        point taille{};
        // An empty text still gets a width of 27, the same amount that is added to a measured
        // text, with no height.
        if (runs.empty() || t.texte.empty()) {
            *r = rect{0, 0, 27, 0};
            return;
        }
        g_push(port);
        g_strstyle_extent(port, t.texte.c_str(), runs.data(), int(runs.size()), &taille);
        g_pop(port);
        *r = rect{0, 0, taille.x + 27, taille.y};
        return;
    }
    if (t.texte.empty() || runs.empty()) return;
    g_push(port);
    g_set_fonte(port, &runs[0].police);
    int32_t ascent = 0, descent = 0, gap = 0;
    fonte_metriques(port, &ascent, &descent, &gap);
    // Text is drawn from its baseline, which lies below the top edge by the ascent of the first
    // run's font: with y2 = 1000 and an ascent of 180, at 820. All the runs share this baseline.
    move_abs(port, r->x1, r->y2 - ascent);
    g_strstyle_dessiner(port, t.texte.c_str(), runs.data(), int(runs.size()));
    g_pop(port);
}

// Makes the box of a choice line or of a branch line. The two belong to different components, so
// the attribute for the representation is looked up under the line's own component name.
void conn_boite_creer(ii* boite, int categorie, const ii* objet, const ii* ligne)
{
    bd_base* base = cn::base();
    const meta_comp* c = ii_to_pmcomp(base, ligne->objet);
    ii representation{}, diagramme{};
    cn::lien(base, ligne, cn::a(c->nom, "le_repres_velq"), &representation);
    // Without a diagram no box is made and `boite` is left untouched.
    if (!cn::diagramme_de(base, ligne, &diagramme)) return;
    dg::transaction(base, nullptr, [&] {
        bdut_add(base, boite, cn::c("rg_conn"));
        ii g{};
        // The rectangle starts empty; trig_boite_ajoutee sets off the layout that gives it a size.
        cn::graphique_creer(base, &representation, &diagramme, boite, TYPE_RG_CONN, rect{}, &g);
        cpt::ecrire_lien(base, boite, cn::a("rg_conn", "le_repres_velq"), &representation);
        cpt::ecrire_lien(base, boite, cn::a("rg_conn", "le_choix"), objet);
        // trig_boite_ajoutee finds the line through this link, and without it the box would keep
        // its empty rectangle.
        cpt::ecrire_lien(base, boite, cn::a("rg_conn", "le_choix_rg"), ligne);
        cpt::ecrire_entier(base, boite, cn::a("rg_conn", "categorie"), uint32_t(categorie));
    });
}

namespace {

// Places a new box by laying out the line it belongs to.
void trig_boite_ajoutee(trig_appel* t)
{
    bd_base* base = t->base;
    if (!cn::existe(base, t->occurrence)) return;
    ii ligne{};
    if (!cn::lien(base, t->occurrence, cn::a("rg_conn", "le_choix_rg"), &ligne)) return;
    const uint32_t cat = cn::entier(base, t->occurrence, cn::a("rg_conn", "categorie"));
    // Categories 3 and 4 are the boxes of choice lines. The others belong to branch lines, where
    // the category picks the end to lay out: mask 2 for category 0, 8 for 1.
    if (cat == 3 || cat == 4) ligne_choix_dessiner(&ligne, nullptr);
    else if (!branche_nouvelle(base, &ligne)) branche_connecteur_dessiner(&ligne, nullptr, cat == 0 ? 2 : cat == 1 ? 8 : 0);
}

bool est_concept(bd_base* base, const ii* occ, const char* nom)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    // An object whose component is unknown matches no name.
    return c && std::strcmp(c->nom, nom) == 0;
}

/* A link of `occ`, or the one it had before the transaction when it is gone. */
bool lien_ou_ancien(bd_base* base, const ii* occ, const char* comp, const char* nom, ii* sortie)
{
    return cn::lien(base, occ, cn::a(comp, nom), sortie) || cpt::lien_ancien(base, occ, cn::a(comp, nom), sortie);
}

/* The direction a change is about: itself, or the one a key link, a key or
** an extension names (from the log when the link is gone); none when that
** direction no longer exists. */
bool direction_de(trig_appel* t, ii* d)
{
    bd_base* base = t->base;
    const ii* o = t->occurrence;
    *d = ii{};
    if (cn::numero_concept(base, o) == TYPE_DIRECTION) {
        *d = *o;
        return cn::existe(base, d);
    }
    const char* comp = est_concept(base, o, "comb_dir")      ? "comb_dir"
                       : est_concept(base, o, "combinaison") ? "combinaison"
                       : est_concept(base, o, "pmq_dir_ext") ? "pmq_dir_ext"
                                                             : nullptr;
    if (!comp || !lien_ou_ancien(base, o, comp, "le_direction", d)) return false;
    // A direction found in the log may have been destroyed in the same transaction.
    return cn::existe(base, d);
}

// Adds a direction once, leaving out null or destroyed ones, so that a direction reached through
// several key links is laid out or repainted a single time.
void direction_ajouter(bd_base* base, std::vector<ii>* v, const ii& d)
{
    if (ii_est_nul(&d) || !cn::existe(base, &d)) return;
    for (const ii& x : *v)
        if (x.objet == d.objet) return;
    v->push_back(d);
}

/* Every direction whose texts or marks a change may alter.  A key moved to
** another direction leaves the one it left stale too, and a key's number
** shows on the directions its key links reach. */
std::vector<ii> directions_touchees(trig_appel* t)
{
    bd_base* base = t->base;
    std::vector<ii> v;
    ii d{};
    if (direction_de(t, &d)) direction_ajouter(base, &v, d);
    if (!est_concept(base, t->occurrence, "combinaison")) return v;
    ii ancienne{};
    if (cpt::lien_ancien(base, t->occurrence, cn::a("combinaison", "le_direction"), &ancienne))
        direction_ajouter(base, &v, ancienne);
    // A destroyed key has no key links left to follow; its direction, old or current, is in the
    // list by now.
    if (!cn::existe(base, t->occurrence)) return v;
    for (const ii& lien : cn::membres(base, t->occurrence, cn::a("combinaison", "les_comb_dir"))) {
        ii x{};
        if (cn::lien(base, &lien, cn::a("comb_dir", "le_direction"), &x)) direction_ajouter(base, &v, x);
    }
    return v;
}

/* Lays out again the end of `d` on every branch line of its connector;
** branch lines made in this transaction are laid out by their creation. */
void bouts_disposer(bd_base* base, const ii& d, bool sauf_nouvelles)
{
    ii connecteur{};
    if (!cn::lien(base, &d, cn::a("direction", "le_connecteur"), &connecteur)) return;
    // The same masks as in trig_boite_ajoutee: 8 for the end numbered 1, 2 for the other.
    const int masque = cn::entier(base, &d, cn::a("direction", "extremite")) == 1 ? 8 : 2;
    for (const ii& b : cn::membres(base, &connecteur, cn::a("connecteur", "les_rg_connecteur")))
        if (!sauf_nouvelles || !branche_nouvelle(base, &b)) branche_connecteur_dessiner(&b, nullptr, masque);
}

// Lays out the texts again after a change of their source. A new text can have another size, so
// the boxes' rectangles must be computed again; trig_repeindre then covers a text that changes
// within the same size, such as "0,N" to "1,N".
void trig_texte(trig_appel* t)
{
    bd_base* base = t->base;
    if (cn::numero_concept(base, t->occurrence) == TYPE_CHOIX) {
        for (const ii& s : cn::membres(base, t->occurrence, cn::a("choix", "les_rg_choix"))) {
            ii l{};
            if (cn::lien(base, &s, cn::a("rg_choix", "le_rg_lign_choix"), &l)) ligne_choix_dessiner(&l, nullptr);
        }
        return;
    }
    for (const ii& d : directions_touchees(t)) bouts_disposer(base, d, false);
}

/* A key given to another direction. */
void trig_cle_deplacee(trig_appel* t)
{
    // Branch lines created in this transaction are skipped here, unlike in trig_texte.
    for (const ii& d : directions_touchees(t)) bouts_disposer(t->base, d, true);
}

/* The boxes of a direction, and the lines where its end marks are drawn. */
void direction_repeindre(bd_base* base, const ii& d)
{
    for (const ii& b : cn::membres(base, &d, cn::a("direction", "les_rg_conn"))) {
        ii g{};
        if (cn::graphique(base, &b, &g)) cn::repeindre(base, &g);
    }
    ii connecteur{};
    if (!cn::lien(base, &d, cn::a("direction", "le_connecteur"), &connecteur)) return;
    for (const ii& b : cn::membres(base, &connecteur, cn::a("connecteur", "les_rg_connecteur"))) {
        ii g{}, diagramme{};
        // A line that has no graphic or diagram is passed over; the others are still repainted.
        if (!cn::graphique(base, &b, &g) || !cn::diagramme_de(base, &b, &diagramme)) continue;
        fen_repres* f = cn::fen_de_diagramme(base, &diagramme);
        // The marks stick out of the line's own rectangle, hence the wider area of 500. A window
        // whose notation draws no marks needs no repaint of the line.
        if (f && fen_notation(f).mot[NOT_MARQUES]) cn::repeindre(base, &g, 500);
    }
}

// Repaints the text boxes of a choice, or the boxes and marks of each direction touched. A
// direction's marks are drawn on its lines, so repainting its boxes would not be enough.
void trig_repeindre(trig_appel* t)
{
    bd_base* base = t->base;
    if (cn::numero_concept(base, t->occurrence) == TYPE_CHOIX) {
        for (const ii& b : cn::membres(base, t->occurrence, cn::a("choix", "les_rg_conn"))) {
            ii g{};
            if (cn::graphique(base, &b, &g)) cn::repeindre(base, &g);
        }
        return;
    }
    for (const ii& d : directions_touchees(t)) direction_repeindre(base, d);
}

// Gives null when the component or its attribute is not known, so a trigger can be registered on
// condition.
const meta_attr* attribut_si(const char* comp, const char* nom)
{
    contexte_module* ctx = qor_ctx();
    const meta_comp* c = bd_pmcomp_from_nom_tf(ctx, comp, bd_tool_filter(ctx));
    return c ? bd_pmattr_from_nom_tf(ctx, c, nom, bd_tool_filter(ctx)) : nullptr;
}

}  // namespace

// The attributes that feed the texts are registered twice, with trig_texte for the layout and
// trig_repeindre for the display. An attribute newly read by conn_texte_former must be added to
// the list, or a change to it leaves old texts on screen.
void connecteurs_triggers_boites()
{
    static const std::initializer_list<const char*> ATTRS = {
        "direction.conn_min", "direction.conn_max", "direction.est_enfant", "direction.numero",
        "direction.derive_tout", "direction.copie_est_temp", "combinaison.no_cle", "choix.conn_min", "choix.conn_max", "choix.est_spec"};
    cpt::trig_enregistrer(0xA081, &trig_boite_ajoutee, {"rg_conn"});
    cpt::trig_enregistrer(0xF08B, &trig_texte, {"comb_dir"}, ATTRS);
    cpt::trig_enregistrer(0xF00B, &trig_repeindre, {"comb_dir"}, ATTRS);
    cpt::trig_enregistrer(0x5688, &trig_cle_deplacee, {}, {"combinaison.le_direction"});
    cpt::trig_enregistrer(0x5608, &trig_repeindre, {}, {"combinaison.le_direction"});
    /* The extensions' relation kind exists only where their tool is loaded. */
    if (attribut_si("pmq_dir_ext", "reltype")) {
        cpt::trig_enregistrer(0xF08B, &trig_texte, {}, {"pmq_dir_ext.reltype"});
        cpt::trig_enregistrer(0xF00B, &trig_repeindre, {}, {"pmq_dir_ext.reltype"});
    }
}

// Answers the messages sent to a connectivity box. Its place comes from its line and its text from
// a choice or a direction, so it passes messages 9, 10 and 13 on to that object and handles the
// drawing, the fit and the display filter itself.
int zoq_obj_rg_conn(const ii* occ, intptr_t* message)
{
    bd_base* base = cn::base();
    switch (message[0]) {
    case 1:
    case 2:
    case 6:
        return 1;
    case MSG_DESSIN: {
        auto* m = reinterpret_cast<msg_dessin*>(message);
        // The text is drawn at full scale and left out otherwise.
        if (!occ || !m->fen || !m->fen->pleine_echelle || !m->r) return 1;
        rect r = *m->r;
        const uint32_t cat = cn::entier(base, occ, cn::a("rg_conn", "categorie"));
        g_push(m->port);
        if (m->coul_txt) g_set_fgnd_couleur(m->port, m->coul_txt);
        // The null object makes the text come from the box's own link; mode 2 draws.
        conn_boite_dessiner(occ, int(cat), nullptr, m->fen, &r, m->port, 2);
        g_pop(m->port);
        return 1;
    }
    case 9:
    case 10:
    case 13: {
        ii o{};
        if (!occ || !cn::lien(base, occ, cn::a("rg_conn", "le_choix"), &o)) return 1;
        const meta_comp* c = ii_to_pmcomp(base, o.objet);
        // The object may be a choice or a direction, so its procedure is found through its
        // component; a component without one ignores the message.
        if (c && c->pmdispatch && c->pmdispatch->proc)
            reinterpret_cast<int (*)(const ii*, intptr_t*)>(c->pmdispatch->proc)(&o, message);
        return 1;
    }
    case MSG_DEPLACER:
        return 0;
    case MSG_AJUSTER: {
        auto* m = reinterpret_cast<msg_ajuster*>(message);
        ii g{};
        rect avant{};
        if (!occ || !m->fen || !cn::graphique(base, occ, &g) || !cn::surf_lire(base, &g, &avant)) return 1;
        rect t{};
        const uint32_t cat = cn::entier(base, occ, cn::a("rg_conn", "categorie"));
        conn_boite_dessiner(occ, int(cat), nullptr, m->fen, &t, 0, 1);
        // The box is refitted around its centre: centred on x = 500 with a text now 400 wide, it
        // runs from 300 to 700.
        const rect r = cn::centre_sur(cn::centre(avant), int64_t(t.x2) - t.x1, int64_t(t.y2) - t.y1);
        dg::transaction(base, nullptr, [&] { cn::surf_ecrire(base, &g, r); });
        return 1;
    }
    // Answers 1 to hide the box and 0 to show it, the opposite of the window's settings, which say
    // what is shown.
    case MSG_FILTRE: {
        auto* m = reinterpret_cast<msg_filtre*>(message);
        if (!occ || !m->fen) return 0;
        const uint32_t cat = cn::entier(base, occ, cn::a("rg_conn", "categorie"));
        uint32_t montre = 1;
        if (cat == 0 || cat == 1) {
            ii d{};
            cn::lien(base, occ, cn::a("rg_conn", "le_choix"), &d);
            // The level is tested before est_enfant is read, since the link may name an object
            // that is not a direction. Such an object counts as not a child and follows setting
            // 19.
            const bool enfant = dg::a_niveau(base, &d, "direction") && cn::vrai(base, &d, cn::a("direction", "est_enfant"));
            montre = m->fen->vue.valeurs[enfant ? 18 : 19];
        } else if (cat == 3) {
            montre = m->fen->vue.valeurs[12];
        } else if (cat == 4) {
            montre = m->fen->vue.valeurs[11];
        }
        return montre ? 0 : 1;
    }
    default:
        // The box moves and resizes like a plain rectangle for the remaining messages, but without
        // handles, as its size comes from the text.
        return occ ? forme_msg_proc(occ, cn::a("rep_graphique", "surf"), FORME_RECT | FORME_SANS_POIGNEES, message) : 0;
    }
}
