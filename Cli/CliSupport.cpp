/*
 * Gives the subcommands their help text, their usage-error exit, their settings and the loop over
 * their sources. A subcommand parses its arguments first and leaves through usageError with 2,
 * then calls loadConfig and gives up with 1 when that holds nothing. Those that work through
 * sources end with forEachSource, whose result becomes the exit status, except that convertir may
 * turn a 0 into 3.
 */
#include "Cli/CliSupport.h"

#include "ConfigFile/SettingsLocation.h"
#include "Core/Common/Errors.h"

#include <exception>
#include <iostream>

// Goes to standard output for --help and to standard error after a usage error. The literals join
// into one string, so each line needs its own \n. The limit of 16 traverses repeats
// kTraversesPerPicture, and the exit codes repeat the numbers the commands return: change both
// sides together.
const char *const kUsage =
    "Usage : orvane-cli convertir FICHIER… [--vers carnet|obs] [--supprimer-crapauds] [--controle] [--config CHEMIN]\n"
    "        orvane-cli fermeture FICHIER.obs… [--config CHEMIN]\n"
    "        orvane-cli comparer FICHIER.obs FICHIER.cor [--config CHEMIN]\n"
    "        orvane-cli concatener FICHIER.obs|FICHIER.cor… [--config CHEMIN]\n"
    "        orvane-cli suffixer FICHIER.obs SUFFIXE [--exceptions POINTS.txt] [--config CHEMIN]\n"
    "        orvane-cli profil FICHIER.carnet|FICHIER.obs [--png SORTIE.png | --pdf SORTIE.pdf] [--config CHEMIN]\n"
    "        orvane-cli --help | --version\n"
    "\n"
    "convertir : convertit chaque relevé GSI ou DAT en carnet de terrain (.carnet) puis, par défaut,\n"
    "            en fichier d'observations (.obs) ; un carnet (.carnet) en fichier d'observations.\n"
    "            Les fichiers sont écrits à côté de leur source, comme le fait la commande « Convertir ».\n"
    "  --vers carnet|obs       format de destination (défaut : obs)\n"
    "  --supprimer-crapauds    supprime les crapauds à la réduction du carnet, quel que soit le réglage\n"
    "                          suppr_crapauds (sans cette option, le réglage décide)\n"
    "  --controle              code de sortie 3 quand une dénivelée du fichier d'observations s'écarte\n"
    "                          des altitudes du niveau au-delà de la tolérance (« Contrôle niveau »)\n"
    "  --config CHEMIN         fichier de réglages (voir « Réglages » plus bas)\n"
    "\n"
    "fermeture : écrit le rapport de fermeture aller-retour (.AR) de chaque fichier d'observations.\n"
    "comparer : compare les dénivelées du fichier d'observations aux altitudes du fichier de\n"
    "           coordonnées et écrit le rapport (.dn) à côté du fichier d'observations.\n"
    "concatener : écrit chaque fichier maître avec ses fichiers appelés (_concat.obs, _concat.cor).\n"
    "suffixer : copie le dossier du fichier d'observations dans un dossier voisin nommé d'après\n"
    "           le suffixe et y ajoute « _SUFFIXE » aux noms de points, sauf à ceux du fichier\n"
    "           de points donné par --exceptions (un point par ligne).\n"
    "profil : dessine le profil de chaque cheminement du carnet ou du fichier d'observations\n"
    "         (hauteurs calculées, altitudes du niveau) comme « Profil du cheminement » ; par défaut\n"
    "         dans FICHIER_profil.png à côté de la source (16 cheminements au plus) ; --pdf écrit\n"
    "         une page par cheminement et le tableau des allers-retours.\n"
    "\n"
    "Réglages : --config CHEMIN, sinon la variable ORVANE_CONFIG, nomme le fichier de réglages.\n"
    "           Sans eux, le programme installé lit ~/.config/orvane/config.json (ou\n"
    "           $XDG_CONFIG_HOME/orvane/config.json), copié des réglages d'origine à la première\n"
    "           utilisation ; lancé depuis les sources, il lit ConfigFile/config.json du dossier courant.\n"
    "\n"
    "Codes de sortie : 0 tout a réussi, 1 au moins un fichier a échoué, 2 erreur d'utilisation,\n"
    "                  3 (avec --controle) une dénivelée s'écarte des altitudes du niveau.\n";

int usageError(const std::string &message) {
    std::cerr << "orvane-cli : " << message << "\n" << kUsage;
    return 2;
}

std::optional<Config> loadConfig(const std::optional<std::string> &path) {
    try {
        std::optional<Config> config;
        // Building the Config reads and checks the file; a ConfigError thrown there ends in the
        // catch below.
        config.emplace(settingsFileToUse(path));
        // The constructor lets a file without a niv section through. Asking for the section here
        // makes such a file fail now, before any source is processed.
        config->niv();
        return config;
    } catch (const ConfigError &e) {
        std::cerr << e.what() << "\n";
        return std::nullopt;
    }
}

int forEachSource(const std::vector<std::string> &sources, const std::function<bool(const std::string &)> &one) {
    bool allOk = true;
    for (const std::string &source : sources) {
        try {
            // The call stands left of && so that it runs even after a failure: results true,
            // false, true leave allOk false, yet all three sources were tried. The other way
            // round, the first failure would skip the rest.
            allOk = one(source) && allOk;
        } catch (const std::exception &e) {
            // An exception counts as the failure of this source alone, and the loop goes on.
            std::cerr << source << " : " << failureText(e) << "\n";
            allOk = false;
        }
        // Redirected standard output is usually buffered: flushing here lets the results of one
        // source appear before the next one starts.
        std::cout.flush();
    }
    return allOk ? 0 : 1;
}
