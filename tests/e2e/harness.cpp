// Runs a built program in a fresh folder, through pipes or a pseudo-terminal.
#include "tests/e2e/harness.hpp"
#include "tests/unprivileged.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifndef E2E_BIN_DIR
#error "E2E_BIN_DIR must name the build's bin folder"
#endif

// run() copies the test process's own environment from here into the child's, through
// environment().
extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Once the program's stdout or stderr holds more than this many bytes (64 MiB), run() kills it and
// records a script error, so a runaway writer cannot exhaust the test's memory.
constexpr std::size_t output_limit = std::size_t{64} << 20;

// Owns one file descriptor and closes it on reset or destruction; -1 means empty. It is move-only,
// and a moved-from Fd holds -1, so exactly one owner ever closes a given descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  // The held descriptor is closed before the other's is taken, so assignment does not leak it; the
  // self check keeps an Fd from closing its own descriptor.
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Throws a std::system_error built from the current errno, so a caller whose failure did not come
// from a system call must set errno first, as run() does with EPERM.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), "e2e harness: " + what);
}

void make_pipe(Fd& read_end, Fd& write_end) {
  int p[2];
  // Both ends carry O_CLOEXEC, so no pipe leaks into an exec'd program; the dup2 copies a child
  // makes onto 0, 1 and 2 do not keep the flag, so only those survive exec.
  if (::pipe2(p, O_CLOEXEC) != 0) fail("pipe");
  read_end = Fd(p[0]);
  write_end = Fd(p[1]);
}

// Reads and writes on this descriptor then fail with EAGAIN instead of blocking, which drain()
// takes as "nothing more for now".
void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Each run gets a fresh folder under $TMPDIR, or under /tmp when that is unset or empty; mkdtemp
// rewrites the six X's in place, which is why the template is a mutable string.
std::filesystem::path make_folder() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/e2e-XXXXXX";
  if (!::mkdtemp(tmpl.data())) fail("mkdtemp");
  return tmpl;
}

// A name may contain slashes; its parent folders are made first. An existing file is truncated,
// and a failed write throws.
void place_files(const std::filesystem::path& dir,
                 const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path p = dir / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) fail("writing " + p.string());
  }
}

// The test's own variables come first, then HOME set to the run folder, then o.env over both, so a
// test can still choose its own HOME. The map keeps names unique and sorted, and an entry without
// '=' is dropped.
std::vector<std::string> environment(const RunOptions& o, const std::filesystem::path& dir) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string kv = *e;
    const std::size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env["HOME"] = dir.string();
  for (const auto& [k, v] : o.env) env[k] = v;
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

// Keys are paths relative to the run folder with forward slashes, e.g. "sub/out.txt". An iteration
// error ends the walk quietly and keeps whatever was read before it.
std::map<std::string, std::string> collect_files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream f(it->path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    files[std::filesystem::relative(it->path(), dir).generic_string()] = std::move(bytes);
  }
  return files;
}

// Reads what is there; false at end of file (or EIO: the terminal's other
// side is closed).
bool drain(int fd, std::string& into) {
  // Reads in 64 KiB pieces until the descriptor would block. The descriptor must be non-blocking,
  // or this loop waits until end of file.
  char buf[65536];
  for (;;) {
    const ssize_t k = ::read(fd, buf, sizeof buf);
    if (k > 0) {
      into.append(buf, static_cast<std::size_t>(k));
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

// The wait is clamped to 0..1000 ms. A negative poll timeout would mean waiting for ever, and the
// upper bound wakes callers at least once a second to check their deadlines.
int ms_until(Clock::time_point t) {
  const auto d = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(d, 0, 1000));
}

// The program run beside the one under test.
class CompanionRun {
 public:
  // The companion runs in the run folder in its own process group, with stdin from /dev/null and
  // stdout and stderr on pipes. c_ is only a reference, so the Companion passed in must outlive
  // this object. Exit code 126 means chdir failed, and 127 means execve did.
  CompanionRun(const Companion& c, const std::string& dir, char* const* envp) : c_(c) {
    const std::string path = program_path(c.program);
    std::vector<std::string> args{path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Fd out_write, err_write;
    make_pipe(out_, out_write);
    make_pipe(err_, err_write);
    pid_ = ::fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      ::dup2(out_write.get(), 1);
      ::dup2(err_write.get(), 2);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::execve(path.c_str(), argv.data(), envp);
      ::_exit(127);
    }
    // The parent closes its copies of the write ends so that drain() sees end of file once the
    // companion exits; otherwise the pipes would never report end of file.
    out_write.reset();
    err_write.reset();
    set_nonblocking(out_.get());
    set_nonblocking(err_.get());
  }
  CompanionRun(const CompanionRun&) = delete;
  CompanionRun& operator=(const CompanionRun&) = delete;
  // Kills and reaps a companion that stop() never reached, e.g. when run() throws after starting
  // it; the wait is retried only on EINTR.
  ~CompanionRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }

  // Waits for the ready line; false (with the reason in `why`) when it does
  // not come in time or the companion ends first.
  bool wait_ready(std::string& why) {
    const Clock::time_point deadline = Clock::now() + c_.timeout;
    // The ready line may arrive split across reads, so each pass searches all of the output
    // collected so far.
    while (out_text_.find(c_.ready_line) == std::string::npos) {
      if (Clock::now() >= deadline) {
        why = "the program beside never got ready";
        return false;
      }
      pollfd p{out_.get(), POLLIN, 0};
      ::poll(&p, 1, ms_until(deadline));
      // The companion counts as ended before it was ready only if the ready line is still missing,
      // because the read that hit end of file may have delivered it.
      if (!drain(out_.get(), out_text_) && out_text_.find(c_.ready_line) == std::string::npos) {
        why = "the program beside ended before it was ready";
        return false;
      }
    }
    return true;
  }

  // Stops it (SIGTERM, then SIGKILL after the timeout) and keeps its output.
  void stop(RunResult& r) {
    int status = 0;
    ::kill(pid_, SIGTERM);
    const Clock::time_point deadline = Clock::now() + c_.timeout;
    // Both pipes are drained every 10 ms, so a companion blocked on a full pipe can still reach
    // its exit; after c_.timeout it gets SIGKILL and a blocking wait.
    for (;;) {
      drain(out_.get(), out_text_);
      drain(err_.get(), r.beside_err);
      const pid_t w = ::waitpid(pid_, &status, WNOHANG);
      if (w == pid_) break;
      if (Clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      ::poll(nullptr, 0, 10);
    }
    // With ended_ set, the destructor does not signal a pid the system may have reused.
    ended_ = true;
    drain(out_.get(), out_text_);
    drain(err_.get(), r.beside_err);
    r.beside_out = out_text_;
    // A companion ended by a signal reports -1.
    r.beside_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  const Companion& c_;
  pid_t pid_ = -1;
  bool ended_ = false;
  Fd out_, err_;
  std::string out_text_;
};

}  // namespace

// A name containing '/' is used as a path as it stands (e.g. "/usr/bin/gs"); a bare name is taken
// from the build's bin folder.
std::string program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return std::string(E2E_BIN_DIR) + "/" + name;
}

// E2E_PROGRAMS_BUILT is a comma-separated list. Wrapping both it and the name in commas matches
// whole entries only, so "plot" does not match "xyplot_page".
bool program_in_build(const std::string& name) {
  const std::string all = std::string(",") + E2E_PROGRAMS_BUILT + ",";
  return all.find("," + name + ",") != std::string::npos;
}

// Newlines and ASCII 32..126 are kept and every other byte becomes \xHH, e.g. byte 27 becomes
// "\x1B", so failure messages stay readable.
std::string visible(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == '\n' || (c >= 32 && c < 127)) {
      s.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s;
}

// A missing file yields a marker text instead of an error, so a test comparing it fails with a
// readable message.
std::string RunResult::file(const std::string& name) const {
  const auto it = files.find(name);
  return it == files.end() ? "<missing " + name + ">" : it->second;
}

std::string RunResult::describe() const {
  std::ostringstream s;
  s << "exit status " << exit_status;
  if (signal) s << ", signal " << signal;
  if (timed_out) s << ", TIMED OUT";
  if (!script_error.empty()) s << ", script: " << script_error;
  s << "\n--- stdout ---\n" << visible(out) << "\n--- stderr ---\n" << visible(err)
    << "\n--- files:";
  for (const auto& [name, bytes] : files) s << " " << name << "(" << bytes.size() << ")";
  if (!beside_out.empty() || !beside_err.empty()) {
    s << "\n--- beside (status " << beside_status << ") ---\n"
      << visible(beside_out) << visible(beside_err);
  }
  s << "\n--- folder: " << dir.string() << "\n";
  return s.str();
}

// dir is exchanged for an empty path, so the moved-from result's destructor leaves the folder
// alone; it now belongs to this one.
RunResult::RunResult(RunResult&& o) noexcept
    : out(std::move(o.out)),
      err(std::move(o.err)),
      exit_status(o.exit_status),
      signal(o.signal),
      timed_out(o.timed_out),
      script_error(std::move(o.script_error)),
      files(std::move(o.files)),
      dir(std::exchange(o.dir, {})),
      beside_out(std::move(o.beside_out)),
      beside_err(std::move(o.beside_err)),
      beside_status(o.beside_status) {}

// The folder this result owned so far is deleted before it takes over the other's.
RunResult& RunResult::operator=(RunResult&& o) noexcept {
  if (this != &o) {
    remove_folder();
    out = std::move(o.out);
    err = std::move(o.err);
    exit_status = o.exit_status;
    signal = o.signal;
    timed_out = o.timed_out;
    script_error = std::move(o.script_error);
    files = std::move(o.files);
    dir = std::exchange(o.dir, {});
    beside_out = std::move(o.beside_out);
    beside_err = std::move(o.beside_err);
    beside_status = o.beside_status;
  }
  return *this;
}

RunResult::~RunResult() { remove_folder(); }

// Clearing dir at the end makes every later call do nothing. When E2E_KEEP is set in the
// environment, the folder stays and its path is printed.
void RunResult::remove_folder() noexcept {
  if (dir.empty()) return;
  if (std::getenv("E2E_KEEP")) {
    std::fprintf(stderr, "e2e: kept %s\n", dir.c_str());
  } else {
    std::error_code ec;
    // Folders a test made read-only are opened again first, so that a user
    // other than root can empty them.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code ignored;
      // Symlinked folders are skipped, so permissions change only inside the run folder itself.
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    ec.clear();
    // Errors are dropped here, since this runs from a noexcept destructor.
    std::filesystem::remove_all(dir, ec);
  }
  dir.clear();
}

// The steps run in this order: folder, files, links, hand-over, modes, then the companion, and
// only once it is ready the program itself. If the companion never gets ready, the program is not
// started, and the result carries the reason in script_error.
RunResult run(const RunOptions& o) {
  std::signal(SIGPIPE, SIG_IGN);  // a program that exits early must not kill the test
  RunResult r;
  r.dir = make_folder();
  place_files(r.dir, o.files);
  for (const auto& [name, target] : o.links) std::filesystem::create_symlink(target, r.dir / name);
  // The user is fetched before any fork, so the child only has to switch to it.
  const unprivileged::User user = unprivileged::nobody();
  if (o.unprivileged) {
    if (const std::string why = unprivileged::hand_over(r.dir, true); !why.empty()) {
      errno = EPERM;
      fail(why);
    }
  }
  for (const auto& [name, bits] : o.modes) std::filesystem::permissions(r.dir / name, bits);

  const std::string path = program_path(o.program);
  std::vector<std::string> args{path};
  args.insert(args.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment(o, r.dir);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The folder path is turned into a string before fork, so the child has nothing left to
  // allocate.
  const std::string dir = r.dir.string();

  std::optional<CompanionRun> companion;
  if (o.beside) {
    companion.emplace(*o.beside, dir, envp.data());
    std::string why;
    if (!companion->wait_ready(why)) {
      companion->stop(r);
      r.script_error = why;
      r.files = collect_files(r.dir);
      return r;
    }
  }

  // exec_write reaches the child, which writes its errno there only if exec fails. O_CLOEXEC
  // closes it on a successful exec, so the parent's read then sees end of file.
  Fd in_read, in_write, out_read, out_write, err_read, err_write, exec_read, exec_write;
  Fd master, slave;
  std::string slave_name;
  if (o.use_terminal) {
    // O_NOCTTY keeps the test process from taking this terminal; the child claims it after setsid.
    master = Fd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) fail("pty");
    char name[256];
    if (::ptsname_r(master.get(), name, sizeof name) != 0) fail("ptsname");
    slave_name = name;
    // Set the line up before the program starts, so nothing typed early is
    // echoed: line mode, no echo, output bytes unchanged.
    slave = Fd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave) fail("open " + slave_name);
    termios t{};
    ::tcgetattr(slave.get(), &t);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(slave.get(), TCSANOW, &t);
    winsize ws{};
    // The program sees a 24 by 80 window.
    ws.ws_row = 24;
    ws.ws_col = 80;
    ::ioctl(slave.get(), TIOCSWINSZ, &ws);
  } else {
    make_pipe(in_read, in_write);
    make_pipe(out_read, out_write);
  }
  make_pipe(err_read, err_write);
  make_pipe(exec_read, exec_write);
  // A program run as an unprivileged user is opened here, before the child
  // drops to that user: the user may not be allowed to reach it by its path
  // (a checkout under root's private home folder), while running the file
  // itself needs only its own permission bits.
  Fd program;
  if (o.unprivileged) {
    program = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!program) fail("open " + path);
  }

  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
    if (o.use_terminal) {
      ::setsid();
      const int s = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
      if (s < 0) ::_exit(126);
      ::ioctl(s, TIOCSCTTY, 0);
      ::dup2(s, 0);
      ::dup2(s, 1);
      // The slave descriptor is closed only when it is not one of 0..2 that dup2 just filled.
      if (s > 2) ::close(s);
    } else {
      ::setpgid(0, 0);
      ::dup2(in_read.get(), 0);
      ::dup2(out_write.get(), 1);
    }
    ::dup2(err_write.get(), 2);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell would start it
    // Setting soft and hard limits alike means the program cannot raise the cap on the size of
    // files it writes.
    if (o.file_size_limit) {
      const rlimit limit{*o.file_size_limit, *o.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (o.umask) ::umask(static_cast<mode_t>(*o.umask));
    // The file limit and umask are set while still privileged. chdir comes after the drop, so the
    // unprivileged user must be able to enter the folder.
    if (o.unprivileged && !unprivileged::drop_to(user)) ::_exit(126);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (program)
      ::fexecve(program.get(), argv.data(), envp.data());
    else
      ::execve(path.c_str(), argv.data(), envp.data());
    // errno is saved before write() can change it.
    const int e = errno;
    (void)!::write(exec_write.get(), &e, sizeof e);
    ::_exit(127);
  }
  // Both parent and child set the group, so it exists whichever runs first; kill(-pid) then also
  // reaches children the program starts. In terminal mode, setsid already made the group.
  if (!o.use_terminal) ::setpgid(pid, pid);
  in_read.reset();
  out_write.reset();
  err_write.reset();
  exec_write.reset();
  slave.reset();

  int exec_errno = 0;
  // A complete errno means exec failed. End of file means it succeeded, because the parent closed
  // its copy of the write end above.
  if (::read(exec_read.get(), &exec_errno, sizeof exec_errno) == sizeof exec_errno) {
    r.err = "e2e: cannot run " + path + ": " + std::strerror(exec_errno) + "\n";
  }
  exec_read.reset();

  const int out_fd = o.use_terminal ? master.get() : out_read.get();
  const int in_fd = o.use_terminal ? master.get() : in_write.get();
  set_nonblocking(out_fd);
  set_nonblocking(err_read.get());
  // On a terminal, the master is the same descriptor as out_fd and is already non-blocking.
  if (!o.use_terminal) set_nonblocking(in_fd);

  const Clock::time_point deadline = Clock::now() + o.timeout;
  std::string to_send = o.input;
  std::size_t sent = 0;
  std::size_t step = 0;
  bool step_started = false;
  Clock::time_point step_deadline{};
  std::size_t search_from = 0;
  bool out_open = true, err_open = true, in_open = true;
  bool exited = false;
  int status = 0;
  bool kill_now = false;
  Clock::time_point exit_seen{};

  for (;;) {
    // Script: once everything before has been sent, wait for the next text.
    while (sent == to_send.size() && step < o.script.size()) {
      const Step& s = o.script[step];
      if (!step_started) {
        step_started = true;
        step_deadline = Clock::now() + s.timeout;
      }
      const std::size_t at = s.expect.empty() ? search_from : r.out.find(s.expect, search_from);
      if (at == std::string::npos) break;
      if (s.until && !s.until(r.dir)) break;
      search_from = at + s.expect.size();
      // The step's signal goes to the program alone, not to its group.
      if (s.signal != 0 && !exited) ::kill(pid, s.signal);
      to_send += s.send;
      ++step;
      step_started = false;
    }
    // With pipes, stdin is closed only after every step has fired and all its input is written.
    if (!o.use_terminal && in_open && sent == to_send.size() && step == o.script.size()) {
      in_write.reset();  // the program now sees end of input
      in_open = false;
    }

    if (!exited) {
      const pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        exited = true;
        exit_seen = Clock::now();
      }
    }
    // After the program has gone, give its last output a moment to arrive
    // (a background child could keep a pipe open for ever).
    if (exited && (!(out_open || err_open) ||
                   Clock::now() - exit_seen > std::chrono::milliseconds(500))) {
      break;
    }
    // On the overall timeout, a step timeout or an output overflow, the group is killed once;
    // kill_now keeps it from repeating, and the loop goes on to reap the program and drain its
    // output.
    if (!exited && !kill_now) {
      if (Clock::now() >= deadline) {
        r.timed_out = true;
        kill_now = true;
      } else if (step_started && Clock::now() >= step_deadline) {
        r.script_error = "step " + std::to_string(step + 1) + ": timed out waiting for \"" +
                         visible(o.script[step].expect) + "\"";
        kill_now = true;
      } else if (r.out.size() > output_limit || r.err.size() > output_limit) {
        r.script_error = "output beyond the harness limit";
        kill_now = true;
      }
      if (kill_now) {
        // If kill(-pid) fails because no such group exists, only the pid is signalled.
        if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
        continue;
      }
    }

    pollfd fds[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) {
      out_i = n;
      fds[n++] = {out_fd, POLLIN, 0};
    }
    if (err_open) {
      err_i = n;
      fds[n++] = {err_read.get(), POLLIN, 0};
    }
    // On a terminal, reads and writes share the master, so the write wait is added to its existing
    // entry instead of a new one.
    const bool want_write = sent < to_send.size() && (o.use_terminal ? out_open : in_open);
    if (want_write) {
      if (o.use_terminal && out_i >= 0) {
        fds[out_i].events |= POLLOUT;
      } else {
        in_i = n;
        fds[n++] = {in_fd, POLLOUT, 0};
      }
    }
    // After exit, 20 ms polls wait for the last output; before it, each poll lasts at most 50 ms
    // and never runs past the deadline.
    int wait_ms = exited ? 20 : std::min(ms_until(deadline), 50);
    if (n == 0) wait_ms = std::min(wait_ms, 2);  // only the program's end is awaited
    if (step_started) wait_ms = std::min(wait_ms, ms_until(step_deadline));
    // until conditions announce no descriptor event, so they are checked every millisecond.
    if (step < o.script.size() && o.script[step].until) wait_ms = std::min(wait_ms, 1);
    const int ready = ::poll(fds, static_cast<nfds_t>(n), wait_ms);
    // A poll error other than EINTR ends the loop, and a program still running is then killed
    // below.
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;

    if (out_i >= 0 && fds[out_i].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!drain(out_fd, r.out)) out_open = false;
    }
    if (err_i >= 0 && fds[err_i].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!drain(err_read.get(), r.err)) err_open = false;
    }
    // write_events comes from the stdin entry with pipes, or from the master's entry on a
    // terminal.
    const short write_events =
        in_i >= 0 ? fds[in_i].revents : (want_write && out_i >= 0 ? fds[out_i].revents : 0);
    if (want_write && (write_events & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t k = ::write(in_fd, to_send.data() + sent, to_send.size() - sent);
      if (k > 0) {
        sent += static_cast<std::size_t>(k);
      } else if (k < 0 && errno != EAGAIN && errno != EINTR) {
        sent = to_send.size();  // the program closed its input: nothing more goes in
        if (!o.use_terminal) {
          in_write.reset();
          in_open = false;
        }
      }
    }
  }
  // Reached when the loop ended with the program still running, e.g. after a poll error.
  if (!exited) {
    if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (out_open) drain(out_fd, r.out);
  if (err_open) drain(err_read.get(), r.err);
  // A step whose text never came before the program ended fails the run.
  for (; step < o.script.size() && r.script_error.empty(); ++step) {
    const Step& s = o.script[step];
    const std::size_t at = s.expect.empty() ? search_from : r.out.find(s.expect, search_from);
    if (at == std::string::npos) {
      r.script_error = "step " + std::to_string(step + 1) + ": the program ended before \"" +
                       visible(s.expect) + "\" appeared";
      break;
    }
    search_from = at + s.expect.size();
  }

  // A program ended by a signal gets exit_status -1 and the signal's number in signal.
  if (WIFEXITED(status)) {
    r.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
    r.exit_status = -1;
  }
  // The companion is stopped only after the program is reaped, and files are collected last, so
  // they include whatever either of them wrote.
  if (companion) companion->stop(r);
  r.files = collect_files(r.dir);
  return r;
}

}  // namespace e2e
