/*
 * Writes and reads the two signed text files of a league, standings packets and member lists, and
 * builds and parses their file names. Both formats are a magic line, fields in a fixed order,
 * repeated entries in rising order, and a signature as the last line. The encoders build the body
 * and pass it to signedFile; decodeFile checks the size, then picks the decoder, and both decoders
 * end in signatureAt. Decoding checks form alone: it hands out signedPart and signature, and the
 * caller verifies them against the sender's key before using the contents.
 */
#include "league/packet.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace krm::league {

namespace {

constexpr std::string_view kPacketMagic = "KRM league standings 1";
constexpr std::string_view kMemberListMagic = "KRM league members 1";
constexpr std::string_view kSignatureField = "signature ";
constexpr size_t kCommanderNameMax = 40;
constexpr size_t kMaxMembers = 2000;

// The signature covers the body up to and including its last LF, not the signature line itself;
// signatureAt cuts signedPart at the same place.
std::string signedFile(std::string body, const SecretKey& key) {
  const Signature sig = sign(body, key);
  body += std::string(kSignatureField) + toBase64(sig.data(), sig.size()) + "\n";
  return body;
}

// Accepts one spelling for each number: "0" and "7" pass, "07", "+7" and "" do not. At most 10
// digits are read, so value cannot overflow before the range check.
std::optional<long long> parseCount(std::string_view text, long long low, long long high) {
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The magnitude may reach 2147483648 because the lowest int32_t needs it: "-2147483648" passes,
// while "2147483648" is stopped by the INT32_MAX check. "-0" is refused, which leaves zero a
// single spelling.
std::optional<int32_t> parseScore(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  const auto magnitude = parseCount(digits, 0, 2147483648LL);
  if (!magnitude || (negative && *magnitude == 0)) return std::nullopt;
  const long long value = negative ? -*magnitude : *magnitude;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Checks shape and ranges, not the calendar: 2025-13-01 fails, 2025-02-30 passes. The size is
// tested first because the rest indexes up to d[9].
bool validDate(std::string_view d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (d[i] < '0' || d[i] > '9') return false;
  }
  const int month = (d[5] - '0') * 10 + (d[6] - '0');
  const int day = (d[8] - '0') * 10 + (d[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool printable(std::string_view text) {
  for (char c : text) {
    // Bytes from 0x80 up are refused whether char is signed (they are below ' ') or not (they are
    // above '~').
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// Reads the lines of a file one by one: each "FIELD VALUE", LF-ended.
class Lines {
 public:
  // Keeps a view, and the lines it returns are views of the same bytes, which must outlive them.
  explicit Lines(std::string_view bytes) : bytes_(bytes) {}
  bool atEnd() const { return pos_ >= bytes_.size(); }
  size_t position() const { return pos_; }
  // The next whole line without its LF; nullopt when the file ends without one.
  std::optional<std::string_view> next() {
    const size_t end = bytes_.find('\n', pos_);
    // An unfinished last line is not consumed, so atEnd stays false and a file cut short is not
    // taken for a whole one.
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return line;
  }
  // The value of a line "FIELD VALUE" when the next line is one; the line stays otherwise.
  std::optional<std::string_view> field(std::string_view name) {
    // Remembered so that a line of another field can be put back; that is how the loops over
    // "commander" and "member" end without losing the line after them.
    const size_t saved = pos_;
    const auto line = next();
    // The blank is part of the match, so "boards X" is no "board" line. The size test comes first
    // to keep the index in range. The value may be empty, which the caller's own check has to
    // catch.
    if (line && line->size() > name.size() && line->substr(0, name.size()) == name &&
        (*line)[name.size()] == ' ') {
      return line->substr(name.size() + 1);
    }
    pos_ = saved;
    return std::nullopt;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Splits at the first blank only, so what follows keeps its blanks; a text without one is all
// word, with an empty rest.
std::pair<std::string_view, std::string_view> splitWord(std::string_view text) {
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return {text, {}};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

// The number is padded to at least six digits and longer ones are not cut by the format: 21:1/101
// with number 7 and ".klp" gives krm_21_1_101_000007.klp.
std::string numbered(const char* prefix, const FtnAddress& a, long long number,
                     const char* suffix) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06lld", number);
  return std::string(prefix) + std::to_string(a.zone) + "_" + std::to_string(a.net) + "_" +
         std::to_string(a.node) + "_" + digits + suffix;
}

// The signature line, which must be the last.
std::string signatureAt(Lines& lines, std::string_view bytes, Decoded& d) {
  // Taken before the signature line is read, since signedPart must end just where that line
  // begins.
  const size_t start = lines.position();
  // kSignatureField ends in a blank for writing, but field() tests for the blank itself, so it is
  // taken off here.
  const auto value = lines.field(kSignatureField.substr(0, kSignatureField.size() - 1));
  // Whatever line stopped the caller's loop arrives here, so an unknown field, one out of order or
  // a missing signature all end in this message.
  if (!value) return "damaged: an unknown or misplaced line";
  if (!lines.atEnd()) return "damaged: bytes after the signature";
  const auto sig = fromBase64(*value);
  // The size must be checked before the copy, which fills the signature in d from however many
  // bytes sig has.
  if (!sig || sig->size() != kSignatureBytes) return "damaged: the signature is not one";
  std::copy(sig->begin(), sig->end(), d.signature.begin());
  d.signedPart = bytes.substr(0, start);
  return {};
}

// Returns the problem, or an empty string for success. Fields are stored as they are read, so
// after a failure d.packet may be half filled and is not to be used.
std::string decodePacket(std::string_view bytes, Decoded& d) {
  Lines lines(bytes);
  // An empty optional also differs from the magic, so a file without any full line is refused here
  // too.
  if (lines.next() != kPacketMagic) return "not a standings packet (wrong first line)";
  StandingsPacket& p = d.packet;
  const auto league = lines.field("league");
  if (!league || !validName(*league)) return "damaged: no valid league line";
  p.league = std::string(*league);
  const auto board = lines.field("board");
  if (!board || !validName(*board)) return "damaged: no valid board line";
  p.board = std::string(*board);
  const auto address = lines.field("address");
  const auto a = address ? parseAddress(*address) : std::nullopt;
  if (!a) return "damaged: no valid address line";
  p.address = *a;
  const auto number = lines.field("number");
  const auto n = number ? parseCount(*number, 1, kNumberMax) : std::nullopt;
  if (!n) return "damaged: no valid number line";
  p.number = *n;
  const auto date = lines.field("date");
  if (!date || !validDate(*date)) return "damaged: no valid date line";
  p.date = std::string(*date);
  while (const auto c = lines.field("commander")) {
    // "3 -50 human Red Fox" splits into slot 3, score -50, kind human and the name "Red Fox",
    // blanks included. A missing word leaves the later ones empty, and the checks below refuse
    // that.
    const auto [slotWord, rest1] = splitWord(*c);
    const auto [scoreWord, rest2] = splitWord(rest1);
    const auto [kindWord, name] = splitWord(rest2);
    const auto slot = parseCount(slotWord, 1, kSlotCount);
    const auto score = parseScore(scoreWord);
    if (!slot || !score || (kindWord != "human" && kindWord != "computer") || name.empty() ||
        name.size() > kCommanderNameMax || !printable(name)) {
      return "damaged: a commander line is not one";
    }
    // Slots must strictly rise, which also rules out a slot given twice and so holds the list to
    // kSlotCount commanders at most.
    if (!p.commanders.empty() && p.commanders.back().slot >= *slot) {
      return "damaged: the commanders are not in slot order";
    }
    p.commanders.push_back(
        {static_cast<int>(*slot), *score, kindWord == "computer", std::string(name)});
  }
  return signatureAt(lines, bytes, d);
}

// Works as decodePacket does, with the hub's address in place of the board's and one line for each
// member.
std::string decodeMemberList(std::string_view bytes, Decoded& d) {
  Lines lines(bytes);
  if (lines.next() != kMemberListMagic) return "not a member list (wrong first line)";
  MemberList& list = d.list;
  const auto league = lines.field("league");
  if (!league || !validName(*league)) return "damaged: no valid league line";
  list.league = std::string(*league);
  const auto hub = lines.field("hub");
  const auto h = hub ? parseAddress(*hub) : std::nullopt;
  if (!h) return "damaged: no valid hub line";
  list.hub = *h;
  const auto number = lines.field("number");
  const auto n = number ? parseCount(*number, 1, kNumberMax) : std::nullopt;
  if (!n) return "damaged: no valid number line";
  list.number = *n;
  while (const auto m = lines.field("member")) {
    const auto [addressWord, rest] = splitWord(*m);
    const auto [keyWord, name] = splitWord(rest);
    const auto a = parseAddress(addressWord);
    const auto k = parsePublicKey(keyWord);
    // The name is optional, so an empty one passes, but one that is there must be valid. The count
    // is checked before adding, so list.members stops at kMaxMembers.
    if (!a || !k || (!name.empty() && !validName(name)) || list.members.size() >= kMaxMembers) {
      return "damaged: a member line is not one";
    }
    // Strictly rising addresses mean that no board can appear twice with two keys.
    if (!list.members.empty() && !(list.members.back().address < *a)) {
      return "damaged: the members are not in address order";
    }
    list.members.push_back({*a, *k, std::string(name)});
  }
  return signatureAt(lines, bytes, d);
}

}  // namespace

std::string packetName(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, kCommanderNameMax)) out += (c >= ' ' && c <= '~') ? c : '?';
  if (out.empty()) out = "?";
  return out;
}

// Only the commanders' names are made to fit. League, board, date and number go in as given, and
// the commanders in the order given, so the caller supplies values that decodePacket accepts, in
// slot order.
std::string encodePacket(const StandingsPacket& p, const SecretKey& key) {
  std::string body = std::string(kPacketMagic) + "\n";
  body += "league " + p.league + "\n";
  body += "board " + p.board + "\n";
  body += "address " + formatAddress(p.address) + "\n";
  body += "number " + std::to_string(p.number) + "\n";
  body += "date " + p.date + "\n";
  for (const CommanderLine& c : p.commanders) {
    body += "commander " + std::to_string(c.slot) + " " + std::to_string(c.score) + " " +
            (c.computer ? "computer " : "human ") + packetName(c.name) + "\n";
  }
  return signedFile(std::move(body), key);
}

// Members are written in the order given and have to be in address order already, or
// decodeMemberList refuses the file.
std::string encodeMemberList(const MemberList& list, const SecretKey& key) {
  std::string body = std::string(kMemberListMagic) + "\n";
  body += "league " + list.league + "\n";
  body += "hub " + formatAddress(list.hub) + "\n";
  body += "number " + std::to_string(list.number) + "\n";
  for (const Member& m : list.members) {
    body += "member " + formatAddress(m.address) + " " + toBase64(m.key.data(), m.key.size());
    // The blank is written only with a name, so a member without one ends after its key.
    if (!m.name.empty()) body += " " + m.name;
    body += "\n";
  }
  return signedFile(std::move(body), key);
}

// The size is checked before anything is parsed. kind chooses both limit and decoder, so a file of
// the other kind fails on its first line. An empty error means well formed, not verified.
Decoded decodeFile(std::string_view bytes, FileKind kind) {
  Decoded d;
  const size_t limit = kind == FileKind::kPacket ? kPacketMaxBytes : kMemberListMaxBytes;
  if (bytes.size() > limit) {
    d.error = "oversized: more than " + std::to_string(limit) + " bytes";
  } else {
    d.error = kind == FileKind::kPacket ? decodePacket(bytes, d) : decodeMemberList(bytes, d);
  }
  return d;
}

std::string packetFileName(const FtnAddress& from, long long number) {
  return numbered("krm_", from, number, ".klp");
}

std::string memberListFileName(const FtnAddress& hub, long long number) {
  return numbered("krm_", hub, number, ".klm");
}

std::optional<ParsedFileName> parseFileName(std::string_view name) {
  ParsedFileName parsed;
  std::string_view base = name;
  // binkd's ".N" after the name.
  const size_t lastDot = name.rfind('.');
  // Cuts a last part made up of digits alone: "krm_21_1_101_000007.klp.3" loses ".3", while a name
  // ending in ".klp" stays whole.
  if (lastDot != std::string_view::npos && lastDot + 1 < name.size() &&
      name.substr(lastDot + 1).find_first_not_of("0123456789") == std::string_view::npos) {
    base = name.substr(0, lastDot);
  }
  if (base.size() < 4 || base.substr(0, 4) != "krm_") return std::nullopt;
  const std::string_view suffix = base.size() >= 4 ? base.substr(base.size() - 4) : "";
  if (suffix == ".klp") {
    parsed.kind = FileKind::kPacket;
  } else if (suffix == ".klm") {
    parsed.kind = FileKind::kMemberList;
  } else {
    return std::nullopt;
  }
  // The size is at least 8 here: prefix and suffix cannot overlap, as "krm_" has no dot for the
  // suffix to start on. The subtraction therefore cannot wrap.
  std::string_view rest = base.substr(4, base.size() - 8);
  long long parts[4];
  for (int i = 0; i < 4; ++i) {
    // The first three parts end at a "_", the fourth takes all that is left, so a surplus "_"
    // lands among its digits and is refused.
    const size_t end = i < 3 ? rest.find('_') : rest.size();
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view digits = rest.substr(0, end);
    // Leading zeros are allowed, unlike in parseCount, because the number is padded. Ten digits
    // fit a long long, so from_chars cannot fail below.
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    long long value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    parts[i] = value;
    rest = i < 3 ? rest.substr(end + 1) : std::string_view{};
  }
  // Has to come before the casts, as ten digits can exceed an int. Net and node need no lower
  // bound, since a sign never passes the digit check.
  if (parts[0] < 1 || parts[0] > 32767 || parts[1] > 32767 || parts[2] > 32767 || parts[3] < 1 ||
      parts[3] > kNumberMax) {
    return std::nullopt;
  }
  parsed.from = {static_cast<int>(parts[0]), static_cast<int>(parts[1]),
                 static_cast<int>(parts[2])};
  parsed.number = parts[3];
  // The name without binkd's ending, as the sender gave it.
  parsed.original = std::string(base);
  return parsed;
}

}  // namespace krm::league
