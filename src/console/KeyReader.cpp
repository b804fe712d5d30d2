/*
 * Decodes raw terminal bytes into key codes, one key at a time. Bytes from the source collect in
 * pending_; readKey() decodes the front of it and erases just the bytes that key used, so keys
 * typed ahead keep their order. An unfinished escape sequence stays there while incompleteSince_
 * times it, and waitKey() sleeps in the source between attempts. A source that has ended still
 * delivers its remaining bytes before the failure is thrown.
 */
#include "console/KeyReader.h"

#include <array>
#include <chrono>

#include "console/ConsoleSetup.h"
#include "platform/RunFailure.h"

namespace qn {

namespace {

constexpr char Escape = '\x1b';
// Bounds the search for a final byte, so an endless run of parameters cannot stay incomplete
// forever.
constexpr std::size_t LongestSequence = 32;

struct FinalKey {
    char final;
    int scanCode;
};

// ESC [ x and ESC O x.
constexpr std::array<FinalKey, 12> finalKeys = {{
    {'A', 72},
    {'B', 80},
    {'C', 77},
    {'D', 75},
    {'H', 71},
    {'F', 79},
    {'E', 76},
    {'P', 59},
    {'Q', 60},
    {'R', 61},
    {'S', 62},
    {'Z', 15},
}};

struct NumberedKey {
    int number;
    int scanCode;
};

// ESC [ n ~
constexpr std::array<NumberedKey, 20> numberedKeys = {{
    {1, 71},  {2, 82},  {3, 83},  {4, 79},  {5, 73},  {6, 81},  {7, 71},  {8, 79},  {11, 59},  {12, 60},
    {13, 61}, {14, 62}, {15, 63}, {17, 64}, {18, 65}, {19, 66}, {20, 67}, {21, 68}, {23, 133}, {24, 134},
}};

// Alt with a key: the PC scan codes follow the rows of the keyboard.
struct AltRow {
    std::string_view keys;
    int firstScanCode;
};

// The code is the row's first plus the position in it: Alt-e is at index 2 of the first row and
// gives -(16 + 2) = -18.
constexpr std::array<AltRow, 4> altRows = {{
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
    {"1234567890-=", 120},
}};

int finalKeyCode(char final) {
    for (const FinalKey& key : finalKeys)
        if (key.final == final) return -key.scanCode;
    return UnknownKey;
}

int numberedKeyCode(int number) {
    for (const NumberedKey& key : numberedKeys)
        if (key.number == number) return -key.scanCode;
    return UnknownKey;
}

int altKeyCode(char key) {
    // Shifted letters share the code of the plain ones.
    if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
    for (const AltRow& row : altRows) {
        std::size_t at = row.keys.find(key);
        if (at != std::string_view::npos) return -(row.firstScanCode + static_cast<int>(at));
    }
    return UnknownKey;
}

// ESC [ parameters intermediates final; bytes starts after the "[".
DecodedKey decodeControlSequence(std::string_view bytes) {
    // Only the first parameter counts: "5;3~" gives number 5 and so -73, the same as "5~".
    int number = 0;
    bool firstParameter = true;
    for (std::size_t i = 0; i < bytes.size() && i < LongestSequence; ++i) {
        char c = bytes[i];
        if (c >= '0' && c <= '9' && firstParameter) {
            number = number * 10 + (c - '0');
        } else if (c >= 0x20 && c <= 0x3F) {
            // Further parameters (modifiers) and intermediates are not told apart.
            firstParameter = false;
        } else if (c >= 0x40 && c <= 0x7E) {
            int code = c == '~' ? numberedKeyCode(number) : finalKeyCode(c);
            // i counts from after the two bytes "ESC [", so the length is i + 1 + 2: "1;5A" ends
            // at i = 3 and uses 6 bytes.
            return {code, i + 3};
        } else {
            // The offending byte is not counted, so an Escape found here starts the next key.
            return {UnknownKey, i + 2};  // broken off: drop what came so far
        }
    }
    if (bytes.size() >= LongestSequence) return {UnknownKey, LongestSequence + 2};
    return {0, 0};
}

DecodedKey decodeEscape(std::string_view bytes) {
    if (bytes.size() < 2) return {0, 0};
    char second = bytes[1];
    if (second == '[') {
        // The Linux console sends F1..F5 as ESC [ [ A..E.
        if (bytes.size() >= 3 && bytes[2] == '[') {
            if (bytes.size() < 4) return {0, 0};
            char key = bytes[3];
            return {key >= 'A' && key <= 'E' ? -(59 + (key - 'A')) : UnknownKey, 4};
        }
        return decodeControlSequence(bytes.substr(2));
    }
    if (second == 'O') {
        if (bytes.size() < 3) return {0, 0};
        return {finalKeyCode(bytes[2]), 3};
    }
    if (second > 0x20 && second < 0x7F) return {altKeyCode(second), 2};
    // For Escape pressed twice, the first is used up alone and the second is decoded in the next
    // round.
    return {Escape, 1};  // Escape, then a key of its own
}

}  // namespace

DecodedKey decodeKey(std::string_view bytes, KeyBytes state) {
    auto first = static_cast<unsigned char>(bytes[0]);
    if (first != Escape) return {first, 1};
    DecodedKey key = decodeEscape(bytes);
    // Only the Escape is used up: a lone "ESC [" whose time has run out reads as 27 and then as
    // the key "[".
    if (key.length == 0 && state == KeyBytes::Complete) return {Escape, 1};
    return key;
}

// A missing source looks like one that has ended.
bool KeyReader::takeAvailable() { return source_ != nullptr && source_->takeAvailable(pending_); }

int KeyReader::escapeWaitLeftMs() const {
    using namespace std::chrono;
    if (!incompleteSince_) return 0;
    auto left = *incompleteSince_ + milliseconds(EscapeWaitMs) - steady_clock::now();
    // Rounded up, so a wait of that long is enough.
    return left > nanoseconds(0) ? static_cast<int>(ceil<milliseconds>(left).count()) : 0;
}

void KeyReader::noKeyboard() const {
    throw RunFailure{DosError::DeviceIoError, "readKey", "", "no keyboard: no controlling terminal"};
}

int KeyReader::readKey() {
    bool open = takeAvailable();
    while (!pending_.empty()) {
        // No more bytes can complete the sequence once the source has ended, so its Escape is then
        // a key without any wait.
        const bool complete = !open || (incompleteSince_ && escapeWaitLeftMs() == 0);
        DecodedKey key = decodeKey(pending_, complete ? KeyBytes::Complete : KeyBytes::MoreMayCome);
        if (key.length == 0) {
            // Set only once per sequence, so bytes trickling in do not extend the time.
            if (!incompleteSince_) incompleteSince_ = std::chrono::steady_clock::now();
            return 0;
        }
        pending_.erase(0, key.length);
        incompleteSince_.reset();
        // A NUL byte is used up but reports no key, so the loop goes on to the byte after it.
        if (key.code != 0) return key.code;
    }
    if (!open) noKeyboard();
    return 0;
}

int KeyReader::waitKey() {
    for (;;) {
        int key = readKey();
        if (key != 0) return key;
        // source_ is not null here, because readKey() throws without a source. An unfinished
        // sequence limits the wait to its remaining time; otherwise it has no limit.
        source_->waitForInput(incompleteSince_ ? escapeWaitLeftMs() : -1);
    }
}

void KeyReader::discardPending() {
    // Fetches what the source still holds, so those bytes are dropped too. An ended source raises
    // no failure here; the next readKey() reports it.
    takeAvailable();
    pending_.clear();
    incompleteSince_.reset();
}

}  // namespace qn
