#pragma once
#include "plugin/identity.h"
#include "plugin/plugin.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "vst3/class_id.h"

#include <memory>

namespace zel::vst3 {

// Makes one new product, ready for a face; null when it cannot.
using ProductMaker = std::unique_ptr<Plugin> (*)();

// The module's plug-in factory: one audio effect class, the product as one component that is its own
// controller. The module keeps one for its lifetime; counting references on it changes nothing. Any thread.
class PluginFactory final : public Steinberg::IPluginFactory3 {
public:
    PluginFactory(const PluginIdentity& identity, ProductMaker maker);

    const ClassId& componentId() const { return classId; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) noexcept override;
    Steinberg::uint32 PLUGIN_API addRef() noexcept override { return 1; }
    Steinberg::uint32 PLUGIN_API release() noexcept override { return 1; }

    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) noexcept override;
    Steinberg::int32 PLUGIN_API countClasses() noexcept override { return 1; }
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index,
                                               Steinberg::PClassInfo* info) noexcept override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** object) noexcept override;
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index,
                                                Steinberg::PClassInfo2* info) noexcept override;
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                      Steinberg::PClassInfoW* info) noexcept override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) noexcept override;

private:
    const PluginIdentity& identity;
    ProductMaker maker;
    ClassId classId;
};

// The sub-categories a host sorts the product under, from its feature words ("Fx|Dynamics" for an effect
// that shapes volume).
const char* subCategoriesOf(const PluginIdentity& identity);

} // namespace zel::vst3
