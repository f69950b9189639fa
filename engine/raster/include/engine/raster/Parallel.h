#pragma once
// Work on large images split over threads. One process-wide pool of helper
// threads serves every caller, so that pieces of work running at the same time
// (images converted in parallel) share the cores instead of each starting a
// full set. Helper threads start when work first asks for them, as many as
// it asks for: small images start none, work split in two starts one.
#include <cstddef>
#include <functional>

namespace engine::raster {

// The most threads one piece of work runs on, the caller included:
// min(hardware threads, 8), or fewer where the process set a limit.
int ParallelThreads();
// The same without a limit; the pool has at most one thread fewer. What
// must not change with the limit (the bands a PNG file is cut in) uses it.
int HardwareParallelThreads();
// Limits the threads one piece of work runs on, the caller included, to
// `threads` (at least 1): at 1 every item runs on its caller, so a program
// told to use one core (-j 1) does not spread an image over the others.
void LimitParallelThreads(int threads) noexcept;

// Runs task(0) .. task(count - 1) on the calling thread and on up to
// `maxHelpers` free threads of the pool, each taking the next index as it gets
// free, so that uneven items spread evenly. Returns when every item is done.
// When items throw, the first exception is passed on after the others finished
// (items not yet started are then skipped). Items may call it in turn.
void RunInParallel(std::size_t count, int maxHelpers, const std::function<void(std::size_t)>& task);

}  // namespace engine::raster
