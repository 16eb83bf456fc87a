#pragma once

#include "Core/Nivellement/TraverseProfile.h"

#include <QByteArray>
#include <QPointF>
#include <QSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QChart;
class QPagedPaintDevice;
class QPainter;
class QPdfWriter;

// The pictures of a leveling profile, the same for the window and for orvane-cli: one chart
// per traverse (Qt Charts), drawn on the screen, into a PNG picture or onto the pages of a
// PDF file or a printer. What is drawn of a long traverse is thinned to the width it is
// drawn on (the lowest and highest point of each column of pixels); what is computed is not.
namespace ProfileRender {

// The drawn points of a series of `points` (in distance order) for a chart `columns` pixels
// wide: all of them while there are no more than 2 × columns, else the first, lowest,
// highest and last point of each column, in order.
std::vector<QPointF> thinned(const std::vector<QPointF> &points, int columns);

// The chart of one traverse: the computed profile, its points by kind, the level's altitudes,
// French legend and axes. `columns`: the width in pixels it is drawn on. The caller owns it.
QChart *makeChart(const TraverseProfile &traverse, const QString &fileName, int columns);

// "Cheminement n°2 – RA : B → A".
QString traverseTitle(const TraverseProfile &traverse);

// The charts of `traverses` one under the other, each `chartSize`, as PNG bytes.
QByteArray png(const std::vector<const TraverseProfile *> &traverses, const QString &fileName,
               QSize chartSize = QSize(1200, 500));

// One page per traverse: its chart and its line of the traverse table; then the table of the
// forward/back pairs when there are any. Pages after the first are begun with newPage().
void paintPages(QPagedPaintDevice &device, const LineProfile &profile, const std::vector<std::size_t> &which,
                const QString &fileName);

// The same pages as PDF bytes.
QByteArray pdf(const LineProfile &profile, const std::vector<std::size_t> &which, const QString &fileName);

// An A4 landscape PDF document (12 mm margins) titled `title`, its pages painted by `paint`
// at `resolution` dots per inch, as bytes: the profile's and a tab's text alike.
QByteArray a4LandscapePdf(const QString &title, int resolution, const std::function<void(QPdfWriter &)> &paint);

// Writes `bytes` at `path`, replacing it in one step; throws FileError.
void writeAtomically(const QString &path, const QByteArray &bytes);

// The rows of the traverse table and of the pairs table, as shown and printed.
QStringList traverseHeaders();
QStringList traverseRow(const TraverseProfile &traverse);
QStringList pairHeaders();
QStringList pairRow(const LineProfile &profile, const TraversePair &pair);

} // namespace ProfileRender
