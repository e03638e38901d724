#pragma once

// A meeting point for a fixed number of threads, reusable round after round.
// Tests use it instead of std::barrier, which in MinGW's libstdc++ 12 can
// leave a thread waiting for ever under Wine.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>

namespace Tarvex::Testing {

class Rendezvous {
public:
    // roundEnd, if given, runs on the last thread to arrive, before any
    // thread of the round goes on.
    explicit Rendezvous(std::size_t threads, std::function<void()> roundEnd = {}) : m_threads(threads), m_roundEnd(std::move(roundEnd)) {}

    // Returns once every thread of the round has arrived.
    void ArriveAndWait()
    {
        std::unique_lock lock(m_mutex);
        const std::size_t round = m_round;
        if (++m_arrived == m_threads) {
            if (m_roundEnd) {
                m_roundEnd();
            }
            m_arrived = 0;
            ++m_round;
            m_roundDone.notify_all();
            return;
        }
        m_roundDone.wait(lock, [&] { return m_round != round; });
    }

private:
    const std::size_t m_threads;
    const std::function<void()> m_roundEnd;
    std::mutex m_mutex;
    std::condition_variable m_roundDone;
    std::size_t m_arrived = 0;
    std::size_t m_round = 0;
};

} // namespace Tarvex::Testing
