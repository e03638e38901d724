// Virtual-table layout of the factory and registration interfaces, on which
// plugin modules built separately depend: the destructor first, then every
// operation in declaration order.

#include <Tarvex/Proc/IFilterFactory.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace Tarvex::Testing {
namespace {

using namespace Tarvex::Proc;

// The slots are read from member pointers as the Itanium C++ ABI lays them
// out on x86-64; elsewhere the tests are skipped with that reason.
#if defined(__x86_64__) && !defined(_MSC_VER)
#define TARVEX_ITANIUM_X86_64 1
// Under the Itanium C++ ABI a pointer to a virtual member function holds one
// plus the byte offset of its slot in the virtual table.
template <class Member>
std::ptrdiff_t Slot(Member member)
{
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation));
    Representation representation{};
    std::memcpy(&representation, &member, sizeof representation);
    return static_cast<std::ptrdiff_t>((representation.pointer - 1) / sizeof(void*));
}

// A virtual destructor takes two slots here (complete and deleting), so the
// first operation after it has slot 2 and the others follow without gaps.
void ExpectSlotsFollowTheDestructor(const std::vector<std::ptrdiff_t>& slots)
{
    std::vector<std::ptrdiff_t> expected(slots.size());
    std::iota(expected.begin(), expected.end(), 2);
    EXPECT_EQ(slots, expected);
}

using F = IFilterFactory;
using R = IFilterFactoryRegistrator;
#endif

TEST(InterfaceLayoutTest, FilterFactoryOperationsFollowTheDestructorInOrder)
{
#if defined(TARVEX_ITANIUM_X86_64)
    ExpectSlotsFollowTheDestructor({
        Slot(&F::AddRef), Slot(&F::GetRefCount), Slot(&F::Release),
        Slot(&F::CreateFilterResize), Slot(&F::CreateFilterFrameRate), Slot(&F::CreateFilterResample),
        Slot(&F::CreateFilterAudioHistogram), Slot(&F::CreateFilterAudioMixer), Slot(&F::CreateFilterAudioVolume),
        Slot(&F::CreateFilterAudioFormatter), Slot(&F::CreateFilterCutController), Slot(&F::CreateFilterRepeatController),
        Slot(&F::CreateFilterSubtitleDrawer), Slot(&F::CreateFilterApplyEffectsVideo), Slot(&F::CreateFilterApplyEffectsAudio),
        Slot(&F::CreateFilterCRCStreamController), Slot(&F::CreateFilterCacheController), Slot(&F::CreateFilterCropDetector),
        Slot(&F::CreateFilterSeekController), Slot(&F::CreateFilterJoinVideo), Slot(&F::CreateFilterJoinAudio),
        Slot(&F::CreateFilterJoinRaw), Slot(&F::CreateFilterSmartMapVideo), Slot(&F::CreateFilterSmartMapAudio),
        Slot(&F::CreateFilterRepeatVideo), Slot(&F::CreateFilterRepeatAudio), Slot(&F::CreateFilterVolumeDetector),
        Slot(&F::CreateFilterOverlayStream),
        Slot(static_cast<StreamAudioPtr (F::*)(const StreamAudioPtr&, const SettingsFilter&, const std::string&)>(&F::CreateFilterAudioEx)),
        Slot(static_cast<StreamAudioPtr (F::*)(const SettingsFilter&, const std::string&)>(&F::CreateFilterAudioEx)),
        Slot(&F::CreateFilterVideoEx), Slot(&F::CreateFilterSubtitleEx), Slot(&F::CreateFilterRawEx),
        Slot(&F::CreateFilterLosslessDetector),
    });
#else
    GTEST_SKIP() << "virtual-table slots are read from Itanium C++ ABI member pointers, on x86-64 only";
#endif
}

TEST(InterfaceLayoutTest, RegistratorOperationsFollowTheDestructorInOrder)
{
#if defined(TARVEX_ITANIUM_X86_64)
    ExpectSlotsFollowTheDestructor({
        Slot(&R::RegisterFilterResize), Slot(&R::RegisterFilterFrameRate), Slot(&R::RegisterFilterResample),
        Slot(&R::RegisterFilterAudioHistogram), Slot(&R::RegisterFilterAudioMixer), Slot(&R::RegisterFilterAudioFormatter),
        Slot(&R::RegisterFilterCutController), Slot(&R::RegisterFilterRepeatController), Slot(&R::RegisterFilterSubtitleDrawer),
        Slot(&R::RegisterFilterOrphan), Slot(&R::RegisterFilterApplyEffectsVideo), Slot(&R::RegisterFilterApplyEffectsAudio),
        Slot(&R::RegisterFilterCRCStreamController), Slot(&R::RegisterFilterCacheController), Slot(&R::RegisterFilterCropDetector),
        Slot(&R::RegisterFilterSeekController), Slot(&R::RegisterFilterJoinVideo), Slot(&R::RegisterFilterJoinAudio),
        Slot(&R::RegisterFilterJoinRaw), Slot(&R::RegisterFilterSmartMapVideo), Slot(&R::RegisterFilterSmartMapAudio),
        Slot(&R::RegisterFilterRepeatVideo), Slot(&R::RegisterFilterRepeatAudio), Slot(&R::RegisterFilterVolumeDetector),
        Slot(&R::RegisterFilterOverlayStream), Slot(&R::RegisterFilterLosslessDetector),
        Slot(&R::RegisterFilterAudioEx), Slot(&R::RegisterFilterVideoEx), Slot(&R::RegisterFilterSubtitleEx), Slot(&R::RegisterFilterRawEx),
    });
#else
    GTEST_SKIP() << "virtual-table slots are read from Itanium C++ ABI member pointers, on x86-64 only";
#endif
}

TEST(InterfaceLayoutTest, AlgorithmFactoryOperationsFollowTheDestructorInOrder)
{
#if defined(TARVEX_ITANIUM_X86_64)
    ExpectSlotsFollowTheDestructor({Slot(&IAlgorithmFactory::AddRef), Slot(&IAlgorithmFactory::GetRefCount), Slot(&IAlgorithmFactory::Release),
                                    Slot(&IAlgorithmFactory::CreateAudioFormatter)});
    ExpectSlotsFollowTheDestructor({Slot(&IAlgorithmFactoryRegistrator::RegisterAudioFormatter)});
#else
    GTEST_SKIP() << "virtual-table slots are read from Itanium C++ ABI member pointers, on x86-64 only";
#endif
}

} // namespace
} // namespace Tarvex::Testing
