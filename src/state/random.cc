/*
 * Steps a 32-bit linear congruential generator and scales its state to a range, so equal seeds
 * give equal sequences.
 */
#include "state/random.h"

namespace krm {

int Random::random(int n) {
  if (n <= 0) return 0;
  seed_ = seed_ * 134775813u + 1u;  // wraps modulo 2^32 by unsigned arithmetic
  // Takes the product's high 32 bits: seed_ 0x80000000 with n = 10 gives 5.
  return static_cast<int>((uint64_t{seed_} * static_cast<uint64_t>(n)) >> 32);
}

void reseedFromClock(Random& rng, const Clock& clock) {
  const TimeOfDay t = clock.now();
  auto byte = [](int v) { return static_cast<uint32_t>(v) & 0xFFu; };
  rng.reseed((byte(t.hour) << 24) | (byte(t.minute) << 16) | (byte(t.second) << 8) |
             byte(t.hundredths));
}

}  // namespace krm
