#pragma once
// A key source that forwards to one the test keeps, so keys can be added
// while a console owns the forwarder.

#include <string>

#include "console/ConsoleSetup.h"

namespace qn::test {

class BorrowedKeys final : public KeySource {
public:
    explicit BorrowedKeys(KeySource& source) : source_(source) {}
    bool takeAvailable(std::string& bytes) override { return source_.takeAvailable(bytes); }
    void waitForInput(int timeoutMs) override { source_.waitForInput(timeoutMs); }

private:
    KeySource& source_;
};

}  // namespace qn::test
