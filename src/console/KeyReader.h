#pragma once
// Key input: turns the bytes a terminal sends into key codes and waits for
// keys without using the processor.
//
// Key codes: 1 to 255 are the bytes as typed; the escape sequences of the
// function, cursor and editing keys become minus the PC scan code of the key
// (F1..F10 59..68, F11 133, F12 134, Home 71, Up 72, PgUp 73, keypad 5 76,
// Left 75, Right 77, End 79, Down 80, PgDn 81, Ins 82, Del 83, Shift-Tab 15);
// Shift, Ctrl and Alt on those keys are not told apart. Alt with a letter or
// digit (Escape then the key) gives the PC's Alt scan code; any other escape
// sequence reads as one key, UnknownKey. A NUL byte reads as no key, as the
// PC's Ctrl-Break does.
//
// A lone Escape: a sequence that is still incomplete is given EscapeWaitMs to
// complete; after that its Escape is the key 27. readKey() never waits for
// that; it reports no key until the time is up, and waitKey() blocks for the
// rest of it.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qn {

class KeySource;

inline constexpr int UnknownKey = -255;
inline constexpr int EscapeWaitMs = 50;

struct DecodedKey {
    int code = 0;
    std::size_t length = 0;  // bytes used; 0: the sequence is not complete yet
};

// Whether more bytes of a key may still come.
enum class KeyBytes { MoreMayCome, Complete };

// The first key in bytes (not empty). With Complete, an unfinished sequence
// is taken as a lone Escape.
DecodedKey decodeKey(std::string_view bytes, KeyBytes state);

class KeyReader {
public:
    explicit KeyReader(KeySource* source) : source_(source) {}

    // The oldest key, or 0 when none is there. Throws RunFailure (Device I/O
    // error) when there is no keyboard and no key is left: a caller looping
    // on it would otherwise never end.
    int readKey();
    // Blocks until a key comes; same failure when the keyboard is gone.
    int waitKey();
    // Drops every key typed so far.
    void discardPending();

private:
    bool takeAvailable();
    [[noreturn]] void noKeyboard() const;
    int escapeWaitLeftMs() const;

    KeySource* source_;
    std::string pending_;
    // When the unfinished sequence at the front began to wait.
    std::optional<std::chrono::steady_clock::time_point> incompleteSince_;
};

}  // namespace qn
