// krm-bench-tool: makes the benchmark game and measures whole processes against each other.
//
//   krm-bench-tool make-game DIR
//   krm-bench-tool measure --game DIR --krm PATH --baseline PATH --empty PATH
//                          [--runs N] [--warmup N] [--turn] [--orders 'KEYS ...']
//                          [--alternate 'KEYS ...'] [--baseline-arg ARG]
//   krm-bench-tool visit --game DIR [--turn] [--orders 'KEYS ...'] -- COMMAND...
//                                                     (one scripted visit; drop parameters added)
//   krm-bench-tool door-writes DIR                    (the same visit in this process)
//   krm-bench-tool login --login PATH --dir DIR --accounts N [--runs N]
//
// measure runs the scripted visit of krm, the baseline and the empty program in turn, again
// and again, so that a slow phase of the machine falls on all three alike. It prints NAME=value
// lines for the benchmark script. With --turn every visit of krm finds the game as it was
// before the day's turn and runs it; otherwise the first (warm-up) visit runs the turn and the
// measured ones find it done, which is every visit but the first of a day. --orders gives the
// menu orders the visit gives before it quits (blank-separated, "~" for Enter); --alternate the
// orders of every second visit instead, so that an order that sets a value changes it every
// time (a course of 90 degrees, then one of 180); --baseline-arg an argument for the baseline
// (--no-save: it only reads; --turn: it saves all eight files twice). visit --turn finds the
// game as it was before the day's turn, as measure --turn does.
//
// login writes N commanders to DIR/accounts.krm and answers krm-login's prompts with a wrong
// password, in turn for the last commander of the file and for a name that no commander has;
// it prints the median answer times of the two side by side, their CPU times, and the CPU time
// of one password check measured in this process.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/io_error.h"
#include "base/whole_number.h"
#include "bench/bench_game.h"
#include "bench/login_answer.h"
#include "bench/process_runner.h"
#include "bench/prompt_answers.h"
#include "game/visit.h"
#include "state/codecs.h"
#include "state/random.h"

namespace {

using krm::bench::RunResult;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mean(const std::vector<double>& v) {
  if (v.empty()) return 0;
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

struct Series {
  std::vector<double> cpuMs;
  std::vector<double> userMs;
  std::vector<double> systemMs;
  std::vector<double> wallMs;
  long maxRssKiB = 0;
  int failures = 0;

  void add(const RunResult& r) {
    cpuMs.push_back(r.cpuSeconds() * 1000);
    userMs.push_back(r.userSeconds * 1000);
    systemMs.push_back(r.systemSeconds * 1000);
    wallMs.push_back(r.wallSeconds * 1000);
    maxRssKiB = std::max(maxRssKiB, r.maxRssKiB);
    if (r.exitCode != 0) ++failures;
  }
  void print(const std::string& name) const {
    std::printf("%s_cpu_ms_median=%.4f\n", name.c_str(), median(cpuMs));
    std::printf("%s_cpu_ms_mean=%.4f\n", name.c_str(), mean(cpuMs));
    std::printf("%s_user_ms_median=%.4f\n", name.c_str(), median(userMs));
    std::printf("%s_system_ms_median=%.4f\n", name.c_str(), median(systemMs));
    std::printf("%s_wall_ms_median=%.4f\n", name.c_str(), median(wallMs));
    std::printf("%s_wall_ms_mean=%.4f\n", name.c_str(), mean(wallMs));
    std::printf("%s_rss_kib_max=%ld\n", name.c_str(), maxRssKiB);
    std::printf("%s_failures=%d\n", name.c_str(), failures);
  }
};

double ratio(double a, double b) {
  return b > 0 ? a / b : 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: krm-bench-tool make-game DIR\n"
               "       krm-bench-tool measure --game DIR --krm PATH --baseline PATH --empty PATH"
               " [--runs N] [--warmup N] [--turn]\n"
               "                              [--orders 'KEYS ...'] [--alternate 'KEYS ...']"
               " [--baseline-arg ARG]\n"
               "       krm-bench-tool visit --game DIR [--turn] [--orders 'KEYS ...'] --"
               " COMMAND...\n"
               "       krm-bench-tool door-writes DIR\n"
               "       krm-bench-tool login --login PATH --dir DIR --accounts N [--runs N]\n");
  return 2;
}

std::vector<std::string> withDropParameters(std::vector<std::string> command) {
  for (const std::string& a : krm::bench::visitArgs(krm::bench::kCallerSlot)) command.push_back(a);
  return command;
}

// A stored day that is not today, so that the next visit runs the turn.
int16_t dayBeforeToday() {
  const int today = krm::SystemClock().now().dayOfMonth;
  return static_cast<int16_t>(today == 1 ? 2 : today - 1);
}

// The eight state files of the benchmark game before the day's turn.
std::vector<krm::FileImage> filesBeforeTurn(const std::string& game) {
  const krm::Settings settings = krm::readSettings(game);
  return krm::bench::benchGameFiles(krm::bench::buildBenchGame(settings), dayBeforeToday());
}

int makeGame(const std::string& dir) {
  krm::bench::makeBenchGameDir(dir, krm::bench::shippedDataDir());
  return 0;
}

// A count given on the command line: decimal digits within lowest..highest, else nothing.
std::optional<int> countArgument(const std::string& text, int lowest, int highest) {
  const std::optional<long long> n = krm::parseWholeNumber(text, krm::NumberForm::kDecimal);
  if (!n || *n < lowest || *n > highest) return std::nullopt;
  return static_cast<int>(*n);
}

int measure(const std::vector<std::string>& args) {
  std::string game;
  std::string krmPath;
  std::string baselinePath;
  std::string emptyPath;
  int runs = 30;
  int warmup = 3;
  bool turn = false;
  std::vector<std::string> orders;
  std::optional<std::vector<std::string>> alternate;
  std::vector<std::string> baselineArgs;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--game" && hasValue) {
      game = args[++i];
    } else if (a == "--krm" && hasValue) {
      krmPath = args[++i];
    } else if (a == "--baseline" && hasValue) {
      baselinePath = args[++i];
    } else if (a == "--empty" && hasValue) {
      emptyPath = args[++i];
    } else if (a == "--runs" && hasValue) {
      const std::optional<int> n = countArgument(args[++i], 1, 100000);
      if (!n) return usage();
      runs = *n;
    } else if (a == "--warmup" && hasValue) {
      const std::optional<int> n = countArgument(args[++i], 0, 1000);
      if (!n) return usage();
      warmup = *n;
    } else if (a == "--turn") {
      turn = true;
    } else if (a == "--orders" && hasValue) {
      orders = krm::bench::parseOrders(args[++i]);
    } else if (a == "--alternate" && hasValue) {
      alternate = krm::bench::parseOrders(args[++i]);
    } else if (a == "--baseline-arg" && hasValue) {
      baselineArgs.push_back(args[++i]);
    } else {
      return usage();
    }
  }
  if (game.empty() || krmPath.empty() || baselinePath.empty() || emptyPath.empty()) return usage();

  std::vector<krm::FileImage> beforeTurn;
  if (turn) beforeTurn = filesBeforeTurn(game);
  const std::vector<std::string> krmCommand = withDropParameters({krmPath});
  Series door;
  Series baseline;
  Series empty;
  std::vector<double> keys;
  for (int i = 0; i < warmup + runs; ++i) {
    if (turn) krm::bench::writeFilesPlain(game, beforeTurn);
    const RunResult k = krm::bench::runOnPipes(krmCommand, game, true,
                                               alternate && i % 2 == 1 ? *alternate : orders);
    std::vector<std::string> baselineCommand = {baselinePath};
    baselineCommand.insert(baselineCommand.end(), baselineArgs.begin(), baselineArgs.end());
    const RunResult b = krm::bench::runOnPipes(baselineCommand, game, false);
    const RunResult e = krm::bench::runOnPipes({emptyPath}, game, false);
    if (i < warmup) continue;
    door.add(k);
    baseline.add(b);
    empty.add(e);
    keys.push_back(static_cast<double>(k.keysTyped));
  }
  std::printf("runs=%d\n", runs);
  std::printf("mode=%s\n", turn ? "turn" : "same_day");
  std::printf("krm_keys_typed_median=%.0f\n", median(keys));
  door.print("krm");
  baseline.print("baseline");
  empty.print("empty");
  std::printf("cpu_ratio_median=%.4f\n", ratio(median(door.cpuMs), median(baseline.cpuMs)));
  std::printf("wall_ratio_median=%.4f\n", ratio(median(door.wallMs), median(baseline.wallMs)));
  std::printf("cpu_ratio_mean=%.4f\n", ratio(mean(door.cpuMs), mean(baseline.cpuMs)));
  std::printf("wall_ratio_mean=%.4f\n", ratio(mean(door.wallMs), mean(baseline.wallMs)));
  std::printf("rss_above_empty_kib=%ld\n", door.maxRssKiB - empty.maxRssKiB);
  return door.failures + baseline.failures + empty.failures == 0 ? 0 : 1;
}

int visit(const std::vector<std::string>& args) {
  std::string game;
  std::vector<std::string> orders;
  bool turn = false;
  size_t i = 0;
  for (; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--game" && i + 1 < args.size()) {
      game = args[++i];
    } else if (args[i] == "--turn") {
      turn = true;
    } else if (args[i] == "--orders" && i + 1 < args.size()) {
      orders = krm::bench::parseOrders(args[++i]);
    } else {
      return usage();
    }
  }
  if (game.empty() || i + 1 >= args.size()) return usage();
  const std::vector<std::string> command(args.begin() + static_cast<long>(i) + 1, args.end());
  if (turn) krm::bench::writeFilesPlain(game, filesBeforeTurn(game));
  const RunResult r = krm::bench::runOnPipes(withDropParameters(command), game, true, orders);
  std::printf("cpu_ms=%.4f\n", r.cpuSeconds() * 1000);
  std::printf("wall_ms=%.4f\n", r.wallSeconds * 1000);
  std::printf("rss_kib=%ld\n", r.maxRssKiB);
  std::printf("output_bytes=%zu\n", r.outputBytes);
  std::printf("output_lines=%zu\n", r.outputLines);
  std::printf("keys_typed=%zu\n", r.keysTyped);
  std::printf("exit_code=%d\n", r.exitCode);
  return r.exitCode == 0 ? 0 : 1;
}

// The same scripted visit inside this process, where every door write is one send of the
// terminal: the number that the process's write calls are held against.
int doorWrites(const std::string& dir) {
  krm::bench::PromptTerminal term;
  krm::SystemClock clock;
  krm::Door door(term, clock);
  krm::Random rng(krm::Random::kDoorSeed);
  const int rc = krm::runVisit(door, rng, dir, krm::bench::visitArgs(krm::bench::kCallerSlot));
  std::printf("door_writes=%zu\n", term.sends());
  std::printf("door_bytes=%zu\n", term.bytesSent());
  std::printf("door_hung_up=%d\n", term.linkLost() ? 1 : 0);
  return rc;
}

int loginAnswers(const std::vector<std::string>& args) {
  std::string login;
  std::string dir;
  int accounts = 0;
  int runs = 20;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--login") {
      login = args[i + 1];
    } else if (args[i] == "--dir") {
      dir = args[i + 1];
    } else if (args[i] == "--accounts" || args[i] == "--runs") {
      const std::optional<int> n = countArgument(args[i + 1], 1, 32767);
      if (!n) return usage();
      (args[i] == "--runs" ? runs : accounts) = *n;
    } else {
      return usage();
    }
  }
  if (args.size() % 2 != 0 || login.empty() || dir.empty() || accounts == 0) return usage();
  std::filesystem::create_directories(dir);
  krm::bench::writeBenchAccounts(dir, accounts);
  const std::string known = krm::bench::lastBenchName(accounts);
  const std::string unknown = "Stranger " + std::to_string(accounts);
  Series existing;
  Series nobody;
  std::vector<double> hash;
  int failures = 0;
  const int warmup = 2;
  for (int i = 0; i < warmup + runs; ++i) {
    // Which goes first changes from round to round, so that neither gets the warmer cache.
    for (int k = 0; k < 2; ++k) {
      const bool first = (k == 0) == (i % 2 == 0);
      const krm::bench::LoginAnswer a =
          krm::bench::measureLoginAnswer(login, dir, first ? known : unknown);
      if (!a.refused) ++failures;
      if (i < warmup) continue;
      RunResult r;
      r.userSeconds = a.cpuSeconds;
      r.wallSeconds = a.answerSeconds;
      r.exitCode = a.refused ? 0 : 1;
      (first ? existing : nobody).add(r);
    }
    if (i >= warmup) hash.push_back(krm::bench::passwordCheckCpuSeconds() * 1000);
  }
  const double e = median(existing.wallMs);
  const double u = median(nobody.wallMs);
  const double hashMs = median(hash);
  const double cpu = std::max(median(existing.cpuMs), median(nobody.cpuMs));
  std::printf("accounts=%d\nruns=%d\n", accounts, runs);
  std::printf("existing_answer_ms_median=%.3f\nunknown_answer_ms_median=%.3f\n", e, u);
  std::printf("answer_difference_pct=%.2f\n",
              std::min(e, u) > 0 ? (std::max(e, u) / std::min(e, u) - 1) * 100 : 0);
  std::printf("existing_cpu_ms_median=%.3f\nunknown_cpu_ms_median=%.3f\n", median(existing.cpuMs),
              median(nobody.cpuMs));
  std::printf("hash_cpu_ms_median=%.3f\nbeyond_hash_cpu_ms=%.3f\n", hashMs, cpu - hashMs);
  std::printf("failures=%d\n", failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A child that ends early must not take the runner with it when a key is typed to it.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string command = args.front();
  args.erase(args.begin());
  try {
    if (command == "make-game" && args.size() == 1) return makeGame(args[0]);
    if (command == "measure") return measure(args);
    if (command == "visit") return visit(args);
    if (command == "door-writes" && args.size() == 1) return doorWrites(args[0]);
    if (command == "login") return loginAnswers(args);
  } catch (const krm::IoError& e) {
    std::fprintf(stderr, "%s\n", krm::runTimeErrorReport("krm-bench-tool", e).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "krm-bench-tool: %s\n", e.what());
    return 1;
  }
  return usage();
}
