#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class Orvane;
class QPagedPaintDevice;

// The text of a tab on paper or in a PDF file: a fixed-pitch font, small enough for the
// field book's columns to stay in line, a longer line carried over to the next; each page
// headed with the file name, the date and "Page N / M".

// Lays out `lines` on the pages of `device`, the first page already begun.
void paintTextPages(QPagedPaintDevice &device, const QStringList &lines, const QString &fileName,
                    const QDateTime &when);

// The same pages as PDF bytes (A4 landscape).
QByteArray textPdf(const QStringList &lines, const QString &fileName, const QDateTime &when);

// "Imprimer…" and "Exporter en PDF…" of the window, on the text of its current tab.
void printCurrentText(Orvane &window);
void exportCurrentTextPdf(Orvane &window);
