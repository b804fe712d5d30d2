#pragma once
// DOS paths taken apart: an optional drive and ":", "\" between names, "."
// and ".." worked out by name, never handed to the host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn {

inline constexpr int DriveCount = 26;
inline constexpr int DriveC = 2;  // the drive a run starts on when nothing maps another

// A path that starts with a drive: one character and ":".
inline bool hasDrivePrefix(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// Upper case for "a" to "z" only; every other byte stays as it is.
char upperAscii(char c);
std::string upperAscii(std::string_view text);

// The texts between the "" of a path, in order: "A\B" gives "A" and "B",
// "" one empty text.
std::vector<std::string> splitAtBackslashes(std::string_view path);

struct DosPath {
    std::optional<char> drive;        // the character before ":", as typed
    bool rooted = false;              // "\" right after the drive
    std::vector<std::string> pieces;  // the text between the "\", the last may be empty
};

DosPath parseDosPath(std::string_view path);

// 0 for A or a up to 25 for Z or z; nullopt for any other character.
std::optional<int> driveIndex(char letter);
char driveLetter(int index);

// Walks the pieces from the base: "." stays, ".." goes up (not above the
// root), empty pieces are skipped.
std::vector<std::string> walkPieces(std::vector<std::string> base, const std::vector<std::string>& pieces);

// A name the host can hold: no "/" and no NUL.
bool isHostName(std::string_view name);

// A directory as one text, "C:" for a root and "C:\A\B" below it; also its
// DOS form, with the root as "C:\".
std::string directoryKey(int drive, const std::vector<std::string>& names);
std::vector<std::string> keyNames(std::string_view key);
std::string dosFormOfKey(std::string_view key);

}  // namespace qn
