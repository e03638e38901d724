// The typed creation operations, through the fixture modules of probe/.

#include "FactoryTestSupport.h"

#include "support/DisplayNames.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace Tarvex::Testing {
namespace {

// What a creator can receive.
enum class Arg { Video, SecondVideo, Audio, Subtitle, Raw, Range, EffectFactory, ASSLibrary, Factory, AlgorithmFactory };

// One row of the table that drives TypedCreationTest: how to call a creation operation through one
// common signature, and what its creator must then have received.
struct Operation {
    // Serves as the test's name, as the key into kKindDisplayNames and as the spelling checked
    // against FilterKinds.def, so it has to match both lists exactly.
    std::string_view kind;
    std::function<Created(IFilterFactory&, const Host&, const std::string& implName)> create;
    // In the order the creator records them, which can differ from the order of the call:
    // CutController is called with raw and range, but its row lists Range before Raw.
    std::vector<Arg> arguments;
};

// Without this, GoogleTest would describe a failing parameter by the raw bytes of the struct.
void PrintTo(const Operation& operation, std::ostream* out)
{
    *out << operation.kind;
}

// Built once, on the first call, and then shared by the suite's instantiation and
// TypedKindListsTest, so both see the same rows.
const std::vector<Operation>& Operations()
{
    using F = IFilterFactory;
    using H = Host;
    using S = std::string;
    // A row lists what reaches the creator, not what the client passes. AudioMixer is called with
    // a name alone, yet its creator gets the factory; an empty list means that the creator must
    // record no arguments at all.
    static const std::vector<Operation> operations{
        {"Resize", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterResize(h.video, n); }, {Arg::Video, Arg::EffectFactory}},
        {"FrameRate", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterFrameRate(h.video, n); }, {Arg::Video}},
        {"Resample", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterResample(h.audio, n); }, {Arg::Audio, Arg::EffectFactory}},
        {"AudioHistogram", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterAudioHistogram(h.audio, n); }, {Arg::Audio}},
        {"AudioMixer", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterAudioMixer(n); }, {Arg::Factory}},
        {"AudioFormatter", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterAudioFormatter(h.audio, n); },
         {Arg::Audio, Arg::AlgorithmFactory}},
        {"CutController", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterCutController(h.raw, h.range, n); }, {Arg::Range, Arg::Raw}},
        {"RepeatController", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterRepeatController(n); }, {}},
        {"SubtitleDrawer", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterSubtitleDrawer(h.subtitle, n); },
         {Arg::Factory, Arg::Subtitle, Arg::EffectFactory, Arg::ASSLibrary}},
        {"ApplyEffectsVideo", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterApplyEffectsVideo(h.video, n); },
         {Arg::Video, Arg::EffectFactory}},
        {"ApplyEffectsAudio", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterApplyEffectsAudio(h.audio, n); },
         {Arg::Audio, Arg::EffectFactory}},
        {"CRCStreamController", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterCRCStreamController(n); }, {}},
        {"CacheController", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterCacheController(n); }, {}},
        {"CropDetector", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterCropDetector(n); }, {Arg::EffectFactory}},
        {"SeekController", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterSeekController(n); }, {}},
        {"JoinVideo", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterJoinVideo(n); }, {}},
        {"JoinAudio", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterJoinAudio(n); }, {}},
        {"JoinRaw", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterJoinRaw(n); }, {}},
        {"SmartMapVideo", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterSmartMapVideo(n); }, {}},
        {"SmartMapAudio", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterSmartMapAudio(n); }, {Arg::Factory}},
        {"RepeatVideo", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterRepeatVideo(h.video, n); }, {Arg::Video}},
        {"RepeatAudio", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterRepeatAudio(h.audio, n); }, {Arg::Audio}},
        {"VolumeDetector", [](F& f, const H&, const S& n) -> Created { return f.CreateFilterVolumeDetector(n); }, {Arg::EffectFactory}},
        {"OverlayStream", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterOverlayStream(h.video, n); },
         {Arg::Video, Arg::EffectFactory}},
        {"LosslessDetector", [](F& f, const H& h, const S& n) -> Created { return f.CreateFilterLosslessDetector(h.video, h.secondVideo, n); },
         {Arg::Video, Arg::SecondVideo}},
    };
    return operations;
}

// An unknown kind gives a marker text instead of stopping the test: the comparison with the raised
// message then fails and shows the marker.
std::string DisplayNameOf(std::string_view kind)
{
    const auto& names = kKindDisplayNames;
    const auto found = std::find_if(names.begin(), names.end(), [&](const KindDisplayName& entry) { return entry.kind == kind; });
    return found == names.end() ? "<unknown kind>" : std::string(found->displayName);
}

bool Receives(const Operation& operation, Arg argument)
{
    return std::find(operation.arguments.begin(), operation.arguments.end(), argument) != operation.arguments.end();
}

class TypedCreationTest : public testing::TestWithParam<Operation> {
protected:
    // The plugin set has to be chosen before Create. The load is synchronous so that the tests can
    // look up creators at once, without waiting for loads.
    void SetUp() override
    {
        UsePlugins("probe", PluginLoader::LoadMode::Synchronous);
        factory = host.Create();
    }

    // Turns the row into the addresses the creator should have seen, in row order, so the
    // comparison checks identity, order and number together. For CutController the result is the
    // address of host.range, then that of host.raw's object.
    std::vector<const void*> Expected(const ProbeRecord& record) const
    {
        std::vector<const void*> targets;
        for (const Arg argument : GetParam().arguments) {
            switch (argument) {
            case Arg::Video: targets.push_back(host.video.get()); break;
            case Arg::SecondVideo: targets.push_back(host.secondVideo.get()); break;
            case Arg::Audio: targets.push_back(host.audio.get()); break;
            case Arg::Subtitle: targets.push_back(host.subtitle.get()); break;
            case Arg::Raw: targets.push_back(host.raw.get()); break;
            // The address of the host's own range, so a copy made on the way to the creator would
            // fail the comparison.
            case Arg::Range: targets.push_back(&host.range); break;
            case Arg::EffectFactory: targets.push_back(host.effectFactory.get()); break;
            case Arg::ASSLibrary: targets.push_back(host.assLibrary.get()); break;
            // The creator has to be handed the very factory the client called.
            case Arg::Factory: targets.push_back(factory.get()); break;
            // Not visible to the host: the one the factory made for itself.
            case Arg::AlgorithmFactory: targets.push_back(record.algorithmFactory); break;
            }
        }
        return targets;
    }

    // The host's inputs and collaborators hold only the host's reference
    // again, the factory only the host's, its algorithm factory only its own.
    void ExpectReferencesBack(const ProbeRecord& record) const
    {
        // The casts to the common base give the list a single element type, which the loop needs
        // to deduce it.
        for (const IRefCountable* object : {static_cast<const IRefCountable*>(host.video.get()), static_cast<const IRefCountable*>(host.audio.get()),
                                            static_cast<const IRefCountable*>(host.subtitle.get()), static_cast<const IRefCountable*>(host.raw.get())}) {
            EXPECT_EQ(object->GetRefCount(), 1u);
        }
        EXPECT_EQ(factory->GetRefCount(), 1u);
        // Null for the operations whose creator gets no algorithm factory;
        // ExpectReferencesDuringCall checks that it is null for exactly those.
        if (record.algorithmFactory) {
            EXPECT_EQ(record.algorithmFactory->GetRefCount(), 1u);
        }
    }

    // One reference more than outside the call: the operation's own.
    void ExpectReferencesDuringCall(const ProbeRecord& record) const
    {
        // Two is the fixture's own reference plus the one held for the call. SubtitleDrawer, whose
        // row has Factory but not AlgorithmFactory, must record 2 here and 0 below; Resize, with
        // neither, must record 0 for both.
        EXPECT_EQ(record.factoryCount, Receives(GetParam(), Arg::Factory) ? 2u : 0u);
        EXPECT_EQ(record.algorithmFactoryCount, Receives(GetParam(), Arg::AlgorithmFactory) ? 2u : 0u);
        // Expected copies this pointer from the record itself and so cannot notice a null one;
        // this line does.
        EXPECT_EQ(record.algorithmFactory != nullptr, Receives(GetParam(), Arg::AlgorithmFactory));
    }

    // Declared before the factory and so destroyed after it: the host's objects outlive the
    // factory created from them.
    Host host;
    FilterFactoryPtr factory;
};

TEST_P(TypedCreationTest, CallsItsCreatorWithTheArgumentsOfItsRowAndReturnsItsResult)
{
    // "probe" is the first real creator of every kind, so the default picks it.
    for (const std::string& implName : {std::string("probe"), ImplNames::DEFAULT}) {
        SCOPED_TRACE(implName);
        const Created filter = GetParam().create(*factory, host, implName);
        const ProbeRecord& record = RecordOf(filter);
        // In the second round this shows that the default name was resolved to a real creator,
        // since the record holds the creator's own name and not the requested one.
        EXPECT_EQ(record.implName, "probe");
        EXPECT_EQ(record.arguments, Expected(record));
        ExpectReferencesDuringCall(record);
        // Untouched: the client holds the creator's only reference.
        EXPECT_EQ(filter->GetRefCount(), 1u);
        // The filter is still alive here, so a count of 1 also shows that it has kept no reference
        // to these objects.
        ExpectReferencesBack(record);
    }
}

TEST_P(TypedCreationTest, ACreatorsExceptionReachesTheClientAndItsReferencesAreReleased)
{
    try {
        GetParam().create(*factory, host, "throws");
        // Leaves the test at once. An exception of another type passes the handler below and is
        // reported by GoogleTest as a failure.
        FAIL() << "nothing was raised";
    } catch (const ProbeFailure& failure) {
        EXPECT_EQ(failure.record.implName, "throws");
        // The record was filled while the creator ran and travels inside the exception, so the
        // counts during the call can still be checked after it has failed.
        ExpectReferencesDuringCall(failure.record);
        // The stack between the creator and this handler has been unwound by now, so any reference
        // the operation took for the call must be gone.
        ExpectReferencesBack(failure.record);
    }
}

TEST_P(TypedCreationTest, AMissRaisesAlgorithmExceptionNamingTheKind)
{
    // Differs from the registered "probe" only in its first letter, so this also requires lookups
    // to be case-sensitive.
    const Raised miss = RaisedBy<AlgorithmException>([&] { GetParam().create(*factory, host, "Probe"); });
    // For the Resize row the whole text is "Probe for Resize filter was not registered".
    EXPECT_EQ(miss.description, "Probe for " + DisplayNameOf(GetParam().kind) + " was not registered");
    EXPECT_EQ(miss.function, "Get");
    EXPECT_TRUE(miss.file.ends_with("Proc/Filters/FilterFactory/FilterFactory.h")) << miss.file;

    // A factory whose modules registered nothing has no default either.
    UsePlugins("none", PluginLoader::LoadMode::Synchronous);
    // A second factory is needed because the fixture's own was created from the probe modules and
    // keeps their creators.
    const FilterFactoryPtr empty = host.Create();
    // The message carries the default name just as the client passed it, since there is no creator
    // it could be resolved to.
    EXPECT_EQ(RaisedBy<AlgorithmException>([&] { GetParam().create(*empty, host, ImplNames::DEFAULT); }).description,
              ImplNames::DEFAULT + " for " + DisplayNameOf(GetParam().kind) + " was not registered");
}

// GoogleTest requires each name to be unique within the suite and free of punctuation, which the
// kind names satisfy.
INSTANTIATE_TEST_SUITE_P(EveryKind, TypedCreationTest, testing::ValuesIn(Operations()),
                         [](const testing::TestParamInfo<Operation>& info) { return std::string(info.param.kind); });

// The hand-written lists of the tests against FilterKinds.def: a kind added
// there without its row above or its display name fails here, by name.
TEST(TypedKindListsTest, EveryKindWithACreationHasARowAndADisplayName)
{
    // Filled by the include below: the macro turns each entry's first argument into a string, so
    // the names stand in the order of the .def file.
    std::vector<std::string_view> kinds;
#define TARVEX_FILTER_KIND(Kind, Display) kinds.push_back(#Kind);
#include <Tarvex/Proc/FilterKinds.def>
    std::erase(kinds, "Orphan"); // no operation creates it
    std::vector<std::string_view> rows;
    for (const Operation& operation : Operations()) {
        rows.push_back(operation.kind);
    }
    std::vector<std::string_view> displayNames;
    for (const KindDisplayName& entry : kKindDisplayNames) {
        displayNames.push_back(entry.kind);
    }
    // Compared before anything is sorted, so the display names must follow the order of the .def
    // file as well as its contents. Sorting kinds earlier would break this check.
    EXPECT_EQ(displayNames, kinds);
    // The rows may stand in any order. Sorting keeps duplicates, so a kind listed twice in the
    // table still fails the comparison.
    std::ranges::sort(rows);
    std::ranges::sort(kinds);
    EXPECT_EQ(rows, kinds);
}

// The same setup as TypedCreationTest but without a parameter, for cases that concern particular
// kinds only.
class TypedCreationCornerTest : public testing::Test {
protected:
    void SetUp() override
    {
        UsePlugins("probe", PluginLoader::LoadMode::Synchronous);
        factory = host.Create();
    }

    Host host;
    FilterFactoryPtr factory;
};

TEST_F(TypedCreationCornerTest, ANullCreatorIsNotRegistered)
{
    // The fixture registered Resize "null" with a null creator before "probe".
    EXPECT_EQ(RaisedBy<AlgorithmException>([&] { factory->CreateFilterResize(host.video, "null"); }).description,
              "null for Resize filter was not registered");
    // Had the null creator been stored, it would come first and the default would pick it; getting
    // "probe" shows that it takes no place in the order either.
    EXPECT_EQ(RecordOf(factory->CreateFilterResize(host.video, ImplNames::DEFAULT)).implName, "probe");
}

TEST_F(TypedCreationCornerTest, CreatorsCallingBackIntoTheFactoryComplete)
{
    // These three are the operations whose rows list Factory, so their creators have something to
    // call back into. An operation that held a non-recursive lock while its creator ran could not
    // complete here.
    EXPECT_EQ(RecordOf(factory->CreateFilterAudioMixer("reenter")).implName, "reenter");
    EXPECT_EQ(RecordOf(factory->CreateFilterSubtitleDrawer(host.subtitle, "reenter")).implName, "reenter");
    EXPECT_EQ(RecordOf(factory->CreateFilterSmartMapAudio("reenter")).implName, "reenter");
    // The nested calls must give back their references too, which leaves only the fixture's own.
    EXPECT_EQ(factory->GetRefCount(), 1u);
}

} // namespace
} // namespace Tarvex::Testing
