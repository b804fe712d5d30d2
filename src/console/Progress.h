#pragma once
// The progress of one long piece of work (a file's overwrite), drawn on the
// cursor's row right after what the row holds: " 37%  4.4 of 12.0 GB".
//
// It appears once the work has run for ProgressDelay and is redrawn at most
// every ProgressInterval, and at the last piece. It never reaches the row's last column, so it can
// neither wrap nor survive the clearLine that replaces it (which blanks all
// columns but the last). After every draw the cursor is moved back to where
// the output stands, so the column the output engine keeps stays true and
// anything written next only has to blank what was drawn.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qn {

using ProgressClock = std::chrono::steady_clock;

inline constexpr ProgressClock::duration ProgressDelay = std::chrono::seconds(1);
inline constexpr ProgressClock::duration ProgressInterval = std::chrono::milliseconds(250);

// " 37%  4.4 of 12.0 GB": a blank, the whole percent done (100 only when all
// is done), the bytes done and the total in the unit the total calls for
// (kB, MB, GB, powers of 1000) to one decimal, the done figure as wide as
// the total's.
std::string progressText(std::int64_t done, std::int64_t total);
// " 37%": for a row with too little room for the whole text.
std::string shortProgressText(std::int64_t done, std::int64_t total);

class ProgressLine {
public:
    // The bytes that bring the row up to date for done of total bytes, with
    // the output at `column` (1-based; width + 1 after a pending wrap) of a
    // row `width` wide. A done not beyond the last one or another total
    // starts a new work (and blanks the old text). Empty: nothing to write.
    std::string update(std::int64_t done, std::int64_t total, int column, int width, ProgressClock::time_point now);

    bool shown() const { return drawn_ > 0; }
    // The bytes that blank what is drawn and put the cursor back; the work ends.
    std::string take();
    // The work ends and nothing is blanked: the row is being cleared anyway.
    void forget();

private:
    bool running_ = false;
    ProgressClock::time_point start_{};
    ProgressClock::time_point lastDraw_{};
    std::int64_t lastDone_ = 0;
    std::int64_t lastTotal_ = 0;
    std::string text_;       // what is on the row now
    std::size_t drawn_ = 0;  // its columns
};

}  // namespace qn
