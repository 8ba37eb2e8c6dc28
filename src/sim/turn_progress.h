// How the daily turn tells its progress to whoever runs it; the rules themselves show nothing.
#pragma once

#include <functional>

namespace krm {

// The marks of one turn, in order: firstLeg, ten steps (one per slot), strikes, ten steps
// (one per four strike slots), secondLeg, ten steps (one per slot), done.
enum class TurnMark { firstLeg, strikes, secondLeg, step, done };

using TurnProgress = std::function<void(TurnMark)>;

}  // namespace krm
