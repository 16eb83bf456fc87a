#pragma once

#include "ConfigFile/Config.h"
#include "Core/Nivellement/Denivelee.h"
#include "Core/Nivellement/PorteeNiv.h"

#include <map>
#include <string>
#include <vector>

// One traverse: the spans levelled from one known point to another.
class CheminementNiv {
public:
    std::string type = "RA"; // as the source declares it
    std::vector<PorteeNiv> portees;

    const std::vector<PorteeNiv> &getPortees() const { return portees; }
    std::vector<PorteeNiv> &getPortees() { return portees; }
    void setPortees(std::vector<PorteeNiv> p) { portees = std::move(p); }
    void addPortee(PorteeNiv &&p) { portees.push_back(std::move(p)); }
    void addPortee(const PorteeNiv &p) { portees.push_back(p); }
    std::size_t getNbPortees() const { return portees.size(); }

    // This traverse as it stands, its spans in a list of their exact size; this one becomes
    // a new traverse ("RA", no spans) that keeps the room of its list. Readers gather the
    // spans of each traverse in one list reused from traverse to traverse, so a record's
    // spans are moved once and take no spare room.
    CheminementNiv takeSpans();

    // The ordered height differences of the traverse; turning points merged away when
    // `suppr_crapauds` is true. Never modifies the traverse. A span lacking one of its
    // readings yields nothing and is named in a WARNING line, with the traverse's rank
    // `numero` among the traverses of its field book when it is given (not 0).
    std::vector<Denivelee> calculDN(const ordered_json &tab_config_niv, bool suppr_crapauds,
                                    int numero = 0) const;
};

// Traverse number (1, 2, ...) to its non-empty ordered list of height differences.
using DNTable = std::map<int, std::vector<Denivelee>>;

// The leveling content of one file.
class ContentFileNiv {
public:
    std::vector<CheminementNiv> listeCheminements;

    const std::vector<CheminementNiv> &getListeCheminements() const { return listeCheminements; }
    std::vector<CheminementNiv> &getListeCheminements() { return listeCheminements; }
    void addCheminement(CheminementNiv c) { listeCheminements.push_back(std::move(c)); }

    // Numbers only the traverses that yield height differences.
    DNTable provideDNdict(const ordered_json &tab_config_niv, bool suppr_crapauds = true) const;
};

// A point whose name is digits only and falls in a configured turning-point interval.
bool iscrap(const ordered_json &tab_config_niv, const std::optional<std::string> &idPt);

// Turnaround points of a loop traverse.
std::vector<std::string> trouvePointsCentraux(const std::vector<Denivelee> &dns);
