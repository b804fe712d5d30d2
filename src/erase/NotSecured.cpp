/*
 * Builds the status text for a file that could not be secured, looking its reason up in a fixed
 * table.
 */
#include "erase/NotSecured.h"

#include <array>
#include <string_view>
#include <utility>

namespace qn {

namespace {

// The count must match the entries: one left unfilled would pair the reach of value 0 with an
// empty reason, and the lookup lets the last match win.
constexpr std::array<std::pair<OverwriteReach, std::string_view>, 11> Reasons = {{
    {OverwriteReach::CopyOnWrite, "copy-on-write"},
    {OverwriteReach::SharedBlocks, "shared blocks"},
    {OverwriteReach::Compressed, "compressed"},
    {OverwriteReach::InJournal, "in journal"},
    {OverwriteReach::OtherLinks, "other links"},
    {OverwriteReach::LogStructured, "log-structured"},
    {OverwriteReach::NetworkFileSystem, "network file system"},
    {OverwriteReach::FuseFileSystem, "FUSE file system"},
    {OverwriteReach::Overlay, "overlay file system"},
    {OverwriteReach::UnknownFileSystem, "unknown file system"},
    // Only asked about when something is wrong, so never "every copy".
    {OverwriteReach::EveryCopyOnceJournalCleared, "in journal"},
}};

}  // namespace

// A reach not in the table keeps the starting reason; Compressed gives the bell and "*Not secured:
// compressed*".
std::string notSecuredStatus(OverwriteReach reach) {
    std::string_view reason = "unknown file system";
    for (const auto& [answer, text] : Reasons) {
        if (answer == reach) reason = text;
    }
    return "\a*Not secured: " + std::string(reason) + "*";
}

}  // namespace qn
