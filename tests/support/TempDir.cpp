#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/PlatformFiles.h"

TempDir::TempDir(bool enter) {
    char made[64];
    if (Platform::CreateTempDirectory("/tmp/quern-test-", made, sizeof made))
        path = made;
    if (enter) {
        previous = std::filesystem::current_path().string();
        std::filesystem::current_path(path);
    }
}

TempDir::~TempDir() {
    if (!previous.empty())
        std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}
