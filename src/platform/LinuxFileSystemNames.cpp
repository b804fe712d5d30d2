// The spelling the user typed, carried from the command tail to the lookups
// of LinuxFileSystem.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosPath.h"
#include "platform/LinuxFileSystem.h"

namespace qn {

std::string LinuxFileSystem::typedSpecOf(std::string_view spec) {
    // The file-specs are searched in the order they were typed, each the
    // next word of the tail; anything else keeps the spelling it was given.
    std::size_t start = typedTailScanned_;
    while (start < typedTail_.size() && (typedTail_[start] == ' ' || typedTail_[start] == '\t')) ++start;
    const std::string_view typed = std::string_view(typedTail_).substr(std::min(start, typedTail_.size()), spec.size());
    if (spec.empty() || upperAscii(typed) != spec) return std::string(spec);
    typedTailScanned_ = start + spec.size();
    return std::string(typed);
}

void LinuxFileSystem::beginTypedSpelling(const PathOnDrive& target, std::string_view spec) {
    // Upper-casing changes no byte but a letter, so both texts take apart alike.
    const DosPath typedPath = parseDosPath(typedSpecOf(spec));
    typedSpelling_ = TypedSpelling{target.drive, walkedNames(target.path, target.drive, LastPiece::FileName),
                                   walkedNames(typedPath, target.drive, LastPiece::FileName), typedPath.pieces.back()};
}

void LinuxFileSystem::spellAsTyped(int drive, std::vector<std::string>& names) const {
    if (drive != typedSpelling_.drive) return;
    const std::vector<std::string>& capitals = typedSpelling_.capitals;
    for (std::size_t i = 0; i < names.size() && i < capitals.size() && names[i] == capitals[i]; ++i) {
        names[i] = typedSpelling_.typed[i];
    }
}

}  // namespace qn
