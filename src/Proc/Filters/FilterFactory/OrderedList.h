#pragma once

// AppendOnlyList: a list that one writer at a time appends to while any number
// of readers walk it without a lock.

#include <atomic>
#include <type_traits>
#include <utility>

namespace Tarvex::Proc {

// Entries live in nodes that never move and are freed only with the list.
// Append links a fully built node with a release store, and readers follow the
// links with acquire loads, so a reader sees each entry either completely or
// not at all, in append order, and never waits. Appends must be serialised by
// the caller; reads may run concurrently with them and with each other.
template <class T>
class AppendOnlyList {
    struct Node;

public:
    class Iterator {
    public:
        explicit Iterator(const Node* node) noexcept : m_node(node) {}
        const T& operator*() const noexcept { return m_node->value; }
        Iterator& operator++() noexcept
        {
            m_node = m_node->next.load(std::memory_order_acquire);
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return m_node == other.m_node; }

    private:
        const Node* m_node;
    };

    AppendOnlyList() = default;
    AppendOnlyList(const AppendOnlyList&) = delete;
    AppendOnlyList& operator=(const AppendOnlyList&) = delete;
    ~AppendOnlyList()
    {
        const Node* node = m_head.load(std::memory_order_relaxed);
        while (node) {
            const Node* next = node->next.load(std::memory_order_relaxed);
            delete node;
            node = next;
        }
    }

    // Builds an entry from the arguments and makes it the last one. Not to be
    // called concurrently with another Append on the same list. If building
    // the entry throws, the list is unchanged.
    template <class... Arguments>
    T& Append(Arguments&&... arguments)
    {
        Node* node = new Node(std::forward<Arguments>(arguments)...);
        std::atomic<Node*>& link = m_tail ? m_tail->next : m_head;
        link.store(node, std::memory_order_release);
        m_tail = node;
        return node->value;
    }

    Iterator begin() const noexcept { return Iterator(m_head.load(std::memory_order_acquire)); }
    Iterator end() const noexcept { return Iterator(nullptr); }

private:
    struct Node {
        template <class... Arguments>
        explicit Node(Arguments&&... arguments) : value(Build(std::forward<Arguments>(arguments)...))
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

        T value;
        std::atomic<Node*> next{nullptr};
    };

    std::atomic<Node*> m_head{nullptr};
    Node* m_tail = nullptr; // touched by Append only
};

} // namespace Tarvex::Proc
