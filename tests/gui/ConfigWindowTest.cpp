// The leveling settings dialog: controls shown from the store, the groups and their rows,
// what OK records and writes, Cancel, a settings file that cannot be written, and the
// commands of tabs already open working with the saved settings.

#include "GuiTestSupport.h"

#include "ConfigFile/ConfigWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include <map>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A settings store read from its own file, and a dialog on it whose boxes the test records.
struct StoreUnderTest {
    // Builds the settings file from the overrides first, since the store opened in init reads it
    // from path.
    explicit StoreUnderTest(const ordered_json &nivOverrides = ordered_json::object())
        : path(writeConfig(dir, nivOverrides)) {
        init();
    }
    // The settings file copied from a fixture.
    struct Fixture {
        // A type of its own keeps a fixture name apart from JSON overrides: a bare string would
        // convert to ordered_json and pick the other constructor.
        std::string name;
    };
    // Works on a copy in the temporary folder, so tests can save over it, move it or make it
    // read-only while the fixture stays as it is.
    explicit StoreUnderTest(const Fixture &f)
        : path(dir.write("ConfigFile/config.json", readAll(fixturePath(f.name)))) {
        init();
    }

    // Each call builds a new dialog on the same store, so a second one shows what the first left
    // recorded. The dialog refers to the store without owning it; declare it after the
    // StoreUnderTest so that it is destroyed first.
    std::unique_ptr<ConfigWindow> dialog() { return std::make_unique<ConfigWindow>(*store, prompts); }
    // The leveling settings as the file on disk holds them now.
    ordered_json savedNiv() const { return ordered_json::parse(readAll(path))["niv"]; }

    // Declared before path because both constructors use the folder to initialise path, and
    // members are initialised in the order of declaration. The folder is also destroyed after the
    // store and the prompts.
    TempDir dir;
    std::string path;
    std::unique_ptr<Config> store;
    // Created by its initialiser, so it already exists when init, called from the constructor
    // body, sets its handler.
    std::shared_ptr<Prompts> prompts = std::make_shared<Prompts>();
    // Grows by one entry per message box, in the order they come up; an empty list means that
    // nothing was reported.
    std::vector<ShownBox> shown;

private:
    // Shared by both constructors and run once path names an existing file. The handler captures
    // this, so the object must stay where it was built for as long as the prompts can be called.
    void init() {
        store = std::make_unique<Config>(path);
        prompts->showBox = [this](QMessageBox &box, const QString &text) {
            shown.push_back({box.windowTitle(), text});
        };
    }
};

// Sections before and after "niv", non-ASCII text, whole and decimal numbers, empty members,
// every setting away from the shipped value and ref_stdv stored whole.
const StoreUnderTest::Fixture kSections{"config/sections_around_niv.json"};

// The click is handled before this returns, so the dialog's result, the store and the file can be
// checked on the next line.
void pressOk(ConfigWindow &w) {
    w.buttons->button(QDialogButtonBox::Ok)->click();
}

// Gives the entries in list order, so that comparing with labelsOf checks the order of the choices
// as well as their wording.
QStringList itemsOf(const QComboBox *list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Each row pairs the key that is saved (first) with the text shown to the user (second); only the
// texts are taken, in table order.
QStringList labelsOf(const LabelTable &table) {
    QStringList labels;
    for (const auto &row : table)
        labels << QString::fromStdString(row.second);
    return labels;
}

// The four drop-down lists with their label tables.
struct ChoiceControl {
    // The name of the member under "niv" that holds the chosen key.
    const char *key;
    // A pointer to member rather than to a widget: the table is fixed while every test builds its
    // own dialogs, and (*w).*c.list picks the list of the dialog at hand.
    QComboBox *ConfigWindow::*list;
    const LabelTable *table;
};
// Ties each setting to its list and its label table, so the tests on choices loop over these rows.
// A drop-down list added to the dialog needs a row here to be covered by them.
const ChoiceControl kChoices[] = {
    {"methodeSigma", &ConfigWindow::methodeSigma, &Config::methodeSigma},
    {"rayonne", &ConfigWindow::rayonne, &Config::rayonne},
    {"deniveleeRaar", &ConfigWindow::deniveleeRaar, &Config::deniveleeRaar},
    {"check_ar", &ConfigWindow::check_ar, &Config::check_ar},
};

// The six whole-number spin boxes.
const std::pair<const char *, QSpinBox * ConfigWindow::*> kWholeNumbers[] = {
    {"nbDec_dist", &ConfigWindow::nbDec_dist}, {"min_crap", &ConfigWindow::min_crap},
    {"max_crap", &ConfigWindow::max_crap},     {"min_crap2", &ConfigWindow::min_crap2},
    {"max_crap2", &ConfigWindow::max_crap2},
};

// A written file as a fresh window would write it in another folder: the folder and the
// creation date left out.
std::string withoutFolderAndDate(const std::string &text, const std::string &folder) {
    // Two runs of the same conversion differ in their temporary folder and possibly in their date;
    // with both taken out, the texts can be compared as a whole.
    std::string out;
    std::istringstream in(text);
    // getline drops the line end and the loop puts one back after each kept line, so a text
    // without a final newline gains one. Both sides of a comparison pass through here, which keeps
    // them alike.
    for (std::string line; std::getline(in, line);) {
        if (line.find("fichier créé le") != std::string::npos)
            continue;
        // Replaces every occurrence in the line, searching from its start each time. It ends
        // because the replacement does not contain the folder's path; the folder must not be
        // empty, as an empty text is found at position 0 again and again.
        for (std::size_t at; (at = line.find(folder)) != std::string::npos;)
            line.replace(at, folder.size(), "<dir>");
        out += line + "\n";
    }
    return out;
}

// Runs "Convertir" towards `button` on the tab at `index`; gives the text of the file written last.
std::string convert(WindowUnderTest &t, int index, const char *button) {
    // The command is run on the current tab, so the tab has to be selected before the launch.
    t.w().editor->setCurrentIndex(index);
    // Set before the launch because the dialog is answered while launch_convertion_niv is still
    // running. The handler stays in place afterwards, and the next convert or runSettingsCommand
    // replaces it.
    t.onDialog = press(button);
    t.w().launch_convertion_niv();
    // The current tab is asked for after the command, not before, so the path is that of the tab
    // the conversion left in front.
    return withoutFolderAndDate(readAll(t.current()->file->path), t.dir.path());
}

// The settings dialog run by the window's command, answered by `answer`.
void runSettingsCommand(WindowUnderTest &t, const std::function<void(ConfigWindow &)> &answer) {
    // Counted from here rather than from zero, since conversions run earlier in the same window
    // may have raised the counter too.
    const int before = t.dialogsRun;
    t.onDialog = [&](QDialog &dialog) {
        // The cast gives null when another kind of dialog comes up, and the check then stops
        // before answer is called.
        auto *w = qobject_cast<ConfigWindow *>(&dialog);
        QVERIFY(w);
        answer(*w);
    };
    t.w().set_config_niv();
    // The handler holds references to this function's parameters, so it must not outlive the call.
    t.onDialog = nullptr;
    // Exactly one dialog: none would mean that answer never ran, and the caller's checks would
    // then say nothing about the settings.
    QCOMPARE(t.dialogsRun, before + 1);
}

// Whether every label, list, box and button of the dialog is shown whole inside it.
void verifyNothingIsCut(ConfigWindow &w) {
    // The dialog must already be on screen, since isVisible is false for the children of a hidden
    // window and the first control would fail.
    QVERIFY(w.width() >= 300 && w.height() >= 400);
    // The dialog's rectangle in its own coordinates, starting at (0, 0); each control is mapped
    // into the same coordinates below before the two are compared.
    const QRect inside = w.rect();
    for (QWidget *c : w.findChildren<QWidget *>()) {
        // Controls that carry a text are held to their full preferred width, because anything
        // narrower could cut the wording. Spin boxes and groups need only their minimum width.
        const bool textual = qobject_cast<QLabel *>(c) || qobject_cast<QComboBox *>(c) ||
                             qobject_cast<QCheckBox *>(c) || qobject_cast<QPushButton *>(c);
        if (!textual && !qobject_cast<QAbstractSpinBox *>(c) && !qobject_cast<QGroupBox *>(c))
            continue;
        // Such inner widgets are laid out by the control that owns them, so they are not measured
        // on their own.
        if (qobject_cast<QComboBox *>(c->parentWidget()) ||
            qobject_cast<QAbstractSpinBox *>(c->parentWidget()))
            continue; // the line edit inside a spin box or list
        // Class and text together name the control in a failure message; the text part is empty
        // for a widget without a "text" property.
        const QString name = c->metaObject()->className() + QString(" ") + c->property("text").toString();
        QVERIFY2(c->isVisible(), qPrintable(name));
        // A control may sit several groups deep, and its own position is relative to its parent,
        // hence the mapping up to the dialog.
        const QRect at(c->mapTo(&w, QPoint(0, 0)), c->size());
        QVERIFY2(inside.contains(at), qPrintable(name));
        // Only the width depends on the kind of control. The height is checked against the minimum
        // hint for all of them, so a label, list or button may be lower than its preferred height.
        const QSize needed = textual ? c->sizeHint() : c->minimumSizeHint();
        QVERIFY2(c->width() >= needed.width() && c->height() >= c->minimumSizeHint().height(),
                 qPrintable(QString("%1: %2x%3 < %4x%5")
                                .arg(name)
                                .arg(c->width())
                                .arg(c->height())
                                .arg(needed.width())
                                .arg(c->minimumSizeHint().height())));
    }
}

} // namespace

// Qt Test runs each private slot as a separate test. Each builds its own store or window in its
// own temporary folder, so none depends on what another one saved.
class ConfigWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Uses the fixture whose values differ from the shipped ones, so a control left at its default
    // instead of being filled from the store shows up.
    void showsTheStoredSettings() {
        StoreUnderTest s(kSections);
        auto w = s.dialog();
        QCOMPARE(w->windowTitle(), QString("Choix des paramètres de traitement du nivellement"));
        QCOMPARE(w->pos(), QPoint(100, 100));
        QVERIFY(w->width() >= 300 && w->height() >= 400);

        // Looked up with at(), which throws for a key without an entry: a row added to kChoices
        // has to be given its expected text here.
        const std::map<std::string, QString> shown = {
            {"methodeSigma", "Sigma pondéré sur le nombre de portées"},
            {"rayonne", "Depuis la dernière visée"},
            {"deniveleeRaar", "Une portée moyenne, écart-type d'une portée simple"},
            {"check_ar", "Afficher uniquement les dénivelées multiples"},
        };
        for (const ChoiceControl &c : kChoices) {
            QComboBox *list = (*w).*c.list;
            QCOMPARE(itemsOf(list), labelsOf(*c.table));
            QCOMPARE(list->currentText(), shown.at(c.key));
            QVERIFY(!list->isEditable());
        }

        QVERIFY(w->suppr_crapauds->isChecked());
        QVERIFY(!w->verbose->isChecked());
        QVERIFY(w->second_interval->isChecked());
        // These two boxes have no text of their own because the label of their form row names
        // them; second_interval stands outside a form and carries its own.
        QCOMPARE(w->suppr_crapauds->text(), QString());
        QCOMPARE(w->verbose->text(), QString());
        QCOMPARE(w->second_interval->text(), QString("Activer un deuxième intervalle"));

        // Value shown first, largest value accepted second, for each key of kWholeNumbers.
        const std::map<std::string, std::pair<int, int>> valueAndMaximum = {
            {"nbDec_dist", {3, 99}},          {"min_crap", {1000, 10000000}},
            {"max_crap", {9999, 10000000}},   {"min_crap2", {90000, 10000000}},
            {"max_crap2", {99999, 10000000}},
        };
        for (const auto &[key, spin] : kWholeNumbers) {
            QSpinBox *box = (*w).*spin;
            QCOMPARE(box->value(), valueAndMaximum.at(key).first);
            QCOMPARE(box->minimum(), 0);
            QCOMPARE(box->maximum(), valueAndMaximum.at(key).second);
            QCOMPARE(box->singleStep(), 1);
        }
        QCOMPARE(w->ref_stdv->value(), 1.0);
        QCOMPARE(w->ref_stdv->decimals(), 2);
        QCOMPARE(w->ref_stdv->singleStep(), 0.01);
        QCOMPARE(w->ref_stdv->minimum(), 0.0);
        QCOMPARE(w->ref_stdv->maximum(), 99.99);
        // Building the dialog writes nothing.
        QCOMPARE(readAll(s.path), readAll(fixturePath("config/sections_around_niv.json")));
    }

    // Each row follows one value from the store to the control and back to the file. A stored
    // 1.236 is shown as 1.24 because the box keeps two decimals, and is saved as 1.24; 120.5 stops
    // at the maximum 99.99. The 1e12 row lies beyond the range of an int, so it must be limited
    // before it is converted to one.
    void storedValuesOutsideTheRangesAreShownClampedAndSavedSo() {
        const struct {
            const char *key;
            ordered_json stored;
            double shown;
            // The JSON text rather than a number, because "1.0" and "1" are equal as numbers: this
            // is how the rows check that ref_stdv is saved as a decimal and the others as whole
            // numbers.
            const char *saved;
        } cases[] = {
            {"nbDec_dist", 150, 99, "99"},
            {"nbDec_dist", -2, 0, "0"},
            {"ref_stdv", 1, 1.0, "1.0"},
            {"ref_stdv", 1.236, 1.24, "1.24"},
            {"ref_stdv", 1.5, 1.5, "1.5"},
            {"ref_stdv", 120.5, 99.99, "99.99"},
            {"ref_stdv", -1, 0.0, "0.0"},
            {"min_crap", -5, 0, "0"},
            {"max_crap", 25000000, 10000000, "10000000"},
            {"min_crap2", -1, 0, "0"},
            {"max_crap2", 1e12, 10000000, "10000000"},
            {"min_crap", 1000.0, 1000, "1000"}, // a whole number saved whole
        };
        for (const auto &c : cases) {
            StoreUnderTest s;
            // Set in memory: the store need not accept such values from a file.
            s.store->niv()[c.key] = c.stored;
            auto w = s.dialog();
            // Below every range in the table, so a key that matches no control fails the
            // comparison instead of passing by chance.
            double shown = -1;
            if (std::string(c.key) == "ref_stdv")
                shown = w->ref_stdv->value();
            else
                for (const auto &[key, spin] : kWholeNumbers)
                    if (key == std::string(c.key))
                        shown = ((*w).*spin)->value();
            QCOMPARE(shown, c.shown);
            pressOk(*w);
            QCOMPARE(w->result(), int(QDialog::Accepted));
            // The file and the store are both compared as text, so they must agree in the form of
            // the number as well as in its value.
            QCOMPARE(QString::fromStdString(s.savedNiv()[c.key].dump()), QString(c.saved));
            QCOMPARE(s.store->niv()[c.key].dump(), std::string(c.saved));
        }
    }

    void groupsHoldTheirRowsInOrder() {
        StoreUnderTest s;
        auto w = s.dialog();
        // The cast is null for any other kind of layout, so the vertical stacking is checked
        // before the items are read.
        auto *column = qobject_cast<QVBoxLayout *>(w->layout());
        QVERIFY(column);
        QCOMPARE(column->count(), 4);
        QCOMPARE(column->itemAt(0)->widget(), w->groupReduction);
        QCOMPARE(column->itemAt(1)->widget(), w->groupInterface);
        QCOMPARE(column->itemAt(2)->widget(), w->groupCrapauds);
        QCOMPARE(column->itemAt(3)->widget(), w->buttons);

        // Widgets are compared by address, so a label set beside the wrong control fails even when
        // both rows exist.
        const struct {
            QGroupBox *group;
            QString title;
            std::vector<std::pair<QString, QWidget *>> rows;
        } groups[] = {
            {w->groupReduction,
             "Paramètres de réduction",
             {{"Gestion des écarts types", w->methodeSigma},
              {"Écart-type de référence en mm", w->ref_stdv},
              {"Méthode de réduction des coups rayonnés", w->rayonne},
              {"Méthode de réduction des dénivelées RAAR", w->deniveleeRaar}}},
            {w->groupInterface,
             "Options d'interface",
             {{"Conversion avec suppression des crapauds", w->suppr_crapauds},
              {"Vérifier la fermeture aller-retour", w->check_ar},
              {"Commentaires détaillés dans les fichiers obs", w->verbose},
              {"Nombre de décimales pour les distances en commentaire", w->nbDec_dist}}},
            {w->groupFirstInterval,
             "Premier Intervalle",
             {{"Borne minimum", w->min_crap}, {"Borne maximum", w->max_crap}}},
            {w->groupSecondInterval,
             "Deuxième Intervalle",
             {{"Borne minimum", w->min_crap2}, {"Borne maximum", w->max_crap2}}},
        };
        for (const auto &g : groups) {
            QCOMPARE(g.group->title(), g.title);
            auto *form = qobject_cast<QFormLayout *>(g.group->layout());
            QVERIFY(form);
            // Checked before the loop, which uses r as an index into g.rows: a form with more rows
            // than expected stops here instead of reading past the end.
            QCOMPARE(form->rowCount(), int(g.rows.size()));
            for (int r = 0; r < form->rowCount(); ++r) {
                auto *label = qobject_cast<QLabel *>(form->itemAt(r, QFormLayout::LabelRole)->widget());
                QVERIFY(label);
                QCOMPARE(label->text(), g.rows[r].first);
                QCOMPARE(form->itemAt(r, QFormLayout::FieldRole)->widget(), g.rows[r].second);
            }
        }

        QCOMPARE(w->groupCrapauds->title(), QString("Intervalle de numérotation des crapauds"));
        QLayout *intervals = w->groupCrapauds->layout();
        QCOMPARE(intervals->count(), 3);
        QCOMPARE(intervals->itemAt(0)->widget(), w->groupFirstInterval);
        QCOMPARE(intervals->itemAt(1)->widget(), w->second_interval);
        QCOMPARE(intervals->itemAt(2)->widget(), w->groupSecondInterval);

        QStringList buttons;
        for (QAbstractButton *b : w->buttons->buttons())
            buttons << b->text();
        // The order of a button box depends on the platform's style, so the texts are sorted
        // before the comparison.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Annuler", "OK"}));
    }

    void theSecondIntervalSwitchEnablesItsGroup() {
        // Both starting states are tried, since the group must follow the stored value when the
        // dialog is built as well as the later clicks.
        for (bool on : {true, false}) {
            StoreUnderTest s(ordered_json{{"second_interval", on}});
            auto w = s.dialog();
            w->show();
            QCOMPARE(w->groupSecondInterval->isEnabled(), on);
            // A widget counts as disabled when a parent is, so this box follows its group without
            // being switched itself.
            QCOMPARE(w->min_crap2->isEnabled(), on);
            QVERIFY(w->groupFirstInterval->isEnabled());
            w->second_interval->click();
            QCOMPARE(w->groupSecondInterval->isEnabled(), !on);
            QCOMPARE(w->max_crap2->isEnabled(), !on);
            // A second click brings the starting state back, which shows that the switch works in
            // both directions.
            w->second_interval->click();
            QCOMPARE(w->groupSecondInterval->isEnabled(), on);
        }
    }

    void okWithoutChangeRewritesTheWholeFileInItsWrittenForm() {
        StoreUnderTest s(kSections);
        auto w = s.dialog();
        pressOk(*w);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QVERIFY(s.shown.empty());
        // A second fixture, not the first: saving changes the form of the text, for instance the
        // whole ref_stdv becomes a decimal, so the result is compared byte for byte with the saved
        // form.
        const std::string expected = readAll(fixturePath("config/sections_around_niv.saved.json"));
        QCOMPARE(readAll(s.path), expected);
        // The store holds what the file holds: ref_stdv now the decimal 1.0.
        QCOMPARE(s.store->serialise(), expected);
        QVERIFY(s.store->niv()["ref_stdv"].is_number_float());
        // No temporary file left beside it.
        QCOMPARE(std::distance(fs::directory_iterator(s.dir.file("ConfigFile")), fs::directory_iterator()),
                 std::ptrdiff_t(1));
    }

    // Starts from the shipped settings and sets every control, so a control that OK forgets leaves
    // its old value in the result unless the two happen to be equal.
    void everyEditedControlIsSavedInTheSettingsOrder() {
        StoreUnderTest s;
        auto w = s.dialog();
        w->methodeSigma->setCurrentIndex(0);
        w->suppr_crapauds->setChecked(true);
        w->verbose->setChecked(false);
        w->nbDec_dist->setValue(5);
        w->ref_stdv->setValue(2.35);
        w->rayonne->setCurrentIndex(1);
        w->deniveleeRaar->setCurrentIndex(2);
        w->check_ar->setCurrentIndex(1);
        w->min_crap->setValue(10);
        w->max_crap->setValue(20);
        w->second_interval->setChecked(true);
        w->min_crap2->setValue(30);
        w->max_crap2->setValue(40);
        pressOk(*w);
        const ordered_json expected = ordered_json::parse(R"({
            "methodeSigma": "obs", "suppr_crapauds": true, "verbose": false, "nbDec_dist": 5,
            "ref_stdv": 2.35, "rayonne": "FromLastSight", "deniveleeRaar": "1denivSigma1",
            "check_ar": "JustDenivMult", "min_crap": 10, "max_crap": 20, "second_interval": true,
            "min_crap2": 30, "max_crap2": 40})");
        // Compared as text because the library treats 1 and 1.0 as equal, while the text also
        // shows the form of numbers and the order of the members.
        QCOMPARE(QString::fromStdString(s.savedNiv().dump()), QString::fromStdString(expected.dump()));
        QCOMPARE(QString::fromStdString(s.store->niv().dump()), QString::fromStdString(expected.dump()));
    }

    void eachChoiceIsSavedAsItsKey() {
        for (const ChoiceControl &c : kChoices)
            for (const auto &[value, label] : *c.table) {
                // A new store for each choice, so that each save starts from the shipped settings
                // and not from the choice saved just before.
                StoreUnderTest s;
                auto w = s.dialog();
                QComboBox *list = (*w).*c.list;
                // The entry is found by its label and checked by its key, which ties the two
                // columns of the table together. A missing label gives -1, which leaves the list
                // without a selection.
                list->setCurrentIndex(list->findText(QString::fromStdString(label)));
                pressOk(*w);
                QCOMPARE(s.savedNiv()[c.key].get<std::string>(), value);
                QCOMPARE(s.store->niv()[c.key].get<std::string>(), value);
            }
    }

    // Bounds entered the wrong way round are swapped on saving: 5000 and 2000 are stored as 2000
    // and 5000. Equal bounds stay as they are.
    void intervalBoundsAreSavedInOrder() {
        const struct {
            int lower, upper; // as entered under "Borne minimum" and "Borne maximum"
            int savedMin, savedMax;
        } cases[] = {{10, 20, 10, 20}, {5000, 2000, 2000, 5000}, {15, 15, 15, 15}, {1, 0, 0, 1}};
        for (const auto &c : cases) {
            // The second interval switched off: its bounds are saved all the same.
            StoreUnderTest s(ordered_json{{"second_interval", false}});
            auto w = s.dialog();
            w->min_crap->setValue(c.lower);
            w->max_crap->setValue(c.upper);
            // Shifted by 100 so that the two intervals never hold the same pair: with 5000 and
            // 2000 above, 5100 and 2100 are entered here and 2100 and 5100 expected. Bounds
            // written to the wrong interval would show.
            w->min_crap2->setValue(c.lower + 100);
            w->max_crap2->setValue(c.upper + 100);
            pressOk(*w);
            const ordered_json niv = s.savedNiv();
            QCOMPARE(niv["min_crap"].get<int>(), c.savedMin);
            QCOMPARE(niv["max_crap"].get<int>(), c.savedMax);
            QCOMPARE(niv["min_crap2"].get<int>(), c.savedMin + 100);
            QCOMPARE(niv["max_crap2"].get<int>(), c.savedMax + 100);
            QCOMPARE(niv["second_interval"].get<bool>(), false);

            // Built from the store after OK, so it shows the bounds in their saved order and not
            // as they were typed.
            auto again = s.dialog();
            QCOMPARE(again->min_crap->value(), c.savedMin);
            QCOMPARE(again->max_crap->value(), c.savedMax);
            QCOMPARE(again->min_crap2->value(), c.savedMin + 100);
            QCOMPARE(again->max_crap2->value(), c.savedMax + 100);
            QVERIFY(!again->groupSecondInterval->isEnabled());
        }
    }

    void cancelRecordsNothing() {
        const struct {
            const char *how;
            // Receives the open dialog and closes it in its own way; all of them must end in
            // Rejected.
            std::function<void(ConfigWindow &)> cancel;
        } ways[] = {
            {"Annuler", [](ConfigWindow &w) { w.buttons->button(QDialogButtonBox::Cancel)->click(); }},
            {"title bar", [](ConfigWindow &w) { w.close(); }},
            {"Escape", [](ConfigWindow &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        };
        for (const auto &way : ways) {
            StoreUnderTest s(kSections);
            // A copy, not a reference: later changes to the store would otherwise alter both sides
            // of the comparison.
            const ordered_json before = s.store->config;
            const std::string fileBefore = readAll(s.path);
            auto w = s.dialog();
            w->show();
            // The dialog has to be on screen for the key press to reach it and for the check that
            // it is hidden afterwards to mean something.
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            // Every edit from here differs from the fixture, for example 3 decimals become 7 and
            // 1000 becomes 5, so a value that slipped through Cancel would be seen.
            w->methodeSigma->setCurrentIndex(0);
            w->suppr_crapauds->setChecked(false);
            w->nbDec_dist->setValue(7);
            w->ref_stdv->setValue(3.3);
            w->min_crap->setValue(5);
            w->second_interval->setChecked(false);
            way.cancel(*w);
            QVERIFY2(!w->isVisible(), way.how);
            QCOMPARE(w->result(), int(QDialog::Rejected));
            QVERIFY2(s.store->config == before, way.how);
            QCOMPARE(readAll(s.path), fileBefore);

            // A new dialog reads the store again, which shows that none of the abandoned edits
            // comes back.
            auto again = s.dialog();
            QCOMPARE(again->methodeSigma->currentText(), QString("Sigma pondéré sur le nombre de portées"));
            QVERIFY(again->suppr_crapauds->isChecked());
            QCOMPARE(again->nbDec_dist->value(), 3);
            QCOMPARE(again->ref_stdv->value(), 1.0);
            QCOMPARE(again->min_crap->value(), 1000);
            QVERIFY(again->second_interval->isChecked());
        }
    }

    void aSettingsFileThatCannotBeWrittenChangesNothing() {
        StoreUnderTest s(kSections);
        const ordered_json before = s.store->config;
        const std::string fileBefore = readAll(s.path);
        auto w = s.dialog();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->methodeSigma->setCurrentIndex(0);
        w->nbDec_dist->setValue(4);

        // The settings folder replaced by a plain file: nothing can be written into it.
        fs::rename(s.dir.file("ConfigFile"), s.dir.file("kept"));
        // With a file named ConfigFile in the folder's place, the path to config.json runs through
        // something that is not a folder; the reason in the message below comes from this.
        s.dir.write("ConfigFile", "");
        pressOk(*w);
        QCOMPARE(s.shown.size(), std::size_t(1));
        QCOMPARE(s.shown[0].title, QString("Erreur"));
        QCOMPARE(s.shown[0].text,
                 QString::fromStdString(
                     "Les réglages n'ont pas été enregistrés : le fichier de réglages " + s.path +
                     " ne peut pas être écrit (un élément du chemin n'est pas un dossier)."));
        QVERIFY(w->isVisible()); // open for another try or Cancel
        // The store must keep its old values when the write fails, or the running program would
        // work with settings that the file does not hold.
        QVERIFY(s.store->config == before);
        QCOMPARE(readAll(s.dir.file("kept/config.json")), fileBefore);
        // One entry only: the failed save left no temporary file in the folder that was moved
        // away.
        QCOMPARE(std::distance(fs::directory_iterator(s.dir.file("kept")), fs::directory_iterator()),
                 std::ptrdiff_t(1));

        // The folder back in place: OK again saves what the dialog shows.
        fs::remove(s.dir.file("ConfigFile"));
        // Possible only once the plain file is removed, since a folder cannot be renamed onto an
        // existing file.
        fs::rename(s.dir.file("kept"), s.dir.file("ConfigFile"));
        pressOk(*w);
        // Still the one box from the first try, so the second OK succeeded without a message.
        QCOMPARE(s.shown.size(), std::size_t(1));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(s.savedNiv()["methodeSigma"].get<std::string>(), std::string("obs"));
        QCOMPARE(s.store->niv()["nbDec_dist"].get<int>(), 4);
        // Saving the leveling settings must leave the other sections of the file alone.
        QVERIFY(s.store->config["topo"] == before["topo"]);
    }

    void aReadOnlySettingsFileIsRefusedAndKeptAsItIs() {
        StoreUnderTest s(kSections);
        const std::string fileBefore = readAll(s.path);
        fs::permissions(s.path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        auto w = s.dialog();
        w->nbDec_dist->setValue(4);
        pressOk(*w);
        QCOMPARE(s.shown.size(), std::size_t(1));
        QCOMPARE(s.shown[0].title, QString("Erreur"));
        // Root is not held back by permission bits, so under that account the refusal rests on the
        // file's read-only mode and is worded differently. The test accepts the wording that fits
        // the account it runs under.
        const std::string why = ::geteuid() == 0 ? "fichier en lecture seule" : "permission refusée";
        QCOMPARE(s.shown[0].text, QString::fromStdString("Les réglages n'ont pas été enregistrés : le fichier de réglages " +
                                                         s.path + " ne peut pas être écrit (" + why + ")."));
        QCOMPARE(readAll(s.path), fileBefore);
        // The mode is checked too: a save that replaced the file or lifted the protection for a
        // moment could leave other permissions behind.
        QCOMPARE(fs::status(s.path).permissions(),
                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        QCOMPARE(std::distance(fs::directory_iterator(s.dir.file("ConfigFile")), fs::directory_iterator()),
                 std::ptrdiff_t(1));
    }

    void everyControlIsShownWholeAtTheDialogsSize() {
        StoreUnderTest s;
        auto w = s.dialog();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        verifyNothingIsCut(*w);
        // Asked for 300 × 400 again, as on a small screen: the dialog keeps what its rows need.
        w->resize(300, 400);
        // Lets the pending events run, so that the layout has settled after the resize before the
        // controls are measured.
        QTest::qWait(0);
        verifyNothingIsCut(*w);
        // The longest choices shown.
        w->deniveleeRaar->setCurrentIndex(1);
        w->methodeSigma->setCurrentIndex(2);
        w->check_ar->setCurrentIndex(1);
        verifyNothingIsCut(*w);
    }

    // The command must check the settings before it opens anything: a wrong choice, a missing
    // member and a text in place of a number each give one message naming the setting.
    void settingsTheDialogCannotShowAreReportedAndNothingOpens() {
        const struct {
            const char *key;
            std::optional<ordered_json> stored; // none: the member is missing
            QString message;
        } cases[] = {
            {"rayonne", ordered_json("Nulle part"),
             "Réglage de nivellement « rayonne » : la valeur « Nulle part » n'est pas un choix connu"},
            {"verbose", std::nullopt, "Réglage de nivellement « verbose » absent du fichier de réglages"},
            {"nbDec_dist", ordered_json("deux"), "Réglage de nivellement « nbDec_dist » : un nombre attendu"},
        };
        for (const auto &c : cases) {
            WindowUnderTest t;
            // Read before the store is altered, to show at the end that reporting the error did
            // not write the altered settings back.
            const std::string file = readAll(t.dir.file("ConfigFile/config.json"));
            // Set in memory: the store need not accept such settings from a file.
            if (c.stored)
                t.w().config->niv()[c.key] = *c.stored;
            else
                t.w().config->niv().erase(c.key);
            t.action("Configuration : Ctrl+Shift+C")->trigger();
            // The counter covers dialogs only; the error box is recorded separately in shown.
            QCOMPARE(t.dialogsRun, 0);
            QCOMPARE(t.shown.size(), std::size_t(1));
            QCOMPARE(t.shown[0].title, QString("Erreur"));
            QCOMPARE(t.shown[0].text, c.message);
            QCOMPARE(readAll(t.dir.file("ConfigFile/config.json")), file);
        }
    }

    void theCommandRunsTheDialogOnTheWindowsStore() {
        WindowUnderTest t;
        // Shortcuts are delivered to the active window only, so the key presses below need it
        // shown and active.
        QVERIFY(t.showActive());
        t.w().menu->setCurrentIndex(2); // "Nivellement"
        t.onDialog = [&](QDialog &dialog) {
            auto *w = qobject_cast<ConfigWindow *>(&dialog);
            QVERIFY(w);
            // Compared by address: the dialog must edit the window's own store, not a copy whose
            // changes the window would miss.
            QCOMPARE(&w->config, t.w().config.get());
            QCOMPARE(w->parentWidget(), static_cast<QWidget *>(&t.w()));
            w->nbDec_dist->setValue(4);
            pressOk(*w);
        };
        // The dialog runs inside this call and is answered by the handler above, so the saved
        // value can be checked straight after.
        QTest::keyClick(t.window.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(t.dialogsRun, 1);
        QCOMPARE(t.w().config->niv()["nbDec_dist"].get<int>(), 4);
        QCOMPARE(ordered_json::parse(readAll(t.dir.file("ConfigFile/config.json")))["niv"]["nbDec_dist"]
                     .get<int>(),
                 4);
        QVERIFY(t.shown.empty());

        // The dialog built anew shows the saved value; Cancel keeps it.
        runSettingsCommand(t, [](ConfigWindow &w) {
            QCOMPARE(w.nbDec_dist->value(), 4);
            w.nbDec_dist->setValue(8);
            w.reject();
        });
        QCOMPARE(t.w().config->niv()["nbDec_dist"].get<int>(), 4);

        t.w().menu->setCurrentIndex(0); // "Fichier": the shortcut is not live
        QTest::keyClick(t.window.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        // One run from the first shortcut and one from runSettingsCommand; the last key press adds
        // none.
        QCOMPARE(t.dialogsRun, 2);
    }

    // Changes a setting while tabs are open, repeats the same conversion and compares it with a
    // window started on the new settings. A tab that kept its own copy of the old settings would
    // give the old result.
    void tabsOpenedBeforeWorkWithTheSavedSettings() {
        const struct {
            const char *what;
            const char *record;    // fixture of the open record
            const char *name;      // its name in the test folder
            bool toFieldBookFirst; // the record converted to a field book, which then gets its own tab
            // With toFieldBookFirst the record stays in tab 0 and the field book takes tab 1,
            // which is why those rows run on tab 1.
            std::pair<int, const char *> command; // (tab, button) run before and after OK
            ordered_json changed;                 // what the dialog changes
        } cases[] = {
            // The sigma method of the reduction of a field book.
            {"methodeSigma",
             "conversion/line_through_turning_point.GSI",
             "L.GSI",
             true,
             {1, "obs"},
             {{"methodeSigma", "nbPortees"}}},
            // The reference standard deviation that the DAT reader gives every reading.
            {"ref_stdv", "dat/french_raar.dat", "R.dat", false, {0, "carnet"}, {{"ref_stdv", 2.5}}},
            // The reference standard deviation in the reduction weighted by distance.
            {"ref_stdv",
             "conversion/line_through_turning_point.GSI",
             "L.GSI",
             true,
             {1, "obs"},
             {{"ref_stdv", 2.5}}},
        };
        for (const auto &c : cases) {
            const std::string record = readAll(fixturePath(c.record));
            // Results with the shipped settings, in a window whose tabs stay open.
            WindowUnderTest t;
            t.w().file_open(t.write(c.name, record));
            if (c.toFieldBookFirst)
                convert(t, 0, "carnet");
            const std::string before = convert(t, c.command.first, c.command.second);

            runSettingsCommand(t, [&](ConfigWindow &w) {
                // Only the members present in changed are set. A further setting in the table
                // needs its own branch here, or the dialog would be accepted without that change.
                if (c.changed.contains("methodeSigma"))
                    w.methodeSigma->setCurrentText(QString::fromStdString(
                        Config::label(Config::methodeSigma, c.changed["methodeSigma"].get<std::string>())));
                if (c.changed.contains("ref_stdv"))
                    w.ref_stdv->setValue(c.changed["ref_stdv"].get<double>());
                pressOk(w);
            });
            const std::string after = convert(t, c.command.first, c.command.second);

            // The same as a window started with those settings.
            WindowUnderTest fresh(c.changed);
            // The same record under the same name, so that the two windows' files differ only in
            // folder and date, which convert takes out.
            fresh.w().file_open(fresh.write(c.name, record));
            if (c.toFieldBookFirst)
                convert(fresh, 0, "carnet");
            const std::string expected = convert(fresh, c.command.first, c.command.second);

            // Makes sure the setting affects this conversion at all; if it did not, the comparison
            // with the fresh window would hold even for a tab that ignored the change.
            QVERIFY2(after != before, c.what);
            QCOMPARE(QString::fromStdString(after), QString::fromStdString(expected));
            QVERIFY(t.shown.empty());
        }
    }
};

// The moc file included after this is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
ORVANE_GUI_TEST_MAIN(ConfigWindowTest)
#include "ConfigWindowTest.moc"
