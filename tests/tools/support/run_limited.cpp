// Runs a program under the limits of an ordinary user's session, for the
// end-to-end tests of what a program does when it may not write where it
// runs:
//
//   run_limited [--read-only-folder] [--unprivileged] [--file-size=BYTES]
//               PROGRAM [ARGS...]
//
//   --read-only-folder  the current folder is made readable and searchable
//                       by everyone and writable by no one (mode 0555)
//   --unprivileged      when run by root, the program runs as the user and
//                       group "nobody" (65534), so that permissions hold
//                       (root's writes are never refused)
//   --file-size=BYTES   no file may grow beyond BYTES (as `ulimit -f`)
//
// PROGRAM is a full path.  Exit status 126 when a limit cannot be set.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr uid_t nobody = 65534;

int refuse(const char* what) {
  std::perror(what);
  return 126;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  bool unprivileged = false;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--read-only-folder") {
      if (::chmod(".", 0555) != 0) return refuse("chmod");
    } else if (arg == "--unprivileged") {
      unprivileged = true;
    } else if (arg.starts_with("--file-size=")) {
      const auto bytes = static_cast<rlim_t>(std::strtoull(argv[i] + 12, nullptr, 10));
      const rlimit limit{bytes, bytes};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return refuse("setrlimit");
    } else {
      break;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: run_limited [options] PROGRAM [ARGS...]\n");
    return 2;
  }
  std::vector<char*> args(argv + i, argv + argc);
  args.push_back(nullptr);
  // The program is opened before the drop: nobody may not be allowed to
  // reach it by its path (a checkout in root's private home folder), while
  // running the file itself needs only its own permission bits.
  const int program = ::open(args[0], O_RDONLY | O_CLOEXEC);
  if (program < 0) return refuse(args[0]);
  if (unprivileged && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
      return refuse("dropping to nobody");
    if (::geteuid() == 0) return refuse("still root");
  }
  ::fexecve(program, args.data(), environ);
  return refuse(args[0]);
}
