#pragma once
// The one clock of the tests' waits: a point on the monotonic clock some
// milliseconds ahead, and how much of the wait is left.

#include <chrono>

namespace qn::test {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(long long milliseconds) : end_(Clock::now() + std::chrono::milliseconds(milliseconds)) {}

    // Milliseconds left, 0 once the deadline has passed; never more than `cap`
    // when one is given (a poll that should look again after a while).
    int msLeft(int cap = -1) const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
        if (left <= 0) return 0;
        if (cap >= 0 && left > cap) return cap;
        return static_cast<int>(left);
    }
    bool passed() const { return Clock::now() >= end_; }

private:
    Clock::time_point end_;
};

}  // namespace qn::test
