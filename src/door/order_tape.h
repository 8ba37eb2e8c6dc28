// The tape of one order's dialogue with the caller, and the order typed again from it.
//
// While an order runs without the game lock, a TapeRecorder stands between the door and the
// caller's link and clock and keeps what the order took and gave: every byte of the caller's
// keys, every answer to "is a key waiting?", every reading of the clock (the generator is
// reseeded from it) and every byte written. What the door does on its own account while it
// waits for a key (its idle and time notices, its clock readings there) is left out, as
// Door::aside marks it. A TapePlayer then plays the keys and the clock back into the same
// command on another world, with the output kept for comparison only; faithful() tells whether
// the command took exactly the recorded keys, answers and readings and wrote exactly what the
// caller was shown.
#pragma once

#include <string>
#include <vector>

#include "base/clock.h"
#include "door/session.h"
#include "door/terminal.h"

namespace krm {

struct OrderTape {
  std::string keys;              // the caller's bytes, as the order read them
  std::string waiting;           // '1' or '0' for every "is a key waiting?" the order asked
  std::vector<TimeOfDay> times;  // the clock as the order read it
  std::string shown;             // what the order wrote to the caller
  TimeOfDay start;               // the clock when the order began; a replay's key waits read it
  bool linkEnded = false;        // the session was over by the order's end: after the keys the link
                                 // reads as gone
};

// Forwards to the caller's link and clock and records onto the tape. attach() names the door
// that uses it, whose aside marks what is not recorded.
class TapeRecorder final : public Terminal, public Clock {
 public:
  TapeRecorder(Terminal& link, const Clock& clock, OrderTape& tape);
  void attach(const Door& door) { door_ = &door; }

  bool send(std::string_view bytes) override;
  int readByte() override;
  int readByteWithin(double seconds) override;
  bool byteWaiting() override;
  bool flush() override { return link_.flush(); }
  bool linkLost() const override { return link_.linkLost(); }
  TimeOfDay now() const override;

 private:
  bool recording() const { return door_ == nullptr || door_->aside == 0; }
  int keep(int byte);

  Terminal& link_;
  const Clock& clock_;
  OrderTape& tape_;
  const Door* door_ = nullptr;
};

// Plays a tape back: its keys, answers and clock; the output is compared, never sent.
class TapePlayer final : public Terminal, public Clock {
 public:
  explicit TapePlayer(const OrderTape& tape) : tape_(tape), last_(tape.start) {}
  void attach(const Door& door) { door_ = &door; }

  bool send(std::string_view bytes) override;
  int readByte() override;
  int readByteWithin(double) override { return readByte(); }
  bool byteWaiting() override;
  bool linkLost() const override;
  TimeOfDay now() const override;

  // True when the command took every key, answer and reading of the tape and no more, and
  // wrote exactly what the tape shows.
  bool faithful() const;

 private:
  bool playing() const { return door_ == nullptr || door_->aside == 0; }

  const OrderTape& tape_;
  const Door* door_ = nullptr;
  size_t key_ = 0;
  size_t answer_ = 0;
  mutable size_t time_ = 0;
  mutable TimeOfDay last_;
  mutable bool strayed_ = false;  // asked for more than the tape holds
  std::string shown_;
};

}  // namespace krm
