#pragma once
// The status of a file whose overwrite would not, or did not, reach every
// copy of its contents.

#include <string>

#include "platform/OverwriteReach.h"

namespace qn {

// The bell and "*Not secured: REASON*"; short enough for the result line to
// fit 80 columns from column 35.
std::string notSecuredStatus(OverwriteReach reach);

}  // namespace qn
