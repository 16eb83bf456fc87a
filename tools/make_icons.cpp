// Draws the tool-bar icons, the application icon and the logo of Orvane into PNG files.
// Simple flat pictures made of basic shapes, legible at the 60-pixel size of the tool bars.
// Build and run with tools/make_icons.sh; the PNG files are kept in Ressources/Icons.

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Colours shared by the pictures: a change here shows in each icon that uses the name.
const QColor ink(40, 48, 60);
const QColor paper(250, 250, 245);
const QColor blue(45, 110, 190);
const QColor lightBlue(170, 205, 240);
const QColor green(40, 150, 80);
const QColor red(200, 50, 45);
const QColor orange(235, 150, 40);
const QColor yellow(245, 200, 70);
const QColor grey(130, 135, 145);

// Widths are in units of the 64-unit grid that save() sets up, so 2.5 becomes 5 pixels in an image
// of 128. Round caps let separate lines that share an end look like one bent stroke.
QPen pen(const QColor &c, double w) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with a folded corner and a few text lines.
void sheet(QPainter &p, const QRectF &r, const QColor &fill = paper, bool lines = true) {
    // The fold is a share of the width: 8.96 for a sheet 32 wide. The outline cuts that corner
    // off, and the two lines drawn after it make the flap.
    const double fold = r.width() * 0.28;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(ink, 2.5));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    if (lines) {
        p.setPen(pen(grey, 2));
        // Rows start 6 below the fold and stop 5 short of the bottom. For a sheet at y 6, 32 wide
        // and 40 high, they fall at 20.96, 27.96 and 34.96. The painter is left with the thin grey
        // pen, so a caller sets its own before drawing on.
        for (double y = r.top() + fold + 6; y < r.bottom() - 5; y += 7)
            p.drawLine(QPointF(r.left() + 6, y), QPointF(r.right() - 6, y));
    }
}

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c, double w) {
    p.setPen(pen(c, w));
    p.drawLine(from, to);
    // The angle of the shaft, from which the two back corners of the head are turned 0.5 radian to
    // each side. From (6, 16) to (46, 16) with width 4, the angle is 0, `len` is 10.4 and the
    // corners are near (36.9, 11) and (36.9, 21).
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    const double len = w * 2.6;
    QPolygonF head;
    head << to << QPointF(to.x() - len * std::cos(a - 0.5), to.y() - len * std::sin(a - 0.5))
         << QPointF(to.x() - len * std::cos(a + 0.5), to.y() - len * std::sin(a + 0.5));
    p.setBrush(c);
    // The head is outlined with the pen of the shaft, so the ink reaches about w / 2 beyond `to`:
    // leave that margin at the edge of a picture.
    p.drawPolygon(head);
}

void magnifier(QPainter &p, QPointF centre, double radius) {
    p.setPen(pen(ink, 5));
    p.setBrush(lightBlue);
    p.drawEllipse(centre, radius, radius);
    // 0.72 on both axes is 1.02 radius from the centre, so the handle starts on the rim. With
    // centre 26 and radius 16 it ends at 56.4, and its pen of 8 reaches about 60.4, still inside
    // 64.
    const double d = radius * 0.72;
    p.setPen(pen(ink, 8));
    p.drawLine(QPointF(centre.x() + d, centre.y() + d), QPointF(centre.x() + radius * 1.9, centre.y() + radius * 1.9));
}

void text(QPainter &p, const QRectF &r, const QString &t, const QColor &c, int pixelSize, bool bold = true) {
    QFont f("DejaVu Sans");
    // A size in pixels follows the grid and its scale, whatever resolution the image declares.
    // Where DejaVu Sans is not installed, Qt takes another font and the letters change shape.
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, t);
}

// A leveling staff: white with red blocks.
void staff(QPainter &p, const QRectF &r) {
    p.setPen(pen(ink, 2));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    // A red block is 0.7 width high and the step is 1.4 width, so red and white are equal. A staff
    // 8 wide from y 4 to 36 has blocks at 6, 17.2 and 28.4, the last ending at 34. The inset of 1
    // on each side keeps the border visible.
    for (double y = r.top() + 2; y < r.bottom() - 2; y += r.width() * 1.4)
        p.drawRect(QRectF(r.left() + 1, y, r.width() - 2, r.width() * 0.7));
}

// A level on its tripod.
void level(QPainter &p, const QRectF &r) {
    const double cx = r.center().x();
    // The legs meet at 38% of the height and are drawn first, so the parts that follow cover the
    // joint. The body spans 14% to 34%, and the small grey plate, from 34% to 39%, links it to the
    // legs.
    const double top = r.top() + r.height() * 0.38;
    p.setPen(pen(ink, r.width() * 0.05));
    p.drawLine(QPointF(cx, top), QPointF(r.left() + r.width() * 0.12, r.bottom()));
    p.drawLine(QPointF(cx, top), QPointF(cx, r.bottom()));
    p.drawLine(QPointF(cx, top), QPointF(r.right() - r.width() * 0.12, r.bottom()));
    p.setPen(pen(ink, r.width() * 0.04));
    p.setBrush(yellow);
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.14, r.width() * 0.76,
                             r.height() * 0.2),
                      r.width() * 0.05, r.width() * 0.05);
    p.setBrush(ink);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.24), r.width() * 0.06,
                  r.width() * 0.08);
    p.setBrush(grey);
    p.drawRect(QRectF(cx - r.width() * 0.15, top - r.height() * 0.04, r.width() * 0.3, r.height() * 0.05));
}

void gear(QPainter &p, QPointF c, double outer, double inner, int teeth) {
    QPainterPath path;
    // Each turn draws the flat top of a tooth (even `i`) or the floor of a gap (odd `i`). Eight
    // teeth make 16 sectors of 22.5 degrees.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = M_PI * i / teeth;
        const double a1 = M_PI * (i + 1) / teeth;
        const double r = i % 2 == 0 ? outer : inner;
        // Taking 0.08 radian off both ends of a sector makes the sides of the teeth slope, as the
        // next lineTo() bridges 0.16 radian. A sector must stay wider than that, which holds up to
        // 19 teeth.
        const QPointF p0(c.x() + r * std::cos(a0 + 0.08), c.y() + r * std::sin(a0 + 0.08));
        const QPointF p1(c.x() + r * std::cos(a1 - 0.08), c.y() + r * std::sin(a1 - 0.08));
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    // A second outline in the same path: the odd-even fill, the default of QPainterPath, leaves it
    // as a hole.
    path.addEllipse(c, inner * 0.45, inner * 0.45);
    p.setPen(pen(ink, 2.5));
    p.setBrush(grey);
    p.drawPath(path);
}

bool save(const QString &folder, const QString &name, int size, const std::function<void(QPainter &)> &draw) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; this clears them and gives the icon its transparent
    // background.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // `draw` works on a grid of 64 by 64 whatever the size of the file: the scale is 1 for 64, 2
    // for 128 and 3.125 for 200.
    p.scale(size / 64.0, size / 64.0);
    draw(p);
    // The painter must let go of the image before it is written, and its own destructor would run
    // only after the save.
    p.end();
    const QString path = folder + "/" + name;
    // An existing file is replaced, but a missing folder is not made: the save then fails and is
    // reported.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "Impossible d'écrire %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // Drawing text needs the application object, even with no window. Qt also takes its own
    // options out of the arguments here, so argv[1] below is the first one left.
    QGuiApplication app(argc, argv);
    // The default is relative to the current folder, so without an argument the tool has to start
    // from the folder that holds Ressources.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("Ressources/Icons");
    bool ok = true;
    const int S = 64;

    // `&=` does not stop at a false value: after a failure the other icons are still drawn, and
    // `ok` remembers it for the exit code.
    ok &= save(folder, "Open.png", S, [](QPainter &p) {
        p.setPen(pen(ink, 2.5));
        p.setBrush(orange);
        QPainterPath back;
        back.moveTo(6, 16);
        back.lineTo(24, 16);
        back.lineTo(29, 21);
        back.lineTo(54, 21);
        back.lineTo(54, 54);
        back.lineTo(6, 54);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(yellow);
        QPolygonF front;
        front << QPointF(6, 54) << QPointF(14, 30) << QPointF(61, 30) << QPointF(54, 54);
        p.drawPolygon(front);
        // y grows downwards, so the arrow from 26 to 5 points up, out of the folder.
        arrow(p, QPointF(40, 26), QPointF(40, 5), green, 4);
    });
    ok &= save(folder, "Save.png", S, [](QPainter &p) {
        p.setPen(pen(ink, 2.5));
        p.setBrush(blue);
        QPainterPath disk;
        disk.moveTo(8, 8);
        disk.lineTo(48, 8);
        disk.lineTo(56, 16);
        disk.lineTo(56, 56);
        disk.lineTo(8, 56);
        disk.closeSubpath();
        p.drawPath(disk);
        p.setBrush(paper);
        p.drawRect(QRectF(16, 34, 32, 22));
        p.setBrush(lightBlue);
        p.drawRect(QRectF(18, 8, 26, 16));
        p.setBrush(ink);
        p.drawRect(QRectF(34, 11, 6, 10));
        p.setPen(pen(grey, 2));
        p.drawLine(QPointF(21, 41), QPointF(43, 41));
        p.drawLine(QPointF(21, 48), QPointF(43, 48));
    });
    ok &= save(folder, "Copy.png", S, [](QPainter &p) {
        sheet(p, QRectF(8, 6, 32, 40));
        // Drawn second to lie over the first sheet; the tint keeps the two apart.
        sheet(p, QRectF(24, 18, 32, 40), QColor(225, 238, 252));
    });
    ok &= save(folder, "Cut.png", S, [](QPainter &p) {
        p.setPen(pen(grey, 5));
        p.drawLine(QPointF(18, 6), QPointF(40, 42));
        p.drawLine(QPointF(46, 6), QPointF(24, 42));
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(red, 5));
        // Each ring is 8.6 from the end of its blade for a radius of 8, so strokes 5 wide join
        // them.
        p.drawEllipse(QPointF(19, 49), 8, 8);
        p.drawEllipse(QPointF(45, 49), 8, 8);
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(32, 27), 3, 3);
    });
    ok &= save(folder, "Paste.png", S, [](QPainter &p) {
        p.setPen(pen(ink, 2.5));
        p.setBrush(QColor(180, 130, 80));
        p.drawRoundedRect(QRectF(8, 10, 40, 48), 4, 4);
        p.setBrush(grey);
        p.drawRoundedRect(QRectF(19, 5, 18, 10), 3, 3);
        sheet(p, QRectF(28, 22, 30, 38));
    });
    ok &= save(folder, "Search.png", S, [](QPainter &p) { magnifier(p, QPointF(26, 26), 16); });
    ok &= save(folder, "SearchReplace.png", S, [](QPainter &p) {
        magnifier(p, QPointF(20, 20), 12);
        text(p, QRectF(30, 30, 16, 30), "a", ink, 20);
        arrow(p, QPointF(38, 56), QPointF(52, 56), green, 3);
        text(p, QRectF(46, 30, 18, 30), "b", blue, 20);
    });
    ok &= save(folder, "Concat.png", S, [](QPainter &p) {
        sheet(p, QRectF(4, 4, 22, 28));
        sheet(p, QRectF(38, 4, 22, 28));
        arrow(p, QPointF(16, 34), QPointF(26, 44), green, 3.5);
        arrow(p, QPointF(48, 34), QPointF(38, 44), green, 3.5);
        // No text lines: on a sheet this low only one row, at 52.72, would fit.
        sheet(p, QRectF(20, 40, 24, 22), QColor(225, 238, 252), false);
    });
    ok &= save(folder, "multi.png", S, [](QPainter &p) {
        // Stacked epochs of one observation file, each with its date suffix.
        const QColor fills[] = {QColor(210, 225, 245), QColor(225, 238, 252), paper};
        // Each sheet is 8 further right and down and covers the one before. The last lies at (22,
        // 22), and the red band and the text below are placed on it: a change of step or size must
        // move them too.
        for (int i = 0; i < 3; ++i) {
            p.setPen(pen(ink, 2.5));
            p.setBrush(fills[i]);
            p.drawRect(QRectF(6 + i * 8, 6 + i * 8, 36, 40));
        }
        p.setBrush(red);
        p.drawRect(QRectF(22, 22, 36, 10));
        text(p, QRectF(22, 33, 36, 28), "_t2", ink, 15);
    });
    ok &= save(folder, "Convert.png", S, [](QPainter &p) {
        p.setPen(pen(ink, 2.5));
        p.setBrush(QColor(230, 230, 230));
        p.drawRoundedRect(QRectF(3, 8, 24, 30), 3, 3);
        text(p, QRectF(3, 8, 24, 30), "GSI", ink, 9);
        sheet(p, QRectF(37, 26, 24, 34));
        // Record to field book: the arrow bends from the record down to the book.
        p.setPen(pen(blue, 4));
        p.setBrush(Qt::NoBrush);
        // This line and the arrow share the point (15, 50), the colour and the width, which makes
        // a smooth bend. The arrow ends at 33 so that its outline stops short of the book at 37.
        p.drawLine(QPointF(15, 42), QPointF(15, 50));
        arrow(p, QPointF(15, 50), QPointF(33, 50), blue, 4);
    });
    ok &= save(folder, "Suppression_crapaud.png", S, [](QPainter &p) {
        // A turning plate ("crapaud"): a heavy triangular plate with its dome, crossed out.
        p.setPen(pen(ink, 2.5));
        p.setBrush(grey);
        QPolygonF plate;
        plate << QPointF(8, 48) << QPointF(32, 30) << QPointF(56, 48) << QPointF(32, 56);
        p.drawPolygon(plate);
        p.setBrush(QColor(90, 95, 105));
        p.drawEllipse(QPointF(32, 40), 8, 6);
        p.drawLine(QPointF(14, 50), QPointF(12, 58));
        p.drawLine(QPointF(50, 50), QPointF(52, 58));
        // The staff ends at 36, 2 below the top of the dome at 34, so it seems to stand on it. The
        // red cross comes last to lie over everything.
        staff(p, QRectF(28, 4, 8, 32));
        p.setPen(pen(red, 6));
        p.drawLine(QPointF(8, 8), QPointF(56, 56));
        p.drawLine(QPointF(56, 8), QPointF(8, 56));
    });
    ok &= save(folder, "ARCheck.png", S, [](QPainter &p) {
        // Forward and back runs that close on each other, and the check.
        arrow(p, QPointF(6, 16), QPointF(46, 16), blue, 4);
        arrow(p, QPointF(46, 30), QPointF(6, 30), orange, 4);
        p.setPen(pen(green, 7));
        p.drawLine(QPointF(24, 48), QPointF(34, 58));
        p.drawLine(QPointF(34, 58), QPointF(58, 34));
    });
    ok &= save(folder, "compare.png", S, [](QPainter &p) {
        // Observed height difference against the one of the altitudes.
        p.setPen(pen(ink, 2));
        p.setBrush(lightBlue);
        // Both bars stand on y 60 (34 + 26 and 14 + 46), so their tops show the difference.
        p.drawRect(QRectF(6, 34, 14, 26));
        p.setBrush(blue);
        p.drawRect(QRectF(44, 14, 14, 46));
        p.setPen(pen(red, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(13, 30), QPointF(13, 8));
        arrow(p, QPointF(13, 30), QPointF(13, 10), red, 2.5);
        // The literal is read as UTF-8, so this source must stay saved in that encoding.
        text(p, QRectF(20, 2, 24, 28), "Δh", red, 14);
        text(p, QRectF(20, 30, 24, 30), "?", ink, 22);
    });
    ok &= save(folder, "Config.png", S, [](QPainter &p) {
        gear(p, QPointF(32, 32), 27, 20, 8);
        p.setPen(pen(ink, 2.5));
        p.setBrush(paper);
        // Fills the hole left by gear(), whose radius is 20 * 0.45 = 9: change it together with
        // the inner radius above.
        p.drawEllipse(QPointF(32, 32), 9, 9);
    });
    ok &= save(folder, "Doc.png", S, [](QPainter &p) {
        p.setPen(pen(ink, 2.5));
        p.setBrush(green);
        p.drawRoundedRect(QRectF(10, 6, 42, 52), 3, 3);
        p.setBrush(paper);
        p.drawRect(QRectF(10, 52, 42, 6));
        p.setBrush(QColor(25, 110, 60));
        p.drawRect(QRectF(10, 6, 7, 46));
        // The rectangle starts at 17, where the darker spine ends, so the sign is centred on the
        // rest of the cover.
        text(p, QRectF(17, 8, 35, 42), "?", Qt::white, 30);
    });
    ok &= save(folder, "a_propos.png", S, [](QPainter &p) {
        p.setPen(pen(ink, 2.5));
        p.setBrush(blue);
        p.drawEllipse(QPointF(32, 32), 27, 27);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The letter is made of a disc and a bar, both centred on x 32, so it does not depend on
        // the fonts installed.
        p.drawEllipse(QPointF(32, 18), 4.5, 4.5);
        p.drawRoundedRect(QRectF(28, 27, 8, 24), 2, 2);
    });
    ok &= save(folder, "Orvane.png", 128, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 240, 250));
        p.drawRoundedRect(QRectF(1, 1, 62, 62), 10, 10);
        level(p, QRectF(4, 8, 38, 52));
        staff(p, QRectF(50, 6, 8, 52));
        // Made with QPen directly, as pen() gives only solid lines.
        p.setPen(QPen(red, 1.5, Qt::DashLine));
        // The line runs at the height of the instrument's body (about 20.5) and ends at 50, the
        // left edge of the staff. Moving either of them means moving this line.
        p.drawLine(QPointF(10, 20), QPointF(50, 20));
    });
    ok &= save(folder, "orvanev2.png", 200, [](QPainter &p) {
        p.setPen(pen(blue, 2.5));
        p.setBrush(QColor(235, 243, 252));
        p.drawEllipse(QPointF(32, 32), 30, 30);
        // Smaller than in the application icon, to leave the band from y 42 to 56 to the name.
        level(p, QRectF(12, 8, 28, 36));
        staff(p, QRectF(44, 8, 5, 36));
        p.setPen(QPen(red, 1, Qt::DashLine));
        p.drawLine(QPointF(16, 16), QPointF(44, 16));
        text(p, QRectF(4, 42, 56, 14), "Orvane", blue, 10);
    });
    // One failed file is enough for exit code 1, which a calling script can test.
    return ok ? 0 : 1;
}
