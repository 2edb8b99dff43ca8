#include "bumpmap_fixture.h"
#include "memory_trend.h"
#include "scene_view.h"
#include "x_session.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// What one look at the orbiting light saw.
struct Look {
    int frames = 0; // steps of the light since the orbit started
    long residentKiB = 0;
    Clock::time_point time;
};

class LongOrbitTest : public BumpmapTest {
  protected:
    // The C library raises its mmap threshold as large blocks are freed, and
    // keeps them in the heap, where a leak is then served unseen. A fixed
    // threshold gives large blocks back, so VmRSS follows what is in use.
    // The heap's top is trimmed only above 4 MiB: Mesa takes and frees 2 to
    // 4 MiB of smaller blocks every frame, and a lower threshold gave that
    // back and faulted it in again each time: 59 brk calls a frame.
    void SetUp() override
    {
        setenv("GLIBC_TUNABLES",
               "glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=4194304", 1);
        BumpmapTest::SetUp();
    }

    // The light's whole-degree angle in `picture`, if a white spot sits on
    // its circle within the marker's tolerance. Of the spots, the one that
    // fits the circle best is taken: specular highlights are small white
    // spots too, and one of them can be nearer to where the marker was.
    static std::optional<int> markerAngle(const Image &picture)
    {
        AngleFit best{0, -1.0};
        for (const PixelPoint &spot : whiteSpots(picture)) {
            const AngleFit fit = fitLightAngle(spot, ViewAngles{}, picture.width, picture.height);
            if (best.distance < 0.0 || fit.distance < best.distance)
                best = fit;
        }
        if (best.distance < 0.0 || best.distance > markerTolerance)
            return std::nullopt;
        return best.lightAngle;
    }

    // Watches the orbit until the light has gone `frames` steps further,
    // looking about ten times a second. The program draws one frame per step,
    // so this counts frames from the outside. Returns false, with a failure
    // added, when the marker leaves its circle or the orbit stops; false with
    // no failure when `deadline` came first.
    bool orbitFor(int frames, Clock::time_point deadline, std::vector<Look> &looks)
    {
        const int target = frames_ + frames;
        auto lastStep = Clock::now();
        Image previous;
        bool missed = false;
        while (frames_ < target) {
            if (Clock::now() > deadline)
                return false;
            if (Clock::now() - lastStep > stallTimeout) {
                ADD_FAILURE() << "the orbit stopped after " << frames_ << " frames";
                return false;
            }
            // How often it looks, not a wait: each look counts every step since.
            std::this_thread::sleep_for(milliseconds(100));
            const Image picture = grab(display(), window());
            // A slow machine shows the same frame to several looks; only a
            // new frame can settle a doubt about the last one.
            if (missed && picture == previous)
                continue;
            const auto angle = markerAngle(picture);
            if (!angle) {
                // One picture with no marker on its circle may be the window
                // caught between two frames; the next frame must show it.
                if (missed) {
                    ADD_FAILURE() << "marker off its circle after " << frames_
                                  << " frames, in two frames in a row";
                    return false;
                }
                missed = true;
                previous = picture;
                continue;
            }
            missed = false;
            const int step = (*angle - angle_ + 360) % 360;
            if (step != 0)
                lastStep = Clock::now();
            // A lapse of more than a turn between two looks would undercount,
            // which only makes the run longer.
            frames_ += step;
            angle_ = *angle;
            looks.push_back({frames_, program().residentKiB(), Clock::now()});
        }
        return true;
    }

    int framesSeen() const { return frames_; }

  private:
    // Only how long a stopped orbit takes to fail: with four times the cores
    // busy the light still steps several times a second.
    static constexpr std::chrono::seconds stallTimeout{60};
    int angle_ = 0;
    int frames_ = 0;
};

long median(std::vector<long> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The median resident size of each run of `span` frames from `first` on.
std::vector<long> residentBySpan(const std::vector<Look> &looks, int first, int span, int spans)
{
    std::vector<std::vector<long>> sizes(static_cast<std::size_t>(spans));
    for (const Look &look : looks) {
        const int index = (look.frames - first) / span;
        if (look.frames >= first && index < spans)
            sizes[static_cast<std::size_t>(index)].push_back(look.residentKiB);
    }
    std::vector<long> medians;
    for (const auto &values : sizes)
        medians.push_back(values.empty() ? -1 : median(values));
    return medians;
}

// Mesa and the C library keep taking memory for the first few thousand
// frames (up to 7 MiB, measured) before it levels off, so the 10,000 frames
// that must not grow come after a warm-up, in ten spans of 1,000 that
// memoryGrowthFault judges.
TEST_F(LongOrbitTest, TenThousandFramesWithoutGlErrorOrGrowingMemory)
{
    // The first several hundred frames come at a third of the later rate
    // or less (measured, quiet or busy), so only a machine that would not finish in
    // twice the time at the start's rate is given up at once.
    constexpr int startFrames = 500;
    constexpr int warmUpFrames = 5000;
    constexpr int frames = 10000;
    constexpr int span = 1000;
    constexpr int spans = frames / span;
    // Within the 1,800 s CTest gives this test, with room to start and quit.
    constexpr Seconds timeBudget{1500};

    std::vector<Look> looks;
    press(XK_Return);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(timeBudget);
    const bool started = orbitFor(startFrames, deadline, looks);
    if (HasFailure())
        return;
    const double startRate = framesSeen() / Seconds(Clock::now() - start).count();
    const double projected = (warmUpFrames + frames) / startRate;
    if (!started || projected > 2 * timeBudget.count()) {
        GTEST_SKIP() << "soak: skipped: the machine is too slow to finish: " << startRate
                     << " frames/s at the start, so " << warmUpFrames + frames
                     << " frames would take " << projected << " s, more than twice the "
                     << timeBudget.count() << " s this test has";
    }
    const long startResident = looks.back().residentKiB;

    const bool finished = orbitFor(warmUpFrames + frames - framesSeen(), deadline, looks);
    if (HasFailure())
        return;
    const double seconds = Seconds(Clock::now() - start).count();
    if (!finished) {
        GTEST_SKIP() << "soak: skipped: the machine slowed down too much to finish: "
                     << framesSeen() << " of " << warmUpFrames + frames << " frames in " << seconds
                     << " s, " << framesSeen() / seconds << " frames/s against " << startRate
                     << " at the start";
    }

    const std::vector<long> resident = residentBySpan(looks, warmUpFrames, span, spans);
    ASSERT_EQ(std::count(resident.begin(), resident.end(), -1L), 0) << "a span with no look";

    std::string trace;
    for (const long kib : resident)
        trace += " " + std::to_string(kib);
    std::string rates;
    auto spanStart = looks.begin();
    for (auto look = looks.begin(); look != looks.end(); ++look) {
        if (look->frames - spanStart->frames >= span) {
            rates += " " + std::to_string(
                               static_cast<int>((look->frames - spanStart->frames) /
                                                Seconds(look->time - spanStart->time).count()));
            spanStart = look;
        }
    }
    std::printf("%d frames in %.1f s, %.0f frames/s (%.0f at the start); VmRSS %ld KiB after "
                "%d frames; median VmRSS of each 1,000 frames after %d, KiB:%s; frames/s of "
                "each 1,000:%s\n",
                framesSeen(), seconds, framesSeen() / seconds, startRate, startResident,
                startFrames, warmUpFrames, trace.c_str(), rates.c_str());
    RecordProperty("frames_per_second", std::to_string(framesSeen() / seconds));
    RecordProperty("rss_kib_after_warm_up", std::to_string(resident.front()));
    RecordProperty("rss_kib_at_end", std::to_string(resident.back()));
    RecordProperty("rss_bytes_per_frame",
                   std::to_string(memoryTrend(resident, span).bytesPerFrame));
    const std::string fault = memoryGrowthFault(resident, span);
    EXPECT_TRUE(fault.empty()) << fault;
    expectQuitOnEscape();
}

} // namespace
} // namespace e2e
