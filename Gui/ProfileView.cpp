/*
 * Shows the traverses of a levelling line in a window of their own, with a chart, two tables,
 * exports and printing. openProfile computes the profile from the current tab inside a command and
 * moves it into a ProfileView, which keeps it until closed. Choosing a traverse in the list or the
 * table ends in showTraverse, which sets the shown index, the points sorted by distance and the
 * chart. The tooltips, clicks and PNG export depend on that state, while PDF and print take the
 * whole profile. ProfileRender supplies the charts, the table texts and the output.
 */
#include "Gui/ProfileView.h"

#include "Core/Commands/ProfileCommands.h"
#include "Core/Common/Errors.h"
#include "Gui/FileTab.h"
#include "Gui/Prompts.h"
#include "Gui/Render/ProfileRender.h"
#include "Orvane.h"

#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// How near, in pixels, the pointer must be to a point to name it.
constexpr double kNearPixels = 8;

// Replaces the table's content with read-only cells that can still be selected. The table owns the
// items it is given. A row should have no more cells than there are headers, since the headers set
// the column count.
void fill(QTableWidget &table, const QStringList &headers, const QList<QStringList> &rows) {
    table.setColumnCount(headers.size());
    table.setHorizontalHeaderLabels(headers);
    table.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            table.setItem(r, c, item);
        }
    table.resizeColumnsToContents();
    table.horizontalHeader()->setStretchLastSection(true);
}

} // namespace

ProfileView::ProfileView(LineProfile profile, const QString &filePath, std::shared_ptr<Prompts> prompts,
                         QWidget *parent)
    : QWidget(parent, Qt::Window), profile_(std::move(profile)), filePath_(filePath),
      fileName_(QFileInfo(filePath).fileName()), prompts_(std::move(prompts)) {
    setWindowTitle("Profil du cheminement — " + fileName_);
    // Closing the window deletes the view and its profile, so a pointer to it must not be kept
    // past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    errorBox_ = new QMessageBox(QMessageBox::Critical, "Erreur", QString(), QMessageBox::Ok, this);

    traverseList = new QListWidget;
    for (const TraverseProfile &t : profile_.traverses)
        traverseList->addItem(ProfileRender::traverseTitle(t));
    traverseList->setMinimumWidth(220);

    chartView = new QChartView;
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(640, 360);
    chartView->setMouseTracking(true);
    // Without tracking, move events come only while a button is held, and the tooltips would not
    // follow the pointer. The filter goes on the viewport because that is the widget of a graphics
    // view that receives the mouse.
    chartView->viewport()->setMouseTracking(true);
    chartView->viewport()->installEventFilter(this);

    traverseTable = new QTableWidget;
    pairTable = new QTableWidget;
    for (QTableWidget *t : {traverseTable, pairTable}) {
        t->verticalHeader()->hide();
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    fillTables();

    exportPngButton = new QPushButton("Exporter en PNG…");
    exportPdfButton = new QPushButton("Exporter en PDF…");
    printButton = new QPushButton("Imprimer…");
    connect(exportPngButton, &QPushButton::clicked, this, &ProfileView::exportPng);
    connect(exportPdfButton, &QPushButton::clicked, this, &ProfileView::exportPdf);
    connect(printButton, &QPushButton::clicked, this, &ProfileView::print);

    auto *top = new QSplitter(Qt::Horizontal);
    top->addWidget(traverseList);
    top->addWidget(chartView);
    top->setStretchFactor(1, 1);
    // The traverse table, and under it the forward/back pairs, each traverse number beside
    // the other with their closure.
    auto *tables = new QWidget;
    auto *tablesLayout = new QVBoxLayout(tables);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    tablesLayout->addWidget(new QLabel("Cheminements"));
    tablesLayout->addWidget(traverseTable, 3);
    tablesLayout->addWidget(new QLabel("Allers-retours"));
    tablesLayout->addWidget(pairTable, 2);
    auto *body = new QSplitter(Qt::Vertical);
    body->addWidget(top);
    body->addWidget(tables);
    body->setStretchFactor(0, 3);
    body->setStretchFactor(1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportPngButton);
    buttons->addWidget(exportPdfButton);
    buttons->addWidget(printButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(body);
    layout->addLayout(buttons);
    resize(1180, 820);

    // List and table drive each other without looping. A click on list row 2 runs showTraverse(2),
    // which selects table row 2; that calls setCurrentRow(2), already current, so no further
    // signal comes. The row is -1 when nothing is current.
    connect(traverseList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showTraverse(row);
    });
    // A row of the traverse table shows its traverse too.
    connect(traverseTable, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            traverseList->setCurrentRow(row);
    });
    // Done after the connections, because this call draws the first chart through
    // currentRowChanged. With no traverse nothing is drawn, and shown_ must not be used as an
    // index.
    if (!profile_.traverses.empty())
        traverseList->setCurrentRow(0);
}

// Rows follow the order of profile_.traverses, as the list does, so a row number is also a
// traverse index. Sorting the table or the list would break that link.
void ProfileView::fillTables() {
    QList<QStringList> rows;
    for (const TraverseProfile &t : profile_.traverses)
        rows.push_back(ProfileRender::traverseRow(t));
    fill(*traverseTable, ProfileRender::traverseHeaders(), rows);
    QList<QStringList> pairs;
    for (const TraversePair &p : profile_.pairs)
        pairs.push_back(ProfileRender::pairRow(profile_, p));
    fill(*pairTable, ProfileRender::pairHeaders(), pairs);
}

// The index must be a valid position in profile_.traverses. byDistance_ is rebuilt with each
// change of traverse, as its entries are indexes into the points of the one shown.
void ProfileView::showTraverse(int index) {
    shown_ = static_cast<std::size_t>(index);
    const TraverseProfile &t = profile_.traverses[shown_];
    byDistance_.resize(t.points.size());
    for (std::size_t i = 0; i < byDistance_.size(); ++i)
        byDistance_[i] = i;
    // The points keep their own order and only the indexes are sorted: distances 0, 30, 12 give 0,
    // 2, 1. pointNear's binary search relies on this order; equal distances stay in point order.
    std::stable_sort(byDistance_.begin(), byDistance_.end(),
                     [&](std::size_t a, std::size_t b) { return t.points[a].distance < t.points[b].distance; });
    QChart *chart = ProfileRender::makeChart(t, fileName_, std::max(chartView->width(), 800));
    QChart *old = chartView->chart();
    // setChart gives the previous chart back to the caller, so the old one is deleted here, and
    // only after the new one has replaced it.
    chartView->setChart(chart);
    delete old;
    if (traverseTable->currentRow() != index)
        traverseTable->selectRow(index);
}

// Finds the point drawn closest to a position given in axis values, or null when none is within
// kNearPixels. A binary search on distance narrows the candidates, then nearness is measured in
// pixels, because the two axes have different scales. The pointer refers into profile_ and lasts
// as long as it does.
const ProfilePoint *ProfileView::pointNear(QPointF value) const {
    if (profile_.traverses.empty())
        return nullptr;
    const TraverseProfile &t = profile_.traverses[shown_];
    QChart *chart = chartView->chart();
    const QPointF at = chart->mapToPosition(value);
    // Turns the pixel tolerance into a distance at the current scale: if 8 pixels cover 2 units, a
    // pointer at 100 looks at points from 98 to 102.
    const double dx = std::abs(chart->mapToValue(at + QPointF(kNearPixels, 0)).x() - value.x());
    auto it = std::lower_bound(byDistance_.begin(), byDistance_.end(), value.x() - dx,
                               [&](std::size_t i, double d) { return t.points[i].distance < d; });
    const ProfilePoint *best = nullptr;
    double bestPixels = kNearPixels;
    // The points within a few pixels sideways; a crowded column is looked at in part only.
    for (int seen = 0; it != byDistance_.end() && t.points[*it].distance <= value.x() + dx && seen < 2000;
         ++it, ++seen) {
        const ProfilePoint &p = t.points[*it];
        // A point can be drawn at two heights, and being near either one counts. A missing level
        // altitude becomes NAN and is skipped.
        for (double y : {p.height, p.levelAltitude.value_or(NAN)}) {
            if (std::isnan(y))
                continue;
            const QPointF d = chart->mapToPosition(QPointF(p.distance, y)) - at;
            const double pixels = std::hypot(d.x(), d.y());
            // Starting from kNearPixels, "<=" accepts a point exactly 8 pixels away; on a tie the
            // later one wins.
            if (pixels <= bestPixels) {
                bestPixels = pixels;
                best = &p;
            }
        }
    }
    return best;
}

// When distances are not metric, the same field is shown as a rank, without decimals. The altitude
// of the level and the line number appear only when known, a line of 0 meaning none.
QString ProfileView::describe(const ProfilePoint &p, bool metric) {
    QString text = QString("%1 (%2)\nAltitude : %3 m")
                       .arg(QString::fromStdString(p.point), kindLabel(p.kind), QString::number(p.height, 'f', 5));
    if (p.levelAltitude)
        text += QString("\nAltitude du niveau : %1 m").arg(QString::number(*p.levelAltitude, 'f', 5));
    text += metric ? QString("\nDistance : %1 m").arg(QString::number(p.distance, 'f', 1))
                   : QString("\nRang : %1").arg(QString::number(p.distance, 'f', 0));
    if (p.line > 0)
        text += QString("\nLigne %1").arg(p.line);
    return text;
}

// Goes from viewport pixels to the scene, then to the chart item, then to axis values. mapToValue
// expects the chart's own coordinates, so the middle step cannot be dropped.
QPointF ProfileView::valueAt(QPoint position) const {
    QChart *chart = chartView->chart();
    return chart->mapToValue(chart->mapFromScene(chartView->mapToScene(position)));
}

// Events are observed and not consumed: each path ends in the base class, so the chart view still
// handles them. The test for an empty profile comes before the uses of shown_.
bool ProfileView::eventFilter(QObject *watched, QEvent *event) {
    if (watched != chartView->viewport() || profile_.traverses.empty())
        return QWidget::eventFilter(watched, event);
    // The point under the pointer is named; a click on it shows its line.
    if (event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (const ProfilePoint *p = pointNear(valueAt(move->position().toPoint())))
            QToolTip::showText(move->globalPosition().toPoint(),
                               describe(*p, profile_.traverses[shown_].metricDistances), chartView);
        else
            QToolTip::hideText();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *click = static_cast<QMouseEvent *>(event);
        if (click->button() == Qt::LeftButton)
            if (const ProfilePoint *p = pointNear(valueAt(click->position().toPoint())); p && p->line > 0)
                emit showLine(p->line);
    }
    return QWidget::eventFilter(watched, event);
}

// Proposes a name beside the source file, cut at the first dot: "/data/l12.v2.txt" with
// "_profil.pdf" gives "/data/l12_profil.pdf".
QString ProfileView::suggested(const QString &suffix) const {
    const QFileInfo info(filePath_);
    return info.absolutePath() + "/" + info.fileName().section('.', 0, 0) + suffix;
}

// Only a FileError is turned into a message box; another exception goes on to the caller.
void ProfileView::write(const QString &path, const QByteArray &bytes) {
    try {
        ProfileRender::writeAtomically(path, bytes);
    } catch (const FileError &e) {
        prompts_->showBox(*errorBox_, QString::fromStdString(e.what()));
    }
}

// Exports the shown traverse alone and puts its number in the proposed name, so traverse 2 gives
// "_profil_2.png" and several exports do not share a name. An empty path means no file was chosen.
void ProfileView::exportPng() {
    if (profile_.traverses.empty())
        return;
    const TraverseProfile &t = profile_.traverses[shown_];
    const QString path = prompts_->askSaveFile(this, "Exporter en PNG",
                                               suggested(QString("_profil_%1.png").arg(t.number)),
                                               "Images PNG (*.png)");
    if (!path.isEmpty())
        write(path, ProfileRender::png({&t}, fileName_));
}

void ProfileView::exportPdf() {
    const QString path =
        prompts_->askSaveFile(this, "Exporter en PDF", suggested("_profil.pdf"), "Documents PDF (*.pdf)");
    if (path.isEmpty())
        return;
    // Every traverse is asked for by index, whichever is shown: three traverses give 0, 1, 2.
    std::vector<std::size_t> all(profile_.traverses.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    write(path, ProfileRender::pdf(profile_, all, fileName_));
}

void ProfileView::print() {
    QPrinter printer(QPrinter::HighResolution);
    // Orientation and document name are set before the dialog opens, so that it starts from them.
    // Painting waits for the dialog to be accepted.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName("Profil du cheminement — " + fileName_);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle("Imprimer le profil");
    if (!prompts_->runPrintDialog(dialog))
        return;
    std::vector<std::size_t> all(profile_.traverses.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    ProfileRender::paintPages(printer, profile_, all, fileName_);
}

// Outside a command it hands itself to runCommand and returns; the work is done in the call that
// finds run() set, since lineProfile needs that context.
void openProfile(Orvane &window) {
    if (!window.run()) {
        window.runCommand([&window] { openProfile(window); }, "Profil du cheminement");
        return;
    }
    FileTab *tab = window.currentTab();
    if (!tab)
        return;
    // Must come before sourceOf, so that the profile is computed from the text in the editor,
    // unsaved edits included.
    tab->update_contents();
    if (const std::optional<std::string> refusal = profileRefusal(tab->format)) {
        window.prompts->showBox(*window.error_window, QString::fromStdString(*refusal));
        return;
    }
    const CommandSource source = window.sourceOf(tab);
    ProfileOutcome outcome = lineProfile(source, *window.config, *window.run());
    // A parse failure is wrapped in a CommandOutcome to go through the window's own handling of
    // such failures, while a refusal is just a text to show. Both must return before
    // outcome.profile is dereferenced below.
    if (outcome.parseFailure) {
        CommandOutcome failed;
        failed.parseFailure = outcome.parseFailure;
        window.try_parse_niv(failed);
        return;
    }
    if (outcome.refusal) {
        window.prompts->showBox(*window.error_window, QString::fromStdString(outcome.refusal->text));
        return;
    }
    const QString path = QString::fromStdString(source.path);
    auto *view = new ProfileView(std::move(*outcome.profile), path, window.prompts, &window);
    // The path is captured by value, as this function's locals are gone when a point is clicked.
    // Having the window as context ends the connection if the window is destroyed first.
    QObject::connect(view, &ProfileView::showLine, &window, [&window, path](int line) {
        window.showFileLine(path, line);
        window.activateWindow();
    });
    view->show();
    view->raise();
}
