#pragma once
// The argv and envp arrays for execve, built before fork so the child only
// has to call execve.

#include <map>
#include <string>
#include <vector>

namespace qn::test {

class ChildArguments {
public:
    // The environment is taken whole; a PATH is added when it has none.
    ChildArguments(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env) {
        strings_.push_back(program);
        strings_.insert(strings_.end(), args.begin(), args.end());
        const std::size_t argCount = strings_.size();
        bool hasPath = false;
        for (const auto& [key, value] : env) {
            strings_.push_back(key + "=" + value);
            hasPath = hasPath || key == "PATH";
        }
        if (!hasPath) strings_.emplace_back("PATH=/usr/local/bin:/usr/bin:/bin");
        for (std::size_t i = 0; i < strings_.size(); ++i) {
            (i < argCount ? argv_ : envp_).push_back(strings_[i].data());
        }
        argv_.push_back(nullptr);
        envp_.push_back(nullptr);
    }
    ChildArguments(const ChildArguments&) = delete;
    ChildArguments& operator=(const ChildArguments&) = delete;

    char* const* argv() { return argv_.data(); }
    char* const* envp() { return envp_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

}  // namespace qn::test
