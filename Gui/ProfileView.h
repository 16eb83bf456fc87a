#pragma once

#include "Core/Nivellement/TraverseProfile.h"

#include <QPointF>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class Orvane;
class QChartView;
class QListWidget;
class QMessageBox;
class QPushButton;
class QTableWidget;
struct Prompts;

// "Profil du cheminement": the profile of the traverses of a field book or an observation
// file, one traverse at a time, chosen in the list; the traverse table and the forward/back
// pairs below it; exports and printing. Hovering a point names it; clicking it asks for its
// line in the editor (showLine).
class ProfileView : public QWidget {
    Q_OBJECT
public:
    ProfileView(LineProfile profile, const QString &filePath, std::shared_ptr<Prompts> prompts,
                QWidget *parent = nullptr);

    QListWidget *traverseList;
    QChartView *chartView;
    QTableWidget *traverseTable;
    QTableWidget *pairTable;
    QPushButton *exportPngButton;
    QPushButton *exportPdfButton;
    QPushButton *printButton;

    const LineProfile &profile() const { return profile_; }
    // The traverse shown (index in the profile's traverses).
    std::size_t shownTraverse() const { return shown_; }
    // The point of the traverse shown drawn nearest to `value` (chart coordinates), within a
    // few pixels of it on the screen; none when no point is that near.
    const ProfilePoint *pointNear(QPointF value) const;
    // The tooltip of a point: its name, kind, altitude, the level's altitude, its distance.
    static QString describe(const ProfilePoint &point, bool metric);

    void exportPng();
    void exportPdf();
    void print();

signals:
    // A point was clicked: show `line` (1 for the first) of the file.
    void showLine(int line);

private:
    void showTraverse(int index);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The chart value under a position of the chart view's viewport.
    QPointF valueAt(QPoint position) const;
    void fillTables();
    QString suggested(const QString &suffix) const;
    void write(const QString &path, const QByteArray &bytes);

    LineProfile profile_;
    QString filePath_;
    QString fileName_;
    std::shared_ptr<Prompts> prompts_;
    QMessageBox *errorBox_;
    std::size_t shown_ = 0;
    std::vector<std::size_t> byDistance_; // points of the traverse shown, in distance order
};

// The command "Profil du cheminement" of the window, on its current tab.
void openProfile(Orvane &window);
