// Runs one of the asset tools of tools/assets (Python scripts) as a child
// process in a given folder, with its standard output and standard error
// captured apart.
#ifndef QUERN_TESTS_ASSET_TOOL_H
#define QUERN_TESTS_ASSET_TOOL_H

#include <string>
#include <vector>

struct ToolResult {
    // The exit status, or -1 when the tool could not be run or was killed.
    int Status;
    std::string Stdout;
    std::string Stderr;
};

// tool is the script's file name, such as "make-sprite.py".
ToolResult RunAssetTool(const std::string& folder, const std::string& tool, const std::vector<std::string>& args);

#endif
