#pragma once
// The argument line: the command tail with the separator turned into a
// freestanding "(" and the QN defaults right behind it, and its words.

#include <string>
#include <string_view>

namespace qn {

struct CommandLine;
class FileSystem;

// The rebuild from a command tail (already read by the platform) and the
// value of QN (not yet trimmed).
std::string rebuildArgumentLine(std::string_view commandTail, std::string_view qnValue);

// Reads the command tail and QN through the file system into the command line.
void buildArgumentLine(CommandLine& commandLine, FileSystem& fs);

// Fills the word list (end mark included), the word count and the first
// option word index from the argument line. The list grows as needed.
void splitWords(CommandLine& commandLine);

}  // namespace qn
