// DrawPartPhoto, DrawPartScheme, DrawModelPhoto: the demo's pictures, each kind of part drawn
// with QPainter from gradients and outlines of our own.
#include "mkcatalog/DemoPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>

namespace {

// Paints three kinds of picture into QImages: a product photo of a part, its dimensioned scheme,
// and a side view of a car above its name. The photo passes through DrawObject, which picks a
// drawing routine by kind and hands it a rectangle of 420 by 300 pixels. Shapes go on back to
// front, so the order of calls is the order of layers, and moving one can hide another. The scheme
// has plainer outlines of its own, with labels taken from the picture's dimensions. What the
// helpers share is the painter, and they leave its pen, brush and font changed.
constexpr int PhotoSize = 480;
constexpr int SchemeWidth = 480;
constexpr int SchemeHeight = 360;
const QColor Ink(0x1F, 0x2A, 0x44);

// The size is in pixels, not points, so the text keeps its proportion to the fixed boxes whatever
// resolution the image reports. Qt substitutes another family when this one is not installed, and
// widths may then differ.
QFont Font(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Brushed steel across a shape, lit from above.
QLinearGradient Steel(const QRectF &r, bool vertical = true)
{
    // The gradient lies in painter coordinates, so r has to be where the shape is drawn. Its
    // second point sets the direction: bottomLeft changes the shade down the shape, topRight
    // across it. Beyond r the end colours continue.
    QLinearGradient g(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0.0, QColor(0x7C, 0x86, 0x8C));
    g.setColorAt(0.35, QColor(0xEE, 0xF2, 0xF4));
    g.setColorAt(0.6, QColor(0xA9, 0xB2, 0xB7));
    g.setColorAt(1.0, QColor(0x55, 0x5E, 0x63));
    return g;
}

// Works as Steel does but runs downwards, with a weaker highlight at 40% of the height.
QLinearGradient Rubber(const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, QColor(0x22, 0x22, 0x22));
    g.setColorAt(0.4, QColor(0x55, 0x55, 0x55));
    g.setColorAt(1.0, QColor(0x16, 0x16, 0x16));
    return g;
}

// The shades derive from the base by brightness: darker(140) divides it by 1.4, lighter(150)
// multiplies it by 1.5. One colour thus gives a lit, rounded look.
QLinearGradient Tinted(const QRectF &r, const QColor &base)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, base.darker(140));
    g.setColorAt(0.35, base.lighter(150));
    g.setColorAt(1.0, base.darker(170));
    return g;
}

// Paths here keep Qt's default odd-even filling, so two nested ellipses in one path come out as a
// ring with a see-through middle; the bearing and piston rings rely on it. The thin translucent
// pen and the brush stay set afterwards, so a caller that draws lines next must set its own pen.
void FillShape(QPainter &p, const QPainterPath &path, const QBrush &brush)
{
    p.setPen(QPen(QColor(0, 0, 0, 110), 1.2));
    p.setBrush(brush);
    p.drawPath(path);
}

// A gradient or a plain colour converts to the brush. The brush is not moved to r, so a gradient
// has to be built from the same rectangle, as the callers do with Steel(r).
void Box(QPainter &p, const QRectF &r, const QBrush &brush, qreal radius = 4)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    FillShape(p, path, brush);
}

void Splines(QPainter &p, const QRectF &r, int count)
{
    p.setPen(QPen(QColor(0x40, 0x46, 0x4A, 160), 1));
    // Starting at 1 leaves out both edges, which the outline already draws, so count gives count -
    // 1 lines: 10 gives 9, and 2 gives a single line in the middle. A count of 0 or 1 draws
    // nothing and never reaches the division.
    for (int i = 1; i < count; ++i) {
        const qreal x = r.left() + r.width() * i / count;
        p.drawLine(QPointF(x, r.top() + 2), QPointF(x, r.bottom() - 2));
    }
}

// A corrugated rubber boot from a narrow end (x0, h0) to a wide end (x1, h1) around cy.
void Boot(QPainter &p, qreal x0, qreal h0, qreal x1, qreal h1, qreal cy, int folds)
{
    // Needs folds above zero and x1 to the right of x0, or the folds get no proper width.
    const qreal step = (x1 - x0) / folds;
    for (int i = 0; i < folds; ++i) {
        // Using i + 1 makes the last fold exactly h1 high, while the first is already one step
        // above h0. From 44 to 126 in 5 folds the heights are 60.4, 76.8, 93.2, 109.6 and 126.
        const qreal h = h0 + (h1 - h0) * (i + 1) / folds;
        // Two extra pixels on both sides make neighbouring folds overlap by 4, so no background
        // shows between their rounded corners.
        const QRectF r(x0 + i * step - 2, cy - h / 2, step + 4, h);
        Box(p, r, Rubber(r), step / 2.2);
    }
}

// x is the middle of the band and h the height of what it holds; the band stands out 3 pixels
// above and below. Draw it after the boot, or the folds cover it.
void Clamp(QPainter &p, qreal x, qreal h, qreal cy)
{
    const QRectF r(x - 5, cy - h / 2 - 3, 10, h + 6);
    Box(p, r, Steel(r), 2);
}

// The variation v matters just for the outer joint. Positions are mostly fixed offsets from the
// left edge, while the last piece takes what is left of the width: at 420 the outer joint's thread
// gets 420 - 405 = 15 pixels, so a narrower area soon leaves it nothing.
void DrawCvJoint(QPainter &p, const QRectF &area, EPartKind kind, quint64 v)
{
    const qreal cy = area.center().y();
    const qreal x = area.left();
    if (kind == EPartKind::Driveshaft || kind == EPartKind::DriveshaftAxle) {
        // The shaft stops 40 pixels short of both ends; the splined ends are 50 wide and drawn
        // later, so they hide its ends with 10 pixels of overlap.
        const QRectF shaft(x + 40, cy - 9, area.width() - 80, 18);
        Box(p, shaft, Steel(shaft), 6);
        if (kind == EPartKind::DriveshaftAxle) {
            const QRectF bearing(area.center().x() - 22, cy - 34, 44, 68);
            Box(p, bearing, Steel(bearing), 8);
            const QRectF left(x, cy - 16, 50, 32), right(area.right() - 50, cy - 16, 50, 32);
            Box(p, left, Steel(left), 3);
            Box(p, right, Steel(right), 3);
            Splines(p, left, 10);
            Splines(p, right, 10);
            return;
        }
        // Inner joint at the left, outer at the right, each under its boot.
        const QRectF inner(x, cy - 55, 80, 110);
        Box(p, inner, Steel(inner), 14);
        Boot(p, x + 80, 40, x + 150, 96, cy, 4);
        // The offsets add up so that the stub ends at the area's right edge: -110 + 80 for the
        // joint, then -6 + 36 for the stub, makes 0. Change one and the others must follow.
        const QRectF outer(area.right() - 110, cy - 62, 80, 124);
        Boot(p, outer.left() - 70, 36, outer.left(), 100, cy, 4);
        QPainterPath bell;
        bell.addEllipse(outer);
        // Painted after its boot, so the ellipse covers the 2 pixels by which the last fold runs
        // over its left edge.
        FillShape(p, bell, Steel(outer));
        const QRectF stub(outer.right() - 6, cy - 20, 36, 40);
        Box(p, stub, Steel(stub), 3);
        Splines(p, stub, 7);
        return;
    }
    if (kind == EPartKind::InnerCvJoint) {
        const QRectF shaft(x, cy - 13, 150, 26);
        Box(p, shaft, Steel(shaft), 5);
        Boot(p, x + 60, 44, x + 190, 120, cy, 5);
        Clamp(p, x + 62, 40, cy);
        // The housing starts where the boot ends, at x + 190, and hides the last fold's overhang.
        // The flange then overlaps the housing by 4 pixels and the stub overlaps the flange by 2,
        // which leaves no gaps between the pieces.
        const QRectF housing(x + 190, cy - 78, 130, 156);
        Box(p, housing, Steel(housing), 18);
        const QRectF flange(x + 316, cy - 30, 26, 60);
        Box(p, flange, Steel(flange), 3);
        const QRectF stub(x + 340, cy - 24, area.width() - 350, 48);
        Box(p, stub, Steel(stub), 3);
        Splines(p, stub, 12);
        return;
    }
    // Outer joint: shaft, boot with clamps, bell, splined stub with its thread.
    const QRectF shaft(x, cy - 14, 170, 28);
    Box(p, shaft, Steel(shaft), 5);
    // The boot runs to x + 210, but the bell begins at x + 190 and is painted over it, so the boot
    // seems to go inside.
    Boot(p, x + 80, 44, x + 210, 126, cy, 5);
    Clamp(p, x + 82, 40, cy);
    QRectF bell(x + 190, cy - 85, 150, 170);
    QPainterPath bellPath;
    // With radii 70 and 80 on a box of 150 by 170 just 10 pixels of each side stay straight, so
    // the bell is nearly an ellipse.
    bellPath.addRoundedRect(bell, 70, 80);
    FillShape(p, bellPath, Steel(bell));
    // Has to follow the bell: the clamp sits at x + 205, inside the bell's box, and would
    // otherwise be painted over.
    Clamp(p, x + 205, 118, cy);
    // Odd variations get the ring, so two parts of the same kind can differ in the picture.
    if (v % 2) {
        // ABS ring on the bell.
        const QRectF ring(x + 300, cy - 70, 22, 140);
        Box(p, ring, QColor(0x3A, 0x3F, 0x44), 4);
        Splines(p, ring.adjusted(2, 0, -2, 0), 2);
    }
    // Begins 6 pixels inside the bell's right edge, and the thread begins 2 inside the stub, so
    // the chain has no gaps.
    const QRectF stub(x + 334, cy - 26, 70, 52);
    Box(p, stub, Steel(stub), 3);
    Splines(p, stub, 10);
    const QRectF thread(x + 402, cy - 17, area.width() - 405, 34);
    Box(p, thread, Steel(thread), 2);
    p.setPen(QPen(QColor(0x50, 0x55, 0x5A), 1));
    // Slanted strokes 5 pixels apart suggest the thread. A thread 15 wide gets three, starting 4,
    // 9 and 14 pixels from its left edge.
    for (qreal tx = thread.left() + 4; tx < thread.right(); tx += 5)
        p.drawLine(QPointF(tx, thread.top()), QPointF(tx + 3, thread.bottom()));
}

// Any kind but OuterCvBoot gets the inner boot's shape. The outer one widens from 60 to 200, the
// inner one from 80 to 170, and the clamps repeat these heights, so change both together.
void DrawBoot(QPainter &p, const QRectF &area, EPartKind kind)
{
    const qreal cy = area.center().y();
    const bool outer = kind == EPartKind::OuterCvBoot;
    Boot(p, area.left() + 40, outer ? 60 : 80, area.right() - 40, outer ? 200 : 170, cy, 6);
    Clamp(p, area.left() + 44, outer ? 60 : 80, cy);
    Clamp(p, area.right() - 44, outer ? 200 : 170, cy);
}

// A bush seen three-quarter: the side as a band, the face as rings.
void DrawBush(QPainter &p, const QRectF &area, EPartKind kind, quint64 v)
{
    // The side band reaches depth + 10 to the left of the face, so the centre moves 40 to the
    // right to balance the whole. In the photo a beam bush has its face at x 280 and its side from
    // 120 to 280.
    const QPointF c = area.center() + QPointF(40, 0);
    const qreal r = kind == EPartKind::BeamBush ? 110 : 95;
    const qreal depth = kind == EPartKind::BeamBush ? 150 : 110;
    if (kind == EPartKind::StabiliserBush) {
        // A D-shaped rubber block with its hole and split.
        QPainterPath block;
        block.moveTo(area.left() + 60, area.bottom() - 60);
        block.lineTo(area.right() - 60, area.bottom() - 60);
        block.lineTo(area.right() - 60, area.center().y());
        // Qt counts arc angles counter-clockwise from three o'clock, so a sweep of 180 from 0 goes
        // from the right over the top to the left. arcTo joins the right edge to the arc's start
        // by a line, and closeSubpath adds the left edge.
        block.arcTo(QRectF(area.left() + 60, area.top() + 30, area.width() - 120, 220), 0, 180);
        block.closeSubpath();
        FillShape(p, block, Rubber(area));
        QPainterPath hole;
        hole.addEllipse(area.center() + QPointF(0, 20), 52, 52);
        // The hole is not cut out but painted over in a near-white close to the photo's
        // background.
        FillShape(p, hole, QColor(0xF7, 0xF8, 0xF9));
        p.setPen(QPen(QColor(0x10, 0x10, 0x10), 3));
        // The split starts 72 below the centre because the hole is centred at 20 and has a radius
        // of 52; it ends on the block's bottom edge.
        p.drawLine(area.center() + QPointF(0, 72), QPointF(area.center().x(), area.bottom() - 60));
        return;
    }
    // The band ends at the face's centre, and the ellipses drawn later cover that straight edge.
    const QRectF side(c.x() - depth - 10, c.y() - r, depth + 10, 2 * r);
    Box(p, side, Steel(side), 6);
    // Variations divisible by 3, zero among them, get the flange.
    if (v % 3 == 0) {
        // A flange at the far end.
        const QRectF flange(side.left() - 16, c.y() - r - 18, 20, 2 * r + 36);
        Box(p, flange, Steel(flange), 4);
    }
    // Four ellipses, largest first, make the face: sleeve, rubber, inner sleeve and hole. Their
    // horizontal radii are less than half the vertical ones, which gives the slanted view. The
    // gradients span the full 2r square, so the narrow ellipses show just its middle shades in the
    // sideways ones.
    QPainterPath outer;
    outer.addEllipse(c, r * 0.45, r);
    FillShape(p, outer, Steel(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), false));
    QPainterPath rubber;
    rubber.addEllipse(c, r * 0.38, r * 0.84);
    FillShape(p, rubber, Rubber(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)));
    QPainterPath inner;
    inner.addEllipse(c, r * 0.17, r * 0.38);
    FillShape(p, inner, Steel(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), false));
    QPainterPath hole;
    hole.addEllipse(c, r * 0.1, r * 0.24);
    FillShape(p, hole, QColor(0x30, 0x30, 0x30));
}

void DrawBearing(QPainter &p, const QRectF &area, EPartKind kind, quint64 v)
{
    const QPointF c = area.center();
    // Half of the shorter side less a margin of 6: an area of 420 by 300 gives 144. The other
    // sizes are fractions of r, so the bearing scales as a whole.
    const qreal r = std::min(area.width(), area.height()) / 2 - 6;
    const QRectF all(c.x() - r, c.y() - r, 2 * r, 2 * r);
    if (kind == EPartKind::HubAssembly) {
        QPainterPath flange;
        flange.addEllipse(c, r, r);
        FillShape(p, flange, Steel(all));
        // Even variations have 4 studs, odd ones 5, spread evenly round the circle.
        const int studs = 4 + int(v % 2);
        for (int i = 0; i < studs; ++i) {
            // The 0.3 radian turns the pattern a little, so no stud lies exactly on the horizontal
            // axis.
            const qreal a = 2 * M_PI * i / studs + 0.3;
            const QPointF s = c + QPointF(std::cos(a), std::sin(a)) * r * 0.68;
            QPainterPath stud;
            stud.addEllipse(s, 13, 13);
            FillShape(p, stud, QColor(0xC9, 0xA2, 0x27));
        }
        // The hub reaches 0.38 r, well inside the studs at 0.68 r, so it does not touch them. With
        // r at 144 that is about 55 against 98.
        QPainterPath hub;
        hub.addEllipse(c, r * 0.38, r * 0.38);
        FillShape(p, hub, Steel(all, false));
        QPainterPath bore;
        bore.addEllipse(c, r * 0.18, r * 0.18);
        FillShape(p, bore, QColor(0x2A, 0x2A, 0x2A));
        return;
    }
    QPainterPath outer;
    // The second ellipse cuts the middle out. The three zones meet at shared fractions: outer ring
    // 1 to 0.78, seal or balls 0.78 to 0.62, inner ring 0.62 to 0.42. A changed fraction has to
    // change in both neighbours.
    outer.addEllipse(c, r, r);
    outer.addEllipse(c, r * 0.78, r * 0.78);
    FillShape(p, outer, Steel(all));
    if (kind == EPartKind::WheelBearing) {
        QPainterPath seal;
        seal.addEllipse(c, r * 0.78, r * 0.78);
        seal.addEllipse(c, r * 0.62, r * 0.62);
        FillShape(p, seal, Rubber(all));
    } else {
        const int balls = 9;
        for (int i = 0; i < balls; ++i) {
            const qreal a = 2 * M_PI * i / balls;
            const QPointF b = c + QPointF(std::cos(a), std::sin(a)) * r * 0.70;
            // The highlight is moved 4 pixels up and to the left. The gradient's radius of 0.1 r
            // is a little larger than the ball's 0.085 r, so the far edge still gets its darkest
            // shade.
            QRadialGradient g(b - QPointF(4, 4), r * 0.1);
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, QColor(0x6A, 0x72, 0x78));
            QPainterPath ball;
            ball.addEllipse(b, r * 0.085, r * 0.085);
            FillShape(p, ball, g);
        }
    }
    // Drawn last because the balls reach from 0.615 r to 0.785 r: this ring trims their inner
    // edge, while on the outside they lie slightly over the outer ring.
    QPainterPath inner;
    inner.addEllipse(c, r * 0.62, r * 0.62);
    inner.addEllipse(c, r * 0.42, r * 0.42);
    FillShape(p, inner, Steel(all, false));
}

void DrawPiston(QPainter &p, const QRectF &area, EPartKind kind)
{
    const QPointF c = area.center();
    if (kind == EPartKind::PistonRings) {
        for (int i = 0; i < 3; ++i) {
            QPainterPath ring;
            const QPointF rc = c + QPointF(0, -70 + i * 70);
            ring.addEllipse(rc, 150, 42);
            ring.addEllipse(rc, 136, 34);
            // The third ring is dark, the others steel. Both choices are wrapped in QBrush because
            // a conditional expression needs one common type, and a colour and a gradient have
            // none.
            FillShape(p, ring, i == 2 ? QBrush(QColor(0x35, 0x35, 0x38)) : QBrush(Steel(area)));
        }
        return;
    }
    const QRectF body(c.x() - 110, c.y() - 130, 220, 260);
    QPainterPath shape;
    shape.moveTo(body.left(), body.top() + 24);
    // A quadratic curve passes halfway between its control point and the middle of its ends: with
    // the ends at +24 and the control at -16 the crown peaks 4 pixels below the body's top, still
    // inside the rectangle.
    shape.quadTo(body.center().x(), body.top() - 16, body.right(), body.top() + 24);
    // The skirt narrows by 6 pixels on both sides down to the bottom.
    shape.lineTo(body.right() - 6, body.bottom());
    shape.lineTo(body.left() + 6, body.bottom());
    shape.closeSubpath();
    FillShape(p, shape, Steel(body, false));
    p.setPen(QPen(QColor(0x3A, 0x3E, 0x42), 4));
    for (int i = 0; i < 3; ++i) {
        // The ring grooves lie 44, 64 and 84 pixels below the top, under the crown's curve, which
        // ends at 24.
        const qreal y = body.top() + 44 + i * 20;
        p.drawLine(QPointF(body.left() + 1, y), QPointF(body.right() - 1, y));
    }
    QPainterPath pin;
    pin.addEllipse(QPointF(c.x(), c.y() + 50), 34, 34);
    FillShape(p, pin, Steel(body));
    QPainterPath bore;
    bore.addEllipse(QPointF(c.x(), c.y() + 50), 20, 20);
    FillShape(p, bore, QColor(0x2C, 0x2C, 0x2C));
}

void DrawPads(QPainter &p, const QRectF &area, EPartKind kind, quint64 v)
{
    const QColor lining(0x6B, 0x55, 0x44);
    if (kind == EPartKind::BrakeShoes) {
        for (int i = 0; i < 2; ++i) {
            QPainterPath shoe;
            const QRectF outer(area.left() + 20 + i * 150, area.top() + 20, 260, 260);
            // Moves to the arc's start first; otherwise the path would begin with a line from the
            // origin.
            shoe.arcMoveTo(outer, 110);
            shoe.arcTo(outer, 110, 140);
            // The way back along a circle 34 smaller in radius: the outer arc runs from 110 to 250
            // degrees through the left side, and this one sweeps -140 from 250 back to 110. Equal
            // and opposite sweeps make the ends meet in short straight edges.
            shoe.arcTo(outer.adjusted(34, 34, -34, -34), 250, -140);
            shoe.closeSubpath();
            FillShape(p, shoe, Tinted(outer, lining));
        }
        return;
    }
    // Counts down so that the rear pad, 50 to the right and 40 lower, is painted first and the
    // front one covers it.
    for (int i = 1; i >= 0; --i) {
        const QRectF plate(area.left() + 30 + i * 50, area.top() + 40 + i * 40, 280, 170);
        QPainterPath backing;
        backing.moveTo(plate.left(), plate.top() + 30);
        backing.quadTo(plate.center().x(), plate.top() - 20, plate.right(), plate.top() + 30);
        backing.lineTo(plate.right() - 20, plate.bottom());
        backing.quadTo(plate.center().x(), plate.bottom() - 30, plate.left() + 20, plate.bottom());
        backing.closeSubpath();
        FillShape(p, backing, Tinted(plate, QColor(0x4A, 0x50, 0x57)));
        const QRectF pad = plate.adjusted(22, 22, -22, -30);
        QPainterPath friction;
        friction.addRoundedRect(pad, 26, 26);
        FillShape(p, friction, Tinted(pad, lining));
        p.setPen(QPen(QColor(0x3A, 0x2E, 0x25), 4));
        p.drawLine(QPointF(pad.center().x(), pad.top() + 6),
                   QPointF(pad.center().x(), pad.bottom() - 6));
        // Odd variations have the lead, and just on the front pad.
        if (v % 2 && i == 0) {
            // The wear sensor's lead.
            p.setPen(QPen(QColor(0x20, 0x20, 0x20), 4));
            QPainterPath wire;
            wire.moveTo(plate.right() - 30, plate.top() + 40);
            wire.cubicTo(plate.right() + 30, plate.top(), plate.right() + 40, plate.bottom(),
                         plate.right() + 10, plate.bottom() + 40);
            // Without this the brush left by FillShape would fill the area under the open curve.
            p.setBrush(Qt::NoBrush);
            p.drawPath(wire);
        }
    }
}

// brand and vendor are used for the oil filter alone; the other kinds have fixed colours and no
// lettering.
void DrawFilter(QPainter &p, const QRectF &area, EPartKind kind, const QColor &brand,
                const QString &vendor)
{
    const QPointF c = area.center();
    if (kind == EPartKind::AirFilter || kind == EPartKind::CabinFilter) {
        const bool cabin = kind == EPartKind::CabinFilter;
        const QRectF frame(area.left() + 30, c.y() - 100, area.width() - 60, cabin ? 150 : 200);
        Box(p, frame, Rubber(frame), 8);
        const QRectF media = frame.adjusted(12, 12, -12, -12);
        Box(p, media, cabin ? QColor(0x55, 0x5B, 0x60) : QColor(0xF3, 0xE6, 0xC4), 2);
        p.setPen(QPen(cabin ? QColor(0x2E, 0x33, 0x37) : QColor(0xB9, 0xA3, 0x74), 2));
        // Pleats 10 pixels apart, starting 8 inside the media; its width sets their number.
        for (qreal x = media.left() + 8; x < media.right(); x += 10)
            p.drawLine(QPointF(x, media.top()), QPointF(x, media.bottom()));
        return;
    }
    if (kind == EPartKind::FuelFilter) {
        const QRectF can(c.x() - 130, c.y() - 55, 260, 110);
        Box(p, can, Steel(can), 40);
        // Both pipes reach 4 pixels into the can. At 24 high they fit the 30 pixels of straight
        // side that the corner radius of 40 leaves on a can 110 high.
        const QRectF left(can.left() - 50, c.y() - 12, 54, 24),
            right(can.right() - 4, c.y() - 12, 54, 24);
        Box(p, left, Steel(left), 5);
        Box(p, right, Steel(right), 5);
        return;
    }
    // Spin-on oil filter: the can in the brand's colour with a label band.
    const QRectF can(c.x() - 105, c.y() - 125, 210, 230);
    Box(p, can, Tinted(can, brand), 22);
    const QRectF band(can.left(), can.top() + 70, can.width(), 70);
    // The white is slightly translucent, so the can's shading shows through under the name. It has
    // to come after the can and before the text.
    p.fillRect(band, QColor(255, 255, 255, 210));
    p.setPen(brand.darker(130));
    p.setFont(Font(26, true));
    p.drawText(band, Qt::AlignCenter, vendor.toUpper());
    const QRectF base(can.left() - 8, can.bottom() - 6, can.width() + 16, 26);
    Box(p, base, Steel(base), 6);
    p.setPen(QPen(brand.darker(160), 2));
    // Eleven grip lines, ending 40 below the top and so clear of the label band, which starts at
    // 70.
    for (int i = 1; i < 12; ++i) {
        const qreal x = can.left() + can.width() * i / 12;
        p.drawLine(QPointF(x, can.top() + 4), QPointF(x, can.top() + 40));
    }
}

void DrawIgnition(QPainter &p, const QRectF &area, EPartKind kind)
{
    const QPointF c = area.center();
    if (kind == EPartKind::IgnitionLeads) {
        for (int i = 0; i < 4; ++i) {
            QPainterPath lead;
            const qreal y = area.top() + 50 + i * 50;
            lead.moveTo(area.left() + 40, y);
            lead.cubicTo(c.x() - 40, y + 120, c.x() + 40, y - 120, area.right() - 60, y + 20);
            // The shade goes from 100, which leaves the red unchanged, to 145 for the fourth lead,
            // so that crossing cables can be told apart.
            p.setPen(QPen(QColor(0xD3, 0x2F, 0x2F).darker(100 + i * 15), 12, Qt::SolidLine,
                          Qt::RoundCap));
            // From the second lead on, the brush would still be the rubber of the previous boot
            // and would fill the curve.
            p.setBrush(Qt::NoBrush);
            p.drawPath(lead);
            // Covers the lead's end, which lies 10 pixels inside the boot at half its height.
            const QRectF boot(area.right() - 70, y + 2, 50, 36);
            Box(p, boot, Rubber(boot), 10);
        }
        return;
    }
    if (kind == EPartKind::IgnitionCoil) {
        const QRectF block(c.x() - 120, c.y() - 80, 240, 150);
        Box(p, block, Rubber(block), 14);
        for (int i = 0; i < 4; ++i) {
            // The towers start 4 pixels above the block's lower edge to close the seam. With a
            // pitch of 55 the last one ends at 20 + 165 + 36 = 221 of the block's 240.
            const QRectF tower(block.left() + 20 + i * 55, block.bottom() - 4, 36, 60);
            Box(p, tower, Rubber(tower), 6);
        }
        const QRectF plug(block.right() - 10, block.top() + 30, 40, 50);
        Box(p, plug, QColor(0x5A, 0x5A, 0x5A), 4);
        return;
    }
    // Spark plug, standing: terminal, ribbed insulator, hex, thread, electrode.
    const qreal x = c.x();
    // The pieces stack downwards by fixed offsets from the area's top: terminal 4 to 38, insulator
    // 36 to 166, hex 166 to 218, thread 218 to 284, electrode to 300. That uses the whole height
    // of 300, so a taller piece means moving those below it.
    const QRectF terminal(x - 12, area.top() + 4, 24, 34);
    Box(p, terminal, Steel(terminal, false), 3);
    const QRectF insulator(x - 30, area.top() + 36, 60, 130);
    Box(p, insulator, QColor(0xF6, 0xF4, 0xEE), 12);
    p.setPen(QPen(QColor(0xC8, 0xC4, 0xB8), 2));
    for (int i = 0; i < 5; ++i) {
        const qreal y = insulator.top() + 14 + i * 14;
        p.drawLine(QPointF(insulator.left() + 3, y), QPointF(insulator.right() - 3, y));
    }
    const QRectF hex(x - 46, area.top() + 166, 92, 52);
    Box(p, hex, Steel(hex, false), 4);
    const QRectF thread(x - 28, area.top() + 218, 56, 66);
    Box(p, thread, Steel(thread, false), 2);
    p.setPen(QPen(QColor(0x55, 0x5A, 0x60), 2));
    for (qreal y = thread.top() + 5; y < thread.bottom(); y += 7)
        p.drawLine(QPointF(thread.left(), y), QPointF(thread.right(), y + 3));
    const QRectF electrode(x - 4, thread.bottom(), 8, 16);
    Box(p, electrode, QColor(0x8D, 0x6E, 0x63), 1);
}

void DrawObject(QPainter &p, const TPartPicture &pic, const QRectF &area)
{
    // The value is read as 0xRRGGBB; fromRgb ignores the alpha byte and gives an opaque colour.
    const QColor brand = QColor::fromRgb(QRgb(pic.vendorColour));
    // All values of EPartKind are listed and there is no default, so a compiler with switch
    // warnings on points out a new kind. Without a case of its own it would leave the photo with
    // just background, shadow and text.
    switch (pic.kind) {
    case EPartKind::OuterCvJoint:
    case EPartKind::InnerCvJoint:
    case EPartKind::Driveshaft:
    case EPartKind::DriveshaftAxle:
        DrawCvJoint(p, area, pic.kind, pic.variation);
        break;
    case EPartKind::OuterCvBoot:
    case EPartKind::InnerCvBoot:
        DrawBoot(p, area, pic.kind);
        break;
    case EPartKind::ArmBush:
    case EPartKind::StabiliserBush:
    case EPartKind::BeamBush:
        DrawBush(p, area, pic.kind, pic.variation);
        break;
    case EPartKind::WheelBearing:
    case EPartKind::BallBearing:
    case EPartKind::HubAssembly:
        DrawBearing(p, area, pic.kind, pic.variation);
        break;
    case EPartKind::Piston:
    case EPartKind::PistonRings:
        DrawPiston(p, area, pic.kind);
        break;
    case EPartKind::FrontBrakePads:
    case EPartKind::RearBrakePads:
    case EPartKind::BrakeShoes:
        DrawPads(p, area, pic.kind, pic.variation);
        break;
    case EPartKind::OilFilter:
    case EPartKind::AirFilter:
    case EPartKind::CabinFilter:
    case EPartKind::FuelFilter:
        DrawFilter(p, area, pic.kind, brand, pic.vendor);
        break;
    case EPartKind::SparkPlug:
    case EPartKind::IgnitionCoil:
    case EPartKind::IgnitionLeads:
        DrawIgnition(p, area, pic.kind);
        break;
    }
}

void Arrow(QPainter &p, QPointF tip, QPointF from)
{
    const QPointF d = tip - from;
    const qreal len = std::hypot(d.x(), d.y());
    // Equal points have no direction, and the division below would be by zero.
    if (len <= 0)
        return;
    const QPointF u = d / len;
    // n is u turned by a right angle and gives the head its width: 9 long, 7 across. For a tip at
    // (190, 130) and a line from (40, 130), the back corners are (181, 133.5) and (181, 126.5).
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << tip << tip - u * 9 + n * 3.5 << tip - u * 9 - n * 3.5;
    p.setBrush(Ink);
    p.drawPolygon(head);
}

// A dimension line between a and b with arrows and its label: above a horizontal line, beside
// a vertical one (on the left when leftLabel), clear of the centre line.
void Dimension(QPainter &p, QPointF a, QPointF b, const QString &label, bool leftLabel = false)
{
    p.setPen(QPen(Ink, 1));
    p.drawLine(a, b);
    // The tip comes first, so the two calls point outwards at opposite ends.
    Arrow(p, a, b);
    Arrow(p, b, a);
    p.setFont(Font(14, true));
    const QPointF mid = (a + b) / 2;
    // A line whose ends differ by less than a pixel in x counts as vertical; any other gets its
    // label as if horizontal, so slanted lines are not catered for.
    const bool vertical = std::abs(a.x() - b.x()) < 1;
    if (!vertical) {
        p.drawText(QRectF(mid.x() - 55, mid.y() - 22, 110, 20), Qt::AlignCenter, label);
        return;
    }
    // Both boxes are 110 wide and stand 4 or 5 pixels off the line. They end 14 above its middle,
    // where a centre line may cross.
    const QRectF box = leftLabel ? QRectF(mid.x() - 114, mid.y() - 34, 110, 20)
                                 : QRectF(mid.x() + 5, mid.y() - 34, 110, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    // Measures the text with the font set above and the same flags as the drawing below, so the
    // white backing fits the words and not the whole box.
    const QRectF text = p.boundingRect(
        box, (leftLabel ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, label);
    p.drawRect(text.adjusted(-2, 0, 2, 0));
    // The backing was drawn without a pen, which would leave the text invisible too.
    p.setPen(Ink);
    p.drawText(box, (leftLabel ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, label);
}

// Gives "name = value" for the dimension at i, so a pair of D and 52 reads "D = 52". With fewer
// dimensions the bare fallback letter appears, and the callers need not check the size. A negative
// i is not handled.
QString Label(const TPartPicture &pic, int i, const char *fallback)
{
    if (i < int(pic.dimensions.size()))
        return pic.dimensions[std::size_t(i)].first + QStringLiteral(" = ")
            + pic.dimensions[std::size_t(i)].second;
    return QLatin1String(fallback);
}

} // namespace

QImage DrawPartPhoto(const TPartPicture &pic)
{
    QImage image(PhotoSize, PhotoSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A new QImage holds undefined pixels, so this fill has to cover it all before anything else
    // is drawn.
    QLinearGradient background(0, 0, 0, PhotoSize);
    background.setColorAt(0, Qt::white);
    background.setColorAt(1, QColor(0xE9, 0xED, 0xF0));
    p.fillRect(image.rect(), background);

    // The gradient turns transparent at 190, before the ellipse's half-width of 200, so the shadow
    // has no hard edge at its sides. Its centre at 372 lies just below the object's area, which
    // ends at 364, and the object is painted over it.
    QRadialGradient shadow(QPointF(PhotoSize / 2.0, 372), 190);
    shadow.setColorAt(0, QColor(0, 0, 0, 70));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(PhotoSize / 2.0, 372), 200, 26);

    // The area leaves room for the text: brand name and bar end at 50, above its top at 64, and
    // the code starts at 392.
    DrawObject(p, pic, QRectF(30, 64, PhotoSize - 60, 300));

    const QColor brand = QColor::fromRgb(QRgb(pic.vendorColour));
    p.setPen(brand);
    p.setFont(Font(24, true));
    p.drawText(QRectF(22, 12, 300, 32), Qt::AlignLeft | Qt::AlignVCenter, pic.vendor.toUpper());
    p.fillRect(QRectF(22, 46, 60, 4), brand);
    p.setPen(QColor(0x26, 0x2B, 0x30));
    p.setFont(Font(28, true));
    p.drawText(QRectF(0, 392, PhotoSize, 40), Qt::AlignCenter, pic.code);
    p.setPen(QColor(0x6B, 0x73, 0x7A));
    p.setFont(Font(16));
    p.drawText(QRectF(0, 432, PhotoSize, 28), Qt::AlignCenter, pic.category);
    return image;
}

QImage DrawPartScheme(const TPartPicture &pic)
{
    QImage image(SchemeWidth, SchemeHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC5, 0xCD, 0xD6), 1));
    for (int x = 0; x < SchemeWidth; x += 20)
        p.drawLine(x, 0, x, SchemeHeight);
    for (int y = 0; y < SchemeHeight; y += 20)
        p.drawLine(0, y, SchemeWidth, y);

    const QPen outline(Ink, 2.2);
    const QPen axis(Ink, 1, Qt::DashDotLine);
    // The outlines must stay unfilled so that the grid shows through. Dimension leaves a brush
    // set, which is why the cases below draw their shapes first and their dimensions after.
    p.setBrush(Qt::NoBrush);
    switch (pic.kind) {
    case EPartKind::OuterCvJoint:
    case EPartKind::InnerCvJoint:
    case EPartKind::Driveshaft:
    case EPartKind::DriveshaftAxle: {
        p.setPen(outline);
        p.drawRect(QRectF(40, 150, 150, 36)); // shaft with its splines
        p.drawRoundedRect(QRectF(190, 90, 150, 156), 50, 60); // bell
        p.drawRect(QRectF(340, 142, 90, 52)); // stub
        p.setPen(axis);
        p.drawLine(20, 168, 460, 168);
        // The ends of a dimension line repeat the coordinates of the edges it measures, here the
        // shaft from 40 to 190; nothing links them, so move both together.
        Dimension(p, QPointF(40, 130), QPointF(190, 130), Label(pic, 0, "A"));
        Dimension(p, QPointF(265, 90), QPointF(265, 246), Label(pic, 1, "B"));
        // With exactly two dimensions the stub repeats the second; with fewer, index 1 is missing
        // as well and the letter C appears.
        Dimension(p, QPointF(340, 220), QPointF(430, 220),
                  Label(pic, pic.dimensions.size() > 2 ? 2 : 1, "C"));
        break;
    }
    case EPartKind::FrontBrakePads:
    case EPartKind::RearBrakePads:
    case EPartKind::BrakeShoes: {
        p.setPen(outline);
        p.drawRoundedRect(QRectF(50, 100, 270, 140), 30, 30);
        p.drawRoundedRect(QRectF(72, 120, 226, 100), 20, 20);
        // A side view next to the front view: the line at 382 divides the 34 pixels of thickness
        // into 12 and 22.
        p.drawRect(QRectF(370, 100, 34, 140));
        p.drawLine(QPointF(382, 100), QPointF(382, 240));
        Dimension(p, QPointF(50, 70), QPointF(320, 70), Label(pic, 0, "A"));
        Dimension(p, QPointF(335, 100), QPointF(335, 240), Label(pic, 1, "B"));
        Dimension(p, QPointF(370, 270), QPointF(404, 270), Label(pic, 2, "C"));
        break;
    }
    case EPartKind::Piston: {
        p.setPen(outline);
        QPainterPath piston;
        piston.moveTo(170, 90);
        piston.quadTo(250, 58, 330, 90);
        piston.lineTo(326, 300);
        piston.lineTo(174, 300);
        piston.closeSubpath();
        p.drawPath(piston);
        for (qreal y : {104.0, 118.0, 132.0})
            p.drawLine(QPointF(170, y), QPointF(330, y));
        p.drawEllipse(QPointF(250, 210), 24, 24);
        p.setPen(axis);
        p.drawLine(250, 40, 250, 320);
        Dimension(p, QPointF(170, 40), QPointF(330, 40), Label(pic, 0, "A"));
        Dimension(p, QPointF(226, 250), QPointF(274, 250), Label(pic, 1, "B"));
        // Starts at 74, the crown's highest point: ends at 90 and a control point at 58 put the
        // peak halfway, at 74. It ends at 210, the height of the pin's centre; the next one runs
        // from the same 74 to the skirt's bottom at 300.
        Dimension(p, QPointF(140, 74), QPointF(140, 210), Label(pic, 2, "C"), true);
        Dimension(p, QPointF(365, 74), QPointF(365, 300), Label(pic, 3, "D"));
        // The gap between two grooves is just 14 pixels high, so the line gets no label of its
        // own, and the text is written beside it at the same height.
        Dimension(p, QPointF(345, 104), QPointF(345, 118), QString());
        p.setFont(Font(14, true));
        p.drawText(QRectF(350, 100, 120, 20), Qt::AlignLeft | Qt::AlignVCenter, Label(pic, 4, "E"));
        break;
    }
    default: {
        // Everything round in section: outer and inner diameter, width, and a collar.
        p.setPen(outline);
        const QRectF outer(150, 70, 180, 220);
        p.drawRect(outer);
        p.drawRect(QRectF(150, 130, 180, 100));
        p.setPen(QPen(Ink, 1)); // hatching of the cut
        // The condition tests the stroke's far end, so no hatching crosses the right edge at 330:
        // the last stroke runs from 314 to 324. Two strips are hatched, above and below the bore.
        for (qreal x = 160; x + 10 <= 330; x += 14) {
            p.drawLine(QPointF(x, 72), QPointF(x + 10, 128));
            p.drawLine(QPointF(x, 232), QPointF(x + 10, 288));
        }
        p.setPen(axis);
        p.drawLine(110, 180, 370, 180);
        Dimension(p, QPointF(120, 130), QPointF(120, 230), Label(pic, 0, "A"), true);
        Dimension(p, QPointF(360, 70), QPointF(360, 290), Label(pic, 1, "B"));
        Dimension(p, QPointF(150, 320), QPointF(330, 320), Label(pic, 2, "C"));
        if (pic.dimensions.size() > 3)
            Dimension(p, QPointF(150, 42), QPointF(330, 42), Label(pic, 3, "D"));
        break;
    }
    }
    p.setPen(Ink);
    p.setFont(Font(15, true));
    p.drawText(QRectF(10, SchemeHeight - 28, SchemeWidth - 20, 22),
               Qt::AlignRight | Qt::AlignVCenter,
               pic.code + QStringLiteral("  ·  ") + pic.category);
    return image;
}

QImage DrawModelPhoto(const TModelPicture &pic)
{
    // body and windows are outlines listed clockwise from the front, with the car facing left;
    // front and rear are the wheel centres, wheel the tyre's radius. The coordinates belong to a
    // drawing about 1000 units wide that is scaled down later.
    struct TShape
    {
        std::vector<QPointF> body;
        std::vector<QPointF> windows;
        QPointF front, rear;
        qreal wheel;
        bool spare;
    };
    using enum EBodyStyle;
    // Static, so the tables are built once, on the first call. As an example of the scale, the
    // front wheel at (230, 345) lands at 230 × 0.64 = 147.2 and 345 × 0.64 + 40 = 260.8 in the
    // image.
    static const TShape sedan = {{{60, 340},
                                  {62, 290},
                                  {95, 268},
                                  {260, 250},
                                  {345, 180},
                                  {565, 172},
                                  {700, 238},
                                  {880, 248},
                                  {915, 285},
                                  {918, 340}},
                                 {{305, 245}, {362, 192}, {552, 186}, {655, 242}},
                                 {230, 345},
                                 {750, 345},
                                 62,
                                 false};
    static const TShape hatch = {{{110, 340},
                                  {112, 292},
                                  {145, 270},
                                  {300, 252},
                                  {400, 178},
                                  {680, 170},
                                  {760, 200},
                                  {785, 270},
                                  {790, 340}},
                                 {{355, 246}, {412, 190}, {670, 182}, {740, 210}, {752, 246}},
                                 {260, 345},
                                 {680, 345},
                                 60,
                                 false};
    static const TShape wagon = {{{60, 340},
                                  {62, 290},
                                  {95, 268},
                                  {260, 250},
                                  {345, 180},
                                  {770, 172},
                                  {880, 205},
                                  {900, 280},
                                  {905, 340}},
                                 {{305, 245}, {362, 192}, {760, 186}, {855, 214}, {865, 245}},
                                 {230, 345},
                                 {760, 345},
                                 62,
                                 false};
    static const TShape suv = {{{60, 330},
                                {62, 260},
                                {100, 240},
                                {250, 228},
                                {330, 150},
                                {740, 142},
                                {850, 160},
                                {885, 250},
                                {890, 330}},
                               {{300, 222}, {350, 165}, {730, 158}, {830, 175}, {850, 222}},
                               {225, 335},
                               {745, 335},
                               72,
                               false};
    // The one shape with a spare wheel at its back.
    static const TShape offroad = {{{70, 325},
                                    {72, 240},
                                    {110, 225},
                                    {270, 218},
                                    {330, 135},
                                    {820, 130},
                                    {840, 140},
                                    {850, 325}},
                                   {{300, 212}, {345, 150}, {800, 146}, {815, 212}},
                                   {230, 330},
                                   {720, 330},
                                   72,
                                   true};
    static const TShape van = {{{60, 330},
                                {62, 250},
                                {110, 225},
                                {210, 200},
                                {290, 110},
                                {900, 105},
                                {920, 120},
                                {925, 330}},
                               {{232, 200}, {300, 125}, {880, 120}, {880, 200}},
                               {230, 335},
                               {780, 335},
                               64,
                               false};
    // The outline drops from 140 to 225 behind the cab and runs nearly level to the tail, which
    // forms the load bed.
    static const TShape pickup = {{{60, 330},
                                   {62, 255},
                                   {105, 235},
                                   {250, 225},
                                   {320, 145},
                                   {520, 140},
                                   {540, 225},
                                   {930, 228},
                                   {935, 330}},
                                  {{290, 220}, {335, 158}, {505, 154}, {515, 220}},
                                  {225, 335},
                                  {775, 335},
                                  66,
                                  false};
    // The last choice takes whatever is not named, so Bus shares the van's outline, and so would a
    // new style.
    const TShape &shape = pic.style == Sedan ? sedan
        : pic.style == Hatchback             ? hatch
        : pic.style == Wagon                 ? wagon
        : pic.style == Suv                   ? suv
        : pic.style == Offroad               ? offroad
        : pic.style == Pickup                ? pickup
                                             : van;

    QImage image(640, 400, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(0xF4, 0xF7, 0xFA));
    sky.setColorAt(0.72, QColor(0xDD, 0xE4, 0xEA));
    // The close stops at 0.72 and 0.73 make a horizon at about y 290. The tyres touch the ground
    // lower, at 295 to 301 after scaling, so the cars stand in front of it.
    sky.setColorAt(0.73, QColor(0xC9, 0xCF, 0xD4));
    sky.setColorAt(1, QColor(0xB8, 0xBE, 0xC3));
    p.fillRect(image.rect(), sky);

    p.save();
    // Translation comes before scaling, so the 40 are image pixels and are not shrunk by 0.64.
    p.translate(0, 40);
    p.scale(0.64, 0.64);
    QRadialGradient shadow(QPointF(490, 405), 460);
    shadow.setColorAt(0, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(490, 405), 470, 30);

    const QColor paint = QColor::fromRgb(QRgb(pic.colour));
    QPolygonF body;
    for (const QPointF &pt : shape.body)
        body << pt;
    // The shading uses fixed heights, not the body's own box, so a tall van and a low sedan are
    // lit alike at the same height.
    QLinearGradient bodyShade(0, 100, 0, 350);
    bodyShade.setColorAt(0, paint.lighter(135));
    bodyShade.setColorAt(0.55, paint);
    bodyShade.setColorAt(1, paint.darker(160));
    p.setPen(QPen(paint.darker(200), 2));
    p.setBrush(bodyShade);
    p.drawPolygon(body);
    QPolygonF windows;
    for (const QPointF &pt : shape.windows)
        windows << pt;
    QLinearGradient glass(0, 120, 0, 250);
    glass.setColorAt(0, QColor(0xC5, 0xD3, 0xDE));
    glass.setColorAt(1, QColor(0x4E, 0x62, 0x72));
    p.setPen(QPen(QColor(0x22, 0x22, 0x22), 3));
    p.setBrush(glass);
    p.drawPolygon(windows);
    // Door line and handle, headlight and tail light.
    p.setPen(QPen(paint.darker(190), 2));
    // Midway between the axles, 490 for the sedan. The line goes over the windows, so it has to
    // follow them.
    const qreal doorX = (shape.front.x() + shape.rear.x()) / 2;
    p.drawLine(QPointF(doorX, windows.boundingRect().top()), QPointF(doorX, 330));
    p.setBrush(QColor(0xFF, 0xF3, 0xC4));
    // The lights hang on the outline's bounding box, front at the left and tail at the right, and
    // so fit all the shapes without coordinates of their own.
    p.drawEllipse(QPointF(body.boundingRect().left() + 30, 280), 22, 12);
    p.setBrush(QColor(0xC6, 0x28, 0x28));
    p.drawRect(QRectF(body.boundingRect().right() - 16, 262, 12, 30));
    // Painted after the body, so the tyres cover its lower edge; the outlines have no wheel
    // arches. Rim and hub are fractions of the tyre: 62 gives about 36 and 9.
    for (const QPointF &axle : {shape.front, shape.rear}) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1A, 0x1A, 0x1A));
        p.drawEllipse(axle, shape.wheel, shape.wheel);
        QRadialGradient rim(axle - QPointF(8, 8), shape.wheel * 0.6);
        rim.setColorAt(0, QColor(0xF2, 0xF4, 0xF5));
        rim.setColorAt(1, QColor(0x7D, 0x85, 0x8B));
        p.setBrush(rim);
        p.drawEllipse(axle, shape.wheel * 0.58, shape.wheel * 0.58);
        p.setBrush(QColor(0x44, 0x48, 0x4C));
        p.drawEllipse(axle, shape.wheel * 0.14, shape.wheel * 0.14);
    }
    if (shape.spare) {
        p.setBrush(QColor(0x1A, 0x1A, 0x1A));
        // Centred 4 units behind the body's rear edge and narrow, 24 against 58, as a wheel seen
        // almost edge-on. It uses the pen switched off in the wheel loop.
        p.drawEllipse(QPointF(body.boundingRect().right() + 4, 250), 24, 58);
    }
    // Brings back the unscaled coordinates, so that the caption below is placed in image pixels
    // and its font keeps its size.
    p.restore();

    p.setPen(QColor(0x2B, 0x30, 0x35));
    p.setFont(Font(24, true));
    p.drawText(QRectF(20, 340, 600, 30), Qt::AlignLeft | Qt::AlignVCenter,
               pic.mark + QLatin1Char(' ') + pic.model);
    return image;
}
