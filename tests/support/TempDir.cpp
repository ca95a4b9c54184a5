#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/PlatformFiles.h"
#include "platform/PlatformProcess.h"

namespace {

struct MadeFolder {
    std::string Path;
    int Owner;
};

// Folders made and not yet removed. A process that ends inside a test (the
// child of a death test calls exit) never runs their destructors, so what
// its own tests left is removed when it exits; a forked child leaves its
// parent's folders alone. Never freed: it must outlive every static.
std::vector<MadeFolder>& LiveFolders() {
    static std::vector<MadeFolder>* folders = new std::vector<MadeFolder>();
    return *folders;
}

void RemoveFoldersLeftAtExit() {
    std::error_code ignored;
    for (const MadeFolder& folder : LiveFolders()) {
        if (folder.Owner == Platform::CurrentProcessId())
            std::filesystem::remove_all(folder.Path, ignored);
    }
}

void Remember(const std::string& path) {
    static bool registered = false;
    if (!registered)
        registered = std::atexit(RemoveFoldersLeftAtExit) == 0;
    LiveFolders().push_back({path, Platform::CurrentProcessId()});
}

void Forget(const std::string& path) {
    std::vector<MadeFolder>& folders = LiveFolders();
    for (size_t i = folders.size(); i-- > 0;) {
        if (folders[i].Path == path) {
            folders.erase(folders.begin() + (std::ptrdiff_t)i);
            return;
        }
    }
}

}  // namespace

TempDir::TempDir(bool enter) {
    char made[64];
    if (Platform::CreateTempDirectory("/tmp/quern-test-", made, sizeof made)) {
        path = made;
        Remember(path);
    }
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
    Forget(path);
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
