#pragma once
// The one console fake of the in-process tests: it records what the code
// under test does with it.
//   calls    every output call and key wait as one entry: "print:<text>",
//            "line:<text>", "integer:<n>", "total:<v>", "tab:<column>",
//            "clearLine", "clear", "beep", "result:<name>|<status>",
//            "readKey", "pause", "waitForKey"
//   text     the printed text as one string
//   results  the result lines as "name|status"
// It has no keys: readKey reports none waiting and a question throws. A
// pause throws too unless the test allows it (KeyWaits::Recorded).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/Console.h"

namespace qn::test {

enum class KeyWaits { Refused, Recorded };

class FakeConsole : public Console {
public:
    explicit FakeConsole(KeyWaits waits = KeyWaits::Refused) : waits_(waits) {}

    std::vector<std::string> calls;
    std::string text;
    std::vector<std::string> results;

    OutputMode mode() const override { return OutputMode::Stream; }
    int width() const override { return 80; }
    void print(std::string_view t) override {
        calls.push_back("print:" + std::string(t));
        text += t;
    }
    void printLine(std::string_view t) override {
        calls.push_back("line:" + std::string(t));
        (text += t) += '\n';
    }
    void printInteger(std::int64_t n) override {
        calls.push_back("integer:" + std::to_string(n));
        text += std::to_string(n);
    }
    void printTotal(float v) override {
        calls.push_back("total:" + std::to_string(v));
        text += std::to_string(v);
    }
    void tabTo(int column) override { calls.push_back("tab:" + std::to_string(column)); }
    void clearLine() override { calls.push_back("clearLine"); }
    void clearScreen() override { calls.push_back("clear"); }
    void beep() override { calls.push_back("beep"); }
    void writeResultLine(std::string_view name, std::string_view status) override {
        results.push_back(std::string(name) + "|" + std::string(status));
        calls.push_back("result:" + results.back());
    }
    int readKey() override {
        calls.push_back("readKey");
        return 0;
    }
    std::string readAnswer() override { throw std::logic_error("no questions in this test"); }
    void waitAnyKey() override { keyWait("pause"); }
    void waitForKey() override { keyWait("waitForKey"); }
    void flush() override {}
    bool standardStreamsAreTerminal() const override { return false; }
    void discardPendingKeys() override {}

private:
    void keyWait(const char* entry) {
        if (waits_ == KeyWaits::Refused) throw std::logic_error("no pauses in this test");
        calls.push_back(entry);
    }

    KeyWaits waits_;
};

}  // namespace qn::test
