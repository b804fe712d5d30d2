/*
 * Compares two terminal settings member by member, leaving out the line speeds, and prints them as
 * text.
 */
#include "support/TerminalSettings.h"

#include <cstring>
#include <sstream>

namespace qn::test {

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string describeSettings(const termios& t) {
    std::ostringstream text;
    text << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag << " lflag "
         << t.c_lflag << " cc";
    // cc_t is a character type, so without the cast the raw control characters would be printed,
    // not their hex values.
    for (cc_t c : t.c_cc) text << ' ' << static_cast<unsigned>(c);
    return text.str();
}

}  // namespace qn::test
