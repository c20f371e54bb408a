#pragma once

#include <QString>

namespace mirt::shell {

// One running copy of the application per documents root. A second copy on the same root
// would open the same store and replace the first one's local-API address and token, which the
// first one's clients then cannot reach; the lock lets the second copy notice and stand back.
// The lock file is released when the process ends, also when it crashes (a lock whose owner is
// gone is taken over).
class DocumentsRootLock final {
public:
    static constexpr char kFileName[] = ".mirt-note.lock";

    enum class Outcome {
        // This process holds the lock (also when it did already).
        acquired,
        // Another running process holds it.
        heldElsewhere,
        // The folder cannot be created, or the lock file cannot be written in it (no write
        // permission, a read-only or full file system): no other copy is involved.
        notWritable,
    };

    // Takes the lock on `documentsRoot` for the rest of the process.
    [[nodiscard]] static Outcome acquire(const QString& documentsRoot);
    [[nodiscard]] static bool isHeld();
    // Gives the lock up; for tests.
    static void releaseForTesting();
};

} // namespace mirt::shell
