#pragma once

#include <string>
#include <string_view>

// Text as it may be shown on a terminal, in one line: control characters
// become \n, \t, \r or \xHH, bytes that are not part of valid UTF-8 become
// \xHH, and a backslash becomes \\, so that the shown text still tells every
// file name apart. Everything else, multi-byte characters included, is kept.
std::string PrintableText(std::string_view text);
