// The three standard descriptors a program is started with.
#pragma once

namespace krm {

// Puts /dev/null on each of descriptors 0, 1 and 2 that the program was started without, so
// that nothing the program opens later (the hang-up self-pipe, a state file) can take its
// place: a missing input then reads as a caller who is gone, missing output and errors go
// nowhere. Call first thing in main, before any descriptor is opened. False when a missing
// one could not be replaced; the program must then end without opening anything.
bool openMissingStandardStreams();

}  // namespace krm
