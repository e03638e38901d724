#pragma once

// Not for hosts: installed only because PluginLoaderImpl.h needs it.
// InfoLogged and TARVEX_LOG_INFO: INFO lines built only when glog keeps them.

#include <glog/logging.h>

namespace Tarvex::Core::Utils {

// Whether glog keeps INFO lines, writing them or handing them to sinks. glog
// builds a whole message (time stamp, time zone) before it drops a line, so
// the loader builds none that glog would drop.
inline bool InfoLogged()
{
    return google::GLOG_INFO >= FLAGS_minloglevel;
}

} // namespace Tarvex::Core::Utils

// An INFO line written only when glog keeps INFO lines; else its stream
// expression is not evaluated.
#define TARVEX_LOG_INFO LOG_IF(INFO, ::Tarvex::Core::Utils::InfoLogged())
