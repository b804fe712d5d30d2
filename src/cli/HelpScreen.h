#pragma once
// The banner, the header and the three help pages.

#include <string>
#include <string_view>
#include <vector>

namespace qn {

struct RunOptions;
class Console;

inline constexpr std::string_view VersionText = "4.40";

// The banner's name and version line, "Quarn  v4.40".
std::string bannerTitle();

void showBanner(Console& console);
void showHeader(const RunOptions& options, Console& console);
void showHelp(Console& console);

// The help text without pauses or clearing, for writing it as plain lines.
std::vector<std::vector<std::string>> helpPageLines();  // three pages
std::string helpPagesText(std::string_view lineEnd = "\n");

}  // namespace qn
