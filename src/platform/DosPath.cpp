#include "platform/DosPath.h"

namespace qn {

DosPath parseDosPath(std::string_view path) {
    DosPath parsed;
    if (path.size() >= 2 && path[1] == ':') {
        parsed.drive = path[0];
        path.remove_prefix(2);
    }
    if (!path.empty() && path.front() == '\\') {
        parsed.rooted = true;
        path.remove_prefix(1);
    }
    while (true) {
        const std::size_t slash = path.find('\\');
        parsed.pieces.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parsed;
}

std::optional<int> driveIndex(char letter) {
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    return std::nullopt;
}

char driveLetter(int index) { return static_cast<char>('A' + index); }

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
    return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string directoryKey(int drive, const std::vector<std::string>& names) {
    std::string key{driveLetter(drive), ':'};
    for (const std::string& name : names) {
        key += '\\';
        key += name;
    }
    return key;
}

std::vector<std::string> keyNames(std::string_view key) {
    std::vector<std::string> names;
    key.remove_prefix(2);
    while (!key.empty()) {
        key.remove_prefix(1);  // the "\" before each name
        const std::size_t slash = key.find('\\');
        names.emplace_back(key.substr(0, slash));
        if (slash == std::string_view::npos) break;
        key.remove_prefix(slash);
    }
    return names;
}

std::string dosFormOfKey(std::string_view key) {
    std::string form(key);
    if (form.size() == 2) form += '\\';
    return form;
}

}  // namespace qn
