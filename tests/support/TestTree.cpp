/*
 * Gives a test a fresh folder and turns folder contents into text that can be compared. Paths
 * handed to TestTree are joined to root_, which is set once in the constructor and removed with
 * all its contents in the destructor. treeFingerprint works on any folder: taken before and after
 * an action, two texts show whether anything changed.
 */
#include "support/TestTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace qn::test {

TestTree::TestTree() {
    std::string pattern = (fs::temp_directory_path() / "qn-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Resolve links in the temp path so drive mappings compare as the kernel sees them.
    root_ = fs::canonical(pattern);
}

TestTree::~TestTree() {
    std::error_code ec;
    // Read-only folders left by a test would stop the removal.
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Adding permissions follows links, so links are skipped; otherwise a folder outside the
        // tree could be changed. The change comes before the iterator's increment, which is what
        // opens the folder, so a locked folder can be entered.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
}

// An existing file is replaced. The name must not start with a slash, because joining an absolute
// path would discard root_.
void TestTree::writeFile(std::string_view relative, std::string_view contents) const {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Repeats one character: size 3 and fill 'x' write "xxx".
void TestTree::writeFile(std::string_view relative, std::size_t size, char fill) const {
    writeFile(relative, std::string(size, fill));
}

void TestTree::makeDirectory(std::string_view relative) const { fs::create_directories(root_ / relative); }

std::string TestTree::readFile(std::string_view relative) const { return readWholeFile(root_ / relative); }

bool TestTree::exists(std::string_view relative) const {
    std::error_code ec;
    // Looks at the link itself, so a link whose target is gone still exists.
    return fs::symlink_status(root_ / relative, ec).type() != fs::file_type::not_found;
}

std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    for (char c : bytes) {
        // The cast stops sign extension: where char is signed, byte 0xE9 would otherwise flip the
        // upper bits of the hash as well. The multiplication wraps at 64 bits, which is well
        // defined for unsigned types.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}
}  // namespace

std::string treeFingerprint(const fs::path& root) {
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        struct stat st {};
        // lstat describes a link and not its target. An entry it cannot examine gets no line.
        if (lstat(path.c_str(), &st) != 0) continue;
        std::ostringstream line;
        // The octal mode includes the type bits, so a plain file with rw-r--r-- shows as 100644
        // and a folder with rwxr-xr-x as 40755. Timestamps and owners are not part of the line.
        line << fs::relative(path, root).string() << " mode=" << std::oct << st.st_mode << std::dec;
        if (S_ISREG(st.st_mode)) {
            line << " size=" << st.st_size << " hash=" << fnv1a(readWholeFile(path));
        } else if (S_ISLNK(st.st_mode)) {
            line << " link=" << fs::read_symlink(path).string();
        }
        lines.push_back(line.str());
    }
    // Folder iteration has no fixed order, so equal trees would give different texts without the
    // sort.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace qn::test
