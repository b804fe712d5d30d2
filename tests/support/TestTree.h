#pragma once
// A real temporary folder for a test, removed afterwards, with helpers to
// fill it and to fingerprint every byte below it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qn::test {

class TestTree {
public:
    TestTree();
    ~TestTree();
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }

    // Creates parent folders as needed.
    void writeFile(std::string_view relative, std::string_view contents) const;
    void writeFile(std::string_view relative, std::size_t size, char fill) const;
    void makeDirectory(std::string_view relative) const;
    std::string readFile(std::string_view relative) const;
    bool exists(std::string_view relative) const;  // does not follow a last link

private:
    std::filesystem::path root_;
};

std::string readWholeFile(const std::filesystem::path& path);

// A text listing every entry below root with its type, mode, size and a hash
// of its contents (links: their target text), sorted; equal texts mean the
// tree is the same byte for byte.
std::string treeFingerprint(const std::filesystem::path& root);

}  // namespace qn::test
