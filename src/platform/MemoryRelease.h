#pragma once

namespace platform {

// After a large picture was let go (a screen grab, a share picture, a surface's faces): hands
// the allocator's free memory back to the system a moment later, once however often it is
// asked meanwhile. Main thread.
void releaseFreedMemorySoon();

// How long releaseFreedMemorySoon() waits, so that a surface shown again at once keeps its memory.
constexpr int freedMemoryReleaseDelayMs = 1500;

// Once at the start, before anything large is made: blocks of a megabyte and more (pictures of
// the screen, of a surface, of a share) are given back to the system as soon as they are freed,
// whichever thread made them, instead of staying resident in the allocator.
void returnLargeBlocksAtOnce();
constexpr int largeBlockBytes = 1024 * 1024;

// How often the memory was handed back since the start (for tests).
int freedMemoryReleases();

}  // namespace platform
