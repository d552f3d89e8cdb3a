// colplot against gnuplot on one million points, in the same run.
//
//   colplot_bench [POINTS]
//
// Writes two columns of POINTS lines (default 1000000) with "%.8g" and a
// setup file with LINE TYPE 0, so that both programs draw one polyline, in
// a temporary folder; then times colplot drawing it to the plot record file
// (device F) and to PostScript (device A), and
//   gnuplot -e "set terminal postscript; set output 'x.ps'; plot 'f' using 1:2 with lines"
// (Debian package gnuplot-nox) on the same file.  Each program runs three
// times; the best wall-clock time counts.  Prints the times and the ratios
// colplot / gnuplot.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs `argv` in `dir` with standard input from `input` (a file in dir)
// and standard output thrown away; returns the wall-clock seconds, or a
// negative value when the program could not run or failed.
double timed_run(const fs::path& dir, const std::vector<std::string>& argv,
                 const std::string& input) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return -1.0;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = input.empty() ? open("/dev/null", O_RDONLY) : open(input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1.0;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double best_of_three(const fs::path& dir, const std::vector<std::string>& argv,
                     const std::string& input) {
  double best = -1.0;
  for (int k = 0; k < 3; ++k) {
    const double t = timed_run(dir, argv, input);
    if (t < 0) return t;
    if (best < 0 || t < best) best = t;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const long points = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  if (points < 1) {
    std::fprintf(stderr, "usage: colplot_bench [POINTS]\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "colplot-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  {
    std::FILE* f = std::fopen((dir / "f").c_str(), "w");
    if (f == nullptr) return 1;
    for (long i = 0; i < points; ++i) {
      const double x = static_cast<double>(i) * 1e-4;
      std::fprintf(f, "%.8g %.8g\n", x, std::sin(x));
    }
    std::fclose(f);
    std::ofstream(dir / "xyplot_setup.dat") << "LINE TYPE\n0\n";
    std::ofstream(dir / "to_file.txt") << "1\nf\n0\n1\n2\n\nF\n";
    std::ofstream(dir / "to_postscript.txt") << "1\nf\n0\n1\n2\n\nA\n";
  }

  const double f_time = best_of_three(dir, {COLPLOT_PATH}, "to_file.txt");
  const double a_time = best_of_three(dir, {COLPLOT_PATH}, "to_postscript.txt");
  const double g_time = best_of_three(
      dir,
      {"gnuplot", "-e",
       "set terminal postscript; set output 'x.ps'; plot 'f' using 1:2 with lines"},
      "");
  fs::remove_all(dir);

  std::printf("points                 %ld\n", points);
  std::printf("colplot, device F      %.3f s\n", f_time);
  std::printf("colplot, device A      %.3f s\n", a_time);
  if (g_time < 0) {
    std::printf("gnuplot                not run (install gnuplot-nox)\n");
    return f_time < 0 || a_time < 0 ? 1 : 0;
  }
  std::printf("gnuplot (PostScript)   %.3f s\n", g_time);
  std::printf("ratio F / gnuplot      %.2f\n", f_time / g_time);
  std::printf("ratio A / gnuplot      %.2f\n", a_time / g_time);
  return f_time < 0 || a_time < 0 ? 1 : 0;
}
