// The scripts a new user starts with: scripts/run builds the one program
// asked for, optimised, and starts it in the current folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/harness.hpp"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A project of two programs beside the real scripts: the one not asked for
// cannot be compiled, and the one asked for only when optimised.
TEST(ScriptsE2E, RunBuildsOnlyTheProgramAskedForOptimised) {
  std::string tmpl = (fs::temp_directory_path() / "run-script-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl;
  for (const char* script : {"run", "deps"}) {
    fs::create_directories(root / "scripts");
    fs::copy_file(fs::path(E2E_SOURCE_DIR) / "scripts" / script, root / "scripts" / script);
    fs::permissions(root / "scripts" / script, fs::perms::owner_all);
  }
  write(root / "CMakeLists.txt",
        "cmake_minimum_required(VERSION 3.20)\n"
        "project(two_programs CXX)\n"
        "set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)\n"
        "add_executable(vt_window vt_window.cpp)\n"
        "add_executable(fitstool fitstool.cpp)\n");
  write(root / "vt_window.cpp",
        "#ifndef __OPTIMIZE__\n#error built without optimisation\n#endif\n"
        "#include <cstdio>\nint main() { std::puts(\"vt_window ran\"); }\n");
  write(root / "fitstool.cpp", "#error built although not asked for\n");

  e2e::RunOptions o;
  o.program = "/usr/bin/bash";
  o.args = {(root / "scripts" / "run").string(), "vt_window"};
  o.timeout = std::chrono::milliseconds(120000);
  const e2e::RunResult r = e2e::run(o);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "vt_window ran\n");
  EXPECT_TRUE(fs::exists(root / "build" / "release" / "bin" / "vt_window"));
  EXPECT_FALSE(fs::exists(root / "build" / "release" / "bin" / "fitstool"));
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
