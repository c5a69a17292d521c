// How the worker tells whoever runs it how far its start-up got. The worker declares
// it; the service host implements it, and a run without a service manager reports nothing.
#pragma once

#include <cstdint>

class WorkerStatus {
public:
    virtual ~WorkerStatus() = default;
    // Each false, with the failed report's code in *error (error may be null), when
    // the report could not be sent.
    virtual bool StartPending(uint32_t* error) = 0;
    virtual bool Running(uint32_t* error) = 0;
};

// A status that reports nothing: a run without a service manager.
WorkerStatus& NoWorkerStatus();
