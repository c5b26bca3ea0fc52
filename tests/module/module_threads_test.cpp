// A host may create instances from several threads at once (the factory is thread-safe in CLAP): what the
// entry installs for every instance must be installed once, without a race.
#include "module/module_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace zel::test {
namespace {

constexpr int kThreads = 8;
constexpr int kInstancesPerThread = 4;

TEST_F(ModuleTest, InstancesAreCreatedFromSeveralThreadsAtOnce) {
    std::atomic<int> ready{0};
    std::atomic<int> made{0};
    std::atomic<int> withGui{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            ++ready;
            // Every thread starts creating at once.
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kInstancesPerThread; ++i) {
                TestHost record;
                const clap_plugin* p = factory->create_plugin(factory, record.get(), descriptor->id);
                if (p == nullptr)
                    continue;
                ++made;
                if (p->init(p) && p->get_extension(p, CLAP_EXT_GUI) != nullptr)
                    ++withGui;
                p->destroy(p);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(made.load(), kThreads * kInstancesPerThread);
    EXPECT_EQ(withGui.load(), made.load()) << "every instance offers the editor";
}

} // namespace
} // namespace zel::test
