/*
 * Sends engine notices to a handler the program sets, or to standard error when none is set.
 */
#include "jet/Notice.h"

#include <cstdio>
#include <mutex>

namespace jet {

namespace {
std::mutex g_mutex;
std::function<void(const std::string&)> g_handler;
}  // namespace

void setNoticeHandler(std::function<void(const std::string&)> handler)
{
    std::lock_guard<std::mutex> hold(g_mutex);
    g_handler = std::move(handler);
}

void notice(const std::string& text)
{
    // The handler is copied under the mutex and called outside it, so a handler that calls notice
    // or setNoticeHandler does not deadlock.
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        handler = g_handler;
    }
    if (handler)
        handler(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace jet
