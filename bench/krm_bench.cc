// In-process benchmarks of the door's work: a whole visit with the daily turn, a visit on a day
// whose turn has run, the daily turn alone and with a round's history, a long text screen, and
// the reset program's work.
//
// Every run works on the benchmark game (bench_game.h) in a temporary directory. The files are
// put back between iterations with the timer paused, so each iteration does the same work.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "base/atomic_file.h"
#include "bench/bench_game.h"
#include "bench/prompt_answers.h"
#include "door/buffered_terminal.h"
#include "door/session.h"
#include "door/text_display.h"
#include "game/turn_screen.h"
#include "game/visit.h"
#include "reset/reset.h"
#include "round/round_turn.h"
#include "round/war_history.h"
#include "sim/daily_turn.h"
#include "state/random.h"
#include "state/settings.h"
#include "state/state_files.h"

namespace krm::bench {

namespace {

// Takes the door's output and keeps only its size; no key ever comes.
class SinkTerminal final : public Terminal {
 public:
  bool send(std::string_view bytes) override {
    ++sends;
    bytes_ += bytes.size();
    return true;
  }
  int readByte() override { return -1; }
  bool byteWaiting() override { return false; }
  bool linkLost() const override { return false; }

  size_t sends = 0;
  size_t bytes_ = 0;
};

size_t countOccurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
    ++n;
  }
  return n;
}

// A benchmark game directory with its settings and screens.
struct GameFixture {
  GameFixture() : dir("krm-bench-") {
    copyShippedFiles(shippedDataDir(), dir.path());
    settings = readSettings(dir.path());
    game = buildBenchGame(settings);
  }
  TempDir dir;
  Settings settings;
  GameState game;
};

void runScriptedVisit(benchmark::State& st, int16_t storedDay, bool expectTurn) {
  GameFixture fx;
  const std::vector<FileImage> files = benchGameFiles(fx.game, storedDay);
  const std::vector<std::string> args = visitArgs(kCallerSlot);
  size_t sends = 0;
  size_t bytes = 0;
  bool answered = true;
  for (auto _ : st) {
    st.PauseTiming();
    writeFilesPlain(fx.dir.path(), files);
    PromptTerminal link;
    TickingClock clock(kTurnDay);
    Random rng(Random::kDoorSeed);
    st.ResumeTiming();
    {
      // The door's own link, as krm sets it up.
      BufferedTerminal term(link, BufferedTerminal::kQuietInterval,
                            BufferedTerminal::HandOn::kBeforeWaits);
      Door door(term, clock);
      benchmark::DoNotOptimize(runVisit(door, rng, fx.dir.path(), args));
    }
    sends = link.sends();
    bytes = link.bytesSent();
    answered = answered && !link.linkLost();
  }
  // The visit must have done what it is measured for: the turn (or not), and the quit; a
  // caller who was asked for a key the script has no answer to counts as hung up.
  const std::string log = readWholeFile(fx.dir.path(), kResultFile);
  if (!answered || readStoredDay(fx.dir.path()) != kTurnDay || log.empty() == expectTurn) {
    st.SkipWithError("the visit did not run as scripted");
  }
  st.counters["link_sends"] = static_cast<double>(sends);
  st.counters["bytes_out"] = static_cast<double>(bytes);
  st.counters["log_lines"] = static_cast<double>(countOccurrences(log, "\r\n"));
}

// A whole visit: load, the daily turn with its save, entry status, results, quit and save.
void BM_VisitWithDailyTurn(benchmark::State& st) {
  runScriptedVisit(st, kStoredDay, true);
}
BENCHMARK(BM_VisitWithDailyTurn)->Unit(benchmark::kMillisecond);

// The visit that the whole-process comparison runs: the day's turn already ran.
void BM_VisitSameDay(benchmark::State& st) {
  runScriptedVisit(st, kTurnDay, false);
}
BENCHMARK(BM_VisitSameDay)->Unit(benchmark::kMillisecond);

// The daily turn alone, on the in-memory state, with its progress marks written to the door.
void BM_DailyTurn(benchmark::State& st) {
  GameFixture fx;
  writeFilesPlain(fx.dir.path(), benchGameFiles(fx.game, kStoredDay));
  SinkTerminal term;
  TickingClock clock(kTurnDay);
  Door door(term, clock);
  Random rng(Random::kDoorSeed);
  GameState g;
  size_t logLines = 0;
  size_t mines = 0;
  size_t destroyed = 0;
  for (auto _ : st) {
    st.PauseTiming();
    g = fx.game;
    g.turn.day = kStoredDay;
    World world(g, fx.settings, rng, clock);
    st.ResumeTiming();
    if (!runDailyTurn(world, turnProgressOnScreen(door))) {
      st.SkipWithError("the daily turn did not run");
      break;
    }
    benchmark::DoNotOptimize(g.turn.resultLog.data());
  }
  logLines = countOccurrences(g.turn.resultLog, "\r\n");
  mines = countOccurrences(g.turn.resultLog, "from a mine");
  destroyed = countOccurrences(g.turn.resultLog, "tank is destroyed");
  st.counters["log_lines"] = static_cast<double>(logLines);
  st.counters["mine_hits"] = static_cast<double>(mines);
  st.counters["tanks_destroyed"] = static_cast<double>(destroyed);
}
BENCHMARK(BM_DailyTurn)->Unit(benchmark::kMicrosecond);

// The daily turn as a game with rounds runs it: the turn, then the round's part, which reads
// the rules and round.krm and appends the turn's ten lines durably to a history that holds
// nearly a whole round (364 turns of 366). Target: the same as the turn alone's.
void BM_DailyTurnOfRound(benchmark::State& st) {
  GameFixture fx;
  writeFilesPlain(fx.dir.path(), benchGameFiles(fx.game, kStoredDay));
  constexpr int kRoundDays = 366;
  { std::ofstream(fx.dir.path() / "krm.conf") << "round-days = " << kRoundDays << "\n"; }
  std::string history;
  GameState past = fx.game;
  for (int t = 1; t < kRoundDays - 1; ++t) {
    past.turn.day = static_cast<int16_t>(t % 28 + 1);
    for (const HistoryEntry& e : historyOfTurn(past, 1, t)) history += formatHistoryLine(e);
  }
  RoundState round;
  round.turn = kRoundDays - 2;
  round.started = "2026-01-01";
  SinkTerminal term;
  TickingClock clock(kTurnDay);
  Door door(term, clock);
  Random rng(Random::kDoorSeed);
  GameState g;
  for (auto _ : st) {
    st.PauseTiming();
    // Written durably here, so that the turn's own flush has only its own lines to write.
    writeFileAtomically(fx.dir.path() / kHistoryFile, history, 0640);
    writeRoundFile(fx.dir.path(), round);
    g = fx.game;
    g.turn.day = kStoredDay;
    World world(g, fx.settings, rng, clock);
    st.ResumeTiming();
    const DayTurn day = runGameDay(
        world, fx.dir.path(), turnProgressOnScreen(door), [](std::string_view) {}, 0);
    if (!day.ran || day.ended) {
      st.SkipWithError("the turn did not run, or ended the round");
      break;
    }
    benchmark::DoNotOptimize(g.turn.resultLog.data());
  }
  st.counters["history_bytes"] = static_cast<double>(history.size());
}
BENCHMARK(BM_DailyTurnOfRound)->Unit(benchmark::kMicrosecond);

// A 200-line text screen at 80 columns with colour codes, long lines to wrap and the pauses
// answered, on the door's buffered link.
void BM_TextScreen200Lines(benchmark::State& st) {
  TempDir dir("krm-bench-screen-");
  const std::filesystem::path path = dir.path() / "long.tnk";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string words =
        "The arena is two hundred kilometres across and every commander drives, fires and "
        "lays mines in it; ";
    for (int line = 1; line <= 200; ++line) {
      std::string text = "\x03" + std::to_string(line % 8) + "Line " + std::to_string(line) + ": ";
      text += words.substr(0, 20 + (line * 37) % 80);
      if (line % 3 == 0)
        text +=
            "\x03"
            "2 and more words in another colour to make it wrap.";
      out << text << "\r\n";
    }
  }
  size_t sends = 0;
  size_t bytes = 0;
  for (auto _ : st) {
    PromptTerminal link;
    TickingClock clock(kTurnDay);
    {
      BufferedTerminal term(link, BufferedTerminal::kQuietInterval,
                            BufferedTerminal::HandOn::kBeforeWaits);
      Door door(term, clock);
      door.session.ansiEnabled = true;
      door.session.screenWidth = 80;
      showTextFile(door, path.string());
    }
    sends = link.sends();
    bytes = link.bytesSent();
  }
  st.counters["link_sends"] = static_cast<double>(sends);
  st.counters["bytes_out"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TextScreen200Lines)->Unit(benchmark::kMicrosecond);

// The reset program's work, answered at once: settings, arena, slots, and the eight files.
void BM_ResetWork(benchmark::State& st) {
  TempDir dir("krm-bench-reset-");
  copyShippedFiles(shippedDataDir(), dir.path());
  for (auto _ : st) {
    PromptTerminal term;
    TickingClock clock(kTurnDay);
    Door console(term, clock);
    Random rng;
    if (runReset(console, rng, dir.path(), ScreenClear::kNone) != 0) {
      st.SkipWithError("the reset was refused");
      break;
    }
  }
  if (readWholeFile(dir.path(), kMapFile).size() != 40000) st.SkipWithError("no map written");
}
BENCHMARK(BM_ResetWork)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace krm::bench

BENCHMARK_MAIN();
