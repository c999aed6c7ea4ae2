/*
 * Lists the components kelaux offers, each row joining a name, a class ID, a contract ID and the
 * constructor that makes the object. AuxModule turns the rows into the records that the generic
 * module receives.
 */
#include "component_table.h"

#include "kelaux/component_ids.h"
#include "path.h"
#include "path_service.h"
#include "progress_monitors.h"
#include "shared_input_stream.h"
#include "status.h"
#include "thread_pool.h"
#include "version.h"

// Two rows may share a constructor: Status and OKStatus both use StatusConstructor and differ only
// in name and IDs.
const KEL::ComponentRow kComponentRows[] = {
    {"Path", KEL_PATH_CID, KEL_PATH_CONTRACTID, PathConstructor},
    {"PathService", KEL_PATH_SERVICE_CID, KEL_PATH_SERVICE_CONTRACTID, PathServiceConstructor},
    {"SharedInputStream", KEL_SHARED_INPUT_STREAM_CID, KEL_SHARED_INPUT_STREAM_CONTRACTID,
     SharedInputStreamConstructor},
    {"Status", KEL_STATUS_CID, KEL_STATUS_CONTRACTID, StatusConstructor},
    {"MultiStatus", KEL_MULTI_STATUS_CID, KEL_MULTI_STATUS_CONTRACTID, MultiStatusConstructor},
    {"OKStatus", KEL_OK_STATUS_CID, KEL_OK_STATUS_CONTRACTID, StatusConstructor},
    {"CancelStatus", KEL_CANCEL_STATUS_CID, KEL_CANCEL_STATUS_CONTRACTID, CancelStatusConstructor},
    {"ErrorStatus", KEL_ERROR_STATUS_CID, KEL_ERROR_STATUS_CONTRACTID, ErrorStatusConstructor},
    {"NullProgressMonitor", KEL_NULL_PROGRESS_MONITOR_CID, KEL_NULL_PROGRESS_MONITOR_CONTRACTID,
     NullProgressMonitorConstructor},
    {"SubProgressMonitor", KEL_SUB_PROGRESS_MONITOR_CID, KEL_SUB_PROGRESS_MONITOR_CONTRACTID,
     SubProgressMonitorConstructor},
    {"ThreadPool", KEL_THREAD_POOL_CID, KEL_THREAD_POOL_CONTRACTID, ThreadPoolConstructor},
    {"Version", KEL_VERSION_CID, KEL_VERSION_CONTRACTID, VersionConstructor},
};

// Counted here because the header declares the array without a size, so sizeof cannot work in
// other files.
const uint32 kComponentRowCount = sizeof(kComponentRows) / sizeof(kComponentRows[0]);
