#pragma once

// TERM, INT and HUP to the inspector on POSIX: the running child is killed
// and collected before the inspector ends as the signal says.

#include <signal.h>
#include <sys/types.h>

namespace Tarvex::Inspect {

// Installs, once, the handler for those of the ending signals that are not
// ignored (nohup ignores HUP, and so must the inspector).
void HandleEndingSignals();

// The set of the ending signals, to block them around a fork.
sigset_t EndingSignals();

// In a forked child: the default action again for the ending signals that are
// not ignored.
void DefaultEndingSignals();

// The child that the handler kills, 0 for none; children run one at a time.
void SetRunningChild(pid_t pid);

} // namespace Tarvex::Inspect
