#pragma once
// Arguments that a blank would split: the command tail joins the arguments
// with one space each, so a blank inside one before the separator would turn
// it into several file-specs, naming files nobody typed.

#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"

namespace qn {

class FileSystem;

enum class ArgumentBlanks { None, Refused };

// The message for each such argument, in order; empty when there is none.
std::vector<std::string> splitArgumentMessages(const std::vector<std::string>& arguments);

// Sends those messages; Refused when there was one.
ArgumentBlanks checkArgumentBlanks(FileSystem& fs, const MessageSink& addMessage);

}  // namespace qn
