/*
 * Makes Qt's own texts French with two translators: a small built-in table for some file type
 * names, and the qtbase catalogue loaded from Qt's translations folder. Qt asks the translator
 * installed last first, so the catalogue answers before the table, which serves only where the
 * catalogue has nothing.
 */
#include "Gui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts of the toolkit that its French catalogue lacks: the kinds of entries the file
// dialog lists in its "Type" column.
class MissingFrench : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No file is loaded into this translator, so the base class would report it empty although the
    // table has texts.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override {
        (void)disambiguation;
        (void)n;
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return QString();
        static const struct {
            const char *english;
            const char *french;
        } texts[] = {{"Folder", "Dossier"}, {"Drive", "Lecteur"}, {"Shortcut", "Raccourci"}, {"Alias", "Alias"}};
        for (const auto &t : texts)
            if (qstrcmp(sourceText, t.english) == 0)
                return QString::fromUtf8(t.french);
        // A null string tells Qt to go on to the next translator, or to the source text.
        return QString();
    }
};

} // namespace

bool installQtFrench(QCoreApplication &app) {
    QCoreApplication::installTranslator(new MissingFrench(&app));
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::French, QLocale::France), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The table installed above stays in place even then.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
