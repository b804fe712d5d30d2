#pragma once
// The output side of the console: keeps the current column exactly as the
// display (screen mode) or the stream (stream mode) has it, applies the
// line-fit rule per item and buffers the bytes for the sink.
//
// Screen mode writes through to a terminal that wraps by itself (autowrap,
// xterm-like): after a character in the last column the terminal holds a
// pending wrap just as this model does (column W + 1), so the bytes written
// reproduce the display cell for cell. A line end there is "\r\n" (the
// terminal's output processing is left alone). The whole terminal is the
// text window and scrolls by itself.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/Console.h"

namespace qn {

class ByteSink;

class OutputEngine {
public:
    // display: where a stream-mode clearScreen clears (may be null).
    OutputEngine(OutputMode mode, int width, ByteSink& output, ByteSink* display);

    OutputMode mode() const { return mode_; }
    int width() const { return width_; }

    // The width from the next line start on (at once when the output stands
    // at one), so a line is never laid out with two widths.
    void resize(int width);

    void item(std::string_view text);
    void lineEnd();
    void tabTo(int column);
    void clearLine();
    void clearScreen();
    void bell();

    // The current column (1-based; width + 1 in a pending wrap).
    int column() const { return column_; }
    // Screen mode: bytes drawn over the row that move the cursor back to
    // where it was, so the column stays as it is.
    void overlay(std::string_view bytes) { buffer_ += bytes; }

    std::size_t buffered() const { return buffer_.size(); }
    // True once a line end was written since the last flush.
    bool lineEnded() const { return lineEnded_; }
    void flush();

private:
    // Length of an item for the line-fit rule: its bytes in stream mode; in
    // screen mode the columns its characters take on the display (a control
    // code counts as one).
    int columnCount(std::string_view text) const;
    int glyphColumns(char32_t character) const;
    void screenUnit(std::string_view text, std::size_t& at);
    void screenControl(unsigned char code);
    void screenCell(std::string_view glyph, int columns = 1);
    void streamByte(unsigned char byte);
    // At a line start: the width resize() asked for, if any.
    void lineStarted();
    // What clearLine writes: the row but its last column.
    std::string blankRow() const;

    OutputMode mode_;
    int width_;
    int requestedWidth_ = 0;
    int column_ = 1;
    ByteSink& output_;
    ByteSink* display_;
    std::string buffer_;
    bool lineEnded_ = false;
};

}  // namespace qn
