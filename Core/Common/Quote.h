#pragma once

#include <string>
#include <string_view>

// A text as a message quotes it: whole up to 80 characters, otherwise its first 80
// characters followed by "…" (a line of a megabyte is not printed whole).
std::string shortQuote(std::string_view text);
