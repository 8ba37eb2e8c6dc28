// Boards of a league on one machine for the league's tests: each a game directory with its
// keys and league.conf, an outbound and an inbound of its own, and a stand-in for binkd that
// carries what a flow file names from one board's outbound into another's inbound.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "league/exchange.h"
#include "league/keys.h"
#include "league/league_config.h"
#include "league/league_store.h"
#include "state/records.h"
#include "support/game_dir.h"

namespace krm::test {

struct LeagueBoard {
  LeagueBoard(std::string boardName, league::FtnAddress a);

  std::filesystem::path outbound() const { return mail.path() / "outbound"; }
  std::filesystem::path inbound() const { return mail.path() / "inbound"; }
  std::filesystem::path game() const { return dir.path(); }

  // league.conf: this board in the league "Tank Wars" with that hub and those members.
  void join(const LeagueBoard& hub, const std::vector<const LeagueBoard*>& members,
            const std::string& leagueName = "Tank Wars") const;

  // A daily turn's packet, the state's commanders given as (slot, name, score).
  league::LeagueReport send(std::time_t now = 1767000000) const;
  league::LeagueReport import() const;
  league::LeagueStandings standings() const;
  // What krm.log holds.
  std::string log() const;

  std::string name;
  league::FtnAddress address;
  GameDir dir;
  GameDir mail;
  league::PublicKey pub{};
  league::SecretKey secret{};
  GameState state;
};

// Carries every file that from's flow file for to names into to's inbound, as binkd does: a
// name already taken there gets ".1", ".2"...; each file sent is deleted, and the flow file
// with it. Returns the names as they arrived.
std::vector<std::string> carry(const LeagueBoard& from, const LeagueBoard& to);

// A file into the board's inbound under that name.
void arrive(const LeagueBoard& to, const std::string& name, const std::string& bytes);

std::string readFile(const std::filesystem::path& p);
std::vector<std::string> namesIn(const std::filesystem::path& dir);

}  // namespace krm::test
