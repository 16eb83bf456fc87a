#include "Core/Common/Errors.h"

#include <fmt/format.h>

ValueError notANumber(std::string_view text, int lineNumber) {
    if (lineNumber > 0)
        return ValueError(fmt::format("Ligne {} : « {} » n'est pas un nombre.", lineNumber, text));
    return ValueError(fmt::format("« {} » n'est pas un nombre.", text));
}

ValueError badLine(std::string_view what, int lineNumber) {
    if (lineNumber > 0)
        return ValueError(fmt::format("Ligne {} : {}", lineNumber, what));
    return ValueError(std::string(what));
}
