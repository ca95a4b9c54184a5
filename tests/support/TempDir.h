// A fresh working folder for one test, removed afterwards. Engine files such
// as the log are written to the working folder, so tests that run in
// parallel must not share it.
#ifndef QUERN_TESTS_TEMP_DIR_H
#define QUERN_TESTS_TEMP_DIR_H

#include <string>

class TempDir {
public:
    // Makes the folder and, when enter is set, changes into it.
    explicit TempDir(bool enter = true);
    ~TempDir();
    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
    std::string previous;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);

#endif
