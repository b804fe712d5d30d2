/*
 * Cuts one word per call from a line and keeps its place in scanPosition. Callers reset it before
 * a new line and pass the same line until an empty word comes back.
 */
#include "cli/TokenScanner.h"

#include <cstddef>

namespace qn {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void TokenScanner::resetScan() { scanPosition = 0; }

void TokenScanner::setDelimiter(int code) { delimiter = static_cast<char>(code & 0xFF); }

std::string TokenScanner::nextWord(std::string_view line) {
    if (line.empty() || scanPosition < 0 || static_cast<std::size_t>(scanPosition) >= line.size()) return {};

    std::size_t start = static_cast<std::size_t>(scanPosition);
    while (start < line.size() && isBlank(line[start])) ++start;
    scanPosition = static_cast<int>(start);
    if (start == line.size()) return {};

    // Tabs are skipped before a word but do not end it: with a space as delimiter, "a\tb c" gives
    // "a\tb", then "c".
    std::size_t end = line.find(delimiter, start);
    if (end == std::string_view::npos) end = line.size();
    // Past the delimiter, or one past the end so the next call finds nothing.
    scanPosition = static_cast<int>(end + 1);
    return std::string(line.substr(start, end - start));
}

}  // namespace qn
