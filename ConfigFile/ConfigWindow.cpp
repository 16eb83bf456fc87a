/*
 * Turns the leveling settings into controls, and the controls back into settings when OK is
 * pressed. The constructor fills each control from the "niv" table, groups the controls under
 * their labels and ties the second interval's group to its check box. On OK, getInfo copies the
 * store, lets the record methods overwrite their keys in the copy, writes the copy to the file and
 * then moves its tree into the shared store. The keys are plain strings, so a renamed key must be
 * changed in the constructor, the form rows and the record methods alike.
 */
#include "ConfigFile/ConfigWindow.h"

#include "Core/Common/Errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace {

// A key that the table lacks appears under its own name instead of stopping the dialog.
QString labelOf(const char *key) {
    return QString::fromStdString(Config::label(Config::dico_config_niv, key));
}

// A drop-down list of the table's labels in table order, showing the stored choice.
QComboBox *choiceList(const LabelTable &table, const ordered_json &niv, const char *key) {
    auto *list = new QComboBox;
    for (const auto &[value, label] : table)
        list->addItem(QString::fromStdString(label));
    const std::string stored = nivText(niv, key);
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const auto &row) { return row.first == stored; });
    // An unknown value is refused rather than left showing the first item, which OK would then
    // save without the user having chosen it.
    if (found == table.end())
        throw ConfigError(fmt::format(
            "Réglage de nivellement « {} » : la valeur « {} » n'est pas un choix connu", key, stored));
    // The items were added in table order, so a row's position is also its index in the list: a
    // match on the third row gives 2, which selects the third item.
    list->setCurrentIndex(static_cast<int>(found - table.begin()));
    return list;
}

// `text` stays empty for a box placed in a form row, which has its label beside it. The second
// interval's box stands outside the forms and so carries its own text.
QCheckBox *checkBox(const ordered_json &niv, const char *key, const QString &text = {}) {
    auto *box = new QCheckBox(text);
    box->setChecked(nivBool(niv, key));
    return box;
}

// A whole-number spin box over the setting's range (the one the store checks at loading),
// showing the stored value clamped to that range.
QSpinBox *wholeSpinBox(const ordered_json &niv, const char *key) {
    // The pointer is followed without a test, so `key` must be one of Config::niv_settings.
    const NivSetting &setting = *Config::nivSetting(key);
    auto *spin = new QSpinBox;
    spin->setSingleStep(1);
    // The bounds first, so that they clamp the value.
    spin->setRange(static_cast<int>(setting.minimum), static_cast<int>(setting.maximum));
    // The clamp comes before the conversion to int, so that a huge stored number cannot overflow
    // it. A decimal goes to the nearest whole number: with a range of 0 to 99, 12.6 shows as 13
    // and 250 as 99.
    const double stored = std::clamp(nivNumber(niv, key), setting.minimum, setting.maximum);
    spin->setValue(static_cast<int>(std::lround(stored)));
    return spin;
}

QGroupBox *formGroup(const QString &title, std::initializer_list<std::pair<const char *, QWidget *>> rows) {
    auto *group = new QGroupBox(title);
    auto *form = new QFormLayout(group);
    // Every row keeps its whole label: the dialog grows rather than cutting a text.
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Adding a row gives the control to the group as its parent, which then owns it; the controls
    // are created without one.
    for (const auto &[key, control] : rows)
        form->addRow(labelOf(key), control);
    return group;
}

// The key whose label the list shows; the first such key in table order.
void recordChoice(const QComboBox *list, const LabelTable &table, ordered_json &niv, const char *key) {
    // The list holds only labels, so the value has to be found again from the text shown. When no
    // row matches, the key keeps the value it had.
    const std::string shown = list->currentText().toStdString();
    for (const auto &[value, label] : table)
        if (label == shown) {
            niv[key] = value;
            return;
        }
}

// The two bounds in order: a lower bound above the upper one is saved exchanged.
void recordInterval(const QSpinBox *lower, const QSpinBox *upper, ordered_json &niv, const char *minKey,
                    const char *maxKey) {
    // With 50 typed as the lower bound and 20 as the upper one, minKey gets 20 and maxKey gets 50.
    // The spin boxes are not changed, so after a failed write they still show what was typed.
    niv[minKey] = std::min(lower->value(), upper->value());
    niv[maxKey] = std::max(lower->value(), upper->value());
}

} // namespace

// Only reads from the store. Each control must exist before the formGroup call that places it,
// since the groups take the pointers as they are at that moment.
ConfigWindow::ConfigWindow(Config &config_, std::shared_ptr<Prompts> prompts_, QWidget *parent)
    : QDialog(parent), config(config_), prompts(prompts_ ? std::move(prompts_) : Prompts::interactive()) {
    const QString prefix = QString::fromStdString(resourcePrefix());
    setWindowTitle("Choix des paramètres de traitement du nivellement");
    setWindowIcon(QIcon(prefix + "Ressources/Icons/Orvane.png"));

    const ordered_json &niv = config.niv();
    methodeSigma = choiceList(Config::methodeSigma, niv, "methodeSigma");
    suppr_crapauds = checkBox(niv, "suppr_crapauds");
    verbose = checkBox(niv, "verbose");
    nbDec_dist = wholeSpinBox(niv, "nbDec_dist");
    const NivSetting &refStdv = *Config::nivSetting("ref_stdv");
    ref_stdv = new QDoubleSpinBox;
    // The decimals are set before the range and the value, because the spin box rounds both to the
    // decimals it has at that time.
    ref_stdv->setDecimals(refStdv.decimals);
    ref_stdv->setSingleStep(0.01);
    ref_stdv->setRange(refStdv.minimum, refStdv.maximum);
    // Clamped, then rounded to hundredths: 1.2345 becomes 123.45, then 123, then 1.23. The factor
    // 100, here and in record_ref_stdv, goes with two decimals and must follow if the setting's
    // decimals change.
    ref_stdv->setValue(
        std::round(std::clamp(nivNumber(niv, "ref_stdv"), refStdv.minimum, refStdv.maximum) * 100) / 100);
    rayonne = choiceList(Config::rayonne, niv, "rayonne");
    deniveleeRaar = choiceList(Config::deniveleeRaar, niv, "deniveleeRaar");
    check_ar = choiceList(Config::check_ar, niv, "check_ar");
    min_crap = wholeSpinBox(niv, "min_crap");
    max_crap = wholeSpinBox(niv, "max_crap");
    second_interval = checkBox(niv, "second_interval", "Activer un deuxième intervalle");
    min_crap2 = wholeSpinBox(niv, "min_crap2");
    max_crap2 = wholeSpinBox(niv, "max_crap2");

    groupReduction = formGroup("Paramètres de réduction", {{"methodeSigma", methodeSigma},
                                                           {"ref_stdv", ref_stdv},
                                                           {"rayonne", rayonne},
                                                           {"deniveleeRaar", deniveleeRaar}});
    groupInterface = formGroup("Options d'interface", {{"suppr_crapauds", suppr_crapauds},
                                                       {"check_ar", check_ar},
                                                       {"verbose", verbose},
                                                       {"nbDec_dist", nbDec_dist}});
    groupFirstInterval = formGroup("Premier Intervalle", {{"min_crap", min_crap}, {"max_crap", max_crap}});
    groupSecondInterval =
        formGroup("Deuxième Intervalle", {{"min_crap2", min_crap2}, {"max_crap2", max_crap2}});
    groupCrapauds = new QGroupBox("Intervalle de numérotation des crapauds");
    auto *intervals = new QVBoxLayout(groupCrapauds);
    intervals->addWidget(groupFirstInterval);
    intervals->addWidget(second_interval);
    intervals->addWidget(groupSecondInterval);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Only the text changes: the button keeps its role, so it still leads to QDialog::reject.
    buttons->button(QDialogButtonBox::Cancel)->setText("Annuler");

    auto *column = new QVBoxLayout(this);
    column->addWidget(groupReduction);
    column->addWidget(groupInterface);
    column->addWidget(groupCrapauds);
    column->addWidget(buttons);

    // toggled is emitted only on a change, so the starting state is applied by hand; without this
    // the group would open enabled even when the stored setting is off.
    toggle_groupbox(second_interval->isChecked());
    connect(second_interval, &QCheckBox::toggled, this, &ConfigWindow::toggle_groupbox);
    connect(buttons, &QDialogButtonBox::accepted, this, &ConfigWindow::getInfo);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // At (100, 100), 300 × 400, or larger when the rows need it: no label or list is cut.
    move(100, 100);
    // Width and height are compared separately: a minimum of 420 × 380 gives 420 × 400.
    resize(QSize(300, 400).expandedTo(minimumSizeHint()));
}

// Disabling the group leaves its bounds alone, so switching the interval off and on again brings
// back the same numbers.
void ConfigWindow::toggle_groupbox(bool checked) {
    groupSecondInterval->setEnabled(checked);
}

void ConfigWindow::record_methodeSigma(ordered_json &niv) const {
    recordChoice(methodeSigma, Config::methodeSigma, niv, "methodeSigma");
}

void ConfigWindow::record_suppr_crapauds(ordered_json &niv) const {
    niv["suppr_crapauds"] = suppr_crapauds->isChecked();
}

void ConfigWindow::record_verbose(ordered_json &niv) const {
    niv["verbose"] = verbose->isChecked();
}

void ConfigWindow::record_nbDec_dist(ordered_json &niv) const {
    // An int goes into the tree, so the file shows 3 and not 3.0.
    niv["nbDec_dist"] = nbDec_dist->value();
}

void ConfigWindow::record_ref_stdv(ordered_json &niv) const {
    // Always a decimal number, so that a whole 1 is saved as 1.0.
    niv["ref_stdv"] = std::round(ref_stdv->value() * 100) / 100;
}

void ConfigWindow::record_rayonne(ordered_json &niv) const {
    recordChoice(rayonne, Config::rayonne, niv, "rayonne");
}

void ConfigWindow::record_deniveleeRaar(ordered_json &niv) const {
    recordChoice(deniveleeRaar, Config::deniveleeRaar, niv, "deniveleeRaar");
}

void ConfigWindow::record_check_ar(ordered_json &niv) const {
    recordChoice(check_ar, Config::check_ar, niv, "check_ar");
}

void ConfigWindow::record_crap(ordered_json &niv) const {
    // Both bounds are recorded in one call because they may have to change places.
    recordInterval(min_crap, max_crap, niv, "min_crap", "max_crap");
}

void ConfigWindow::record_second_interval(ordered_json &niv) const {
    niv["second_interval"] = second_interval->isChecked();
}

void ConfigWindow::record_crap2(ordered_json &niv) const {
    // Recorded also while the second interval is switched off.
    recordInterval(min_crap2, max_crap2, niv, "min_crap2", "max_crap2");
}

void ConfigWindow::getInfo() {
    // Copies the path and the whole tree, so write() goes to the same file and keeps the sections
    // that this dialog does not show.
    Config updated = config;
    ordered_json &niv = updated.niv();
    record_methodeSigma(niv);
    record_suppr_crapauds(niv);
    record_verbose(niv);
    record_nbDec_dist(niv);
    record_ref_stdv(niv);
    record_rayonne(niv);
    record_deniveleeRaar(niv);
    record_check_ar(niv);
    record_crap(niv);
    record_second_interval(niv);
    record_crap2(niv);

    // Empty stands for a successful write, so each handler must leave a text here.
    std::string reason;
    try {
        updated.write();
    } catch (const FileError &e) {
        // The short reason is preferred because the message below already names the file; what()
        // stands in when there is none.
        reason = e.reason().empty() ? e.what() : e.reason();
    } catch (const std::exception &e) {
        reason = failureText(e);
    }
    if (!reason.empty()) {
        QMessageBox box(this);
        box.setWindowTitle("Erreur");
        box.setIcon(QMessageBox::Critical);
        box.setWindowIcon(windowIcon());
        box.setStandardButtons(QMessageBox::Ok);
        prompts->showBox(box,
                         QString::fromStdString(fmt::format(
                             "Les réglages n'ont pas été enregistrés : le fichier de réglages {} ne peut pas "
                             "être écrit ({}).",
                             config.config_path, reason)));
        return; // the dialog stays open: the user may retry or cancel
    }
    // Only the tree is replaced, not the path. A reference taken earlier from config.niv() belongs
    // to the old tree and must be fetched again.
    config.config = std::move(updated.config);
    accept();
}
