#pragma once

#include "Core/Common/Number.h"

#include <optional>
#include <string>

// One summary record written by the level after a reading.
class RecapitulatifNiv {
public:
    std::optional<std::string> idPt;
    std::optional<double> alti = 0.0; // altitude; absent when the source gave none in metres
    std::optional<Number> ddist;       // back distances minus fore distances
    std::optional<Number> sumdist;     // distance covered since the start of the traverse
    std::string comment;

    const std::optional<std::string> &getIdPt() const { return idPt; }
    const std::optional<double> &getAlti() const { return alti; }
    const std::optional<Number> &getDDist() const { return ddist; }
    const std::optional<Number> &getSumDist() const { return sumdist; }
    const std::string &getComment() const { return comment; }

    void setIdPt(std::optional<std::string> v) { idPt = std::move(v); }
    void setAlti(std::optional<double> v) { alti = v; }
    void setDDist(std::optional<Number> v) { ddist = v; }
    void setSumDist(std::optional<Number> v) { sumdist = v; }
    void setComment(std::string v) { comment = std::move(v); }
};
