#pragma once
// How bytes that are not plain ASCII show on a terminal in screen mode.
//
// Names from Linux are mostly UTF-8: a well-formed UTF-8 sequence is passed
// through and takes the columns its character takes (CharacterWidth.h). Any other byte of 128 or more, and the control
// codes the console gives no meaning to, show as the PC code-page symbol for
// that byte (as the PC display did), so no byte of a name can ever reach the
// terminal as a control sequence.

#include <cstddef>
#include <string_view>

namespace qn {

// UTF-8 text of the PC symbol for a byte below 32, 127, or 128 and above.
std::string_view codePageSymbol(unsigned char byte);

// Length (2 to 4) of the well-formed UTF-8 sequence starting at text[at], or
// 0 when there is none there. Encoded C1 control codes (U+0080 to U+009F)
// count as not well-formed: some terminals obey them.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

}  // namespace qn
