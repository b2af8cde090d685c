/*
 * Hands a file to the `lp` program and turns the outcome into a bool and a message. The child's
 * error output comes back through a pipe, which is read to its end before the child is waited for;
 * the exit status then decides the result.
 */
#include "console/dos_spooler.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/dos_path_parts.h"
#include "console/file_io.h"

extern char** environ;

namespace kaldo {
namespace {

constexpr std::size_t MaxErrorText = 4096;

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

bool PrintSpoolerInstalled() { return !FindExecutableOnPath("lp", /*skipCurrentDirectory=*/false).empty(); }

bool SubmitToSpooler(const std::string& hostPath, std::string& error) {
    error.clear();
    std::string lp = FindExecutableOnPath("lp", /*skipCurrentDirectory=*/false);
    if (lp.empty()) {
        error = "Print spooler (lp) not found.";
        return false;
    }
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        error = std::string("Cannot start lp: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::string arg0 = "lp", dashes = "--", file = hostPath;
    // The "--" ends the options, so a file name starting with "-" is still taken as a file.
    char* argv[] = {arg0.data(), dashes.data(), file.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, lp.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errPipe[1]);
    // posix_spawn returns its error number, so the message uses rc and not errno.
    if (rc != 0) {
        ::close(errPipe[0]);
        error = std::string("Cannot start lp: ") + std::strerror(rc);
        return false;
    }

    std::string errText;
    char buf[512];
    // The read ends only when no write end is left open, which is why the parent closed its own
    // copy first.
    for (;;) {
        const ssize_t n = ReadSome(errPipe[0], buf, sizeof buf);
        if (n <= 0) break;
        // Text past the limit is read and dropped, so lp cannot block on a full pipe. With 4095
        // bytes held, one more append can bring it to 4607.
        if (errText.size() < MaxErrorText) errText.append(buf, static_cast<std::size_t>(n));
    }
    ::close(errPipe[0]);

    int status = 0;
    if (WaitForChild(pid, status) < 0) {
        error = std::string("lp: ") + std::strerror(errno);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error = FirstLine(errText);
    if (error.empty()) {
        error = WIFEXITED(status) ? "lp failed with exit status " + std::to_string(WEXITSTATUS(status))
                                  : "lp ended by signal " + std::to_string(WTERMSIG(status));
    }
    return false;
}

}  // namespace kaldo
