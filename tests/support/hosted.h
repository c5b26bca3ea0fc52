#pragma once
// A product behind the CLAP face, for tests that drive the framework as a host does: the object is the
// product (a test reads and sets its members) and offers the record a host sees. The host's destroy deletes
// it, as it deletes an instance the module made.
#include "clap/clap_plugin.h"
#include "clap/descriptor.h"

#include <utility>

namespace zel::test {

template <class Product>
class Hosted final : public Product {
public:
    template <class... Args>
    explicit Hosted(const clap_host* host, Args&&... args)
        : Product(std::forward<Args>(args)...), descriptor(this->identity()),
          face(host, descriptor.get(), *this, release) {}

    const clap_plugin* clapPlugin() const { return face.clapPlugin(); }

    ClapDescriptor descriptor;
    ClapPlugin face;

private:
    static void release(Plugin& core) { delete static_cast<Hosted*>(&core); }
};

} // namespace zel::test
