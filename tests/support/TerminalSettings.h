#pragma once
// Comparing a terminal's settings, for the checks that the program puts the
// terminal back as it found it.

#include <termios.h>

#include <string>

namespace qn::test {

// Equal input, output, control and local flags and control characters: all
// the program may touch.
bool sameSettings(const termios& a, const termios& b);
std::string describeSettings(const termios& t);

}  // namespace qn::test
