// Replays saved fuzz inputs through a fuzz target without libFuzzer, so every
// build (g++ too) runs the corpus as an ordinary test and a past finding
// stays a regression test.
//   qn_replay_<target> folder-or-file...
// Each input goes to the target in a buffer of its exact size, as libFuzzer
// hands it over, so a sanitizer build also catches a read past its end. A
// broken invariant aborts; no input at all is a failure too, since a replay
// of nothing proves nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The regular files named, and those directly in the folders named, each
// folder's in name order so a run is the same every time.
std::vector<fs::path> inputsOf(int count, char** names) {
    std::vector<fs::path> inputs;
    for (int i = 0; i < count; ++i) {
        const fs::path name = names[i];
        std::error_code error;
        if (!fs::is_directory(name, error)) {
            inputs.push_back(name);
            continue;
        }
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(name, error)) {
            if (entry.is_regular_file(error)) files.push_back(entry.path());
        }
        if (error) std::fprintf(stderr, "replay: cannot list %s: %s\n", name.c_str(), error.message().c_str());
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

bool readInput(const fs::path& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<fs::path> inputs = inputsOf(argc - 1, argv + 1);
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs given\n");
        return 1;
    }
    std::vector<char> bytes;
    for (const fs::path& path : inputs) {
        if (!readInput(path, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 1;
        }
        // Named before the run, so a crash shows which input did it.
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
        std::fflush(stderr);
        const auto buffer = std::make_unique<std::uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), buffer.get());
        LLVMFuzzerTestOneInput(buffer.get(), bytes.size());
    }
    std::printf("replay: %zu inputs, all passed\n", inputs.size());
    return 0;
}
