#pragma once

#include "common/CatalogueOptions.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class ServerWriteQueue;

// The catalogue server's background writer: on a thread and a connection of
// its own, so that a server that does not answer never holds the window. It
// reaches the server (bringing its schema up to date first), writes what
// waits in the queue in order, and then lets the window's connection use the
// server again; while the server is away it tries again every retry
// interval. Each row is written with the key on workstation and path, so a
// row whose first write was not acknowledged is not written twice.
class ServerWriter
{
public:
    ServerWriter(CatalogueOptions options, ServerWriteQueue &queue, std::chrono::milliseconds retryInterval);
    // Stops the thread; a connect or statement under way ends first (within
    // the connect timeout).
    ~ServerWriter();
    ServerWriter(const ServerWriter &) = delete;
    ServerWriter &operator=(const ServerWriter &) = delete;

    // There is work: a row was queued, or the window lost the server.
    void wake();

private:
    void run();

    CatalogueOptions options_;
    ServerWriteQueue &queue_;
    std::chrono::milliseconds retryInterval_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
