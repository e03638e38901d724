// Figures of successful creations: typed and class-id creation against a
// direct call of the creator and against what the creation must do at least
// (its floor), scaling with threads, heap allocations per creation, and
// GStreamer's element creation as a peer.
#include "Rows.h"
#include "Setup.h"

#include <Tarvex/Proc/IAlgorithmFactory.h>
#include <Tarvex/Proc/IFilterFactory.h>
#include <Tarvex/RefCount.h>

#include <dlfcn.h>

#include <algorithm>
#include <barrier>
#include <functional>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace Tarvex::Bench {
namespace {

using namespace Proc;

constexpr int kRepeats = 11;
constexpr int kCalls = 100000;

// A creator of the creation plugin, for calling it directly.
template <class Creator = FilterResizeCreator>
Creator PluginCreator(const char* function)
{
    void* module = dlopen((std::string(BENCH_CREATION_DIR) + "/libFiltersBase.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    const auto get = module ? reinterpret_cast<Creator (*)()>(dlsym(module, function)) : nullptr;
    if (get == nullptr) {
        throw std::runtime_error("the creation plugin is not loaded");
    }
    return get();
}

// An algorithm factory that a floor's creator call passes, as the factory
// passes its own: counted, never asked for anything.
class NoAlgorithms final : public RefCounted<IAlgorithmFactory> {
public:
    boost::intrusive_ptr<IAudioFormatter> CreateAudioFormatter() override { return {}; }
};

// Wall time for threads threads, each making calls calls of op at once.
double WallNs(unsigned threads, int calls, const std::function<void()>& op)
{
    std::barrier start(static_cast<std::ptrdiff_t>(threads) + 1);
    std::vector<std::jthread> workers;
    for (unsigned worker = 0; worker < threads; ++worker) {
        workers.emplace_back([&] {
            start.arrive_and_wait();
            for (int call = 0; call < calls; ++call) {
                op();
            }
        });
    }
    const auto begin = std::chrono::steady_clock::now();
    start.arrive_and_wait();
    workers.clear();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
}

// Throughput of op at threads threads over threads times one thread's, and
// the same for reference, measured in turns.
std::pair<std::vector<double>, std::vector<double>> Scaling(unsigned threads, const std::function<void()>& op, const std::function<void()>& reference)
{
    std::vector<double> reached;
    std::vector<double> ceiling;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        const double one = WallNs(1, kCalls, op);
        reached.push_back(one / WallNs(threads, kCalls, op));
        const double referenceOne = WallNs(1, kCalls, reference);
        ceiling.push_back(referenceOne / WallNs(threads, kCalls, reference));
    }
    return {reached, ceiling};
}

// Each creation operation, asked for the implementation that returns nothing.
const std::vector<std::pair<const char*, void (*)(IFilterFactory&)>> kEveryKind = {
    {"Resize", [](IFilterFactory& f) { f.CreateFilterResize(nullptr, "null"); }},
    {"FrameRate", [](IFilterFactory& f) { f.CreateFilterFrameRate(nullptr, "null"); }},
    {"Resample", [](IFilterFactory& f) { f.CreateFilterResample(nullptr, "null"); }},
    {"AudioHistogram", [](IFilterFactory& f) { f.CreateFilterAudioHistogram(nullptr, "null"); }},
    {"AudioMixer", [](IFilterFactory& f) { f.CreateFilterAudioMixer("null"); }},
    {"AudioVolume", [](IFilterFactory& f) { f.CreateFilterAudioVolume(nullptr, "null"); }},
    {"AudioFormatter", [](IFilterFactory& f) { f.CreateFilterAudioFormatter(nullptr, "null"); }},
    {"CutController", [](IFilterFactory& f) { f.CreateFilterCutController(nullptr, TimeRange{}, "null"); }},
    {"RepeatController", [](IFilterFactory& f) { f.CreateFilterRepeatController("null"); }},
    {"SubtitleDrawer", [](IFilterFactory& f) { f.CreateFilterSubtitleDrawer(nullptr, "null"); }},
    {"ApplyEffectsVideo", [](IFilterFactory& f) { f.CreateFilterApplyEffectsVideo(nullptr, "null"); }},
    {"ApplyEffectsAudio", [](IFilterFactory& f) { f.CreateFilterApplyEffectsAudio(nullptr, "null"); }},
    {"CRCStreamController", [](IFilterFactory& f) { f.CreateFilterCRCStreamController("null"); }},
    {"CacheController", [](IFilterFactory& f) { f.CreateFilterCacheController("null"); }},
    {"CropDetector", [](IFilterFactory& f) { f.CreateFilterCropDetector("null"); }},
    {"SeekController", [](IFilterFactory& f) { f.CreateFilterSeekController("null"); }},
    {"JoinVideo", [](IFilterFactory& f) { f.CreateFilterJoinVideo("null"); }},
    {"JoinAudio", [](IFilterFactory& f) { f.CreateFilterJoinAudio("null"); }},
    {"JoinRaw", [](IFilterFactory& f) { f.CreateFilterJoinRaw("null"); }},
    {"SmartMapVideo", [](IFilterFactory& f) { f.CreateFilterSmartMapVideo("null"); }},
    {"SmartMapAudio", [](IFilterFactory& f) { f.CreateFilterSmartMapAudio("null"); }},
    {"RepeatVideo", [](IFilterFactory& f) { f.CreateFilterRepeatVideo(nullptr, "null"); }},
    {"RepeatAudio", [](IFilterFactory& f) { f.CreateFilterRepeatAudio(nullptr, "null"); }},
    {"VolumeDetector", [](IFilterFactory& f) { f.CreateFilterVolumeDetector("null"); }},
    {"OverlayStream", [](IFilterFactory& f) { f.CreateFilterOverlayStream(nullptr, "null"); }},
    {"LosslessDetector", [](IFilterFactory& f) { f.CreateFilterLosslessDetector(nullptr, nullptr, "null"); }},
    {"AudioEx", [](IFilterFactory& f) { f.CreateFilterAudioEx(SettingsFilterAudioVolume(), "null"); }},
};

} // namespace

void AddCreationRows(std::vector<Row>& rows, std::vector<Row>& later)
{
    UsePlugins(BENCH_CREATION_DIR, Core::PluginLoader::LoadMode::Synchronous);
    // Kept for the process: the figures of later rows use it too.
    static const FilterFactoryPtr factory = CreateFactory();
    const FilterResizeCreator direct = PluginCreator("BenchDirectResizeCreator");
    const std::string first = ImplNames::DEFAULT;
    const std::string third = "third";
    const auto directCall = [&] { benchmark::DoNotOptimize(direct(nullptr, nullptr)); };

    rows.push_back({"typed creation, ImplNames::DEFAULT vs direct creator call",
                    RatioRepeats(kRepeats, kCalls, [&] { benchmark::DoNotOptimize(factory->CreateFilterResize(nullptr, first)); }, directCall), "x",
                    "<= 1.25x", AtMost(1.25)});
    rows.push_back({"typed creation, 3rd of 3 names vs direct creator call",
                    RatioRepeats(kRepeats, kCalls, [&] { benchmark::DoNotOptimize(factory->CreateFilterResize(nullptr, third)); }, directCall), "x",
                    "<= 1.30x", AtMost(1.30)});
    // The creator's work alone shows what the machine allows at the moment:
    // other processes share its cores.
    const std::string threadLocalWork = "threadLocalWork";
    const auto create = [&] { benchmark::DoNotOptimize(factory->CreateFilterResize(nullptr, threadLocalWork)); };
    const FilterResizeCreator work = PluginCreator("BenchThreadLocalWorkCreator");
    const auto bare = [&] { benchmark::DoNotOptimize(work(nullptr, nullptr)); };
    for (const auto& [threads, target] : {std::pair{8u, 0.75}, std::pair{14u, 0.60}}) {
        const auto [reached, ceiling] = Scaling(threads, create, bare);
        const std::string count = std::to_string(threads);
        std::ostringstream shown;
        shown << ">= " << std::fixed << std::setprecision(2) << target;
        rows.push_back({"typed creation throughput, " + count + " threads vs " + count + " x one thread", reached, "", shown.str(), AtLeast(target)});
        rows.push_back({"  the creator's work alone, " + count + " threads (machine ceiling)", ceiling, "", "-", nullptr});
    }

    const std::string firstName = "first";
    const SettingsFilterAudioVolume settings;
    const auto typed = [&] { benchmark::DoNotOptimize(factory->CreateFilterResize(nullptr, firstName)); };
    rows.push_back({"CreateFilterAudioVolume vs typed creation, same creator work",
                    RatioRepeats(kRepeats, kCalls, [&] { benchmark::DoNotOptimize(factory->CreateFilterAudioVolume(nullptr, firstName)); }, typed), "x",
                    "<= 2x", AtMost(2.0)});
    rows.push_back({"CreateFilterAudioEx(settings) vs typed creation",
                    RatioRepeats(kRepeats, kCalls, [&] { benchmark::DoNotOptimize(factory->CreateFilterAudioEx(settings, firstName)); }, typed), "x",
                    "<= 1.5x", AtMost(1.5)});

    // The floors: what each class-id creation must do besides its lookup. The
    // creator is called as registered, through a FilterAudioExCreator.
    const FilterAudioExCreator volumeCreator =
        PluginCreator<StreamAudioPtr (*)(const SettingsFilter&, const StreamAudioPtr&, const EffectFactoryPtr&, const FilterFactoryPtr&,
                                         const AlgorithmFactoryPtr&)>("BenchDirectAudioVolumeCreator");
    const AlgorithmFactoryPtr algorithms(new NoAlgorithms);
    const EffectFactoryPtr noEffects;
    // The creator with counted references to the factory and its algorithm
    // factory, then the cross cast of its stream to the filter, which takes
    // over the stream's reference.
    const auto volumeFloor = [&] {
        StreamAudioPtr stream = volumeCreator(settings, nullptr, noEffects, FilterFactoryPtr(factory.get()), AlgorithmFactoryPtr(algorithms.get()));
        IFilterAudioVolume* const volume = dynamic_cast<IFilterAudioVolume*>(stream.get());
        if (volume) {
            stream.detach();
        }
        benchmark::DoNotOptimize(boost::intrusive_ptr<IFilterAudioVolume>(volume, false));
    };
    rows.push_back({"CreateFilterAudioVolume vs its floor: creator + cross cast + two references",
                    RatioRepeats(kRepeats, kCalls, [&] { benchmark::DoNotOptimize(factory->CreateFilterAudioVolume(nullptr, firstName)); }, volumeFloor),
                    "x", "<= 1.15x", AtMost(1.15)});
    // The short form passes empty pointers: its floor is the creator, and the
    // settings asked for their class id, which every class-id creation must
    // do before its lookup. The creator alone is shown beside it.
    const auto exCreation = [&] { benchmark::DoNotOptimize(factory->CreateFilterAudioEx(settings, firstName)); };
    const auto exCreator = [&] { benchmark::DoNotOptimize(volumeCreator(settings, nullptr, nullptr, nullptr, nullptr)); };
    const auto exFloor = [&] {
        // Through a pointer the compiler cannot see through, as the factory
        // calls it: a virtual call.
        const SettingsFilter* asked = &settings;
        benchmark::DoNotOptimize(asked);
        benchmark::DoNotOptimize(asked->GetClassId());
        exCreator();
    };
    rows.push_back({"CreateFilterAudioEx(settings) vs its floor: creator + the settings' class id", RatioRepeats(kRepeats, kCalls, exCreation, exFloor),
                    "x", "<= 1.15x", AtMost(1.15)});
    rows.push_back({"  the same vs the creator alone", RatioRepeats(kRepeats, kCalls, exCreation, exCreator), "x", "-", nullptr});

    // One value per kind rather than per repeat: the spread shows the worst kind.
    std::vector<double> perKind;
    for (const auto& [kind, create] : kEveryKind) {
        constexpr int kCreations = 1000;
        create(*factory);
        const std::uint64_t before = AllocationsOnThisThread();
        for (int creation = 0; creation < kCreations; ++creation) {
            create(*factory);
        }
        perKind.push_back(static_cast<double>(AllocationsOnThisThread() - before) / kCreations);
    }
    later.push_back({"heap allocations by the factory per creation, per kind (" + std::to_string(kEveryKind.size()) + " kinds)", perKind, "", "0 each",
                     [](const std::vector<double>& counts) { return *std::max_element(counts.begin(), counts.end()) == 0; }});

#if defined(TARVEX_BENCH_GSTREAMER)
    later.push_back({"GStreamer identity make+unref vs typed creation+release",
                     Repeat(kRepeats, [&] {
                         const double ours = NsPerCall(kCalls / 10, typed);
                         return GStreamerIdentityNsPerCall(kCalls / 100) / ours;
                     }),
                     "x", ">= 100x", AtLeast(100)});
#endif
}

} // namespace Tarvex::Bench
