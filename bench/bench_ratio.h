// Runs the registered benchmarks and then prints each one's time as a ratio of its baseline,
// both measured in this run. A benchmark names its baseline with a counter "baseline_id" that
// matches the "id" counter of the baseline benchmark. Where both also have an "items" counter
// (the entries a listing lists, say), the ratio is of the time per item.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: a reporter of one's own does not get --benchmark_color, and the
  // figures are mostly read from logs.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions, the median stands for the benchmark; without, the single run does.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !(median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))) continue;
      double seconds = run.GetAdjustedRealTime();
      bool perItem = false;
      auto items = run.counters.find("items");
      if (items != run.counters.end() && items->second.value > 0) {
        seconds /= items->second.value;
        perItem = true;
      }
      auto id = run.counters.find("id");
      if (id != run.counters.end()) baselines_[static_cast<int>(id->second.value)] = {seconds, perItem};
      auto base = run.counters.find("baseline_id");
      if (base != run.counters.end()) {
        measured_.push_back({run.benchmark_name(), static_cast<int>(base->second.value), {seconds, perItem}});
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios(const std::map<int, std::string>& baselineNames) const {
    std::printf("\nRatios against the baselines measured in this run (time / baseline time):\n");
    int width = 0;
    for (const Measured& m : measured_) width = std::max(width, static_cast<int>(m.name.size()));
    for (const Measured& m : measured_) {
      auto base = baselines_.find(m.baseline);
      if (base == baselines_.end() || base->second.perItem != m.time.perItem) continue;
      auto name = baselineNames.find(m.baseline);
      std::printf("  %-*s %6.2fx  of %s%s\n", width, m.name.c_str(), m.time.seconds / base->second.seconds,
                  name == baselineNames.end() ? "?" : name->second.c_str(), m.time.perItem ? ", per item" : "");
    }
  }

 private:
  struct Time {
    double seconds;  // per run, or per item
    bool perItem;
  };
  struct Measured {
    std::string name;
    int baseline;
    Time time;
  };
  std::map<int, Time> baselines_;
  std::vector<Measured> measured_;
};

}  // namespace bench
