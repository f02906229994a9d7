/*
 * Raises SIGTERM, SIGINT and SIGHUP in turn while a QuitSignals is alive, expecting its callback
 * to wait until messages are pumped and the previous signal handler to be back once the object is
 * gone.
 */
#include "app/QuitSignals.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
TEST (QuitSignals, TermInterruptAndHangUpReachTheMessageThreadAndTheOldHandlersReturn)
{
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (signalNumber);
        struct sigaction before {};
        sigaction (signalNumber, nullptr, &before);
        int requests = 0;
        {
            // The inner scope destroys this object before the handler is read again below.
            tv::QuitSignals signals ([&] { ++requests; });
            std::raise (signalNumber);
            EXPECT_EQ (requests, 0) << "the handler itself does nothing but note the request";
            EXPECT_TRUE (testcat::pumpUntil ([&] { return requests == 1; }));
        }
        struct sigaction after {};
        sigaction (signalNumber, nullptr, &after);
        EXPECT_EQ (after.sa_handler, before.sa_handler);
    }
}
} // namespace
