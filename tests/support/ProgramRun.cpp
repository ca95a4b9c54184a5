/*
 * Runs a program in the given folder with standard output and standard error both sent to one
 * file, then reads that file back and deletes it.
 */
#include "support/ProgramRun.h"

#include <filesystem>

#include "platform/PlatformProcess.h"

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const TempDir& folder) {
    std::string out = folder.File("run.stdout");
    Platform::ProcessSetup setup;
    setup.WorkingDirectory = folder.Path();
    setup.OutputFile = out;
    setup.ErrorFile = out;
    Platform::Process process;
    ProgramRun run;
    // Status stays -1 unless the program started, the wait returned true, and the process did not
    // end by a signal.
    if (Platform::StartProcess(program, args, setup, &process) && Platform::WaitProcess(&process, -1) &&
        !process.Signal)
        run.Status = process.ExitCode;
    // The file is read even when the run failed, so whatever was written still comes back.
    run.Output = ReadWholeFile(out);
    std::filesystem::remove(out);
    return run;
}
