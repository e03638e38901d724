#pragma once

// Intrusive reference counting: IRefCountable, RefCountImpl and RefCounted<>,
// which implements the counting for any interface.

#include <Tarvex/PlatformExport.h>
#include <Tarvex/Visibility.h>

#include <atomic>

namespace Tarvex {

// Intrusive reference counting. Objects are created with a count of zero; the
// first boost::intrusive_ptr takes the first reference and the Release that
// returns zero destroys the object.
// The destructor is declared first: it takes the first slots of the virtual
// table, ahead of the counting operations, as plugins built elsewhere expect.
class TARVEX_INTERFACE IRefCountable {
protected:
    virtual ~IRefCountable() = default;

public:
    IRefCountable() = default;
    IRefCountable(const IRefCountable&) = delete;
    IRefCountable& operator=(const IRefCountable&) = delete;

    virtual unsigned int AddRef() const = 0;
    virtual unsigned int GetRefCount() const = 0;
    virtual unsigned int Release() const = 0;
};

// Thread-safe counter that objects embed and forward their counting to.
class TARVEX_PLATFORM_EXPORT RefCountImpl {
public:
    RefCountImpl() noexcept;
    ~RefCountImpl();
    RefCountImpl(const RefCountImpl&) = delete;
    RefCountImpl& operator=(const RefCountImpl&) = delete;

    unsigned int AddRefImpl() const noexcept;
    unsigned int GetRefCountImpl() const noexcept;
    unsigned int ReleaseImpl() const noexcept;

private:
    mutable std::atomic<unsigned int> m_count;
};

TARVEX_PLATFORM_EXPORT void intrusive_ptr_add_ref(const IRefCountable* object);
TARVEX_PLATFORM_EXPORT void intrusive_ptr_release(const IRefCountable* object);

// Implements IRefCountable for a concrete class deriving from one or more
// interfaces: the usual base of a plugin's filter objects.
template <class... Interfaces>
class RefCounted : public Interfaces... {
public:
    unsigned int AddRef() const override { return m_refCounter.AddRefImpl(); }
    unsigned int GetRefCount() const override { return m_refCounter.GetRefCountImpl(); }
    unsigned int Release() const override
    {
        const unsigned int count = m_refCounter.ReleaseImpl();
        if (count == 0) {
            delete this;
        }
        return count;
    }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    RefCountImpl m_refCounter;
};

} // namespace Tarvex
