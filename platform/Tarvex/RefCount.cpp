// RefCountImpl and the intrusive_ptr hooks of IRefCountable.
#include <Tarvex/RefCount.h>

namespace Tarvex {

RefCountImpl::RefCountImpl() noexcept : m_count(0) {}

RefCountImpl::~RefCountImpl() = default;

unsigned int RefCountImpl::AddRefImpl() const noexcept
{
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

unsigned int RefCountImpl::GetRefCountImpl() const noexcept
{
    return m_count.load(std::memory_order_acquire);
}

unsigned int RefCountImpl::ReleaseImpl() const noexcept
{
    // acq_rel: every write made through other references happens before the
    // destruction that follows the release to zero.
    return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

void intrusive_ptr_add_ref(const IRefCountable* object)
{
    object->AddRef();
}

void intrusive_ptr_release(const IRefCountable* object)
{
    object->Release();
}

} // namespace Tarvex
