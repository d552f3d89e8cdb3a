// Running part of a test as an unprivileged user.
//
// The suite runs as root on the machines of CI, where no permission is ever
// denied: a test of what happens to a file or folder that may not be
// written would pass there without testing anything.  So such a test runs
// its checks in a forked child that, when the tests run as root, first
// drops to the user nobody (no supplementary groups, nobody's group, then
// nobody's user, for good); run as any other user, the child keeps that
// user, who is denied already.  The files and folders the child must reach
// are handed to it first (`hand_over`: their owner becomes nobody when root
// runs the tests).
//
//   unprivileged::hand_over(dir_);
//   EXPECT_TRUE(unprivileged::run([&]() -> std::string {
//     if (support::may_replace("ro/file")) return "replaced a file in a read-only folder";
//     return "";
//   }));
//
// The body returns what went wrong ("" when nothing did); gtest assertions
// inside it would be lost with the child.  The child ends with _Exit, so
// nothing of the parent's is flushed, run or removed twice.  The end-to-end
// harness runs a program the same way (RunOptions::unprivileged).
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace unprivileged {

struct User {
  uid_t uid = 65534;
  gid_t gid = 65534;
};

// The user nobody (65534 where the system has no such entry).
inline User nobody() {
  User u;
  if (const passwd* pw = ::getpwnam("nobody")) {
    u.uid = pw->pw_uid;
    u.gid = pw->pw_gid;
  }
  return u;
}

// Whether the checks run as another user than the test (the test runs as
// root).
inline bool drops() { return ::geteuid() == 0; }

// Makes nobody the owner of `path` (and of everything under it when
// `recursive`) when the tests run as root; nothing otherwise.  Returns the
// error, empty on success.
inline std::string hand_over(const std::filesystem::path& path, bool recursive = false) {
  if (!drops()) return {};
  const User u = nobody();
  const auto give = [&](const std::filesystem::path& p) -> std::string {
    if (::lchown(p.c_str(), u.uid, u.gid) == 0) return {};
    return "cannot hand " + p.string() + " to nobody: " + std::strerror(errno);
  };
  if (auto why = give(path); !why.empty()) return why;
  if (recursive && std::filesystem::is_directory(path)) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(path))
      if (auto why = give(e.path()); !why.empty()) return why;
  }
  return {};
}

// In a child after fork: becomes `user` for good when running as root.
// Only system calls (safe between fork and exec).  False when it could not.
inline bool drop_to(const User& user) noexcept {
  if (::geteuid() != 0) return true;
  if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
    return false;
  return ::geteuid() != 0 && ::setuid(0) != 0;  // no way back
}

// Runs `body` in a forked child as an unprivileged user; the result holds
// what the body said went wrong, or why it could not run.
inline ::testing::AssertionResult run(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return ::testing::AssertionFailure() << "pipe: " << std::strerror(errno);
  std::fflush(nullptr);
  const User user = nobody();
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
  if (child == 0) {
    ::close(fds[0]);
    std::string failure;
    if (!drop_to(user)) {
      failure = "could not become an unprivileged user: " + std::string(std::strerror(errno));
    } else {
      try {
        failure = body();
      } catch (const std::exception& e) {
        failure = std::string("threw ") + e.what();
      } catch (...) {
        failure = "threw";
      }
    }
    for (std::size_t at = 0; at < failure.size();) {
      const ssize_t k = ::write(fds[1], failure.data() + at, failure.size() - at);
      if (k <= 0) break;
      at += static_cast<std::size_t>(k);
    }
    std::_Exit(failure.empty() ? 0 : 1);
  }
  ::close(fds[1]);
  std::string said;
  char buf[4096];
  for (ssize_t k; (k = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (k < 0) {
      if (errno == EINTR) continue;
      break;
    }
    said.append(buf, static_cast<std::size_t>(k));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "the child did not end: " << said;
  if (WEXITSTATUS(status) != 0 || !said.empty())
    return ::testing::AssertionFailure() << (said.empty() ? "failed" : said);
  return ::testing::AssertionSuccess();
}

}  // namespace unprivileged
