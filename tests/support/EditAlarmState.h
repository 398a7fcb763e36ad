#pragma once

#include "monitor/AlarmRules.h"

// Changes where an alarm stands, as a restart that resumes an episode does.
template <typename Edit>
void editAlarmState(AlarmRules& rules, Edit edit) {
  AlarmState state = rules.state();
  edit(state);
  rules.restore(state);
}
