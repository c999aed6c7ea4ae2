// The process-wide shutting-down flag: false from the start of start-up,
// true from the moment shutdown stops handing out objects. While it is set
// the component manager refuses to create instances or hand out services.
#pragma once

namespace kelcore {

void SetShuttingDown(bool shuttingDown);
bool IsShuttingDown();

}  // namespace kelcore
