#pragma once

#include "ConfigFile/Config.h"
#include "Gui/Prompts.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGroupBox;
class QSpinBox;

// The modal dialog in which the user edits the leveling settings (section "niv" of the
// settings store). OK records every control and rewrites the settings file whole; Cancel
// records nothing.
class ConfigWindow : public QDialog {
    Q_OBJECT
public:
    // Builds the controls from the store as it is now. Throws ConfigError when a setting is
    // missing, of the wrong type, or names a choice that has no label.
    explicit ConfigWindow(Config &config, std::shared_ptr<Prompts> prompts = nullptr,
                          QWidget *parent = nullptr);

    // The main window's own store, not a copy: what OK records, every tab sees.
    Config &config;
    std::shared_ptr<Prompts> prompts;

    QComboBox *methodeSigma;
    QCheckBox *suppr_crapauds;
    QCheckBox *verbose;
    QSpinBox *nbDec_dist;
    QDoubleSpinBox *ref_stdv;
    QComboBox *rayonne;
    QComboBox *deniveleeRaar;
    QComboBox *check_ar;
    QSpinBox *min_crap;
    QSpinBox *max_crap;
    QCheckBox *second_interval;
    QSpinBox *min_crap2;
    QSpinBox *max_crap2;

    QGroupBox *groupReduction;      // "Paramètres de réduction"
    QGroupBox *groupInterface;      // "Options d'interface"
    QGroupBox *groupCrapauds;       // "Intervalle de numérotation des crapauds"
    QGroupBox *groupFirstInterval;  // "Premier Intervalle"
    QGroupBox *groupSecondInterval; // "Deuxième Intervalle"
    QDialogButtonBox *buttons;

    // OK: records the controls into a copy of the store's tree and writes it to the settings
    // file; only once the file holds them does the copy become the store. When the file
    // cannot be written, the error box says why, and the dialog, the store and the file stay
    // as they were.
    void getInfo();
    // Enables the "Deuxième Intervalle" group when the second interval is switched on.
    void toggle_groupbox(bool checked);

    // Each writes one control's value (or one interval's two bounds) into `niv`.
    void record_methodeSigma(ordered_json &niv) const;
    void record_suppr_crapauds(ordered_json &niv) const;
    void record_verbose(ordered_json &niv) const;
    void record_nbDec_dist(ordered_json &niv) const;
    void record_ref_stdv(ordered_json &niv) const;
    void record_rayonne(ordered_json &niv) const;
    void record_deniveleeRaar(ordered_json &niv) const;
    void record_check_ar(ordered_json &niv) const;
    void record_crap(ordered_json &niv) const;
    void record_second_interval(ordered_json &niv) const;
    void record_crap2(ordered_json &niv) const;

    // The ranges of the controls are those of Config::niv_settings; a stored value outside
    // them is shown clamped and saved so.
};
