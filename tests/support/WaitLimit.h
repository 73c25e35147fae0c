#pragma once
// Tests wait on the condition itself (QTest::qWaitFor), never on time passing. The limit is only
// there so a broken build fails instead of hanging; it is generous on purpose, since a loaded
// 2-core machine may take long to get there.

namespace velk::test {

inline constexpr int kWaitLimitMs = 30000;

} // namespace velk::test
