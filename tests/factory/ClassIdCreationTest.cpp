// Creation by settings class id, and the audio-volume path built on it,
// through the fixture modules of probe/.

#include "FactoryTestSupport.h"

#include <functional>
#include <utility>
#include <vector>

namespace Tarvex::Testing {
namespace {

// One row for each creation operation that takes an input: how to call it, the class id it
// accepts, and the address of the host's input that the creator must receive. The host is a
// parameter, so the shared table is tied to no single test.
struct LongForm {
    const char* operation;
    std::string classId;
    std::function<Created(IFilterFactory&, const Host&, const SettingsFilter&, const std::string& implName)> create;
    std::function<const void*(const Host&)> input;
};

// googletest finds this by argument-dependent lookup and prints the operation's name for a failing
// parameter instead of the object's raw bytes.
void PrintTo(const LongForm& form, std::ostream* out)
{
    *out << form.operation;
}

const std::vector<LongForm>& LongForms()
{
    using F = IFilterFactory;
    using H = Host;
    using S = std::string;
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The explicit return types bring the different filter and input pointers to one
    // common type each, which lets all rows share the same two function signatures.
    static const std::vector<LongForm> forms{
        {"CreateFilterAudioEx", AUDIO_CLASS_ID,
         [](F& f, const H& h, const SettingsFilter& s, const S& n) -> Created { return f.CreateFilterAudioEx(h.audio, s, n); },
         [](const H& h) -> const void* { return h.audio.get(); }},
        {"CreateFilterVideoEx", VIDEO_CLASS_ID,
         [](F& f, const H& h, const SettingsFilter& s, const S& n) -> Created { return f.CreateFilterVideoEx(h.video, s, n); },
         [](const H& h) -> const void* { return h.video.get(); }},
        {"CreateFilterSubtitleEx", SUBTITLE_CLASS_ID,
         [](F& f, const H& h, const SettingsFilter& s, const S& n) -> Created { return f.CreateFilterSubtitleEx(h.subtitle, s, n); },
         [](const H& h) -> const void* { return h.subtitle.get(); }},
        {"CreateFilterRawEx", RAW_CLASS_ID,
         [](F& f, const H& h, const SettingsFilter& s, const S& n) -> Created { return f.CreateFilterRawEx(h.raw, s, n); },
         [](const H& h) -> const void* { return h.raw.get(); }},
    };
    return forms;
}

class ClassIdTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to be chosen before the factory is created, since creation starts the
        // loading. Synchronous mode means the registrations are in place when Create returns.
        UsePlugins("probe", PluginLoader::LoadMode::Synchronous);
        factory = host.Create();
    }

    Host host;
    // Declared after host and therefore destroyed before it. Keep this order: the factory refers
    // to the host's factoryDataVideo pointer object without holding a reference to what it points
    // to.
    FilterFactoryPtr factory;
};

// Adds the parameter to the same fixture, so the TEST_P and TEST_F cases start from an identical
// factory.
class LongFormTest : public ClassIdTest, public testing::WithParamInterface<LongForm> {};

TEST_P(LongFormTest, CallsTheCreatorOfTheClassIdWithSettingsInputAndCollaborators)
{
    const ProbeSettings settings(GetParam().classId);
    // The explicit name and the default must both reach the creator registered as "probe", which
    // is why the record is expected to say "probe" in both rounds.
    for (const std::string& implName : {std::string("probe"), ImplNames::DEFAULT}) {
        SCOPED_TRACE(implName);
        const Created filter = GetParam().create(*factory, host, settings, implName);
        const ProbeRecord& record = RecordOf(filter);
        EXPECT_EQ(record.implName, "probe");
        ASSERT_NE(record.algorithmFactory, nullptr);
        // The order is settings, input, effect factory, filter factory, algorithm factory. The
        // test has no handle of its own on the algorithm factory, so the last address is taken
        // from the record after the null check above.
        const std::vector<const void*> expected{&settings, GetParam().input(host), host.effectFactory.get(), factory.get(), record.algorithmFactory};
        EXPECT_EQ(record.arguments, expected);
        // The counts in the record were taken during the creator's call: one lasting reference
        // plus one held for that call. The checks below see 1 again, so the extra references were
        // given back.
        EXPECT_EQ(record.factoryCount, 2u);
        EXPECT_EQ(record.algorithmFactoryCount, 2u);
        EXPECT_EQ(filter->GetRefCount(), 1u);
        EXPECT_EQ(factory->GetRefCount(), 1u);
        EXPECT_EQ(record.algorithmFactory->GetRefCount(), 1u);
    }
}

TEST_P(LongFormTest, ACreatorsExceptionReachesTheClientAndItsReferencesAreReleased)
{
    try {
        // No filter comes back from this call, so the record travels inside the exception. The
        // ProbeFailure arrives with its own type, not turned into an AlgorithmException.
        GetParam().create(*factory, host, ProbeSettings(GetParam().classId), "throws");
        FAIL() << "nothing was raised";
    } catch (const ProbeFailure& failure) {
        EXPECT_EQ(failure.record.factoryCount, 2u);
        EXPECT_EQ(failure.record.algorithmFactoryCount, 2u);
        EXPECT_EQ(factory->GetRefCount(), 1u);
        EXPECT_EQ(failure.record.algorithmFactory->GetRefCount(), 1u);
    }
}

TEST_P(LongFormTest, ACreatorCallingBackIntoTheFactoryCompletes)
{
    // The creator uses the factory while its own creation is still running. If the factory held a
    // non-recursive lock across the creator's call, this would hang and not merely fail.
    EXPECT_EQ(RecordOf(GetParam().create(*factory, host, ProbeSettings(GetParam().classId), "reenter")).implName, "reenter");
}

TEST_P(LongFormTest, ClassIdsOfOtherMediaKindsAreNotFound)
{
    // Each operation has to refuse the class ids of the three other rows. CreateFilterAudioEx
    // given VIDEO_CLASS_ID, for example, reports that id as having no filters, although the video
    // operation can find it.
    for (const LongForm& other : LongForms()) {
        if (other.classId == GetParam().classId) {
            continue;
        }
        const Raised miss = RaisedBy<AlgorithmException>([&] { GetParam().create(*factory, host, ProbeSettings(other.classId), "probe"); });
        // The wording is compared exactly, including the spelling "registred", so a change to the
        // message has to be made here as well.
        EXPECT_EQ(miss.description, "No filters registred with classId '" + other.classId + "'");
        EXPECT_EQ(miss.function, GetParam().operation);
        EXPECT_TRUE(miss.file.ends_with("Proc/Filters/FilterFactory/FilterFactory.cpp")) << miss.file;
    }
}

TEST_P(LongFormTest, AnUnregisteredNameRaisesGetsFailureNamingTheClassId)
{
    // Here the class id is found and only the name is missing, so the failure comes from Get and
    // not from the operation. The class id stands where a display name otherwise would: "three for
    // <class id> was not registered".
    const Raised miss = RaisedBy<AlgorithmException>([&] { GetParam().create(*factory, host, ProbeSettings(GetParam().classId), "three"); });
    EXPECT_EQ(miss.description, "three for " + GetParam().classId + " was not registered");
    EXPECT_EQ(miss.function, "Get");
}

INSTANTIATE_TEST_SUITE_P(EveryMediaKind, LongFormTest, testing::ValuesIn(LongForms()),
                         [](const testing::TestParamInfo<LongForm>& info) { return std::string(info.param.operation); });

TEST_F(ClassIdTest, TheShortFormPassesEmptyPointers)
{
    const ProbeSettings settings(AUDIO_CLASS_ID);
    // The record is copied because the filter is a temporary: RecordOf returns a reference into
    // the filter, which is gone at the end of this statement.
    const ProbeRecord record = RecordOf(factory->CreateFilterAudioEx(settings, "probe"));
    // The same five positions as in the long form, with only the settings filled in.
    const std::vector<const void*> expected{&settings, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(record.arguments, expected);

    const Raised miss = RaisedBy<AlgorithmException>([&] { factory->CreateFilterAudioEx(ProbeSettings(VIDEO_CLASS_ID), "probe"); });
    EXPECT_EQ(miss.description, "No filters registred with classId '" + VIDEO_CLASS_ID + "'");
    EXPECT_EQ(miss.function, "CreateFilterAudioEx");
}

TEST_F(ClassIdTest, TheVideoCreatorReceivesTheCallersPointerObjectAsItIsNow)
{
    const ProbeSettings settings(VIDEO_CLASS_ID);
    // What is compared is the address of the host's pointer object, not the address of the object
    // it points to.
    EXPECT_EQ(RecordOf(factory->CreateFilterVideoEx(host.video, settings, "probe")).factoryDataVideoObject, &host.factoryDataVideo);

    // The factory took no reference of its own and follows a re-pointed object.
    EXPECT_EQ(host.factoryDataVideo->GetRefCount(), 1u);
    // The pointer object keeps its address and only its target changes, so the next creation must
    // report the same address again.
    host.factoryDataVideo = new StandInFactoryDataVideo;
    const ProbeRecord record = RecordOf(factory->CreateFilterVideoEx(host.video, settings, "probe"));
    EXPECT_EQ(record.factoryDataVideoObject, &host.factoryDataVideo);
}

TEST_F(ClassIdTest, AnEmptyFunctionObjectRaisesBadFunctionCall)
{
    // The name is registered, so the lookup succeeds. The failure comes from calling the empty
    // std::function and is therefore not an AlgorithmException.
    EXPECT_THROW(factory->CreateFilterAudioEx(host.audio, ProbeSettings(AUDIO_CLASS_ID), "empty-function"), std::bad_function_call);
}

TEST_F(ClassIdTest, ACreationCallsTheRegisteredCreatorItselfNotACopy)
{
    std::vector<std::pair<std::string, std::function<Created()>>> creations;
    // The four table rows and the two calls added below make six creations to compare.
    for (const LongForm& form : LongForms()) {
        creations.emplace_back(form.operation, [&, form] { return form.create(*factory, host, ProbeSettings(form.classId), "probe"); });
    }
    creations.emplace_back("CreateFilterAudioEx(settings)", [&] { return factory->CreateFilterAudioEx(ProbeSettings(AUDIO_CLASS_ID), "probe"); });
    creations.emplace_back("CreateFilterAudioVolume", [&] { return factory->CreateFilterAudioVolume(host.audio, "volume"); });
    for (const auto& [operation, create] : creations) {
        // The first creation sets the baseline, so copies made while registering do not matter. A
        // creation that copied the function object would raise the count between the two calls.
        const int before = RecordOf(create()).creatorCopies;
        EXPECT_EQ(RecordOf(create()).creatorCopies, before) << operation;
    }
}

// The audio-volume creation and another audio class id share one registry,
// which remembers the class id it found first: whichever comes first, each
// keeps finding its own creators while the two alternate.
TEST_F(ClassIdTest, AudioVolumeAndAnotherAudioClassIdFindTheirOwnCreatorsInEitherOrder)
{
    // The lambda's deduced return type is a plain string, so the name is copied out before the
    // temporary filter is destroyed.
    const auto volume = [&](IFilterFactory& f) { return RecordOf(f.CreateFilterAudioVolume(host.audio, ImplNames::DEFAULT)).implName; };
    const auto other = [&](IFilterFactory& f) { return RecordOf(f.CreateFilterAudioEx(ProbeSettings(AUDIO_CLASS_ID), ImplNames::DEFAULT)).implName; };
    for (const bool volumeFirst : {true, false}) {
        SCOPED_TRACE(volumeFirst ? "audio volume first" : "other class id first");
        // Each order needs a new factory, because one that has already looked up a class id would
        // carry that into the second order.
        const FilterFactoryPtr fresh = host.Create();
        // With audio volume first the sequence is volume, other, volume, volume, other, volume.
        // Otherwise it is other, volume, other, volume. Together they cover both starting points,
        // alternation and a repeated lookup.
        for (int round = 0; round < 2; ++round) {
            if (volumeFirst) {
                EXPECT_EQ(volume(*fresh), "volume");
            }
            EXPECT_EQ(other(*fresh), "probe");
            EXPECT_EQ(volume(*fresh), "volume");
        }
    }
}

// Each factory finds class ids in registries of its own, also once another
// factory has found them: here one loaded from another plugin folder, whose
// modules register other names and no audio-volume creator.
TEST_F(ClassIdTest, EachFactoryFindsTheClassIdsOfItsOwnModules)
{
    // Both lookups succeed before the second factory exists, so whatever the first one remembers
    // is already filled in.
    EXPECT_EQ(RecordOf(factory->CreateFilterAudioEx(ProbeSettings(AUDIO_CLASS_ID), "probe")).implName, "probe");
    EXPECT_TRUE(factory->CreateFilterAudioVolume(host.audio, "volume"));

    // Changing the folder affects factories created from here on; the fixture's factory keeps what
    // it has registered.
    UsePlugins("ordered", PluginLoader::LoadMode::Synchronous);
    const FilterFactoryPtr other = host.Create();
    EXPECT_TRUE(other->CreateFilterAudioEx(ProbeSettings(AUDIO_CLASS_ID), "shared"));
    // Two different failures: "ordered" has the audio class id but not this name, while the
    // audio-volume class id is missing there altogether.
    EXPECT_EQ(RaisedBy<AlgorithmException>([&] { other->CreateFilterAudioEx(ProbeSettings(AUDIO_CLASS_ID), "probe"); }).description,
              "probe for " + AUDIO_CLASS_ID + " was not registered");
    EXPECT_EQ(RaisedBy<AlgorithmException>([&] { other->CreateFilterAudioVolume(host.audio, "volume"); }).description,
              "No filters registred with classId '" + SettingsFilterAudioVolume::CLASS_ID + "'");

    // The check in the other direction: a name registered only for the second factory must not
    // show up in the first.
    EXPECT_EQ(RaisedBy<AlgorithmException>([&] { factory->CreateFilterAudioEx(ProbeSettings(AUDIO_CLASS_ID), "shared"); }).description,
              "shared for " + AUDIO_CLASS_ID + " was not registered");
    EXPECT_TRUE(factory->CreateFilterAudioVolume(host.audio, "volume"));
}

TEST_F(ClassIdTest, AudioVolumeIsBuiltThroughItsSettingsClassId)
{
    // "volume", registered first, is the default.
    for (const std::string& implName : {std::string("volume"), ImplNames::DEFAULT}) {
        const boost::intrusive_ptr<IFilterAudioVolume> volume = factory->CreateFilterAudioVolume(host.audio, implName);
        ASSERT_TRUE(volume);
        EXPECT_EQ(RecordOf(volume).implName, "volume");
        // Going from the general filter type to the audio-volume interface leaves no extra
        // reference behind.
        EXPECT_EQ(volume->GetRefCount(), 1u);
    }
    // An object that is not an audio-volume filter is dropped, not reported.
    EXPECT_FALSE(factory->CreateFilterAudioVolume(host.audio, "not-volume"));

    // The audio-volume path has no failure text of its own: a missing name is reported by Get,
    // with the settings' class id in the message.
    const Raised miss = RaisedBy<AlgorithmException>([&] { factory->CreateFilterAudioVolume(host.audio, "missing"); });
    EXPECT_EQ(miss.description, "missing for " + SettingsFilterAudioVolume::CLASS_ID + " was not registered");
    EXPECT_EQ(miss.function, "Get");
    EXPECT_TRUE(miss.file.ends_with("Proc/Filters/FilterFactory/FilterFactory.h")) << miss.file;
}

TEST_F(ClassIdTest, AudioVolumeWithoutItsClassIdRaisesTheClassIdFailure)
{
    UsePlugins("none", PluginLoader::LoadMode::Synchronous);
    const FilterFactoryPtr empty = host.Create();
    const Raised miss = RaisedBy<AlgorithmException>([&] { empty->CreateFilterAudioVolume(host.audio, ImplNames::DEFAULT); });
    EXPECT_EQ(miss.description, "No filters registred with classId '" + SettingsFilterAudioVolume::CLASS_ID + "'");
    // The recorded function is CreateFilterAudioEx, although the client called
    // CreateFilterAudioVolume, because the audio-volume path goes through that operation.
    EXPECT_EQ(miss.function, "CreateFilterAudioEx");
}

// Each factory finds the audio-volume entries in its own registry, though it
// keeps them once found: with two factories alive, a lookup made by one is
// never the answer of the other.
TEST_F(ClassIdTest, TwoFactoriesFindTheAudioVolumeClassIdEachInItsOwnPlugins)
{
    // This lookup comes first so that the fixture's factory already holds its entries when the
    // second one is asked.
    EXPECT_EQ(RecordOf(factory->CreateFilterAudioVolume(host.audio, ImplNames::DEFAULT)).implName, "volume");

    UsePlugins("none", PluginLoader::LoadMode::Synchronous);
    const FilterFactoryPtr other = host.Create();
    const Raised miss = RaisedBy<AlgorithmException>([&] { other->CreateFilterAudioVolume(host.audio, ImplNames::DEFAULT); });
    EXPECT_EQ(miss.description, "No filters registred with classId '" + SettingsFilterAudioVolume::CLASS_ID + "'");

    // Asked again after the other factory's miss, which must not have replaced or cleared the
    // entries found earlier.
    EXPECT_EQ(RecordOf(factory->CreateFilterAudioVolume(host.audio, ImplNames::DEFAULT)).implName, "volume");
}

} // namespace
} // namespace Tarvex::Testing
