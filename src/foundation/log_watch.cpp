#include "foundation/log_watch.h"

namespace {

class NoWatch : public LogWatch {
public:
    void LogFailed(const char*, const char*) override {}
    void LogStuck(const char*, const char*, const char*, long) override {}
    void LogRotated() override {}
};

NoWatch g_noWatch;

}  // namespace

LogWatch& NoLogWatch() {
    return g_noWatch;
}
