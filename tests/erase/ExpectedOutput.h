#pragma once
// The stream-mode bytes of the engine's lines, built from the layout rules:
// status from column 35, CR written as CR LF.

#include <string>

namespace qn::test {

// A result line written from column 1 (no clear before it).
inline std::string resultLine(const std::string& name, const std::string& status) {
    std::string line = "`" + name + "'";
    line += line.size() <= 34 ? std::string(34 - line.size(), ' ') : "\r\n" + std::string(34, ' ');
    return line + status + "\r\n";
}

// A per-file result line after the eraser's clearLine from column 1: 79
// blanks and the grave accent, then the name on the next line.
inline std::string clearedResultLine(const std::string& name, const std::string& status) {
    std::string line = std::string(79, ' ') + "`\r\n" + name + "'";
    const std::size_t used = name.size() + 1;
    line += used <= 34 ? std::string(34 - used, ' ') : "\r\n" + std::string(34, ' ');
    return line + status + "\r\n";
}

inline std::string totalsLine(long count, const std::string& status, const std::string& total) {
    return "\r\n " + std::to_string(count) + "  files " + status + "    " + total + "  bytes recovered.\r\n";
}

}  // namespace qn::test
