#pragma once
// The banner, the header and the three help pages.

#include <string_view>

namespace qn {

struct RunState;
class Console;

inline constexpr std::string_view VersionText = "4.40";

void showBanner(Console& console);
void showHeader(const RunState& state, Console& console);
void showHelp(Console& console);

}  // namespace qn
