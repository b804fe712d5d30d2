// Placeholder until the console module lands; delete this file then.
#include <stdexcept>
#include "console/Console.h"
namespace qn {
std::unique_ptr<Console> openProcessConsole() { throw std::logic_error("console not built"); }
std::string integerText(std::int64_t) { throw std::logic_error("console not built"); }
std::string totalText(float) { throw std::logic_error("console not built"); }
}  // namespace qn
