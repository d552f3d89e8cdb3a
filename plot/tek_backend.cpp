#include "plot/tek_backend.hpp"

#include "plot/tek_driver.hpp"

namespace plot {

bool TekBackend::open(std::int32_t) { return true; }

void TekBackend::take(const RoutedRecord& rec) {
  interpreter_.interpret(rec.record, rec.header, rec.text);
}

void TekBackend::device_call(std::int32_t ix, std::int32_t iy, std::int32_t code) {
  tek(ix, iy, code);
}

void tekplot(const PlotRecord& rec, const TextHeader& hdr, std::span<const char> text,
             std::int16_t xoff, std::int16_t yoff, float scale, float cosa, float sina,
             std::int32_t& status) {
  status = 0;
  if (auto* b = dynamic_cast<TekBackend*>(backend_of(DeviceFamily::tektronix))) {
    b->interpreter().interpret(rec, hdr, text, Transform{xoff, yoff, scale, cosa, sina});
  }
}

}  // namespace plot
