#pragma once

#include "Core/AbstractClasses/File.h"
#include "Core/Nivellement/CheminementNiv.h"

#include <optional>

// A file whose lines hold leveling traverses: an instrument record (GSI, DAT) or a field book.
// Its reader assembles the traverses in the order of the lines, and either keeps them in
// contenu_niv or hands each one over as soon as it is assembled, so that a destination can
// be written while the file is read and no model of the whole file is held.
class LevelingFile : public File {
public:
    using File::File;

    std::optional<ContentFileNiv> contenu_niv; // what the last parse read and kept

    // Reads the current lines into contenu_niv; throws ValueError on a bad value.
    void parse_niv(RunContext &run) override { parseHandingOver(run, {}); }
    // The same reading, each traverse handed over as soon as it is assembled rather than
    // kept when `handOver` is given: no model is left then (contenu_niv is emptied). A parse
    // that fails leaves the model of the last one.
    void parseHandingOver(RunContext &run, const TraverseHandOver &handOver) {
        ContentFileNiv content = readTraverses(run, handOver);
        if (handOver)
            contenu_niv.reset();
        else
            contenu_niv = std::move(content);
    }
    // Whether the last parse kept some traverse holding a span.
    bool holdsSpan() const {
        if (contenu_niv)
            for (const CheminementNiv &traverse : contenu_niv->listeCheminements)
                if (traverse.getNbPortees() > 0)
                    return true;
        return false;
    }
    // Whether the traverses read from now on keep the altitudes the level wrote in them
    // (a field book's altitude lines, see LevelHeight); other formats keep none.
    void keepLevelHeights(bool keep) { keepLevelHeights_ = keep; }

protected:
    bool keepLevelHeights_ = false;

    // The reader of the format: the traverses of the current lines, in order, each handed
    // over when `handOver` is given (those kept are then none).
    virtual ContentFileNiv readTraverses(RunContext &run, const TraverseHandOver &handOver) = 0;
};
