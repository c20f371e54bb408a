#pragma once

namespace mirt::shell {

// Stand-in for the cold-start update check until updates are built: it records that the
// launch asked for it and checks nothing.
class ColdStartUpdateCheckStandIn final {
public:
    static void schedule();
    [[nodiscard]] static int scheduledCount();
};

} // namespace mirt::shell
