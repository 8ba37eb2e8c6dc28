#include "commands/systems_status.h"

#include <algorithm>
#include <array>

#include "door/format.h"
#include "door/output.h"
#include "sim/geometry.h"

namespace krm {

namespace {

struct StatusLine {
  const char* label;
  uint8_t PlayerRecord::*field;
  Setting maximumSetting;
};

constexpr std::array<StatusLine, 9> kStatusLines = {{
    {"[M]ain Cannon            :  ", &PlayerRecord::sysCannon, Setting::maxCannon},
    {"Mine [D]ropper           :  ", &PlayerRecord::sysMineDropper, Setting::maxMineDropper},
    {"[E]ngine and Drivetrain  :  ", &PlayerRecord::sysEngine, Setting::maxEngine},
    {"[R]adar Systems          :  ", &PlayerRecord::sysRadar, Setting::maxRadar},
    {"[I]ntellegent Tracking   :  ", &PlayerRecord::sysTracking, Setting::maxTracking},
    {"[N]avagation Computer    :  ", &PlayerRecord::sysNavigation, Setting::maxNavigation},
    {"[T]urret Drives          :  ", &PlayerRecord::sysTurret, Setting::maxTurret},
    {"Rocket-boosted Ir [S]can :  ", &PlayerRecord::sysRisc, Setting::maxRisc},
    {"Damage [C]ontrol/Repairs :  ", &PlayerRecord::sysDamageControl, Setting::maxDamageControl},
}};

}  // namespace

std::string systemStatusText(const Context& ctx, int16_t level, int16_t maximum) {
  if (level <= 0) return colourCode(ctx.door, 6) + "DESTROYED!";
  if (level == 1) return colourCode(ctx.door, 2) + "Damaged!";
  const int divisor = std::max<int>(maximum, 1);
  const double percent = static_cast<double>(roundHalfAway(level * 100.0 / divisor));
  return colourCode(ctx.door, 1) + formatNumber(percent) + "% Operational";
}

void showSystemsStatus(Context& ctx) {
  if (!isPlayerSlot(ctx.state.currentPlayer)) return;
  const PlayerRecord& p = ctx.me();
  for (const StatusLine& line : kStatusLines) {
    writeLine(ctx.door,
              std::string(line.label) +
                  systemStatusText(ctx, p.*line.field, ctx.settings[line.maximumSetting]));
  }
  newLine(ctx.door);
}

void systemsStatusCommand(Context& ctx) {
  newLine(ctx.door);
  showSystemsStatus(ctx);
  newLine(ctx.door);
}

}  // namespace krm
