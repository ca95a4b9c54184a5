// qslc build [--release] SRC_DIR OUT_DIR
// qslc run [--release] [--frames N] FILE.qsl
//
// The script compiler's command-line front end. Syntax errors are written to
// standard error and end the process with status 255.
#include "Prelude.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/math/Math.h"
#include "core/text/INI.h"
#include "Qslc.h"
#include "render/Graphics.h"
#include "scene/Scene.h"
#include "script/Compiler.h"
#include "script/GarbageCollector.h"
#include "script/ScriptManager.h"

namespace {

const char* const Usage =
    "usage: qslc build [--release] SRC_DIR OUT_DIR\n"
    "       qslc run [--release] [--frames N] FILE.qsl\n"
    "  build      compiles every .qsl file under SRC_DIR to OUT_DIR/Objects/%08X.ibc\n"
    "             and writes the class map OUT_DIR/Objects/Objects.qcm\n"
    "  run        compiles FILE in memory and runs its top-level code; with --frames,\n"
    "             then calls its Update function N times, collecting garbage after each\n"
    "  --release  leaves out the line tables, names and source file names that make\n"
    "             runtime errors readable (they are kept by default)\n";

int UsageError(const char* message) {
    if (message)
        fprintf(stderr, "qslc: %s\n", message);
    fputs(Usage, stderr);
    return 2;
}

// Takes --release out of the arguments.
bool TakeRelease(std::vector<std::string>* args) {
    auto release = std::find(args->begin(), args->end(), "--release");
    if (release == args->end())
        return false;
    args->erase(release);
    return true;
}

int RunCommand(std::vector<std::string> args) {
    bool release = TakeRelease(&args);
    int frames = 0;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "--frames" && i + 1 < args.size()) {
            char* end = nullptr;
            long count = strtol(args[++i].c_str(), &end, 10);
            if (!*args[i].c_str() || *end || count < 0 || count > 1000000000)
                return UsageError("--frames takes a count");
            frames = (int)count;
        }
        else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1)
        return UsageError(nullptr);
    return Qslc::Run(files[0], frames, release);
}

int BuildCommand(std::vector<std::string> args) {
    bool release = TakeRelease(&args);
    if (args.size() != 2)
        return UsageError(nullptr);
    return Qslc::Build(args[0], args[1], release);
}

// The engine's compiler writes neither debug information nor source file
// names unless config.ini asks for them, and a runtime error in such code
// names hashes and bytecode offsets. qslc writes both unless the build is a
// release; the [compiler] keys of config.ini still decide where given.
void ChooseDebugInformation(bool release) {
    Compiler::WriteDebugInfo = !release;
    Compiler::WriteSourceFilename = !release;
    if (release || !Application::Settings)
        return;
    Application::Settings->GetBool("compiler", "writeDebugInfo", &Compiler::WriteDebugInfo);
    Application::Settings->GetBool("compiler", "writeSourceFilename", &Compiler::WriteSourceFilename);
}

}  // namespace

void Qslc::Start(bool release) {
    // No log file: everything goes to standard output.
    Log::Initialized = true;
    Application::InitSettings("config.ini");
    // What the engine sets up before scripts run: the clock, the random
    // sources and the trigonometric tables that natives read.
    Clock::Init();
    Math::Init();
    Compiler::ReportErrorsToConsole = true;
    GarbageCollector::Init();
    ScriptManager::Init();
    ScriptManager::LinkStandardLibrary();
    Compiler::Init();
    ChooseDebugInformation(release);
    Compiler::GetStandardConstants();
}

void Qslc::Stop() {
    // Script threads the run left going use what is freed below.
    ScriptManager::StopScriptThreads();
    // Resources that the script loaded go with the run, whatever their scope.
    Scene::DisposeInScope(UINT_MAX);
    Graphics::DisposeScene3DData();
    ScriptManager::Dispose();
    Compiler::Dispose();
}

bool Qslc::ReadSource(const std::string& path, std::string* text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fprintf(stderr, "qslc: cannot read %s\n", path.c_str());
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    *text = contents.str();
    // The scanner stops at the first NUL: a source holding one is cut there.
    text->resize(strlen(text->c_str()));
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return UsageError(nullptr);
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "-h" || command == "--help")
        return fputs(Usage, stdout), 0;
    if (command == "build")
        return BuildCommand(args);
    if (command == "run")
        return RunCommand(args);
    return UsageError(("unknown command " + command).c_str());
}
