// Runs a program of this build and captures its exit code, stdout and stderr.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace brenik::test {

struct CommandResult {
    int code = -1;
    std::string out, err;
};

inline std::string ReadAll(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// argv[0] is a path relative to the build directory, e.g. "cli/brenikctl".
inline CommandResult RunProgram(const std::vector<std::string>& argv,
                                const std::string& input = {}) {
    int out[2], err[2], in[2];
    if (pipe(out) != 0 || pipe(err) != 0 || pipe(in) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(in[1]);
        close(out[0]);
        close(err[0]);
        std::vector<char*> args;
        std::string path = BinDir() + argv[0];
        args.push_back(path.data());
        std::vector<std::string> copy(argv.begin() + 1, argv.end());
        for (auto& a : copy) args.push_back(a.data());
        args.push_back(nullptr);
        execv(path.c_str(), args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    CommandResult r;
    r.out = ReadAll(out[0]);  // outputs here are small; reading one after the other is fine
    r.err = ReadAll(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

}  // namespace brenik::test
