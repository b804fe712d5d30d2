/*
 * Takes the place of the terminal when a test calls the engine directly. Printed text gathers in
 * one string and result lines in a separate list, while cursor, screen and beep calls do nothing.
 * A question or a pause throws std::logic_error, so an unexpected one fails the test instead of
 * leaving it waiting.
 */
#pragma once
// A console that keeps the result lines as "name|status" entries, for
// in-process tests that look at what the engine did, not at its layout.

#include <stdexcept>
#include <string>
#include <vector>

#include "console/Console.h"

namespace qn::test {

class RecordingConsole : public Console {
public:
    std::vector<std::string> results;
    std::string text;

    OutputMode mode() const override { return OutputMode::Stream; }
    int width() const override { return 80; }
    void print(std::string_view t) override { text += t; }
    void printLine(std::string_view t) override { (text += t) += '\n'; }
    void printInteger(std::int64_t n) override { text += std::to_string(n); }
    // std::to_string writes six decimals, so a total of 5 is kept as 5.000000, unlike the layout
    // the program prints.
    void printTotal(float v) override { text += std::to_string(v); }
    void tabTo(int) override {}
    void clearLine() override {}
    void clearScreen() override {}
    void beep() override {}
    void writeResultLine(std::string_view name, std::string_view status) override {
        results.push_back(std::string(name) + "|" + std::string(status));
    }
    int readKey() override { return 0; }
    std::string readAnswer() override { throw std::logic_error("no questions in this test"); }
    void waitAnyKey() override { throw std::logic_error("no pauses in this test"); }
    void waitForKey() override { throw std::logic_error("no pauses in this test"); }
    void flush() override {}
    bool standardStreamsAreTerminal() const override { return false; }
    void discardPendingKeys() override {}
};

}  // namespace qn::test
