// The thread a test-side bus service runs on.
#include "tests/desktop/service_thread.h"

#include <condition_variable>
#include <mutex>

// Keeps one thread running a private GLib main loop and hands closures to it from outside. Start
// makes the context and the loop before the thread, so RunOn can queue work as soon as Start
// returns. RunOn blocks its caller until the work is done, and Stop joins the thread before it
// lets the context go.
void ServiceThread::Start()
{
    context = g_main_context_new();
    loop = g_main_loop_new(context, FALSE);
    thread = std::thread(&ServiceThread::Run, this);
}

void ServiceThread::Run()
{
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
}

void ServiceThread::RunOn(const std::function<void()>& work)
{
    struct Job {
        const std::function<void()>* work;
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    } job;
    job.work = &work;
    g_main_context_invoke(
        context,
        [](gpointer data) -> gboolean {
            auto* j = static_cast<Job*>(data);
            (*j->work)();
            // The job lives on the waiter's stack, so the notify happens under the lock: the
            // waiter cannot leave wait() and destroy it sooner.
            std::lock_guard<std::mutex> guard(j->lock);
            j->finished = true;
            j->done.notify_all();
            return G_SOURCE_REMOVE;
        },
        &job);
    std::unique_lock<std::mutex> guard(job.lock);
    job.done.wait(guard, [&] { return job.finished; });
}

void ServiceThread::Stop()
{
    // Not joinable before Start or after an earlier Stop, so a repeated call ends here.
    if (!thread.joinable())
        return;
    g_main_loop_quit(loop);
    thread.join();
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_loop_unref(loop);
    g_main_context_unref(context);
    loop = nullptr;
    context = nullptr;
}

bool OwnServiceName(GDBusConnection* connection, const char* name)
{
    constexpr int CALL_TIMEOUT_MS = 10000;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    // A name that another connection holds gives 3, with no place in a queue.
    return result == 1;   // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
}
