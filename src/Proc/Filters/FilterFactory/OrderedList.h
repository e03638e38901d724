#pragma once

// Not for hosts: installed only because FilterFactory.h needs it.
// OrderedList: a list kept in the order of its entries' keys that one writer
// at a time inserts into while any number of readers walk it without a lock.

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace Tarvex::Proc::Details {

// Entries live in nodes that never move and are freed only with the list,
// each with its Key, which orders them (by its operator<=). Insert links a
// fully built node, whose own link is already set, with a release store into
// its predecessor's link, and readers follow the links with acquire loads: a
// reader sees each entry either completely or not at all, in key order, and
// never waits. Inserts must be serialised by the caller; reads may run
// concurrently with them and with each other.
template <class T, class Key>
class OrderedList {
    struct Node;

public:
    // A forward iterator over the entries in key order; an entry inserted
    // after the iterator has passed its place is not seen.
    class Iterator {
    public:
        // At node; null is the end.
        explicit Iterator(const Node* node) noexcept : m_node(node) {}
        // The entry, which never moves while the list lives.
        const T& operator*() const noexcept { return m_node->value; }
        // To the next entry, with an acquire load of the link.
        Iterator& operator++() noexcept
        {
            m_node = m_node->next.load(std::memory_order_acquire);
            return *this;
        }
        // True at the same entry, or both at the end.
        bool operator==(const Iterator& other) const noexcept { return m_node == other.m_node; }

    private:
        const Node* m_node;
    };

    OrderedList() = default;
    OrderedList(const OrderedList&) = delete;
    OrderedList& operator=(const OrderedList&) = delete;
    ~OrderedList()
    {
        const Node* node = m_head.load(std::memory_order_relaxed);
        while (node) {
            const Node* next = node->next.load(std::memory_order_relaxed);
            delete node;
            node = next;
        }
    }

    // Builds an entry from the arguments and links it after every entry of an
    // earlier or equal key. Not to be called concurrently with another Insert
    // on the same list. If building the entry throws, the list is unchanged.
    template <class... Arguments>
    T& Insert(const Key& key, Arguments&&... arguments)
    {
        Node* node = new Node(key, std::forward<Arguments>(arguments)...);
        // Most entries come in order: then the new node goes last.
        std::atomic<Node*>* link = m_tail && m_tail->key <= key ? &m_tail->next : &m_head;
        for (Node* next = link->load(std::memory_order_relaxed); next && next->key <= key; next = link->load(std::memory_order_relaxed)) {
            link = &next->next;
        }
        Node* const successor = link->load(std::memory_order_relaxed);
        node->next.store(successor, std::memory_order_relaxed);
        link->store(node, std::memory_order_release);
        if (!successor) {
            m_tail = node;
        }
        return node->value;
    }

    // The first entry, with an acquire load; safe during an Insert.
    Iterator begin() const noexcept { return Iterator(m_head.load(std::memory_order_acquire)); }
    // Past the last entry.
    Iterator end() const noexcept { return Iterator(nullptr); }

private:
    struct Node {
        template <class... Arguments>
        explicit Node(const Key& nodeKey, Arguments&&... arguments) : value(Build(std::forward<Arguments>(arguments)...)), key(nodeKey)
        {
        }

        // T(arguments...) where T has such a constructor, else the aggregate
        // T{arguments...}.
        template <class... Arguments>
        static T Build(Arguments&&... arguments)
        {
            if constexpr (std::is_constructible_v<T, Arguments&&...>) {
                return T(std::forward<Arguments>(arguments)...);
            } else {
                return T{std::forward<Arguments>(arguments)...};
            }
        }

        // What readers use first, the link ahead of an entry whose tail they
        // may never read, then what only Insert reads.
        std::atomic<Node*> next{nullptr};
        T value;
        const Key key;
    };

    // On a cache line of its own: Insert writes m_tail at nearly every
    // registration, while every lookup reads m_head.
    static constexpr std::size_t kCacheLine = 64;

    std::atomic<Node*> m_head{nullptr};
    alignas(kCacheLine) Node* m_tail = nullptr; // touched by Insert only
};

} // namespace Tarvex::Proc::Details
