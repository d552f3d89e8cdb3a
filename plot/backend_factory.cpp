// The one place the drawing back-ends are created.
#include <array>
#include <memory>

#include "plot/backend.hpp"
#include "plot/plot_file.hpp"
#include "plot/postscript.hpp"
#include "plot/tek_backend.hpp"

namespace plot {

std::unique_ptr<Backend> make_backend(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::record_file:
      return std::make_unique<PlotRecordFile>();
    case DeviceFamily::tektronix:
      return std::make_unique<TekBackend>();
    case DeviceFamily::postscript:
      return std::make_unique<PostScriptBackend>();
    case DeviceFamily::saoimage:
      break;
  }
  return nullptr;  // not available in this build
}

}  // namespace plot
