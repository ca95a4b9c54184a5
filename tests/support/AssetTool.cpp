/*
 * Starts a tool script from the source tree's tools/assets folder in the given working folder,
 * sends its standard output and error to two files in a temporary folder, waits for it with no
 * time limit and reads both files back.
 */
#include "support/AssetTool.h"

#include <cstdio>

#include "platform/PlatformProcess.h"
#include "support/TempDir.h"

ToolResult RunAssetTool(const std::string& folder, const std::string& tool, const std::vector<std::string>& args) {
    TempDir captures(false);
    Platform::ProcessSetup setup;
    setup.WorkingDirectory = folder;
    setup.OutputFile = captures.File("stdout");
    setup.ErrorFile = captures.File("stderr");
    Platform::Process process;
    ToolResult result;
    // Stays -1 unless the process started, was reaped and ended without a signal; the captured
    // text is read in every case.
    result.Status = -1;
    std::string program = QUERN_SOURCE_DIR "/tools/assets/" + tool;
    if (Platform::StartProcess(program, args, setup, &process) && Platform::WaitProcess(&process, -1) &&
        !process.Signal)
        result.Status = process.ExitCode;
    result.Stdout = ReadWholeFile(captures.File("stdout"));
    result.Stderr = ReadWholeFile(captures.File("stderr"));
    return result;
}
