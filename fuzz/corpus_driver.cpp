// The regression run of a harness without libFuzzer: every file named on the
// command line, and every file in every folder named there, is fed to the
// harness once. Built with the normal compiler for the test suite.
//
// An input that takes more than a second is a finding, as under libFuzzer
// (scripts/fuzz runs it with -timeout=1): a file that keeps a reader busy for
// seconds freezes the program as surely as a loop that never ends.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr double kSlowInputSeconds = 1.0;

bool RunFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "corpus: cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() > kSlowInputSeconds) {
        std::fprintf(stderr, "corpus: %s took %.1f s, more than %.0f s\n", path.c_str(),
                     took.count(), kSlowInputSeconds);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // every path is made absolute first: a harness may change the current folder
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg = std::filesystem::absolute(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> inFolder;
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) inFolder.push_back(entry.path());
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "corpus: no inputs given\n");
        return 1;
    }
    // the empty input first and untimed, as libFuzzer does: what a harness
    // sets up once is no input's time
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(""), 0);
    bool ok = true;
    for (const auto& file : files) ok = RunFile(file) && ok;
    std::printf("corpus: %zu inputs run\n", files.size());
    return ok ? 0 : 1;
}
