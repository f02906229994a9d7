#pragma once

namespace rig
{
/**
    Gives the memory that a failed or left load freed back to the system. glibc keeps what a thread freed in that
    thread's heap for its next allocations, and the load threads rarely allocate again: without this, the peak of
    a large read or parse stayed resident until the program ended. Not in the engine, which knows nothing of the
    allocator; after a good load the memory is in use anyway. A load thread.
*/
void returnFreedMemory();
} // namespace rig
