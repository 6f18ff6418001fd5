// The thread a test-side bus service runs on, with a main context of its own: the service's
// connections, objects and subscriptions are made there, and their callbacks run there.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <thread>

class ServiceThread {
public:
    ServiceThread() = default;
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;
    ~ServiceThread() { Stop(); }

    void Start();
    bool Running() const { return thread.joinable(); }
    // Runs `work` on the thread and waits until it is done.
    void RunOn(const std::function<void()>& work);
    // Ends the thread; what is still queued (replies for connections closed on the thread) is
    // dropped with the context. Safe to call twice.
    void Stop();

private:
    void Run();

    std::thread thread;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
};

// Asks the bus for `name` for `connection` without queueing: true when it owns it now.
bool OwnServiceName(GDBusConnection* connection, const char* name);
