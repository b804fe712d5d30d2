#include "console/Progress.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qn {

namespace {

struct Unit {
    std::int64_t bytes;
    const char* name;
};

// The first unit the total reaches; kB below that too.
constexpr std::array<Unit, 3> Units{{
    {1000000000, "GB"},
    {1000000, "MB"},
    {1000, "kB"},
}};

const Unit& unitFor(std::int64_t total) {
    for (const Unit& unit : Units) {
        if (total >= unit.bytes) return unit;
    }
    return Units.back();
}

// Rounded to tenths of the unit: "4.4".
std::string tenths(std::int64_t bytes, const Unit& unit) {
    const std::int64_t value = (bytes * 10 + unit.bytes / 2) / unit.bytes;
    std::string text = std::to_string(value / 10);
    text += '.';
    text += static_cast<char>('0' + value % 10);
    return text;
}

// A blank apart from what the row holds, then " 37%".
std::string percentText(std::int64_t done, std::int64_t total) {
    const std::int64_t percent = total > 0 ? done * 100 / total : 100;
    std::string text(1, ' ');
    text += std::to_string(percent);
    text += '%';
    return text;
}

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// Cursor left by `columns`; the terminal stops it at the row's first column.
std::string cursorBack(std::size_t columns) {
    if (columns == 0) return {};
    std::string bytes = "\x1b[";
    bytes += std::to_string(columns);
    bytes += 'D';
    return bytes;
}

}  // namespace

std::string shortProgressText(std::int64_t done, std::int64_t total) { return percentText(done, total); }

std::string progressText(std::int64_t done, std::int64_t total) {
    const Unit& unit = unitFor(total);
    const std::string of = tenths(total, unit);
    std::string part = tenths(done, unit);
    if (part.size() < of.size()) part.insert(0, of.size() - part.size(), ' ');
    // Appended piece by piece: GCC 12 at -O3 misreads a chain of + (-Wrestrict).
    std::string text = percentText(done, total);
    for (std::string_view piece : {std::string_view(" "), std::string_view(part), std::string_view(" of "),
                                   std::string_view(of), std::string_view(" "), std::string_view(unit.name)})
        text += piece;
    return text;
}

std::string ProgressLine::update(std::int64_t done, std::int64_t total, int column, int width,
                                 ProgressClock::time_point now) {
    std::string bytes;
    if (!running_ || done <= lastDone_ || total != lastTotal_) {
        bytes = take();
        running_ = true;
        start_ = now;
    }
    lastDone_ = done;
    lastTotal_ = total;
    // The last piece is always drawn: the device may still take long to
    // report the data safe, and the row should not stand at 93% meanwhile.
    const bool all = done >= total;
    if (now - start_ < ProgressDelay || (shown() && !all && now - lastDraw_ < ProgressInterval)) return bytes;

    // Columns column .. width - 1: the last one stays untouched.
    const int room = width - column;
    std::string text = progressText(done, total);
    if (static_cast<int>(text.size()) > room) text = shortProgressText(done, total);
    if (static_cast<int>(text.size()) > room) text.clear();
    if (text == text_) return bytes;

    const std::size_t columns = std::max(text.size(), drawn_);
    bytes += text;
    bytes += blanks(columns - text.size());
    bytes += cursorBack(columns);
    text_ = text;
    drawn_ = text.size();
    lastDraw_ = now;
    return bytes;
}

std::string ProgressLine::take() {
    std::string bytes = blanks(drawn_);
    bytes += cursorBack(drawn_);
    forget();
    return bytes;
}

void ProgressLine::forget() {
    running_ = false;
    text_.clear();
    drawn_ = 0;
}

}  // namespace qn
