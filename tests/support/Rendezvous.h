#pragma once

// A meeting point for a fixed number of threads, reusable round after round.
// Tests use it instead of std::barrier, which in MinGW's libstdc++ 12 can
// leave a thread waiting for ever under Wine.
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace Tarvex::Testing {

class Rendezvous {
public:
    explicit Rendezvous(std::size_t threads) : m_threads(threads) {}

    // Returns once every thread of the round has arrived.
    void ArriveAndWait()
    {
        std::unique_lock lock(m_mutex);
        const std::size_t round = m_round;
        if (++m_arrived == m_threads) {
            m_arrived = 0;
            ++m_round;
            m_roundDone.notify_all();
            return;
        }
        m_roundDone.wait(lock, [&] { return m_round != round; });
    }

private:
    const std::size_t m_threads;
    std::mutex m_mutex;
    std::condition_variable m_roundDone;
    std::size_t m_arrived = 0;
    std::size_t m_round = 0;
};

} // namespace Tarvex::Testing
