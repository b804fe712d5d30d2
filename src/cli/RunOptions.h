#pragma once

namespace qn {

// The seven run flags, fixed once the option words are parsed.
struct RunOptions {
    bool query = true;
    bool type = true;
    bool erase = true;
    bool secure = false;
    bool verify = false;
    bool rmdir = false;
    bool help = false;
};

}  // namespace qn
