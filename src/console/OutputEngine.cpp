#include "console/OutputEngine.h"

#include <algorithm>

#include "console/CharacterWidth.h"
#include "console/ConsoleSetup.h"
#include "console/ScreenText.h"
#include "platform/Utf8.h"

namespace qn {

namespace {

constexpr unsigned char Bell = 7;
constexpr unsigned char Tab = 9;
constexpr unsigned char LineFeed = 10;
constexpr unsigned char Home = 11;
constexpr unsigned char FormFeed = 12;
constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char CursorRight = 28;
constexpr unsigned char CursorLeft = 29;
constexpr unsigned char CursorUp = 30;
constexpr unsigned char CursorDown = 31;

constexpr std::string_view clearSequence = "\x1b[H\x1b[2J";

}  // namespace

OutputEngine::OutputEngine(OutputMode mode, int width, ByteSink& output, ByteSink* display)
    : mode_(mode), width_(width < 1 ? StandardWidth : width), output_(output), display_(display) {}

int OutputEngine::columnCount(std::string_view text) const {
    if (mode_ == OutputMode::Stream) return static_cast<int>(text.size());
    int columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            ++columns;  // a symbol's cell, or a control code counted as the byte it is
            ++at;
            continue;
        }
        columns += glyphColumns(decodeUtf8(text, at, length));
        at += length;
    }
    return columns;
}

int OutputEngine::glyphColumns(char32_t character) const {
    // A row of one column shows a wide character in the one column it has.
    return std::min(displayColumns(character), width_);
}

void OutputEngine::resize(int width) {
    if (width < 1) return;
    requestedWidth_ = width;
    if (column_ == 1) lineStarted();
}

void OutputEngine::lineStarted() {
    if (requestedWidth_ == 0) return;
    width_ = requestedWidth_;
    requestedWidth_ = 0;
}

void OutputEngine::item(std::string_view text) {
    int used = column_ - 1;
    if (used > 0 && used + columnCount(text) > width_) lineEnd();
    if (mode_ == OutputMode::Stream) {
        for (char c : text) streamByte(static_cast<unsigned char>(c));
        return;
    }
    for (std::size_t at = 0; at < text.size();) screenUnit(text, at);
}

void OutputEngine::lineEnd() {
    buffer_ += "\r\n";
    column_ = 1;
    lineEnded_ = true;
    lineStarted();
}

void OutputEngine::tabTo(int column) {
    if (column > width_) column %= width_;
    if (column < 1) column = 1;
    int target = column - 1;
    if (column_ - 1 > target) lineEnd();
    int spaces = target - (column_ - 1);
    // Column moves and clearing stand outside the line-fit rule, so the
    // spaces go straight out.
    for (int i = 0; i < spaces; ++i) {
        if (mode_ == OutputMode::Stream) {
            streamByte(' ');
        } else {
            screenCell(" ");
        }
    }
}

void OutputEngine::clearLine() {
    if (mode_ == OutputMode::Stream) {
        item(blankRow());
        return;
    }
    // The target row is the row below when a wrap is pending, but the cursor's
    // own row on the last row of the window. Cursor-down does exactly that:
    // it stops at the bottom margin without scrolling, so the terminal itself
    // tells the last row apart and no row needs to be tracked here.
    buffer_ += column_ > width_ ? "\r\x1b[B" : "\r";
    column_ = 1;
    lineStarted();
    item(blankRow());
    buffer_ += '\r';
    column_ = 1;
}

std::string OutputEngine::blankRow() const { return std::string(static_cast<std::size_t>(width_ - 1), ' '); }

void OutputEngine::clearScreen() {
    if (mode_ == OutputMode::Screen) {
        buffer_ += clearSequence;
        column_ = 1;
        lineStarted();
        return;
    }
    // The stream gets nothing and keeps its column; the display is cleared
    // all the same, after what is already on its way.
    if (display_ != nullptr) {
        flush();
        display_->write(clearSequence);
    }
}

void OutputEngine::bell() {
    buffer_ += static_cast<char>(Bell);
    if (mode_ == OutputMode::Stream) ++column_;
}

void OutputEngine::flush() {
    lineEnded_ = false;
    if (buffer_.empty()) return;
    std::string bytes;
    bytes.swap(buffer_);
    output_.write(bytes);
}

void OutputEngine::screenUnit(std::string_view text, std::size_t& at) {
    auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = byte >= 128 ? utf8SequenceLength(text, at) : 0;
    if (length > 0) {
        screenCell(text.substr(at, length), glyphColumns(decodeUtf8(text, at, length)));
        at += length;
        return;
    }
    ++at;
    if (byte >= 32 && byte < 127) {
        screenCell(std::string_view(&text[at - 1], 1));
    } else {
        screenControl(byte);
    }
}

void OutputEngine::screenControl(unsigned char code) {
    switch (code) {
    case Bell:
        buffer_ += static_cast<char>(Bell);
        return;
    case Tab:
        // A row narrower than eight columns has no stop: the tab ends at its edge.
        do screenCell(" ");
        while ((column_ - 1) % TabStop != 0 && (width_ >= TabStop || column_ <= width_));
        return;
    case LineFeed:
    case CarriageReturn:
        lineEnd();
        return;
    case Home:
        buffer_ += "\x1b[H";
        column_ = 1;
        lineStarted();
        return;
    case FormFeed:
        buffer_ += clearSequence;
        column_ = 1;
        lineStarted();
        return;
    // The terminal stops these at its edges; a pending wrap is given up and
    // the cursor counts from the last column, as on the terminal.
    case CursorRight:
        buffer_ += "\x1b[C";
        column_ = std::min(column_ + 1, width_);
        return;
    case CursorLeft:
        buffer_ += "\x1b[D";
        column_ = std::max(std::min(column_, width_) - 1, 1);
        return;
    case CursorUp:
    case CursorDown:
        buffer_ += code == CursorUp ? "\x1b[A" : "\x1b[B";
        column_ = std::min(column_, width_);
        return;
    default:
        screenCell(codePageSymbol(code));
    }
}

void OutputEngine::screenCell(std::string_view glyph, int columns) {
    // A combining mark joins the cell before it, even across a pending wrap.
    if (columns == 0) {
        buffer_ += glyph;
        return;
    }
    // The terminal moves a pending wrap to the next row by itself, and so a
    // wide character that finds one column left: that column stays blank.
    if (column_ + columns - 1 > width_) column_ = 1;
    buffer_ += glyph;
    column_ += columns;
}

void OutputEngine::streamByte(unsigned char byte) {
    switch (byte) {
    case LineFeed:
    case CarriageReturn:
        lineEnd();
        return;
    case Home:
    case FormFeed:
        buffer_ += static_cast<char>(byte);
        column_ = 1;
        return;
    case Tab:
        // A tab in the stream is shown at the next stop of eight by whatever
        // reads it, so the column follows that.
        buffer_ += static_cast<char>(byte);
        column_ = ((column_ - 1) / TabStop + 1) * TabStop + 1;
        return;
    default:
        buffer_ += static_cast<char>(byte);
        ++column_;
    }
}

}  // namespace qn
