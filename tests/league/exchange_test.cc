// Boards of a league exchanging their standings: what a daily turn sends, what an import takes
// and refuses, what the hub passes on.
#include "league/exchange.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "league/flow_file.h"
#include "league/packet.h"
#include "support/league_boards.h"

namespace krm::test {
namespace {

using league::FtnAddress;

// A hub and two members, joined as their sysops would join them.
struct League {
  // The body runs after all three boards are built, so each join can use the others' addresses and
  // keys. Only the hub is joined with both members. Each member is joined with the hub alone, so
  // first and second can check each other's packets only once the hub's member list has brought
  // them the keys.
  League() {
    hub.join(hub, {&first, &second});
    first.join(hub, {&hub});
    second.join(hub, {&hub});
  }
  // The net and node come back in the tests as hexadecimal file names: net 1 and node 100 give
  // 00010064, the stem of the hub's flow file and busy flag.
  LeagueBoard hub{"The Hub", {21, 1, 100}};
  LeagueBoard first{"First Board", {21, 1, 101}};
  LeagueBoard second{"Second Board", {21, 1, 102}};
};

// Builds the path where board b keeps a file waiting for board to, as league/out/21_1_100/NAME for
// the hub. It does not look whether the file is there; reading it or comparing it with a flow file
// shows that.
std::string spooled(const LeagueBoard& b, const LeagueBoard& to, const std::string& name) {
  return (b.game() / "league" / "out" /
          (std::to_string(to.address.zone) + "_" + std::to_string(to.address.net) + "_" +
           std::to_string(to.address.node)) /
          name)
      .string();
}

// A missing flow file reads as an empty string, so a test can compare with "" to say that nothing
// is queued for that board.
std::string flowOf(const LeagueBoard& from, const LeagueBoard& to) {
  const auto p = from.outbound() / league::flowFileName(to.address);
  return std::filesystem::exists(p) ? readFile(p) : "";
}

// Takes a picture of a directory that two calls can compare. Keys are paths relative to root,
// regular files map to their bytes and anything else to "<dir>", so even a new empty directory
// makes a difference. Times and modes are not part of it.
std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    files[e.path().lexically_relative(root).string()] =
        e.is_regular_file() ? readFile(e.path()) : "<dir>";
  }
  return files;
}

TEST(LeagueSending, ADailyTurnsPacketWaitsInTheSpoolNamedInTheHubsFlowFile) {
  League l;
  // Slot 2 is set up as a robot, by its account and in robots.cfg, so one packet shows both kinds:
  // commander 2 must be marked as a computer and commander 1 must not.
  l.first.state.players[2].accountId = robotAccount(2);
  l.first.dir.write("robots.cfg", "2 normal on\n");
  const league::LeagueReport r = l.first.send();
  EXPECT_EQ(r.problems, std::vector<std::string>{});
  const std::string packet = spooled(l.first, l.hub, "krm_21_1_101_000001.klp");
  // In a flow file the "^" tells the mailer to delete the file once it is sent, which is how the
  // spool empties.
  EXPECT_EQ(flowOf(l.first, l.hub), "^" + packet + "\n");
  EXPECT_EQ(league::flowFileName(l.hub.address), "00010064.flo");
  EXPECT_FALSE(std::filesystem::exists(l.first.outbound() / "00010064.bsy"));
  const std::string bytes = readFile(packet);
  // decodeFile is given no key, so it cannot judge the signature. It hands back the signed part
  // and the signature, and verify has to be called with the sender's public key.
  const league::Decoded d = league::decodeFile(bytes, league::FileKind::kPacket);
  ASSERT_EQ(d.error, "");
  EXPECT_TRUE(league::verify(d.signedPart, d.signature, l.first.pub));
  EXPECT_EQ(d.packet.number, 1);
  // The expected date goes through localDate too, so the check does not depend on the time zone
  // the tests run in.
  EXPECT_EQ(d.packet.date, league::localDate(1767000000));
  ASSERT_EQ(d.packet.commanders.size(), 3u);
  // The boards' scores are 1000 times the slot plus the node, so slot 2 of node 101 has 2000 + 101
  // = 2101.
  EXPECT_EQ(d.packet.commanders[1], (league::CommanderLine{2, 2101, true, "First Cmdr 2"}));
  EXPECT_FALSE(d.packet.commanders[0].computer);

  // The next day's packet is the next number, beside the first that binkd has not sent yet.
  l.first.state.players[1].score = 5;
  l.first.send();
  EXPECT_EQ(flowOf(l.first, l.hub),
            "^" + packet + "\n^" + spooled(l.first, l.hub, "krm_21_1_101_000002.klp") + "\n");
  const league::LeagueStandings own = l.first.standings();
  // Sending also enters the packet in the board's own standings. Number 2 has replaced number 1
  // there, so there is one entry for the board and not two.
  ASSERT_EQ(own.boards.size(), 1u);
  EXPECT_EQ(own.boards[0].number, 2);
  EXPECT_EQ(own.boards[0].commanders[0].score, 5);
  EXPECT_NE(l.first.log().find("league: sent krm_21_1_101_000002.klp (3 commanders)"),
            std::string::npos);
}

TEST(LeagueSending, AFlowFileIsOnlyWrittenUnderItsBusyFlag) {
  League l;
  const auto busy = l.first.outbound() / "00010064.bsy";
  // The flag must exist before the send, and its text marks it as another process's, so that the
  // check below can tell whether the send touched it.
  std::ofstream(busy) << "999\n";
  // binkd keeps it: the packet waits in the spool, the flow file stays as it was.
  const league::LeagueReport r =
      league::sendStandings(l.first.game(), l.first.state, 1767000000, "test", 0.2);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].find("00010064.bsy stays (binkd is working on that board)"),
            std::string::npos)
      << r.problems[0];
  EXPECT_EQ(flowOf(l.first, l.hub), "");
  // A sender that gives up must leave a flag it did not set. Removing it would let two programs
  // write the flow file at once.
  EXPECT_EQ(readFile(busy), "999\n");
  // binkd (here a process of its own) lets go after a moment: the next send waits for it, and
  // both packets are named, once each.
  const pid_t binkd = fork();
  // The child frees the flag after 0.3 seconds, while the parent is in send. It leaves by _exit,
  // which runs no exit handlers and flushes no copied output buffers, so nothing of the test run
  // is printed twice.
  if (binkd == 0) {
    usleep(300 * 1000);
    unlink(busy.c_str());
    _exit(0);
  }
  EXPECT_EQ(l.first.send().problems, std::vector<std::string>{});
  int status = 0;
  waitpid(binkd, &status, 0);
  // The send that gave up had already used number 1 and left that packet in the spool without a
  // flow line. This send makes number 2 and adds the missing line for number 1 before its own.
  EXPECT_EQ(flowOf(l.first, l.hub), "^" + spooled(l.first, l.hub, "krm_21_1_101_000001.klp") +
                                        "\n^" + spooled(l.first, l.hub, "krm_21_1_101_000002.klp") +
                                        "\n");
  EXPECT_FALSE(std::filesystem::exists(busy));
}

TEST(LeagueSending, ALineThatBinkdHasMarkedIsNotWrittenAgainAndABrokenLastLineIsEnded) {
  League l;
  l.first.send();
  const auto flow = l.first.outbound() / "00010064.flo";
  const std::string first = spooled(l.first, l.hub, "krm_21_1_101_000001.klp");
  // binkd marks a line it has sent with "~"; a tool left the last line open.
  std::ofstream(flow, std::ios::trunc) << "~^" << first << "\n^/var/mail/other.pkt";
  l.first.send();
  // Packet 1 is still in the spool, but its "~^" line counts as naming it, so no second line for
  // it appears. The open last line is ended first; otherwise the new entry would run on behind
  // other.pkt and spoil both names.
  EXPECT_EQ(readFile(flow), "~^" + first + "\n^/var/mail/other.pkt\n^" +
                                spooled(l.first, l.hub, "krm_21_1_101_000002.klp") + "\n");
}

TEST(LeagueSending, ABoardInAnotherZoneIsReachedThroughItsZonesOutbound) {
  // The arguments are the outbound directory, the own address and the other board's. Within zone
  // 21 the directory stays as it is; zone 2 adds ".002". The flow file's name holds only net and
  // node in hexadecimal, 5020 as 139c and 1042 as 0412, so the zone has to show in the directory.
  EXPECT_EQ(league::outboundFor("/spool/outbound", {21, 1, 1}, {21, 4, 9}), "/spool/outbound");
  EXPECT_EQ(league::outboundFor("/spool/outbound", {21, 1, 1}, {2, 4, 9}), "/spool/outbound.002");
  EXPECT_EQ(league::flowFileName({2, 5020, 1042}), "139c0412.flo");
}

TEST(LeagueSending, WithoutLeagueConfNothingIsReadOrWritten) {
  GameDir dir;
  dir.write("krm.log", "before\n");
  const auto before = treeOf(dir.path());
  GameState state;
  // With a player in the game there would be a standing to send, so an unchanged tree is due to
  // the missing league.conf and not to an empty game.
  state.players[1].accountId = 5;
  EXPECT_FALSE(league::sendStandings(dir.path(), state, 1767000000, "test").configured);
  EXPECT_FALSE(league::importInbound(dir.path(), 1767000000, "test").configured);
  EXPECT_EQ(treeOf(dir.path()), before);
}

TEST(LeagueSending, ABrokenLeagueConfIsReportedAndNothingIsSent) {
  League l;
  l.first.dir.write("league.conf", l.first.dir.read("league.conf") + "address = 21:1/5\n");
  const league::LeagueReport r = l.first.send();
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0],
            "league: league.conf: line 8: repeats \"address\"; it may appear once (nothing sent "
            "or taken)");
  EXPECT_NE(l.first.log().find(r.problems[0]), std::string::npos);
  EXPECT_EQ(flowOf(l.first, l.hub), "");
  EXPECT_FALSE(std::filesystem::exists(l.first.game() / "league.json"));
}

TEST(LeagueHub, PassesEachGoodPacketOnUnchangedAndSendsItsMemberList) {
  League l;
  l.first.send();
  l.second.send();
  // Kept from the sender's spool before the mail is carried, to compare byte for byte with what
  // the hub later holds for second.
  const std::string firstPacket = readFile(spooled(l.first, l.hub, "krm_21_1_101_000001.klp"));
  EXPECT_EQ(carry(l.first, l.hub), std::vector<std::string>{"krm_21_1_101_000001.klp"});
  EXPECT_EQ(carry(l.second, l.hub), std::vector<std::string>{"krm_21_1_102_000001.klp"});
  const league::LeagueReport r = l.hub.import();
  EXPECT_EQ(r.problems, std::vector<std::string>{});
  EXPECT_EQ(r.taken, 2);
  EXPECT_EQ(namesIn(l.hub.inbound()), std::vector<std::string>{});
  l.hub.send();
  // Each member gets the other's packet as its board signed it, the hub's and the member list.
  EXPECT_EQ(readFile(spooled(l.hub, l.second, "krm_21_1_101_000001.klp")), firstPacket);
  // The order is not that of the names. The list comes first, as it brings the key for the other
  // member's packet; the hub's own packet comes last, since it was made by the send after the
  // import.
  EXPECT_EQ(carry(l.hub, l.second),
            (std::vector<std::string>{"krm_21_1_100_000001.klm", "krm_21_1_101_000001.klp",
                                      "krm_21_1_100_000001.klp"}));
  EXPECT_EQ(carry(l.hub, l.first),
            (std::vector<std::string>{"krm_21_1_100_000001.klm", "krm_21_1_102_000001.klp",
                                      "krm_21_1_100_000001.klp"}));
  for (const LeagueBoard* m : {&l.first, &l.second}) {
    SCOPED_TRACE(m->name);
    const league::LeagueReport taken = m->import();
    EXPECT_EQ(taken.problems, std::vector<std::string>{});
    EXPECT_EQ(taken.refused, 0);
    // The three are the member list, the other member's packet and the hub's. A board's own packet
    // does not come back to it.
    EXPECT_EQ(taken.taken, 3);
  }
  for (const LeagueBoard* b : {&l.hub, &l.first, &l.second}) {
    SCOPED_TRACE(b->name);
    const league::LeagueStandings s = b->standings();
    // Two of the three boards came in by import; the third is the board itself, entered by its own
    // send.
    ASSERT_EQ(s.boards.size(), 3u);
    for (const auto& board : s.boards) {
      ASSERT_EQ(board.commanders.size(), 3u);
      EXPECT_EQ(board.commanders[2].score, 3000 + board.address.node);
      EXPECT_EQ(board.number, 1);
    }
    // The packets reached the three boards in different orders, yet node 102 stands last on each,
    // so the order of the standings does not come from arrival.
    EXPECT_EQ(s.boards[2].board, "Second Board");
  }
  // An unchanged league sends no new member list.
  l.hub.send();
  // The single name also shows that second's packet, passed on before, is not queued for first
  // again.
  EXPECT_EQ(carry(l.hub, l.first), std::vector<std::string>{"krm_21_1_100_000002.klp"});
}

TEST(LeagueHub, ANewMemberMakesANewListForEveryMember) {
  League l;
  l.hub.send();
  carry(l.hub, l.first);
  LeagueBoard third{"Third Board", {21, 1, 103}};
  l.hub.join(l.hub, {&l.first, &l.second, &third});
  third.join(l.hub, {&l.hub});
  l.hub.send();
  for (const LeagueBoard* m : {&l.first, &l.second, &third}) {
    SCOPED_TRACE(m->name);
    const std::vector<std::string> got = carry(l.hub, *m);
    // Only list 2 is looked for, because the rest differs: first has already been brought its
    // earlier files, while nothing was carried to second before.
    EXPECT_NE(std::find(got.begin(), got.end(), "krm_21_1_100_000002.klm"), got.end());
  }
  // third's packets now reach first through the hub, verified by the list's key.
  third.send();
  carry(third, l.hub);
  l.hub.import();
  carry(l.hub, l.first);
  // This is first's first import, so list 2 and third's packet are handled in one run. The list
  // has to be applied before the packet, or third would still be a board not in the league.
  EXPECT_EQ(l.first.import().problems, std::vector<std::string>{});
  EXPECT_NE(l.first.standings().find({21, 1, 103}), nullptr);
}

// A member list that anyone but the hub made, or an old one, gives no keys.
TEST(LeagueMembers, OnlyAListThatVerifiesAgainstTheHubsKeyIsTaken) {
  League l;
  LeagueBoard intruder{"Intruder", {21, 1, 666}};
  // The forged list names the hub as its maker but is signed with the intruder's secret. It
  // carries the intruder's own key, so if it were taken, the intruder's packet beside it would
  // verify as well.
  league::MemberList list{
      "Tank Wars", l.hub.address, 5, {{intruder.address, intruder.pub, "Evil"}}};
  arrive(l.first, "krm_21_1_100_000005.klm", league::encodeMemberList(list, intruder.secret));
  // The join only gives the intruder a configuration to send with. Its packet is then moved by
  // hand from the hub's inbound into first's, past the hub.
  intruder.join(l.hub, {&l.hub});
  intruder.send();
  for (const std::string& name : carry(intruder, l.hub)) {
    std::filesystem::rename(l.hub.inbound() / name, l.first.inbound() / name);
  }
  const league::LeagueReport r = l.first.import();
  EXPECT_EQ(r.taken, 0);
  EXPECT_EQ(r.refused, 2);
  const std::string log = l.first.log();
  EXPECT_NE(log.find("league: refused krm_21_1_100_000005.klm: forged: its signature does not "
                     "verify against the hub's key (moved to league/bad/krm_21_1_100_000005.klm)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("league: refused krm_21_1_666_000001.klp: from 21:1/666, a board not in "
                     "the league"),
            std::string::npos)
      << log;
  EXPECT_FALSE(std::filesystem::exists(l.first.game() / "league" / "members.klm"));

  // The hub's own list 2 is taken; its list 1 afterwards is old.
  list.members = {{l.second.address, l.second.pub, "Second Board"}};
  // Number 2 is below the forged 5, so it can be taken only if the refused list left no number
  // behind.
  list.number = 2;
  arrive(l.first, "krm_21_1_100_000002.klm", league::encodeMemberList(list, l.hub.secret));
  EXPECT_EQ(l.first.import().taken, 1);
  list.number = 1;
  // An emptied list would drop second's key if it were taken, so going back to an older list would
  // do visible harm.
  list.members.clear();
  // The ".1" behind the name does not count against the file: the refusal below gives the list's
  // number as the reason, not its name.
  arrive(l.first, "krm_21_1_100_000001.klm.1", league::encodeMemberList(list, l.hub.secret));
  const league::LeagueReport r2 = l.first.import();
  EXPECT_EQ(r2.taken, 0);
  EXPECT_EQ(r2.refused, 1);
  EXPECT_NE(l.first.log().find("league: refused krm_21_1_100_000001.klm.1: a replay: member list "
                               "1 is not above 2, the last taken"),
            std::string::npos);
  const league::Decoded kept = league::decodeFile(
      readFile(l.first.game() / "league" / "members.klm"), league::FileKind::kMemberList);
  EXPECT_EQ(kept.list.number, 2);
}

TEST(LeagueCatchUp, PacketsOfDaysWithoutMailAreAllTakenInTheirOrderAndNoneTwice) {
  League l;
  for (int day = 1; day <= 3; ++day) {
    // The scores 100, 200 and 300 tell the three days apart, so the 300 found at the end shows
    // that the newest packet counted last.
    l.first.state.players[1].score = 100 * day;
    l.first.send(1767000000 + 86400 * day);
  }
  // binkd was down: all three wait; now it carries them, and one of them a second time.
  std::vector<std::string> arrived = carry(l.first, l.hub);
  ASSERT_EQ(arrived.size(), 3u);
  std::filesystem::copy_file(l.hub.inbound() / arrived[1], l.hub.inbound() / (arrived[1] + ".1"));
  const league::LeagueReport r = l.hub.import();
  EXPECT_EQ(r.taken, 3);
  EXPECT_EQ(r.refused, 1);
  const league::LeagueStandings s = l.hub.standings();
  const league::BoardStandings* first = s.find(l.first.address);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->number, 3);
  EXPECT_EQ(first->commanders[0].score, 300);
  const std::string log = l.hub.log();
  // A missing line gives npos, the largest size_t. For one or two that already breaks a comparison
  // below, but for three it would pass as the last place, so three gets a check of its own.
  const size_t one = log.find("took krm_21_1_101_000001.klp");
  const size_t two = log.find("took krm_21_1_101_000002.klp");
  const size_t three = log.find("took krm_21_1_101_000003.klp");
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_NE(three, std::string::npos);
  // "Not above 2" shows when the copy was read: after number 2 and before number 3. Read at the
  // end, it would have been measured against 3.
  EXPECT_NE(log.find("refused krm_21_1_101_000002.klp.1: a replay: number 2 is not above 2"),
            std::string::npos)
      << log;
  // The hub passes all three on to the other member, in order, each once.
  EXPECT_EQ(carry(l.hub, l.second),
            (std::vector<std::string>{"krm_21_1_100_000001.klm", "krm_21_1_101_000001.klp",
                                      "krm_21_1_101_000002.klp", "krm_21_1_101_000003.klp"}));
}

}  // namespace
}  // namespace krm::test
