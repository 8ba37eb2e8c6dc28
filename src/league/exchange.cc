/*
 * Exchanges signed standings between the boards of a league by way of files. sendStandings
 * numbers, signs and spools this board's packet; importInbound checks what arrived and takes or
 * refuses it. Both work through a Run, which gathers configuration, log and report, and hold the
 * league lock while they load, change and write back the standings. The hub also passes members'
 * packets on and issues the signed member list from which the other boards learn keys. Spooled
 * files are named in flow files last. Failures go into the report instead of reaching the calling
 * code as exceptions.
 */
#include "league/exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "base/atomic_file.h"
#include "base/io_error.h"
#include "base/small_file.h"
#include "league/flow_file.h"
#include "league/keys.h"
#include "league/league_store.h"
#include "state/visit_log.h"

namespace krm::league {

namespace {

// A packet waits in league/out/ for binkd, which reads it as the BBS's user or group.
constexpr mode_t kSpoolMode = 0644;
constexpr double kLockWaitSeconds = 30;

// One run's work: its configuration, its log and what it reports.
struct Run {
  std::filesystem::path dir;
  LeagueConfig config;
  VisitLog log;
  LogCaller who;
  LeagueReport report;
  // Handed to queueInFlowFile for each board; sendStandings replaces it with its own argument,
  // importInbound keeps the default.
  double busyWait = kBusyWaitSeconds;

  // The log's clock keeps returning now, so the lines of one run carry the same time however long
  // the run takes.
  Run(const std::filesystem::path& d, std::time_t now, const std::string& program)
      : dir(d), log(d, [now] { return now; }), who{0, 0, program} {}

  // The line goes to the log and to one of the report's two lists. A refused file counts as
  // something said, and becomes a problem only when it cannot be moved away.
  void say(const std::string& line, bool failure = false) {
    log.append(who, "league: " + line);
    (failure ? report.problems : report.said).push_back("league: " + line);
  }
};

// league.conf and the run's lock; empty (and why in the report) when the run cannot go on.
std::optional<LeagueLock> start(Run& run) {
  const LeagueSetup setup = readLeagueConfig(run.dir);
  run.report.configured = setup.present;
  if (!setup.present) return std::nullopt;
  // One problem in league.conf stops the whole run, so nothing is sent or taken on settings that
  // were only partly understood.
  if (!setup.parsed.problems.empty()) {
    std::string lines = problemLines(setup.parsed.problems);
    while (!lines.empty()) {
      // Cuts the text into one log entry per line. With "a\nb" the first pass says "a" and leaves
      // "b"; the second finds no newline, says "b" and empties the string, which ends the loop.
      const size_t end = lines.find('\n');
      run.say(lines.substr(0, end) + " (nothing sent or taken)", true);
      lines.erase(0, end == std::string::npos ? lines.size() : end + 1);
    }
    return std::nullopt;
  }
  run.config = setup.parsed.config;
  // Both entry points keep the returned lock in a local until they return, so the numbers they
  // read from the standings cannot be used by another run before they are written back.
  std::optional<LeagueLock> lock = LeagueLock::acquire(run.dir, kLockWaitSeconds);
  if (!lock) run.say("another program holds league/league.lck; nothing done this time", true);
  return lock;
}

// The boards this board sends to: the hub sends to every member, a member to the hub.
std::vector<FtnAddress> destinations(const LeagueConfig& c) {
  // Members do not send to each other: their packets reach the other boards through the hub, in
  // takePacket.
  if (!c.isHub()) return {c.hub};
  std::vector<FtnAddress> to;
  for (const Member& m : c.members) to.push_back(m.address);
  return to;
}

// Flow files are read by another program, which may have a different working directory, so paths
// are made absolute. When that fails the path is used as it was given.
std::filesystem::path absolutePath(const std::filesystem::path& p) {
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::absolute(p, ec);
  return ec ? p : a.lexically_normal();
}

// Writes the file into the spool of each board in to.
void spool(Run& run, const std::vector<FtnAddress>& to, const std::string& name,
           const std::string& bytes) {
  // A failure for one board is reported and the loop goes on, so the remaining boards still get
  // the file.
  for (const FtnAddress& a : to) {
    try {
      writeFileAtomically(spoolFor(run.dir, a) / name, bytes, kSpoolMode);
    } catch (const IoError& e) {
      run.say(name + " for " + formatAddress(a) + " cannot be written: " + e.what(), true);
    }
  }
}

// Names every file waiting in league/out/ in its board's flow file.
void queueWaiting(Run& run) {
  // Goes by what lies in the spool directories, not by what this run wrote, so a file that an
  // earlier run spooled but could not queue gets another try.
  for (const FtnAddress& to : destinations(run.config)) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    const std::filesystem::path spoolDir = absolutePath(spoolFor(run.dir, to));
    for (const auto& e : std::filesystem::directory_iterator(spoolDir, ec)) {
      const std::string name = e.path().filename().string();
      // original is the spelling under which takePacket spools a file. A name that parses but is
      // spelt otherwise is left out, as is anything that is not a regular file.
      if (!e.is_regular_file(ec) || !parseFileName(name) || name != parseFileName(name)->original) {
        continue;
      }
      files.push_back(spoolDir / name);
    }
    // A directory is listed in no particular order; sorting makes the order of the entries
    // repeatable.
    std::sort(files.begin(), files.end());
    const std::string problem = queueInFlowFile(
        outboundFor(run.config.outbound, run.config.address, to), to, files, run.busyWait);
    if (!problem.empty()) run.say(problem, true);
  }
}

// The member list as the hub last sent it, or as a member last took it; nullopt when there is
// none that verifies against the hub's key.
std::optional<MemberList> storedMemberList(const Run& run, const PublicKey& hubKey) {
  const SmallFile file =
      readSmallFile(run.dir / kLeagueDir / kMemberListFile, kMemberListMaxBytes + 1);
  if (!file.present || file.error != 0) return std::nullopt;
  // The stored copy is verified each time it is used, against the present configuration. After a
  // change of league, hub or hub key it counts as absent, and a member goes on with the keys of
  // league.conf alone.
  const Decoded d = decodeFile(file.bytes, FileKind::kMemberList);
  if (!d.error.empty() || d.list.hub != run.config.hub || d.list.league != run.config.league ||
      !verify(d.signedPart, d.signature, hubKey)) {
    return std::nullopt;
  }
  return d.list;
}

// The hub: a new member list when league.conf's members differ from the last one sent.
void sendMemberListIfChanged(Run& run, const SecretKey& secret) {
  MemberList want{run.config.league, run.config.hub, 1, run.config.members};
  // The comparison below goes position by position, and stored lists were sorted this way before
  // they were signed. Members merely moved about in league.conf therefore cause no new list.
  std::sort(want.members.begin(), want.members.end(),
            [](const Member& a, const Member& b) { return a.address < b.address; });
  const std::optional<MemberList> last = storedMemberList(run, publicKeyOf(secret));
  if (last) {
    // Lists of different length are unequal; otherwise a changed address, key or name is enough.
    // If list 4 is stored and one member is renamed, list 5 goes out; without a stored list the
    // number stays 1.
    const bool same =
        std::equal(last->members.begin(), last->members.end(), want.members.begin(),
                   want.members.end(), [](const Member& a, const Member& b) {
                     return a.address == b.address && a.key == b.key && a.name == b.name;
                   });
    if (same) return;
    want.number = last->number + 1;
  }
  const std::string bytes = encodeMemberList(want, secret);
  try {
    // Kept here before it is spooled. If this write fails nothing is sent and the next run tries
    // again; in the other order, a number could go out that the hub does not remember and would
    // give to a different list.
    writeFileAtomically(leaguePath(run.dir, kMemberListFile), bytes, kSpoolMode);
  } catch (const IoError& e) {
    run.say(std::string("the member list cannot be written: ") + e.what(), true);
    return;
  }
  spool(run, destinations(run.config), memberListFileName(run.config.hub, want.number), bytes);
  run.say("member list " + std::to_string(want.number) + " (" +
          std::to_string(want.members.size()) + " members) sent to every member");
}

// The keys this board takes packets by: league.conf's, then (on a member board) the hub's
// member list's for the boards that league.conf does not list.
std::vector<Member> knownMembers(const Run& run) {
  // Entries of league.conf come first and win: a key given there is not replaced by the one in the
  // hub's list for the same address.
  std::vector<Member> known = run.config.members;
  if (run.config.isHub()) return known;
  const Member* hub = run.config.findMember(run.config.hub);
  // Without the hub's key from league.conf no member list can be verified, so only the configured
  // members are known.
  if (hub == nullptr) return known;
  if (const auto list = storedMemberList(run, hub->key)) {
    for (const Member& m : list->members) {
      const bool listed = std::any_of(known.begin(), known.end(),
                                      [&](const Member& k) { return k.address == m.address; });
      if (!listed && m.address != run.config.address) known.push_back(m);
    }
  }
  return known;
}

// league.json, or nullopt (and why) when it is damaged.
std::optional<LeagueStandings> loadStandings(Run& run) {
  StoredStandings stored = readStandings(run.dir);
  // A damaged file ends the run instead of counting as empty: starting from nothing would forget
  // the numbers by which replays are recognised and this board's next number is chosen.
  if (!stored.problem.empty()) {
    run.say(stored.problem + "; nothing sent or taken", true);
    return std::nullopt;
  }
  stored.standings.league = run.config.league;
  return stored.standings;
}

// Empty when there is no usable key. sendStandings then stops before a packet number is used up,
// while importInbound leaves out only the hub's member list.
std::optional<SecretKey> loadSecret(Run& run) {
  const LoadedSecret secret = readSecretKey(run.dir);
  if (!secret.key) run.say(secret.problem + "; nothing sent", true);
  return secret.key;
}

// One file of the inbound as read.
struct Arrival {
  std::string name;  // as in the inbound
  ParsedFileName parsedName;
  SmallFile file;
};

// The file moved into league/bad/ under a name not taken there, with a line why.
void refuse(Run& run, const Arrival& a, const std::string& reason) {
  // Counted before the move, so a file that has to stay in the inbound is included.
  ++run.report.refused;
  const std::filesystem::path from = run.config.inbound / a.name;
  std::string target;
  try {
    const std::filesystem::path bad = leagueSubdirectory(run.dir, kBadDir);
    std::error_code ec;
    target = a.name;
    // Finds a free name, since rename would replace an earlier refused file. If X is there
    // already, X.1 is tried, then X.2.
    for (int n = 1; std::filesystem::exists(bad / target, ec); ++n) {
      target = a.name + "." + std::to_string(n);
    }
    if (::rename(from.c_str(), (bad / target).c_str()) != 0) {
      // rename cannot cross file systems and reports EXDEV. The file is then copied, and removed
      // from the inbound only after the copy succeeded, so a failed copy leaves the original in
      // place.
      if (errno != EXDEV) throw IoError(errno, "rename", from.string());
      std::filesystem::copy_file(from, bad / target, ec);
      if (ec) throw IoError(ec.value(), "copy", from.string());
      std::filesystem::remove(from, ec);
    }
  } catch (const IoError& e) {
    run.say("refused " + a.name + ": " + reason + "; it cannot be moved away: " + e.what(), true);
    return;
  }
  run.say("refused " + a.name + ": " + reason + " (moved to league/bad/" + target + ")");
}

void removeTaken(Run& run, const Arrival& a) {
  const std::filesystem::path path = run.config.inbound / a.name;
  // A file already gone is no problem. One that cannot be removed is met again by the next run and
  // refused as a replay, because its number is by then the last taken.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    run.say(path.string() + " cannot be removed: " + errorText(errno), true);
  }
}

// Why a file of the inbound is refused before its kind is looked at; empty when it is not.
std::string firstLook(const Arrival& a, size_t limit) {
  if (a.file.error != 0) return "cannot be read: " + errorText(a.file.error);
  if (a.file.bytes.size() > limit)
    return "oversized: more than " + std::to_string(limit) + " bytes";
  return {};
}

// importInbound sorts by the number in the name before any contents are decoded. A name that
// disagrees with the signed contents would upset the order in which replays are judged.
std::string nameMismatch(const Arrival& a, const FtnAddress& from, long long number) {
  if (a.parsedName.from == from && a.parsedName.number == number) return {};
  return "damaged: its name does not match its contents (" + formatAddress(from) + ", number " +
         std::to_string(number) + ")";
}

// Why a member list is refused; empty when it is taken.
std::string memberListRefusal(const Run& run, const Arrival& a, Decoded& d, long long lastList) {
  // Fills d on the way; takeMemberList uses it only after an empty answer, when every check has
  // passed.
  if (std::string why = firstLook(a, kMemberListMaxBytes); !why.empty()) return why;
  d = decodeFile(a.file.bytes, FileKind::kMemberList);
  if (!d.error.empty()) return d.error;
  if (run.config.isHub())
    return "a member list, and this board is the hub (only the hub writes one)";
  if (std::string why = nameMismatch(a, d.list.hub, d.list.number); !why.empty()) return why;
  if (d.list.league != run.config.league) return "from another league (\"" + d.list.league + "\")";
  if (d.list.hub != run.config.hub) {
    return "a member list from " + formatAddress(d.list.hub) + ", not this league's hub";
  }
  // The key comes from league.conf and not from a member list, so a list cannot vouch for itself.
  const Member* hub = run.config.findMember(run.config.hub);
  if (hub == nullptr || !verify(d.signedPart, d.signature, hub->key)) {
    return "forged: its signature does not verify against the hub's key";
  }
  // An equal number is a replay too: after list 5, another 5 is refused, while 6 or 9 is taken, as
  // gaps are allowed.
  if (d.list.number <= lastList) {
    return "a replay: member list " + std::to_string(d.list.number) + " is not above " +
           std::to_string(lastList) + ", the last taken";
  }
  return {};
}

void takeMemberList(Run& run, const Arrival& a, long long& lastList) {
  Decoded d;
  const std::string reason = memberListRefusal(run, a, d, lastList);
  if (!reason.empty()) return refuse(run, a, reason);
  try {
    // The bytes are kept exactly as received, so that storedMemberList can verify the hub's
    // signature on them again.
    writeFileAtomically(leaguePath(run.dir, kMemberListFile), a.file.bytes, kSpoolMode);
  } catch (const IoError& e) {
    run.say("member list " + a.name + " cannot be kept: " + e.what() + "; tried again next time",
            true);
    return;
  }
  // Raised only once the list is on disk, and the inbound file is removed after that. A failed
  // write leaves both as they were for the next run.
  lastList = d.list.number;
  ++run.report.taken;
  removeTaken(run, a);
  run.say("took " + a.name + ": member list " + std::to_string(d.list.number) + " (" +
          std::to_string(d.list.members.size()) + " members)");
}

// Why a standings packet is refused; empty when it is taken.
std::string packetRefusal(const Run& run, const Arrival& a, Decoded& d,
                          const std::vector<Member>& known, const LeagueStandings& standings) {
  if (std::string why = firstLook(a, kPacketMaxBytes); !why.empty()) return why;
  d = decodeFile(a.file.bytes, FileKind::kPacket);
  if (!d.error.empty()) return d.error;
  const StandingsPacket& p = d.packet;
  if (std::string why = nameMismatch(a, p.address, p.number); !why.empty()) return why;
  if (p.league != run.config.league) return "from another league (\"" + p.league + "\")";
  // The hub leaves the sender out when it passes a packet on, so a board's own packet is not
  // expected back.
  if (p.address == run.config.address) {
    return "it names this board's own address " + formatAddress(p.address);
  }
  const auto member = std::find_if(known.begin(), known.end(),
                                   [&](const Member& m) { return m.address == p.address; });
  if (member == known.end())
    return "from " + formatAddress(p.address) + ", a board not in the league";
  // The key is looked up by the address the packet claims, so the signature has to come from that
  // very board, even when the hub delivered the packet.
  if (!verify(d.signedPart, d.signature, member->key)) {
    return "forged: its signature does not verify against the key of " + formatAddress(p.address);
  }
  // Numbers are compared per board. With 7 as the last taken, 7 is refused and 9 is accepted,
  // after which a late 8 is refused. A board without stored standings may begin at any number.
  const BoardStandings* last = standings.find(p.address);
  if (last != nullptr && p.number <= last->number) {
    return "a replay: number " + std::to_string(p.number) + " is not above " +
           std::to_string(last->number) + ", the last taken from " + formatAddress(p.address);
  }
  return {};
}

void takePacket(Run& run, const Arrival& a, const std::vector<Member>& known,
                LeagueStandings& standings) {
  Decoded d;
  const std::string reason = packetRefusal(run, a, d, known, standings);
  const StandingsPacket& p = d.packet;
  if (!reason.empty()) return refuse(run, a, reason);
  // Passed on before the packet is recorded. If the run stops in between, the file is still in the
  // inbound and is passed on again, and boards that took the first copy refuse the second as a
  // replay. Recorded first, it would be a replay here next time and might never reach the others.
  // The bytes stay unchanged to keep the sender's signature valid.
  if (run.config.isHub()) {
    std::vector<FtnAddress> others;
    for (const Member& m : run.config.members) {
      if (m.address != p.address) others.push_back(m.address);
    }
    spool(run, others, a.parsedName.original, a.file.bytes);
  }
  // Works on a copy, so that after a failed write the later packets of this run are still judged
  // by the numbers that are on disk.
  LeagueStandings next = standings;
  next.take(p);
  try {
    writeStandings(run.dir, next);
  } catch (const IoError& e) {
    run.say(a.name + " cannot be taken: " + std::string(e.what()) + "; tried again next time",
            true);
    return;
  }
  standings = std::move(next);
  ++run.report.taken;
  removeTaken(run, a);
  run.say("took " + a.name + ": \"" + p.board + "\" " + formatAddress(p.address) + ", number " +
          std::to_string(p.number) + ", " + std::to_string(p.commanders.size()) + " commanders");
}

// The report of a run that a failure stopped: the one problem, also in krm.log.
LeagueReport failedRun(const std::filesystem::path& dir, const std::string& program,
                       const std::exception& e) {
  // The Run and its report are gone when this is called, so a new report is built. What the run
  // had said before the failure remains in the log.
  LeagueReport r;
  r.configured = true;
  r.problems.push_back(std::string("league: ") + e.what());
  VisitLog(dir).append(LogCaller{0, 0, program}, r.problems.back());
  return r;
}

}  // namespace

std::vector<CommanderLine> commandersOf(const GameState& state, const RobotRoster& roster) {
  std::vector<CommanderLine> out;
  // Slots count from 1, and one without a positive account number holds no commander.
  for (int k = 1; k <= kPlayerSlots; ++k) {
    if (state.players[k].accountId <= 0) continue;
    // A roster entry for the slot is not enough to mark a commander as a computer: seated must
    // also confirm it against the present state.
    const RobotEntry* e = roster.find(k);
    out.push_back(
        {k, state.players[k].score, e != nullptr && seated(state, *e), packetName(state.names[k])});
  }
  return out;
}

std::string localDate(std::time_t t) {
  // The date follows the machine's time zone. A four-digit year gives ten characters and the
  // closing zero, which fit the buffer.
  struct tm local {};
  ::localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

LeagueReport sendStandings(const std::filesystem::path& dir, const GameState& state,
                           std::time_t now, const std::string& program, double busyWait) noexcept {
  try {
    Run run(dir, now, program);
    run.busyWait = busyWait;
    const std::optional<LeagueLock> lock = start(run);
    if (!lock) return run.report;
    const std::optional<SecretKey> secret = loadSecret(run);
    if (!secret) return run.report;
    std::optional<LeagueStandings> standings = loadStandings(run);
    if (!standings) return run.report;
    const LeagueConfig& c = run.config;
    // The next number follows the last one recorded for this board: 1 when there is none, 8 after
    // 7.
    const BoardStandings* own = standings->find(c.address);
    const StandingsPacket packet{c.league,       c.board,
                                 c.address,      (own != nullptr ? own->number : 0) + 1,
                                 localDate(now), commandersOf(state, readRosterForView(dir))};
    // The packet already holds its number, so own, which may point to the entry replaced here, is
    // not needed afterwards.
    standings->take(packet);
    // The number is used up first: a crash after it leaves a gap, which the boards accept,
    // never the same number twice.
    writeStandings(dir, *standings);
    const std::string name = packetFileName(c.address, packet.number);
    spool(run, destinations(c), name, encodePacket(packet, *secret));
    run.say("sent " + name + " (" + std::to_string(packet.commanders.size()) + " commanders)");
    if (c.isHub()) sendMemberListIfChanged(run, *secret);
    // Comes last, so that the packet and a new member list are both in the spool when it is
    // listed.
    queueWaiting(run);
    return run.report;
  } catch (const std::exception& e) {
    return failedRun(dir, program, e);
  }
}

LeagueReport importInbound(const std::filesystem::path& dir, std::time_t now,
                           const std::string& program) noexcept {
  try {
    Run run(dir, now, program);
    const std::optional<LeagueLock> lock = start(run);
    if (!lock) return run.report;
    std::optional<LeagueStandings> standings = loadStandings(run);
    if (!standings) return run.report;
    // Arrivals are gathered before any is taken, because taking one removes it from the directory
    // being walked and the numbers have to be sorted first.
    std::vector<Arrival> lists;
    std::vector<Arrival> packets;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(run.config.inbound, ec)) {
      const std::string name = e.path().filename().string();
      const std::optional<ParsedFileName> parsed = parseFileName(name);
      // Files with other names are left alone and not reported.
      if (!parsed) continue;
      const size_t limit =
          parsed->kind == FileKind::kPacket ? kPacketMaxBytes : kMemberListMaxBytes;
      // One byte more than the limit is asked for, so firstLook can tell a file of exactly the
      // limit from a larger one.
      Arrival a{name, *parsed, readSmallFile(e.path(), limit + 1)};
      (parsed->kind == FileKind::kPacket ? packets : lists).push_back(std::move(a));
    }
    if (ec) {
      run.say("the inbound " + run.config.inbound.string() + " cannot be read: " + ec.message(),
              true);
      return run.report;
    }
    // Each board's packets in their order; the member lists before them, for their keys.
    auto byNumber = [](const Arrival& x, const Arrival& y) {
      // Numbers are compared as numbers, so 9 comes before 10; the other way round, 9 would be
      // refused as a replay. The name settles ties between boards.
      return std::tie(x.parsedName.number, x.name) < std::tie(y.parsedName.number, y.name);
    };
    std::sort(lists.begin(), lists.end(), byNumber);
    std::sort(packets.begin(), packets.end(), byNumber);
    // Stays 0 when no stored list verifies, so any list with a positive number from the hub passes
    // the replay test.
    long long lastList = 0;
    if (const Member* hub = run.config.findMember(run.config.hub)) {
      if (const auto list = storedMemberList(run, hub->key)) lastList = list->number;
    }
    for (const Arrival& a : lists) takeMemberList(run, a, lastList);
    const std::vector<Member> known = knownMembers(run);
    for (const Arrival& a : packets) takePacket(run, a, known, *standings);
    // The hub compares its members here as well, so a change in league.conf goes out without
    // waiting for the next sendStandings.
    if (run.config.isHub()) {
      if (const std::optional<SecretKey> secret = loadSecret(run)) {
        sendMemberListIfChanged(run, *secret);
      }
    }
    // Runs even when nothing arrived, for files still waiting from earlier runs.
    queueWaiting(run);
    return run.report;
  } catch (const std::exception& e) {
    return failedRun(dir, program, e);
  }
}

}  // namespace krm::league
