// Placeholder until the platform module lands; delete this file then.
#include <stdexcept>
#include "platform/FileSystem.h"
#include "platform/RunFailure.h"
namespace qn {
std::string_view dosErrorText(int) { throw std::logic_error("platform not built"); }
std::string failureReportText(const RunFailure&) { throw std::logic_error("platform not built"); }
std::unique_ptr<FileSystem> openProcessFileSystem(int, char**) { throw std::logic_error("platform not built"); }
}  // namespace qn
