// Isolated runs on Windows carry their task out in the inspector's own
// process for now: a crash there ends the inspector, and the time limit does
// not apply. The interface is that of a child process, so that one can take
// this file's place.
#include "../Child.h"

#include "../Isolation.h"

namespace Tarvex::Inspect {

struct Child::State {
    std::string output;
    bool read = false;
};

Child::Child(const boost::json::value& task) : m_state(std::make_unique<State>())
{
    RunChild(task, [this](const std::string& line) { m_state->output += line; });
}

Child::~Child() = default;

Child::Read Child::ReadUntil(std::string& text, std::chrono::steady_clock::time_point)
{
    if (m_state->read) {
        return Read::Ended;
    }
    m_state->read = true;
    text += m_state->output;
    return Read::Some;
}

void Child::Kill() {}

ChildEnd Child::Wait()
{
    return {.clean = true, .how = {}, .detail = {}};
}

} // namespace Tarvex::Inspect
