// engine/UrlGuard.h — the URL Guard step at the end of a check pass. Worker thread.
#pragma once
#include "engine/PassContext.h"

// Fetches "GuardURL"; a failed fetch or a status outside 200 to 299 is logged and, with
// "NotifyGuard" set, mailed. Nothing is remembered between passes.
void UrlGuardCheck(CPassContext& context);
