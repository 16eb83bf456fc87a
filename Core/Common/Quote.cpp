#include "Core/Common/Quote.h"

std::string shortQuote(std::string_view text) {
    constexpr std::size_t kShown = 80;
    if (text.size() <= kShown)
        return std::string(text); // at most 80 bytes: at most 80 characters
    std::size_t chars = 0, i = 0;
    for (; i < text.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) are not counted, so the cut falls just before the
        // first byte of the 81st character and never splits one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == kShown)
                break;
            ++chars;
        }
    }
    if (i == text.size())
        return std::string(text);
    std::string out(text.substr(0, i));
    out += "…";
    return out;
}
