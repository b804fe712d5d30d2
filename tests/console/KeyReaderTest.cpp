// Key codes from terminal bytes, answers and waits, with scripted keys.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/ConsoleSetup.h"
#include "console/KeyReader.h"
#include "platform/RunFailure.h"
#include "support/BorrowedKeys.h"

namespace qn {
namespace {

struct KeyCase {
    std::string bytes;
    int code;
};

TEST(DecodeKey, TerminalSequencesBecomeMinusTheScanCode) {
    // Plain bytes stand for themselves, and 0xe9 must come out as 233, not as a negative char.
    // Different spellings meet in one code: ESC O P, ESC [ 1 1 ~ and ESC [ [ A all give -59. A
    // modifier is ignored, so ESC [ 1 ; 5 A equals ESC [ A. Two literals are split after \x1b
    // because the A or 1 behind it would be read as a further hex digit.
    const KeyCase cases[] = {
        {"y", 'y'},
        {"\r", 13},
        {"\x03", 3},
        {"\xe9", 0xe9},
        {"\x1bOP", -59},
        {"\x1bOS", -62},
        {"\x1b[11~", -59},
        {"\x1b[15~", -63},
        {"\x1b[21~", -68},
        {"\x1b[23~", -133},
        {"\x1b[24~", -134},
        {"\x1b[[A", -59},
        {"\x1b[[E", -63},
        {"\x1b[A", -72},
        {"\x1b[B", -80},
        {"\x1b[C", -77},
        {"\x1b[D", -75},
        {"\x1b[H", -71},
        {"\x1b[F", -79},
        {"\x1bOH", -71},
        {"\x1b[1~", -71},
        {"\x1b[2~", -82},
        {"\x1b[3~", -83},
        {"\x1b[4~", -79},
        {"\x1b[5~", -73},
        {"\x1b[6~", -81},
        {"\x1b[1;5A", -72},
        {"\x1b[15;2~", -63},
        {"\x1b[Z", -15},
        {"\x1b[E", -76},
        {"\x1b[99~", UnknownKey},
        {"\x1by", -21},
        {"\x1bq", -16},
        {"\x1b"
         "A",
         -30},
        {"\x1b"
         "1",
         -120},
        {"\x1b*", UnknownKey},
    };
    for (const KeyCase& c : cases) {
        // More bytes are allowed to follow, yet each of these sequences is complete and must be
        // decoded at once, using up all its bytes.
        DecodedKey key = decodeKey(c.bytes, KeyBytes::MoreMayCome);
        EXPECT_EQ(key.code, c.code) << testing::PrintToString(c.bytes);
        EXPECT_EQ(key.length, c.bytes.size()) << testing::PrintToString(c.bytes);
    }
}

TEST(DecodeKey, AnUnfinishedSequenceWaitsUntilItIsTakenAsEscape) {
    for (std::string bytes : {"\x1b", "\x1b[", "\x1bO", "\x1b[1;5", "\x1b[["}) {
        // Length 0 means that nothing can be decided yet and no byte is used up. Once the bytes
        // are declared complete, only the first is taken, as Escape; in "\x1b[" the bracket is
        // left over as a key of its own.
        EXPECT_EQ(decodeKey(bytes, KeyBytes::MoreMayCome).length, 0u) << testing::PrintToString(bytes);
        DecodedKey key = decodeKey(bytes, KeyBytes::Complete);
        EXPECT_EQ(key.code, 27);
        EXPECT_EQ(key.length, 1u);
    }
    // Escape before a key that cannot continue a sequence is Escape at once.
    EXPECT_EQ(decodeKey("\x1b\x1bOP", KeyBytes::MoreMayCome).code, 27);
    EXPECT_EQ(decodeKey("\x1b\r", KeyBytes::MoreMayCome).length, 1u);
}

TEST(DecodeKey, ABrokenSequenceIsOneUnknownKey) {
    // ESC [ 1 2 is still open when the CR arrives, and a CR cannot belong to it. The four bytes
    // are used up together, so no stray "[", "1" or "2" turns up as typed keys.
    DecodedKey key = decodeKey("\x1b[12\ry", KeyBytes::MoreMayCome);
    EXPECT_EQ(key.code, UnknownKey);
    EXPECT_EQ(key.length, 4u);  // the Enter and the y stay keys of their own
}

// A keyboard that stays attached; keys can be typed while the program waits.
class LiveKeys final : public KeySource {
public:
    std::string typed;
    std::vector<std::string> seenAtTake;  // what the output held when keys were taken
    // Borrowed from the test, which must keep the string alive; while it is null nothing is noted
    // in seenAtTake.
    const std::string* output = nullptr;
    std::vector<std::string> typedLater;  // one more at every wait
    int waits = 0;

    // New bytes are appended, so whatever the caller already holds in the string stays in front of
    // them. The result is true even when nothing was typed, which marks the keyboard as still
    // attached.
    bool takeAvailable(std::string& bytes) override {
        if (output != nullptr) seenAtTake.push_back(*output);
        bytes += typed;
        typed.clear();
        return true;
    }
    // Returns at once whatever time is passed in. Each call releases one entry of typedLater, so a
    // test decides how many waits lie between two pieces of input.
    void waitForInput(int) override {
        ++waits;
        if (!typedLater.empty()) {
            typed += typedLater.front();
            typedLater.erase(typedLater.begin());
        }
    }
};

TEST(ReadKey, ReturnsKeysInOrderAndZeroWhenNoneWaits) {
    LiveKeys keys;
    keys.typed = "a\x1bOPb";
    KeyReader reader(&keys);
    // The first take hands over all five bytes and clears typed, so the reader has to keep the
    // rest for the calls that follow.
    EXPECT_EQ(reader.readKey(), 'a');
    EXPECT_EQ(reader.readKey(), -59);
    EXPECT_EQ(reader.readKey(), 'b');
    EXPECT_EQ(reader.readKey(), 0);
    // The length is given because a string built from the literal alone would end at the NUL and
    // be empty.
    keys.typed = std::string("\0c", 2);  // NUL reads as no key
    EXPECT_EQ(reader.readKey(), 'c');
}

TEST(ReadKey, ALoneEscapeIsKnownAfterAShortWaitWithoutReadKeyWaiting) {
    LiveKeys keys;
    keys.typed = "\x1b";
    KeyReader reader(&keys);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.readKey(), 0);  // might still become a sequence
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(EscapeWaitMs));
    EXPECT_EQ(reader.waitKey(), 27);
    // The waits of LiveKeys take no time, so the delay measured here has to come from the reader
    // watching the clock itself.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(EscapeWaitMs));
}

TEST(ReadKey, ASequenceSplitAcrossReadsIsOneKey) {
    LiveKeys keys;
    keys.typed = "\x1b[";
    // The sequence arrives in three pieces, ESC [ at first and then one piece per wait, and joins
    // up to ESC [ 1 5 ~, which is -63. A reader that gave up on the first piece would return 27.
    keys.typedLater = {"1", "5~"};
    KeyReader reader(&keys);
    EXPECT_EQ(reader.waitKey(), -63);
}

TEST(ReadAnswer, DropsEveryOtherKeyAndEchoesTheUpperCaseLetter) {
    struct Case {
        std::string keys;
        std::string answer;
    };
    // The long case puts Enter, a lone Escape, F1, Ctrl-C, an arrow and a blank ahead of the y.
    // The Escape is followed by another Escape, so it counts as a key at once and does not swallow
    // the F1 sequence.
    const Case cases[] = {
        {"y", "Y"},
        {"Y", "Y"},
        {"n", "N"},
        {"N", "N"},
        {"q", "Q"},
        {"Q", "Q"},
        {"x\r\x1b\x1bOP\x03\x1c\x1a\x1b[A y", "Y"},
        {"\x1by"
         "n",
         "N"},  // Alt-y is not y
    };
    for (const Case& c : cases) {
        std::string out;
        auto console = makeStringConsole(OutputMode::Screen, out, c.keys);
        console->print("? ");
        EXPECT_EQ(console->readAnswer(), c.answer) << testing::PrintToString(c.keys);
        // Dropped keys must leave no trace in the output: only the prompt and the one upper-case
        // letter may be there.
        EXPECT_EQ(out, "? " + c.answer) << testing::PrintToString(c.keys);
    }
}

TEST(ReadAnswer, KeysTypedAheadAnswerTheNextQuestions) {
    std::string out;
    // All three letters are waiting before the first question, so each answer may use up one key
    // and must leave the rest.
    auto console = makeStringConsole(OutputMode::Stream, out, "ynq");
    EXPECT_EQ(console->readAnswer(), "Y");
    EXPECT_EQ(console->readAnswer(), "N");
    EXPECT_EQ(console->readAnswer(), "Q");
    EXPECT_EQ(out, "YNQ");
}

TEST(Waits, OutputReachesTheSinkBeforeTheKeysAreRead) {
    std::string out;
    auto keys = std::make_unique<LiveKeys>();
    // The reference is taken before the pointer moves into parts, because keys is null afterwards.
    // The object itself does not move, so live stays valid as long as the console that owns it.
    LiveKeys& live = *keys;
    live.output = &out;
    live.typedLater = {"z", "y"};
    ConsoleParts parts;
    parts.mode = OutputMode::Screen;
    parts.output = std::make_unique<StringSink>(out);
    parts.keys = std::move(keys);
    parts.flushThreshold = 1 << 20;  // only the waits hand it on
    auto console = makeConsole(std::move(parts));
    console->print("Ok to erase files ? ");
    EXPECT_EQ(console->readAnswer(), "Y");
    ASSERT_FALSE(live.seenAtTake.empty());
    // The first entry shows the sink as it was when keys were first asked for, so the whole prompt
    // must have been handed on by then.
    EXPECT_EQ(live.seenAtTake.front(), "Ok to erase files ? ");
    EXPECT_EQ(out, "Ok to erase files ? Y");  // the echo is not held back either
    // The z arrives with the first wait and is dropped, the y with the second, hence at least two.
    EXPECT_GE(live.waits, 2);
}

TEST(Waits, WaitAnyKeyShowsThePauseTextAndConsumesOneKeyWithoutEcho) {
    std::string out;
    // The first five bytes are a single key, F12, and must be used up together by the pause. The n
    // is left for waitForKey, which takes a key without writing the pause text.
    auto console = makeStringConsole(OutputMode::Screen, out, "\x1b[24~n");
    console->waitAnyKey();
    EXPECT_EQ(out, "continued, press a key: ");
    console->waitForKey();
    EXPECT_EQ(out, "continued, press a key: ");
}

TEST(Waits, NoKeyboardIsADeviceIoFailureNotAHang) {
    std::string out;
    ConsoleParts parts;
    parts.output = std::make_unique<StringSink>(out);
    auto console = makeConsole(std::move(parts));  // no key source at all
    console->print("Ok to erase files ? ");
    try {
        console->readAnswer();
        // Without this line a readAnswer that returned normally would bypass the catch block, and
        // its checks would be skipped unnoticed.
        FAIL() << "answered without a keyboard";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.error, DosError::DeviceIoError);
        EXPECT_EQ(failure.operation, "readKey");
    }
    // The prompt printed before the failure still reaches the sink, and no echo follows it.
    EXPECT_EQ(out, "Ok to erase files ? ");
    EXPECT_THROW(console->waitAnyKey(), RunFailure);
    EXPECT_THROW(console->readKey(), RunFailure);
    console->discardPendingKeys();  // nothing to drop, no failure
}

TEST(Waits, ScriptedKeysRunningOutEndLikeAKeyboardGoingAway) {
    std::string out;
    auto console = makeStringConsole(OutputMode::Stream, out, "xy");
    // The x is dropped and the y answers, which empties the script. The next question must then
    // end in a failure and not wait for ever.
    EXPECT_EQ(console->readAnswer(), "Y");
    EXPECT_THROW(console->readAnswer(), RunFailure);
}

TEST(Waits, DiscardPendingKeysDropsWhatWasTypedAhead) {
    ScriptedKeys keys("yyy");
    std::string out;
    ConsoleParts parts;
    parts.output = std::make_unique<StringSink>(out);
    // The test keeps the keys and lends them to the console, so it can add another key after the
    // discard. They are declared before the console and so outlive it.
    parts.keys = std::make_unique<qn::test::BorrowedKeys>(keys);
    auto console = makeConsole(std::move(parts));
    console->discardPendingKeys();
    keys.add("n");
    // A single y left over from before the discard would have made this Y.
    EXPECT_EQ(console->readAnswer(), "N");
}

}  // namespace
}  // namespace qn
