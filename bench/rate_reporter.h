#pragma once
// The console reporter of the benchmarks that measure something beside a
// reference in the same run: it keeps, per benchmark, how many iterations ran
// in how many seconds (repetitions added up) and, below the usual table,
// prints what the benchmark's own summary makes of the rates, its ratio to
// the reference.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RateReporter : public benchmark::ConsoleReporter {
public:
  using Summary = std::function<void(const RateReporter &)>;

  explicit RateReporter(Summary summary, OutputOptions options = OO_Defaults)
      : ConsoleReporter(options), summary_(std::move(summary)) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred ||
          run.iterations == 0)
        continue;
      if (run.real_accumulated_time <= 0)
        continue;
      benchmark::BenchmarkName name = run.run_name;
      name.repetitions.clear();
      Total &total = totals_[name.str()];
      total.iterations += static_cast<double>(run.iterations);
      total.seconds += run.real_accumulated_time;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    summary_(*this);
  }

  bool ran(const std::string &name) const { return totals_.contains(name); }
  // Iterations a second of the named benchmark; 0 when it did not run.
  double rate(const std::string &name) const {
    const auto found = totals_.find(name);
    return found == totals_.end()
               ? 0
               : found->second.iterations / found->second.seconds;
  }
  // Every benchmark that ran, by name, with its rate.
  std::map<std::string, double> rates() const {
    std::map<std::string, double> all;
    for (const auto &[name, total] : totals_)
      all[name] = total.iterations / total.seconds;
    return all;
  }

private:
  struct Total {
    double iterations = 0;
    double seconds = 0;
  };
  std::map<std::string, Total> totals_;
  Summary summary_;
};
