#pragma once

// Not for hosts: installed only because FilterFactory.h needs it.
// ClassIdRegistry: the creators of one media kind by settings class id, each
// class id with its entries in load order.

#include "Proc/Filters/FilterFactory/CreatorList.h"

#include <boost/config.hpp>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tarvex::Proc::Details {

// Creators of one media kind by settings class id, which one writer at a time
// inserts into while any number of readers look class ids up without a lock.
//
// Each class id has a LiveCreatorList, in a node that never moves and lives
// as long as the registry. An index finds the node: an open-addressing hash
// table of node pointers, probed linearly and kept at most half full. A slot
// changes once, from null to a node, by a release store; readers acquire-load
// the table and its slots, so a node they find is complete, and a class id
// registered before a lookup started is found: every slot on its probe path
// was filled before its own. When the table would pass half full, a table of
// twice the size is filled with every node and published through m_table.
// Readers may still be probing the old one, which is therefore kept until the
// registry dies; with the sizes doubling, all tables together take less than
// twice the slots of the last one.
template <class Creator>
class ClassIdRegistry {
public:
    // The list of one class id.
    using Entries = LiveCreatorList<Creator>;

    ClassIdRegistry() = default;
    ClassIdRegistry(const ClassIdRegistry&) = delete;
    ClassIdRegistry& operator=(const ClassIdRegistry&) = delete;

    // The entries registered under classId in load order, or null if there
    // are none. Takes no lock; may run concurrently with Insert. The first
    // class id found is remembered: finding it again costs a comparison of
    // the class id instead of hashing it.
    const Entries* Find(const std::string& classId) const noexcept
    {
        const Node* node = m_remembered.load(std::memory_order_acquire);
        if (BOOST_LIKELY(node && node->classId == classId)) {
            return &node->entries;
        }
        return FindInTable(classId, node);
    }

    // Inserts the entry built from entry (CreatorEntry's arguments) at order
    // into the entries of classId. Not to be called concurrently with another
    // Insert. A new class id is published in the index, and for ForEach, only
    // once its first entry is linked, so that a reader finds either no class
    // id or one with an entry. If an allocation throws, the registry is
    // unchanged.
    template <class... Entry>
    void Insert(const LoadOrder& order, const std::string& classId, Entry&&... entry)
    {
        const std::size_t hash = std::hash<std::string>()(classId);
        if (Node* node = m_tables.empty() ? nullptr : Probe(*m_tables.back(), classId, hash)) {
            node->entries.Insert(order, std::forward<Entry>(entry)...);
            return;
        }
        Node& node = m_nodes.emplace_back(classId, hash);
        try {
            // The entry before the node's slot: a reader never finds the class
            // id without it.
            node.entries.Insert(order, std::forward<Entry>(entry)...);
            if (m_tables.empty() || 2 * m_nodes.size() > m_tables.back()->slots.size()) {
                Grow();
            } else {
                Publish(*m_tables.back(), node);
            }
        } catch (...) {
            m_nodes.pop_back();
            throw;
        }
        (m_lastNode ? m_lastNode->nextNode : m_firstNode).store(&node, std::memory_order_release);
        m_lastNode = &node;
    }

    // Calls visit(classId, entries) for every class id, in the order of their
    // first registrations. Takes no lock; may run concurrently with Insert,
    // and visits every class id whose first registration completed before it
    // started.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (const Node* node = m_firstNode.load(std::memory_order_acquire); node; node = node->nextNode.load(std::memory_order_acquire)) {
            visit(node->classId, node->entries);
        }
    }

private:
    struct Node {
        Node(const std::string& id, std::size_t idHash) : classId(id), hash(idHash) {}

        const std::string classId;
        const std::size_t hash;
        Entries entries;
        std::atomic<const Node*> nextNode{nullptr}; // the next class id ForEach visits
    };

    struct Table {
        explicit Table(std::size_t size) : slots(size) {}

        std::vector<std::atomic<Node*>> slots; // a power of two of them
    };

    // Find past the remembered class id, remembered, which is null until a
    // lookup has found one. Kept out of line: Find inlined is the comparison
    // alone.
    BOOST_NOINLINE const Entries* FindInTable(const std::string& classId, const Node* remembered) const noexcept
    {
        const Table* table = m_table.load(std::memory_order_acquire);
        const Node* const found = table ? Probe(*table, classId, std::hash<std::string>()(classId)) : nullptr;
        if (found && !remembered) {
            // Racing first lookups may each store their own: a node is right
            // for its class id whichever stays, and a lookup that finds the
            // slot set never writes it.
            m_remembered.store(found, std::memory_order_release);
        }
        return found ? &found->entries : nullptr;
    }

    // The node of classId in table, or null. The probe ends at the first empty slot.
    static Node* Probe(const Table& table, const std::string& classId, std::size_t hash) noexcept
    {
        const std::size_t mask = table.slots.size() - 1;
        for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
            Node* node = table.slots[index].load(std::memory_order_acquire);
            if (!node || (node->hash == hash && node->classId == classId)) {
                return node;
            }
        }
    }

    // Publishes node in the first empty slot of its probe path.
    static void Publish(Table& table, Node& node) noexcept
    {
        const std::size_t mask = table.slots.size() - 1;
        std::size_t index = node.hash & mask;
        while (table.slots[index].load(std::memory_order_relaxed)) {
            index = (index + 1) & mask;
        }
        table.slots[index].store(&node, std::memory_order_release);
    }

    // Builds a table of twice the size holding every node, and publishes it.
    void Grow()
    {
        constexpr std::size_t kFirstSize = 16;
        auto table = std::make_unique<Table>(m_tables.empty() ? kFirstSize : 2 * m_tables.back()->slots.size());
        for (Node& node : m_nodes) {
            Publish(*table, node);
        }
        m_tables.push_back(std::move(table));
        m_table.store(m_tables.back().get(), std::memory_order_release);
    }

    std::atomic<const Table*> m_table{nullptr}; // the table lookups probe
    // The node of the first class id a lookup found; written while null only.
    mutable std::atomic<const Node*> m_remembered{nullptr};
    std::atomic<const Node*> m_firstNode{nullptr}; // the class id ForEach visits first
    // Touched by Insert only.
    std::deque<Node> m_nodes;                     // one per class id, in registration order
    std::vector<std::unique_ptr<Table>> m_tables; // every table published, the current one last
    Node* m_lastNode = nullptr;                   // the class id ForEach visits last
};

} // namespace Tarvex::Proc::Details
