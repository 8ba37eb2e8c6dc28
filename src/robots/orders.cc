#include "robots/orders.h"

#include <algorithm>
#include <functional>

#include "commands/context.h"
#include "commands/damage_control.h"
#include "commands/gunnery.h"
#include "commands/messages.h"
#include "commands/navigation.h"
#include "commands/ordnance.h"
#include "door/terminal.h"

namespace krm {

namespace {

// The keys of one order; output goes nowhere. Once the keys are used up the link reads as
// lost, so a command that asks for more than the order holds ends as for a caller who hung up.
class KeyFeed final : public Terminal {
 public:
  explicit KeyFeed(std::string keys) : keys_(std::move(keys)) {}
  bool send(std::string_view) override { return true; }
  int readByte() override {
    return pos_ < keys_.size() ? static_cast<unsigned char>(keys_[pos_++]) : -1;
  }
  int readByteWithin(double) override { return readByte(); }
  bool byteWaiting() override { return pos_ < keys_.size(); }
  bool linkLost() const override { return pos_ >= keys_.size(); }
  bool allTaken() const { return pos_ == keys_.size(); }

 private:
  std::string keys_;
  size_t pos_ = 0;
};

// A clock for the door that reads the world's clock.
class WorldClock final : public Clock {
 public:
  explicit WorldClock(const Clock& c) : c_(c) {}
  TimeOfDay now() const override { return c_.now(); }

 private:
  const Clock& c_;
};

// Types keys into one command; true when the command took every key and the visit did not
// end (the order was whole and inside the command's limits).
bool typeInto(World& world, const std::string& keys, const std::function<void(Context&)>& command) {
  KeyFeed feed(keys);
  WorldClock clock(world.clock);
  Door door(feed, clock);
  door.idleLimitSeconds = 0;
  door.session.callerName = world.myName();
  door.session.callerAccount = world.me().accountId;
  Context ctx(door, world.state, world.settings, world.rng, {});
  command(ctx);
  return feed.allTaken() && !door.session.sessionOver;
}

std::string number(int n) {
  return std::to_string(n) + "\r";
}

}  // namespace

std::string applyOrders(World& world, const Orders& o) {
  PlayerRecord& me = world.me();
  if (o.turret) {
    const std::string keys = number(o.turret->rotation) + number(o.turret->elevation);
    if (!typeInto(world, keys, alterTurret) || me.turretRotation != o.turret->rotation ||
        me.turretElevation != o.turret->elevation) {
      return "turret";
    }
  }
  for (int k = 0; k < o.shells; ++k) {
    const uint8_t before = me.shotsToday;
    if (!typeInto(world, "Y", fireMainGun) || me.shotsToday == before) return "shell";
  }
  if (o.mine) {
    const uint8_t before = me.mines;
    if (!typeInto(world, "Y", mineArea) || me.mines == before) return "mines";
  }
  if (o.missile) {
    const std::string keys = number(o.missile->x) + number(o.missile->y) + "Y";
    if (!typeInto(world, keys, launchBaseMissile) || me.abmLaunchedToday == 0) return "missile";
  }
  if (o.destruct) {
    if (!typeInto(world, "DESTRUCT\r", destructSequence)) return "destruct";
  }
  if (o.course) {
    const std::string keys = number(o.course->heading) + number(o.course->speed);
    if (!typeInto(world, keys, changeCourseSpeed) || me.targetSpeed != o.course->speed) {
      return "course";
    }
  }
  long long raises = 0;
  for (const RepairKeys& run : o.repairs) raises += std::max(run.count, 0);
  if (raises > 0) {
    std::vector<RepairKeys> keys = o.repairs;
    if (raises < repairCapacity(world, me)) keys.push_back({'Q', 1});
    if (!typeRepairKeys(world, me, keys) || me.repairsToday == 0) return "repairs";
  }
  if (o.message) {
    const std::string keys = o.message->to + "\r" + o.message->text + "\r";
    if (!typeInto(world, keys, sendMessage)) return "message";
  }
  return "";
}

}  // namespace krm
