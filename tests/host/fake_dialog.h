// The deliverable linked into the host tests: a dialog that records what the entry hands it
// and does what the test asks.
#pragma once

#include <functional>
#include <optional>

#include "host/host_image.h"

namespace corvex::host::test_support {

struct FakeDialog {
    int calls = 0;
    int about_calls = 0;
    std::optional<HostImage> image;
    std::function<int(const HostImage&)> behaviour;  // default: returns OK, writes nothing
    std::function<void()> about_behaviour;
};

extern FakeDialog g_fake_dialog;

}  // namespace corvex::host::test_support
