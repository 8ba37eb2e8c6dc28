/*
 * Parses and renders the accounts file, checks names and passwords, and keeps the failure count
 * and lock of an account. The line reader splits text into records and passes their fields to a
 * callback; it stops at the first refusal, and the account parser then drops what it had gathered.
 * Names keep the case they were typed in, while comparison and hashing fold ASCII letters, so
 * lookup and the check for duplicates agree. The functions work on values the caller holds and
 * touch no file.
 */
#include "login/accounts.h"

#include <algorithm>
#include <bit>
#include <set>

#include "base/whole_number.h"

namespace krm::login {

namespace {

// Folds A to Z without asking the locale and leaves other bytes as they are, so the same two names
// match on every host.
char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool nameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace

// Empty fields are kept: a line with two tabs in a row has an empty field between them, and an
// empty line gives one empty field. The views point into line and are good only while its bytes
// live.
void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return;
    start = tab + 1;
  }
}

std::string readRecordLines(std::string_view bytes, std::string_view header,
                            const RecordTaker& take) {
  auto at = [](size_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
  };
  if (!bytes.empty() && bytes.back() != '\n') {
    return at(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1,
              "the last line has no line end");
  }
  if (bytes.empty()) return at(1, "is missing (the file is empty)");
  std::vector<std::string_view> fields;
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\n', start);
    const std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != header) return at(1, "is not the header \"" + std::string(header) + "\"");
      continue;
    }
    splitFields(line, fields);
    if (std::string refused = take(fields); !refused.empty()) return at(lineNumber, refused);
  }
  return "";
}

// Decimal digits only, within [low, high].
std::optional<long long> fieldNumber(std::string_view text, long long low, long long high) {
  // Twelve digits are room enough for the largest bound used here, 99999999999 with its eleven,
  // and keep the value well inside long long.
  if (text.empty() || text.size() > 12) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const std::optional<long long> n = parseWholeNumber(text, NumberForm::kDecimal);
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

namespace {

// The names of a file being read, each looked up once in an open-addressed table of views
// into the file's bytes, so that reading takes time linear in the file's size.
class NameTable {
 public:
  // The size is a power of two so that a mask can stand in for a modulo, and at least twice the
  // number of names: 3 names give 8 slots. With no more insertions than announced, a free slot
  // always remains and the probing ends.
  explicit NameTable(size_t names) : slots_(std::bit_ceil(2 * names + 2)) {}
  // False when a name that is the same (without regard to case) is there already.
  bool insert(std::string_view name) {
    size_t hash = 14695981039346656037ull;  // FNV-1a over the folded name
    for (char c : name)
      hash = (hash ^ static_cast<unsigned char>(lowerAscii(c))) * 1099511628211ull;
    // Starts at the slot the hash picks and steps on, wrapping at the end, until it meets a free
    // slot or the same name. Folding before hashing gives "Wire" and "wire" the same start,
    // without which the duplicate could be missed.
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].empty()) {
        slots_[i] = name;
        return true;
      }
      if (sameName(slots_[i], name)) return false;
    }
  }

 private:
  std::vector<std::string_view> slots_;  // an empty view is a free slot (names are never empty)
};

// Judges the form alone, not whether the hash can be verified. The character test also keeps tabs
// and control bytes out of the field.
bool validHash(std::string_view hash) {
  // libsodium's string form is printable ASCII without blanks, shorter than 128 bytes.
  if (!hash.starts_with("$argon2id$") || hash.size() >= 128) return false;
  for (char c : hash) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace

std::string trimmedName(std::string_view typed) {
  const size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const size_t last = typed.find_last_not_of(' ');
  return std::string(typed.substr(first, last - first + 1));
}

std::string nameProblem(std::string_view name) {
  if (name.empty()) return "A name is needed.";
  if (name.size() > kMostNameLength) {
    return "A name has " + std::to_string(kMostNameLength) + " characters at most.";
  }
  // Counting starts at one because each accepted blank begins a further word: "a b c" ends at 3,
  // "a b c d" at 4 and is refused.
  int words = 1;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == ' ') {
      // The test for the last position stands before the look at name[i + 1], which would
      // otherwise read past the end.
      if (i == 0 || i + 1 == name.size() || name[i + 1] == ' ') {
        return "Words of a name are parted by one blank.";
      }
      ++words;
    } else if (!nameCharacter(c)) {
      return "A name has letters, digits, '-' and '_' only.";
    }
  }
  if (words > 3) return "A name has three words at most.";
  return "";
}

std::string passwordProblem(std::string_view password) {
  if (password.size() < kLeastPasswordLength) {
    return "A password has " + std::to_string(kLeastPasswordLength) + " characters at least.";
  }
  if (password.size() > kMostPasswordLength) {
    return "A password has " + std::to_string(kMostPasswordLength) + " characters at most.";
  }
  for (char c : password) {
    // Bytes of 0x80 and up fail whether char is signed or not: they are either negative and below
    // the blank, or above '~'.
    if (c < ' ' || c > '~') return "A password has printable characters only.";
  }
  return "";
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::string foldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

AccountsParse parseAccounts(std::string_view bytes) {
  AccountsParse result;
  // Each name and number is looked up once, so that the file is read in time linear in its size.
  const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  NameTable names(lines);
  // Indexed by the account number itself, hence one element more than the highest; element 0 stays
  // unused.
  std::vector<bool> numbers(static_cast<size_t>(kHighestAccount) + 1);
  result.accounts.reserve(lines);
  result.error = readRecordLines(
      bytes, kAccountsHeader, [&](const std::vector<std::string_view>& f) -> std::string {
        if (f.size() != 6) return "has " + std::to_string(f.size()) + " fields, not 6";
        Account a;
        a.name = std::string(f[0]);
        if (!nameProblem(a.name).empty()) return "holds no valid name";
        // The table gets the view f[0] and not a.name, because a is moved into the list below
        // while the file's bytes outlive the table.
        if (!names.insert(f[0])) return "repeats the name " + a.name;
        const auto number = fieldNumber(f[1], kLowestAccount, kHighestAccount);
        if (!number) return "holds no account number from 1 to 32767";
        if (numbers[static_cast<size_t>(*number)]) {
          return "repeats the account number " + std::to_string(*number);
        }
        numbers[static_cast<size_t>(*number)] = true;
        a.number = *number;
        if (f[2] == "locked") {
          a.lockedBySysop = true;
        } else if (f[2] != "open") {
          return "holds a state other than open or locked";
        }
        const auto failures = fieldNumber(f[3], 0, kMostFailures);
        if (!failures) return "holds no count of failures";
        a.failures = static_cast<int>(*failures);
        const auto until = fieldNumber(f[4], 0, 99999999999LL);
        if (!until) return "holds no lock time";
        a.lockedUntil = *until;
        if (!validHash(f[5])) return "holds no Argon2id hash";
        a.hash = std::string(f[5]);
        result.accounts.push_back(std::move(a));
        return "";
      });
  // Accounts read before the bad line are dropped, so a caller that overlooks the error does not
  // get part of a list.
  if (!result.error.empty()) result.accounts.clear();
  return result;
}

// Fields are written as they are, without escaping, in the order the parser expects. A name or
// hash that breaks the parser's rules would make the whole file unreadable at the next read.
std::string renderAccounts(const std::vector<Account>& accounts) {
  std::string out = std::string(kAccountsHeader) + "\n";
  for (const Account& a : accounts) {
    out += a.name + '\t' + std::to_string(a.number) + '\t' + (a.lockedBySysop ? "locked" : "open") +
           '\t' + std::to_string(a.failures) + '\t' + std::to_string(a.lockedUntil) + '\t' +
           a.hash + '\n';
  }
  return out;
}

// Returns a pointer into the vector, which is stale once accounts are added to or removed from it.
const Account* findAccount(const std::vector<Account>& accounts, std::string_view name) {
  for (const Account& a : accounts) {
    if (sameName(a.name, name)) return &a;
  }
  return nullptr;
}

Account* findAccount(std::vector<Account>& accounts, std::string_view name) {
  // Casting the const away is sound because the vector came in as non-const.
  return const_cast<Account*>(
      findAccount(static_cast<const std::vector<Account>&>(accounts), name));
}

std::optional<long long> freeAccountNumber(const std::vector<Account>& accounts, long long low,
                                           long long high) {
  // With 20000, 20001 and 20003 held and a low of 20000, the answer is 20002. Gaps are filled
  // first, so the number of a removed account can be given out again.
  std::set<long long> used;
  for (const Account& a : accounts) used.insert(a.number);
  for (long long n = low; n <= high; ++n) {
    if (!used.contains(n)) return n;
  }
  return std::nullopt;
}

bool loginBarred(const Account& a, long long now) {
  // The lock ends at lockedUntil itself: a name locked until 1900 may log in at 1900.
  return a.lockedBySysop || now < a.lockedUntil;
}

bool countFailure(Account& a, long long now) {
  if (a.failures < kMostFailures) ++a.failures;
  // The count is not reset by a lock, so the fifth failure in a row locks and then the tenth. A
  // fifth failure at time 1000 locks until 1900.
  if (a.failures % kFailuresBeforeLock != 0) return false;
  a.lockedUntil = now + kLockSeconds;
  return true;
}

// Lifts a timed lock as well, but leaves lockedBySysop alone.
void countSuccess(Account& a) {
  a.failures = 0;
  a.lockedUntil = 0;
}

}  // namespace krm::login
