// The one place the drawing back-ends are created, and the run's back-end
// of each family.
#include <array>
#include <memory>

#include "plot/backend.hpp"
#include "plot/testing.hpp"

namespace plot {

// The families' makers, one line a family; each is defined in its
// family's own file.
std::unique_ptr<Backend> make_family_backend(FamilyTag<DeviceFamily::tektronix>);
std::unique_ptr<Backend> make_family_backend(FamilyTag<DeviceFamily::record_file>);
std::unique_ptr<Backend> make_family_backend(FamilyTag<DeviceFamily::postscript>);
std::unique_ptr<Backend> make_family_backend(FamilyTag<DeviceFamily::saoimage>);

namespace {

// A family without a line above has no back-end in this build (a declared
// maker is preferred to this template).
template <DeviceFamily F>
std::unique_ptr<Backend> make_family_backend(FamilyTag<F>) {
  return nullptr;
}

struct BackendSlot {
  std::unique_ptr<Backend> backend;
  bool made = false;
};
std::array<BackendSlot, device_family_count> backends;

}  // namespace

std::unique_ptr<Backend> make_backend(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::tektronix:
      return make_family_backend(FamilyTag<DeviceFamily::tektronix>{});
    case DeviceFamily::record_file:
      return make_family_backend(FamilyTag<DeviceFamily::record_file>{});
    case DeviceFamily::postscript:
      return make_family_backend(FamilyTag<DeviceFamily::postscript>{});
    case DeviceFamily::saoimage:
      return make_family_backend(FamilyTag<DeviceFamily::saoimage>{});
  }
  return nullptr;
}

Backend* backend_of(DeviceFamily family) {
  auto& slot = backends[static_cast<std::size_t>(family)];
  if (!slot.made) {
    slot.backend = make_backend(family);
    slot.made = true;
  }
  return slot.backend.get();
}

Interpreter* interpreter_of(DeviceFamily family) {
  Backend* b = backend_of(family);
  return b != nullptr ? b->interpreter() : nullptr;
}

void install_backend_for_tests(std::unique_ptr<Backend> backend) {
  auto& slot = backends[static_cast<std::size_t>(backend->family())];
  slot.backend = std::move(backend);
  slot.made = true;
}

void reset_backends_for_tests() {
  for (auto& slot : backends) {
    if (slot.backend) slot.backend->reset();
    slot = BackendSlot{};
  }
}

}  // namespace plot
