/*
 * Works on DOS paths purely as text: splits them into drive, root flag and pieces, walks pieces
 * from a base directory, and converts name lists to directory keys such as "C:\A\B" and back.
 */
#include "platform/DosPath.h"

#include <algorithm>

namespace qn {

// "C:\A\B" gives drive C, rooted, pieces "A" and "B"; "C:A" is not rooted. "C:\" leaves one empty
// piece, which walkPieces skips.
DosPath parseDosPath(std::string_view path) {
    DosPath parsed;
    if (hasDrivePrefix(path)) {
        parsed.drive = path[0];
        path.remove_prefix(2);
    }
    if (!path.empty() && path.front() == '\\') {
        parsed.rooted = true;
        path.remove_prefix(1);
    }
    parsed.pieces = splitAtBackslashes(path);
    return parsed;
}

// The result has at least one piece, even for empty text, and a trailing backslash adds an empty
// one: "A\B\" gives "A", "B" and "".
std::vector<std::string> splitAtBackslashes(std::string_view path) {
    std::vector<std::string> pieces;
    while (true) {
        const std::size_t slash = path.find('\\');
        pieces.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return pieces;
}

// Only a to z change, whatever the locale; other bytes pass through.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = upperAscii(c);
    return upper;
}

std::optional<int> driveIndex(char letter) {
    const char upper = upperAscii(letter);
    if (upper >= 'A' && upper <= 'Z') return upper - 'A';
    return std::nullopt;
}

char driveLetter(int index) { return static_cast<char>('A' + index); }

// A ".." with nothing left to drop is ignored, so a walk cannot climb above the root: from "A",
// the pieces "..", "..", "B" end at "B".
std::vector<std::string> walkPieces(std::vector<std::string> base, const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) {
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") {
            if (!base.empty()) base.pop_back();
            continue;
        }
        base.push_back(piece);
    }
    return base;
}

bool isHostName(std::string_view name) {
    // A plain loop: find_first_of searches the set once per character.
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; });
}

// A root has no names, so its key is just "C:"; dosFormOfKey adds the backslash that makes it a
// path.
std::string directoryKey(int drive, const std::vector<std::string>& names) {
    std::string key{driveLetter(drive), ':'};
    for (const std::string& name : names) {
        key += '\\';
        key += name;
    }
    return key;
}

// Undoes directoryKey, and needs a key of at least the drive's two characters. The root is caught
// early, since splitting empty text would give one empty name instead of none.
std::vector<std::string> keyNames(std::string_view key) {
    key.remove_prefix(2);  // the drive
    if (key.empty()) return {};
    key.remove_prefix(1);  // the "\" before the first name
    return splitAtBackslashes(key);
}

std::string dosFormOfKey(std::string_view key) {
    std::string form(key);
    if (form.size() == 2) form += '\\';
    return form;
}

}  // namespace qn
