/*
 * Records one order's dialogue through a forwarding link and clock, then replays it to a second
 * run. Keys, waiting answers and clock readings are consumed strictly in order by separate
 * cursors, so one extra or skipped request makes faithful() false.
 */
#include "door/order_tape.h"

namespace krm {

TapeRecorder::TapeRecorder(Terminal& link, const Clock& clock, OrderTape& tape)
    : link_(link), clock_(clock), tape_(tape) {
  tape_.start = clock_.now();
}

bool TapeRecorder::send(std::string_view bytes) {
  if (recording()) tape_.shown += bytes;
  return link_.send(bytes);
}

int TapeRecorder::keep(int byte) {
  // Kept even during an aside, since waitForByte reads every key under one; the negative results
  // -1 and kNoByteYet leave no trace.
  if (byte >= 0) tape_.keys += static_cast<char>(byte);
  return byte;
}

int TapeRecorder::readByte() {
  return keep(link_.readByte());
}

int TapeRecorder::readByteWithin(double seconds) {
  return keep(link_.readByteWithin(seconds));
}

bool TapeRecorder::byteWaiting() {
  const bool waiting = link_.byteWaiting();
  tape_.waiting += waiting ? '1' : '0';
  return waiting;
}

TimeOfDay TapeRecorder::now() const {
  const TimeOfDay t = clock_.now();
  if (recording()) tape_.times.push_back(t);
  return t;
}

bool TapePlayer::send(std::string_view bytes) {
  if (playing()) shown_ += bytes;
  return true;
}

int TapePlayer::readByte() {
  if (key_ < tape_.keys.size()) return static_cast<unsigned char>(tape_.keys[key_++]);
  // Running out of keys is a mismatch unless the recorded session had ended.
  if (!tape_.linkEnded) strayed_ = true;
  return -1;
}

bool TapePlayer::byteWaiting() {
  if (answer_ < tape_.waiting.size()) return tape_.waiting[answer_++] == '1';
  strayed_ = true;
  return false;
}

bool TapePlayer::linkLost() const {
  return tape_.linkEnded && key_ >= tape_.keys.size();
}

TimeOfDay TapePlayer::now() const {
  // Readings inside a key wait repeat the last time and consume nothing, so the command's next
  // reading still lines up.
  if (!playing()) return last_;
  if (time_ < tape_.times.size()) {
    last_ = tape_.times[time_++];
  } else {
    strayed_ = true;
  }
  return last_;
}

bool TapePlayer::faithful() const {
  return !strayed_ && key_ == tape_.keys.size() && answer_ == tape_.waiting.size() &&
         time_ == tape_.times.size() && shown_ == tape_.shown;
}

}  // namespace krm
