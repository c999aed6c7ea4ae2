// cpp-httplib with the local connection's settings; every part of the
// server includes it through here, so all see the same ones.
#pragma once

// Requests of the views are short: a longer request line gets 414, a
// longer header line 400.
#define CPPHTTPLIB_REQUEST_URI_MAX_LENGTH 1024
#define CPPHTTPLIB_HEADER_MAX_LENGTH 2048

#include <httplib.h>
