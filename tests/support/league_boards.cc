/*
 * Builds league boards in temporary directories and moves packets between them without a network.
 * A board creates its keys and three commanders when constructed; join then writes its league.conf
 * from the addresses and public keys of boards that already exist. After that a test typically
 * calls send on one board, carry to move the files, and import and standings on the other. The
 * outbound and inbound lie in a directory apart from the game's own.
 */
#include "support/league_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "league/flow_file.h"

namespace krm::test {

LeagueBoard::LeagueBoard(std::string boardName, league::FtnAddress a)
    : name(std::move(boardName)), address(a) {
  std::filesystem::create_directories(outbound());
  std::filesystem::create_directories(inbound());
  const league::KeyResult made = league::generateKeys(dir.path());
  EXPECT_EQ(made.problem, "");
  pub = *league::parsePublicKey(made.publicKey);
  // The secret key is read back from the game directory, where generateKeys left it, so the member
  // holds the same key that the league code will load.
  secret = *league::readSecretKey(dir.path()).key;
  for (int k = 1; k <= 3; ++k) {
    state.players[k].accountId = static_cast<int16_t>(100 + k);
    // Adding the node number keeps scores of boards with different nodes apart: slot 3 on node 2
    // has 3002, on node 5 it has 3005.
    state.players[k].score = 1000 * k + address.node;
    state.names[k] = name.substr(0, 5) + " Cmdr " + std::to_string(k);
  }
}

// The hub is given by address alone. Its public key gets into the file only if the hub is also
// among the members.
void LeagueBoard::join(const LeagueBoard& hub, const std::vector<const LeagueBoard*>& members,
                       const std::string& leagueName) const {
  std::string conf = "league = " + leagueName + "\nboard = " + name +
                     "\naddress = " + league::formatAddress(address) +
                     "\nhub = " + league::formatAddress(hub.address) +
                     "\noutbound = " + outbound().string() + "\ninbound = " + inbound().string() +
                     "\n";
  for (const LeagueBoard* m : members) {
    conf += "member = " + league::formatAddress(m->address) + " " +
            league::toBase64(m->pub.data(), m->pub.size()) + " " + m->name + "\n";
  }
  dir.write(league::kLeagueConfigFile, conf);
}

league::LeagueReport LeagueBoard::send(std::time_t now) const {
  return league::sendStandings(dir.path(), state, now, "test");
}

league::LeagueReport LeagueBoard::import() const {
  // The same time that send uses by default, so a packet sent without an explicit time is imported
  // at the very second it was made.
  return league::importInbound(dir.path(), 1767000000, "test");
}

league::LeagueStandings LeagueBoard::standings() const {
  const league::StoredStandings s = league::readStandings(dir.path());
  EXPECT_EQ(s.problem, "");
  return s.standings;
}

std::string LeagueBoard::log() const {
  return dir.exists("krm.log") ? dir.read("krm.log") : "";
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // With the error code a directory that cannot be opened gives an empty list instead of an
  // exception. The names are sorted below because the order of iteration is unspecified.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void arrive(const LeagueBoard& to, const std::string& name, const std::string& bytes) {
  // Unlike carry, this replaces a file that already has the name.
  std::ofstream(to.inbound() / name, std::ios::binary) << bytes;
}

std::vector<std::string> carry(const LeagueBoard& from, const LeagueBoard& to) {
  const std::filesystem::path flow =
      league::outboundFor(from.outbound(), from.address, to.address) /
      league::flowFileName(to.address);
  std::vector<std::string> arrived;
  if (!std::filesystem::exists(flow)) return arrived;
  std::istringstream lines(readFile(flow));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.substr(0, 1), "^") << line;
    const std::filesystem::path file = line.substr(1);
    EXPECT_TRUE(file.is_absolute()) << line;
    std::string name = file.filename().string();
    // Each try starts again from the original name, so a third "a.pkt" becomes "a.pkt.2", not
    // "a.pkt.1.2".
    for (int n = 1; std::filesystem::exists(to.inbound() / name); ++n) {
      name = file.filename().string() + "." + std::to_string(n);
    }
    std::filesystem::copy_file(file, to.inbound() / name);
    std::filesystem::remove(file);
    arrived.push_back(name);
  }
  std::filesystem::remove(flow);
  return arrived;
}

}  // namespace krm::test
