#pragma once
// The temporary files in flight, known to a signal handler: a run ended by a
// signal removes them before it ends, so that no half-written page stays
// behind.

namespace tervanil {

/// Removes every temporary file in flight, after the creations under way, and
/// lets no further one begin. Async-signal-safe: meant for a handler of SIGINT
/// or SIGTERM that then ends the process by the signal.
void removeTemporaryFiles() noexcept;

} // namespace tervanil
