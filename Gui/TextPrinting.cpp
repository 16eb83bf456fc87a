/*
 * Lays plain text out on numbered landscape pages, for a printer or for a PDF file.
 * paintTextPages() does the layout for both, measuring everything on the device it is given, so it
 * does not depend on the resolution. The two functions that take the window work on its current
 * tab and do nothing without one. They ask the user first and read the text only after an answer,
 * so a cancelled dialog does not touch the tab's text.
 */
#include "Gui/TextPrinting.h"

#include "Core/Common/Errors.h"
#include "Gui/Editor.h"
#include "Gui/FileTab.h"
#include "Gui/Prompts.h"
#include "Gui/Render/ProfileRender.h"
#include "Orvane.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace {

// The field book's lines are some 140 characters long: the font is made small enough for
// them, but no smaller than this, so that a very long line is carried over rather than unreadable.
constexpr double kLargestPoints = 9;
constexpr double kSmallestPoints = 6;
constexpr int kMostColumns = 180;

} // namespace

void paintTextPages(QPagedPaintDevice &device, const QStringList &lines, const QString &fileName,
                    const QDateTime &when) {
    QPainter painter(&device);
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    const double width = device.width(), height = device.height();

    // Starting at 1 keeps the division below valid when there are no lines or only empty ones.
    int longest = 1;
    for (const QString &line : lines)
        longest = std::max<int>(longest, static_cast<int>(line.size()));
    longest = std::min(longest, kMostColumns);
    font.setPointSizeF(10);
    // Width grows in proportion to the point size, so one measure at 10 points gives the size that
    // fits. If the page holds 120 characters at 10 points and the longest line has 160, the size
    // is 10 * 120 / 160 = 7.5; for a longest line of 100 it would be 12, brought down to 9.
    const double advanceAt10 = QFontMetricsF(font, &device).horizontalAdvance(QString(100, 'M')) / 100;
    font.setPointSizeF(std::clamp(10 * width / (advanceAt10 * longest), kSmallestPoints, kLargestPoints));
    const QFontMetricsF metrics(font, &device);
    // The minimum of 20 also keeps `columns - 4` positive, without which the loop that cuts long
    // lines would not advance.
    const int columns = std::max(20, static_cast<int>(width / metrics.horizontalAdvance(QString(100, 'M')) * 100));
    const double step = metrics.lineSpacing();

    // The lines as printed: a line longer than the page goes on below, indented.
    QStringList printed;
    printed.reserve(lines.size());
    for (const QString &line : lines) {
        if (line.size() <= columns) {
            printed.push_back(line);
            continue;
        }
        printed.push_back(line.left(columns));
        // Four columns go to the indent. With 100 columns, a line of 250 characters gives pieces
        // of 100, 96 and 54, starting at 0, 100 and 196.
        for (qsizetype at = columns; at < line.size(); at += columns - 4)
            printed.push_back("    " + line.mid(at, columns - 4));
    }
    const double headerHeight = step * 2.5;
    const int perPage = std::max(1, static_cast<int>((height - headerHeight) / step));
    // Rounded up: 101 lines at 50 a page make 3 pages. An empty text still gives one page, with
    // its header.
    const int pages = std::max<int>(1, static_cast<int>((printed.size() + perPage - 1) / perPage));
    const QString date = QLocale(QLocale::French).toString(when, "d MMMM yyyy HH:mm");

    for (int page = 0; page < pages; ++page) {
        // The device already stands on its first page when painting begins, so a new one is asked
        // for only between pages.
        if (page > 0)
            device.newPage();
        painter.setFont(font);
        const QRectF header(0, 0, width, step * 1.5);
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, fileName);
        painter.drawText(header, Qt::AlignHCenter | Qt::AlignVCenter, date);
        painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, QString("Page %1 / %2").arg(page + 1).arg(pages));
        painter.drawLine(QPointF(0, step * 1.7), QPointF(width, step * 1.7));
        // drawText() at a point takes the baseline, hence the ascent added below the header.
        double y = headerHeight + metrics.ascent();
        const int end = std::min<int>(static_cast<int>(printed.size()), (page + 1) * perPage);
        for (int k = page * perPage; k < end; ++k, y += step)
            painter.drawText(QPointF(0, y), printed[k]);
    }
}

QByteArray textPdf(const QStringList &lines, const QString &fileName, const QDateTime &when) {
    return ProfileRender::a4LandscapePdf(fileName, 300,
                                         [&](QPdfWriter &writer) { paintTextPages(writer, lines, fileName, when); });
}

namespace {

QStringList textOf(FileTab &tab) {
    tab.finishFilling();
    QStringList lines = tab.editor->toPlainText().split('\n');
    // Text ending in a line feed splits into a last empty piece, which is not a line to print.
    // Only one is dropped: "a\n\n" still gives "a" and one blank line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

} // namespace

void printCurrentText(Orvane &window) {
    FileTab *tab = window.currentTab();
    if (!tab)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(tab->file_name);
    QPrintDialog dialog(&printer, &window);
    dialog.setWindowTitle("Imprimer " + tab->file_name);
    if (!window.prompts->runPrintDialog(dialog))
        return;
    paintTextPages(printer, textOf(*tab), tab->file_name, QDateTime::currentDateTime());
}

void exportCurrentTextPdf(Orvane &window) {
    FileTab *tab = window.currentTab();
    if (!tab)
        return;
    // The suggested name keeps the file's own extension: `a.GSI` becomes `a.GSI.pdf`.
    const QFileInfo info(QString::fromStdString(tab->file->path));
    const QString path = window.prompts->askSaveFile(&window, "Exporter en PDF",
                                                     info.absoluteFilePath() + ".pdf", "Documents PDF (*.pdf)");
    if (path.isEmpty())
        return;
    // Reading the text and making the PDF also run inside the try, but only a FileError is turned
    // into a message box; other exceptions pass to the caller.
    try {
        ProfileRender::writeAtomically(path, textPdf(textOf(*tab), tab->file_name, QDateTime::currentDateTime()));
    } catch (const FileError &e) {
        window.prompts->showBox(*window.error_window, QString::fromStdString(e.what()));
    }
}
