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

/** Notes that a block let go of a file's memory (a long response or a large capture), for `returnNotedMemory`. Any
    thread but the audio thread; allocates nothing. */
void noteFreedFileMemory() noexcept;

/**
    Gives the memory noted since the last call back to the system, once. Called on the message thread's tick after
    the blocks taken out have gone: a trim in a block's own destructor, with the block and the blocks freed after it
    still in the heap, left most of a preset of sixteen long responses resident after an empty preset replaced it.
*/
void returnNotedMemory();
} // namespace rig
