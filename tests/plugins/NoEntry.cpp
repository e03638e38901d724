// A loadable library that exports neither entry point.
#include <Tarvex/Plugin.h>

TARVEX_PLUGIN_EXPORT int NotAnEntryPoint()
{
    return 0;
}
