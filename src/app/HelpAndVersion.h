#pragma once
// The two requests every Linux tool answers outside its own command line:
// "qn --help" and "qn --version", each as the only argument.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qn {

// The text written for a convention word, or nothing when the word is not one.
// "--help": the three help pages, each line ended by "\n", no pauses, then
// a short block on what is particular to this system (drives, quoting, keys,
// exit statuses, the manual page).
// "--version": the banner's name and version line and "\n".
std::optional<std::string> conventionText(std::string_view word);

// When the arguments are exactly one convention word, writes its text to out
// and gives the exit status (0; 1 when the text could not be written).
// Otherwise nothing is written and the normal run follows.
std::optional<int> answerConvention(int argc, char** argv, std::FILE* out = stdout);

}  // namespace qn
