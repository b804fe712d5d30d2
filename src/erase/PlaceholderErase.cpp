// Placeholder until the erase engine lands; delete this file then.
#include <stdexcept>
#include "app/Run.h"
#include "erase/EndOfRun.h"
#include "erase/FileSpec.h"
namespace qn {
void beginFileSpec(Run&, int) { throw std::logic_error("erase not built"); }
void endRun(Run&) { throw std::logic_error("erase not built"); }
void countFile(RunTotals&, std::int64_t) {}
}  // namespace qn
