// When each account was last seen in the game: the latest line of krm.log that names it (the
// line format is visit_log.h's). A line whose time or account cannot be read is skipped.
#pragma once

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

namespace krm::sysop {

// The time of a krm.log line's stamp ("2026-12-24T20:04:16+01:00"), or none.
std::optional<std::time_t> parseLogStamp(std::string_view stamp);

// Account number to the time of its latest line, from the bytes of a krm.log.
std::map<long long, std::time_t> lastSeenByAccount(std::string_view logBytes);

// The same from dir/krm.log; empty when there is none. Throws IoError when it cannot be read.
std::map<long long, std::time_t> readLastSeen(const std::filesystem::path& dir);

}  // namespace krm::sysop
