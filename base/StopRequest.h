// A request to stop the run early: made by Ctrl-C (from a signal handler) or
// by another thread, and honoured only at the run's safe points, where every
// file is either whole or as it was: between the bootstrap's replicates,
// before each output, while waiting for a lock, and before a written file is
// committed (the report's journal still held, the table files not yet
// renamed), which then puts the file back.
#pragma once

namespace vantrel {

// Asks the run to stop; safe to call from a signal handler.
void RequestStop() noexcept;

// Forgets an earlier request: a new run starts.
void ClearStopRequest() noexcept;

bool StopRequested() noexcept;

// Raises EInterrupted when a stop was asked for.
void HonourStopRequest();

}  // namespace vantrel
