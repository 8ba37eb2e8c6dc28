// The program's one random generator: random(n) is uniform over 0..n-1 (0 for n <= 0).
#pragma once

#include <cstdint>

#include "base/clock.h"

namespace krm {

class Random {
 public:
  static constexpr uint32_t kDoorSeed = 0;  // the door starts from the same seed every visit

  explicit Random(uint32_t seed = kDoorSeed) : seed_(seed) {}
  void reseed(uint32_t seed) { seed_ = seed; }
  int random(int n);
  uint32_t seed() const { return seed_; }

 private:
  uint32_t seed_;
};

// Reseeds from the time of day: seed = hour << 24 | minute << 16 | second << 8 | hundredths,
// so that two reseeds within the same hundredth of a second give the same sequence.
void reseedFromClock(Random& rng, const Clock& clock);

}  // namespace krm
