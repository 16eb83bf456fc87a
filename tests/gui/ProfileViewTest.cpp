// "Profil du cheminement" from the window: the traverses listed, the series drawn, the
// traverse table and the forward/back pairs, a click on a point that leads to its line,
// the exports (a PNG and a PDF that load), the text of a tab exported to PDF, and a field
// book of 100,000 spans drawn thinned without holding the window.

#include "GuiTestSupport.h"

#include "Core/Commands/ProfileCommands.h"
#include "Gui/Editor.h"
#include "Gui/ProfileView.h"
#include "bench/RecordGenerator.h"

#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QXYSeries>

namespace {

ProfileView *profileOf(WindowUnderTest &t, const QString &path) {
    t.w().file_open(path);
    waitFilled(t.current());
    QAction *action = t.action("Profil du cheminement : Ctrl+Shift+P");
    if (!action)
        return nullptr;
    action->trigger();
    const QList<ProfileView *> views = t.w().findChildren<ProfileView *>();
    return views.isEmpty() ? nullptr : views.back();
}

// Number of points of each series of the chart shown, by name.
std::map<QString, int> seriesCounts(const ProfileView &view) {
    std::map<QString, int> counts;
    for (QAbstractSeries *s : view.chartView->chart()->series())
        if (auto *xy = qobject_cast<QXYSeries *>(s))
            counts[xy->name()] = static_cast<int>(xy->count());
    return counts;
}

std::size_t pdfPages(const QByteArray &bytes) {
    std::size_t pages = 0;
    for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1))
        if (!bytes.mid(at, 12).startsWith("/Type /Pages"))
            ++pages;
    return pages;
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class ProfileViewTest : public QObject {
    Q_OBJECT
private slots:
    void listsTraversesDrawsTheirPointsAndTables() {
        WindowUnderTest t;
        ProfileView *view =
            profileOf(t, t.write("ligne.carnet", readAll(fixturePath("profile/forward_back.carnet"))));
        QVERIFY(view);
        QCOMPARE(view->traverseList->count(), 2);
        QCOMPARE(view->traverseList->item(0)->text(), QString("Cheminement n°1 – RA : A → B"));
        QCOMPARE(view->traverseList->item(1)->text(), QString("Cheminement n°2 – RA : B → A"));

        // Traverse 1: A, the turning point 1001, B on the line; P9 radiated; four level altitudes.
        const std::map<QString, int> first = {{"Profil calculé", 3}, {"Point", 2}, {"Point de passage", 1},
                                              {"Visée intermédiaire", 1}, {"Altitude du niveau", 4}};
        QCOMPARE(seriesCounts(*view), first);
        view->traverseList->setCurrentRow(1);
        const std::map<QString, int> second = {{"Profil calculé", 3}, {"Point", 2}, {"Point de passage", 1},
                                               {"Visée intermédiaire", 0}, {"Altitude du niveau", 3}};
        QCOMPARE(seriesCounts(*view), second);

        QCOMPARE(view->traverseTable->rowCount(), 2);
        QCOMPARE(view->traverseTable->item(1, 8)->text(), QString("-0.20")); // the gap with the level
        QCOMPARE(view->pairTable->rowCount(), 1);
        QCOMPARE(view->pairTable->item(0, 3)->text(), QString("Aller-Retour"));
        QCOMPARE(view->pairTable->item(0, 4)->text(), QString("-0.20"));
        QCOMPARE(view->pairTable->item(0, 7)->text(), QString("Bon"));
    }

    void clickingAPointGoesToItsLine() {
        WindowUnderTest t;
        QVERIFY(t.showActive());
        ProfileView *view =
            profileOf(t, t.write("ligne.carnet", readAll(fixturePath("profile/forward_back.carnet"))));
        QVERIFY(view);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QChart *chart = view->chartView->chart();
        // P9, the radiated sight, 97 m from A at 10.6 m: its line 11 in the field book.
        const ProfilePoint *p9 = view->pointNear(QPointF(97, 10.6));
        QVERIFY(p9);
        QCOMPARE(QString::fromStdString(p9->point), QString("P9"));
        QVERIFY(ProfileView::describe(*p9, true).contains("Altitude du niveau : 10.60000 m"));
        QVERIFY(!view->pointNear(QPointF(50, 12.0)));
        const QPoint at =
            view->chartView->mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(97, 10.6))));
        // Hovering names it; clicking leads to its line.
        QTest::mouseMove(view->chartView->viewport(), at);
        QTRY_VERIFY(QToolTip::text().startsWith("P9 (Visée intermédiaire)"));
        QTest::mouseClick(view->chartView->viewport(), Qt::LeftButton, {}, at);
        const QTextCursor cursor = t.current()->editor->textCursor();
        QCOMPARE(cursor.blockNumber() + 1, 11);
    }

    void exportsAPngAndAPdfThatLoad() {
        WindowUnderTest t;
        ProfileView *view =
            profileOf(t, t.write("ligne.carnet", readAll(fixturePath("profile/forward_back.carnet"))));
        QVERIFY(view);
        t.saveFileAnswer = QString::fromStdString(t.dir.file("profil.png"));
        view->exportPngButton->click();
        QCOMPARE(t.saveFileAsked.back(),
                 QString("Exporter en PNG | ") + QString::fromStdString(t.dir.file("ligne_profil_1.png")));
        QImage image;
        QVERIFY(image.load(t.saveFileAnswer));
        QCOMPARE(image.size(), QSize(1200, 500));

        t.saveFileAnswer = QString::fromStdString(t.dir.file("profil.pdf"));
        view->exportPdfButton->click();
        const QByteArray pdf = fileBytes(t.saveFileAnswer);
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdfPages(pdf), std::size_t(3)); // two traverses and the pairs

        // Cancelled: nothing written; the print dialog cancelled prints nothing.
        t.saveFileAnswer.clear();
        view->exportPdfButton->click();
        view->printButton->click();
        QCOMPARE(t.printDialogs, 1);
        // settings folder, window memory, field book, png, pdf
        QCOMPARE(namesInFolder(t.dir.path()).size(), std::size_t(5));
    }

    void refusesOtherFiles() {
        WindowUnderTest t;
        t.w().file_open(t.write("ligne.cor", "A 0 0 100\n"));
        t.action("Profil du cheminement : Ctrl+Shift+P")->trigger();
        QCOMPARE(t.texts(), QStringList{kProfileWrongFormat});
        QVERIFY(t.w().findChildren<ProfileView *>().isEmpty());
    }

    void textOfTheTabExportedToPdf() {
        WindowUnderTest t;
        std::string text;
        for (int i = 1; i <= 150; ++i)
            text += "4              A" + std::to_string(i) + "             B              0.10000        0.00010\n";
        t.w().file_open(t.write("long.obs", text));
        waitFilled(t.current());
        t.saveFileAnswer = QString::fromStdString(t.dir.file("long.pdf"));
        t.action("Exporter en PDF… : Ctrl+Shift+E")->trigger();
        QCOMPARE(t.saveFileAsked.back(),
                 QString("Exporter en PDF | ") + QString::fromStdString(t.dir.file("long.obs.pdf")));
        const QByteArray pdf = fileBytes(t.saveFileAnswer);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdfPages(pdf) >= 3); // 150 lines, some 40 a page
        t.action("Imprimer… : Ctrl+P")->trigger();
        QCOMPARE(t.printDialogs, 1);
    }

    void hundredThousandSpansAreDrawnThinned() {
        WindowUnderTest t;
        RecordOptions o;
        o.kind = RecordKind::GSI16;
        o.spans = 100000;
        o.spansPerTraverse = 100000;
        const std::string record = t.dir.write("long.GSI", generateRecord(o).text);
        CapturedDiagnostics said;
        const std::string carnet = writtenFieldBook(record, *t.w().config, said);
        QElapsedTimer timer;
        timer.start();
        ProfileView *view = profileOf(t, QString::fromStdString(carnet));
        QVERIFY(view);
        const qint64 elapsed = timer.elapsed();
        qInfo("Profil de 100 000 portées : %lld ms (ouverture de l'onglet comprise)", elapsed);
        QCOMPARE(view->profile().traverses.size(), std::size_t(1));
        QVERIFY(view->profile().traverses[0].spans >= 99000);
        // What is drawn is a few points a column of pixels, whatever the length.
        const std::map<QString, int> counts = seriesCounts(*view);
        QVERIFY(counts.at("Profil calculé") <= 4 * 2000);
        QVERIFY(counts.at("Altitude du niveau") <= 4 * 2000);
        QVERIFY(elapsed < 60000);
    }
};

ORVANE_GUI_TEST_MAIN(ProfileViewTest)
#include "ProfileViewTest.moc"
