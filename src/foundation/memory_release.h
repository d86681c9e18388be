#pragma once
// Hands memory the program freed back to the system. The C library keeps
// freed pages for later allocations, in the main heap and in one arena per
// thread that allocated; after a large job (a profile read and applied, the
// proxy groups of a large subscription rebuilt) those pages are held for
// nothing while the app sits idle.

// Returns the free pages of every arena to the system now. Cheap (a walk
// over the arenas' free lists); does nothing where the C library has no
// such call.
void releaseFreedMemory();

// Runs releaseFreedMemory once the work of the moment is over: the first
// call arms a timer of kFreedMemoryQuietMs on the event loop, later calls
// before it fires join that run. Call from any thread.
inline constexpr int kFreedMemoryQuietMs = 1000;
void releaseFreedMemorySoon();

// Caps the number of allocation arenas (each thread that allocates while
// another holds the main arena otherwise gets one of its own, up to eight
// per processor, each keeping its own free pages). Call first thing in
// main, before any thread starts.
void limitAllocationArenas(int arenas);
