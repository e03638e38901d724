// The peer figure: GStreamer's creation of its "identity" element.
#include "Rows.h"

#include <gst/gst.h>

#include <stdexcept>

namespace Tarvex::Bench {

double GStreamerIdentityNsPerCall(int count)
{
    // The static's initialiser runs gst_init on the first call only and before NsPerCall starts,
    // so its cost stays out of the figure.
    static const bool initialised = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    benchmark::DoNotOptimize(initialised);
    return NsPerCall(count, [] {
        GstElement* element = gst_element_factory_make("identity", nullptr);
        if (element == nullptr) {
            throw std::runtime_error("GStreamer has no identity element");
        }
        // Drops the new element's only, still floating, reference, so each pass also pays for
        // destruction and elements don't pile up.
        gst_object_unref(element);
    });
}

} // namespace Tarvex::Bench
