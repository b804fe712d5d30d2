/*
 * Decides how text outside plain ASCII shows on the screen. One function measures a UTF-8 sequence
 * that may pass through whole; where it answers 0, the other gives the symbol for the single byte
 * from two constant tables. Neither keeps state.
 */
#include "console/ScreenText.h"

#include <array>

#include "platform/Utf8.h"

namespace qn {

namespace {

// Code page 437, 16 symbols a row.
constexpr std::array<std::string_view, 32> lowSymbols = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

// Indexed by byte minus 128: 128 gives "Ç", 255 the last entry, a no-break space.
constexpr std::array<std::string_view, 128> highSymbols = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ",      "Æ", "ô", "ö", "ò",
    "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º",      "¿", "⌐", "¬", "½",
    "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜",      "╛", "┐", "└", "┴",
    "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙",      "╘", "╒", "╓", "╫",
    "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ",      "Ω", "δ", "∞", "φ",
    "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

// Encoded C1 control codes are held back: some terminals obey them.
bool isC1Control(char32_t codePoint) { return codePoint >= 0x80 && codePoint <= 0x9F; }

}  // namespace

// Empty for 32 to 126, which have no symbol here.
std::string_view codePageSymbol(unsigned char byte) {
    if (byte < 32) return lowSymbols[byte];
    if (byte >= 128) return highSymbols[byte - 128u];
    if (byte == 127) return "⌂";
    return {};
}

// The length test comes first, so only a sequence of two or more bytes is decoded. U+0085, bytes
// C2 85, is well formed yet gives 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const std::size_t length = wellFormedUtf8Length(text, at);
    if (length < 2 || isC1Control(decodeUtf8(text, at, length))) return 0;
    return length;
}

}  // namespace qn
