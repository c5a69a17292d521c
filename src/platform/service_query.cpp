/*
 * Keeps a replaceable query in one pointer that is not owned; while it is null, the system's query
 * is used.
 */
#include "platform/service_query.h"

namespace {
ServiceQuery* g_query = nullptr;
}

ServiceQuery& CurrentServiceQuery() {
    return g_query ? *g_query : SystemServiceQuery();
}

ServiceQuery* SetServiceQuery(ServiceQuery* replacement) {
    ServiceQuery* previous = g_query ? g_query : &SystemServiceQuery();
    g_query = replacement;
    return previous;
}
