// The commands of qslc, the script compiler's command-line front end.
#ifndef QUERN_TOOLS_QSLC_H
#define QUERN_TOOLS_QSLC_H

#include <string>

namespace Qslc {

// Starts the pieces of the engine that compiling and running need: settings
// from config.ini in the working folder, the log (standard output only), the
// clock and the math tables, the script runtime with the standard library,
// and the compiler. The compiled files carry debug information and source
// file names unless release is set.
void Start(bool release);
// Releases what Start made.
void Stop();
// The whole file, or false with a message on standard error.
bool ReadSource(const std::string& path, std::string* text);

// Compiles every .qsl file under sourceDir into outputDir/Objects, with the
// class map; the exit status.
int Build(const std::string& sourceDir, const std::string& outputDir, bool release);
// Compiles the file in memory and runs its top-level code, then its Update
// function once per frame; the exit status.
int Run(const std::string& path, int frames, bool release);

}  // namespace Qslc

#endif
