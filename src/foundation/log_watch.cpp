#include "foundation/log_watch.h"

namespace {

class NoWatch : public LogWatch {
public:
    void LogFailed(const char*, const char*) override {}
    void LogStuck(const char*, const char*, const char*, long) override {}
    void LogRotated() override {}
};

NoWatch g_noWatch;
LogWatch* g_replacement = nullptr;

}  // namespace

LogWatch& CurrentLogWatch() {
    return g_replacement ? *g_replacement : g_noWatch;
}

LogWatch* SetLogWatch(LogWatch* replacement) {
    LogWatch* previous = g_replacement;
    g_replacement = replacement;
    return previous;
}
