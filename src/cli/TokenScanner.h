#pragma once

#include <string>
#include <string_view>

namespace qn {

// Word scanner whose position and delimiter last from one call to the next.
struct TokenScanner {
    int scanPosition = 0;
    char delimiter = ' ';

    void resetScan();
    void setDelimiter(int code);  // the low byte becomes the delimiter
    std::string nextWord(std::string_view line);
};

}  // namespace qn
