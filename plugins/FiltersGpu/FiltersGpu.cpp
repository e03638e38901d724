// FiltersGpu: a second implementation of Resize and ApplyEffectsVideo,
// registered as "gpu". Clients pick it by name; ImplNames::DEFAULT keeps
// choosing the implementation registered first.
#include <Tarvex/Plugin.h>

#include <utility>

using namespace Tarvex::Proc;

namespace {

const std::string IMPL = "gpu";

// Both kinds keep their input's format and hold the effect factory they were
// created with.
template <class Interface>
class GpuVideoFilter : public Tarvex::RefCounted<Interface> {
public:
    GpuVideoFilter(StreamVideoPtr input, EffectFactoryPtr effectFactory) : m_input(std::move(input)), m_effectFactory(std::move(effectFactory)) {}

    VideoFormat GetVideoFormat() const override { return m_input ? m_input->GetVideoFormat() : VideoFormat{}; }

private:
    StreamVideoPtr m_input;
    EffectFactoryPtr m_effectFactory;
};

boost::intrusive_ptr<IFilterResize> CreateResize(const StreamVideoPtr& input, const EffectFactoryPtr& effectFactory)
{
    return new GpuVideoFilter<IFilterResize>(input, effectFactory);
}

boost::intrusive_ptr<IFilterApplyEffectsVideo> CreateApplyEffectsVideo(const StreamVideoPtr& input, const EffectFactoryPtr& effectFactory)
{
    return new GpuVideoFilter<IFilterApplyEffectsVideo>(input, effectFactory);
}

} // namespace

TARVEX_PLUGIN_EXPORT void FilterRegistrator(IFilterFactoryRegistrator* registrator)
{
    registrator->RegisterFilterResize(IMPL, &CreateResize);
    registrator->RegisterFilterApplyEffectsVideo(IMPL, &CreateApplyEffectsVideo);
}
