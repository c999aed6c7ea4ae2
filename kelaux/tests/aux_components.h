// The twelve components of kelaux in table order, for tests that create
// each of them by class ID or contract ID.
#pragma once

#include "kelaux/component_ids.h"

struct AuxComponent {
  const char* m_description;
  qvID m_cid;
  const char* m_contractId;
};

inline const AuxComponent kAuxComponents[12] = {
    {"Path", KEL_PATH_CID, KEL_PATH_CONTRACTID},
    {"PathService", KEL_PATH_SERVICE_CID, KEL_PATH_SERVICE_CONTRACTID},
    {"SharedInputStream", KEL_SHARED_INPUT_STREAM_CID, KEL_SHARED_INPUT_STREAM_CONTRACTID},
    {"Status", KEL_STATUS_CID, KEL_STATUS_CONTRACTID},
    {"MultiStatus", KEL_MULTI_STATUS_CID, KEL_MULTI_STATUS_CONTRACTID},
    {"OKStatus", KEL_OK_STATUS_CID, KEL_OK_STATUS_CONTRACTID},
    {"CancelStatus", KEL_CANCEL_STATUS_CID, KEL_CANCEL_STATUS_CONTRACTID},
    {"ErrorStatus", KEL_ERROR_STATUS_CID, KEL_ERROR_STATUS_CONTRACTID},
    {"NullProgressMonitor", KEL_NULL_PROGRESS_MONITOR_CID, KEL_NULL_PROGRESS_MONITOR_CONTRACTID},
    {"SubProgressMonitor", KEL_SUB_PROGRESS_MONITOR_CID, KEL_SUB_PROGRESS_MONITOR_CONTRACTID},
    {"ThreadPool", KEL_THREAD_POOL_CID, KEL_THREAD_POOL_CONTRACTID},
    {"Version", KEL_VERSION_CID, KEL_VERSION_CONTRACTID},
};

// The one class that can be aggregated (row 2).
inline bool AuxComponentAggregates(int row) { return row == 2; }
