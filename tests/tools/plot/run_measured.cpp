// Test-only: runs a program and reports how it ended and how much CPU time
// it used, optionally with its standard output a pipe nobody reads (closed
// before the program starts).
//
//   run_measured [--closed-stdout] PROGRAM [ARGS...]
//
// The program's standard output is this program's own unless
// --closed-stdout is given.  The report is one line on standard error:
//   status=N cpu=S.SSS      (or signal=N)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int first = 1;
  bool closed = false;
  if (argc > 1 && std::strcmp(argv[1], "--closed-stdout") == 0) {
    closed = true;
    first = 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: run_measured [--closed-stdout] PROGRAM [ARGS...]\n");
    return 2;
  }
  int fds[2] = {-1, -1};
  if (closed && pipe(fds) != 0) return 2;
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    // The default SIGPIPE action, as a shell would give it.
    std::signal(SIGPIPE, SIG_DFL);
    if (closed) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
    }
    execv(argv[first], argv + first);
    _exit(127);
  }
  if (closed) {
    close(fds[0]);  // nobody will read: every write gets EPIPE
    close(fds[1]);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) < 0) return 2;
  const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  if (WIFEXITED(status)) {
    std::fprintf(stderr, "status=%d cpu=%.3f\n", WEXITSTATUS(status), cpu);
  } else {
    std::fprintf(stderr, "signal=%d cpu=%.3f\n", WTERMSIG(status), cpu);
  }
  return 0;
}
