// krm-round-trips: order round trips of several callers playing one game at the same time.
//
//   krm-round-trips --game DIR --krm PATH [--callers N] [--orders N] [--pause SECONDS]
//
// Makes the benchmark game in DIR (the day's turn already run, so no visit runs it), starts N
// visits of krm at once on pipes, one commander each (slots 1..N), and once all of them are at
// the menu, has each give --orders course orders (C, a course, the lowest speed offered) with
// a tank status (T) after each. A round trip runs from the order's first key to the menu prompt
// after it; the keys of the order's own prompts are typed as soon as each prompt shows. With
// --pause, the first caller begins with one course order at whose course prompt it waits that
// many seconds, as a person who takes time to type; that order is not counted. Prints NAME=value
// lines: course_p50_ms, course_p99_ms, course_max_ms, status_p50_ms, ... and failures.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/whole_number.h"
#include "bench/bench_game.h"
#include "bench/process_runner.h"
#include "state/settings.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr double kPromptSeconds = 120;  // the longest any prompt may take to show

double msSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// One visit of krm as a child on pipes, driven prompt by prompt.
class Visit {
 public:
  Visit(const std::string& krm, const std::filesystem::path& dir, int slot) {
    std::vector<std::string> argv = {krm};
    for (const std::string& a : krm::bench::visitArgs(slot)) argv.push_back(a);
    const krm::bench::PipedChild child = krm::bench::startOnPipes(argv, dir);
    pid_ = child.pid;
    in_ = child.in;
    out_ = child.out;
  }
  ~Visit() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  void type(const std::string& keys) {
    size_t done = 0;
    while (done < keys.size()) {
      const ssize_t n = ::write(in_, keys.data() + done, keys.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("the visit stopped reading keys");
      done += static_cast<size_t>(n);
    }
  }

  // Reads until one of the texts shows after what was read before; which one, the output
  // after it becoming the new start. Pauses on the way are answered with a blank.
  size_t until(const std::vector<std::string>& texts, bool answerPauses) {
    const auto deadline = Steady::now() + std::chrono::duration<double>(kPromptSeconds);
    for (;;) {
      for (;;) {
        size_t best = std::string::npos;
        size_t which = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
          const size_t at = output_.find(texts[i], read_);
          if (at < best) {
            best = at;
            which = i;
          }
        }
        const size_t pause = answerPauses ? output_.find("[PAUSE]", read_) : std::string::npos;
        if (pause < best) {
          read_ = pause + 7;
          type(" ");
          continue;
        }
        if (best != std::string::npos) {
          read_ = best + texts[which].size();
          return which;
        }
        break;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
      if (left.count() <= 0) throw std::runtime_error("no prompt in time: " + texts[0]);
      pollfd p{out_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      char buffer[16384];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        throw std::runtime_error(
            "the visit ended before: " + texts[0] +
            " after: " + output_.substr(output_.size() - std::min<size_t>(output_.size(), 400)));
      }
      output_.append(buffer, static_cast<size_t>(n));
    }
  }

  // The lowest speed that the last speed prompt offered.
  std::string lowestSpeed() const {
    const size_t at = output_.rfind("Enter new speed (");
    if (at == std::string::npos) return "0";
    size_t i = at + 17;
    std::string digits;
    while (i < output_.size() && output_[i] >= '0' && output_[i] <= '9') digits += output_[i++];
    return digits.empty() ? "0" : digits;
  }

  int finish() {
    ::close(in_);
    in_ = -1;
    char buffer[4096];
    while (::read(out_, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string output_;
  size_t read_ = 0;
};

const std::vector<std::string> kMenuPrompts = {"Choice > ", "] > "};

// A course order from its first key to the menu; at the course prompt it waits pauseSeconds.
double courseOrder(Visit& v, int heading, double pauseSeconds) {
  const auto start = Steady::now();
  v.type("C");
  v.until({"Enter new course"}, false);
  v.until({">"}, false);
  if (pauseSeconds > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds));
  }
  v.type(std::to_string(heading) + "\r");
  v.until({"Enter new speed"}, false);
  v.until({">"}, false);
  v.type(v.lowestSpeed() + "\r");
  v.until(kMenuPrompts, true);
  return msSince(start);
}

double statusOrder(Visit& v) {
  const auto start = Steady::now();
  v.type("T");
  v.until(kMenuPrompts, true);
  return msSince(start);
}

struct Figures {
  std::vector<double> course;
  std::vector<double> status;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

std::optional<int> count(const std::string& text, int lowest, int highest) {
  const std::optional<long long> n = krm::parseWholeNumber(text, krm::NumberForm::kDecimal);
  if (!n || *n < lowest || *n > highest) return std::nullopt;
  return static_cast<int>(*n);
}

int usage() {
  std::fprintf(stderr,
               "usage: krm-round-trips --game DIR --krm PATH [--callers N] [--orders N]"
               " [--pause SECONDS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::string game;
  std::string krmPath;
  int callers = 1;
  int orders = 100;
  int pause = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    std::optional<int> n;
    if (a == "--game" && hasValue) {
      game = argv[++i];
    } else if (a == "--krm" && hasValue) {
      krmPath = argv[++i];
    } else if (a == "--callers" && hasValue && (n = count(argv[++i], 1, krm::kPlayerSlots))) {
      callers = *n;
    } else if (a == "--orders" && hasValue && (n = count(argv[++i], 1, 100000))) {
      orders = *n;
    } else if (a == "--pause" && hasValue && (n = count(argv[++i], 0, 600))) {
      pause = *n;
    } else {
      return usage();
    }
  }
  if (game.empty() || krmPath.empty()) return usage();
  krmPath = std::filesystem::absolute(krmPath).string();  // the visits start in the game

  krm::bench::makeBenchGameDir(game, krm::bench::shippedDataDir());
  const krm::Settings settings = krm::readSettings(game);
  const auto today = static_cast<int16_t>(krm::SystemClock().now().dayOfMonth);
  krm::bench::writeFilesPlain(
      game, krm::bench::benchGameFiles(krm::bench::buildBenchGame(settings), today));

  std::mutex lock;
  Figures all;
  std::atomic<int> atMenu{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int slot = 1; slot <= callers; ++slot) {
    threads.emplace_back([&, slot] {
      Figures mine;
      try {
        Visit v(krmPath, game, slot);
        v.until(kMenuPrompts, true);
        ++atMenu;
        while (atMenu.load() < callers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (slot == 1 && pause > 0) courseOrder(v, 180, pause);
        for (int i = 0; i < orders; ++i) {
          mine.course.push_back(courseOrder(v, (slot * 37 + i) % 360, 0));
          mine.status.push_back(statusOrder(v));
        }
        v.type("QY");
        if (v.finish() != 0) ++failures;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "caller %d: %s\n", slot, e.what());
        ++failures;
        ++atMenu;
      }
      std::lock_guard<std::mutex> hold(lock);
      all.course.insert(all.course.end(), mine.course.begin(), mine.course.end());
      all.status.insert(all.status.end(), mine.status.begin(), mine.status.end());
    });
  }
  for (std::thread& t : threads) t.join();

  std::printf("callers=%d\norders=%d\npause_s=%d\n", callers, orders, pause);
  for (const auto& [name, v] :
       {std::pair<const char*, const std::vector<double>&>{"course", all.course},
        {"status", all.status}}) {
    std::printf("%s_count=%zu\n", name, v.size());
    std::printf("%s_p50_ms=%.3f\n", name, percentile(v, 0.50));
    std::printf("%s_p99_ms=%.3f\n", name, percentile(v, 0.99));
    std::printf("%s_max_ms=%.3f\n", name, v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()));
  }
  std::printf("failures=%d\n", failures.load());
  return failures.load() == 0 ? 0 : 1;
}
