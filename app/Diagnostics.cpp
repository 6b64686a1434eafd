/*
 * Measures the window loop's frames, draws the debug overlay and writes the collected figures out
 * at the end. All state sits in Diagnostics::State: open reads the environment switches into it,
 * so it has to run before the first frame. In each frame frameStarted takes a baseline of the
 * system counters, readKeys may flip the overlay, drawOverlay shows the frame before, and
 * framePresented turns the clock readings into milliseconds for the statistics, the log and the
 * next overlay. A logged frame needs its frameStarted, or its counters would reach back to an
 * earlier sample. After the last frame, report prints the summary and writes the log file.
 */
#include "app/Diagnostics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <time.h>
#endif

#include "engine/core/World.h"
#include "engine/gui/DrawList.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"

namespace app {

namespace {

/// Prints the monotonic clock (the clock other processes read too), in seconds.
void stamp(const char* what) {
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "stamp %s %.6f\n", what, t);
}

/// Frame and render+present times of the frames after LANERUNNER_FRAME_STATS=N, and the
/// renderer's own main-thread time in each (its code without the GL calls).
struct FrameStats {
    // Negative means the statistics are off.
    int64_t from = -1;
    std::vector<double> frameMs, renderMs, ownMs;

    void record(int64_t frameCount, double frameStart, double renderStart, double end, const engine::RenderStats& st) {
        // The limit itself is left out: with N=100 the first frame counted is 101.
        if (from < 0 || frameCount <= from) return;
        frameMs.push_back((end - frameStart) * 1000.0);
        renderMs.push_back((end - renderStart) * 1000.0);
        // A negative ownMs is no reading and is skipped, so this list can be shorter than the
        // other two, or empty.
        if (st.ownMs >= 0) ownMs.push_back(st.ownMs);
    }
    void report(const engine::RenderStats& st) {
        if (frameMs.empty()) return;
        // Sorting works on copies, which leaves the collected figures in frame order.
        std::vector<double> f = frameMs, r = renderMs, o = ownMs;
        std::sort(f.begin(), f.end());
        std::sort(r.begin(), r.end());
        std::sort(o.begin(), o.end());
        // Takes the element at q times the count, rounded down and held to the last index. Five
        // values give index 2 for the median and index 4 for p99 (4.95 cut to 4); four values also
        // give index 2, the upper of the middle pair. An empty list reads as 0.
        auto at = [](const std::vector<double>& v, double q) {
            return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
        };
        std::fprintf(
            stderr,
            "frame stats over %zu frames: median frame %.2f ms (p99 %.2f, max %.2f), render+present %.2f ms, "
            "renderer's own code %.3f ms (p90 %.3f); last frame: %d draw calls, %d triangles, %d instances in %d "
            "batches, %lld instance bytes uploaded, %d GL calls\n",
            f.size(), at(f, 0.5), at(f, 0.99), f.back(), at(r, 0.5), at(o, 0.5), at(o, 0.9), st.drawCalls, st.triangles,
            st.instances, st.batches, (long long)st.instanceBytesUploaded, st.glCalls);
    }
};

/// LANERUNNER_FRAME_LOG=FILE: one line per presented frame with the time of each phase, what the
/// renderer did and what the operating system saw of the frame, written at exit; for finding
/// what slow frames have in common (tools/perf/frame_phases.py reads it).
struct FrameLog {
    /// Rows kept at most (about 100 MB); frames past them are left out of the log, and it says so.
    static constexpr int64_t kMaxRows = 1 << 20;
    struct Row {
        int64_t frame;
        double total, input, sim, render, wait, swap; // milliseconds
        double cpu, mainCpu;                          // CPU time of every thread of the process, of the main thread
        long minflt, majflt, nvcsw, nivcsw;           // the main thread's, this frame
        int drawCalls;
        int64_t uploaded;
    };
    std::string path;
    std::vector<Row> rows;
    // The row being filled: framePresented writes the times, sample(true) the system counters, and
    // then it is copied into rows. It starts zeroed, so the counter columns stay 0 where sample
    // does nothing.
    Row cur{};
    // Running totals at the last sample, not per-frame figures; the fields of the same names in
    // Row hold the differences.
    long minflt = 0, majflt = 0, nvcsw = 0, nivcsw = 0;
    double cpu = 0, mainCpu = 0;

    // An empty path is the off state, so setting LANERUNNER_FRAME_LOG to nothing also leaves the
    // log off.
    bool on() const { return !path.empty(); }
    /// Counters of the operating system, taken at the start and the end of a frame.
    void sample(bool end) {
#if defined(__linux__)
        rusage ru{};
        // RUSAGE_THREAD counts the calling thread alone, so both samples of a frame must be taken
        // on the same thread.
        getrusage(RUSAGE_THREAD, &ru);
        timespec ts{};
        // This clock adds up all threads of the process, so a frame's cpu can exceed its total
        // time. Seconds and nanoseconds become milliseconds: 2 s and 500000 ns give 2000.5.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        double c = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        double m = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
        // The differences must be taken before the totals below are overwritten.
        if (end) {
            cur.minflt = ru.ru_minflt - minflt;
            cur.majflt = ru.ru_majflt - majflt;
            cur.nvcsw = ru.ru_nvcsw - nvcsw;
            cur.nivcsw = ru.ru_nivcsw - nivcsw;
            cur.cpu = c - cpu;
            cur.mainCpu = m - mainCpu;
        }
        // The baseline moves at both ends of a frame, so work done between one frame's end and the
        // next frame's start is charged to neither.
        minflt = ru.ru_minflt;
        majflt = ru.ru_majflt;
        nvcsw = ru.ru_nvcsw;
        nivcsw = ru.ru_nivcsw;
        cpu = c;
        mainCpu = m;
#else
        (void)end;
#endif
    }
    void write() const {
        if (!on()) return;
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            std::fprintf(stderr, "lanerunner: LANERUNNER_FRAME_LOG: cannot write '%s'\n", path.c_str());
            return;
        }
        std::fprintf(f, "frame\ttotal\tinput\tsim\trender\twait\tswap\tcpu\tmain\tminflt\tmajflt\tnvcsw\tnivcsw\tdraws"
                        "\tuploaded\n");
        for (const Row& r : rows)
            std::fprintf(f, "%lld\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%ld\t%ld\t%ld\t%ld\t%d\t%lld\n",
                         (long long)r.frame, r.total, r.input, r.sim, r.render, r.wait, r.swap, r.cpu, r.mainCpu,
                         r.minflt, r.majflt, r.nvcsw, r.nivcsw, r.drawCalls, (long long)r.uploaded);
        std::fclose(f);
        if (dropped > 0)
            std::fprintf(stderr, "lanerunner: LANERUNNER_FRAME_LOG: kept the first %lld frames, %lld more left out\n",
                         (long long)rows.size(), (long long)dropped);
    }
    // Frames that came after rows had reached kMaxRows.
    int64_t dropped = 0;
};

} // namespace

struct Diagnostics::State {
    FrameStats stats;
    FrameLog log;
    bool overlay = false;
    float lastFrameMs = 0; // the previous presented frame's time, shown by the overlay
    bool stamps = false, firstStamped = false;
};

Diagnostics::Diagnostics() : s_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
Diagnostics::~Diagnostics() = default;

void Diagnostics::open(engine::Renderer& renderer, int64_t frames) {
    if (const char* statsEnv = std::getenv("LANERUNNER_FRAME_STATS")) {
        // Text that does not begin with a number reads as 0, which counts from frame 1 on.
        s_->stats.from = std::atoll(statsEnv);
        renderer.setOwnTiming(true);
    }
    if (const char* logEnv = std::getenv("LANERUNNER_FRAME_LOG")) {
        s_->log.path = logEnv;
        // Space is set aside now so that growing the list does not copy rows during measured
        // frames. --frames 5000 reserves 5000 rows, a run without a limit 65536, and the list can
        // still grow past that up to kMaxRows.
        s_->log.rows.reserve(frames > 0 ? size_t(std::min<int64_t>(frames, FrameLog::kMaxRows)) : 1 << 16);
    }
    // Only the variable's presence counts; an empty value switches the stamps on too.
    s_->stamps = std::getenv("LANERUNNER_STAMPS") != nullptr;
}

void Diagnostics::frameStarted() {
    if (s_->log.on()) s_->log.sample(false);
}

void Diagnostics::readKeys(const engine::Input& input) {
    // Read from the input service so scripted key presses toggle the overlay too.
    if (input.getKeyDown(engine::Key::F3) || input.getKeyDown(engine::Key::Backquote)) s_->overlay = !s_->overlay;
}

void Diagnostics::drawOverlay(engine::World& world, const engine::Renderer& renderer, int width, int height,
                              engine::DrawList& overlay) {
    if (!s_->overlay) return;
    const engine::RenderStats& prev = renderer.stats();
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame %.2f ms\ndraw calls %d   triangles %d\nbatches %d   instances %d   culled %d\n"
                  "instance upload %lld B\nentities %zu\nseed %llu",
                  double(s_->lastFrameMs), prev.drawCalls, prev.triangles, prev.batches, prev.instances, prev.culled,
                  (long long)prev.instanceBytesUploaded, world.liveEntityCount(),
                  (unsigned long long)world.random().seed());
    const engine::Rect screen{0, 0, float(width), float(height)};
    // At a height of 720 the text is 15.84 pixels high; below about 591 the minimum of 13 takes
    // over.
    float size = std::max(13.0f, float(height) * 0.022f);
    // The 6 is the number of lines in the text above and must change with it. The extra 20 and 16
    // are margins of 10 at each side and 8 above and below, taken off again for the label.
    float w = renderer.textWidth(text, size) + 20, h = renderer.lineHeight(size) * 6 + 16;
    engine::DrawCommand panel;
    panel.kind = engine::DrawKind::Texture; // no texture: a flat colour
    panel.rect = engine::Rect{8, float(height) - h - 8, w, h};
    panel.clip = screen;
    panel.color = engine::Color{0, 0, 0, 0.6f};
    // Added before the label so that the text comes on top of the panel.
    overlay.add(panel);
    engine::DrawCommand label;
    label.kind = engine::DrawKind::Label;
    label.rect = engine::Rect{panel.rect.x + 10, panel.rect.y + 8, w - 20, h - 16};
    label.clip = screen;
    label.color = engine::Color{0.7f, 1.0f, 0.7f, 1};
    label.fontSize = size;
    label.alignment = engine::TextAnchor::UpperLeft;
    label.noOutline = true;
    overlay.add(label, text);
}

void Diagnostics::framePresented(int64_t frame, const FramePhases& t, const engine::RenderStats& stats) {
    // Stamped before the bookkeeping below, which would otherwise delay the reading. The flag
    // keeps it to one line a run.
    if (s_->stamps && !s_->firstStamped) {
        s_->firstStamped = true;
        stamp("first-present");
    }
    s_->stats.record(frame, t.start, t.renderStart, t.end, stats);
    FrameLog& log = s_->log;
    if (log.on()) {
        FrameLog::Row& r = log.cur;
        r.frame = frame;
        r.total = (t.end - t.start) * 1000.0;
        r.input = (t.simStart - t.start) * 1000.0;
        r.sim = (t.renderStart - t.simStart) * 1000.0;
        r.render = (t.renderDone - t.renderStart) * 1000.0;
        // This figure comes from the renderer, not from the clock readings, and the gap between
        // renderDone and swapStart has no column, so the phases need not add up to the total.
        r.wait = stats.fenceWaitMs;
        r.swap = (t.end - t.swapStart) * 1000.0;
        r.drawCalls = stats.drawCalls;
        r.uploaded = stats.instanceBytesUploaded;
        // Completes the same row, since r refers to log.cur; it has to come before the row is
        // copied.
        log.sample(true);
        if (int64_t(log.rows.size()) < FrameLog::kMaxRows)
            log.rows.push_back(r);
        else
            ++log.dropped;
    }
    s_->lastFrameMs = float((t.end - t.start) * 1000.0);
}

void Diagnostics::report(const engine::RenderStats& last) {
    // Comes first so that sorting and file writing do not shift the time it shows.
    if (s_->stamps) stamp("last-frame");
    s_->stats.report(last);
    s_->log.write();
}

} // namespace app
