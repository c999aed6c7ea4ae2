/*
 * Keeps one copy of the services for the process, with null pointers until publishing.
 */
#include "app_services.h"

namespace tovemo {
namespace {
AppServices g_services;
}

void PublishAppServices(const AppServices& services) { g_services = services; }

const AppServices& CurrentAppServices() { return g_services; }

}  // namespace tovemo
