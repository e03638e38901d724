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

    // Takes one reference and returns the new count. Any thread; never throws.
    virtual unsigned int AddRef() const = 0;
    // The current count, already stale when another thread holds a reference.
    virtual unsigned int GetRefCount() const = 0;
    // Drops one reference and returns the new count; at zero the object
    // destroys itself, and the caller must not touch it again.
    virtual unsigned int Release() const = 0;
};

// Thread-safe counter that objects embed and forward their counting to. It
// starts at zero and only counts: deleting the object is the owner's part.
class TARVEX_PLATFORM_EXPORT RefCountImpl {
public:
    RefCountImpl() noexcept;
    ~RefCountImpl();
    RefCountImpl(const RefCountImpl&) = delete;
    RefCountImpl& operator=(const RefCountImpl&) = delete;

    // Adds one and returns the new count (atomic, any thread).
    unsigned int AddRefImpl() const noexcept;
    // The current count.
    unsigned int GetRefCountImpl() const noexcept;
    // Subtracts one and returns the new count; the caller deletes its object
    // when that is zero.
    unsigned int ReleaseImpl() const noexcept;

private:
    mutable std::atomic<unsigned int> m_count;
};

// boost::intrusive_ptr's hook: object->AddRef().
TARVEX_PLATFORM_EXPORT void intrusive_ptr_add_ref(const IRefCountable* object);
// boost::intrusive_ptr's hook: object->Release(), which may destroy it.
TARVEX_PLATFORM_EXPORT void intrusive_ptr_release(const IRefCountable* object);

// Implements IRefCountable for a concrete class deriving from one or more
// interfaces: the usual base of a plugin's filter objects.
template <class... Interfaces>
// The object starts with a count of zero and deletes itself when Release
// brings the count back to zero; counting is safe from any thread.
class RefCounted : public Interfaces... {
public:
    // Takes one reference and returns the new count.
    unsigned int AddRef() const override { return m_refCounter.AddRefImpl(); }
    // The current count.
    unsigned int GetRefCount() const override { return m_refCounter.GetRefCountImpl(); }
    // Drops one reference; deletes the object when the count reaches zero.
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
