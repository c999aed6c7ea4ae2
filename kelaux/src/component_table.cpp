#include "component_table.h"

#include "kelaux/component_ids.h"
#include "progress_monitors.h"
#include "status.h"
#include "version.h"

// Rows 0-2 (Path, PathService, SharedInputStream) and 10 (ThreadPool) take
// their places here with their classes.
const ComponentRow kComponentRows[] = {
    {"Status", KEL_STATUS_CID, KEL_STATUS_CONTRACTID, StatusConstructor},
    {"MultiStatus", KEL_MULTI_STATUS_CID, KEL_MULTI_STATUS_CONTRACTID, MultiStatusConstructor},
    {"OKStatus", KEL_OK_STATUS_CID, KEL_OK_STATUS_CONTRACTID, StatusConstructor},
    {"CancelStatus", KEL_CANCEL_STATUS_CID, KEL_CANCEL_STATUS_CONTRACTID, CancelStatusConstructor},
    {"ErrorStatus", KEL_ERROR_STATUS_CID, KEL_ERROR_STATUS_CONTRACTID, ErrorStatusConstructor},
    {"NullProgressMonitor", KEL_NULL_PROGRESS_MONITOR_CID, KEL_NULL_PROGRESS_MONITOR_CONTRACTID,
     NullProgressMonitorConstructor},
    {"SubProgressMonitor", KEL_SUB_PROGRESS_MONITOR_CID, KEL_SUB_PROGRESS_MONITOR_CONTRACTID,
     SubProgressMonitorConstructor},
    {"Version", KEL_VERSION_CID, KEL_VERSION_CONTRACTID, VersionConstructor},
};

const uint32 kComponentRowCount = sizeof(kComponentRows) / sizeof(kComponentRows[0]);
