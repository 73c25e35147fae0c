#include "platform/core/SocketProbe.h"
#include "support/HalfBus.h"
#include "support/PrivateBus.h"

#include <gtest/gtest.h>

using namespace velk;

// A bus is live when it lets a client all the way in (its Hello answered) before the deadline: a
// daemon that takes the connection and says nothing, or says its first line (whatever it is, OK
// or not) and then stalls, or begins an answer to the Hello far too large to be one, holds the
// bus library as long. One that refuses, hangs up or talks past any sane line lets nothing wait
// on it.
TEST(SocketProbe, ABusIsJudgedByAClientsWholeStart)
{
    test::PrivateBus daemon;
    ASSERT_FALSE(daemon.address().isEmpty());
    const test::UselessBuses useless;
    const test::HalfBus firstLineOnly;
    const test::HalfBus letsIn(1000);
    const test::HalfBus refuses(0, "REJECTED EXTERNAL\r\n");
    const test::HalfBus garbage(1000, "?@!\r\n");
    const test::HalfBus data(1000, "DATA\r\n");
    const test::HalfBus endlessLine(1000, QByteArray(20000, 'x'));
    const test::HalfBus hugeHello(1000, test::HalfBus::okLine(), test::HalfBus::hugeHelloReply());
    ASSERT_TRUE(useless.ok() && firstLineOnly.ok() && letsIn.ok() && refuses.ok() && garbage.ok() && data.ok() &&
                endlessLine.ok() && hugeHello.ok());
    // Only the silent wait out their deadline: theirs is short, the others' generous.
    constexpr int kShortMs = 500, kGenerousMs = 30000;
    struct Case {
        const char* what;
        QString address;
        SocketAnswer expected;
    };
    for (const Case& c : {
             Case{"a dbus-daemon", daemon.address(), SocketAnswer::answered},
             Case{"the Hello answered", letsIn.address(), SocketAnswer::answered},
             Case{"refused", refuses.address(), SocketAnswer::answered},
             Case{"nothing listening", useless.dead(), SocketAnswer::absent},
             Case{"nothing said", useless.stopped(), SocketAnswer::silent},
             Case{"the first line, then nothing", firstLineOnly.address(), SocketAnswer::silent},
             Case{"garbage, then nothing", garbage.address(), SocketAnswer::silent},
             Case{"DATA, then nothing", data.address(), SocketAnswer::silent},
             Case{"a line past any bus's", endlessLine.address(), SocketAnswer::answered},
             Case{"a Hello answer claiming 64 MB, then nothing", hugeHello.address(), SocketAnswer::silent},
             Case{"nothing listening, then a daemon", useless.dead() + ';' + daemon.address(), SocketAnswer::answered},
             Case{"nothing listening, then the first line only", useless.dead() + ';' + firstLineOnly.address(),
                  SocketAnswer::silent},
         }) {
        SCOPED_TRACE(c.what);
        QString silentAt;
        const SocketAnswer answer =
            askBusAddress(c.address.toLocal8Bit(),
                          QDeadlineTimer(c.expected == SocketAnswer::silent ? kShortMs : kGenerousMs), &silentAt);
        EXPECT_EQ(answer, c.expected);
        if (c.expected == SocketAnswer::silent) {
            EXPECT_TRUE(c.address.endsWith(silentAt)) << silentAt.toStdString();
        }
    }
}
