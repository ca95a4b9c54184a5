// Runs a Python script from the test tree as a child process (a network peer
// such as a WebSocket server on 127.0.0.1) and reads the lines it prints.
#ifndef QUERN_TESTS_PEER_PROCESS_H
#define QUERN_TESTS_PEER_PROCESS_H

#include <string>
#include <vector>

#include "platform/PlatformProcess.h"

class PeerProcess {
public:
    // Starts /usr/bin/python3 with the script (a path below tests/) and args.
    explicit PeerProcess(const std::string& script, const std::vector<std::string>& args = {});
    // Ends the child with SIGTERM (SIGKILL after a second) and reaps it.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The next line of the child's standard output without its newline;
    // false when none arrives in time or the child has ended.
    bool ReadLine(std::string* line, double seconds);

private:
    Platform::Process process;
    std::string pending;
};

#endif
