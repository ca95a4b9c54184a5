// quern-pack [--compress] [--scramble] SRC_DIR OUT.quern
//
// Packs every file under SRC_DIR into a data pack, each keyed by its path
// relative to SRC_DIR (the path a game uses to load it from Resources/).
#include "Prelude.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PackWriter.h"

namespace {

const char* const Usage =
    "usage: quern-pack [--compress] [--scramble] SRC_DIR OUT.quern\n"
    "  -c, --compress   store each file as a zlib stream when that is smaller\n"
    "  -s, --scramble   scramble each file so it cannot be read as a plain file\n";

// Returns 2 so usage mistakes can be told apart from the exit code 1 used for packing failures; a
// null message prints only the usage text.
int UsageError(const char* message) {
    if (message)
        fprintf(stderr, "quern-pack: %s\n", message);
    fputs(Usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    PackOptions options;
    std::vector<std::string> paths;
    // Options and paths may come in any order; a lone "-" counts as a path, because its second
    // character is the terminator.
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!strcmp(arg, "-c") || !strcmp(arg, "--compress"))
            options.Compress = true;
        else if (!strcmp(arg, "-s") || !strcmp(arg, "--scramble"))
            options.Scramble = true;
        else if (!strcmp(arg, "-h") || !strcmp(arg, "--help"))
            return fputs(Usage, stdout), 0;
        else if (arg[0] == '-' && arg[1])
            return UsageError((std::string("unknown option ") + arg).c_str());
        else
            paths.push_back(arg);
    }
    // The first path is the source folder and the second is the output pack.
    if (paths.size() != 2)
        return UsageError(nullptr);

    std::vector<PackFile> files;
    // One error string serves both calls, and the short-circuit means Write runs only after
    // collection succeeds. Passing the output path as skipPath keeps a pack inside SRC_DIR from
    // packing itself.
    std::string error;
    PackSummary summary;
    if (!PackWriter::CollectFiles(paths[0], paths[1], &files, &error) ||
        !PackWriter::Write(paths[1], files, options, &summary, &error)) {
        fprintf(stderr, "quern-pack: %s\n", error.c_str());
        return 1;
    }
    // The casts match %llu, since uint64_t need not be unsigned long long.
    printf("Packed %d files (%llu bytes, %llu stored) into %s\n", summary.Entries,
           (unsigned long long)summary.Bytes, (unsigned long long)summary.StoredBytes, paths[1].c_str());
    return 0;
}
