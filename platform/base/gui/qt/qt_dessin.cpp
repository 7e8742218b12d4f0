/*
** platform/base/gui/qt/qt_dessin.cpp  --  primitives on QPainter, font metrics, PDF printing, the clipboard
**
** Shapes are drawn aliased and boxes are filled on whole pixels, so that a
** frame {x1, y1, x2, y2} covers exactly the pixels the display-less
** rasteriser gives it and a grabbed window can be checked pixel by pixel.
** Pages are written with QPdfWriter at 600 dots an inch, margins zero: the
** port places the drawing inside the margins itself.
**
** Interface (qt_int.h):  dessiner_primitive, image_de, surface_image,
**                        qt_metriques, qt_largeur, qt_impression_*,
**                        qt_presse_papiers_*
*/
#include "platform/base/gui/qt/qt_int.h"
#include "platform/base/endian.h"
#include "platform/base/gui/port.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <cmath>
#include <cstdio>

namespace gui::qt {

namespace {

// Each component keeps its low byte, so 255 stays 255 and 256 wraps to 0.
QColor qc(const couleur& c) { return QColor(int(c.r & 255), int(c.g & 255), int(c.b & 255)); }

// Halves go up, towards plus infinity: 2.5 gives 3 and -2.5 gives -2, so shifting a box by whole
// pixels never changes its size.
int px(double v) { return int(std::floor(v + 0.5)); }

// The two corners may come in either order. Each edge is rounded on its own, so boxes that share
// an edge still meet: x from 10.4 to 20.6 gives left 10, width 11, which fills columns 10 to 20.
QRect boite_px(const primitive& p)
{
    int x1 = px(std::min(p.pts[0].x, p.pts[1].x)), x2 = px(std::max(p.pts[0].x, p.pts[1].x));
    int y1 = px(std::min(p.pts[0].y, p.pts[1].y)), y2 = px(std::max(p.pts[0].y, p.pts[1].y));
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

// Same ordering of the corners, without the rounding, for curves and scaled pictures.
QRectF boite_f(const primitive& p)
{
    double x1 = std::min(p.pts[0].x, p.pts[1].x), x2 = std::max(p.pts[0].x, p.pts[1].x);
    double y1 = std::min(p.pts[0].y, p.pts[1].y), y2 = std::max(p.pts[0].y, p.pts[1].y);
    return QRectF(x1, y1, x2 - x1, y2 - y1);
}

QPen stylo(const primitive& p)
{
    QPen s(qc(p.trait));
    // At least one unit wide: Qt takes width 0 as a cosmetic pen, which ignores the painter's
    // scale.
    s.setWidthF(std::max(1.0, p.epaisseur));
    // Flat caps stop the ink at the end points, and mitred joins keep corners square.
    s.setCapStyle(Qt::FlatCap);
    s.setJoinStyle(Qt::MiterJoin);
    switch (p.type_trait) {
    case TRAIT_TIRETS: s.setStyle(Qt::DashLine); break;
    case TRAIT_POINTS: s.setStyle(Qt::DotLine); break;
    case TRAIT_TIRET_POINT: s.setStyle(Qt::DashDotLine); break;
    default: break;
    }
    return s;
}

QFont police(const primitive& p)
{
    QFont f(QString::fromUtf8(p.police.nom));
    // Qt refuses a pixel size of zero or less, so tiny text is held at 1.
    f.setPixelSize(std::max(1, px(p.taille_px)));
    f.setBold(p.police.style & FONTE_GRAS);
    f.setItalic(p.police.style & FONTE_ITALIQUE);
    f.setUnderline(p.police.style & FONTE_SOULIGNE);
    f.setStrikeOut(p.police.style & FONTE_BARRE);
    return f;
}

QPolygonF polygone(const primitive& p)
{
    QPolygonF q;
    for (auto& pt : p.pts) q << QPointF(pt.x, pt.y);
    return q;
}

}  // namespace

// The rows are copied, so the image owns its pixels and may outlive the record it came from.
QImage image_de(const pixmap_rec& x)
{
    QImage im(x.l, x.h, QImage::Format_RGBA8888);
    for (int y = 0; y < x.h; ++y)
        std::memcpy(im.scanLine(y), &x.rgba[size_t(y) * size_t(x.l) * 4], size_t(x.l) * 4);
    return im;
}

void dessiner_primitive(QPainter& q, const primitive& p)
{
    // The clip, mode, pen and brush set below last for one primitive; without the save and restore
    // they would leak into the next one on a painter that serves a whole page.
    q.save();
    q.setRenderHint(QPainter::Antialiasing, false);
    if (p.a_clip) {
        // The clip corners may also come in either order. The aligned rectangle grows outwards:
        // 10.2 to 20.7 clips to 10 to 21.
        QRectF c(QPointF(std::min(p.clip1.x, p.clip2.x), std::min(p.clip1.y, p.clip2.y)),
                 QPointF(std::max(p.clip1.x, p.clip2.x), std::max(p.clip1.y, p.clip2.y)));
        q.setClipRect(c.toAlignedRect());
    }
    // Under XOR, the same shape drawn a second time brings back the pixels it covered.
    if (p.mode == MODE_XOR) q.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    switch (p.genre) {
    case PRIM_LIGNE:
    case PRIM_POLYLIGNE:
        q.setPen(stylo(p));
        q.drawPolyline(polygone(p));
        break;
    case PRIM_POLYGONE:
        // A filled polygon gets no outline, and an outlined one no fill.
        if (p.plein) {
            q.setPen(Qt::NoPen);
            q.setBrush(qc(p.fond));
        } else {
            q.setPen(stylo(p));
            q.setBrush(Qt::NoBrush);
        }
        q.drawPolygon(polygone(p));
        break;
    case PRIM_RECT: {
        QRect r = boite_px(p);
        if (p.plein) {
            q.fillRect(r, qc(p.fond));
        } else if (p.type_trait == TRAIT_PLEIN) {
            /* The frame is the box's outer ring, whole pixels. */
            int e = std::max(1, px(p.epaisseur));
            QColor c = qc(p.trait);
            // The sides start below the top band and stop above the bottom one, so no corner is
            // painted twice, which under XOR would cancel it. A 10 by 6 box with e = 1 gets two
            // rows of 10 and two sides of 4.
            q.fillRect(QRect(r.x(), r.y(), r.width(), e), c);
            q.fillRect(QRect(r.x(), r.y() + r.height() - e, r.width(), e), c);
            q.fillRect(QRect(r.x(), r.y() + e, e, r.height() - 2 * e), c);
            q.fillRect(QRect(r.x() + r.width() - e, r.y() + e, e, r.height() - 2 * e), c);
        } else {
            double e = std::max(1.0, p.epaisseur);
            q.setPen(stylo(p));
            // A pen straddles its path, so the path moves in by half the thickness: with e = 2, a
            // box from 0 to 10 is traced from 1 to 9 and its ink stays within 0 to 10.
            q.drawRect(QRectF(r).adjusted(e / 2, e / 2, -e / 2, -e / 2));
        }
        break;
    }
    case PRIM_RECT_ARRONDI:
    case PRIM_ELLIPSE:
    case PRIM_ARC:
    case PRIM_SECTEUR: {
        QRectF r = boite_f(p);
        if (p.plein) {
            q.setPen(Qt::NoPen);
            q.setBrush(qc(p.fond));
        } else {
            double e = std::max(1.0, p.epaisseur);
            // Same inset as the dashed frame, so that a thick outline stays inside the box.
            r.adjust(e / 2, e / 2, -e / 2, -e / 2);
            q.setPen(stylo(p));
            q.setBrush(Qt::NoBrush);
        }
        // Qt counts angles in sixteenths of a degree: 90 becomes 1440. The first is the start, the
        // second the span from it, not the end angle.
        if (p.genre == PRIM_RECT_ARRONDI) q.drawRoundedRect(r, p.rx, p.ry);
        else if (p.genre == PRIM_ELLIPSE) q.drawEllipse(r);
        else if (p.genre == PRIM_ARC) q.drawArc(r, int(p.a0 * 16), int(p.a1 * 16));
        else q.drawPie(r, int(p.a0 * 16), int(p.a1 * 16));
        break;
    }
    case PRIM_TEXTE:
        q.setPen(qc(p.trait));
        q.setFont(police(p));
        // The point is the left end of the baseline, not the top corner of the text.
        q.drawText(QPointF(p.pts[0].x, p.pts[0].y), QString::fromUtf8(p.texte.c_str()));
        break;
    case PRIM_IMAGE:
        // An image handle that no longer resolves draws nothing; otherwise the picture is
        // stretched to the box.
        if (pixmap_rec* x = pix_si(p.image)) q.drawImage(boite_f(p), image_de(*x));
        break;
    case PRIM_INVERSER:
        // This mode inverts what is there and ignores the source, so the black below has no effect
        // on the result. It replaces an XOR mode set above.
        q.setCompositionMode(QPainter::RasterOp_NotDestination);
        q.fillRect(boite_px(p), Qt::black);
        break;
    default:
        break;
    }
    q.restore();
}

void surface_image::dessiner(const primitive& p)
{
    if (image.isNull()) return;
    // One painter for each primitive, ended before returning, leaves the image free to be read or
    // filled between calls.
    QPainter q(&image);
    dessiner_primitive(q, p);
    q.end();
    // This only schedules a repaint, so a burst of primitives ends in few paint events.
    if (cible_) cible_->update();
}

// Neither clearing function asks for a repaint: the widget shows the white once something else
// updates it.
void surface_image::effacer()
{
    if (!image.isNull()) image.fill(Qt::white);
}

void surface_image::effacer_dans(const rect& z)
{
    // An empty or inverted zone clears nothing; x2 and y2 are outside the zone.
    if (image.isNull() || z.x2 <= z.x1 || z.y2 <= z.y1) return;
    QPainter q(&image);
    q.fillRect(QRect(z.x1, z.y1, z.x2 - z.x1, z.y2 - z.y1), Qt::white);
}

/* ---- metrics: measured at a reference size and scaled, so that a text
** measures the same at every zoom ---- */

void qt_metriques(const fonte& f, double& ascent, double& descent, double& interligne)
{
    QFont q(QString::fromUtf8(f.nom));
    q.setPixelSize(100);
    q.setBold(f.style & FONTE_GRAS);
    q.setItalic(f.style & FONTE_ITALIQUE);
    QFontMetricsF m(q);
    // Points to hundredths of a millimetre: 12 points give 423.3, so an ascent of 90 at the 100
    // pixel reference becomes 381. A size of zero or less counts as 10 points.
    double em = (f.taille > 0 ? f.taille : 10) * 2540.0 / 72.0;
    ascent = m.ascent() * em / 100;
    descent = m.descent() * em / 100;
    // This is the extra gap between two lines, not the distance from baseline to baseline.
    interligne = m.leading() * em / 100;
}

double qt_largeur(const fonte& f, const std::string& t)
{
    QFont q(QString::fromUtf8(f.nom));
    q.setPixelSize(100);
    q.setBold(f.style & FONTE_GRAS);
    q.setItalic(f.style & FONTE_ITALIQUE);
    QFontMetricsF m(q);
    // Must stay the same conversion as in qt_metriques, or widths and heights would no longer
    // agree.
    double em = (f.taille > 0 ? f.taille : 10) * 2540.0 / 72.0;
    return m.horizontalAdvance(QString::fromUtf8(t.c_str())) * em / 100;
}

/* ---- printing ---- */

namespace {

// Borrows the job's painter, so it must not outlive it.
class surface_page : public surface {
public:
    explicit surface_page(QPainter* q) : q_(q) {}
    void dessiner(const primitive& p) override { dessiner_primitive(*q_, p); }
private:
    QPainter* q_;
};

// The order of the members matters: they are destroyed from last to first, so the page goes before
// its painter, the painter before its writer and the writer before the buffer it writes to.
struct travail_pdf {
    std::string fichier;
    QBuffer tampon;
    std::unique_ptr<QPdfWriter> ecrivain;
    std::unique_ptr<QPainter> peintre;
    std::unique_ptr<surface_page> page;
    int pages = 0;
};

}  // namespace

// Returns the job as an opaque pointer that the caller owns until qt_impression_fermer takes it
// back, cancelled or not.
void* qt_impression_ouvrir(const std::string& fichier, const std::string& titre, int32_t l, int32_t h, double& dpi)
{
    auto t = std::make_unique<travail_pdf>();
    /* Made in memory, then put in place by the safe replace: a job that fails
    ** or is cancelled leaves the old file as it was. */
    t->fichier = fichier;
    t->tampon.open(QIODevice::WriteOnly);
    t->ecrivain = std::make_unique<QPdfWriter>(&t->tampon);
    t->ecrivain->setResolution(600);
    t->ecrivain->setTitle(QString::fromUtf8(titre.c_str()));
    // l and h are in hundredths of a millimetre: 21000 by 29700 makes a page of 210 by 297 mm.
    t->ecrivain->setPageSize(QPageSize(QSizeF(l / 100.0, h / 100.0), QPageSize::Millimeter));
    t->ecrivain->setPageMargins(QMarginsF(0, 0, 0, 0));
    dpi = 600;
    return t.release();
}

// Starting the painter opens the first page by itself, so newPage is called from the second on;
// calling it at once would leave a blank sheet in front.
surface* qt_impression_page(void* job, int32_t)
{
    auto* t = static_cast<travail_pdf*>(job);
    if (!t->peintre) {
        t->peintre = std::make_unique<QPainter>();
        if (!t->peintre->begin(t->ecrivain.get())) return nullptr;
    } else {
        t->ecrivain->newPage();
    }
    ++t->pages;
    // This destroys the surface handed out for the page before, so the caller must drop that
    // pointer and never delete it.
    t->page = std::make_unique<surface_page>(t->peintre.get());
    return t->page.get();
}

// Nothing to do here: a page is finished by the next newPage or by the end of the painter.
void qt_impression_fin_page(void*) {}

// Returns 0 when done, cancelled or without pages, and 1 when the document could not be made or
// written.
int qt_impression_fermer(void* job, bool annuler)
{
    std::unique_ptr<travail_pdf> t(static_cast<travail_pdf*>(job));
    bool ok = true;
    // Ending the painter writes the tail of the document into the buffer, so it must come before
    // the buffer is read.
    if (t->peintre && t->peintre->isActive()) ok = t->peintre->end();
    t->peintre.reset();
    t->ecrivain.reset();
    if (annuler || t->pages == 0) return 0;
    const QByteArray& octets = t->tampon.data();
    if (!ok || octets.isEmpty()) return 1;
    return fichier_ecrire_par_echange(t->fichier, octets.constData(), size_t(octets.size())) ? 0 : 1;
}

/* ---- clipboard ---- */

namespace {
// The packed bytes travel under a type of their own, so that reading them back gives exactly what
// was set; the standard image beside them is for other programs.
const char* const TYPE_IMAGE = "application/x-qor-image";

/* Every format of one Copy goes into one clipboard item: the toolkit's
** clipboard holds a single item, so each format joins the ones already set
** since the clipboard was emptied. */
QMimeData* item_complete()
{
    auto* m = new QMimeData;
    const QMimeData* actuel = QGuiApplication::clipboard()->mimeData();
    if (actuel && actuel->hasFormat(TYPE_IMAGE)) {
        // Copied by value, because setting the new item on the clipboard destroys the one read
        // here.
        for (const QString& f : actuel->formats()) m->setData(f, actuel->data(f));
        if (actuel->hasImage()) m->setImageData(actuel->imageData());
    } else if (actuel && actuel->hasText()) {
        m->setText(actuel->text());
    }
    return m;
}

/* The packed picture rendered as an image for other programs (empty when not one). */
QImage image_de(const std::vector<uint8_t>& o)
{
    // The length is checked first because the sizes are read at offsets 16 and 20. It must then
    // match exactly: 2 by 3 pixels need the header plus 24 bytes.
    if (o.size() < PICT_ENTETE) return {};
    const uint32_t l = lire_be32(&o[16]), h = lire_be32(&o[20]);
    if (l == 0 || h == 0 || l > PICT_PIXELS_MAX || h > PICT_PIXELS_MAX || o.size() != PICT_ENTETE + size_t(l) * h * 4)
        return {};
    QImage im(o.data() + PICT_ENTETE, int(l), int(h), int(l * 4), QImage::Format_RGBA8888);
    // The image above merely points into the caller's bytes; the copy gives it its own.
    return im.copy();
}
}  // namespace

void qt_presse_papiers_vider()
{
    // Call this before the first format of a Copy, or qt_presse_papiers_set joins the new format
    // to what was there.
    QGuiApplication::clipboard()->clear();
}

void qt_presse_papiers_set(int format, const std::vector<uint8_t>& o)
{
    QMimeData* m = item_complete();
    if (format == PP_TEXTE) {
        m->setText(QString::fromUtf8(reinterpret_cast<const char*>(o.data()), int(o.size())));
    } else if (format == PP_IMAGE) {
        m->setData(TYPE_IMAGE, QByteArray(reinterpret_cast<const char*>(o.data()), int(o.size())));
        // Bytes that are not a well-formed picture are still stored under our type, but no
        // standard image goes with them.
        const QImage im = image_de(o);
        if (!im.isNull()) m->setImageData(im);
    }
    // The clipboard takes ownership of the item.
    QGuiApplication::clipboard()->setMimeData(m);
}

// When this returns false, o is left as it was.
bool qt_presse_papiers_get(int format, std::vector<uint8_t>& o)
{
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    if (!m) return false;
    if (format == PP_IMAGE) {
        if (!m->hasFormat(TYPE_IMAGE)) return false;
        /* Read no more than a picture value may hold: the bytes may be anyone's. */
        const QByteArray b = m->data(TYPE_IMAGE);
        if (b.size() > qsizetype(PICT_TAILLE_MAX)) return false;
        o.assign(b.begin(), b.end());
        return true;
    }
    if (format == PP_TEXTE && m->hasText()) {
        QByteArray b = m->text().toUtf8();
        o.assign(b.begin(), b.end());
        return true;
    }
    return false;
}

}  // namespace gui::qt
