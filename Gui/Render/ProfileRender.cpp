/*
 * Turns traverses into charts and tables, and these into PNG or PDF bytes or printed pages.
 * makeChart sorts the points of a traverse into series by kind and thins them to the width drawn;
 * drawChart then renders that chart through a temporary scene, which destroys it. png stacks such
 * charts in one image, while paintPages puts each on a page with its table line and ends with the
 * pairs. pdf runs paintPages on the writer that a4LandscapePdf prepares. The header and row
 * functions supply the cells that drawTable lays out.
 */
#include "Gui/Render/ProfileRender.h"

#include "Core/Common/FileSystem.h"

#include <QBuffer>
#include <QChart>
#include <QGraphicsScene>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ProfileRender {

// Cuts the span of x into equal columns and walks the points once. A column ends as soon as the
// computed index changes, so the points must already be in x order.
std::vector<QPointF> thinned(const std::vector<QPointF> &points, int columns) {
    columns = std::max(columns, 1);
    // Beyond this test there are at least three points, so front() and back() are valid.
    if (points.size() <= 2 * static_cast<std::size_t>(columns))
        return points;
    const double x0 = points.front().x(), x1 = points.back().x();
    // When all x are equal the width is 1: every index is then 0, and there is no division by
    // zero.
    const double width = x1 > x0 ? (x1 - x0) / columns : 1;
    std::vector<QPointF> drawn;
    drawn.reserve(4 * static_cast<std::size_t>(columns) + 4);
    std::size_t k = 0;
    while (k < points.size()) {
        // One column: from points[k] to the last point that falls in it.
        const int column = static_cast<int>(std::min<double>((points[k].x() - x0) / width, columns - 1));
        std::size_t first = k, low = k, high = k, last = k;
        for (; k < points.size(); ++k) {
            // The cap puts the very last point in the last column: for x from 0 to 1000 in 100
            // columns the width is 10, and x = 1000 would give index 100 instead of 99.
            const int c = static_cast<int>(std::min<double>((points[k].x() - x0) / width, columns - 1));
            if (c != column)
                break;
            last = k;
            if (points[k].y() < points[low].y())
                low = k;
            if (points[k].y() > points[high].y())
                high = k;
        }
        // Sorting the indices restores the drawing order and brings equal ones together, so a
        // point with several roles is drawn once: first 4, low 9, high 4, last 9 becomes 4, 4, 9,
        // 9 and keeps points 4 and 9.
        std::size_t kept[] = {first, low, high, last};
        std::sort(std::begin(kept), std::end(kept));
        for (std::size_t i = 0; i < 4; ++i)
            if (i == 0 || kept[i] != kept[i - 1])
                drawn.push_back(points[kept[i]]);
    }
    return drawn;
}

QString traverseTitle(const TraverseProfile &t) {
    QString title = QString("Cheminement n°%1").arg(t.number);
    if (!t.type.empty())
        title += QString(" – %1").arg(QString::fromStdString(t.type));
    return title + QString(" : %1 → %2").arg(QString::fromStdString(t.start()), QString::fromStdString(t.end()));
}

namespace {

QList<QPointF> listOf(const std::vector<QPointF> &points) {
    return QList<QPointF>(points.begin(), points.end());
}

QScatterSeries *marks(const QString &name, QScatterSeries::MarkerShape shape, const QColor &fill,
                      const QColor &border, double size, std::vector<QPointF> points, int columns) {
    auto *series = new QScatterSeries;
    series->setName(name);
    series->setMarkerShape(shape);
    series->setMarkerSize(size);
    series->setColor(fill);
    series->setBorderColor(border);
    // thinned() needs x order. The points are taken by value, so the caller's list keeps its own
    // order.
    std::sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    series->replace(listOf(thinned(points, columns)));
    return series;
}

} // namespace

QChart *makeChart(const TraverseProfile &t, const QString &fileName, int columns) {
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(fileName.isEmpty() ? traverseTitle(t) : fileName + " — " + traverseTitle(t));
    chart->legend()->setAlignment(Qt::AlignBottom);

    std::vector<QPointF> line, benchmarks, turning, radiated, level;
    bool onKnownAltitude = false;
    // Starting from the two infinities, the first point sets both bounds. Without points they stay
    // infinite, which is tested before the axis range is set.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const ProfilePoint &p : t.points) {
        const QPointF at(p.distance, p.height);
        low = std::min(low, p.height);
        high = std::max(high, p.height);
        switch (p.kind) {
        case ProfilePoint::Kind::Intermediate:
            radiated.push_back(at);
            break;
        case ProfilePoint::Kind::Turning:
            turning.push_back(at);
            break;
        default:
            benchmarks.push_back(at);
            break;
        }
        // A point on the line goes into the polyline as well as into the marks of its kind.
        if (p.onLine())
            line.push_back(at);
        // One known level altitude is enough to title the axis as altitudes. It also widens the
        // bounds, so that its ring is not cut off.
        if (p.levelAltitude) {
            onKnownAltitude = true;
            level.emplace_back(p.distance, *p.levelAltitude);
            low = std::min(low, *p.levelAltitude);
            high = std::max(high, *p.levelAltitude);
        }
    }

    auto *profile = new QLineSeries;
    profile->setName("Profil calculé");
    profile->setPen(QPen(QColor(30, 90, 170), 2));
    // The line is not sorted here: its points are joined in the order of t.points, which must be
    // their distance order.
    profile->replace(listOf(thinned(line, columns)));
    // The level's altitudes as red rings, under the points: a point whose computed height
    // agrees with the level sits in its ring.
    QScatterSeries *levelMarks = marks("Altitude du niveau", QScatterSeries::MarkerShapeCircle, QColor(0, 0, 0, 0),
                                       QColor(210, 30, 30), 16, level, columns);
    levelMarks->setPen(QPen(QColor(210, 30, 30), 2));
    // The series are added in this order and drawn in it, so the line and the rings must stay
    // ahead of the point marks.
    const std::vector<QAbstractSeries *> series = {
        profile,
        levelMarks,
        marks("Point", QScatterSeries::MarkerShapeCircle, QColor(30, 90, 170), QColor(30, 90, 170), 9, benchmarks,
              columns),
        marks("Point de passage", QScatterSeries::MarkerShapeRectangle, QColor(150, 150, 150), QColor(90, 90, 90), 6,
              turning, columns),
        marks("Visée intermédiaire", QScatterSeries::MarkerShapeTriangle, QColor(240, 150, 20), QColor(160, 90, 0),
              10, radiated, columns),
    };

    auto *x = new QValueAxis;
    x->setTitleText(t.metricDistances ? "Distance cumulée (m)" : "Rang de la dénivelée");
    x->setLabelFormat(t.metricDistances ? "%.0f" : "%d");
    // The maximum is searched for, since the last point need not be the farthest. It is at least
    // 1, which keeps the axis from having zero length with no point or a single one at 0.
    const double last = t.points.empty() ? 1 : std::max(1.0, std::max_element(t.points.begin(), t.points.end(),
                                                                              [](const auto &a, const auto &b) {
                                                                                  return a.distance < b.distance;
                                                                              })->distance);
    x->setRange(0, last);
    x->applyNiceNumbers();
    auto *y = new QValueAxis;
    y->setTitleText(onKnownAltitude ? "Altitude (m)" : "Hauteur depuis le départ (m)");
    // Millimetres on a short line, decimetres on a long one.
    y->setLabelFormat(high - low > 20 ? "%.1f" : high - low > 2 ? "%.2f" : "%.3f");
    // Must come before the margin: infinite bounds would give an unusable range. A traverse
    // without points gets an axis from about 0 to 1.
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0;
        high = 1;
    }
    // 8 % of the span on each side, and at least 1 mm so that a flat profile still has a range.
    // Heights from 100.0 to 102.5 give a margin of 0.2, so 99.8 to 102.7 before rounding to nice
    // numbers.
    const double margin = std::max((high - low) * 0.08, 0.001);
    y->setRange(low - margin, high + margin);
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series can be attached to an axis only once both belong to the chart, and its legend
    // markers exist only after addSeries.
    for (QAbstractSeries *s : series) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        // An empty kind of point takes no room in the legend.
        if (auto *xy = qobject_cast<QXYSeries *>(s); xy && xy->count() == 0)
            for (QLegendMarker *m : chart->legend()->markers(s))
                m->setVisible(false);
    }
    for (QLegendMarker *m : chart->legend()->markers(levelMarks)) {
        m->setPen(QPen(QColor(210, 30, 30), 2));
        m->setBrush(Qt::white);
    }
    return chart;
}

namespace {

// Draws `chart` into `target` of `painter`, laid out at `logical` size.
void drawChart(QPainter &painter, QChart *chart, const QRectF &target, QSizeF logical) {
    // The scene is local and deletes the chart on return, so each call needs a newly built chart
    // that is not used afterwards.
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns it from now on
    chart->setGeometry(QRectF(QPointF(0, 0), logical));
    scene.setSceneRect(QRectF(QPointF(0, 0), logical));
    // render() keeps the proportions by default: a target shaped differently from the logical size
    // would be left partly empty.
    scene.render(&painter, target, scene.sceneRect());
}

} // namespace

QByteArray png(const std::vector<const TraverseProfile *> &traverses, const QString &fileName, QSize chartSize) {
    // At least one chart's height, so an empty list gives a blank white picture rather than an
    // image of no height. Three traverses at 1200 × 500 give 1200 × 1500, the third starting at y
    // = 1000.
    const int n = std::max<int>(1, static_cast<int>(traverses.size()));
    QImage image(chartSize.width(), chartSize.height() * n, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < static_cast<int>(traverses.size()); ++i)
            drawChart(painter, makeChart(*traverses[i], fileName, chartSize.width()),
                      QRectF(0, i * chartSize.height(), chartSize.width(), chartSize.height()), chartSize);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {

// A figure to `decimals` decimals, without the minus sign of a value that rounds to zero.
QString fixed(double value, int decimals) {
    // -0.0004 to 2 decimals gives "-0.00": three zeros in five characters, so only the sign and
    // the point are not zeros and the sign goes. "-0.01" has two zeros and keeps it. decimals must
    // be at least 1, since the count expects a point.
    const QString text = QString::number(value, 'f', decimals);
    return text.startsWith('-') && text.count('0') == text.size() - 2 ? text.mid(1) : text;
}

} // namespace

QStringList traverseHeaders() {
    return {"N°",           "Type",        "Départ",   "Arrivée", "Portées", "Longueur (m)", "Σ dénivelées (m)",
            "Niveau (m)", "Écart (mm)"};
}

// The cells follow the order of traverseHeaders(), so a column must be added or moved in both. A
// value that is not available shows as "-".
QStringList traverseRow(const TraverseProfile &t) {
    const auto metres = [](double v) { return fixed(v, 5); };
    return {QString::number(t.number),
            t.type.empty() ? "-" : QString::fromStdString(t.type),
            QString::fromStdString(t.start()),
            QString::fromStdString(t.end()),
            QString::number(t.spans),
            t.metricDistances ? QString::number(t.length, 'f', 1) : "-",
            metres(t.heightDifference),
            t.levelDifference ? metres(*t.levelDifference) : "-",
            t.gapMm() ? fixed(*t.gapMm(), 2) : "-"};
}

QStringList pairHeaders() {
    return {"Aller", "Retour", "Section", "Type", "Fermeture (mm)", "Sigma (mm)", "Tolérance (mm)", "Validation"};
}

QStringList pairRow(const LineProfile &profile, const TraversePair &pair) {
    // first and second are positions in profile.traverses, not traverse numbers, and must be
    // within its bounds.
    const TraverseProfile &a = profile.traverses[pair.first], &b = profile.traverses[pair.second];
    return {QString("n°%1").arg(a.number),
            QString("n°%1").arg(b.number),
            QString::fromStdString(a.start() + "-" + a.end()),
            pair.sameDirection ? "Aller-Aller" : "Aller-Retour",
            fixed(pair.closureMm, 2),
            QString::number(pair.sigmaMm, 'f', 2),
            QString::number(pair.toleranceMm, 'f', 2),
            QString::fromStdString(pair.grade).trimmed()};
}

namespace {

// A small table in text: the headers, then the rows, in columns as wide as their texts.
void drawTable(QPainter &painter, const QRectF &area, const QStringList &headers, const QList<QStringList> &rows) {
    // Columns are lined up by padding with spaces, which works only in a fixed-width font. The
    // style hint asks for another such font where this one is not installed.
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(8);
    painter.setFont(font);
    std::vector<int> widths(headers.size());
    for (int c = 0; c < headers.size(); ++c) {
        widths[c] = headers[c].size();
        for (const QStringList &r : rows)
            widths[c] = std::max<int>(widths[c], r.value(c).size());
    }
    const auto text = [&](const QStringList &cells) {
        QString line;
        for (int c = 0; c < headers.size(); ++c)
            line += cells.value(c).leftJustified(widths[c] + 2);
        return line;
    };
    const double step = painter.fontMetrics().lineSpacing();
    // drawText places the baseline at y, so the first line starts one step below the top.
    double y = area.top() + step;
    painter.drawText(QPointF(area.left(), y), text(headers));
    for (const QStringList &r : rows) {
        y += step;
        if (y > area.bottom())
            break;
        painter.drawText(QPointF(area.left(), y), text(r));
    }
}

} // namespace

void paintPages(QPagedPaintDevice &device, const LineProfile &profile, const std::vector<std::size_t> &which,
                const QString &fileName) {
    // Beginning the painter opens the first page, so newPage() is called only before later ones.
    // With no traverse chosen, the pairs go on that first page.
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page(0, 0, device.width(), device.height());
    bool first = true;
    for (std::size_t i : which) {
        if (!first)
            device.newPage();
        first = false;
        const TraverseProfile &t = profile.traverses[i];
        // The chart takes 82 % of the height, the table line the rest. At 150 dpi the A4 page
        // inside its margins is about 1612 × 1098 pixels, the chart area 1612 × 900, and the
        // logical size 1400 × 782 has the same proportions.
        const QRectF chartArea(page.left(), page.top(), page.width(), page.height() * 0.82);
        drawChart(painter, makeChart(t, fileName, 1400), chartArea, QSizeF(1400, 1400 * chartArea.height() / chartArea.width()));
        drawTable(painter, QRectF(page.left(), chartArea.bottom(), page.width(), page.height() - chartArea.height()),
                  traverseHeaders(), {traverseRow(t)});
    }
    if (!profile.pairs.empty()) {
        if (!first)
            device.newPage();
        QList<QStringList> rows;
        // The table lists the pairs of the whole profile, whichever traverses were chosen in
        // `which`.
        for (const TraversePair &p : profile.pairs)
            rows.push_back(pairRow(profile, p));
        drawTable(painter, page, pairHeaders(), rows);
    }
}

QByteArray a4LandscapePdf(const QString &title, int resolution, const std::function<void(QPdfWriter &)> &paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The document is completed when the writer is destroyed, so the block must close before
        // bytes is returned. The page layout is set before paint, whose painter begins the first
        // page; paint must have ended that painter when it returns.
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator("Orvane");
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        writer.setResolution(resolution);
        paint(writer);
    }
    return bytes;
}

QByteArray pdf(const LineProfile &profile, const std::vector<std::size_t> &which, const QString &fileName) {
    return a4LandscapePdf(fileName.isEmpty() ? "Profil du cheminement" : "Profil du cheminement — " + fileName, 150,
                          [&](QPdfWriter &writer) { paintPages(writer, profile, which, fileName); });
}

void writeAtomically(const QString &path, const QByteArray &bytes) {
    // The view carries an explicit length, so zero bytes in a PNG or PDF do not cut the data
    // short.
    writeFileAtomically(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace ProfileRender
