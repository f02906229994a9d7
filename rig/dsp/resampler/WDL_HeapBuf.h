#pragma once

namespace dsp
{
/**
    A growable block of raw bytes that keeps spare room, so a buffer that is resized often (the resampler's
    scratch, sized again on every rate or block-size change) seldom goes back to the allocator.
    Owns its memory; not copyable.
*/
class WDL_HeapBuf
{
public:
    explicit WDL_HeapBuf (int granularity = 4096) noexcept : granularity (granularity) {}
    ~WDL_HeapBuf();

    WDL_HeapBuf (const WDL_HeapBuf&) = delete;
    WDL_HeapBuf& operator= (const WDL_HeapBuf&) = delete;

    /**
        Makes `newSize` bytes usable and returns them (nullptr for 0 bytes). The contents up to the smaller
        of the old and new sizes are kept. With `allowShrink`, a much smaller size gives memory back.
        When the allocator fails, the old block and size stay.
    */
    void* Resize (int newSize, bool allowShrink = true);

    void* Get() const noexcept { return size > 0 ? data : nullptr; }
    int GetSize() const noexcept { return size; }
    /** Bytes reserved, at least GetSize(). */
    int GetAlloc() const noexcept { return allocated; }

private:
    void* data = nullptr;
    int allocated = 0;
    int size = 0;
    int granularity;
};
} // namespace dsp
