/*
 * Builds an argument vector and signal attributes, ignores the keyboard signals in the parent,
 * spawns the program and waits for it. The old signal handling comes back whether or not the start
 * worked. A failed start leaves an errno value in the result, the kind of number DosErrorOf
 * translates.
 */
#include "driver/child_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

#include "console/file_io.h"

extern char** environ;

namespace kaldo {

ChildRun RunChildProgram(const std::string& path, const std::vector<std::string>& args) {
    ChildRun run;
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // An ignored signal stays ignored across exec, so without this the child would inherit the
    // SIG_IGN set below for SIGINT and SIGQUIT.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    struct sigaction ignore {}, oldInt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // posix_spawn returns the error number itself, so errno is not consulted.
        run.error = rc;
    } else {
        run.started = true;
        int status = 0;
        const pid_t w = WaitForChild(pid, status);
        // A child ended by a signal fails WIFEXITED: started is true but exitStatus stays -1.
        if (w == pid && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    }

    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return run;
}

int DosErrorOf(int error) {
    switch (error) {
        case ENOENT: case ENOTDIR: return 2;
        case EACCES: case EPERM: return 5;
        case ENOMEM: case E2BIG: return 8;
        case ENOEXEC: return 11;
        default: return 31;
    }
}

}  // namespace kaldo
