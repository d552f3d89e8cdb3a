// colplot against gnuplot on one million points, in the same run: lines
// and symbols on PostScript, each as a whole program from start to end.
//
//   colplot_bench [google benchmark options] [--points=N]
//
// Writes two columns of N lines (default 1000000) with "%.8g" in a
// temporary folder, then times, in turn:
//   colplot/lines     colplot, LINE TYPE 0 (one polyline), device A
//   colplot/symbols   colplot without a setup file (the default "+" at
//                     every point), device A
//   colplot/file      colplot, LINE TYPE 0, device F (the plot record file)
//   gnuplot/lines     gnuplot -e "set terminal postscript; set output 'x.ps';
//                     plot 'f' using 1:2 with lines"   (Debian gnuplot-nox)
//   gnuplot/points    the same "with points"
// Each run is one fork and exec; the time counted is the wall-clock time,
// and the counters give the child's processor time (user + system) and its
// peak resident memory.  Unless told otherwise it runs 5 repetitions of
// every case in random order.  At the end it prints the ratios of the
// medians, colplot / gnuplot: wall-clock and processor time and peak memory,
// lines against lines and symbols against points.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path folder;

struct Outcome {
  bool ok = false;
  double wall = 0;  // seconds
  double cpu = 0;   // seconds, user + system
  double peak = 0;  // MiB
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

// Runs `argv` in `dir` with standard input from `input` (a file there, or
// /dev/null when empty) and standard output and error thrown away.
Outcome run(const fs::path& dir, const std::vector<std::string>& argv, const std::string& input) {
  Outcome o;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return o;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return o;
  o.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  o.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  o.peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return o;
}

struct Case {
  const char* name;
  const char* dir;  // within the folder: colplot's answers and setup file
  std::vector<std::string> argv;
  const char* input;  // file in dir, "" for none
};

std::string gnuplot(const char* style) {
  return std::string("set terminal postscript; set output 'x.ps'; plot 'f' using 1:2 with ") +
         style;
}

const std::vector<Case> cases = {
    {"colplot/lines", "lines", {COLPLOT_PATH}, "in.txt"},
    {"colplot/symbols", "symbols", {COLPLOT_PATH}, "in.txt"},
    {"colplot/file", "file", {COLPLOT_PATH}, "in.txt"},
    {"gnuplot/lines", ".", {"gnuplot", "-e", gnuplot("lines")}, ""},
    {"gnuplot/points", ".", {"gnuplot", "-e", gnuplot("points")}, ""},
};

void time_case(benchmark::State& state, const Case& c) {
  for (auto _ : state) {
    const Outcome o = run(folder / c.dir, c.argv, c.input);
    if (!o.ok) {
      state.SkipWithError((std::string(c.name) + " did not run (gnuplot-nox installed?)").c_str());
      break;
    }
    state.SetIterationTime(o.wall);
    state.counters["cpu_s"] = o.cpu;
    state.counters["peak_MiB"] = o.peak;
  }
}

// Keeps the median of every case and counter besides printing them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& r : reports) {
      if (r.aggregate_name != "median") continue;
      Figures& f = figures[r.run_name.function_name];
      f.wall = r.GetAdjustedRealTime();
      if (const auto i = r.counters.find("cpu_s"); i != r.counters.end()) f.cpu = i->second;
      if (const auto i = r.counters.find("peak_MiB"); i != r.counters.end()) f.peak = i->second;
    }
    ConsoleReporter::ReportRuns(reports);
  }
  struct Figures {
    double wall = 0, cpu = 0, peak = 0;
  };
  std::map<std::string, Figures> figures;
};

void write_inputs(long points) {
  fs::create_directories(folder);
  const std::string data = (folder / "f").string();
  {
    std::FILE* f = std::fopen(data.c_str(), "w");
    if (f == nullptr) std::exit(1);
    for (long i = 0; i < points; ++i) {
      const double x = static_cast<double>(i) * 1e-4;
      std::fprintf(f, "%.8g %.8g\n", x, std::sin(x));
    }
    std::fclose(f);
  }
  for (const char* sub : {"lines", "symbols", "file"}) {
    fs::create_directories(folder / sub);
    fs::create_symlink(data, folder / sub / "f");
  }
  std::ofstream(folder / "lines" / "xyplot_setup.dat") << "LINE TYPE\n0\n";
  std::ofstream(folder / "file" / "xyplot_setup.dat") << "LINE TYPE\n0\n";
  // Layout 1, file f, no header line, columns 1 and 2, the setup file's
  // default name, then the device.
  std::ofstream(folder / "lines" / "in.txt") << "1\nf\n0\n1\n2\n\nA\n";
  std::ofstream(folder / "symbols" / "in.txt") << "1\nf\n0\n1\n2\n\nA\n";
  std::ofstream(folder / "file" / "in.txt") << "1\nf\n0\n1\n2\n\nF\n";
}

}  // namespace

int main(int argc, char** argv) {
  long points = 1000000;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--points=", 0) == 0) {
      points = std::strtol(a.c_str() + 9, nullptr, 10);
    } else {
      args.push_back(argv[i]);
    }
  }
  if (points < 1) {
    std::fprintf(stderr, "usage: colplot_bench [google benchmark options] [--points=N]\n");
    return 2;
  }
  folder = fs::temp_directory_path() / ("colplot_bench." + std::to_string(getpid()));
  write_inputs(points);

  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& s) { time_case(s, c); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  std::vector<std::string> defaults = {"--benchmark_repetitions=5",
                                       "--benchmark_enable_random_interleaving=true",
                                       "--benchmark_report_aggregates_only=true"};
  for (auto& d : defaults) {
    const std::string key = d.substr(0, d.find('='));
    bool given = false;
    for (std::size_t i = 1; i < args.size(); ++i) given |= std::string(args[i]).rfind(key, 0) == 0;
    if (!given) args.push_back(d.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%ld points, medians, colplot / gnuplot (PostScript):\n", points);
  std::printf("  %-26s %8s %8s %8s\n", "", "wall", "cpu", "memory");
  const auto ratio = [&](const char* label, const char* ours, const char* theirs) {
    const auto a = reporter.figures.find(ours);
    const auto b = reporter.figures.find(theirs);
    if (a == reporter.figures.end() || b == reporter.figures.end() || b->second.wall <= 0) {
      std::printf("  %-26s %8s\n", label, "-");
      return;
    }
    std::printf("  %-26s %8.3f %8.3f %8.3f\n", label, a->second.wall / b->second.wall,
                a->second.cpu / b->second.cpu, a->second.peak / b->second.peak);
  };
  ratio("lines / lines", "colplot/lines", "gnuplot/lines");
  ratio("symbols / points", "colplot/symbols", "gnuplot/points");
  ratio("plot file F / lines", "colplot/file", "gnuplot/lines");
  benchmark::Shutdown();
  fs::remove_all(folder);
  return 0;
}
