#pragma once
// How many terminal columns a character takes: two for the East Asian wide
// and fullwidth ones, none for a combining mark (it joins the character
// before it), one for the rest.

namespace qn {

int displayColumns(char32_t character);

}  // namespace qn
