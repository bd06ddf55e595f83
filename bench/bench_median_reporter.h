#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Prints as the console reporter does and keeps each benchmark's median real time (in
// its own unit), so a program can set its figures against its reference afterwards.
// Keyed by the benchmark's function name, or by "name/args" when `withArgs` is set.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  explicit MedianReporter(bool withArgs = false) : withArgs_(withArgs) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred) {
        const std::string& name = run.run_name.function_name;
        medians[withArgs_ ? name + "/" + run.run_name.args : name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;

 private:
  bool withArgs_;
};
