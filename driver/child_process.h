// Starting another program of the system and waiting for it.
#pragma once

#include <string>
#include <vector>

namespace kaldo {

struct ChildRun {
    bool started = false;
    int error = 0;        // errno of a start that failed
    int exitStatus = -1;  // the child's exit code; -1 when it did not exit normally
};

// Runs path (it is also the child's argv[0]) with args, without a shell: the environment
// and the terminal are inherited, every signal is at its default and none is blocked in
// the child. The driver ignores SIGINT and SIGQUIT while it waits, so that an interrupt
// meant for the child does not end the driver.
ChildRun RunChildProgram(const std::string& path, const std::vector<std::string>& args);

// The DOS error number that stands for a start failure (2 file not found, 5 access
// denied, 8 not enough memory, 11 bad format, else 31 general failure).
int DosErrorOf(int error);

}  // namespace kaldo
