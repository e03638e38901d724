// The tasks of isolated runs, as a child process receives them: one module's
// inspection, or the real factories' registrations and creations.
#include "Creation.h"
#include "Inspection.h"
#include "Isolation.h"

#include <boost/json.hpp>

#include <stdexcept>

namespace json = boost::json;

namespace Tarvex::Inspect {

void RunTask(const json::value& task, Channel& channel)
{
    const json::object& object = task.as_object();
    const std::string kind = json::value_to<std::string>(object.at("task"));
    if (kind == "module") {
        RunModuleTask(object, channel);
    } else if (kind == "factory") {
        RunFactoryTask(object, channel);
    } else {
        throw std::logic_error("unknown task " + kind);
    }
}

} // namespace Tarvex::Inspect
