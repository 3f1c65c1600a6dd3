/*
 * The memory policy of the graphics library's thread-local scratch buffers
 * (the polygon filler's edge lists, flood fill's span stack, the quarter
 * curves and point lists of the rounded shapes and wide lines).
 *
 * A buffer keeps its capacity from one call to the next, so a thread that
 * draws many shapes allocates once. A call that grew a buffer past
 * kScratchKeepBytes gives that memory back when it ends, so one huge shape
 * does not pin it to the thread for the rest of the thread's life: at most
 * kScratchKeepBytes per buffer stays with a thread between calls.
 *
 *   thread_local std::vector<Edge> edges;
 *   ScratchScope scope(edges);     // trimmed on every path out of the call
 */
#pragma once

#include <cstddef>
#include <tuple>
#include <vector>

#include "platform/gdi/shapes/ellipse_walk.h"

namespace gdi {

constexpr size_t kScratchKeepBytes = size_t(1) << 20;

template <class T>
void trimScratch(std::vector<T>& buffer)
{
    if (buffer.capacity() * sizeof(T) > kScratchKeepBytes) std::vector<T>().swap(buffer);
}

// A trimmed curve is walked again by its next user (its size no longer
// matches any request).
inline void trimScratch(QuarterCurve& curve)
{
    if ((curve.points.capacity() * sizeof(Point64) + curve.inset.capacity() * sizeof(int32_t)) <= kScratchKeepBytes)
        return;
    curve = QuarterCurve{};
}

template <class... Buffers>
class ScratchScope {
public:
    explicit ScratchScope(Buffers&... buffers) : buffers_(&buffers...) {}
    ~ScratchScope()
    {
        std::apply([](auto*... buffer) { (trimScratch(*buffer), ...); }, buffers_);
    }
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;

private:
    std::tuple<Buffers*...> buffers_;
};

} // namespace gdi
