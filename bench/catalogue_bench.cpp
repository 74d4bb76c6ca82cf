// The catalogue's start-up build and the picker's searches, over the shipped data files.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "catalogue/catalogue.h"

namespace {

using namespace quillop;

// What a user types, letter by letter, into the picker.
const std::vector<std::string> typeAheadQueries = {
    "t",     "th",    "thu",  "thum",  "thumb",  "thumbs", "s",     "sm",  "smi",
    "smil",  "smile", "h",    "he",    "hea",    "hear",   "heart", "f",   "fl",
    "fla",   "flag",  "c",    "ca",    "cat",    "p",      "pi",    "piz", "pizz",
    "pizza", "ro",    "rock", "rocke", "rocket", "party",  "xyz"};

// The empty-query check expects the last of these codes, a flag sequence, to be the first result.
const std::vector<std::string> sixteenRecentCodes = {
    "1f44d", "1f355", "1f680", "2764",  "1f602", "1f389", "1f525", "1f60d",
    "1f914", "1f44b", "1f431", "1f973", "2728",  "1f64f", "1f4a9", "1f1fa-1f1f8"};

// A function-local static, so every benchmark shares one environment; it is created on first use
// and removed at program exit.
bench::CatalogueEnvironment& environment() {
    static bench::CatalogueEnvironment shared;
    return shared;
}

// Built once and never deleted, so the reference stays valid for every search benchmark; a failed
// prepare aborts the whole program.
const Catalogue& preparedCatalogue() {
    static const Catalogue* catalogue = [] {
        auto* built = new Catalogue(environment().platform, environment().keys);
        if (!built->prepare()) std::abort();
        return built;
    }();
    return *catalogue;
}

// Every table and the search keys from the two files, in a fresh catalogue each time: the time
// until the catalogue is ready, without the time to take it down again.
void wholeCatalogue(benchmark::State& state) {
    bench::CatalogueEnvironment& env = environment();
    // std::optional lets each iteration construct a fresh catalogue in place and destroy it with
    // the timer paused.
    std::optional<Catalogue> catalogue;
    for (auto _ : state) {
        catalogue.emplace(env.platform, env.keys);
        if (!catalogue->prepare()) state.SkipWithError("the data files did not load");
        // Reading a result of the build keeps the compiler from discarding the work.
        benchmark::DoNotOptimize(catalogue->groupsByBaseCodepoint().size());
        state.PauseTiming();
        // Teardown runs while timing is paused, so only construction and prepare are counted.
        catalogue.reset();
        state.ResumeTiming();
    }
}

void search(benchmark::State& state, const std::string& query) {
    const Catalogue& catalogue = preparedCatalogue();
    // Clears the recents so that no benchmark's results depend on codes left by another.
    environment().keys.recentlyUsedGroupBaseCodepoints().set({});
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.search(query));
    // The result count is taken once, after the timed loop.
    state.counters["results"] = static_cast<double>(catalogue.search(query).size());
}

void emptyQueryWithSixteenRecents(benchmark::State& state) {
    const Catalogue& catalogue = preparedCatalogue();
    environment().keys.recentlyUsedGroupBaseCodepoints().set(sixteenRecentCodes);
    const auto results = catalogue.search("");
    // With an empty query every group is returned, so the count must equal the number of groups,
    // and the most recent code must come first; otherwise the run is skipped.
    if (results.size() != catalogue.emojiGroups().size() ||
        results[0]->baseCodepoint != "1f1fa-1f1f8") {
        state.SkipWithError("the recent codes are not all in the catalogue");
    }
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.search(""));
    // Cleared again so that later benchmarks see no recents.
    environment().keys.recentlyUsedGroupBaseCodepoints().set({});
}

// Prints the usual table, then the figures that matter: the build, the median and slowest of
// the type-ahead queries, and the empty query.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Per-iteration runs pass; of the aggregates, only the median is kept.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // The adjusted time is in the run's own unit; the multiplier converts it to seconds
            // and 1e6 to microseconds, so 2.5 in milliseconds gives 2.5 × 1e-3 × 1e6 = 2500 us.
            const double micros = run.GetAdjustedRealTime() * multiplier(run.time_unit) * 1e6;
            const std::string name = run.run_name.function_name;
            if (name.starts_with("search/")) {
                // Dropping the seven characters of "search/" leaves the query itself.
                typeAhead_.emplace_back(micros, name.substr(7));
            } else {
                others_.emplace_back(name, micros);
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nmedians:\n");
        for (const auto& [name, micros] : others_) {
            std::printf("  %-32s %10.1f us\n", name.c_str(), micros);
        }
        // When a filter excludes every search run, only the other medians are printed.
        if (typeAhead_.empty()) return;
        std::printf("  type-ahead queries:");
        for (const auto& [micros, query] : typeAhead_)
            std::printf(" %s %.1f", query.c_str(), micros);
        std::printf(" (us)\n");
        auto sorted = typeAhead_;
        // Pairs sort by time first, so back() is the slowest query; equal times fall back to
        // comparing queries.
        std::sort(sorted.begin(), sorted.end());
        // With all 34 queries the count is even, so the median is the mean of sorted[16] and
        // sorted[17].
        const double median =
            sorted.size() % 2
                ? sorted[sorted.size() / 2].first
                : (sorted[sorted.size() / 2 - 1].first + sorted[sorted.size() / 2].first) / 2;
        std::printf("  %-32s %10.1f us over %zu queries\n", "type-ahead query (median)", median,
                    sorted.size());
        std::printf("  %-32s %10.1f us (%s)\n", "type-ahead query (slowest)", sorted.back().first,
                    sorted.back().second.c_str());
    }

  private:
    // Converts a benchmark time unit to seconds; an unlisted unit counts as seconds.
    static double multiplier(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond:
                return 1e-9;
            case benchmark::kMicrosecond:
                return 1e-6;
            case benchmark::kMillisecond:
                return 1e-3;
            case benchmark::kSecond:
                return 1;
        }
        return 1;
    }

    // Stored as (time, query) so that sorting orders by time; others_ keeps (name, time) in report
    // order.
    std::vector<std::pair<double, std::string>> typeAhead_;
    std::vector<std::pair<std::string, double>> others_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("wholeCatalogue", wholeCatalogue)->Unit(benchmark::kMillisecond);
    for (const auto& query : typeAheadQueries) {
        // Each query becomes its own benchmark named "search/<query>", the query passed as an
        // extra argument to search.
        benchmark::RegisterBenchmark(("search/" + query).c_str(), search, query)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("emptyQueryWithSixteenRecents", emptyQueryWithSixteenRecents)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    // The custom reporter replaces the default console display, printing the usual table and then
    // its summary at Finalize.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
