#include "notes/recent_notes_io_chain.h"

namespace mirt::notes {

QThreadPool& RecentNotesIoChain::worker()
{
    // One thread and a first-in, first-out queue make the chain. Destroyed at exit, after the
    // actions still queued have run, so pending writes reach the disk.
    struct Serial {
        Serial() { pool.setMaxThreadCount(1); }
        QThreadPool pool;
    };
    static Serial serial;
    return serial.pool;
}

QCoro::Task<void> RecentNotesIoChain::waitForPendingIo()
{
    co_await run([] { return true; });
}

} // namespace mirt::notes
